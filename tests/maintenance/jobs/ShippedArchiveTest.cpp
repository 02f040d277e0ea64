// The demo as the first start makes it (its catalogue without loans), with
// the legacy archive it ships:
// its fields are numbered in a layout of their own and take the archive's
// tags through their legacy tags, so its records load, its lookup finds and
// copies a record, and the publisher and place the archive keeps as tags of
// their own reach their fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/SharedResults.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "exchange/import/ArchiveFill.h"
#include "exchange/import/ArchiveLookup.h"
#include "exchange/import/RecordLoader.h"
#include "platform/dao/Dao.h"

namespace kora {
namespace {

// Checks that the archive shipped with the demo can be loaded whole and searched from the
// catalogue mask. Shipped holds the seven records as they must read once in the catalogue. The
// fixture opens that catalogue through the program's database object. One test loads the archive
// through it and reads the result back over a connection of its own; the other puts title, author
// and year on the mask, lets a scripted list choose the entry and copies the record back. DbIni()
// and the queued dialog answers are global, so they are put back or cleared around each test.
const struct Book {
    const char* title;
    const char* author;
    const char* year;
    const char* publisher;
    const char* place;
} Shipped[] = {
    {"Fontamara", "Silone, Ignazio", "1933", "Mondadori", "Milano"},
    {"Senilita", "Svevo, Italo", "1898", "Vram", "Trieste"},
    {"Ossi di seppia", "Montale, Eugenio", "1925", "Gobetti", "Torino"},
    {"Marcovaldo", "Calvino, Italo", "1963", "Einaudi", "Torino"},
    {"Palomar", "Calvino, Italo", "1983", "Einaudi", "Torino"},
    {"Canne al vento", "Deledda, Grazia", "1913", "Treves", "Milano"},
    {"Lessico famigliare", "Ginzburg, Natalia", "1963", "Einaudi", "Torino"},
};

std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
}

class ShippedArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        m_savedIni = DbIni();
        // The demo's catalogue without loans, empty for an import to fill.
        DbIni().Path = m_install.HomeFile("catalogazione/CATALOGO.INI");
        ClearNextAnswers();
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_install.HomeFile("catalogazione/CATALOGO.MDB"));
        // m_set is the name under which m_db knows the open set; the mask and the closing both go
        // by it.
        m_set = m_db->OpenRecordset("DEMO", "CATALOGO", 1, "PRIMARY");
    }
    void TearDown() override {
        // Google Test calls TearDown even when an ASSERT in SetUp has failed, and m_db may then
        // still be null.
        if (m_db) {
            m_db->CloseRecordset(m_set);
            m_db->ShutDown();
        }
        DbIni() = m_savedIni;
        ClearNextAnswers();
        ErrClear(true);
    }
    // The reference leads into m_db's open set and must not be kept past TearDown.
    MaskCollection& Mask() { return *m_db->MFIELDS(m_set); }
    void SetValue(const std::string& field, const std::string& value) {
        // The field must be in the mask, since what Find gives is dereferenced without a test. The
        // value is set both as the whole field and as its single occurrence, so code reading
        // either one sees the same.
        MaskField& f = **Mask().Find(field);
        f.FieldValue = vb::Variant(value);
        f.FValueOccs(1);
        f.FValue(1, f.FieldValue);
    }
    std::string Value(const std::string& field) { return Text((*Mask().Find(field))->FieldValue); }
    std::vector<std::vector<std::string>> Rows(const std::string& sql) {
        std::vector<std::vector<std::string>> rows;
        // A second connection reads what was stored in the file, not what the mask holds. Cells
        // pass through Text, so a NULL comes out as an empty string, and the columns keep the
        // order of the SELECT.
        dao::DatabasePtr db =
            dao::engine().OpenDatabase(m_install.HomeFile("catalogazione/CATALOGO.MDB"));
        dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            std::vector<std::string> row;
            for (int c = 0; c < rs->Fields().Count(); ++c)
                row.push_back(DisplayPart(Text(rs->Fields().Item(c)->Value())));
            rows.push_back(row);
        }
        rs->Close();
        db->Close();
        return rows;
    }

    // Declared first and so destroyed last: the installation outlives the database object that
    // works on its files.
    test::Installation m_install;
    IniProfile m_savedIni;
    DbObjRef m_db;
    std::string m_set;
};

TEST_F(ShippedArchiveTest, TheShippedArchiveLoadsIntoTheDemoWithAuthorsYearsPublishersAndPlaces) {
    ProcParms p;
    p.Name = "Archivio dimostrativo";
    p.Key = "ImportProc1";
    p.ArchiveFile = m_install.HomeFile("archivio/DEMO.DBR");
    p.StartRec = 1;
    p.NoFilter = -1;
    // Every field of the mask is asked for by its Index, so the load is not narrowed to the five
    // columns compared below.
    for (const MaskFieldRef& f : Mask())
        p.Fields.push_back(f->Index);
    RecordLoadOptions o;
    // Authors are entered in AUTORI during the load. Calvino wrote two of the seven books, so his
    // second one must find the entry made by the first: exactly one row is wanted for each name.
    o.Authorities = true;
    RecordLoadHost host;
    // The load works through the fixture's open set. The source takes a plain pointer, so m_db
    // keeps the ownership and must outlive it.
    RecordLoadSource source{m_db.get(), "DEMO", m_set, "PRIMARY"};
    const RecordLoadReport report = RunRecordLoad(source, p, o, host);
    EXPECT_EQ(report.Error, "");
    EXPECT_TRUE(report.Rejections.empty());
    EXPECT_EQ(report.Inserted, 7);
    std::vector<std::vector<std::string>> expected;
    for (const Book& b : Shipped)
        expected.push_back({b.title, b.author, b.year, b.publisher, b.place});
    // Rows compare by their first column, the title, and no two titles are alike, so this gives
    // the order of the query's ORDER BY TITOLO.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows("SELECT TITOLO, AUTORE, ANNO, EDITORE, LUOGO FROM CATALOGO ORDER BY TITOLO"),
              expected);
    // Validation with insertion put the authors into their authority.
    for (const Book& b : Shipped)
        EXPECT_EQ(Rows(std::string("SELECT NOME FROM AUTORI WHERE NOME='") + b.author + "'").size(),
                  1u)
            << b.author;
}

TEST_F(ShippedArchiveTest, TheLookupFindsTheRecordOnScreenByItsLegacyTagsAndCopiesIt) {
    // The fields the lookup asks for by the archive's tags.
    struct Case {
        const char* tag;
        const char* field;
    };
    for (const Case& c :
         {Case{"17", "AUTORE"}, Case{"5", "TITOLO"}, Case{"3", "ANNO"}, Case{"112", "EDITORE"},
          Case{"28", "ISBN"}, Case{"212", "ANNO"}, Case{"1", ""}, Case{"96", ""}}) {
        SCOPED_TRACE(c.tag);
        // 0 means that no field takes the tag, as for 1 and 96, and MaskAt is then not asked. Two
        // tags may lead to one field: 3 and 212 both give ANNO.
        const std::int16_t at = TagPosition(Mask(), c.tag);
        EXPECT_EQ(at ? MaskAt(Mask(), at)->Fieldname : std::string(), c.field);
    }
    SetValue("TITOLO", "Marcovaldo");
    SetValue("AUTORE", "Calvino, Italo");
    SetValue("ANNO", "1963");
    std::vector<LookupField> fields;
    // The order of the tags here is the order of the lines in the layout checked below.
    for (const char* tag : {"17", "5", "3"}) {
        MaskField& f = *MaskAt(Mask(), TagPosition(Mask(), tag));
        fields.push_back({f.Fieldname, f.FieldLabel, f.Index, tag, ""});
    }
    LookupArchive archive;
    archive.Caption = "Archivio dimostrativo";
    archive.Folder = m_install.HomeFile("archivio/");
    archive.Base = "DEMO";
    archive.Version = "3.0";
    archive.KeyTable = test::ReadFile(m_install.HomeFile("archivio/DEMO.FLR"));
    std::string layout;
    std::int32_t start = 0;
    // Takes the place of the list window: it notes what the lookup would have shown, picks entry 4
    // and returns 3 as the window's result. layout and start are captured by reference, so they
    // are declared before the hook, which lasts to the end of the test.
    ScopedHook list(ArchiveListHook(), [&](const ArchiveListRequest& r, std::int32_t& chosen) {
        layout = r.Layout;
        start = r.StartEntry;
        chosen = 4;
        return 3;
    });
    const ArchiveLookupResult found = ArchiveLookup(Mask(), fields, {archive});
    EXPECT_EQ(found.Error, "");
    // The 3 returned by the list must come back as the lookup's result. The copy below depends on
    // a chosen record, so the test ends here without one.
    ASSERT_EQ(found.Result, 3);
    EXPECT_EQ(TakeDialogResult(), 3);
    // One line for each tag, made of tag, tab and number, parted by CR LF with none after the
    // last.
    EXPECT_EQ(layout, "17\t25\r\n5\t40\r\n3\t4");
    EXPECT_GT(start, 0);
    // Emptied beforehand, and LUOGO was never set by the test, so Einaudi and Torino show that the
    // archive record was copied.
    SetValue("EDITORE", "");
    ASSERT_TRUE(CopyArchiveRecord(Mask(), found.ArchiveName, false));
    EXPECT_EQ(DisplayPart(Value("TITOLO")), "Marcovaldo");
    EXPECT_EQ(Value("AUTORE"), "Calvino, Italo");
    EXPECT_EQ(Value("ANNO"), "1963");
    EXPECT_EQ(Value("EDITORE"), "Einaudi");
    EXPECT_EQ(Value("LUOGO"), "Torino");
}

} // namespace
} // namespace kora
