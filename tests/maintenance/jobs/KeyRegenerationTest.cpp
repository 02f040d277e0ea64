// The search keys and unique keys of the demo catalogue regenerated: the
// damage made with raw SQL is gone and nothing else changed, also after a
// run killed at its checkpoint and resumed.

#include "maintenance/KeyRegeneration.h"
#include "data/definition/Owners.h"
#include "maintenance/DemoJobSupport.h"
#include "maintenance/FileJobs.h"
#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"

#include <cctype>

namespace kora {
namespace {

// Base for the tests of both jobs: five titles stored through the program, and a snapshot of the
// catalogue while its keys are sound. K_*.UNK is left out of the comparisons because rows of the
// key tables that are written again may get other record numbers while saying the same thing.
class KeyRegenerationTest : public test::DemoJobTest {
protected:
    KeyRegenerationTest() : DemoJobTest(true) {}
    void SetUp() override {
        test::DemoJobTest::SetUp();
        // Calvino, Einaudi and Romanzi each occur more than once, so some key values are shared by
        // several records and regenerating one record must leave the keys of the others alone.
        struct Title {
            const char *title, *author, *subject, *publisher;
        } titles[] = {{"Il nome della rosa", "Eco, Umberto", "Romanzi", "Bompiani"},
                      {"La coscienza di Zeno", "Svevo, Italo", "Romanzi", "Cappelli"},
                      {"Il fu Mattia Pascal", "Pirandello, Luigi", "Romanzi", "Treves"},
                      {"Le citta invisibili", "Calvino, Italo", "Racconti", "Einaudi"},
                      {"Il barone rampante", "Calvino, Italo", "Romanzi", "Einaudi"}};
        // The tests count on the titles getting record numbers 1 to 5 in this order: Damage, for
        // instance, aims at 'Il fu Mattia Pascal' as record 3.
        for (const Title& t : titles)
            Store("CATALOGO", {{"TITOLO", t.title},
                               {"AUTORE", t.author},
                               {"SOGGETTO", t.subject},
                               {"EDITORE", t.publisher}});
        Close();
        m_sound = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
        // With no author keys in the sound catalogue, the deletion in Damage would remove nothing
        // and the tests would pass without testing it.
        ASSERT_GT(m_sound["K_AUTORI"].size(), 0u);
    }
    // Missing search keys of two records and a sort key out of step.
    void Damage() {
        // Record 4 shares its author with record 5, whose key row stays: the lost row has to be
        // made again beside an equal value that is still there.
        test::Exec(m_mdb, "DELETE FROM K_AUTORI WHERE UNKLNK IN (2, 4)");
        test::Exec(m_mdb, "DELETE FROM K_SOGGETTI WHERE UNKLNK = 5");
        test::Exec(m_mdb, "UPDATE CATALOGO SET TITOLOSORT = 'ZZZ' WHERE UNK = 3");
    }
    test::Snapshot m_sound;
};

TEST_F(KeyRegenerationTest, EveryTableRegeneratedGivesBackTheSoundCatalogue) {
    Damage();
    ASSERT_NE(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    // With no table named, the job goes through all the tables that have keys and empties the key
    // tables first.
    const JobResult result = DbMakeKey(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished);
    EXPECT_EQ(result.Message, "Elaborazione conclusa");
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    // INTERRUPTED is the job's resume flag: -1 while a run is unfinished, 0 once it has ended. A
    // leftover -1 would make the next start resume instead of beginning anew.
    EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(KeyRegenerationTest, OneTableRegeneratedRewritesItsRowsWithoutEmptyingTheKeyTables) {
    Damage();
    // A row of a record that no longer exists stays in one-table mode.
    test::Exec(m_mdb, "INSERT INTO K_AUTORI (VALUE, TABLELNK, UNKLNK, FLDLNK) "
                      "VALUES ('NESSUNO', 'CATALOGO', 99, 'AUTORE')");
    // The name is given in lower case on purpose; the job must find the table all the same.
    DbMakeKey(m_mdb, {true}, "catalogo");
    // One-table mode replaces keys record by record. No record 99 is ever visited, so its stray
    // row survives, which shows that K_AUTORI was not emptied as a full run would do.
    EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM K_AUTORI WHERE UNKLNK = 99"), 1);
    // The stray row was never part of the sound catalogue and has to go by hand before the
    // comparison.
    test::Exec(m_mdb, "DELETE FROM K_AUTORI WHERE UNKLNK = 99");
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
}

TEST_F(KeyRegenerationTest, KilledAtACheckpointAndResumedEndsAsARunStraightThrough) {
    Damage();
    const std::string damaged = CopyOf("DAMAGED.MDB");
    DbMakeKey(m_mdb, {true});
    // The reference is a finished run on the same damaged file. KilledSession is left out on both
    // sides, because a killed run can leave traces of its session that a straight one does not.
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, {"K_*.UNK", test::KilledSession});
    for (int stopAt : {1, 3, 5}) {
        SCOPED_TRACE(stopAt);
        Restore(damaged);
        KillAtCheckpointIn([&] { DbMakeKey(m_mdb, {true}); }, stopAt);
        // Without this check the test could pass with no resume at all: were the flag 0, the next
        // call would simply regenerate everything from the start.
        ASSERT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "-1");
        EXPECT_EQ(Ini("MAKEKEY", "LASTTABLE"), "CATALOGO");
        // A scheduled start resumes without a question.
        const JobResult result = DbMakeKey(m_mdb, {true});
        EXPECT_EQ(result.End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight,
                                    test::TakeSnapshot(m_mdb, {"K_*.UNK", test::KilledSession})),
                  "");
        EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

// The records each table's pass handled, told by the status of the pass.
class TableSteps : public test::StopAtStep {
public:
    // The default of 0 never stops the run, so the same class serves to count a full pass and to
    // cut one short.
    explicit TableSteps(int stopAt = 0) : StopAtStep(stopAt) {}
    // Takes the table name out of the status by cutting the 14-character head and a 12-character
    // tail: a status of 34 characters leaves 34 - 14 - 12 = 8, the length of CATALOGO. The size
    // test keeps the subtraction from wrapping round on a shorter text; other statuses leave the
    // current table as it was.
    void SetStatus(const std::string& text) override {
        const std::string head = "Rigenerazione ";
        if (text.rfind(head, 0) == 0 && text.size() > head.size() + 12)
            m_table = text.substr(head.size(), text.size() - head.size() - 12);
    }
    // The step is counted before the base class may ask for the stop, so the step at which a run
    // stops is in the count too.
    void OnStep(std::int64_t done) override {
        ++Steps[m_table];
        StopAtStep::OnStep(done);
    }
    // A table that had no step has no entry here, which is how a test tells that its pass never
    // took place.
    std::map<std::string, int> Steps;

private:
    std::string m_table;
};

// The record labels of a table's pass, and a raw insert into the table at
// the step given, as another station's would be.
class RecordLabels : public JobConsole {
public:
    // An insertAt of 0 means no insert, since the step counter is already 1 when it is first
    // compared.
    RecordLabels(std::string mdb, int insertAt) : m_mdb(std::move(mdb)), m_insertAt(insertAt) {}
    void SetStatus(const std::string& text) override {
        // Record labels begin with a digit, as in "1/150 records", and this tells them from the
        // other statuses. The cast is needed because isdigit is undefined for a negative char,
        // which an accented letter can be.
        if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
            Labels.push_back(text);
    }
    void OnStep(std::int64_t) override {
        // The equality makes the insert happen once, while the job is in the middle of its pass
        // and has already read a total without the new row.
        if (++m_steps == m_insertAt)
            test::Exec(m_mdb, "INSERT INTO CATALOGO (TITOLO) VALUES ('Aggiunto da un altro')");
    }
    std::vector<std::string> Labels;

private:
    std::string m_mdb;
    int m_insertAt;
    int m_steps = 0;
};

TEST_F(KeyRegenerationTest, EachRecordsLabelIsItsCountOverTheTablesTotal) {
    // With the five titles of the fixture this makes 150 records.
    for (int i = 1; i <= 145; ++i)
        Store("CATALOGO", {{"TITOLO", "Titolo " + std::to_string(i)}});
    Close();
    const std::string start = CopyOf("START.MDB");
    RecordLabels straight(m_mdb, 0);
    JobConsoleHook().Install(ServiceOf<JobConsole>(straight));
    DbMakeKey(m_mdb, {true});
    // The labels of the whole run are gathered in one list, so 150 also says that no other table
    // showed any.
    ASSERT_EQ(straight.Labels.size(), 150u);
    for (std::size_t i = 0; i < straight.Labels.size(); ++i)
        EXPECT_EQ(straight.Labels[i], std::to_string(i + 1) + "/150 records");
    // A record added while the pass runs is counted by the end.
    Restore(start);
    // The row is added at step 120. The first label still says 150, and the pass must reach the
    // new record and end on 151/151, not on a count above its total.
    RecordLabels added(m_mdb, 120);
    JobConsoleHook().Install(ServiceOf<JobConsole>(added));
    DbMakeKey(m_mdb, {true});
    ASSERT_EQ(added.Labels.size(), 151u);
    EXPECT_EQ(added.Labels.front(), "1/150 records");
    EXPECT_EQ(added.Labels.back(), "151/151 records");
}

TEST_F(KeyRegenerationTest, AResumeGoesOnFromItsRecordPastATableWithoutKeys) {
    for (int i = 1; i <= 7; ++i)
        Store("CATALOGO", {{"TITOLO", "Titolo " + std::to_string(i)}, {"AUTORE", "Autore"}});
    Close();
    const std::string start = CopyOf("START.MDB");
    TableSteps straight;
    JobConsoleHook().Install(ServiceOf<JobConsole>(straight));
    DbMakeKey(m_mdb, {true});
    // The five titles of SetUp and the seven added here; the number of records handled in each
    // case below is worked out from these 12.
    ASSERT_EQ(straight.Steps["CATALOGO"], 12);
    ASSERT_EQ(straight.Steps.count("AUTORI"), 0u) << "a table without keys has no pass";
    const test::Snapshot sound = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
    // The stop at the fifth step comes before record 5 is done, so the resume takes 5 to 12, eight
    // records. With 5 to 9 deleted it goes on at the next one present and takes 10, 11 and 12.
    // From record 99 nothing is left, and the run must still finish.
    struct Case {
        const char* name;
        const char* change;  // SQL run on the file between the stop and the resume
        const char* lastRec; // the checkpoint's record, when written by hand
        int handled;
    } cases[] = {
        {"stopped at the fifth record", "", nullptr, 8},
        {"its record deleted since", "DELETE FROM CATALOGO WHERE UNK IN (5, 6, 7, 8, 9)", nullptr,
         3},
        {"past the last record", "", "99", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restore(start);
        // Being stopped in CATALOGO at the fifth step of the whole run means that no table before
        // it had a step.
        TableSteps stop(5);
        JobConsoleHook().Install(ServiceOf<JobConsole>(stop));
        ASSERT_EQ(DbMakeKey(m_mdb, {true}).End, JobEnd::Suspended);
        ASSERT_EQ(Ini("MAKEKEY", "LASTTABLE"), "CATALOGO");
        ASSERT_EQ(Ini("MAKEKEY", "LASTREC"), "5");
        if (*c.change) test::Exec(m_mdb, c.change);
        // Overwrites the checkpoint the stopped run left, keeping its other entries, so that just
        // the record to go on from differs.
        if (c.lastRec) WriteIni("MAKEKEY", "LASTREC", c.lastRec, DbIni());
        TableSteps resumed;
        JobConsoleHook().Install(ServiceOf<JobConsole>(resumed));
        EXPECT_EQ(DbMakeKey(m_mdb, {true}).End, JobEnd::Finished);
        EXPECT_EQ(resumed.Steps["CATALOGO"], c.handled);
        // The tables after it are treated from their first record.
        for (const auto& [table, steps] : straight.Steps) {
            // Indexing the map gives 0 for a table the resumed run never reached, so a table
            // skipped by mistake fails here too.
            if (table != "CATALOGO") {
                EXPECT_EQ(resumed.Steps[table], steps) << table;
            }
        }
        EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
        // The other two cases delete records or skip those from 5 on, so their result is not meant
        // to equal that of the straight run.
        if (!*c.change && !c.lastRec) {
            EXPECT_EQ(test::Differences(sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
        }
    }
}

TEST_F(KeyRegenerationTest, KilledAtAnyMomentAndResumedAnyNumberOfTimesEndsAsARunStraightThrough) {
    // Thirty titles in all, with four authors and three subjects spread over the new ones, give a
    // run long enough to be cut at several places and key values shared by many records.
    for (int i = 1; i <= 25; ++i)
        Store("CATALOGO", {{"TITOLO", "Titolo " + std::to_string(i)},
                           {"AUTORE", "Autore " + std::to_string(i % 4)},
                           {"SOGGETTO", "Soggetto " + std::to_string(i % 3)}});
    Close();
    Damage();
    const std::string damaged = CopyOf("DAMAGED.MDB");
    const auto job = [&] { DbMakeKey(m_mdb, {true}); };
    // The time of one full run is the span handed to RunKillPlan for its kills at a moment.
    const auto span = test::RunTime(job);
    Restore(damaged);
    // Putting the database back does not reset the job's settings, so the flag is cleared by hand
    // for the reference run to start from the first record.
    WriteIni("MAKEKEY", "INTERRUPTED", 0, DbIni());
    DbMakeKey(m_mdb, {true});
    const std::set<std::string> ignored{"K_*.UNK", test::KilledSession};
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, ignored);
    using K = test::KillRun;
    // Each plan is a chain of runs on the same file, cut one after the other in the way given: at
    // a step, at a checkpoint, by an orderly stop, or at some moment of the span. The later ones
    // therefore interrupt a resume and not a fresh run.
    const std::vector<std::vector<K>> plans{
        {{K::Step, 4}},
        {{K::Moment}},
        {{K::Stop, 3}, {K::Step, 6}},
        {{K::Checkpoint, 8}, {K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Stop, 2}, {K::Moment}, {K::Step, 3}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    int killed = 0;
    unsigned seed = 11;
    for (const auto& plan : plans) {
        // Traced before seed++ below, so a failure names the seed its plan ran with: 11 for the
        // first plan, 16 for the sixth.
        SCOPED_TRACE(seed);
        Restore(damaged);
        WriteIni("MAKEKEY", "INTERRUPTED", 0, DbIni());
        killed += test::RunKillPlan(plan, job, span, seed++, [] { DbFreeLocks(); });
        // The last run is left alone and has to bring the file to the straight result from
        // whatever state the plan left.
        const JobResult result = DbMakeKey(m_mdb, {true});
        EXPECT_EQ(result.End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, ignored)), "");
        EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
    // A kill at a moment may come after its run has already ended. The plans are worth something
    // only if at least one run was really cut.
    EXPECT_GT(killed, 0) << "no run was cut short";
}

TEST_F(KeyRegenerationTest, AKillRightAfterAnyRecordsCommitLosesNoneOfTheCommittedWork) {
    // The job's commits wait for no disk: what a kill must not lose is in
    // the system's cache. Step k is reached once records 1 to k-1 are done.
    for (int killAt : {2, 3, 5}) {
        SCOPED_TRACE(killAt);
        // The previous turn of the loop ended in a kill. Without the reset this run would resume,
        // and the keys counted below would include those of earlier turns.
        WriteIni("MAKEKEY", "INTERRUPTED", 0, DbIni());
        KillAtStepIn([&] { DbMakeKey(m_mdb, {true}); }, killAt);
        // The full run has emptied K_AUTORI and each title has an author, so the distinct records
        // found there are those done since the start: killed at step 5, records 1 to 4 must have
        // their keys.
        EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(DISTINCT UNKLNK) FROM K_AUTORI "
                                     "WHERE TABLELNK = 'CATALOGO'"),
                  killAt - 1);
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
        // The killed run may have left its record locked, which would stand in the way of the next
        // turn.
        DbFreeLocks();
    }
    WriteIni("MAKEKEY", "INTERRUPTED", 0, DbIni());
    DbMakeKey(m_mdb, {true});
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
}

// What the connections of the running job and of the program wait for at
// a commit, seen at the job's first record.
class CommitWaits : public JobConsole {
public:
    void OnStep(std::int64_t) override {
        // Looks once, at the first step, when the job's connections are open and at work.
        if (seen) return;
        seen = true;
        DbObj* job = CurrentDbObj();
        jobArea = job->FormArea(JobFormId)->MyDb->Conn().CommitsWithoutSync();
        jobWork = job->WorkDb()->Conn().CommitsWithoutSync();
        // programDb is used without a test, so it must be set before the job starts, and its DEMO
        // form area must be open.
        program = programDb->FormArea("DEMO")->MyDb->Conn().CommitsWithoutSync();
    }
    DbObj* programDb = nullptr;
    // The flags start at the opposite of what the test expects, so a value that was never read
    // cannot pass for a good one.
    bool seen = false, jobArea = false, jobWork = false, program = true;
};

TEST_F(KeyRegenerationTest, OnlyTheJobsOwnConnectionsCommitWithoutWaitingForTheDisk) {
    // Opens the program's own form area, whose connection is compared with the job's.
    Set("CATALOGO");
    CommitWaits console;
    console.programDb = &Open();
    JobConsoleHook().Install(ServiceOf<JobConsole>(console));
    DbMakeKey(m_mdb, {true}, "CATALOGO");
    // Checked first, because the flags mean nothing if the job never reached a record.
    ASSERT_TRUE(console.seen);
    EXPECT_TRUE(console.jobArea);
    EXPECT_TRUE(console.jobWork);
    EXPECT_FALSE(console.program) << "the program's own saves keep waiting";
}

TEST_F(KeyRegenerationTest, ARunKilledBeforeAnyCheckpointIsOfferedToBeResumed) {
    Damage();
    KillAtStepIn([&] { DbMakeKey(m_mdb, {true}); }, 2);
    // The flag is already set at the second step, so it does not wait for a checkpoint: even a run
    // killed this early is known to be unfinished.
    EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "-1");
    // Started without {true}, the job asks whether to resume.
    SetNextAnswer(mb::IdYes);
    EXPECT_EQ(DbMakeKey(m_mdb).End, JobEnd::Finished);
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    test::Snapshot sound = m_sound;
    // m_sound was taken with the session table in it, while the snapshot compared here leaves
    // KilledSession out; the table is removed from the copy so that both sides cover the same
    // ground.
    sound.erase("@IDUSERS");
    EXPECT_EQ(test::Differences(sound, test::TakeSnapshot(m_mdb, {"K_*.UNK", test::KilledSession})),
              "");
}

TEST_F(KeyRegenerationTest, AnsweringNoSaysWhatHappened) {
    // The same No has two meanings: with nothing pending a new run is called off, with a resume
    // pending its resume point is dropped as well. The message has to tell them apart. The blank
    // after \xe8 ends the escape, which would otherwise take in any hexadecimal digit that
    // followed.
    struct Case {
        bool pending;
        const char* message;
    } cases[] = {
        {false, "Elaborazione annullata: nessun record elaborato."},
        {true, "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, nessun record "
               "elaborato."},
    };
    Damage();
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WriteIni("MAKEKEY", "INTERRUPTED", c.pending ? -1 : 0, DbIni());
        SetNextAnswer(mb::IdNo);
        const JobResult result = DbMakeKey(m_mdb);
        EXPECT_EQ(result.End, JobEnd::Declined);
        EXPECT_EQ(result.Message, c.message);
        EXPECT_EQ(LastShownMessage().text, c.message);
        // After a refused resume the flag is 0 too, so the next start begins from the first
        // record.
        EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
        EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    }
}

TEST_F(KeyRegenerationTest, AResumePastTheLastRecordSaysSo) {
    // These entries stand for a run interrupted far beyond the five titles. The job must end
    // normally, name the table where it found nothing to do and clear the flag, so that the same
    // empty resume is not offered again.
    WriteIni("MAKEKEY", "INTERRUPTED", -1, DbIni());
    WriteIni("MAKEKEY", "TBNAME", "CATALOGO", DbIni());
    WriteIni("MAKEKEY", "LASTTABLE", "CATALOGO", DbIni());
    WriteIni("MAKEKEY", "LASTREC", 99, DbIni());
    WriteIni("MAKEKEY", "RECSDONE", 9, DbIni());
    const JobResult result = DbMakeKey(m_mdb, {true});
    EXPECT_EQ(result.Message,
              "Elaborazione conclusa\r\nNessun record dal punto di ripresa in poi in:\r\nCATALOGO");
    EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
}

TEST_F(KeyRegenerationTest, EmptyingEveryKeyTableNeedsAMaintenanceProfile) {
    Damage();
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
    // An operator whose maintenance right is false; the refusal must come before the key tables
    // are emptied.
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    EXPECT_EQ(DbMakeKey(m_mdb, {true}).End, JobEnd::Refused);
    EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    // The refusal is also written to the catalogue's log with the name of the profile.
    const std::string log = test::ReadFile(m_install.HomeFile("CATALOGO.LOG"));
    EXPECT_NE(log.find("DbMakeKey: rifiutato al profilo DEFAULT"), std::string::npos) << log;
}

// The demo with the change journal on, whose records carry UNIQUEKEY.
class UniqueKeysTest : public KeyRegenerationTest {
protected:
    std::string Prepare() override {
        return test::PrepareEditedDemo(
            m_install.Home(), m_install.Home() + "/qlog-examples", [](std::string& text) {
                // The new line takes the line ending the file already uses, so the edited settings
                // do not mix the two kinds.
                const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
                const std::size_t at = text.find("RETRYSECONDS=5");
                // The setting goes in just before RETRYSECONDS=5 and so lands in the same section.
                // Were that line missing, insert would throw at npos and the fixture would stop
                // there.
                text.insert(at, "QLOG=S" + eol);
            });
    }
    // Returns the UNIQUEKEY fields of the titles as a set. Rows without the field are skipped and
    // equal keys fall together, so a size of 5 says both that each title has the field and that no
    // two are alike.
    std::set<std::string> Keys() {
        std::set<std::string> keys;
        const test::Snapshot snap = test::TakeSnapshot(m_mdb);
        for (const std::string& row : snap.at("CATALOGO")) {
            const std::size_t at = row.find("UNIQUEKEY=");
            if (at == std::string::npos) continue;
            // If the key is the last field and no bar follows, the length becomes very large and
            // substr simply runs to the end of the row.
            keys.insert(row.substr(at, row.find('|', at) - at));
        }
        return keys;
    }
};

TEST_F(UniqueKeysTest, EveryRecordGetsANewDistinctKeyAndNothingElseChanges) {
    // UNIQUEKEY is the one thing the job may change, so it is left out here and checked apart
    // through Keys.
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY"});
    const std::set<std::string> oldKeys = Keys();
    ASSERT_EQ(oldKeys.size(), 5u);
    EXPECT_EQ(DbMakeUniqueKeys(m_mdb, {true}, "CATALOGO").End, JobEnd::Finished);
    EXPECT_EQ(test::Differences(before, test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY"})), "");
    const std::set<std::string> newKeys = Keys();
    EXPECT_EQ(newKeys.size(), 5u) << "records stored within one tick still differ";
    for (const std::string& key : newKeys)
        EXPECT_FALSE(oldKeys.count(key)) << key;
}

TEST_F(UniqueKeysTest, KilledAtACheckpointAndResumedGivesEveryRecordANewKey) {
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY", test::KilledSession});
    const std::set<std::string> oldKeys = Keys();
    KillAtCheckpointIn([&] { DbMakeUniqueKeys(m_mdb, {true}, "CATALOGO"); }, 3);
    ASSERT_EQ(Ini("MAKEUNIQUEKEYS", "INTERRUPTED"), "-1");
    // No table is named this time: the call takes up the interrupted run instead of starting one
    // of its own.
    EXPECT_EQ(DbMakeUniqueKeys(m_mdb, {true}).End, JobEnd::Finished);
    EXPECT_EQ(
        test::Differences(before, test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY", test::KilledSession})),
        "");
    const std::set<std::string> newKeys = Keys();
    EXPECT_EQ(newKeys.size(), 5u);
    // Records done before the kill count as well: neither part of the run may leave an old key in
    // place.
    for (const std::string& key : newKeys)
        EXPECT_FALSE(oldKeys.count(key)) << key;
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(UniqueKeysTest, KilledAtAnyMomentAndResumedGivesEveryRecordOneNewKey) {
    // The copy and the old keys are taken before the timing run below, which already replaces the
    // keys in the file.
    const std::string start = CopyOf("START.MDB");
    const std::set<std::string> oldKeys = Keys();
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY", test::KilledSession});
    const auto job = [&] { DbMakeUniqueKeys(m_mdb, {true}, "CATALOGO"); };
    const auto span = test::RunTime(job);
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}, {K::Moment}},
        {{K::Stop, 2}, {K::Step, 2}, {K::Moment}},
    };
    unsigned seed = 5;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        // Brings the old keys back, so that oldKeys is again the right set to compare with after
        // each plan.
        Restore(start);
        WriteIni("MAKEUNIQUEKEYS", "INTERRUPTED", 0, DbIni());
        // A station killed while it held a record keeps its lock: freed as
        // the operator frees it after a crash.
        test::RunKillPlan(plan, job, span, seed++, [] { DbFreeLocks(); });
        EXPECT_EQ(DbMakeUniqueKeys(m_mdb, {true}, "CATALOGO").End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(
                      before, test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY", test::KilledSession})),
                  "");
        const std::set<std::string> newKeys = Keys();
        // Five distinct keys at the end mean that a record handled again after a kill did not come
        // to share a key with another.
        EXPECT_EQ(newKeys.size(), 5u);
        for (const std::string& key : newKeys)
            EXPECT_FALSE(oldKeys.count(key)) << key;
    }
}

} // namespace
} // namespace kora
