// The maintenance console on the offscreen platform: opened from the
// running program's menu by the maintenance profile, its buttons by mode,
// scheduling, the safety copy, and a job shown and stopped from it.
#include "maintenance/DemoJobSupport.h"

#include <QApplication>
#include <QTimer>
#include <QtTest/QtTest>

#include "app/MaintenanceWiring.h"
#include "common/Neighbours.h"
#include "common/windows/OptionWindows.h"
#include "maintenance/ConsoleJobs.h"
#include "maintenance/IntegrityChecks.h"
#include "maintenance/windows/MaintFrm.h"
#include "shell/ShellWindowSupport.h"
#include "shell/Station.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

// Drives the maintenance console as an operator would and checks what it shows, logs and changes.
// Dialogs are answered from a queue: a test lines up its answers in the order in which the
// questions will come and only then starts the job, and LastShownMessage tells how it ended. Where
// a modal window or a running job holds the call, a Qt timer set up beforehand acts from the event
// loop. Most tests build the console through the fixture; the last one goes through the menu of a
// started program. Screenshots go into a folder under the build directory and are compared with
// nothing.
void Screenshot(forms::Form& form, const std::string& name) {
    const fs::path folder = fs::path(KORA_BINARY_DIR) / "screenshots";
    fs::create_directories(folder);
    form.Window()->grab().save(QString::fromStdString((folder / name).string()));
}

// Finds the console among the loaded forms, or gives null when none is open. The form stays with
// its owner and is not the caller's to delete.
MaintFrm* OpenConsole() {
    for (forms::Form* f : forms::LoadedForms())
        if (auto* c = dynamic_cast<MaintFrm*>(f)) return c;
    return nullptr;
}

class ConsoleWindowTest : public DemoJobTest {
protected:
    void TearDown() override {
        // The console goes before the base fixture takes down the database it works on.
        if (m_console && m_console->IsLoaded()) m_console->ForceUnload();
        m_console.reset();
        DemoJobTest::TearDown();
    }
    MaintFrm& Console(bool shortMode = false) {
        // The new form is built before the old one is destroyed, so a test that asks for a second
        // console unloads the first itself. The reference returned is good until the next call or
        // TearDown.
        m_console = std::make_unique<MaintFrm>();
        m_console->Short(shortMode);
        m_console->Show();
        // Called by hand, so the tests do not depend on the offscreen platform activating the
        // window.
        m_console->Form_Activate();
        return *m_console;
    }
    std::unique_ptr<MaintFrm> m_console;
};

TEST_F(ConsoleWindowTest, ButtonsFollowTheModeOfTheDatabase) {
    // A button missing from a list must be disabled, or visible, so both lists have to be
    // complete; the captions are samples. Being enabled and being visible are independent: buttons
    // 20, 22 and 24 of the loan database are enabled yet hidden.
    struct Case {
        const char* what;
        ConsoleMode mode;
        std::vector<int> enabled, hidden;
        std::map<int, std::string> captions;
    } cases[] = {
        {"loan database",
         {true, false, false, false, false, false},
         {0,  1,  2,  3,  4,  6,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27},
         {20, 22, 24},
         {{18, "&Verifica segnature"},
          {21, "Aggiorna &totali"},
          {27, "Creazione base dati &locale 4.0"}}},
        {"catalogue with the journal at the site TARNO",
         {false, true, false, true, true, false},
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
          14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26, 27},
         {},
         {{19, "&Assegnazione campi da Emi.dbf"},
          {26, "Rigenerazione &Budget"},
          {23, ""},
          {27, ""}}},
        {"restricted",
         {false, false, true, false, false, true},
         {0, 1, 4, 9, 10, 12, 18, 25},
         {},
         {{19, ""}, {26, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<ConsoleButton> buttons = ConsoleButtons(c.mode);
        // The buttons are numbered 0 to 27. The ASSERT also guards the indexing by caption number
        // further down.
        ASSERT_EQ(buttons.size(), 28u);
        for (const ConsoleButton& b : buttons) {
            const bool enabled =
                std::find(c.enabled.begin(), c.enabled.end(), b.Index) != c.enabled.end();
            EXPECT_EQ(b.Enabled, enabled) << b.Index;
            const bool hidden =
                std::find(c.hidden.begin(), c.hidden.end(), b.Index) != c.hidden.end();
            EXPECT_EQ(!b.Visible, hidden) << b.Index;
        }
        for (const auto& [index, caption] : c.captions)
            EXPECT_EQ(buttons[static_cast<std::size_t>(index)].Caption, caption) << index;
    }
}

TEST_F(ConsoleWindowTest, AJobOfTheTableRunsAndDeclinedChangesNothing) {
    MaintFrm& c = Console();
    const Snapshot before = Rows(m_mdb);
    // Answers are used up in the order of the questions: automatic start, name, safety copy,
    // confirmation. One left out would shift those after it to the wrong question.
    SetNextAnswer(mb::IdNo); // no automatic start
    SetNextInput(mb::IdOk, "CATALOGO");
    SetNextAnswer(mb::IdNo); // no safety copy
    SetNextAnswer(mb::IdNo); // the job's own confirmation
    c.ButtonClick(3);        // "Rigenerazione Chia&vi"
    EXPECT_EQ(LastShownMessage().text, "Elaborazione annullata: nessun record elaborato.");
    // A declined job must leave the console as it was: the plain caption and the button free
    // again.
    EXPECT_EQ(c.Caption(), "Manutenzione Db");
    EXPECT_TRUE(c.Command1(3).Enabled());
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
}

TEST_F(ConsoleWindowTest, AScheduledJobWaitsGreyAndRunsAtItsTime) {
    MaintFrm& c = Console();
    const Snapshot before = Rows(m_mdb);
    SetNextAnswer(mb::IdYes);                      // automatic start
    // A past time is due at once, but nothing runs before the timer ticks, so the waiting state
    // can be looked at first.
    SetNextInput(mb::IdOk, "01/01/2020 10.00.00"); // already past
    SetNextAnswer(mb::IdNo);                       // no TempPath
    SetNextAnswer(mb::IdNo);                       // no safety copy
    c.ButtonClick(0);
    EXPECT_EQ(c.StartTime(), "01/01/2020 10.00.00");
    EXPECT_EQ(c.Caption(), "Compatta database (Inizio: 01/01/2020 10.00.00)");
    // Buttons other than the one pressed are grey too, so no second job can be started from them
    // while one waits.
    for (int i : {0, 1, 9, 10})
        EXPECT_FALSE(c.Command1(i).Enabled()) << i;
    EXPECT_TRUE(c.Timer1.Enabled());
    // Compared in its first eight characters only; the rest of the tag is left open.
    EXPECT_EQ(c.TimerTag().substr(0, 8), "0#NOME#/");
    Screenshot(c, "maintenance_console_scheduled.png");
    // One answer is enough: the scheduled job does not ask for its confirmation, while the
    // immediate run further down does.
    SetNextAnswer(mb::IdOk); // the job's closing message
    // The tick is called directly, so the test does not wait for Timer1.
    c.TimerTick();
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(c.Caption(), "Manutenzione Db");
    EXPECT_TRUE(c.StartTime().empty());
    EXPECT_TRUE(c.Command1(0).Enabled());
    EXPECT_EQ(Changed(before, Rows(m_mdb)), std::vector<std::string>{});
    EXPECT_EQ(IntegrityCheck(m_mdb), "ok");

    // A cancelled date box runs the job at once.
    SetNextAnswer(mb::IdYes);
    SetNextInput(mb::IdCancel, "");
    SetNextAnswer(mb::IdNo);
    SetNextAnswer(mb::IdNo);
    SetNextAnswer(mb::IdYes); // the job's own confirmation
    SetNextAnswer(mb::IdOk);
    c.ButtonClick(0);
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_FALSE(c.Timer1.Enabled());
}

TEST_F(ConsoleWindowTest, AMissingSafetyCopyStopsTheJobThatAskedForIt) {
    MaintFrm& c = Console();
    // CurrentDbPath() gives a reference, and the path now names a file that is not there, so the
    // safety copy must fail.
    CurrentDbPath() = m_install.HomeFile("MANCANTE.MDB");
    SetNextAnswer(mb::IdNo);  // no automatic start
    SetNextAnswer(mb::IdNo);  // no TempPath
    SetNextAnswer(mb::IdYes); // the safety copy
    SetNextAnswer(mb::IdYes); // its confirmation
    SetNextAnswer(mb::IdOk);  // "Copia di salvataggio non effettuata..."
    c.ButtonClick(0);
    EXPECT_NE(LastShownMessage().text.find("non effettuata"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(ErrState().Number, 0) << "the compaction never started";
}

TEST_F(ConsoleWindowTest, APurgingJobNeedsTheMaintenanceRight) {
    MaintFrm& c = Console();
    // The jobs learn who the operator is through this hook, and false takes the maintenance right
    // away. The refusal shows only after the five questions have been answered; the last answer
    // closes its message.
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    SetNextAnswer(mb::IdNo); // no automatic start
    SetNextInput(mb::IdOk, "");
    SetNextAnswer(mb::IdYes); // all authorities
    SetNextAnswer(mb::IdYes); // empty them first
    SetNextAnswer(mb::IdNo);  // no safety copy
    SetNextAnswer(mb::IdOk);
    c.ButtonClick(6);
    EXPECT_NE(LastShownMessage().text.find("profilo di manutenzione"), std::string::npos)
        << LastShownMessage().text;
}

TEST_F(ConsoleWindowTest, APurgingJobStartedFromTheConsoleIsLoggedOnce) {
    struct Case {
        int button;
        const char* job;
        std::vector<int> answers; // after the automatic start and the name asked
    };
    const Case cases[] = {
        // all authorities, emptied first; no safety copy; no keys; long job; closing
        {6, "DbMakeAuth", {mb::IdYes, mb::IdYes, mb::IdNo, mb::IdNo, mb::IdYes, mb::IdOk}},
        // all tables; no safety copy; long job; closing
        {24, "DbDelSingle", {mb::IdYes, mb::IdNo, mb::IdYes, mb::IdOk}},
    };
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"MANUT", true}; });
    const std::string logPath = m_install.HomeFile("CATALOGO.LOG");
    // The database the program opened, whose log the jobs write.
    SetDbPath(m_mdb);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        MaintFrm& console = Console();
        // The old log is removed for each job, so the count below covers one run.
        fs::remove(logPath);
        SetNextAnswer(mb::IdNo); // no automatic start
        SetNextInput(mb::IdOk, "");
        for (int answer : c.answers)
            SetNextAnswer(answer);
        console.ButtonClick(c.button);
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        const std::string log = fs::exists(logPath) ? test::ReadFile(logPath) : "";
        std::size_t starts = 0;
        // Counts the start lines, looking on from one past the last hit. Exactly one is wanted:
        // two would mean that the start was logged twice on the way from the console to the job.
        for (std::size_t at = log.find(": avviato dal profilo MANUT"); at != std::string::npos;
             at = log.find(": avviato dal profilo MANUT", at + 1))
            ++starts;
        EXPECT_EQ(starts, 1u) << log;
        EXPECT_NE(log.find(std::string(c.job) + ": avviato"), std::string::npos) << log;
        // Unloaded here because the next Console() builds its form before this one is destroyed.
        console.ForceUnload();
    }
    // The path is global; it is emptied so that later tests do not find this database in it.
    SetDbPath("");
}

TEST_F(ConsoleWindowTest, AJobShowsItsProgressAndStopsFromChiudi) {
    const std::string source = SecondDemo("altro");
    for (const char* t : {"Uno", "Due", "Tre", "Quattro"})
        AddTitle(source, t, "Autore", {});
    InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
    MaintFrm& c = Console();
    int shownProgress = -1;
    bool panelShown = false;
    // "Chi&udi" while the job runs: it asks to suspend instead of closing.
    QTimer::singleShot(0, [&] {
        shownProgress = c.Progress();
        panelShown = c.ProcStatusPan.Visible();
        Screenshot(c, "maintenance_console_running.png");
        QTest::mouseClick(c.CloseButt.Widget(), Qt::LeftButton);
    });
    SetNextFileName(source);
    SetNextInput(mb::IdOk, "1");
    SetNextAnswer(mb::IdYes); // "Vuoi sospendere l'elaborazione?"
    SetNextAnswer(mb::IdOk);
    ConsoleCall call;
    // Started by name instead of by a button; the progress appears in the console already open.
    RunConsoleJob("DbLoadKora", call);
    EXPECT_TRUE(panelShown);
    EXPECT_GT(shownProgress, 0);
    EXPECT_NE(LastShownMessage().text.find("sospeso"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_TRUE(c.IsLoaded()) << "Chiudi during a job does not close the console";
    EXPECT_FALSE(c.ProcStatusPan.Visible());
    // Fewer than the four titles of the source: the job stopped before it had loaded them all.
    EXPECT_LT(std::stoi(Scalar(m_mdb, "SELECT COUNT(*) FROM CATALOGO")), 4);
}

TEST_F(ConsoleWindowTest, TheClosingIsRefusedWhileAJobRuns) {
    MaintFrm& c = Console();
    // The flag is set by hand, so the refusal is tested with no job behind it.
    c.JobRunning = true;
    int cancel = 0;
    c.Form_QueryUnload(cancel, 0);
    EXPECT_NE(cancel, 0);
    c.JobRunning = false;
    // cancel goes in and out by reference. It is cleared because the nonzero value of the first
    // call could otherwise stay and look like a second refusal.
    cancel = 0;
    c.Form_QueryUnload(cancel, 0);
    EXPECT_EQ(cancel, 0);
}

TEST_F(ConsoleWindowTest, TheLabelButtonsOpenTheBatchWindowsOnTheClosedDatabase) {
    InstallMaintenanceConsole();
    for (const char* job : {"InventoryLabels", "PatronCards"}) {
        SCOPED_TRACE(job);
        std::string caption;
        // RunConsoleJob holds until the batch window is closed, so the timer must find and close
        // it. It looks every 20 ms and gives up after about 200 looks, some 4 seconds.
        QTimer poll;
        int ticks = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (forms::Form* f : forms::LoadedForms())
                if (f->Caption().rfind("Stampa Multipla", 0) == 0 && f->Window()->isVisible()) {
                    // Stopped first, so that no further tick comes while the form unloads. The
                    // caption is copied before the form goes, and the walk over the forms ends
                    // there.
                    poll.stop();
                    caption = f->Caption();
                    f->Unload();
                    return;
                }
            if (++ticks > 200) poll.stop();
        });
        poll.start(20);
        ConsoleCall call;
        RunConsoleJob(job, call);
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(caption, std::string(job) == "PatronCards" ? "Stampa Multipla Tessere"
                                                             : "Stampa Multipla Inventari");
    }
    // The console is registered for the whole process; null takes it back so that later tests
    // start without it.
    shell::RegisterOptionWindow(shell::KindMaintenance, nullptr);
}

// ---- From the running program ----------------------------------------------

TEST(MaintenanceFromTheProgram, TheMaintenanceProfileOpensTheConsoleAndOthersAreRefused) {
    StartedProgram program;
    InstallMaintenanceConsole();
    shell::MainWindow& w = program.Start();
    // Closes the message that refuses the console to the profile the program starts with.
    SetNextAnswer(mb::IdOk);
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "CONFIG"));
    EXPECT_NE(LastShownMessage().text.find("profilo abilitato"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_EQ(OpenConsole(), nullptr);

    SetNextInput(mb::IdOk, "manutenzione");
    SetNextInput(mb::IdOk, "manut62");
    // DoLogin gives false here although the login worked, so the station's name is what proves it.
    EXPECT_FALSE(w.DoLogin());
    ASSERT_EQ(shell::Station().Name, "MANUTENZIONE");
    // Kept before the console opens, since DbName is empty while the console is up.
    const std::string db = w.DbName;
    bool seen = false;
    std::string caption, firstButton, path;
    bool closedWhileOpen = false;
    JobResult verified;
    // The console is modal: it is driven from the event loop once it is up.
    QTimer poll;
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        MaintFrm* c = OpenConsole();
        // Until the console is visible a tick only counts. After about 200 ticks of 20 ms the
        // timer gives up; seen then stays false and fails the test.
        if (!c || !c->Window()->isVisible()) {
            if (++ticks > 200) poll.stop();
            return;
        }
        // Stopped before the steps below: if one of them lets events through, a further tick would
        // start them again.
        poll.stop();
        seen = true;
        caption = c->Caption();
        firstButton = c->Command1(0).Caption();
        path = CurrentDbPath();
        closedWhileOpen = w.DbName.empty();
        // The program keeps nothing of the catalogue open that would keep
        // out a job that takes it for itself.
        MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"MANUTENZIONE", true}; });
        verified = DbVerify(path, {true});
        Screenshot(*c, "maintenance_console.png");
        c->ButtonClick(12);
        Screenshot(*c, "maintenance_console_page2.png");
        c->ButtonClick(25);
        // Ends the modal console; without it the click that opened it would not return.
        c->CloseClick();
    });
    // The timer must be running before the click, which holds until the console is closed. The
    // values it gathers are checked only after that.
    poll.start(20);
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "CONFIG"));
    EXPECT_TRUE(seen);
    EXPECT_EQ(caption, "Manutenzione Db");
    EXPECT_EQ(firstButton, "&Compatta database");
    EXPECT_EQ(path, db);
    EXPECT_TRUE(closedWhileOpen) << "the console works on the closed database";
    EXPECT_EQ(verified.End, JobEnd::Finished) << verified.Message;
    EXPECT_EQ(w.DbName, db) << "reopened afterwards";
    // The registration and the operator hook are both global and are undone for the tests that
    // follow.
    shell::RegisterOptionWindow(shell::KindMaintenance, nullptr);
    MaintenanceOperatorHook().Reset();
}

} // namespace
