// The dumps of the older layouts run from the console with the export
// procedure its dialog hands over, on the demo catalogue.
#include "maintenance/DemoJobSupport.h"

#include "exchange/ProcedureStore.h"
#include "maintenance/ConsoleJobs.h"
#include "platform/vb/Strings.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

// The base fixture supplies the demo catalogue and its INI. This class adds an export procedure
// that has been through the INI, which the tests give to the job through the dialog hook in place
// of a real dialog.
class DumpsFromConsoleTest : public DemoJobTest {
protected:
    // The base TearDown does not reset this hook. The lambdas put into it refer to locals of the
    // test body, so it has to be emptied before another test can start a job.
    void TearDown() override {
        ExportProcedureDialogHook().Reset();
        DemoJobTest::TearDown();
    }
    // Stored as the export dialog stores it and read back as it hands it over.
    ProcParms Procedure(const std::string& archive, const std::string& mdb = {}) {
        // An empty mdb means the fixture's own catalogue. The procedure is stored through DbIni(),
        // so a caller that passes another catalogue must point DbIni() at that catalogue's INI
        // first.
        auto db = std::make_shared<DbObj>();
        db->OpenDataBase(mdb.empty() ? m_mdb : mdb);
        std::string main = db->OpenRecordset("TEST", "CATALOGO", 1, "PRIMARY", true);
        std::string holdings = db->OpenRecordset("TEST", "POSSEDUTO", 1, "PRIMARY", true);
        std::vector<ProcParms> list(1);
        list[0].Name = "Scarico di prova";
        list[0].ArchiveFile = archive;
        list[0].Full = -1;
        list[0].Isbd = -1;
        list[0].NoFilter = -1;
        // Both calls need the masks of the two open recordsets, so the recordsets are closed only
        // after the load. The loaded list replaces the one built here, and the caller gets what
        // the INI gives back.
        SaveExportProcedures(list, *db->MFIELDS(main), db->MFIELDS(holdings).get(), DbIni());
        list = LoadExportProcedures(*db->MFIELDS(main), db->MFIELDS(holdings).get(), DbIni());
        db->CloseRecordset(main);
        db->CloseRecordset(holdings);
        db->ShutDown();
        // If nothing was loaded, at() throws and the test fails here instead of going on with an
        // empty procedure.
        return list.at(0);
    }
};

// Three runs of the same job: with no dialog installed, with one that starts a procedure, and with
// one that is closed.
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
        // True only when the hook was called and with layout40 false, so one flag checks both that
        // the dialog was asked for and that the older layout was requested.
        asked = !layout40;
        ChosenProc() = procedure;
        return true;
    });
    // Taken after Procedure has opened and closed the catalogue, so a difference found later comes
    // from the dump.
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
    // The file of the previous run was removed above, so finding it again would mean that the job
    // ran in spite of the false result.
    ExportProcedureDialogHook().Install([](DbObj&, bool) { return false; });
    RunConsoleJob("DbScarica30", call);
    EXPECT_FALSE(fs::exists(m_install.HomeFile("CATA.DAT")));
}

// The demo with its shipped titles and copies, as the first start leaves it,
// whose holdings fields carry tags of the exchange format too: the 3.0 dump
// started from the console writes every copy into the holdings file.
TEST_F(DumpsFromConsoleTest, TheShippedDemoWithExchangeTagsOnItsHoldingsDumpsEveryCopy) {
    struct Case {
        const char* what;
        const char *inv, *section, *shelfMark, *status;
    } cases[] = {
        {"the holdings tags of the exchange format", "43", "49", "45", "48"},
        {"the holdings layout's own tags", "2", "10", "3", "9"},
        {"without them", nullptr, nullptr, nullptr, nullptr},
    };
    int n = 0;
    // Each pass builds a demo in a folder of its own, tags330-1 to tags330-3, so no pass reads the
    // dump files of another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string home = m_install.HomeFile("tags330-" + std::to_string(++n));
        fs::create_directories(home);
        ASSERT_EQ(PrepareEditedDemo(
                      home, home + "-examples",
                      [&](std::string& text) {
                          if (!c.inv) return;
                          for (const auto& [field, tag] :
                               {std::pair{"INV/L=Inventario/", c.inv},
                                std::pair{"SEZIONE/L=Sezione/", c.section},
                                std::pair{"COLLOCAZIONE/L=Collocazione/", c.shelfMark},
                                std::pair{"STATUS/L=Stato/", c.status}}) {
                              const std::string at = std::string("\t\t") + field;
                              // This ASSERT leaves only the lambda. The failure is recorded, but
                              // the preparation goes on with the text edited so far.
                              ASSERT_NE(text.find(at), std::string::npos) << at;
                              // The tag goes right behind the label: in the first case
                              // INV/L=Inventario/ becomes INV/L=Inventario/330=43/.
                              text.replace(text.find(at), at.size(), at + "330=" + tag + "/");
                          }
                      }),
                  "");
        const std::string mdb = home + "/CATALOGO.MDB";
        // Copies whose owner is the catalogue record they hang from.
        const int copies = std::stoi(
            Scalar(mdb, "SELECT COUNT(*) FROM POSSEDUTO P JOIN CATALOGO C ON C.UNK = P.MAINUNK "
                        "WHERE IFNULL(P.INV, '') <> ''"));
        // With no copies, an empty holdings file would satisfy the line count below.
        ASSERT_GT(copies, 0) << "the shipped demo has copies";
        // The path and the INI must both belong to this pass's demo before Procedure stores into
        // DbIni().
        CurrentDbPath() = mdb;
        DbIni().Path = home + "/CATALOGO.INI";
        InitIni(DbIni(), DbIni().Path);
        const ProcParms procedure = Procedure(home + "/CATA.DAT", mdb);
        InitIni(DbIni(), DbIni().Path);
        ExportProcedureDialogHook().Install([&](DbObj&, bool) {
            ChosenProc() = procedure;
            return true;
        });
        ConsoleCall call;
        RunConsoleJob("DbScarica30", call);
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        const std::string nre = test::ReadFile(home + "/CATA.NRE");
        // One line for each copy, the last one ended by a line break too; a copy left out or
        // written twice changes the count.
        EXPECT_EQ(std::count(nre.begin(), nre.end(), '\n'), copies) << nre;
        // Each copy on the line of its record.
        const std::string pairs = Scalar(
            mdb,
            "SELECT group_concat(printf('\"CAT%07d\",\"%s\"', MAINUNK, INV), '|') FROM POSSEDUTO");
        // With MAINUNK 12 and INV INV000001 the expected start is "CAT0000012","INV000001". The
        // line break put before both texts ties the match to the start of a line, the first line
        // included.
        for (const std::string& pair : vb::Split(pairs, "|"))
            EXPECT_NE(("\r\n" + nre).find("\r\n" + pair), std::string::npos) << pair << " in\n"
                                                                             << nre;
        CurrentDbPath() = m_mdb;
    }
}

} // namespace
