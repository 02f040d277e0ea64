// Search tables and the linked-table entries that creation derives from
// lookup fields and from father-child links.

#include "DbTestSupport.h"

#include "data/definition/StoredProperties.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// Three linked tables in one definition: A is marked main, looks up B through LINKEDUNK and the
// hidden ALTRO, and declares P as its child. P carries UNKLNK and TABLELNK, the columns by which
// the derived SQL joins it back to A. The later tests edit this text by exact substring, so a
// change to the A heading or the ALTRO entry must be carried into their searches and lengths.
const char* kLinkedText =
    "BEGIN TABLE B\r\nBEGIN FIELDS\r\n1,N,10,50\r\nEND FIELDS\r\nBEGIN INDEXES\r\nN,N\r\nEND "
    "INDEXES\r\n"
    "BEGIN MASKPROPERTIES\r\nN/L=N#50#\r\nEND MASKPROPERTIES\r\nEND TABLE\r\n"
    "BEGIN TABLE A /MAINTABLE\r\nBEGIN "
    "FIELDS\r\n1,TIT,10,100\r\n2,LINKEDUNK,10,50\r\n3,ALTRO,10,50\r\nEND FIELDS\r\n"
    "BEGIN INDEXES\r\nTIT,TIT\r\nEND INDEXES\r\nBEGIN MASKPROPERTIES\r\nTIT/L=Tit#50#\r\n"
    "LINKEDUNK/L=Vedi anche/T=B/TI=N/TF=N#50#\r\nALTRO/L=Altro/NOVISIBLE/T=B/TI=N/TF=N#50#\r\n"
    "END MASKPROPERTIES\r\nBEGIN LINKEDTABLES\r\nP/ISCHILD,SELECT * FROM P#\r\nEND "
    "LINKEDTABLES\r\nEND TABLE\r\n"
    "BEGIN TABLE P\r\nBEGIN FIELDS\r\n1,X,10,10\r\n2,UNKLNK,4\r\n3,TABLELNK,10,50\r\nEND FIELDS\r\n"
    "BEGIN MASKPROPERTIES\r\nX/L=X#10#\r\nEND MASKPROPERTIES\r\nEND TABLE\r\n";

class DbLinksTest : public DefinitionTest {
protected:
    // Creation reads L.Fld and puts L.MDB beside it, which is the file the tests then open or look
    // for. The answer is the saved error text, empty on success.
    std::string Run(const std::string& text) {
        WriteBytes(m_dir.file("L.Fld"), text);
        return Create(m_dir.file("L.Fld"));
    }
    ScratchDir m_dir;
};

TEST_F(DbLinksTest, LookupAndChildLinksGiveTheirEntries) {
    ASSERT_EQ(Run(kLinkedText), "");
    dao::DatabasePtr db = dao::engine().OpenDatabase(m_dir.file("L.MDB"));
    // The declared entry stays first and the one derived from LINKEDUNK follows it, with its label
    // "Vedi anche" in upper case.
    EXPECT_EQ(GetDbProperty(db->TableDefs("A"), "LinkedTables"),
              "P/ISCHILD,SELECT * FROM P#"
              "A/AUTO/LINKS/L=VEDI ANCHE,SELECT DISTINCTROW A.* FROM A INNER JOIN K_B ON "
              "A.UNK=VAL(K_B.VALUE) WHERE "
              "@@@(K_B.UNKLNK=$UNK$<< OR K_B.UNKLNK=$$>>) AND @@@K_B.TABLELNK='A' AND "
              "K_B.FLDLNK='LINKEDUNK' ORDER BY "
              "A.TIT#");
    // P declares no links, so its entry comes wholly from A's ISCHILD line: it joins on UNKLNK and
    // keeps the rows whose TABLELNK names A.
    EXPECT_EQ(GetDbProperty(db->TableDefs("P"), "LinkedTables"),
              "A/AUTO/SPECIAL, SELECT DISTINCTROW A.* FROM A INNER JOIN P ON A.UNK=P.UNKLNK WHERE "
              "@@@(P.UNK=$UNK$<< OR "
              "P.UNK=$$>>) AND @@@P.TABLELNK='A' ORDER BY A.TIT#");
    // The hidden field ALTRO adds no entry of its own to B's list.
    EXPECT_EQ(
        GetDbProperty(db->TableDefs("B"), "LinkedTables"),
        "A/AUTO/L=LEGATI/LINKED,SELECT DISTINCTROW A.* FROM A INNER JOIN K_B ON A.UNK=K_B.UNKLNK "
        "WHERE "
        "@@@(K_B.VALUE='$N$'<< OR K_B.VALUE='$$'>>) AND @@@K_B.TABLELNK='A' ORDER BY K_B.VALUE#");
    // The P/ISCHILD entry is recorded on both sides, as a child of A and as a father of P.
    EXPECT_EQ(GetDbProperty(db->TableDefs("A"), "Childs"), "P");
    EXPECT_EQ(GetDbProperty(db->TableDefs("P"), "Fathers"), "A");
    EXPECT_EQ(GetDbProperty(db, "KTables"), "\tK_B\tK_@P");
    // Neither index is declared in the text, so both must come from the creation itself.
    EXPECT_TRUE(db->TableDefs("A")->Indexes().Find("DATECREATION"));
    EXPECT_TRUE(db->TableDefs("P")->Indexes().Find("LEGAME"));
    db->Close();
}

TEST_F(DbLinksTest, LookupTableUsedForTwoDifferentFieldsIsRefused) {
    std::string text = kLinkedText;
    // The 37 characters are the exact length of the searched entry. Dropping NOVISIBLE and
    // changing TF makes B serve N for LINKEDUNK and ALTRO for this field, which is the conflict
    // under test.
    text.replace(text.find("ALTRO/L=Altro/NOVISIBLE/T=B/TI=N/TF=N"), 37,
                 "ALTRO/L=Altro/T=B/TI=N/TF=ALTRO");
    std::string error = Run(text);
    // A reverse search limited to position 0 is a prefix test, so further text after the message
    // is accepted.
    EXPECT_EQ(
        error.rfind(vb::UCase(vb::Ansi(
                        "B non può essere usata per catturare campi diversi: usare OtherField")),
                    0),
        0u)
        << error;
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("L.MDB")));
}

TEST_F(DbLinksTest, TwoRootsWithoutAMainTableAreIncongruent) {
    std::string text = kLinkedText;
    // The 24 characters cover the heading with its /MAINTABLE mark. Without the mark, A and the
    // added Q both have P as child and no father, so neither can be chosen.
    text.replace(text.find("BEGIN TABLE A /MAINTABLE"), 24, "BEGIN TABLE A");
    text += "BEGIN TABLE Q\r\nBEGIN FIELDS\r\n1,Y,10,10\r\nEND FIELDS\r\nBEGIN LINKEDTABLES\r\n"
            "P/ISCHILD,SELECT * FROM P#\r\nEND LINKEDTABLES\r\nEND TABLE\r\n";
    std::string error = Run(text);
    EXPECT_EQ(error.rfind("MAINTABLENAME INCONGRUENTE: A<>Q", 0), 0u) << error;
}

} // namespace
} // namespace kora::test
