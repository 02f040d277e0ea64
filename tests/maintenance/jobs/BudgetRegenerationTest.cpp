// The budget of the demo catalogue with acquisitions regenerated: a
// residual out of step comes back to what the acquisitions charged, and
// nothing else changes, also across a run killed at its checkpoint.

#include "maintenance/BudgetRegeneration.h"
#include "maintenance/DemoJobSupport.h"
#include "maintenance/FileJobs.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

// Adds an acquisitions table and a budget table to the demo catalogue, stores six acquisitions and
// checks that DbMakeBudget brings each RESIDUO back to the budget less the prices charged. SetUp
// keeps a sound snapshot; the tests then falsify the residuals with raw SQL, run, decline or kill
// the job, and compare. Progress is kept in the MAKEBUDGET section of the INI, apart from the
// database, so a test that puts the database file back also has to reset INTERRUPTED.
const char* AcquisitionTables = R"(BEGIN TABLE ACQUISIZIONI /ACQUISTI /NOKTABLE /C=&Acquisizioni
	BEGIN FIELDS
		200,TITOLO,[TXT],250
		900,STATUS,[TXT],1
		901,TIPO,[TXT],1
		902,FLAGVOLUMI,[TXT],1
		903,COMPETENZA,[TXT],4
		904,MATERIA,[TXT],20
		905,CODICE,[TXT],10
		906,PREZZO,5
	END FIELDS
	BEGIN INDEXES
		TITOLO,TITOLO/L=Titolo
	END INDEXES
	BEGIN MASKPROPERTIES
		TITOLO/L=Titolo#60#
		STATUS/L=Stato#1#
		TIPO/L=Tipo/QPTAG=26#1#
		COMPETENZA/L=Competenza#4#
		MATERIA/L=Materia#20#
		CODICE/L=Codice budget/QPTAG=19#10#
		PREZZO/L=Prezzo/QPTAG=22#12#
	END MASKPROPERTIES
END TABLE

BEGIN TABLE BUDGET /BUDGET /NOKTABLE /C=Budget
	BEGIN FIELDS
		800,ANNO,[TXT],4
		801,DEWEY,[TXT],20
		802,CODICE,[TXT],10
		803,BUDGET,5
		804,RESIDUO,5
	END FIELDS
	BEGIN INDEXES
		CHIAVE,ANNO-DEWEY-CODICE/UNIQUE/L=Chiave
	END INDEXES
	BEGIN ADDRECORD
		ANNO,2026
		DEWEY,853
		CODICE,A
		BUDGET,100
		RESIDUO,100
		STOP
		ANNO,2026
		DEWEY,853
		CODICE,B
		BUDGET,50
		RESIDUO,50
		STOP
	END ADDRECORD
END TABLE

)";

class BudgetRegenerationTest : public test::DemoJobTest {
protected:
    BudgetRegenerationTest() : DemoJobTest(true) {}
    // The base SetUp calls this before it goes on, so both tables are already in the definition
    // when the demo catalogue is made from it.
    std::string Prepare() override {
        return test::PrepareEditedDemo(m_install.Home(), m_install.Home() + "/budget-examples",
                                       [](std::string& text) {
                                           std::string tables = AcquisitionTables;
                                           // The literal has bare line feeds; they are turned into
                                           // CR LF when the definition uses them, so that the text
                                           // does not end up with mixed line ends.
                                           if (text.find("\r\n") != std::string::npos)
                                               tables = vb::Replace(tables, "\n", "\r\n");
                                           // The marker has to be in the text: if find gave npos,
                                           // insert would throw std::out_of_range.
                                           text.insert(text.find("BEGIN TABLE POSSEDUTO"), tables);
                                       });
    }
    void SetUp() override {
        test::DemoJobTest::SetUp();
        struct Row {
            const char *status, *code, *price;
        } rows[] = {{"6", "A", "25"}, {"2", "A", "10"}, {"6", "A", "5"},
                    {"6", "B", "7"},  {"4", "B", "3"},  {"6", "A", "1"}};
        for (const Row& r : rows)
            Store("ACQUISIZIONI", {{"TITOLO", "Acquisto"},
                                   {"STATUS", r.status},
                                   {"TIPO", "O"},
                                   {"COMPETENZA", "2026"},
                                   {"MATERIA", "853"},
                                   {"CODICE", r.code},
                                   {"PREZZO", r.price}});
        // The record layer lets go of the file before the helpers below read it through
        // connections of their own.
        Close();
        // Each acquisition charged its line as it was entered, the first one
        // too: status 2 is only ordered and charges nothing.
        ASSERT_EQ(Residual("A"), 69);
        ASSERT_EQ(Residual("B"), 40);
        m_sound = test::TakeSnapshot(m_mdb);
    }
    // Count returns the first column of the first row, so it serves to read a value too; a code
    // without a budget line would give -1.
    long long Residual(const std::string& code) {
        return test::Count(m_mdb, "SELECT RESIDUO FROM BUDGET WHERE CODICE = '" + code + "'");
    }
    // One residual is set too high and the other too low, so the job has to correct in both
    // directions. Raw SQL leaves the acquisitions as they are.
    void Damage() {
        test::Exec(m_mdb, "UPDATE BUDGET SET RESIDUO = 1234 WHERE CODICE = 'A'");
        test::Exec(m_mdb, "UPDATE BUDGET SET RESIDUO = 0 WHERE CODICE = 'B'");
    }
    test::Snapshot m_sound;
};

TEST_F(BudgetRegenerationTest, ResidualsOutOfStepComeBackToWhatTheAcquisitionsCharged) {
    Damage();
    const JobResult result = DbMakeBudget(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished);
    // The message counts all six acquisitions, also the one at status 2 that charged nothing.
    EXPECT_EQ(result.Message, "Elaborazione conclusa\r\nAcquisizioni elaborate: 6");
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb)), "");
    EXPECT_EQ(Ini("MAKEBUDGET", "INTERRUPTED"), "0");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(BudgetRegenerationTest, KilledAtACheckpointAndResumedChargesEachAcquisitionOnce) {
    Damage();
    for (int stopAt : {1, 2, 6}) {
        SCOPED_TRACE(stopAt);
        // The turn before ended with correct residuals, so they are falsified again; otherwise the
        // killed run would have nothing to put right.
        Damage();
        KillAtCheckpointIn([&] { DbMakeBudget(m_mdb, {true}); }, stopAt);
        // The -1 shows that the killed run left its checkpoint behind, so the next call resumes it
        // and does not start afresh.
        ASSERT_EQ(Ini("MAKEBUDGET", "INTERRUPTED"), "-1");
        EXPECT_EQ(DbMakeBudget(m_mdb, {true}).End, JobEnd::Finished);
        test::Snapshot sound = m_sound;
        // The table has to go from both sides: left in one snapshot only, it would be reported as
        // missing or new.
        sound.erase("@IDUSERS");
        EXPECT_EQ(test::Differences(sound, test::TakeSnapshot(m_mdb, {test::KilledSession})), "");
        EXPECT_EQ(Residual("A"), 69);
        EXPECT_EQ(Residual("B"), 40);
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(BudgetRegenerationTest, AResumePastTheLastAcquisitionSaysNothingWasLeftAndStaysInterrupted) {
    WriteIni("MAKEBUDGET", "INTERRUPTED", -1, DbIni());
    // Record 99 lies past the six stored acquisitions, so a resume from there finds none to
    // process.
    WriteIni("MAKEBUDGET", "LASTREC", 99, DbIni());
    WriteIni("MAKEBUDGET", "RECSDONE", 7, DbIni());
    // Called without {true}, the job asks for confirmation, so the answer is queued beforehand.
    SetNextAnswer(mb::IdYes);
    const JobResult result = DbMakeBudget(m_mdb);
    EXPECT_EQ(result.Message,
              "Nessuna acquisizione dopo il punto di ripresa: elaborazione conclusa senza "
              "modifiche.");
    // The three entries must stay exactly as written above, although the job reports that it has
    // ended.
    EXPECT_EQ(Ini("MAKEBUDGET", "INTERRUPTED"), "-1");
    EXPECT_EQ(Ini("MAKEBUDGET", "LASTREC"), "99");
    EXPECT_EQ(Ini("MAKEBUDGET", "RECSDONE"), "7");
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb)), "");
}

TEST_F(BudgetRegenerationTest, DecliningTheConfirmationChangesNothingAndSaysNothing) {
    Damage();
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb);
    ClearNextAnswers();
    SetNextAnswer(mb::IdNo);
    const JobResult result = DbMakeBudget(m_mdb);
    EXPECT_EQ(result.End, JobEnd::Declined);
    EXPECT_EQ(result.Message, "");
    // The confirmation was the last box shown.
    EXPECT_NE(LastShownMessage().text.find("Confermi?"), std::string::npos)
        << LastShownMessage().text;
    // The comparison is with the damaged state, not the sound one: a declined job must leave even
    // wrong residuals alone.
    EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb)), "");
}

TEST_F(BudgetRegenerationTest,
       KilledAtAnyMomentAndResumedAnyNumberOfTimesChargesEachAcquisitionOnce) {
    // Five of the thirty (0, 7, 14, 21 and 28) have status 2 and charge nothing. The others charge
    // 75 in all, 27 to line B and 48 to line A, which takes the residuals from 40 to 13 and from
    // 69 to 21.
    for (int i = 0; i < 30; ++i)
        Store("ACQUISIZIONI", {{"TITOLO", "Acquisto " + std::to_string(i)},
                               {"STATUS", i % 7 == 0 ? "2" : "6"},
                               {"TIPO", "O"},
                               {"COMPETENZA", "2026"},
                               {"MATERIA", "853"},
                               {"CODICE", i % 3 == 0 ? "B" : "A"},
                               {"PREZZO", std::to_string(1 + i % 5)}});
    Close();
    // The new acquisitions moved the residuals, so m_sound no longer applies and a fresh reference
    // is taken before the damage.
    const test::Snapshot sound = test::TakeSnapshot(m_mdb, {test::KilledSession});
    Damage();
    const std::string damaged = CopyOf("DAMAGED.MDB");
    const auto job = [&] { DbMakeBudget(m_mdb, {true}); };
    const auto span = test::RunTime(job);
    using K = test::KillRun;
    // Each inner list is one plan, with one to four interruptions that follow each other before
    // the closing run.
    const std::vector<std::vector<K>> plans{
        {{K::Stop, 2}, {K::Step, 3}},
        {{K::Stop, 2}, {K::Step, 3}, {K::Step, 3}},
        {{K::Step, 5}},
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Checkpoint, 4}, {K::Moment}, {K::Stop, 2}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}, {K::Moment}},
    };
    int killed = 0;
    unsigned seed = 7;
    for (const auto& plan : plans) {
        // The seed goes up by one with each plan, from 7 to 13, so the trace tells which plan
        // failed.
        SCOPED_TRACE(seed);
        Restore(damaged);
        // Restore puts back only the database. A checkpoint left in the INI would make the next
        // run skip acquisitions that the restored file still needs charged.
        WriteIni("MAKEBUDGET", "INTERRUPTED", 0, DbIni());
        // A station killed while it held a record keeps its lock: freed as
        // the operator frees it after a crash.
        killed += test::RunKillPlan(plan, job, span, seed++, [] { DbFreeLocks(); });
        EXPECT_EQ(DbMakeBudget(m_mdb, {true}).End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(sound, test::TakeSnapshot(m_mdb, {test::KilledSession})), "");
        EXPECT_EQ(Ini("MAKEBUDGET", "INTERRUPTED"), "0");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
    // A plan may end without having cut the job, so the total is checked: with no kill at all the
    // comparisons above would prove nothing about resuming.
    EXPECT_GT(killed, 0) << "no run was cut short";
}

TEST_F(BudgetRegenerationTest, ACheckpointThatCannotBeWrittenIsReported) {
    Damage();
    // The INI becomes a folder: every write of the checkpoint fails.
    const std::string ini = m_install.HomeFile("CATALOGO.INI");
    std::filesystem::remove(ini);
    std::filesystem::create_directory(ini);
    test::KillAtCheckpoint console; // never reached: nothing is written
    // The second step asks for a stop and queues the Yes to suspend. There is no child process
    // here, so a checkpoint that did get written would kill the test program itself.
    console.stopAtCall = 2;
    JobConsoleHook().Install(ServiceOf<JobConsole>(console));
    const JobResult result = DbMakeBudget(m_mdb, {true});
    // The job still ends as suspended; the failed write is told apart by CheckpointError and by
    // the warning in the message.
    EXPECT_EQ(result.End, JobEnd::Suspended);
    EXPECT_NE(result.CheckpointError, "");
    EXPECT_NE(result.Message.find("ATTENZIONE: punto di ripresa non salvato"), std::string::npos)
        << result.Message;
    std::filesystem::remove(ini);
}

} // namespace
} // namespace kora
