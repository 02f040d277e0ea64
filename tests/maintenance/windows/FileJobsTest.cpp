// The console's jobs on the database file, run on the demo catalogue.
#include "maintenance/DemoJobSupport.h"

#include "common/Paths.h"
#include "maintenance/FileJobs.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"
#include "platform/win/SharedFile.h"

#include <filesystem>

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

// DbRepair is handed a path, while the other jobs take their target from CurrentDbPath(). Each
// test queues the operator's answers before the call, then reads LastShownMessage(), ErrState()
// and the rows. Changed() lists the tables that differ between two snapshots, so an empty list
// means that no row was lost, added or altered.
class FileJobsTest : public DemoJobTest {};

TEST_F(FileJobsTest, CompactionKeepsEveryRowAndTheFileWhole) {
    const Snapshot before = Rows(m_mdb);
    // The second pass compacts the file the first one produced and is held against the same
    // snapshot, so a loss in either mode shows.
    for (bool tempPath : {false, true}) {
        SetNextAnswer(mb::IdOk); // "Elaborazione conclusa"
        DbCompact(true, tempPath);
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{}) << tempPath;
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }
    // No working copy is left beside the database or in the temporary folder.
    for (const auto& e : fs::directory_iterator(m_install.Home()))
        EXPECT_NE(e.path().extension(), ".TMP") << e.path();
}

TEST_F(FileJobsTest, ACompactionKilledMidWayLeavesTheDatabaseWholeAndRunsAgain) {
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {"INV000001", "INV000002"});
    const Snapshot before = Rows(m_mdb);
    for (bool tempPath : {false, true}) {
        SCOPED_TRACE(tempPath);
        // Errors and queued answers outlive a pass, so both are cleared before the other mode is
        // tried.
        ErrClear(true);
        ClearNextAnswers();
        JobConsole console;
        ASSERT_TRUE(KilledIn(
            [&] {
                int calls = 0;
                dao::engine().SetCompactProgress([&] {
                    // Nineteen progress calls go by and the twentieth kills the process. SIGKILL
                    // cannot be caught, so no destructor or cleanup code runs. A compaction with
                    // fewer than twenty calls would end normally and fail the assertion around it.
                    if (++calls == 20) ::raise(SIGKILL);
                });
                DbCompact(true, tempPath);
            },
            console))
            << "the compaction ended before the kill";
        ASSERT_TRUE(fs::is_regular_file(m_mdb));
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
        EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
        // A killed process cannot delete its own lock file, so the test does it before running
        // again. fs::remove does not fail when the file is absent.
        fs::remove(m_install.HomeFile("CATALOGO.LDB"));
        SetNextAnswer(mb::IdOk);
        DbCompact(true, tempPath);
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
        // The killed run's partial copy went with the next run.
        for (const std::string& folder : {m_install.Home(), TempFolder()})
            for (const auto& e : fs::directory_iterator(folder))
                EXPECT_NE(e.path().filename().string()[0], '~') << e.path();
    }
}

TEST_F(FileJobsTest, LockFileNamesComeFromTheFileName) {
    // Only a dot in the file name itself counts, and only the last one: "cat.alogo.mdb" gives
    // "cat.alogo.LDB". The new extension is upper case even where the old one was not.
    struct Case {
        std::string database, lock;
    } cases[] = {{"/dati/bib.2024/CATALOGO.MDB", "/dati/bib.2024/CATALOGO.LDB"},
                 {"/dati/CATALOGO.MDB", "/dati/CATALOGO.LDB"},
                 {"/dati/v1.0/cat.alogo.mdb", "/dati/v1.0/cat.alogo.LDB"}};
    for (const Case& c : cases)
        EXPECT_EQ(EngineLockFile(c.database), c.lock) << c.database;

    // A database in a folder with a dot is compacted in place, and the lock
    // file of a neighbour named after the folder stays.
    const std::string folder = m_install.HomeFile("bib.2024");
    fs::create_directories(folder);
    const std::string moved = folder + "/CATALOGO.MDB";
    fs::copy_file(m_mdb, moved);
    // Cutting the moved path at the dot of its folder would give exactly this name, bib.LDB beside
    // the folder bib.2024. The file is there to show that the job does not touch it.
    test::WriteFile(m_install.HomeFile("bib.LDB"), "neighbour");
    const Snapshot before = Rows(moved);
    CurrentDbPath() = moved;
    SetNextAnswer(mb::IdOk);
    DbCompact(true, false);
    EXPECT_EQ(Changed(before, Rows(moved)), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(m_install.HomeFile("bib.LDB")));
}

TEST_F(FileJobsTest, VersionsCompareAsNumbers) {
    // "10.0" is the telling case: compared as text it would come before "3.0", since '1' sorts
    // before '3'. Equal versions are not below each other, and an empty version counts as below.
    struct Case {
        const char *version, *than;
        bool below;
    } cases[] = {{"2.0", "3.0", true},  {"3.0", "3.0", false}, {"10.0", "3.0", false},
                 {"4.0", "3.0", false}, {"", "3.0", true},     {"2.5", "3.0", true}};
    for (const Case& c : cases)
        EXPECT_EQ(VersionBelow(c.version, c.than), c.below) << c.version;
    // The demo's format needs no conversion and is left as it is.
    const Snapshot before = Rows(m_mdb);
    // Answers are queued in the order the messages appear, so these three lines cannot be swapped
    // freely.
    SetNextAnswer(mb::IdYes); // the confirmation
    SetNextAnswer(mb::IdOk);  // "Il database non necessita di conversione"
    SetNextAnswer(mb::IdOk);
    DbConvert(false);
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(FileJobsTest, SafetyCopyOfAMissingDatabaseIsReportedAsNotMade) {
    CurrentDbPath() = m_install.HomeFile("MANCANTE.MDB");
    SetNextAnswer(mb::IdOk);
    // DbSave returns true when the copy failed and false when it was made, as the second half of
    // the test shows.
    EXPECT_TRUE(DbSave(true, false)) << "no copy made";
    EXPECT_NE(LastShownMessage().text.find("non effettuata"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_FALSE(fs::exists(m_install.HomeFile("MANCANTE_BAK.MDB")));

    CurrentDbPath() = m_mdb;
    SetNextAnswer(mb::IdOk);
    EXPECT_FALSE(DbSave(true, false));
    // The path as the file system has it, lower-case folders and all.
    const std::string shownPrefix = "Copia di salvataggio effettuata.\r\nDestinazione copia: ";
    EXPECT_EQ(LastShownMessage().text, shownPrefix + m_install.HomeFile("CATALOGO_BAK.MDB"));
    // The path is cut out of the message itself, which proves that the destination shown to the
    // operator exists. A message shorter than the prefix would make substr throw and so fail the
    // test.
    EXPECT_TRUE(fs::exists(LastShownMessage().text.substr(shownPrefix.size())));
    EXPECT_EQ(Rows(m_install.HomeFile("CATALOGO_BAK.MDB")), Rows(m_mdb));
}

TEST_F(FileJobsTest, FreeingLocksOfADatabaseInUseDeletesTheLockFiles) {
    const std::string lck = m_install.HomeFile("CATALOGO.LCK");
    const std::string lk2 = m_install.HomeFile("CATALOGO.LK2");
    const Snapshot before = Rows(m_mdb);
    // The lock file CATALOGO.LCK goes in both cases. CATALOGO.LK2 survives only while another
    // handle holds it, and the job still ends without an error.
    struct Case {
        bool mutexHeld; // a station is reading or writing the locks this moment
        bool lk2Stays;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mutexHeld);
        // This open handle makes the database count as in use, which is what sends the job down
        // the path that deletes the files. It must stay open until the checks are done.
        dao::DatabasePtr open = dao::engine().OpenDatabase(m_mdb); // another station
        test::WriteFile(lck, "locks of the stations");
        test::WriteFile(lk2, "");
        win::SharedFile mutex;
        if (c.mutexHeld) {
            ASSERT_EQ(mutex.Open(lk2, win::FileAccess::ReadWrite, win::FileShare::DenyWrite,
                                 win::FileCreation::OpenAlways),
                      0u);
        }
        SetNextAnswer(mb::IdOk);
        DbFreeLocks();
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        EXPECT_FALSE(fs::exists(lck));
        EXPECT_EQ(fs::exists(lk2), c.lk2Stays);
        // Both handles are closed before the pass ends, so that the part after the loop finds
        // nobody in the database. In the first case the mutex was never opened.
        mutex.Close();
        open->Close();
    }
    // Nobody in: the record layer empties them and rebuilds the sessions.
    test::WriteFile(lck, "locks of the stations");
    SetNextAnswer(mb::IdOk);
    DbFreeLocks();
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
    // Only the disappearance of the old text is checked here, not what the record layer writes in
    // its place.
    EXPECT_NE(test::ReadFile(lck), "locks of the stations");
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(FileJobsTest, RepairOfAHealthyDatabaseChangesNoRow) {
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdOk);
    DbRepair(true, m_mdb);
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
    // Besides the rows, the repair must leave the console pointing at the same database path.
    EXPECT_EQ(CurrentDbPath(), m_mdb);
}

} // namespace
