// Records without holdings removed from the demo catalogue: each listed in
// the database log, which a fresh run starts afresh and a resumed one goes
// on with; a record whose link cannot be tested stays.

#include "maintenance/UnlinkedRemoval.h"
#include "maintenance/DemoJobSupport.h"
#include "maintenance/FileJobs.h"

namespace kora {
namespace {

// Tests the job that removes catalogue records without holdings, and the list of removed records
// it keeps in the log. SetUp stores three titles with a holding each and keeps that sound state; a
// test then adds orphans, runs DbDelSingle and expects the sound state back, or that of an
// uninterrupted run. An interrupted run is taken up by calling the job again, steered by
// INTERRUPTED in the DELSINGLE section. A derived fixture adds a link that cannot be opened, to
// see records kept in doubt.
class UnlinkedRemovalTest : public test::DemoJobTest {
protected:
    UnlinkedRemovalTest() : DemoJobTest(true) {}
    void SetUp() override {
        test::DemoJobTest::SetUp();
        int n = 0;
        for (const char* title : {"Cuore", "Pinocchio", "Il Gattopardo"}) {
            // Store gives the number of the new record, and UNKLNK ties the holding to it:
            // INV000001 to the first title, INV000002 to the second, INV000003 to the third.
            const std::int32_t owner = Store("CATALOGO", {{"TITOLO", title}});
            Store("POSSEDUTO",
                  {{"INV", "INV00000" + std::to_string(++n)}, {"UNKLNK", std::to_string(owner)}});
        }
        Close();
        m_sound = test::TakeSnapshot(m_mdb);
    }
    // Records without holdings, as an import that failed half-way leaves them.
    void Orphans(int count) {
        // The numbers follow on from the three titles of SetUp, so the first orphan is record 4.
        // The tests look for these numbers in the log.
        for (int i = 0; i < count; ++i)
            test::Exec(m_mdb,
                       "INSERT INTO CATALOGO (TITOLO) VALUES ('Orfano " + std::to_string(i) + "')");
    }
    // The database with nothing to remove, which is what a full run must bring it back to.
    test::Snapshot m_sound;
};

TEST_F(UnlinkedRemovalTest, RecordsWithoutHoldingsGoAndAreListedInTheDatabaseLogStartedAfresh) {
    Orphans(3);
    const std::string log = m_install.HomeFile("CATALOGO.LOG");
    EXPECT_EQ(RemovedListPath(m_mdb), log);
    // An old line planted in the log, to see it gone after a run that is not a resumed one.
    test::WriteFile(log, "righe di prima\r\n");
    const JobResult result = DbDelSingle(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished);
    EXPECT_EQ(result.Message, "Elaborazione conclusa.\r\nRecords rimossi: 3\r\nElenco in " + log);
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"TBEXPORT.*"})), "");
    const std::string list = test::ReadFile(log);
    EXPECT_EQ(list.find("righe di prima"), std::string::npos) << "a fresh run starts afresh";
    // The number stands between spaces and the line between CR LF pairs, so looking for 4 cannot
    // hit a 14.
    for (int unk : {4, 5, 6})
        EXPECT_NE(list.find("\r\nCATALOGO       " + std::to_string(unk) + " \r\n"),
                  std::string::npos)
            << list;
    EXPECT_NE(list.find("DbDelSingle: avviato dal profilo MANUT"), std::string::npos)
        << "the use of a deleting job is logged";
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(UnlinkedRemovalTest, KilledAtACheckpointAndResumedEndsAsARunStraightThrough) {
    Orphans(4);
    // Copied with the orphans in it, so that both rounds start from the same four.
    const std::string damaged = CopyOf("DAMAGED.MDB");
    DbDelSingle(m_mdb, {true});
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, {"TBEXPORT.*", test::KilledSession});
    for (int stopAt : {2, 5}) {
        SCOPED_TRACE(stopAt);
        Restore(damaged);
        KillAtCheckpointIn([&] { DbDelSingle(m_mdb, {true}); }, stopAt);
        // -1 shows that the job was cut off in mid-run. That run began afresh, so the lines of the
        // round before, which named the same records, must be gone from the log and cannot count
        // as repeats.
        ASSERT_EQ(Ini("DELSINGLE", "INTERRUPTED"), "-1");
        const JobResult result = DbDelSingle(m_mdb, {true});
        EXPECT_NE(result.Message.find("Records rimossi: 4"), std::string::npos)
            << "the count goes on from the stored one: " << result.Message;
        // The list goes on too: each record removed before the stop and after it, once.
        const std::string list = test::ReadFile(RemovedListPath(m_mdb));
        for (int unk : {4, 5, 6, 7}) {
            const std::string line = "\r\nCATALOGO       " + std::to_string(unk) + " \r\n";
            const std::size_t at = list.find(line);
            EXPECT_NE(at, std::string::npos) << line << " in " << list;
            // Looks again from just past the first hit. If there was none, npos + 1 wraps to 0 and
            // the search fails once more, so only the check above reports it.
            EXPECT_EQ(list.find(line, at + 1), std::string::npos) << line << " twice in " << list;
        }
        EXPECT_EQ(test::Differences(straight,
                                    test::TakeSnapshot(m_mdb, {"TBEXPORT.*", test::KilledSession})),
                  "");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(UnlinkedRemovalTest, KilledAtAnyMomentAndResumedAnyNumberOfTimesEndsAsARunStraightThrough) {
    Orphans(30);
    const std::string damaged = CopyOf("DAMAGED.MDB");
    const auto job = [&] { DbDelSingle(m_mdb, {true}); };
    // Timing runs the job, hence the restored copy and the cleared flag before the reference run.
    const auto span = test::RunTime(job);
    Restore(damaged);
    WriteIni("DELSINGLE", "INTERRUPTED", 0, DbIni());
    job();
    const std::set<std::string> ignored{"TBEXPORT.*", test::KilledSession};
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, ignored);
    using K = test::KillRun;
    // Each inner list is a chain of runs on one copy: the third plan has three runs before the one
    // that finishes the job.
    const std::vector<std::vector<K>> plans{
        {{K::Step, 5}},
        {{K::Moment}},
        {{K::Stop, 3}, {K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 61;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        Restore(damaged);
        // Must go with the restored file: a flag left at -1 would make the job resume work that
        // this copy has never seen.
        WriteIni("DELSINGLE", "INTERRUPTED", 0, DbIni());
        // A station killed while it held a record keeps its lock: freed as
        // the operator frees it after a crash.
        test::RunKillPlan(plan, job, span, seed++, [] { DbFreeLocks(); });
        EXPECT_EQ(DbDelSingle(m_mdb, {true}).End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, ignored)), "");
        EXPECT_EQ(Ini("DELSINGLE", "INTERRUPTED"), "0");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(UnlinkedRemovalTest, DeletingNeedsAMaintenanceProfile) {
    Orphans(1);
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb);
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    EXPECT_EQ(DbDelSingle(m_mdb, {true}).End, JobEnd::Refused);
    // Nothing is left out of these snapshots, not even TBEXPORT: the refusal has to come before
    // the first write.
    EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb)), "");
}

// The demo with a further link whose query names a table the catalogue
// does not have.
class UnbuildableLinkTest : public UnlinkedRemovalTest {
protected:
    std::string Prepare() override {
        return test::PrepareEditedDemo(
            m_install.Home(), m_install.Home() + "/link-examples", [](std::string& text) {
                // The inserted lines take the line ending the text already has.
                const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
                const std::string anchor = "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,";
                const std::size_t at = text.find(anchor);
                // The new link goes before the one to the holdings, which stays in place. If the
                // anchor were missing, at would be npos and insert would throw std::out_of_range,
                // so the setup fails instead of running on an unchanged demo.
                text.insert(at, "\t\tEDITORI/L=Collegati," + eol +
                                    "\t\tSELECT * FROM NESSUNA WHERE NESSUNA.UNKLNK=$UNK$#" + eol);
            });
    }
};

TEST_F(UnbuildableLinkTest, ARecordWhoseLinkCannotBeOpenedStays) {
    Orphans(2);
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb);
    const JobResult result = DbDelSingle(m_mdb, {true});
    // The query on NESSUNA cannot be opened, so the job cannot tell whether these two records are
    // linked. It counts them as kept in doubt and, with nothing removed, names no list in its
    // message.
    EXPECT_EQ(result.Message,
              "Elaborazione conclusa.\r\nRecords rimossi: 0\r\nRecords mantenuti nel dubbio: 2");
    EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb)), "");
}

} // namespace
} // namespace kora
