// The local database of a loan library built as one run (the extraction
// from the legacy archive, then the books dump into the same file), killed
// at its checkpoint in either step and resumed by the timer, or killed
// between checkpoints and run again; and killed at any moment of the whole
// build, any number of times.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "DemoDumpSupport.h"
#include "maintenance/ConsoleState.h"
#include "maintenance/LocalDatabases.h"
#include "support/ArchiveWriter.h"

namespace kora {
namespace {

std::string Id(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "CAT%07d", n);
    return text;
}

// Suspends at the step given and kills the process once the run's own
// checkpoint is written, or kills it at the step itself.
class KillAtRunCheckpoint : public JobConsole {
public:
    explicit KillAtRunCheckpoint(int stopAt, bool atStep = false)
        : m_stopAt(stopAt), m_atStep(atStep) {}
    void OnStep(std::int64_t) override {
        ++Steps;
        if (Steps == m_stopAt && m_atStep) ::raise(SIGKILL);
        if (Steps == m_stopAt) {
            JobRunning = false;
            SetNextAnswer(mb::IdYes); // suspend
        }
    }
    void OnCheckpoint(const std::string& section) override {
        if (section == "MAKELOCAL") ::raise(SIGKILL);
    }
    int Steps = 0;

private:
    int m_stopAt;
    bool m_atStep;
};

class DemoMakeLocalTest : public test::DemoDumpTest {
protected:
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        test::ArchiveWriter w;
        for (int n = 1; n <= 8; ++n) {
            test::ArchiveRecord r;
            r.tags = {{1, Id(n)}, {5, "Titolo numero " + std::to_string(n)}, {17, "Autore"}};
            w.AddRecord(r);
            w.AddHoldings(Id(n), {Id(n), "BIB000" + std::to_string(n), "S", "BIB"});
        }
        w.Write(m_dir.file("ARCH"));
        test::WriteBytes(m_dir.file("ARCH_BIB.FLT"), test::I32(8) + std::string(1, '\xff'));
        CurrentDbPath() = m_folder.Mdb();
        // The INI that opening the database sets up, as in the program.
        DbIni().Path = m_folder.Mdb().substr(0, m_folder.Mdb().size() - 4) + ".INI";
    }
    void TearDown() override {
        CurrentDbPath().clear();
        test::DemoDumpTest::TearDown();
    }
    // The parameters as the operator chose them, both steps into one file.
    void Parameters(const std::string& dat) {
        WriteIni("EXTR2DAT", "DBRNAME", m_dir.file("ARCH.DBR"), DbIni());
        WriteIni("EXTR2DAT", "FILTERNAME", m_dir.file("ARCH_BIB.FLT"), DbIni());
        WriteIni("EXTR2DAT", "FILENAME", m_dir.file(dat), DbIni());
        WriteIni("EXTR2DAT", "ONLYMYCHILDS", "0", DbIni());
        WriteIni("EXPORTLIBRI", "FILENAME", m_dir.file(dat), DbIni());
        for (const char* section : {"MAKELOCAL", "EXTR2DAT", "EXPORTLIBRI"})
            WriteIni(section, "INTERRUPTED", 0, DbIni());
    }
};

TEST_F(DemoMakeLocalTest, KilledInEitherStepAndRunAgainGivesTheSameFile) {
    Parameters("FULL.DAT");
    KillAtRunCheckpoint counting(0);
    JobConsoleHook().Install(ServiceOf<JobConsole>(counting));
    DbMakeLocal(true, ProgramLocalSubJobs());
    JobConsoleHook().Reset();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    ASSERT_EQ(Ini("MAKELOCAL", "PROCSTEP"), "3") << LastShownMessage().text;
    const std::string full = Files("FULL");
    ASSERT_NE(full.find(Id(8)), std::string::npos) << "the extraction";
    ASSERT_NE(full.find("KOR0000001"), std::string::npos) << "the books";
    const std::string added = Ini("MAKELOCAL", "ADDED");

    struct Case {
        const char* what;
        int stopAt;
        const char* step; // null: killed at the step, no checkpoint
    } cases[] = {
        {"in the extraction", 3, "1"},
        {"at the extraction's last record", 8, "1"},
        {"in the books dump", counting.Steps - 1, "2"},
        {"in the extraction, between checkpoints", 3, nullptr},
        {"in the books dump, between checkpoints", counting.Steps - 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Parameters("PART.DAT");
        test::WriteBytes(m_dir.file("PART.DAT"), "");
        test::WriteBytes(m_dir.file("PART.NRE"), "");
        ClearNextAnswers();
        ErrClear(true);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillAtRunCheckpoint console(c.stopAt, c.step == nullptr);
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            try {
                DbMakeLocal(true, ProgramLocalSubJobs());
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        if (c.step) {
            ASSERT_EQ(Ini("MAKELOCAL", "INTERRUPTED"), "-1");
            EXPECT_EQ(Ini("MAKELOCAL", "PROCSTEP"), c.step);
        }
        ClearNextAnswers();
        DbMakeLocal(true, ProgramLocalSubJobs()); // the timer's run resumes or starts afresh
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Ini("MAKELOCAL", "INTERRUPTED"), "0");
        EXPECT_EQ(Ini("MAKELOCAL", "PROCSTEP"), "3");
        EXPECT_EQ(Ini("MAKELOCAL", "ADDED"), added);
        EXPECT_TRUE(Files("PART") == full) << "nothing skipped, nothing written twice";
    }
}

TEST_F(DemoMakeLocalTest, KilledAtAnyMomentOfTheWholeBuildAndResumedGivesTheSameFile) {
    Parameters("FULL.DAT");
    DbMakeLocal(true, ProgramLocalSubJobs());
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const std::string full = Files("FULL");
    const std::string added = Ini("MAKELOCAL", "ADDED");
    const auto job = [] {
        ClearNextAnswers();
        DbMakeLocal(true, ProgramLocalSubJobs());
    };
    const auto fresh = [&] {
        Parameters("PART.DAT");
        test::WriteBytes(m_dir.file("PART.DAT"), "");
        test::WriteBytes(m_dir.file("PART.NRE"), "");
        ErrClear(true);
    };
    fresh();
    const auto span = test::RunTime(job);
    using K = test::KillRun;
    // Steps 1-8 are the extraction's records, the books dump's come after.
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Stop, 3}, {K::Step, 4}, {K::Step, 2}},
        {{K::Checkpoint, 5}, {K::Moment}, {K::Moment}},
        {{K::Stop, 9}, {K::Moment}, {K::Stop, 1}, {K::Moment}},
        {{K::Step, 9}, {K::Step, 1}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 201;
    int killed = 0;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        fresh();
        killed += test::RunKillPlan(plan, job, span, seed++);
        job(); // the timer's run resumes or starts afresh
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Ini("MAKELOCAL", "INTERRUPTED"), "0");
        EXPECT_EQ(Ini("MAKELOCAL", "PROCSTEP"), "3");
        EXPECT_EQ(Ini("MAKELOCAL", "ADDED"), added);
        EXPECT_TRUE(Files("PART") == full) << "nothing skipped, nothing written twice";
    }
    EXPECT_GT(killed, 0) << "no run was cut short";
}

} // namespace
} // namespace kora
