// The configuration loaded from the definition text beside the demo
// catalogue.
#include "maintenance/DemoJobSupport.h"

#include "maintenance/TableLoads.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace kora;
using namespace kora::test;

namespace {

// The load runs in two ways here: with true the test queues a single answer, with false it also
// supplies the definition file's name and the replies to the questions.
class LoadCfgTest : public DemoJobTest {};

TEST_F(LoadCfgTest, TheTimersRunBringsTheDatabaseInLineAndKeepsItsRows) {
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001"});
    InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdOk);
    DbLoadCfg(true);
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(CurrentDbPath(), m_mdb) << "the shell reopens the built file";
    // A rebuilt file may differ in its system tables, so only names starting with "MSys" may
    // appear in the list. rfind with position 0 is a test for a prefix.
    for (const std::string& t : Changed(before, Rows(m_mdb)))
        EXPECT_TRUE(t.rfind("MSys", 0) == 0) << t << " changed";
    EXPECT_EQ(Scalar(m_mdb, "SELECT COUNT(*) FROM CATALOGO"), "1");
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoadCfgTest, ClearingTheAuthoritiesNeedsTheMaintenanceRight) {
    Exec(m_mdb, "INSERT INTO AUTORI (NOME) VALUES ('Manzoni, Alessandro')");
    const Snapshot before = Rows(m_mdb);
    // The false stands for the missing maintenance right. The operator says yes to both questions
    // below, so the refusal can come only from this right, and the authority added above must
    // survive.
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    SetNextFileName(m_install.HomeFile("CATALOGO.Fld"));
    SetNextAnswer(mb::IdYes); // "Vuoi reinizializzare gli Authorities?"
    SetNextAnswer(mb::IdYes); // "ATTENZIONE: ..."
    SetNextAnswer(mb::IdOk);  // the refusal
    DbLoadCfg(false);
    EXPECT_NE(LastShownMessage().text.find("profilo di manutenzione"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(LoadCfgTest, ARunKilledAtAnyMomentLeavesTheDatabaseWholeAndRunsAgain) {
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001"});
    InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    fs::copy_file(m_mdb, m_mdb + ".orig");
    const Snapshot before = Rows(m_mdb, false);
    // The uninterrupted run serves twice: it gives the time over which the kills are spread, and
    // the finished state they are compared with.
    const Clock::time_point start = Clock::now();
    SetNextAnswer(mb::IdOk);
    DbLoadCfg(true);
    const auto took = Clock::now() - start;
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const Snapshot built = Rows(m_mdb, false);

    // No step of the build tells the console: the child is killed at
    // moments spread over the time a whole run takes, and after it.
    for (int eighths : {2, 4, 6, 8, 10, 12}) {
        SCOPED_TRACE(eighths);
        // The reference run and each earlier pass leave a built database, so the original is put
        // back first. Otherwise a kill would hit a load with its work already done.
        fs::copy_file(m_mdb + ".orig", m_mdb, fs::copy_options::overwrite_existing);
        fs::remove(m_install.HomeFile("CATALOGO.LDB"));
        ErrClear(true);
        ClearNextAnswers();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DbLoadCfg(true);
            // _exit leaves the child without running the test framework's or the fixture's
            // cleanup, which belongs to the parent.
            _exit(0);
        }
        // If the whole run took 800 ms, the kills fall at 200, 400, 600, 800, 1000 and 1200 ms.
        std::this_thread::sleep_for(took * eighths / 8);
        // A child that has already finished keeps its process number until waitpid collects it, so
        // a late kill cannot reach another process.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting here makes sure the child is gone before the parent opens the same file.
        waitpid(child, &status, 0);
        Exec(m_mdb, "SELECT 1"); // the next opening rolls back what the child left open
        ASSERT_EQ(IntegrityCheck(m_mdb), "ok");
        const Snapshot left = Rows(m_mdb, false);
        EXPECT_TRUE(Changed(before, left).empty() || Changed(built, left).empty())
            << "the database as it was or as built, never in between";
        fs::remove(m_install.HomeFile("CATALOGO.LDB"));
        SetNextAnswer(mb::IdOk);
        DbLoadCfg(true);
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Changed(Rows(m_mdb, false), built), std::vector<std::string>{});
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }
}

} // namespace
