// A job's progress mark in its database goes with the transaction of the
// record's work: rolled back with it, kept with its commit, and gone again,
// leaving the file as it was, once the run ends.

#include "maintenance/JobMark.h"
#include "data/access/FormTransaction.h"
#include "maintenance/DemoJobSupport.h"

namespace kora {
namespace {

class JobMarkTest : public test::DemoJobTest {};

TEST_F(JobMarkTest, TheMarkStandsOrFallsWithTheWorkOfItsRecord) {
    const test::Snapshot before = test::TakeSnapshot(m_mdb);
    Set("CATALOGO"); // the form area whose transactions carry the work
    JobMark mark(*m_db, "DEMO", "MAKEBUDGET");
    EXPECT_FALSE(mark.Read().Present);
    {
        FormTransaction work(*m_db, "DEMO");
        mark.Write(7, 3, 2);
        // Not committed: a run killed here has not done record 7.
    }
    EXPECT_FALSE(mark.Read().Present);
    {
        FormTransaction work(*m_db, "DEMO");
        mark.Write(7, 3, 2);
        work.Commit();
    }
    {
        FormTransaction work(*m_db, "DEMO");
        mark.Write(9, 4, 3);
        work.Commit();
    }
    // Another station, or the next run, reads what was committed.
    Close();
    Set("CATALOGO");
    JobMark reread(*m_db, "DEMO", "MAKEBUDGET");
    const JobMarkValue value = reread.Read();
    ASSERT_TRUE(value.Present);
    EXPECT_EQ(value.Last, 9);
    EXPECT_EQ(value.Count, 4);
    EXPECT_EQ(value.Total, 3);
    EXPECT_FALSE(JobMark(*m_db, "DEMO", "MAKELOANTOTALS").Read().Present)
        << "each job has a mark of its own";
    reread.Clear();
    EXPECT_FALSE(reread.Read().Present);
    Close();
    EXPECT_EQ(test::Differences(before, test::TakeSnapshot(m_mdb)), "");
}

TEST_F(JobMarkTest, AResumeGoesOnAfterTheLastRecordDoneWhenTheCheckpointIsOlder) {
    struct Case {
        const char* what;
        JobMarkValue mark;
        std::int64_t lastRec, recsDone;
        std::int64_t start, count;
        bool fromMark;
    } cases[] = {
        {"no mark", {}, 5, 3, 5, 3, false},
        {"killed after two more records", {true, 8, 5, 0}, 5, 3, 9, 6, true},
        {"the checkpoint's record not yet done", {true, 4, 2, 0}, 5, 3, 5, 3, false},
        {"killed before the first checkpoint", {true, 3, 3, 0}, 1, 1, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ResumePoint point = ResumeFrom(c.mark, c.lastRec, c.recsDone);
        EXPECT_EQ(point.Start, c.start);
        EXPECT_EQ(point.Count, c.count);
        EXPECT_EQ(point.FromMark, c.fromMark);
    }
}

} // namespace
} // namespace kora
