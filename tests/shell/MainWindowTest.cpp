// The program as a librarian starts it: a fresh program folder, the demo
// catalogue, the main window with the menu of the example menu files, the
// dispatcher, the message bus, closing, and bad input.
#include "ShellWindowSupport.h"
#include "common/windows/ChildWindow.h"
#include "common/windows/ChildWindows.h"
#include "data/definition/DbOptions.h"
#include "platform/forms/Menu.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/Profile.h"
#include "shell/ServerClient.h"
#include "shell/Station.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace kora;
using namespace kora::shell;
using kora::test::BarPosition;
using kora::test::BarPositionOfCaption;
using kora::test::ClickButton;

namespace {

// An option window as the record editor will register it.
class FakeRecordWindow : public forms::Form, public ChildWindow {
public:
    FakeRecordWindow() : forms::Form("FakeRecGrid") { SetMdiChild(true); }
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override { verbs.push_back(verb); }
    void DoResize() override {}
    void SetNoEvents(bool) override {}
    void DoActivate() override {}
    int KeyDown() const override { return 0; }
    void SetKeyDown(int) override {}
    // By the Visual Basic convention a nonzero cancel keeps the form loaded. With refuse at its
    // default of false the fake lets every close through, which the closing steps of the menu test
    // rely on.
    void Form_QueryUnload(int& cancel, int) override { cancel = refuse ? 1 : 0; }
    bool refuse = false;
    std::vector<std::string> verbs;
    bool m_noResize = false;
};

// Keeps the collection's order, so comparing the result with a literal list checks the sequence of
// the buttons as well as their names.
std::vector<std::string> Names(const CommandCollection& c) {
    std::vector<std::string> n;
    for (const CommandItemRef& i : c)
        n.push_back(i->Name);
    return n;
}

} // namespace

// Start() brings the window to the state in which a librarian first sees it. The checks then go
// from the files on disk, through the activation flags and the caption, to the menu tree and the
// bar drawn from it.
TEST(Program, FirstStartCreatesAndOpensTheDemo) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    EXPECT_TRUE(std::filesystem::exists(program.install.HomeFile("CATALOGO.MDB")));
    EXPECT_FALSE(w.FirstActivationPending());
    EXPECT_FALSE(EventLock);
    // On failure the last message box is printed, since a database that did not open may have said
    // why there.
    EXPECT_EQ(w.DbName, program.install.HomeFile("CATALOGO.MDB")) << LastShownMessage().text;
    EXPECT_NE(w.Caption().find(" - CATALOGO DIMOSTRATIVO"), std::string::npos) << w.Caption();
    // These eleven names and the eleven buttons counted below are the same items seen twice, once
    // in the tree and once on the bar. An entry added to the demo menu changes both numbers.
    EXPECT_EQ(Names(w.Tree().Level(1)),
              (std::vector<std::string>{"QUIT", "MASK", "LIST", "QUERY", "LOAN", "OTHER",
                                        "DATABASE", "NOVERUM", "LOGIN", "CONFIG", "HELP"}));
    // The nested file of "Altro" gave its two entries.
    CommandItemRef other = w.Tree().At(1, 6);
    // OTHER is sixth in the list above, hence At(1, 6). FirstChild is the position in level 2
    // where its block begins, and that place holds the generated close item, so the first real
    // entry is one further on.
    EXPECT_EQ(w.Tree().At(2, other->FirstChild + 1)->Name, "SEGNA");
    ASSERT_TRUE(w.HorizontalPan());
    EXPECT_EQ(w.HorizontalPan()->ButtonCount(), 11);
    // Bar positions start at 1, as in the menu collections, so the loop runs up to and including
    // 11.
    for (int p = 1; p <= 11; ++p)
        EXPECT_TRUE(w.HorizontalPan()->ButtonEnabled(p)) << p;
    test::SaveScreenshot(w.Window(), "shell-main-window");
}

TEST(Program, MenusOptionsAndTheRegistrationPoint) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    pxToolPan& bar = *w.HorizontalPan();
    // The button is found by its name and not by a fixed number, so the click still lands on the
    // right one if the demo menu is reordered.
    ClickButton(w.HPic, bar, BarPosition(w.MainBarItems(), "MASK"));
    EXPECT_EQ(w.CurrentTop(), BarPosition(w.MainBarItems(), "MASK"));
    // The second argument true asks about the main bar. The calls without it further down ask
    // about the vertical bar, where the same number means another button.
    EXPECT_TRUE(w.IsButtonUnderlined(w.CurrentTop(), true));
    ASSERT_TRUE(w.VerticalPan());
    // The close item comes first in the vertical bar, which is why a click on position 1 further
    // down closes the whole group.
    EXPECT_EQ(w.SideBarItems().Item(vb::Variant(1))->Caption, "Chiude tutto");
    int catalogo = test::BarPositionOfArgument(w.SideBarItems(), "CATALOGO");
    // Collected just for the failure text below: if the entry is not found, the test prints each
    // caption and argument that was there.
    std::string all;
    for (const CommandItemRef& i : w.SideBarItems())
        all += i->Caption + "/" + i->Argument + " ";
    ASSERT_GT(catalogo, 0) << all;
    test::SaveScreenshot(w.Window(), "shell-main-archives");

    // No record window yet: an Italian message, nothing opened.
    RegisterOptionWindow(KindRecGrid, nullptr);
    // The answer has to be queued before the click, because the message box opens and is answered
    // while the click is still being handled.
    SetNextAnswer(mb::IdOk);
    ClickButton(w.VPic, *w.VerticalPan(), catalogo);
    EXPECT_NE(LastShownMessage().text.find("non ancora disponibile"), std::string::npos)
        << LastShownMessage().text;
    // A refused opening must leave no trace: neither a record in the open options nor an
    // underlined button.
    EXPECT_TRUE(w.OpenOptionItems().empty());
    EXPECT_FALSE(w.IsButtonUnderlined(catalogo));

    // With a window registered the opener hands it the option's properties.
    OptionRequest seen;
    // The factory stores the window here as well as returning it, so the test can inspect the same
    // object that the shell works with.
    std::shared_ptr<FakeRecordWindow> made;
    RegisterOptionWindow(KindRecGrid, [&](const OptionRequest& r) {
        seen = r;
        made = std::make_shared<FakeRecordWindow>();
        return OptionWindow{made, nullptr};
    });
    ClickButton(w.VPic, *w.VerticalPan(), catalogo);
    ASSERT_TRUE(made);
    EXPECT_EQ(seen.Origine, "CATALOGO");
    EXPECT_EQ(seen.MyCaption, "Scheda catalografica");
    // The fake's own code sets no tag, so this value was given by the shell while it opened the
    // window.
    EXPECT_EQ(made->Tag(), "RECGRID");
    ASSERT_EQ(w.OpenOptionItems().size(), 1u);
    EXPECT_TRUE(w.IsButtonUnderlined(catalogo));
    // The active option is kept for each main-bar button as a position in its vertical bar. It is
    // the catalogue entry's position here and goes back to 0 once the window has closed.
    EXPECT_EQ(w.GetActiveOption(w.CurrentTop()), catalogo);

    // The window closes itself through the bus: found by itself.
    FormRef ref = made;
    // The test gives up its own pointer before closing and goes on with the reference that it
    // hands to CloseChild.
    made.reset();
    CloseChild(ref);
    // Lets pending events run, so that the closing is complete before the shell's records are
    // checked.
    forms::DoEvents();
    EXPECT_TRUE(w.OpenOptionItems().empty());
    EXPECT_FALSE(w.IsButtonUnderlined(catalogo));
    EXPECT_EQ(w.GetActiveOption(w.CurrentTop()), 0);

    // "Chiude tutto" clears the vertical bar and the main button's mark.
    ClickButton(w.VPic, *w.VerticalPan(), 1);
    // The vertical bar disappears together with its group, and the main button loses the mark that
    // it received at the first click.
    EXPECT_FALSE(w.VPicBox.Visible());
    EXPECT_FALSE(w.IsButtonUnderlined(BarPosition(w.MainBarItems(), "MASK"), true));
    RegisterOptionWindow(KindRecGrid, nullptr);
}

TEST(Program, MessageBusAndEnabledButtons) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    int help = BarPosition(w.MainBarItems(), "HELP");
    // The command fields are filled in first because changing the label's caption is what runs the
    // command. IsVMenu is false, so CmdIndex counts along the main bar.
    w.IsVMenu = false;
    w.CmdIndex = help;
    w.CmdAction = "HELP";
    w.CmdArgument.clear();
    // The verb is the part before the comma: "EXECUTECMD,qualsiasi" runs as EXECUTECMD, and the
    // command itself is taken from the fields set above.
    w.CommLabel.SetCaption("EXECUTECMD,qualsiasi");
    EXPECT_EQ(w.CurrentTop(), help) << "a verb with an argument runs as the verb";
    EXPECT_EQ(w.CommLabel.Caption(), "") << "the message is consumed";
    // The index now points to another button than the current one. Had the lower-case verb been
    // accepted, the current button could not simply have stayed on HELP.
    w.CmdIndex = BarPosition(w.MainBarItems(), "QUIT");
    w.CommLabel.SetCaption("executecmd");
    EXPECT_EQ(w.CurrentTop(), help) << "verbs are compared exactly";
    // An unknown verb has no visible result to compare; the step passes when the call returns and
    // the checks after it still hold.
    w.LinkLabel("SCONOSCIUTO");

    w.EnabledButtons(-1, 3);
    for (int p = 1; p <= w.HorizontalPan()->ButtonCount(); ++p)
        EXPECT_FALSE(w.HorizontalPan()->ButtonEnabled(p));
    test::SaveScreenshot(w.Window(), "shell-main-disabled");
    w.EnabledButtons(2, 2);
    EXPECT_TRUE(w.HorizontalPan()->ButtonEnabled(BarPosition(w.MainBarItems(), "MASK")));
    // False means that nothing refused the closing, so it is the successful result. The step comes
    // last because both bars are gone afterwards and the button checks above need them.
    EXPECT_FALSE(w.CloseCurrentDb()) << "nothing open refuses to close";
    EXPECT_EQ(w.HorizontalPan(), nullptr) << "the catalogue's main bar goes with it";
    EXPECT_EQ(w.VerticalPan(), nullptr);
    EXPECT_EQ(w.DbName, "");
}

TEST(Program, ButtonBarLooksInTheMainWindow) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    // The reference depends on this panel staying in place. Closing the database makes
    // HorizontalPan() null, so nothing in this test may do that while bar is in use.
    pxToolPan& bar = *w.HorizontalPan();
    QWidget* hpic = w.HPic.Widget();
    int mask = BarPosition(w.MainBarItems(), "MASK");
    test::SaveScreenshot(w.Window(), "shell-look-normal");
    // The pointer is moved without pressing. After the pending events have run, hovering alone
    // must have turned the look to 1, the raised one.
    QTest::mouseMove(hpic, test::ButtonCentre(bar, mask));
    forms::DoEvents();
    EXPECT_EQ(bar.LookOf(mask), 1);
    test::SaveScreenshot(w.Window(), "shell-look-raised");
    // Pressed and not yet released: the button has to stay down while the pushed looks are checked
    // and photographed.
    QTest::mousePress(hpic, Qt::LeftButton, Qt::NoModifier, test::ButtonCentre(bar, mask));
    EXPECT_EQ(bar.LookOf(mask), 2);
    test::SaveScreenshot(w.Window(), "shell-look-pushed");
    bar.SetButtonEnabled(BarPosition(w.MainBarItems(), "LIST"), false);
    test::SaveScreenshot(w.Window(), "shell-look-disabled");
    // Disabling a button that is held down gives look 4, which differs from the plain pushed look
    // 2. The order matters, since the press must come before the disabling.
    bar.SetButtonEnabled(mask, false);
    EXPECT_EQ(bar.LookOf(mask), 4);
    test::SaveScreenshot(w.Window(), "shell-look-pushed-disabled");
    // Ends the press, so that no mouse button is still held when the window is taken down.
    QTest::mouseRelease(hpic, Qt::LeftButton, Qt::NoModifier, test::ButtonCentre(bar, mask));
}

TEST(Program, DatabaseListRemovalThenOpenReachesTheRightDatabase) {
    test::StartedProgram program;
    // A second database in the list, made from the same definition.
    std::filesystem::copy_file(program.install.HomeFile("CATALOGO.MDB"),
                               program.install.HomeFile("SECONDO.MDB"));
    std::filesystem::copy_file(program.install.HomeFile("CATALOGO.INI"),
                               program.install.HomeFile("SECONDO.INI"));
    // The list of databases is kept in the program's own INI file, while the copied SECONDO.INI
    // belongs to the second database alone.
    const std::string app = program.install.HomeFile("KORLIBRI.INI");
    // Each entry is "name,path" closed by a semicolon. The list is written before Start() so that
    // the menu is built with both databases in it.
    win::WritePrivateProfileString("DATABASES", "ACTIVEDB",
                                   ("Primo," + program.install.HomeFile("CATALOGO.MDB") +
                                    ";Secondo," + program.install.HomeFile("SECONDO.MDB") + ";")
                                       .c_str(),
                                   app.c_str());
    shell::MainWindow& w = program.Start();
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "DATABASE"));
    // M_DB2 holds the entries that remove a database from the list and M_DB1 those that open one.
    // A click on "Primo" here takes it off the list.
    ClickButton(w.VPic, *w.VerticalPan(), BarPosition(w.SideBarItems(), "M_DB2"));
    ASSERT_TRUE(w.VerticalPan());
    int removePrimo = BarPositionOfCaption(w.SideBarItems(), "Primo");
    ASSERT_GT(removePrimo, 0);
    ClickButton(w.VPic, *w.VerticalPan(), removePrimo);
    // Exactly one entry has gone, and the other is still stored letter for letter, with its
    // closing semicolon.
    EXPECT_EQ(win::ProfileString("DATABASES", "ACTIVEDB", "", app),
              "Secondo," + program.install.HomeFile("SECONDO.MDB") + ";");
    // Back to the list of databases to open: "Secondo" is now the first
    // visible entry, and opening it opens SECONDO.MDB.
    ClickButton(w.VPic, *w.VerticalPan(), 1);
    ClickButton(w.VPic, *w.VerticalPan(), BarPosition(w.SideBarItems(), "M_DB1"));
    // The position is looked up again because the removal moved "Secondo" forward. If the click
    // were matched to the old numbering, it would reach CATALOGO.MDB, and the check of DbName
    // would show it.
    int openSecondo = BarPositionOfCaption(w.SideBarItems(), "Secondo");
    ASSERT_GT(openSecondo, 0);
    ClickButton(w.VPic, *w.VerticalPan(), openSecondo);
    EXPECT_EQ(w.DbName, program.install.HomeFile("SECONDO.MDB"));
    EXPECT_NE(w.Caption().find("SECONDO"), std::string::npos) << w.Caption();
}

TEST(Program, LoginNeedsTheProfilePasswordAndMaintenanceARight) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    // Maintenance as DEFAULT: refused, nothing closed.
    SetNextAnswer(mb::IdOk);
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "CONFIG"));
    EXPECT_NE(LastShownMessage().text.find("profilo abilitato"), std::string::npos)
        << LastShownMessage().text;
    EXPECT_FALSE(w.DbName.empty());

    // Inputs are used in the order queued: first the profile name, then the password. The answer
    // queued after them is for the message that a wrong password brings.
    SetNextInput(mb::IdOk, "manutenzione");
    SetNextInput(mb::IdOk, "sbagliata");
    SetNextAnswer(mb::IdOk);
    // DoLogin returns true when the login was refused, and the station then keeps the profile it
    // had.
    EXPECT_TRUE(w.DoLogin());
    EXPECT_EQ(Station().Name, "DEFAULT");
    // One input is enough here, because an unknown profile is turned down before any password is
    // asked for. The message repeats the name in capitals.
    SetNextInput(mb::IdOk, "nessuno");
    SetNextAnswer(mb::IdOk);
    EXPECT_TRUE(w.DoLogin());
    EXPECT_EQ(LastShownMessage().text, "NESSUNO non valido");
    SetNextInput(mb::IdOk, "manutenzione");
    SetNextInput(mb::IdOk, "manut62");
    // False is the accepted login, and from here on the station carries the new profile. The
    // CONFIG button refused above is therefore tried once more.
    EXPECT_FALSE(w.DoLogin());
    EXPECT_EQ(Station().Name, "MANUTENZIONE");
    // Granted now; the console itself belongs to a later part of the program.
    SetNextAnswer(mb::IdOk);
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "CONFIG"));
    EXPECT_NE(LastShownMessage().text.find("manutenzione"), std::string::npos)
        << LastShownMessage().text;
}

TEST(Program, EmptyFormMenus) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    // The cast gives null if the blank child is a form of another type, so the ASSERT has to come
    // before its menus are touched.
    auto* blank = dynamic_cast<EmptyForm*>(w.Blank());
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->M_Lock.Visible()) << "the demo enables loans";
    SetNextAnswer(mb::IdOk);
    // The menu item is clicked directly, without opening a popup. Its message must be the full
    // path of the open database.
    blank->M_DbName.Click();
    EXPECT_EQ(LastShownMessage().text, w.DbName);
}

TEST(Program, QuitClosesEverything) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    // The first round answers No and must change nothing, so the same window can be asked again in
    // the second round.
    SetNextAnswer(mb::IdNo);
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "QUIT"));
    EXPECT_EQ(LastShownMessage().text, "Confermi uscita dal programma?");
    EXPECT_TRUE(w.IsLoaded()) << "No keeps the program";
    EXPECT_FALSE(w.DbName.empty());
    SetNextAnswer(mb::IdYes);
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "QUIT"));
    // Quitting unloads the form but does not destroy the object, which is why its fields can still
    // be read here.
    EXPECT_FALSE(w.IsLoaded());
    EXPECT_TRUE(w.DbName.empty());
    // Jet keeps an .LDB lock file beside an open .MDB, so a file still present would mean that
    // some connection had not been closed.
    EXPECT_FALSE(std::filesystem::exists(program.install.HomeFile("CATALOGO.LDB")))
        << "nothing left open";
}

TEST(Program, EveryCommandActsOrSaysWhyNot) {
    test::StartedProgram program;
    shell::MainWindow& w = program.Start();
    struct Case {
        const char* name;
        const char* top;      // the main-bar button
        const char* argument; // the side-bar entry, or none
        const char* said;
    } cases[] = {
        // "Aiuto" only beeps: the message shown before it stays the last.
        {"Aiuto", "HELP", nullptr, "prima di Aiuto"},
        {"Altro, Stampe", "OTHER", "STAMPE", "Stampa etichette"},
    };
    for (const Case& c : cases) {
        // Drops answers that the previous case did not use; otherwise they would be taken by the
        // messages of this one.
        ClearNextAnswers();
        SetNextAnswer(mb::IdOk);
        // Sets a known last message and uses up the first queued answer. Two more are queued for
        // whatever the command shows.
        ShowMessage("prima di Aiuto");
        SetNextAnswer(mb::IdOk);
        SetNextAnswer(mb::IdOk);
        ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), c.top));
        if (c.argument) {
            ASSERT_TRUE(w.VerticalPan()) << c.name;
            int entry = test::BarPositionOfArgument(w.SideBarItems(), c.argument);
            ASSERT_GT(entry, 0) << c.name;
            ClickButton(w.VPic, *w.VerticalPan(), entry);
            EXPECT_FALSE(w.IsButtonUnderlined(entry)) << c.name << ": the entry is free again";
        }
        EXPECT_NE(LastShownMessage().text.find(c.said), std::string::npos)
            << c.name << ": " << LastShownMessage().text;
        // Whatever the command did, it must give the window back enabled and with the pointer at
        // 0, the default shape, and not leave it waiting.
        EXPECT_TRUE(w.Enabled()) << c.name;
        EXPECT_EQ(forms::Screen::MousePointer(), 0) << c.name;
    }
}

TEST(Program, TheMainWindowTakesTheWholeScreenItself) {
    // Without a window manager nobody maximises it: it moves itself.
    test::StartedProgram program;
    // The screen size has to be set before Load(), where the window takes its position and size.
    forms::Screen::SetSizeForTests(1024, 768);
    program.main = std::make_unique<shell::MainWindow>();
    program.main->Load();
    EXPECT_EQ(program.main->Left(), 0);
    EXPECT_EQ(program.main->Top(), 0);
    // Form sizes are in twips, 15 to a pixel: 1024 pixels are 15360 twips and 768 are 11520.
    EXPECT_EQ(program.main->Width(), 1024 * 15);
    EXPECT_EQ(program.main->Height(), 768 * 15);
    // The size belongs to the screen and not to this window, so it would stay in force for later
    // tests if it were not reset.
    forms::Screen::SetSizeForTests(0, 0);
}

TEST(BadInput, MenuFilesAndDatabasesThatCannotBeUsed) {
    struct Case {
        const char* name;
        // Runs after the program folder has been created and before Start(), so each case begins
        // with a complete installation and damages one thing in it.
        std::function<void(test::StartedProgram&)> spoil;
        const char* message; // part of the message shown, "" for none
        bool databaseOpen;
    } cases[] = {
        {"menu missing",
         [](test::StartedProgram& p) {
             std::filesystem::remove(p.install.HomeFile("CATALOGO.MNU"));
         },
         "", true},
        {"menu broken",
         [](test::StartedProgram& p) {
             // The second BEGIN has neither MENU nor a name, and no block is closed. The message
             // must name the file, yet the database still opens.
             test::WriteFile(p.install.HomeFile("CATALOGO.MNU"), "BEGIN MENU A\nBEGIN\n");
         },
         "CATALOGO.MNU", true},
        {"database missing",
         [](test::StartedProgram& p) {
             std::filesystem::remove(p.install.HomeFile("CATALOGO.MDB"));
         },
         "non esiste", false},
        {"database damaged",
         [](test::StartedProgram& p) {
             test::WriteFile(p.install.HomeFile("CATALOGO.MDB"), "non un database");
         },
         "", false},
        {"list entry with too few fields",
         [](test::StartedProgram& p) {
             const std::string app = p.install.HomeFile("KORLIBRI.INI");
             // The entry has a name but no path. It is reported by its text, and the demo database
             // is opened all the same.
             win::WritePrivateProfileString("DATABASES", "ACTIVEDB", "Solo un nome;", app.c_str());
         },
         "Solo un nome", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::StartedProgram program;
        c.spoil(program);
        // Read after the damage was done, so the comparison at the end finds changes made by the
        // program and not those made by the case itself.
        std::string before = test::ReadFile(program.install.HomeFile("KORLIBRI.INI"));
        std::string menuBefore = test::ReadFile(program.install.HomeFile("CATALOGO.MNU"));
        // The number of messages differs from case to case, so four answers are queued and those
        // left over are cleared at the end of the round.
        for (int i = 0; i < 4; ++i)
            SetNextAnswer(mb::IdOk);
        shell::MainWindow& w = program.Start();
        if (*c.message) {
            EXPECT_NE(LastShownMessage().text.find(c.message), std::string::npos)
                << LastShownMessage().text;
        }
        EXPECT_TRUE(w.IsLoaded()) << "the program keeps running";
        EXPECT_EQ(!w.DbName.empty(), c.databaseOpen);
        // Level 1 must have items even when the menu file is missing or broken, or when no
        // database is open.
        EXPECT_GT(w.Tree().Level(1).Count(), 0) << "a menu is shown";
        if (!c.databaseOpen) {
            // Without a database the menu still begins with QUIT, so the user can leave the
            // program.
            EXPECT_EQ(Names(w.Tree().Level(1)).front(), "QUIT");
        }
        EXPECT_EQ(test::ReadFile(program.install.HomeFile("KORLIBRI.INI")), before)
            << "no file is changed";
        EXPECT_EQ(test::ReadFile(program.install.HomeFile("CATALOGO.MNU")), menuBefore);
        ClearNextAnswers();
    }
}

TEST(Program, ASecondInstanceIsRefused) {
    test::StartedProgram program;
    // The pipe carries one byte from the child to say that it is ready. Without it the parent
    // might start its window before the child holds the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        // The first instance: holds the program's lock until killed.
        forms::App::PrevInstance();
        char c = 1;
        (void)!write(ready[1], &c, 1);
        // Keeps the child alive, and the lock with it, until the parent kills it. _exit then
        // leaves without running the test program's exit handlers a second time in the copy.
        pause();
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has written its byte, which it does after PrevInstance() has
    // returned.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    SetNextAnswer(mb::IdOk);
    program.main = std::make_unique<shell::MainWindow>();
    program.main->Load();
    program.main->Show();
    program.main->Form_Activate();
    // The child is ended and collected before the checks, so a failing check leaves neither a
    // waiting process nor a zombie behind.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // The expected text goes through the same conversions as the message: to the ANSI code page
    // and then to capitals. Otherwise the accented letter would not match.
    EXPECT_NE(LastShownMessage().text.find(vb::UCase(vb::Ansi("Applicazione già in esecuzione"))),
              std::string::npos)
        << LastShownMessage().text;
    EXPECT_FALSE(program.main->IsLoaded()) << "the program ends";
}

TEST(Program, AnArchiveTheServerCannotOpenStaysInTheList) {
    test::StartedProgram program;
    // Comparison archives are listed in the INI file of the database they belong to, not in the
    // program's own.
    const std::string dbIni = program.install.HomeFile("CATALOGO.INI");
    const std::string good = win::ProfileString("NOVERUM", "ACTIVEDB", "", dbIni);
    // The entry added below copies this layout, so the test stops here if the demo entry no longer
    // has it.
    ASSERT_NE(good.find(",3.3,ADMIN,ENC1:"), std::string::npos) << good;
    // A second archive whose password the server refuses.
    std::string bad =
        "Rifiutato," + program.install.Home() + "/server/,CATALOGO,3.3,ADMIN,ENC1:AAAA,DB1;";
    // The entries can simply be joined because each one ends with its semicolon.
    win::WritePrivateProfileString("NOVERUM", "ACTIVEDB", (good + bad).c_str(), dbIni.c_str());
    const std::string before = test::ReadFile(dbIni);
    shell::MainWindow& w = program.Start();
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "NOVERUM"));
    for (int i = 0; i < 4; ++i)
        SetNextAnswer(mb::IdOk);
    ClickButton(w.VPic, *w.VerticalPan(), BarPosition(w.SideBarItems(), "M_QDB1"));
    ASSERT_TRUE(w.VerticalPan());
    EXPECT_GT(BarPositionOfCaption(w.SideBarItems(), "Navo dimostrativo"), 0)
        << "served by the demo server";
    // The refusal is seen in the caption alone: the suffix is added in the menu, while the stored
    // list must stay byte for byte the same.
    EXPECT_GT(BarPositionOfCaption(w.SideBarItems(), "Rifiutato (non disponibile)"), 0);
    EXPECT_EQ(test::ReadFile(dbIni), before) << "kept in the stored list";
    EXPECT_EQ(test::ReadFile(shell::ServerSettingsFile()).find("navo62"), std::string::npos);
    test::SaveScreenshot(w.Window(), "shell-main-archives-list");
}

TEST(Program, NuovoOfTheNoverumLevelAddsAComparisonArchive) {
    test::StartedProgram program;
    const std::string dbIni = program.install.HomeFile("CATALOGO.INI");
    const std::string before = win::ProfileString("NOVERUM", "ACTIVEDB", "", dbIni);
    // The final slash is needed, since file names are appended directly and the stored entry holds
    // the folder in this form.
    const std::string folder = program.install.HomeFile("fondo/");
    std::filesystem::create_directories(folder);
    // Copies the six demo files under a four-letter name, which must later come back as the third
    // field of the stored entry.
    for (const char* suffix : {".DBR", ".DBI", ".DBG", ".FLR", "_I.000", "_L.000"})
        std::filesystem::copy_file(program.install.HomeFile(std::string("archivio/DEMO") + suffix),
                                   folder + "FOND" + suffix);
    test::WriteFile(folder + "CORT.DBR", "");
    // One byte short of the required 256, the nearest length that has to be refused.
    test::WriteFile(folder + "CORT.FLR", std::string(255, 'x'));
    shell::MainWindow& w = program.Start();
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> typed; // the prompts' answers, in order
        std::string said;               // part of the message shown, "" none
        // For FOND.DBR the entry holds the typed name, the folder, the file name without its
        // suffix and 3.0, followed by three empty fields.
        std::string added;              // the entry appended, "" none
    } cases[] = {
        {"a legacy archive with its key table",
         folder + "FOND.DBR",
         {"Fondo antico"},
         "",
         "Fondo antico," + folder + ",FOND,3.0,,,;"},
        {"a key table that is not 256 bytes", folder + "CORT.DBR", {}, "CORT.FLR NON VALIDO", ""},
        {"no key table", folder + "NULL.DBR", {}, "NULL.FLR MANCANTE", ""},
        {"the name refused", folder + "FOND.DBR", {""}, "", ""},
        {"the file dialog cancelled", "", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Read again in every round, because the first case lengthens the list. The later cases
        // add nothing and must find it exactly as the first one left it.
        const std::string stored = win::ProfileString("NOVERUM", "ACTIVEDB", "", dbIni);
        ClearNextAnswers();
        ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "NOVERUM"));
        ASSERT_TRUE(w.VerticalPan());
        const int add = BarPositionOfCaption(w.SideBarItems(), "Nuovo");
        ASSERT_GT(add, 0);
        SetNextFileName(c.file);
        // An empty text stands for a cancelled prompt and is queued with 2, the Cancel button; any
        // other text goes in with 1, which is OK.
        for (const std::string& t : c.typed)
            SetNextInput(t.empty() ? 2 : 1, t);
        SetNextAnswer(mb::IdOk);
        ClickButton(w.VPic, *w.VerticalPan(), add);
        // Cases without an expected text check that no complaint about a key table is showing.
        if (!c.said.empty())
            EXPECT_NE(LastShownMessage().text.find(c.said), std::string::npos)
                << LastShownMessage().text;
        else
            EXPECT_EQ(LastShownMessage().text.find(".FLR"), std::string::npos)
                << LastShownMessage().text;
        // Compares the whole list, so an entry in the wrong place or a change to an older one
        // fails as well.
        EXPECT_EQ(win::ProfileString("NOVERUM", "ACTIVEDB", "", dbIni), stored + c.added);
        EXPECT_TRUE(w.Enabled());
        EXPECT_FALSE(w.DbName.empty()) << "the database is open again";
    }
    // The lookups and the merge find the new archive in the list.
    ClickButton(w.HPic, *w.HorizontalPan(), BarPosition(w.MainBarItems(), "NOVERUM"));
    ClearNextAnswers();
    for (int i = 0; i < 4; ++i)
        SetNextAnswer(mb::IdOk);
    ClickButton(w.VPic, *w.VerticalPan(), BarPosition(w.SideBarItems(), "M_QDB1"));
    ASSERT_TRUE(w.VerticalPan());
    EXPECT_GT(BarPositionOfCaption(w.SideBarItems(), "Fondo antico"), 0);
    // Position 0 means that the original list is still there unchanged at the front, with the new
    // archive after it.
    EXPECT_EQ(win::ProfileString("NOVERUM", "ACTIVEDB", "", dbIni).find(before), 0u);
}
