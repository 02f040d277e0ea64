// Per-form areas, the shutdown of a database and the default options.

#include "DbTestSupport.h"

#include "common/DatabaseLog.h"
#include "data/definition/DbOpen.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/Owners.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

namespace kora::test {
namespace {

// Gives each test a freshly created catalogue and a DbDefinition open on it. The database is shut
// down before the base fixture cleans up.
class DbAreasTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        ASSERT_EQ(Create(m_folder.Fld()), "");
        m_db = std::make_shared<DbDefinition>();
        m_db->OpenDataBase(m_folder.Mdb());
    }
    void TearDown() override {
        // m_db may be null here: SetUp stops before making it when the creation fails, and a test
        // that shuts the database down itself resets it.
        if (m_db) m_db->ShutDown();
        DefinitionTest::TearDown();
    }
    // Returns the text of the first log found beside the database, or an empty string, in which
    // case the searches for a message fail.
    std::string Log() {
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.File("")))
            if (vb::UCase(entry.path().extension().string()) == ".LOG")
                return ReadBytes(entry.path().string());
        return {};
    }
    // Counts through a database opened for this call alone, so it still works after m_db has been
    // shut down.
    long Count(const std::string& table) {
        dao::DatabasePtr db = dao::engine().Workspaces(0)->OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset(table, dao::dbOpenDynaset);
        long n = rs->RecordCount();
        rs->Close();
        db->Close();
        return n;
    }
    ExampleFolder m_folder;
    std::shared_ptr<DbDefinition> m_db;
};

TEST_F(DbAreasTest, AreaHasItsOwnWorkspaceAndIdsAreUnique) {
    m_db->InitForm("FORM1");
    std::shared_ptr<Owners> area = m_db->Area("FORM1");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->MyWorkSpace->Name(), "FORM1");
    EXPECT_TRUE(area->MyDb);
    EXPECT_FALSE(area->TbExport);  // no /EXPORT330=
    EXPECT_TRUE(area->TbAutoincr); // the example has its counters table
    EXPECT_FALSE(area->TbBudget);
    // A second InitForm with a used id is passed over, as is an empty id. Setting the id directly
    // on an Owners, as below, raises an error in both cases.
    m_db->InitForm("FORM1"); // already there: nothing happens
    m_db->InitForm("");

    Owners other;
    // The father is set first, since it is the database that holds the ids already taken.
    other.Father = m_db.get();
    try {
        other.FormId("FORM1");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        // The expected text goes through Ansi because of its accented letter; the plain message
        // further down needs no conversion.
        EXPECT_EQ(e.Description(), vb::Ansi("Id form già in uso"));
    }
    Owners empty;
    empty.Father = m_db.get();
    try {
        empty.FormId("");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Description(), "Id form mancante");
    }

    // The test gives up its own shared pointer first, or the area would live on after
    // FormTerminate.
    area.reset();
    std::string id = "FORM1";
    m_db->FormTerminate(id);
    // FormTerminate takes the id by reference and blanks it, which is why a variable is passed and
    // not a literal.
    EXPECT_EQ(id, "");
    EXPECT_TRUE(KeyMissing(dao::engine().Workspaces(), "FORM1"));
    m_db->InitForm("FORM1"); // the id is free again
    EXPECT_TRUE(m_db->Area("FORM1"));
}

TEST_F(DbAreasTest, PendingExportListGrowsEachListOnItsOwn) {
    Owners area;
    // Writing at position 5 of an empty list makes it five long, and the places skipped read as 0.
    // The flags are a separate list that has not grown, so reading flag 1 still raises an error.
    area.Unk(5, 7);
    EXPECT_EQ(area.UnkCount(), 5);
    EXPECT_EQ(area.Unk(3), 0);
    EXPECT_EQ(area.Unk(5), 7);
    EXPECT_THROW(area.flag(1), vb::Error);
    area.flag(2, "M");
    EXPECT_EQ(area.flag(2), "M");
    // Position 0 empties both lists, so flag 2, which could be read a moment ago, raises an error
    // again.
    area.Unk(0, 0);
    EXPECT_EQ(area.UnkCount(), 0);
    EXPECT_THROW(area.flag(2), vb::Error);
}

TEST_F(DbAreasTest, AreaEndedInsideATransactionRollsItBackAndSaysSo) {
    m_db->InitForm("FORM2");
    std::shared_ptr<Owners> area = m_db->Area("FORM2");
    const long before = Count("LINGUE");
    // The row is added inside the area's own workspace and never committed, so ending the form has
    // to undo it.
    area->MyWorkSpace->BeginTrans();
    dao::RecordsetPtr rs = area->MyDb->OpenRecordset("LINGUE", dao::dbOpenTable);
    rs->AddNew();
    rs->SetValue("CODICE", vb::Variant("deu"));
    rs->Update();
    // The recordset and the area are released before the form ends, so that no reference held by
    // the test keeps them open.
    rs.reset();
    area.reset();
    std::string id = "FORM2";
    m_db->FormTerminate(id);
    EXPECT_EQ(Count("LINGUE"), before);
    EXPECT_NE(Log().find("CLOSEWORKSPACE ROLLBACK FORM2"), std::string::npos);
}

TEST_F(DbAreasTest, ShutDownRollsBackPendingWorkAndReleasesTheSlot) {
    const long before = Count("LINGUE");
    // This time the transaction is open in workspace zero, which belongs to no form, and ShutDown
    // must find it there and roll it back.
    dao::engine().Workspaces(0)->BeginTrans();
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("LINGUE", dao::dbOpenTable);
    rs->AddNew();
    rs->SetValue("CODICE", vb::Variant("spa"));
    rs->Update();
    rs.reset();
    m_db->InitForm("FORM3");
    EXPECT_EQ(FirstDbObj(), m_db.get());
    m_db->ShutDown();
    // The shutdown also frees the slot read by FirstDbObj and drops the form areas and the work
    // database, though m_db itself still exists.
    EXPECT_EQ(FirstDbObj(), nullptr);
    EXPECT_FALSE(m_db->WorkDb());
    EXPECT_FALSE(m_db->Area("FORM3"));
    EXPECT_EQ(dao::engine().Workspaces(0)->TransactionDepth(), 0);
    EXPECT_EQ(Count("LINGUE"), before);
    EXPECT_NE(Log().find("WORKSPACES ZERO: Transazione pendente annullata"), std::string::npos);
    // Keeps TearDown from shutting the same database down a second time.
    m_db.reset();
}

TEST_F(DbAreasTest, DefaultOptionsOfTablesAndQueries) {
    // The example stores options for its tables; LINGUE loses them to show the defaults.
    SetDbProperty(m_db->WorkDb()->TableDefs("LINGUE"), "General", "");
    // With its stored options blanked, LINGUE falls back on defaults made from the table itself,
    // here its CODICE index.
    EXPECT_EQ(m_db->TbGeneral({}, "DEFAULTINDEX", "LINGUE").Text, "CODICE");
    EXPECT_EQ(m_db->TbGeneralDefaults("LINGUE").substr(0, 3), "/I=");
    EXPECT_EQ(m_db->TbGeneral({}, "DEFAULTINDEX", "CATALOGO").Text, "TITOLO");
    EXPECT_EQ(m_db->TbGeneral({}, "VERIFYINDEX", "POSSEDUTO").Text, "INV");
    EXPECT_TRUE(m_db->TbGeneral({}, "DIRECTINDEX", "POSSEDUTO").Flag);
    EXPECT_TRUE(m_db->TbGeneral({}, "ISPOSSE", "POSSEDUTO").Flag);
    // The option name is matched with its letter case: the same question in capitals answers true
    // just above.
    EXPECT_FALSE(m_db->TbGeneral({}, "isposse", "POSSEDUTO").Flag);
    EXPECT_EQ(m_db->TbGeneral({}, "TABLE", "CATALOGO").Text, "CATALOGO");
    // QTITOLI is a query, so TABLE gives the table it reads; for a table the answer is its own
    // name.
    EXPECT_EQ(m_db->TbGeneral({}, "TABLE", "QTITOLI").Text, "CATALOGO");
    EXPECT_EQ(m_db->TbGeneral({}, "CAPTION", "QTITOLI").Text, "Titoli e anni");
    EXPECT_FALSE(m_db->TbGeneral({}, "DEFAULTINDEX", "").Flag);
    EXPECT_EQ(m_db->TbGeneral({}, "DEFAULTINDEX", "NESSUNA").Text, "");

    // Each menu entry is the name, /T=2 for a query, the form number, then any extra options and a
    // closing #. With no number given, QTITOLI gets one entry for form 1 and one for form 2.
    EXPECT_EQ(m_db->MenuDefaults("NESSUNA", 1, "/NOVISIBLE"), "NESSUNA/F=1/NOVISIBLE#");
    EXPECT_EQ(m_db->MenuDefaults("QTITOLI"), "QTITOLI/T=2/F=1#QTITOLI/T=2/F=2#");
    EXPECT_EQ(m_db->MenuDefaults("LINGUE", 2, "/I=X"), "LINGUE/F=2/I=X#");
    std::string all = m_db->MenuDefaults();
    // The full menu leaves out the K_ tables and the users' table, though both are in the
    // database.
    EXPECT_EQ(all.find("K_"), std::string::npos);
    EXPECT_EQ(all.find("@IDUSERS"), std::string::npos);
    EXPECT_NE(all.find("QTITOLI/T=2/F=1#"), std::string::npos);
}

TEST(DbSystemFieldsTest, ReservedAndSystemNames) {
    for (const char* n : {"unk", "UNKLNK", "MainUnk", "TABLELNK", "IDCREATOR", "uniquekey"})
        EXPECT_TRUE(IsReservedField(n)) << n;
    for (const char* n : {"UNKX", "", "TITOLO"})
        EXPECT_FALSE(IsReservedField(n)) << n;
    // Reserved and system names are two separate sets: UNK is in the first but not in the second.
    // Both lookups ignore letter case.
    EXPECT_FALSE(IsSystemField("UNK"));
    EXPECT_TRUE(IsSystemField("datelastupdate"));
    EXPECT_EQ(Indexes("COUNTERS"), "CODBIB");
    EXPECT_EQ(Indexes("MOVCOD"), "CODICE UTENTE");
    EXPECT_EQ(Fields("UTEDFIN"), "U_DATSCA");
    // A known index name is not a known field name: MOVCOD has an entry in Indexes and none in
    // Fields. Unknown names give an empty string, not an error.
    EXPECT_EQ(Fields("movcod"), "");
    EXPECT_EQ(Fields("IGNOTO"), "");
    EXPECT_EQ(Tables("MOVIM"), ""); // no main database, or no such table
}

} // namespace
} // namespace kora::test
