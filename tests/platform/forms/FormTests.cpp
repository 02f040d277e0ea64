// Forms: twips, modal show and its hook, keys through default and cancel
// buttons and KeyPreview, and unload with its question.
#include "platform/forms/Forms.h"
#include "platform/vb/DoEvents.h"
#include "platform/vb/Error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

using namespace forms;

namespace {

// Form shared by most FormTest cases. Both buttons end in Finish; the other handlers log what they
// receive and obey the public flags, so a test sets the flags, drives the form from outside and
// then reads the logs.
class Dialog : public Form {
public:
    Dialog() : Form("Dialog") {
        SetBorderStyle(BorderFixedDialog);
        Move(0, 0, 4800, 3000);
        Text1.Move(300, 300, 3000, 330);
        Ok.Move(300, 1200, 1200, 400);
        Ok.SetCaption("&OK");
        Ok.SetDefault(true);
        Cancel.Move(1800, 1200, 1200, 400);
        Cancel.SetCaption("&Annulla");
        Cancel.SetCancel(true);
        Ok.OnClick = [this] { Finish(1); };
        Cancel.OnClick = [this] { Finish(2); };
    }
    // Stores the code before Hide, because Hide ends a modal Show and the caller reads result as
    // soon as Show returns. The form is hidden, not unloaded, so it can be shown again.
    void Finish(int code) {
        result = code;
        Hide();
    }
    void Form_Load() override { ++loads; }
    void Form_KeyDown(int& keyCode, int shift) override {
        // Packs key and shift state into one number: F3 (114) with Shift (1) is logged as 1141.
        // The press of Shift itself is left out, so it takes no slot in front of the key it
        // modifies.
        if (keyCode != vk::Shift) keys.push_back(keyCode * 10 + shift);
        // F1 + 1 is F2. The code comes by reference, and setting it to 0 swallows the key.
        if (swallowF2 && keyCode == vk::F1 + 1) keyCode = 0;
    }
    void Form_KeyPress(int& keyAscii) override {
        // Lower and upper case letters lie 32 apart in ASCII: 'a' 97 becomes 'A' 65. The range
        // test leaves digits and control keys alone.
        if (upperCase && keyAscii >= 'a' && keyAscii <= 'z') keyAscii -= 32;
    }
    void Form_QueryUnload(int& cancel, int unloadMode) override {
        // Logged before the answer is given, so refused attempts show up in modes too.
        modes.push_back(unloadMode);
        cancel = refuse;
    }

    TextBox Text1{*this, "Text1"};
    CommandButton Ok{*this, "Ok"};
    CommandButton Cancel{*this, "Cancel"};
    int result = 0;
    int loads = 0;
    // Copied into cancel by Form_QueryUnload: 0 lets the unload go on, 1 keeps the form loaded.
    int refuse = 0;
    bool swallowF2 = false;
    bool upperCase = false;
    std::vector<int> keys;
    std::vector<int> modes;
};

class FormTest : public ::testing::Test {
protected:
    // Modal hooks and the screen size live outside the fixture object. Without this, a hook left
    // over from one test could act on the modal form of the next.
    void TearDown() override {
        ClearModalHooks();
        Screen::SetSizeForTests(0, 0);
    }
};

TEST_F(FormTest, GeometryIsKeptInTwipsAndShownInWholePixels) {
    Dialog form;
    form.Move(150, 300, 4800, 3000);
    EXPECT_EQ(form.Left(), 150);
    EXPECT_EQ(form.Width(), 4800);
    // A fixed dialog frame: 3 pixels each side and a 19-pixel caption.
    EXPECT_EQ(form.ScaleWidth(), 4800 - 6 * 15);
    // 15 twips make a pixel, so 25 pixels of frame and caption cost 375 twips: 3000 leaves 2625.
    EXPECT_EQ(form.ScaleHeight(), 3000 - (6 + 19) * 15);
    form.Text1.Move(1000, 100, 1000, 200);
    EXPECT_EQ(form.Text1.Left(), 1000);
    // Each value is divided by 15 and rounded to the nearest pixel: 1000 gives 66.67, so 67; 100
    // gives 6.67, so 7; 200 gives 13.33, so 13. Left still reads 1000, not 67 * 15 = 1005, because
    // the twips are kept apart from the pixels.
    EXPECT_EQ(form.Text1.Widget()->geometry(), QRect(67, 7, 67, 13));
    EXPECT_THROW(form.Text1.SetWidth(-1), vb::Error);
}

TEST_F(FormTest, ModalShowReturnsWhenTheHookPressesAButton) {
    Dialog form;
    int seen = 0;
    // Must be queued before Show(1), which does not return until the form is hidden or unloaded.
    // The hook then runs from inside Show.
    QueueModalAction([&](Form& shown) {
        seen = shown.Visible() && shown.IsShownModal();
        // The cast holds because this Dialog is the only form shown modally here. Cancel's click
        // runs Finish(2), which hides the form and lets Show return.
        static_cast<Dialog&>(shown).Cancel.Click();
    });
    form.Show(1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(form.result, 2);
    EXPECT_FALSE(form.Visible());
    EXPECT_EQ(form.loads, 1);
}

TEST_F(FormTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
    struct Case {
        Qt::Key key;
        bool focusOnCancel;
        int expected;
    } cases[] = {
        {Qt::Key_Return, false, 1},
        {Qt::Key_Escape, false, 2},
        // Enter on a focused button presses that button, not the default one.
        {Qt::Key_Return, true, 2},
    };
    for (const Case& c : cases) {
        // A new form for each case, so result and keys start out empty and a code left by the case
        // before cannot pass for this one.
        Dialog form;
        QueueModalAction([&](Form&) {
            // The focused widget is what tells the two Enter cases apart: from the text box Enter
            // ends with 1, from Cancel with 2.
            QWidget* target = c.focusOnCancel ? form.Cancel.Widget() : form.Text1.Widget();
            target->setFocus();
            QTest::keyClick(target, c.key);
        });
        form.Show(1);
        EXPECT_EQ(form.result, c.expected) << c.key;
        // Default and cancel keys never reach the key events.
        EXPECT_TRUE(form.keys.empty());
    }
}

// Both ways a form can step in are covered: Form_KeyDown zeroes F2, and Form_KeyPress changes the
// letters before the text box inserts them.
TEST_F(FormTest, KeyPreviewSeesKeysFirstAndMaySwallowOrChangeThem) {
    Dialog form;
    form.SetKeyPreview(true);
    form.swallowF2 = true;
    form.upperCase = true;
    form.Show();
    QWidget* edit = form.Text1.Widget();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_F2);
    QTest::keyClicks(edit, "ab");
    EXPECT_EQ(form.Text1.Text(), "AB");
    // A changed key still leaves a locked box as it was.
    form.Text1.SetLocked(true);
    QTest::keyClicks(edit, "cd");
    EXPECT_EQ(form.Text1.Text(), "AB");
    form.Text1.SetLocked(false);
    // ASSERT rather than EXPECT, since the next lines index the vector. The size is only a lower
    // bound because the typed letters pass through Form_KeyDown as well.
    ASSERT_GE(form.keys.size(), 2u);
    EXPECT_EQ(form.keys[0], 114 * 10 + 1); // F3 with Shift
    EXPECT_EQ(form.keys[1], 113 * 10);     // F2
    form.Unload();
}

TEST_F(FormTest, QueryUnloadMayRefuseAndTheCloseBoxAsksWithModeZero) {
    Dialog form;
    form.Show();
    form.refuse = 1;
    EXPECT_FALSE(form.Unload());
    EXPECT_TRUE(form.IsLoaded());
    // Closing the Qt window takes the road of the close box, so the form is asked with
    // UnloadFromControlMenu instead of UnloadFromCode.
    form.Window()->close();
    EXPECT_TRUE(form.IsLoaded());
    form.refuse = 0;
    form.Window()->close();
    EXPECT_FALSE(form.IsLoaded());
    // Three attempts, three entries: the refused Unload, the refused close and the accepted close.
    EXPECT_EQ(form.modes,
              (std::vector<int>{UnloadFromCode, UnloadFromControlMenu, UnloadFromControlMenu}));
    bool listed = false;
    for (Form* f : LoadedForms())
        listed |= f == &form;
    EXPECT_FALSE(listed);
}

TEST_F(FormTest, AFormDestroyedByItsOwnButtonDoesNotCrash) {
    auto form = std::make_unique<Dialog>();
    // Destroys the form, and with it the button, while that button's click is still being
    // delivered. The lambda captures the local pointer, so the test can see afterwards that it is
    // null.
    form->Ok.OnClick = [&] { form.reset(); };
    form->Show();
    QTest::mouseClick(form->Ok.Widget(), Qt::LeftButton);
    EXPECT_EQ(form, nullptr);
    // Lets events still queued for the destroyed window run now, inside this test, where a stray
    // use of the form would show.
    QApplication::processEvents();
}

TEST_F(FormTest, ScreenSizeSeamAndTextMeasuring) {
    // Sizes are given in pixels and read back in twips: 1024 * 15 is 15360.
    Screen::SetSizeForTests(1024, 768);
    EXPECT_EQ(Screen::Width(), 1024 * 15);
    EXPECT_EQ(Screen::Height(), 768 * 15);
    Dialog form;
    form.SetFontName("Courier New");
    form.SetFontSize(9.75);
    // A monospaced font: ten letters are ten times one letter.
    EXPECT_DOUBLE_EQ(form.TextWidth("WWWWWWWWWW"), 10 * form.TextWidth("W"));
    // The line break in the text must count: two lines measure taller than one.
    EXPECT_GT(form.TextHeight("A\r\nB"), form.TextHeight("A"));
}

} // namespace

namespace {

class Child : public Form {
public:
    // Marked as an MDI child in the constructor, so the flag is set before Show decides where the
    // window goes.
    explicit Child(const char* name) : Form(name) { SetMdiChild(true); }
    void Form_Activate() override { ++activations; }
    int activations = 0;
};

TEST(MdiFormTest, ChildWindowsLiveInTheMainWindowAndOneIsActive) {
    // Declared before its children and so destroyed after them. Instance() already points to it
    // before Show.
    MdiForm main;
    EXPECT_EQ(MdiForm::Instance(), &main);
    main.Show();
    Child a("A"), b("B");
    a.Move(0, 0, 3000, 2000);
    a.Show();
    b.Show();
    // Activation may arrive through the event queue, so pending events are run before the active
    // child is checked.
    QApplication::processEvents();
    EXPECT_TRUE(a.HostedInMdi());
    EXPECT_EQ(main.ActiveForm(), &b);
    EXPECT_GE(b.activations, 1);
    a.SetFocus();
    QApplication::processEvents();
    EXPECT_EQ(main.ActiveForm(), &a);
    EXPECT_EQ(main.Children().size(), 2u);
    // Unloading takes a child out of Children() at once; no events need to run in between.
    b.Unload();
    EXPECT_EQ(main.Children().size(), 1u);
    a.Unload();
    main.Unload();
}

// MDI child that writes its question and its unload to a log shared by several windows, so that
// the order between windows can be compared. It holds only a reference: the log must be declared
// before the forms and outlive them.
class Keeper : public Form {
public:
    explicit Keeper(const char* name, std::vector<std::string>& log) : Form(name), m_log(log) {
        SetMdiChild(true);
    }
    void Form_QueryUnload(int& cancel, int unloadMode) override {
        m_log.push_back(Name() + " ask " + std::to_string(unloadMode));
        cancel = refuse;
    }
    void Form_Unload(int&) override { m_log.push_back(Name() + " unload"); }
    int refuse = 0;

private:
    std::vector<std::string>& m_log;
};

// Logs to the same list as the children and never refuses, so that any refusal in the test comes
// from a child.
class Main : public MdiForm {
public:
    explicit Main(std::vector<std::string>& log) : m_log(log) {}
    void Form_QueryUnload(int&, int unloadMode) override {
        m_log.push_back("main ask " + std::to_string(unloadMode));
    }
    void Form_Unload(int&) override { m_log.push_back("main unload"); }

private:
    std::vector<std::string>& m_log;
};

TEST(MdiFormTest, ClosingTheMainWindowAsksEveryChildFirst) {
    std::vector<std::string> log;
    Main main(log);
    main.Show();
    Keeper a("A", log), b("B", log);
    a.Show();
    b.Show();
    // A child that refuses keeps the main window and every child open.
    b.refuse = 1;
    // Closing goes in two rounds: first every window is asked, then they unload. A has already
    // agreed when B refuses, yet A must stay loaded, which would fail if each child were unloaded
    // right after its own answer.
    EXPECT_FALSE(main.Unload());
    EXPECT_TRUE(main.IsLoaded());
    EXPECT_TRUE(a.IsLoaded());
    // The main window is asked with 1, as its Unload was called from code, while the children get
    // 4 because the main window is closing.
    EXPECT_EQ(log, (std::vector<std::string>{"main ask 1", "A ask 4", "B ask 4"}));
    // Emptied so that the second list shows the whole second attempt: everyone is asked again, A
    // included.
    log.clear();
    b.refuse = 0;
    EXPECT_TRUE(main.Unload());
    EXPECT_FALSE(a.IsLoaded());
    EXPECT_FALSE(b.IsLoaded());
    EXPECT_EQ(log, (std::vector<std::string>{"main ask 1", "A ask 4", "B ask 4", "A unload",
                                             "B unload", "main unload"}));
}

TEST(DoEventsTest, TheRuntimesDoEventsRunsPendingWindowEvents) {
    bool ran = false;
    // A zero timer fires only when events are processed, so ran can turn true only inside
    // DoEvents.
    QTimer::singleShot(0, [&] { ran = true; });
    vb::DoEvents();
    EXPECT_TRUE(ran);
}

} // namespace

namespace {

class Ordered : public Form {
public:
    Ordered() : Form("Ordered") {
        Digits.Move(100, 100, 2000, 300);
        // Setting the code to 0 drops the character: typing "a1b2" leaves "ab".
        Digits.OnKeyPress = [this](int& ascii) {
            if (ascii >= '0' && ascii <= '9') ascii = 0;
        };
        Name.SetCaption("&Nome:");
        Go.SetCaption("&Vai");
        Go.OnClick = [this] { events.push_back("Click"); };
    }
    void Form_Load() override { events.push_back("Load"); }
    void Form_Activate() override { events.push_back("Activate"); }
    void Form_Unload(int&) override { events.push_back("Unload"); }
    TextBox Digits{*this, "Digits"};
    CommandButton Go{*this, "Go"};
    // The place of this label matters: its access key moves the focus to the control created next,
    // which is Entry. A control put between the two would take the focus instead.
    Label Name{*this, "Name"};
    TextBox Entry{*this, "Entry"};
    std::vector<std::string> events;
};

TEST(FormEventsTest, LoadComesBeforeActivateAndAModalShowEndsOnUnload) {
    Ordered form;
    QueueModalAction([](Form& shown) {
        // Lets activation happen before the form goes away, so that "Activate" lands between
        // "Load" and "Unload".
        QApplication::processEvents();
        shown.Unload();
    });
    form.Show(1);
    EXPECT_FALSE(form.IsLoaded());
    EXPECT_FALSE(form.Visible());
    ASSERT_GE(form.events.size(), 2u);
    EXPECT_EQ(form.events.front(), "Load");
    EXPECT_EQ(form.events.back(), "Unload");
    auto activate = std::find(form.events.begin(), form.events.end(), "Activate");
    EXPECT_NE(activate, form.events.end());
}

TEST(FormEventsTest, KeyAsciiZeroSwallowsAKeyAndAccessKeysClick) {
    Ordered form;
    form.Show();
    QWidget* edit = form.Digits.Widget();
    edit->setFocus();
    QTest::keyClicks(edit, "a1b2");
    EXPECT_EQ(form.Digits.Text(), "ab");
    // The access key clicks at once, not after an animation.
    QTest::keyClick(edit, Qt::Key_V, Qt::AltModifier);
    // Counted with no event processing after the key, so a click put off to a later event would be
    // missed and fail here.
    EXPECT_EQ(std::count(form.events.begin(), form.events.end(), "Click"), 1);
    // A label's access key moves the focus to the control after it.
    QTest::keyClick(form.Go.Widget(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(form.ActiveControl(), &form.Entry);
    form.Unload();
}

// A menu title and a button that share the access key G, as the record
// window's "Colle&gamenti" and "Mer&ge".
class SharedKey : public Form {
public:
    // Merge and Links both claim the letter G. Each command logs its own name, so the events list
    // tells which of the two got the key.
    SharedKey() : Form("SharedKey") {
        Merge.SetCaption("Mer&ge");
        Merge.Move(100, 600, 1200, 400);
        Merge.OnClick = [this] { events.push_back("Merge"); };
        Links.SetCaption("Colle&gamenti");
        Holdings.SetCaption("&Posseduto");
        Holdings.OnClick = [this] { events.push_back("Holdings"); };
        Close.SetCaption("&Chiudi");
        Close.OnClick = [this] { events.push_back("Close"); };
        Entry.Move(100, 100, 2000, 300);
    }
    CommandButton Merge{*this, "Merge"};
    Menu Links{*this, "MnuLink"};
    // Having Links as its parent makes this an entry, and Links a title that opens a menu.
    // MnuClose has neither parent nor entries and so acts as a command in the bar.
    Menu Holdings{*this, "Holdings", &Links};
    Menu Close{*this, "MnuClose"};
    TextBox Entry{*this, "Entry"};
    std::vector<std::string> events;
};

TEST(FormEventsTest, AMenuTitleTakesTheAccessKeyItSharesWithAButton) {
    struct Case {
        const char* what;
        bool titleVisible;
        bool titleEnabled;
        bool menuOpens;
        std::vector<std::string> events;
    } cases[] = {
        {"the title opens its menu, the button stays", true, true, true, {}},
        {"a disabled title takes the key and does nothing", true, false, false, {}},
        {"a hidden title leaves the key to the button", false, true, false, {"Merge"}},
    };
    for (const Case& c : cases) {
        SharedKey form;
        // Visibility and enabling are set apart because they differ in effect: a hidden title
        // gives the key up, a disabled one still keeps it from the button.
        form.Links.SetVisible(c.titleVisible);
        form.Links.SetEnabled(c.titleEnabled);
        form.Show();
        QWidget* edit = form.Entry.Widget();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_G, Qt::AltModifier);
        QApplication::processEvents();
        QMenu* menu = form.Links.QtMenu();
        EXPECT_EQ(menu->isVisible(), c.menuOpens) << c.what;
        EXPECT_EQ(form.events, c.events) << c.what;
        // An open popup is put away before its form unloads, so it cannot take the keys of the
        // next case.
        menu->hide();
        form.Unload();
    }
    // A title without entries runs its command, as a menu bar's key does.
    SharedKey form;
    form.Show();
    form.Entry.Widget()->setFocus();
    QTest::keyClick(form.Entry.Widget(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(form.events, std::vector<std::string>{"Close"});
    form.Unload();
}

} // namespace

namespace {

// A dialog whose Activate lets pending events run, as windows that refresh
// themselves do.
class Busy : public Dialog {
public:
    // Runs queued events while Show is still under way, so a waiting key or timer can hide or
    // unload the form before the modal wait begins. The count comes first and so holds even if
    // that happens.
    void Form_Activate() override {
        ++activations;
        DoEvents();
    }
    int activations = 0;
};

TEST_F(FormTest, AModalShowReturnsAtOnceWhenTypeAheadHidesTheWindowDuringActivate) {
    struct Case {
        const char* what;
        std::function<void(Busy&)> queue;
        int result;
        bool loaded;
    } cases[] = {
        {"Esc typed ahead",
         [](Busy& f) {
             // Posted, not sent: the key waits in the queue until DoEvents runs in Form_Activate,
             // whereas QTest::keyClick would deliver it before Show. Qt owns a posted event and
             // deletes it, hence the plain new.
             QCoreApplication::postEvent(
                 f.Text1.Widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         },
         2, true},
        {"Enter typed ahead",
         [](Busy& f) {
             QCoreApplication::postEvent(
                 f.Text1.Widget(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
         },
         1, true},
        {"a queued click that unloads",
         [](Busy& f) { QTimer::singleShot(0, [&f] { f.Unload(); }); }, 0, false},
    };
    for (const Case& c : cases) {
        Busy form;
        c.queue(form);
        bool hung = false;
        // If Show(1) missed the early hide it would wait forever. After two seconds this timer
        // hides the form, so the test fails through hung instead of blocking the whole run.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            hung = true;
            form.Hide();
        });
        rescue.start(2000);
        form.Show(1);
        EXPECT_FALSE(hung) << c.what;
        EXPECT_EQ(form.activations, 1) << c.what;
        EXPECT_EQ(form.result, c.result) << c.what;
        EXPECT_FALSE(form.Visible()) << c.what;
        // Esc and Enter only hide the form through Finish, so it stays loaded; the queued Unload
        // takes it away and leaves result at 0.
        EXPECT_EQ(form.IsLoaded(), c.loaded) << c.what;
        EXPECT_FALSE(form.IsShownModal()) << c.what;
        // The window shows modally again afterwards.
        if (c.loaded) {
            QueueModalAction([](Form& shown) { static_cast<Busy&>(shown).Ok.Click(); });
            form.Show(1);
            EXPECT_EQ(form.result, 1) << c.what;
        }
    }
}

} // namespace

namespace {

// The first form dies inside its own click while it is the active one. Showing the next must not
// reach back to it, even though Busy runs events during activation.
TEST_F(FormTest, AWindowWhoseActivateRunsEventsMayFollowOneDestroyedWhileActive) {
    auto gone = std::make_unique<Dialog>();
    gone->Ok.OnClick = [&] { gone.reset(); };
    gone->Show();
    QTest::mouseClick(gone->Ok.Widget(), Qt::LeftButton);
    ASSERT_EQ(gone, nullptr);
    QApplication::processEvents();
    Busy next;
    next.Show();
    // No events are processed after Show, so a form shown without waiting has had its
    // Form_Activate by the time Show returns.
    EXPECT_EQ(next.activations, 1);
    EXPECT_TRUE(next.Visible());
    next.Unload();
}

} // namespace

namespace {

// A window that its own handlers close and let go of, as the record window
// of an acquisition's holdings does when a save ends it.
class SelfClosing : public Form {
public:
    SelfClosing() : Form("SelfClosing") {
        Move(0, 0, 3000, 2000);
        Go.Move(100, 100, 1200, 400);
        Go.SetCaption("&Vai");
        SetKeyPreview(true);
    }
    void Form_KeyDown(int& keyCode, int shift) override {
        (void)shift;
        // 116 is F5, the key the test sends. Other keys, or a form with no closeNow set, pass
        // through untouched.
        if (keyCode != 116 || !closeNow) return;
        // Called through a local copy, because the call lets go of the window that owns closeNow;
        // the function being run then does not depend on that member.
        const std::function<void()> close = closeNow;
        close();
        // What the handler does after the close still finds its window.
        keyCode = 0;
        // Writes to a member after the last outside reference is gone, which works only if the
        // window is kept alive until this handler returns.
        handled = true;
    }
    CommandButton Go{*this, "Go"};
    std::function<void()> closeNow;
    bool handled = false;
};

TEST(FormLifetimeTest, AWindowClosedByItsOwnHandlerIsFreedOnlyWhenTheHandlerReturns) {
    for (const bool byKey : {true, false}) {
        auto holder = std::make_shared<SelfClosing>();
        // Watches the window without keeping it alive. Alive inside the handler and expired right
        // after the event means that a reference is held for just the length of the handler.
        std::weak_ptr<Form> watch = holder;
        bool aliveInside = false;
        auto close = [&] {
            holder->Unload();
            holder.reset();
            aliveInside = !watch.expired();
        };
        holder->closeNow = close;
        holder->Go.OnClick = close;
        holder->Show();
        QApplication::processEvents();
        // Fetched beforehand, since holder is empty once the close has run.
        QWidget* target = byKey ? holder->Window() : holder->Go.Widget();
        if (byKey)
            QTest::keyClick(target, Qt::Key_F5);
        else
            QTest::mouseClick(target, Qt::LeftButton);
        EXPECT_TRUE(aliveInside) << (byKey ? "key" : "click");
        EXPECT_TRUE(watch.expired()) << (byKey ? "key" : "click");
        QApplication::processEvents();
    }
}

} // namespace

namespace {

// A window whose going away makes one of its controls fire, as the record
// window's grid does when the focus leaves a control being destroyed.
class Dying : public Form {
public:
    Dying() : Form("Dying") { Go.Move(100, 100, 1200, 400); }
    // The click comes from the destructor body, when Go still exists but the last shared reference
    // is already gone.
    ~Dying() override { Go.Click(); }
    CommandButton Go{*this, "Go"};
};

TEST(FormLifetimeTest, AWindowBeingFreedRunsNoHandler) {
    bool ran = false;
    auto window = std::make_shared<Dying>();
    window->Go.OnClick = [&ran] { ran = true; };
    window->Show();
    QApplication::processEvents();
    // Shows first that the handler is connected; otherwise ran staying false after the reset would
    // prove nothing.
    window->Go.Click();
    EXPECT_TRUE(ran) << "a living window runs its handlers";
    ran = false;
    window->Unload();
    window.reset();
    EXPECT_FALSE(ran);
    // A window no shared reference holds (made on the stack) still runs them.
    Dying plain;
    plain.Go.OnClick = [&ran] { ran = true; };
    plain.Go.Click();
    EXPECT_TRUE(ran);
    // The destructor clicks Go once more at the end of the scope; with the handler cleared that
    // click has nothing to run.
    plain.Go.OnClick = nullptr;
}

} // namespace

namespace {

// A form whose handlers fail the way a window's code can: with a raised error.
class Failing : public Form {
public:
    Failing() : Form("Failing") {
        Move(0, 0, 4800, 3000);
        SetKeyPreview(true);
        Text1.Move(300, 300, 3000, 330);
        Go.Move(300, 1200, 1200, 400);
        Go.SetCaption("&Vai");
        Go.OnClick = [this] {
            // Counted before the raise, so a click that fails is still counted.
            ++clicks;
            vb::Raise(5, "Go_Click");
        };
    }
    void Form_KeyDown(int& keyCode, int) override {
        if (keyCode == vk::F1 + 1) vb::Raise(91, "Form_KeyDown");
    }
    // Raises on every question, so this form never agrees to close; the test ends it with
    // ForceUnload.
    void Form_QueryUnload(int&, int) override { vb::Raise(13, "Form_QueryUnload"); }
    TextBox Text1{*this, "Text1"};
    CommandButton Go{*this, "Go"};
    int clicks = 0;
};

TEST(HandlerErrors, AnErrorThatEscapesAHandlerIsReportedAndTheProgramGoesOn) {
    std::vector<int> reported;
    // Rethrows the stored exception to sort it by type: a vb::Error gives its number, anything
    // else -1. The reporter is shared by the program and captures a local vector, so it is taken
    // off before the test ends.
    SetHandlerErrorReporter([&reported](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const vb::Error& e) {
            reported.push_back(e.Number());
        } catch (...) {
            reported.push_back(-1);
        }
    });
    Failing form;
    form.Show();
    ActivateWindow(form.Window());
    QApplication::processEvents();
    struct Case {
        const char* name;
        std::function<void()> act;
        int number;
    } cases[] = {
        {"a click", [&] { QTest::mouseClick(form.Go.Widget(), Qt::LeftButton); }, 5},
        {"a key", [&] { QTest::keyClick(form.Text1.Widget(), Qt::Key_F2); }, 91},
        {"a timer", [] { QTimer::singleShot(0, [] { vb::Raise(6, "Timer"); }); }, 6},
        {"a queued call",
         [] {
             // Throws a plain C++ exception outside any form's handler, which must reach the
             // reporter too and be logged as -1.
             QMetaObject::invokeMethod(
                 qApp, [] { throw std::runtime_error("guasto"); }, Qt::QueuedConnection);
         },
         -1},
        {"the close box", [&] { form.Window()->close(); }, 13},
    };
    for (const Case& c : cases) {
        reported.clear();
        c.act();
        // The timer and the queued call raise only once events run. The extra rounds also leave
        // time for a second report, which the exact comparison below would catch.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(reported, std::vector<int>{c.number}) << c.name;
        EXPECT_TRUE(form.IsLoaded()) << c.name;
    }
    // The window still answers.
    QTest::mouseClick(form.Go.Widget(), Qt::LeftButton);
    // One click from the first case and one just now: the errors in between did not stop the
    // button from working.
    EXPECT_EQ(form.clicks, 2);
    SetHandlerErrorReporter({});
    form.ForceUnload();
}

TEST(HandlerErrors, AWindowAlreadyUnloadedLetsTheQuitCloseIt) {
    // Qt's quit asks every window to close before it ends the loop: a form
    // that is gone must not refuse.
    Dialog gone;
    gone.Show();
    QApplication::processEvents();
    gone.Unload();
    QCloseEvent close;
    // Sent directly, so the answer can be read from the event itself. Unload leaves the Qt window
    // in place, and a close event starts out accepted, so it stays accepted unless the form
    // refuses.
    QApplication::sendEvent(gone.Window(), &close);
    EXPECT_TRUE(close.isAccepted());

    Dialog open;
    open.refuse = 1;
    open.Show();
    QApplication::processEvents();
    QCloseEvent asked;
    QApplication::sendEvent(open.Window(), &asked);
    EXPECT_FALSE(asked.isAccepted()) << "a loaded form answers for itself";
    EXPECT_TRUE(open.IsLoaded());
    // refuse is still 1, so an ordinary Unload would be turned down here.
    open.ForceUnload();
}

} // namespace
