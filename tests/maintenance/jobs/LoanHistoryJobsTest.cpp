// The loan jobs on the demo catalogue: old movements moved into the
// history, totals out of step recomputed from the movements, and runs
// killed at their checkpoints ending as runs straight through.

#include "maintenance/LoanHistoryJobs.h"
#include "maintenance/DemoJobSupport.h"
#include "platform/vb/DateTime.h"

namespace kora {
namespace {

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
    long long Value(const std::string& sql) { return test::Count(m_mdb, sql); }
};

TEST_F(LoanHistoryJobsTest, TotalsOutOfStepAreRecomputedFromTheMovements) {
    test::Exec(m_mdb, "UPDATE Q_UTENTI SET U_TOTPRE = 99, U_TOTLET = 7, U_TOTSOLL = 3");
    test::Exec(m_mdb, "UPDATE Q_LIBRI SET TOTPRE = 42");
    test::Exec(m_mdb,
               "INSERT INTO COUNTERS (ANNO, CODBIB, TOTLET, TOTPRE) VALUES (1999, 'X', 1, 1)");
    const test::Snapshot before =
        test::TakeSnapshot(m_mdb, {"Q_UTENTI.*", "Q_LIBRI.*", "COUNTERS.*"});
    EXPECT_EQ(DbMakeLoanTotals(m_mdb, {true}).End, JobEnd::Finished);
    // Two returned loans with 1 and 2 renewals, and the loan out: 2 + 3 + 1.
    EXPECT_EQ(Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE = '00000001'"), 6);
    EXPECT_EQ(Value("SELECT U_TOTLET FROM Q_UTENTI WHERE U_CODICE = '00000001'"), 1);
    EXPECT_EQ(Value("SELECT U_TOTSOLL FROM Q_UTENTI WHERE U_CODICE = '00000001'"), 1);
    EXPECT_EQ(Value("SELECT CAST(U_LASTPRE AS INTEGER) FROM Q_UTENTI WHERE U_CODICE = '00000001'"),
              static_cast<long long>(vb::DateSerial(2025, 3, 1)));
    EXPECT_EQ(Value("SELECT SUM(U_TOTPRE) FROM Q_UTENTI"), 6) << "other patrons have none";
    EXPECT_EQ(Value("SELECT TOTPRE FROM Q_LIBRI WHERE M_NINVENT = 'INV000001'"), 5);
    EXPECT_EQ(Value("SELECT TOTPRE FROM Q_LIBRI WHERE M_NINVENT = 'INV000002'"), 1);
    EXPECT_EQ(Value("SELECT TOTLET FROM Q_LIBRI WHERE M_NINVENT = 'INV000002'"), 1);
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
    test::Snapshot straight = test::TakeSnapshot(m_mdb, {test::KilledSession});
    for (int stopAt : {1, 2, 5}) {
        SCOPED_TRACE(stopAt);
        Restore(start);
        KillAtCheckpointIn([&] { DbMakeLoanTotals(m_mdb, {true}); }, stopAt);
        ASSERT_EQ(Ini("MAKELOANTOTALS", "INTERRUPTED"), "-1");
        EXPECT_EQ(DbMakeLoanTotals(m_mdb, {true}).End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, {test::KilledSession})),
                  "");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(LoanHistoryJobsTest, OldMovementsThatAreOverMoveIntoTheHistory) {
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"Q_MOVIM.*", "Q_STORIA.*"});
    const JobResult result = DbMakeStoria(m_mdb, {true}, 2021);
    EXPECT_EQ(result.Message, "Elaborazione conclusa\r\nSTORICIZZATI: 3");
    // Before 2021 and over: the returned loan, the returned reading, the
    // cancelled request; the later ones and the loan out stay.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_MOVIM"), 3);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_STORIA WHERE M_NINVENT = 'INV000001' AND "
                    "M_TOTRIN = 1 AND M_OLDFLAG = '4'"),
              1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_STORIA"), 3);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_MOVIM WHERE M_FLAG = '4'"), 1);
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
    EXPECT_EQ(Ini("MAKESTORIA", "TOTDONE"), "2");
    EXPECT_EQ(DbMakeStoria(m_mdb, {true}, 2021).Message,
              "Elaborazione conclusa\r\nSTORICIZZATI: 3");
    EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, {test::KilledSession})), "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

} // namespace
} // namespace kora
