// The loan jobs on the demo catalogue: old movements moved into the
// history, totals out of step recomputed from the movements, and runs
// killed at their checkpoints ending as runs straight through.

#include "maintenance/LoanHistoryJobs.h"
#include "maintenance/DemoJobSupport.h"
#include "maintenance/FileJobs.h"
#include "platform/vb/DateTime.h"

namespace kora {
namespace {

// Plants six known movements in the demo catalogue and runs two jobs over them: the loan totals
// and the move of old movements into the history. The tests work on the file at m_mdb by its path:
// SetUp fills it, a job changes it, and a snapshot is compared with one taken before or with that
// of an uninterrupted run. Resuming is no separate call: the same job is called again, and the
// INTERRUPTED entry in its ini section decides whether it goes on or starts afresh, so that entry
// must be in step with the database file.
class LoanHistoryJobsTest : public test::DemoJobTest {
protected:
    LoanHistoryJobsTest() : DemoJobTest(true) {}
    void SetUp() override {
        test::DemoJobTest::SetUp();
        Close();
        struct Movement {
            const char *patron, *flag, *oldFlag, *inventory;
            int year, renewals;
            const char* reminder;
        } rows[] = {
            {"00000001", "0", "4", "INV000001", 2019, 1, ""}, // returned loan, renewed once
            {"00000001", "0", "3", "INV000002", 2020, 0, ""}, // returned reading
            {"00000001", "4", "", "INV000002", 2025, 0, "1"}, // loan out, reminded
            {"00000001", "0", "4", "INV000001", 2024, 2, ""}, // returned loan
            {"00000001", "9", "", "INV000001", 2018, 0, ""},  // cancelled request
            {"00000001", "2", "", "INV000002", 2026, 0, ""},  // request, never delivered
        };
        for (const Movement& m : rows) {
            const double day = vb::DateSerial(m.year, 3, 1);
            // A request, cancelled or still waiting, was never handed over, so M_DATACON stays
            // NULL for it; the other rows get the movement's own day. Dates go into the table as
            // day numbers: 1 March 2019 is written as 43525.000000.
            const bool delivered = std::string(m.flag) != "9" && std::string(m.flag) != "2";
            test::Exec(m_mdb,
                       "INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_OLDFLAG, M_NINVENT, M_DATA, "
                       "M_DATACON, M_TOTRIN, M_SOLLE, M_BIB, M_NATURA) VALUES ('" +
                           std::string(m.patron) + "', '" + m.flag + "', '" + m.oldFlag + "', '" +
                           m.inventory + "', " + std::to_string(day) + ", " +
                           (delivered ? std::to_string(day) : std::string("NULL")) + ", " +
                           std::to_string(m.renewals) + ", '" + m.reminder + "', 'BIB', 'M')");
        }
    }
    // Takes the one number a query yields, so SUM, CAST and plain columns work as well as
    // COUNT(*); the query must give a single value.
    long long Value(const std::string& sql) { return test::Count(m_mdb, sql); }
    // Movements enough for a run to be cut short in the middle: loans and
    // readings of two books over the years, delivered, renewed, reminded.
    void AddMovements(int count) {
        const char* flags[][2] = {{"0", "4"}, {"0", "3"}, {"4", ""}, {"0", "5"}, {"2", ""}};
        // The moduli differ, so flags, dates, books, renewals and reminders come in changing
        // combinations, yet the same ones in each run. For i = 7: flag 4 (a loan out), 8 August
        // 2022, INV000002, one renewal, no reminder.
        for (int i = 0; i < count; ++i) {
            const auto& f = flags[i % 5];
            // Days stop at 27, so the date exists in every month, February too.
            const double day = vb::DateSerial(2015 + i % 11, 1 + i % 12, 1 + i % 27);
            const bool delivered = std::string(f[0]) != "2";
            test::Exec(m_mdb,
                       "INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_OLDFLAG, M_NINVENT, M_DATA, "
                       "M_DATACON, M_TOTRIN, M_SOLLE, M_BIB, M_NATURA) VALUES ('00000001', '" +
                           std::string(f[0]) + "', '" + f[1] + "', 'INV00000" +
                           std::to_string(1 + i % 2) + "', " + std::to_string(day) + ", " +
                           (delivered ? std::to_string(day) : std::string("NULL")) + ", " +
                           std::to_string(i % 3) + ", '" + (i % 4 == 0 ? "1" : "") +
                           "', 'BIB', 'M')");
        }
    }
    // The kill plans run over a job, each from the start copy: the data of
    // every one that is then resumed to its end is the data of a run
    // straight through.
    void KillPlans(const std::string& section, const std::function<void()>& job,
                   const std::function<JobResult()>& resume) {
        // Timing the job runs it on the database, so the start copy is taken first and put back
        // before the run that gives the reference.
        const std::string start = CopyOf("START.MDB");
        const auto span = test::RunTime(job);
        Restore(start);
        // The flag lives in the ini, not in the database, and is cleared along with the restored
        // copy: left at -1 it would make the next call resume a run whose data are gone.
        WriteIni(section, "INTERRUPTED", 0, DbIni());
        job();
        // COUNTERS is emptied and filled again by every run that starts
        // afresh: its rows are numbered anew.
        const std::set<std::string> ignored{test::KilledSession, "COUNTERS.UNK"};
        // The reference for all the plans. Both sides of the comparison must leave out the same
        // columns.
        const test::Snapshot straight = test::TakeSnapshot(m_mdb, ignored);
        using K = test::KillRun;
        // Each inner list is a sequence of runs on one database, the next run taking up what the
        // one before left. The first plan has two runs before the final resume, the last has four.
        const std::vector<std::vector<K>> plans{
            {{K::Stop, 3}, {K::Step, 5}},
            {{K::Stop, 6}, {K::Step, 5}},
            {{K::Step, 4}, {K::Step, 4}},
            {{K::Moment}},
            {{K::Moment}, {K::Moment}},
            {{K::Checkpoint, 2}, {K::Moment}, {K::Stop, 2}, {K::Moment}},
            {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
        };
        // Counts the runs cut short over all the plans together. A single plan may cut none, but
        // if no plan did, the comparisons would prove nothing about resuming.
        int killed = 0;
        unsigned seed = 3;
        for (const auto& plan : plans) {
            // The seed differs from plan to plan (3 to 9) and is shown on failure, so the plan
            // that failed can be found.
            SCOPED_TRACE(seed);
            Restore(start);
            WriteIni(section, "INTERRUPTED", 0, DbIni());
            // A station killed while it held a record keeps its lock: freed
            // as the operator frees it after a crash.
            killed += test::RunKillPlan(plan, job, span, seed++, [] { DbFreeLocks(); });
            // This run is left alone and must reach its end whatever state the kills left. It must
            // also set the flag back to 0, or the next call would try to resume a finished run.
            EXPECT_EQ(resume().End, JobEnd::Finished);
            EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, ignored)), "");
            EXPECT_EQ(Ini(section, "INTERRUPTED"), "0");
            EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
        }
        EXPECT_GT(killed, 0) << "no run was cut short";
    }
};

TEST_F(LoanHistoryJobsTest, TotalsOutOfStepAreRecomputedFromTheMovements) {
    // No WHERE here: the wrong figures go to every patron, so the job must also bring to zero
    // those without movements. The 1999 row put into COUNTERS belongs to no movement and must
    // vanish.
    test::Exec(m_mdb, "UPDATE Q_UTENTI SET U_TOTPRE = 99, U_TOTLET = 7, U_TOTSOLL = 3");
    test::Exec(m_mdb, "UPDATE Q_LIBRI SET TOTPRE = 42");
    test::Exec(m_mdb,
               "INSERT INTO COUNTERS (ANNO, CODBIB, TOTLET, TOTPRE) VALUES (1999, 'X', 1, 1)");
    // Taken after the damage and without the three tables the job may rewrite: whatever else
    // differs at the end was changed by mistake.
    const test::Snapshot before =
        test::TakeSnapshot(m_mdb, {"Q_UTENTI.*", "Q_LIBRI.*", "COUNTERS.*"});
    EXPECT_EQ(DbMakeLoanTotals(m_mdb, {true}).End, JobEnd::Finished);
    // Two returned loans with 1 and 2 renewals, and the loan out: 2 + 3 + 1.
    EXPECT_EQ(Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE = '00000001'"), 6);
    // The returned reading counts here and not among the loans; the one reminder, checked next,
    // comes from the loan still out.
    EXPECT_EQ(Value("SELECT U_TOTLET FROM Q_UTENTI WHERE U_CODICE = '00000001'"), 1);
    EXPECT_EQ(Value("SELECT U_TOTSOLL FROM Q_UTENTI WHERE U_CODICE = '00000001'"), 1);
    // The latest loan is the one still out. Neither the 2026 request nor the order of the rows
    // (the 2024 loan is inserted after the 2025 one) may change that.
    EXPECT_EQ(Value("SELECT CAST(U_LASTPRE AS INTEGER) FROM Q_UTENTI WHERE U_CODICE = '00000001'"),
              static_cast<long long>(vb::DateSerial(2025, 3, 1)));
    EXPECT_EQ(Value("SELECT SUM(U_TOTPRE) FROM Q_UTENTI"), 6) << "other patrons have none";
    // Both returned loans are of this book: (1 + 1) + (1 + 2) = 5. The cancelled request for the
    // same book adds nothing.
    EXPECT_EQ(Value("SELECT TOTPRE FROM Q_LIBRI WHERE M_NINVENT = 'INV000001'"), 5);
    EXPECT_EQ(Value("SELECT TOTPRE FROM Q_LIBRI WHERE M_NINVENT = 'INV000002'"), 1);
    EXPECT_EQ(Value("SELECT TOTLET FROM Q_LIBRI WHERE M_NINVENT = 'INV000002'"), 1);
    // The years 2018 and 2026 hold only a cancelled and an undelivered request, so they get no
    // row.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM COUNTERS"), 4) << "2019, 2020, 2024, 2025";
    EXPECT_EQ(Value("SELECT TOTPRE FROM COUNTERS WHERE ANNO = 2024 AND CODBIB = 'BIB'"), 3);
    EXPECT_EQ(test::Differences(
                  before, test::TakeSnapshot(m_mdb, {"Q_UTENTI.*", "Q_LIBRI.*", "COUNTERS.*"})),
              "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoanHistoryJobsTest, KilledAtACheckpointAndResumedTotalsAsARunStraightThrough) {
    const std::string start = CopyOf("START.MDB");
    DbMakeLoanTotals(m_mdb, {true});
    // COUNTERS.UNK is not left out here, unlike in KillPlans, so the row numbers must agree with
    // the straight run's too.
    test::Snapshot straight = test::TakeSnapshot(m_mdb, {test::KilledSession});
    for (int stopAt : {1, 2, 5}) {
        SCOPED_TRACE(stopAt);
        Restore(start);
        KillAtCheckpointIn([&] { DbMakeLoanTotals(m_mdb, {true}); }, stopAt);
        // -1 proves that the kill came in mid-run. Otherwise the next call would be a fresh full
        // run and the comparison would say nothing about resuming.
        ASSERT_EQ(Ini("MAKELOANTOTALS", "INTERRUPTED"), "-1");
        EXPECT_EQ(DbMakeLoanTotals(m_mdb, {true}).End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, {test::KilledSession})),
                  "");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(LoanHistoryJobsTest,
       TotalsKilledAtAnyMomentAndResumedAnyNumberOfTimesCountEachMovementOnce) {
    // With the six of SetUp this makes 46 movements. One counted twice or skipped after a kill
    // would move a total away from the straight run's.
    AddMovements(40);
    KillPlans(
        "MAKELOANTOTALS", [&] { DbMakeLoanTotals(m_mdb, {true}); },
        [&] { return DbMakeLoanTotals(m_mdb, {true}); });
}

TEST_F(LoanHistoryJobsTest, AHistoryKilledAtAnyMomentAndResumedMovesEachMovementOnce) {
    AddMovements(40);
    // Both calls pass the same limit year, since the second goes on with the first one's work. A
    // movement moved twice or lost shows in Q_STORIA or Q_MOVIM, and the snapshot covers both.
    KillPlans(
        "MAKESTORIA", [&] { DbMakeStoria(m_mdb, {true}, 2021); },
        [&] { return DbMakeStoria(m_mdb, {true}, 2021); });
}

TEST_F(LoanHistoryJobsTest, AHistoryStoppedThenKilledCountsWhatEveryRunMoved) {
    AddMovements(40);
    Close();
    using K = test::KillRun;
    // One run that stops, then one that is killed further on. The plan has no Moment entry, and no
    // measured run time is given.
    test::RunKillPlan(
        {{K::Stop, 3}, {K::Step, 9}}, [&] { DbMakeStoria(m_mdb, {true}, 2021); }, {}, 1);
    ASSERT_EQ(Ini("MAKESTORIA", "INTERRUPTED"), "-1");
    const long long movedBefore = Value("SELECT COUNT(*) FROM Q_STORIA");
    // The stored total has to lag behind the history here, or a job that merely trusted TOTDONE on
    // resuming would pass as well.
    ASSERT_GT(movedBefore, std::stoll(Ini("MAKESTORIA", "TOTDONE")))
        << "the killed run moved movements after the checkpoint";
    const JobResult result = DbMakeStoria(m_mdb, {true}, 2021);
    // The history is empty before the first run, so its row count is the sum of what the three
    // runs moved: the stopped, the killed and the resumed one.
    EXPECT_EQ(result.Message, "Elaborazione conclusa\r\nSTORICIZZATI: " +
                                  std::to_string(Value("SELECT COUNT(*) FROM Q_STORIA")));
}

TEST_F(LoanHistoryJobsTest, OldMovementsThatAreOverMoveIntoTheHistory) {
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"Q_MOVIM.*", "Q_STORIA.*"});
    const JobResult result = DbMakeStoria(m_mdb, {true}, 2021);
    EXPECT_EQ(result.Message, "Elaborazione conclusa\r\nSTORICIZZATI: 3");
    // Before 2021 and over: the returned loan, the returned reading, the
    // cancelled request; the later ones and the loan out stay.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_MOVIM"), 3);
    // The renewals and the old flag tell this row from the cancelled request for the same book (0
    // renewals, empty old flag), and show that the fields came along with the movement.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_STORIA WHERE M_NINVENT = 'INV000001' AND "
                    "M_TOTRIN = 1 AND M_OLDFLAG = '4'"),
              1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_STORIA"), 3);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_MOVIM WHERE M_FLAG = '4'"), 1);
    // TBEXPORT is left out of the later snapshot alone, so this holds as long as the earlier one
    // has nothing of it to be missed.
    EXPECT_EQ(test::Differences(
                  before, test::TakeSnapshot(m_mdb, {"Q_MOVIM.*", "Q_STORIA.*", "TBEXPORT.*"})),
              "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(LoanHistoryJobsTest, AHistoryRunKilledAndResumedCountsOnFromTheStoredTotal) {
    const std::string start = CopyOf("START.MDB");
    DbMakeStoria(m_mdb, {true}, 2021);
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, {test::KilledSession});
    Restore(start);
    KillAtCheckpointIn([&] { DbMakeStoria(m_mdb, {true}, 2021); }, 3);
    ASSERT_EQ(Ini("MAKESTORIA", "INTERRUPTED"), "-1");
    // Two movements are counted at the third checkpoint. The resumed run must add the last one to
    // them and report 2 + 1 = 3, not 1.
    EXPECT_EQ(Ini("MAKESTORIA", "TOTDONE"), "2");
    EXPECT_EQ(DbMakeStoria(m_mdb, {true}, 2021).Message,
              "Elaborazione conclusa\r\nSTORICIZZATI: 3");
    EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, {test::KilledSession})), "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

} // namespace
} // namespace kora
