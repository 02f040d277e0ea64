/*
 * Checks what a User context decides about a copy before it is lent: its inventory number,
 * circulation code, owning library, and the rooms and shelf marks offered for choice. TestInv,
 * TestColl and TestControl return true when the copy is refused, while TestCodBib, GetSale and
 * GetColls answer with tagged text. Part of each result arrives elsewhere: TestControl rewrites
 * its argument and fills the shared "MSG" set, TestCodBib sets BibTest, and GetColls leaves
 * numbered values in Vars.
 */
#include "CheckTestSupport.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanParameters.h"
#include "common/TaggedStrings.h"

namespace kora::test {
namespace {

class ItemChecksTest : public MovementFixture {};

TEST_F(ItemChecksTest, InventoryNumbersByTheirKeyParts) {
    User& user = Patron("00000001");
    EXPECT_FALSE(user.TestInv("INV000001"));
    EXPECT_TRUE(user.TestInv("INV999999"));
    EXPECT_TRUE(user.TestInv(""));
    // A series row with an empty number answers for every number of its
    // series unless the number must match exactly.
    m_db->WorkDb()->Execute("INSERT INTO Q_CTRINV (IN_SERIE, IN_IDBIB, IN_CONTROL) VALUES "
                            "('ABC', 'INV', 'C')");
    EXPECT_FALSE(user.TestInv("ABC123456"));
    EXPECT_TRUE(user.TestInv("ABC123456", true));
    // A shelf mark on a table whose collocation index is not unique gives nothing.
    std::string inve;
    EXPECT_TRUE(user.TestColl("A.1.1", inve));
    EXPECT_EQ(inve, "");
}

TEST_F(ItemChecksTest, CirculationCodes) {
    // Rows written with Exec come before Patron, which opens the service. Once it is open, the
    // test changes tables through m_db->WorkDb() instead.
    Exec("INSERT INTO Q_MESSAG (MS_CODICE, MS_LETTURA, MS_PRESTIT, MS_BLOCCA) VALUES "
         "('05', 'S', 'S', NULL)");
    Exec("UPDATE Q_MESSAG SET MS_BLOCCA = 'Solo in sede' WHERE MS_CODICE = 'C'");
    User& user = Patron("00000001");
    // The reference is taken once and read after several calls, because TestControl refills this
    // same set each time.
    const CirculationSet& row = LoanSet("MSG");
    std::string code;
    // Nothing given: code 1, the demo's code for a copy with none of its own.
    EXPECT_FALSE(user.TestControl(code));
    EXPECT_EQ(code, "1");
    EXPECT_EQ(MaskValue(row, "MS_PRESTIT").ToString(), "S");
    // A database without code 1 says so in its box.
    m_db->WorkDb()->Execute("DELETE FROM Q_MESSAG WHERE MS_CODICE = '1'");
    // The call above wrote "1" into the variable, so it is emptied to test the missing default
    // again.
    code.clear();
    SetNextAnswer(mb::IdOk);
    EXPECT_TRUE(user.TestControl(code));
    EXPECT_EQ(code, "1");
    EXPECT_NE(LastShownMessage().text.find("CODICE DI CIRCOLAZIONE 1 MANCANTE"), std::string::npos)
        << LastShownMessage().text;
    code = "5";
    EXPECT_FALSE(user.TestControl(code));
    // A single digit is also looked up with a leading zero: "5" finds the row '05' added above,
    // and the caller's variable gets the stored form.
    EXPECT_EQ(code, "05");
    // The holding's status forbids the loan the item's code allows.
    code = "D";
    user.PosseStato = "C";
    EXPECT_FALSE(user.TestControl(code));
    EXPECT_EQ(MaskValue(row, "MS_CODICE").ToString(), "D");
    EXPECT_EQ(MaskValue(row, "MS_PRESTIT").ToString(), "N");
    // The blocking text was put on row C only. Its presence beside MS_CODICE "D" shows that the
    // two rows are merged: the item's code stays, the status's restrictions win.
    EXPECT_EQ(MaskValue(row, "MS_BLOCCA").ToString(), "Solo in sede");
    // The status stays in the context between calls and would also affect the next code.
    user.PosseStato.clear();
    code = "ZZ";
    SetNextAnswer(mb::IdOk);
    EXPECT_TRUE(user.TestControl(code));
}

TEST_F(ItemChecksTest, OwningLibraries) {
    User& user = Patron("00000001", "LOAN0");
    LoanParms().TIPO_MULT = true;
    LoanParms().POSS_OBB = false;
    user.Vars("CODBIB", vb::Variant("XYZ"));
    EXPECT_EQ(user.TestCodBib(),
              "STOP#MSG#BIBLIOTECA NON IN TABELLA: NON RICHIEDIBILE#NOME#XYZ#BIB#XYZ#");
    user.Vars("CODBIB", vb::Variant("INV"));
    EXPECT_EQ(user.TestCodBib(), "OK#MSG##NOME#Biblioteca civica dimostrativa#BIB#INV#");
    EXPECT_EQ(user.BibTest, "Biblioteca civica dimostrativa");
    // The same unknown library now gives another reason: when possession is required, the work
    // counts as not owned.
    LoanParms().POSS_OBB = true;
    user.Vars("CODBIB", vb::Variant("XYZ"));
    EXPECT_EQ(GetParam(user.TestCodBib(), "MSG"), "OPERA NON POSSEDUTA DALLA BIBLIOTECA");
}

TEST_F(ItemChecksTest, RoomsAndShelfMarkRangesOfTheGuide) {
    // The demo's own ranges are removed so that the lists below can be compared whole.
    Exec("DELETE FROM Q_SEGNAT");
    Exec("INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, GUIDA, SALA, IDBIB) VALUES "
         "('MAG.A.1', '1', '50', 'K1', -1, 'S', '1', 'INV')");
    Exec("INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, GUIDA, SALA, IDBIB) VALUES "
         "('B.2', '7', '7', 'K2', -1, 'S', '1', NULL)");
    Exec("INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, GUIDA, SALA) VALUES "
         "('FUORI', '1', '2', 'K3', 0, 'S', '2')");
    User& user = Patron("00000001");
    EXPECT_EQ(user.GetSale(),
              "#MSG#Scegliere la sala\r\ndi consultazione#BUFFER#Sala di lettura\r\n");
    // A negative index means that no room is chosen and gives an empty list; 0 is the first room
    // named by GetSale.
    EXPECT_EQ(user.GetColls(-1), "#MSG#Scegliere la collocazione#BUFFER#");
    // The list is sorted by shelf mark, not by insertion. Ends 1 and 50 show as "MAG.A.1-50",
    // while equal ends, 7 and 7, show no range. The row FUORI, with ISBEGIN 0 and room 2, is left
    // out.
    EXPECT_EQ(user.GetColls(0), "#MSG#Scegliere la collocazione#BUFFER#B.2\r\nMAG.A.1-50\r\n");
    EXPECT_EQ(user.Vars("COLLPREFIX,1").ToString(), "B.2");
    EXPECT_EQ(user.Vars("COLLPREFIX,2").ToString(), "MAG.A");
    // COLLBIB,1 belongs to B.2, whose IDBIB is NULL, so the library comes from a default and not
    // from the row.
    EXPECT_EQ(user.Vars("COLLBIB,1").ToString(), "INV");
}

} // namespace
} // namespace kora::test
