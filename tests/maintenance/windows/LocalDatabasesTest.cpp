// The local database of the demo loan database: the books dump and its
// conversion into layout 4.0 as one resumable run.
#include "maintenance/DemoJobSupport.h"

#include "common/StringUtilities.h"
#include "maintenance/ConsoleJobs.h"
#include "maintenance/LocalDatabases.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

// Builds the LOCA.* files from the demo loan database with DbMakeLocal40 and checks that suspended
// or killed runs, once resumed, end with the bytes and rows of an uninterrupted one. State passes
// between runs through the INI file: MAKELOCAL40 holds the run's INTERRUPTED flag and PROCSTEP,
// and the sub-jobs have sections of their own. Prompts are answered from values queued beforehand,
// so a test must queue them in the order the run asks. The kill tests first record a whole run,
// then restore the same starting files before each kill and compare what the later run leaves.
class LocalDatabasesTest : public DemoJobTest {
protected:
    // The output files of a build, by name, with their bytes.
    std::map<std::string, std::string> Outputs() {
        std::map<std::string, std::string> files;
        // rfind with position 0 matches at the start of the name only, so LOCA.DAT and LOCA.TAG
        // are taken while CATALOGO.INI is not.
        for (const auto& e : fs::directory_iterator(m_install.Home()))
            if (e.path().filename().string().rfind("LOCA.", 0) == 0)
                files[e.path().filename().string()] = test::ReadFile(e.path().string());
        return files;
    }
    void DropOutputs() {
        // Outputs returns a finished map, so the removal does not change a directory that is still
        // being iterated.
        for (const auto& [name, bytes] : Outputs())
            fs::remove(m_install.HomeFile(name));
    }
    // The run the console starts, with the flags it clears first:
    // confirmed, or resumed when a checkpoint is pending; a fresh run
    // replaces the dump left.
    void Build(bool mute) {
        const std::string dat = m_install.HomeFile("LOCA.DAT");
        // The flags are cleared before MAKELOCAL40 is read below, because that reading decides
        // which answers get queued.
        for (const std::string& section : ConsoleClearedFlags(27, ConsoleMode{}))
            WriteIni(section, "INTERRUPTED", vb::Variant(false), DbIni());
        SetNextAnswer(mb::IdYes);
        // A muted run and a resumed one are given no file name. A fresh run gets one, and a second
        // yes when a dump from an earlier run lies at that path, as after a kill between
        // checkpoints.
        if (!mute && Ini("MAKELOCAL40", "INTERRUPTED") != "-1") {
            SetNextFileName(dat);
            if (fs::exists(dat)) SetNextAnswer(mb::IdYes); // " già presente: elimino?"
        }
        DbMakeLocal40(mute, ProgramLocalSubJobs());
    }
};

TEST_F(LocalDatabasesTest, BooksAreDumpedAndConvertedInOneRun) {
    const std::string dat = m_install.HomeFile("LOCA.DAT");
    // Taken before the run so that the last loop can tell which tables the build altered.
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdYes); // the confirmation
    SetNextFileName(dat);     // the books dump's destination
    DbMakeLocal40(false, ProgramLocalSubJobs());
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "ATTENZIONE: eseguire la procedura di IMPORT per poter "
                                       "essere consultare la base dati locale");
    EXPECT_TRUE(fs::exists(dat));
    EXPECT_TRUE(fs::exists(m_install.HomeFile("LOCA.TAG")));
    EXPECT_GT(fs::file_size(m_install.HomeFile("LOCA.TAG")), 0u);
    EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "0");
    // PROCSTEP names the step to do next: it is 2 while the second step is pending and 3 once both
    // are done.
    EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "3");
    // The conversion's own section must hold the path chosen for the dump, which ties the second
    // step to the first one's output.
    EXPECT_EQ(Ini("DAT2TAG", "DATNAME"), dat);
    for (const std::string& t : Changed(before, Rows(m_mdb)))
        EXPECT_TRUE(t.rfind("TB", 0) == 0 || t == "sqlite_sequence") << t << " changed";
}

TEST_F(LocalDatabasesTest, ASuspendedSecondStepResumesThereWithoutQuestions) {
    std::vector<std::string> calls;
    int failures = 1;
    LocalSubJobs jobs;
    auto sub = [&](const char* section, bool stops) {
        return [&, section, stops](JobArgs a) {
            calls.push_back(std::string(section) + (a.GetParms ? ":parms" : ":run"));
            if (a.GetParms) {
                SetDialogResult(3);
                return;
            }
            // The && leaves failures untouched for a job that may not stop. For DAT2TAG the first
            // run sees 1 > 0 and stops, leaving 0; the second sees 0 > 0 and completes.
            const bool stop = stops && failures-- > 0;
            WriteIni(section, "INTERRUPTED", stop ? "-1" : "0", DbIni());
            WriteIni(section, "ADDED", "5", DbIni());
            // A stopped run sets no dialog result, so the caller has just the INTERRUPTED flag and
            // the absence of a result to go by.
            if (!stop) SetDialogResult(3);
        };
    };
    jobs.BooksDump = sub("EXPORTLIBRI", false);
    jobs.Dat2Tag = sub("DAT2TAG", true);
    SetNextAnswer(mb::IdYes);
    DbMakeLocal40(false, jobs);
    EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "-1");
    EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "2");
    EXPECT_NE(LastShownMessage().text.find("sospesa"), std::string::npos)
        << LastShownMessage().text;
    calls.clear();
    SetNextAnswer(mb::IdYes); // resume
    DbMakeLocal40(false, jobs);
    // The resumed call neither repeats the dump nor asks for the conversion's parameters again.
    EXPECT_EQ(calls, (std::vector<std::string>{"DAT2TAG:run"}));
    EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "0");
    EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "3");

    // A cancelled parameter dialog runs nothing and says nothing.
    calls.clear();
    // This replacement records the call but sets no dialog result, which is how a cancelled dialog
    // looks to the run. Had the run gone on, further entries would appear in calls.
    jobs.BooksDump = [&](JobArgs) { calls.push_back("EXPORTLIBRI:parms"); };
    SetNextAnswer(mb::IdYes);
    DbMakeLocal40(false, jobs);
    EXPECT_EQ(calls, (std::vector<std::string>{"EXPORTLIBRI:parms"}));
    EXPECT_NE(LastShownMessage().text.find("Confermi?"), std::string::npos)
        << "no closing message after the confirmation: " << LastShownMessage().text;
}

TEST_F(LocalDatabasesTest, AKilledRunResumedEndsWithTheFilesOfAnUninterruptedOne) {
    // Five more books make the dump long enough for step 3 to fall inside it.
    for (int i = 2; i <= 6; ++i) {
        const std::string n = std::to_string(i);
        Exec(m_mdb, "INSERT INTO Q_LIBRI (M_CHIAVE, M_NATURA, M_TIT, M_AUT, M_SEGNAT, M_NINVENT, "
                    "M_PROVEN, M_CONSERV, TOTPRE, TOTLET) VALUES ('**********', 'M', 'Libro " +
                        n + "', 'Autore " + n + "', 'B." + n + "', 'INV00010" + n +
                        "', 'LOCALE', '1', 0, 0)");
    }
    // Counted from the table, since the kill points depend on it. With 6 books the dump's steps
    // end at 7, and a kill at step books + 2 = 8 lands in the conversion.
    const int books = std::stoi(Scalar(m_mdb, "SELECT COUNT(*) FROM Q_LIBRI"));
    const std::string ini = m_install.HomeFile("CATALOGO.INI");
    // Copied after the inserts, so that restoring brings the added books back too.
    fs::copy_file(m_mdb, m_mdb + ".orig");
    fs::copy_file(ini, ini + ".orig");
    auto restore = [&] {
        DropOutputs();
        fs::copy_file(m_mdb + ".orig", m_mdb, fs::copy_options::overwrite_existing);
        fs::copy_file(ini + ".orig", ini, fs::copy_options::overwrite_existing);
        fs::remove(m_install.HomeFile("CATALOGO.LDB"));
        // Comes after the copy so that DbIni() is set up on the restored file.
        InitIni(DbIni(), ini);
    };

    // The uninterrupted run, counting its steps.
    class Counting : public JobConsole {
    public:
        void OnStep(std::int64_t) override { ++Steps; }
        int Steps = 0;
    } counting;
    JobConsoleHook().Install(ServiceOf<JobConsole>(counting));
    Build(false);
    // The hook works on the local object counting, whose Steps is read below, so it is reset
    // before other runs start.
    JobConsoleHook().Reset();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const std::map<std::string, std::string> whole = Outputs();
    const Snapshot wholeRows = Rows(m_mdb, false);
    ASSERT_TRUE(whole.count("LOCA.DAT") && whole.count("LOCA.TAG"));
    // At least books + 3 steps must exist, because that is the highest step number the cases and
    // plans below kill at.
    ASSERT_GT(counting.Steps, books + 2) << "the conversion makes steps of its own";

    struct Case {
        const char* what;
        int stopAt;
        const char* killedAt; // null: killed at the step itself
        bool timer;           // the run after the kill is the timer's
    } cases[] = {
        {"books dump, after the run's checkpoint", 3, "MAKELOCAL40", false},
        {"books dump, the timer resumes", 3, "MAKELOCAL40", true},
        {"books dump, after its own checkpoint only", 3, "EXPORTLIBRI", false},
        {"conversion, after the run's checkpoint", books + 2, "MAKELOCAL40", false},
        {"conversion, the timer resumes", books + 2, "MAKELOCAL40", true},
        {"conversion, after its own checkpoint only", books + 2, "DAT2TAG", false},
        // No checkpoint at all: the next run starts afresh.
        {"books dump, between checkpoints", 3, nullptr, false},
        {"conversion, between checkpoints", books + 2, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore();
        ErrClear(true);
        // Build queues a confirmation even for a muted run, so an answer left from one case could
        // be taken by a prompt of the next.
        ClearNextAnswers();
        KillAtCheckpointOf atCheckpoint(c.stopAt, c.killedAt ? c.killedAt : "");
        KillAtStep atStep(c.stopAt);
        // Both killers are built but one is used. The cast gives the two branches a common type,
        // as they are different classes derived from JobConsole.
        ASSERT_TRUE(KilledIn([&] { Build(false); },
                             c.killedAt ? static_cast<JobConsole&>(atCheckpoint) : atStep));
        // SIGKILL cannot be caught and the test lives on, so the run died in another process. What
        // it recorded is reached through the INI file, which is opened again before Build reads
        // the flags.
        InitIni(DbIni(), ini);
        fs::remove(m_install.HomeFile("CATALOGO.LDB"));
        ClearNextAnswers();
        Build(c.timer);
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "0");
        EXPECT_EQ(Ini("MAKELOCAL40", "PROCSTEP"), "3");
        const std::map<std::string, std::string> resumed = Outputs();
        // Fatal, because at() below throws for a missing name. Equal sizes and every expected name
        // present together rule out extra files.
        ASSERT_EQ(resumed.size(), whole.size());
        for (const auto& [name, bytes] : whole)
            EXPECT_TRUE(resumed.at(name) == bytes)
                << name << " differs from the uninterrupted one: " << resumed.at(name).size()
                << " bytes, not " << bytes.size() << "; " << LastShownMessage().text;
        EXPECT_EQ(Changed(Rows(m_mdb, false), wholeRows), std::vector<std::string>{});
        EXPECT_EQ(IntegrityCheck(m_mdb), "ok");
    }

    // Killed at moments drawn at random, once or again in the run after.
    const auto build = [&] {
        // An earlier run of the plan may have been killed in another process, so the INI file is
        // opened again before each build.
        InitIni(DbIni(), ini);
        ClearNextAnswers();
        Build(false);
    };
    const auto span = RunTime(build);
    using K = KillRun;
    // Steps up to books + 1 are the books dump's, the conversion's follow.
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Stop, 3}, {K::Step, 2}, {K::Step, books + 3}},
        {{K::Checkpoint, books + 2}, {K::Moment}, {K::Moment}},
        {{K::Step, books + 3}, {K::Stop, 1}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 111;
    int killed = 0;
    for (const auto& plan : plans) {
        // The trace shows the seed before RunKillPlan's argument increments it: the first plan
        // reports and uses 111, the sixth 116. A failure can so be tied to its plan.
        SCOPED_TRACE(seed);
        restore();
        ErrClear(true);
        killed += RunKillPlan(plan, build, span, seed++,
                              [&] { fs::remove(m_install.HomeFile("CATALOGO.LDB")); });
        // Whatever the plan cut short, one more build without a killer has to bring the work to
        // its end.
        build();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(Ini("MAKELOCAL40", "INTERRUPTED"), "0");
        const std::map<std::string, std::string> resumed = Outputs();
        ASSERT_EQ(resumed.size(), whole.size());
        for (const auto& [name, bytes] : whole)
            EXPECT_TRUE(resumed.at(name) == bytes) << name << " differs from the uninterrupted one";
        EXPECT_EQ(Changed(Rows(m_mdb, false), wholeRows), std::vector<std::string>{});
    }
    // A randomly drawn moment may fall after the run has ended, so single plans are not required
    // to kill; without a single kill, though, the loop would have tested no resumption.
    EXPECT_GT(killed, 0) << "no run was cut short";
}

} // namespace
