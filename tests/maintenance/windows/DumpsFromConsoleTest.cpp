// The dumps of the older layouts run from the console with the export
// procedure its dialog hands over, on the demo catalogue.
#include "maintenance/DemoJobSupport.h"

#include "exchange/ProcedureStore.h"
#include "maintenance/ConsoleJobs.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

class DumpsFromConsoleTest : public DemoJobTest {
protected:
    void TearDown() override {
        ExportProcedureDialogHook().Reset();
        DemoJobTest::TearDown();
    }
    // Stored as the export dialog stores it and read back as it hands it over.
    ProcParms Procedure(const std::string& archive) {
        auto db = std::make_shared<DbObj>();
        db->OpenDataBase(m_mdb);
        std::string main = db->OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
        std::string holdings = db->OpenRecordset("TEST", "POSSEDUTO", 1, "PRIMARY", true);
        std::vector<ProcParms> list(1);
        list[0].Name = "Scarico di prova";
        list[0].ArchiveFile = archive;
        list[0].Full = -1;
        list[0].Isbd = -1;
        list[0].NoFilter = -1;
        SaveExportProcedures(list, *db->MFIELDS(main), db->MFIELDS(holdings).get(), DbIni());
        list = LoadExportProcedures(*db->MFIELDS(main), db->MFIELDS(holdings).get(), DbIni());
        db->CloseRecordset(main);
        db->CloseRecordset(holdings);
        db->ShutDown();
        return list.at(0);
    }
};

TEST_F(DumpsFromConsoleTest, TheDumpRunsWithTheChosenProcedure) {
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001"});
    InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    ConsoleCall call;
    SetNextAnswer(mb::IdOk);
    RunConsoleJob("DbScarica30", call);
    EXPECT_EQ(LastShownMessage().text, JobNotAvailableText("DbScarica30"))
        << "without the export dialog";

    const ProcParms procedure = Procedure(m_install.HomeFile("CATA.DAT"));
    InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    bool asked = false;
    ExportProcedureDialogHook().Install([&](DbObj&, bool layout40) {
        asked = !layout40;
        ChosenProc() = procedure;
        return true;
    });
    const Snapshot before = Rows(m_mdb);
    RunConsoleJob("DbScarica30", call);
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_TRUE(asked);
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    ASSERT_TRUE(fs::exists(m_install.HomeFile("CATA.DAT")));
    EXPECT_NE(test::ReadFile(m_install.HomeFile("CATA.DAT")).find("promessi sposi"),
              std::string::npos);
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});

    // A dialog closed without starting a procedure runs nothing.
    fs::remove(m_install.HomeFile("CATA.DAT"));
    ExportProcedureDialogHook().Install([](DbObj&, bool) { return false; });
    RunConsoleJob("DbScarica30", call);
    EXPECT_FALSE(fs::exists(m_install.HomeFile("CATA.DAT")));
}

} // namespace
