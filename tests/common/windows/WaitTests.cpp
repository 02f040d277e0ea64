// The hourglass and the wait window: how BeginWait, EndWait and the wait
// message nest.
#include "WindowsFixture.h"

#include "common/windows/WaitWindow.h"

#include <chrono>

namespace kora::test {
namespace {

// The wait object is held twice, by SharedWaitObject and by the member, so a test can look at its
// window directly and still question it after the shared one is dropped.
class WaitTest : public WindowsTest {
protected:
    void SetUp() override {
        WindowsTest::SetUp();
        SetMainWindow(&main);
        main.Show();
        QApplication::processEvents();
        wait = std::make_shared<waitobj::Wait>();
        SharedWaitObject() = wait;
    }
    void TearDown() override {
        // Both holders let go of the wait object before the main window is unloaded. The base
        // TearDown comes last and clears the main window pointer while the member is still alive.
        SharedWaitObject().reset();
        wait.reset();
        main.Unload();
        WindowsTest::TearDown();
    }
    TestMain main;
    std::shared_ptr<waitobj::Wait> wait;
};

TEST_F(WaitTest, TheMessageGoesWithEndWaitAndTheRememberedPointerDecides) {
    struct Step {
        enum Kind { Begin, BeginEnabled, Message, End } kind;
        const char* text;
    };
    // Each row runs its steps from a state without any wait and then compares the window, the
    // pointer (11 is the hourglass, 0 the default) and the main window. The last row shows that a
    // message alone also starts a wait: it sets the hourglass and disables the main window.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool windowAfter;
        int pointerAfter;
        bool mainEnabledAfter;
    } cases[] = {
        {"message, end", {{Step::Message, "Attendere"}, {Step::End, ""}}, false, 0, true},
        // The message remembered the hourglass, but the end of the wait
        // ends it: no hourglass and no disabled window after the last EndWait.
        {"begin, message, end",
         {{Step::Begin, ""}, {Step::Message, "Stampa in corso..."}, {Step::End, ""}},
         false,
         0,
         true},
        {"begin, message, end, end",
         {{Step::Begin, ""}, {Step::Message, "Stampa"}, {Step::End, ""}, {Step::End, ""}},
         false,
         0,
         true},
        // A second message resets the remembered pointer.
        {"begin, message, message, end",
         {{Step::Begin, ""}, {Step::Message, "Uno"}, {Step::Message, "Due"}, {Step::End, ""}},
         false,
         0,
         true},
        {"begin enabled", {{Step::BeginEnabled, ""}}, false, 11, true},
        {"begin", {{Step::Begin, ""}}, false, 11, false},
        {"message stays", {{Step::Message, "Attendere"}}, true, 11, false},
    };
    for (const Case& c : cases) {
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Begin:
                BeginWait();
                break;
            case Step::BeginEnabled:
                // With true the hourglass shows but the main window stays enabled.
                BeginWait(true);
                break;
            case Step::Message:
                ShowWaitMessage(std::string(s.text));
                EXPECT_TRUE(WaitForm()) << c.name;
                EXPECT_EQ(wait->Window()->Label1.Text(), s.text) << c.name;
                // The caption is optional; "?" stands in when there is none, so the comparison
                // fails with a readable value.
                EXPECT_EQ(WaitCaption().value_or("?"), "Attendere prego...") << c.name;
                break;
            case Step::End:
                EndWait();
                break;
            }
        }
        EXPECT_EQ(WaitForm(), c.windowAfter) << c.name;
        EXPECT_EQ(forms::Screen::MousePointer(), c.pointerAfter) << c.name;
        EXPECT_EQ(main.Enabled(), c.mainEnabledAfter) << c.name;
        // Some rows end with a wait still open, so it is closed here before the next row. For the
        // rows already finished these are surplus calls, which must leave the pointer at 0 and the
        // event lock off.
        EndWait();
        EndWait();
        EXPECT_FALSE(WaitForm());
        EXPECT_EQ(forms::Screen::MousePointer(), 0);
        EXPECT_FALSE(EventLock);
    }
}

TEST_F(WaitTest, NestedWaitsEndWithTheOuterEndWaitOnly) {
    struct Case {
        const char* name;
        bool messageOutside; // a wait message shown under the outer wait
        bool messageInside;  // one shown under the inner wait
    } cases[] = {
        {"two waits", false, false},
        {"a message under the outer wait", true, false},
        {"a message under the inner wait", false, true},
        {"a message under each", true, true},
    };
    for (const Case& c : cases) {
        // BeginWait returns the pointer it found, and EndWait takes that value to decide what to
        // go back to. The outer call finds 0 and the inner one 11, so EndWait(11) leaves the
        // hourglass and the disabled window, and only EndWait(0) ends everything. Messages shown
        // in between must not change this.
        int outer = BeginWait();
        if (c.messageOutside) ShowWaitMessage(std::string("Stampa in corso..."));
        int inner = BeginWait();
        if (c.messageInside) ShowWaitMessage(std::string("Attendere..."));
        EXPECT_EQ(outer, 0) << c.name;
        EXPECT_EQ(inner, 11) << c.name;
        EndWait(inner);
        EXPECT_EQ(forms::Screen::MousePointer(), 11) << c.name << ": the outer wait goes on";
        EXPECT_FALSE(main.Enabled()) << c.name;
        EndWait(outer);
        EXPECT_EQ(forms::Screen::MousePointer(), 0) << c.name;
        EXPECT_TRUE(main.Enabled()) << c.name;
        EXPECT_FALSE(WaitForm()) << c.name;
        EXPECT_FALSE(EventLock) << c.name;
    }
}

TEST_F(WaitTest, ATimedMessageShowsForItsSecondsThenClosesAndPutsThePointerBack) {
    auto start = std::chrono::steady_clock::now();
    Wait("Copia in corso", 1);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The call blocks for the one second asked for; the limit of 0.9 leaves room for timer
    // tolerance.
    EXPECT_GE(seconds, 0.9);
    EXPECT_FALSE(WaitForm());
    EXPECT_EQ(forms::Screen::MousePointer(), 0);
    BeginWait();
    // The pointer to put back is handed in, so the timed message closes without ending the
    // hourglass of the wait around it.
    int pointer = 11;
    Wait("Copia", 1, &pointer);
    EXPECT_EQ(forms::Screen::MousePointer(), 11);
    EndWait();
}

TEST_F(WaitTest, AnEmptyTextInTheWindowShowsThePleaseWaitMessage) {
    // No text is set here, so the label has to supply the standard message by itself, and the
    // window must be wider than the label.
    WaitFrm frm;
    frm.Show();
    frm.DoResize();
    EXPECT_EQ(frm.Label1.Text(), "Attendere prego...");
    EXPECT_GT(frm.Width(), frm.Label1.Width());
    frm.Unload();
}

TEST_F(WaitTest, WithoutASharedObjectWaitMessagesDoNothing) {
    // Only the shared holder is emptied. The member still has the object, which lets the test see
    // that no window was opened on it either.
    SharedWaitObject().reset();
    ShowWaitMessage(std::string("Attendere"));
    EXPECT_FALSE(WaitForm());
    EXPECT_FALSE(wait->WaitForm());
    EXPECT_EQ(forms::Screen::MousePointer(), 0);
}

TEST_F(WaitTest, MessageBoxesEndTheWaitWhileShownAndRestoreTheHourglass) {
    BeginWait();
    ShowWaitMessage(std::string("Elaborazione"));
    // Both start with values the test does not accept, so it also fails if the action on the box
    // never runs.
    bool waitShownDuringBox = true;
    int pointerDuringBox = -1;
    // The action has to be queued first, because ShowMessage does not return while the box is
    // open. Hiding the form inside the action is what lets it go on.
    WhenModal([&](forms::Form& f) {
        waitShownDuringBox = WaitForm();
        pointerDuringBox = forms::Screen::MousePointer();
        f.Hide();
    });
    ShowMessage("Fatto", 64);
    EXPECT_FALSE(waitShownDuringBox);
    EXPECT_EQ(pointerDuringBox, 0);
    EXPECT_EQ(forms::Screen::MousePointer(), 11);
    EndWait();
}

TEST_F(WaitTest, EndWaitEnablesAgainTheWindowThatBeginWaitDisabledWhenNoWindowIsActive) {
    struct Case {
        const char* name;
        bool message;
        bool mainWindow;
    } cases[] = {
        {"begin, message, end, end", true, true},
        {"begin, message, end, end without a main window", true, false},
        {"begin, end", false, true},
        {"begin, end without a main window", false, false},
    };
    for (const Case& c : cases) {
        SetMainWindow(c.mainWindow ? &main : nullptr);
        // A second window that becomes the active one, so it is the window BeginWait disables,
        // whether or not a main window is set.
        TestMain desk;
        desk.SetCaption("Banco");
        desk.Show();
        QApplication::processEvents();
        ASSERT_EQ(forms::Screen::ActiveForm(), &desk) << c.name;
        BeginWait();
        EXPECT_FALSE(desk.Enabled()) << c.name;
        if (c.message) {
            ShowWaitMessage(std::string("Prestito in corso..."));
            EndWait();
        }
        // Another program in front, or no window manager: no window is active.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(nullptr);
        QT_WARNING_POP
        EndWait();
        // No window was active at the last EndWait, so the active form could not say what to
        // enable. The window disabled at the start has to be remembered, otherwise desk would stay
        // disabled.
        EXPECT_TRUE(desk.Enabled()) << c.name;
        EXPECT_TRUE(main.Enabled()) << c.name;
        EXPECT_FALSE(WaitForm()) << c.name;
        EXPECT_EQ(forms::Screen::MousePointer(), 0) << c.name;
        desk.Unload();
    }
}

// An outside wait object that no longer answers.
class DeadObject : public vb::Object {
public:
    // The number is above the largest signed 32 bit value, hence the cast. The escape \xE8 ends at
    // the blank after it; a hex digit in that place would be read as part of it.
    vb::Variant Invoke(const std::string&, int, std::vector<vb::Variant*>&) override {
        throw vb::Error(static_cast<std::int32_t>(0x800706BA), "WaitObj.Wait",
                        "Il server RPC non \xE8 disponibile");
    }
};

TEST_F(WaitTest, AnObjectThatNoLongerAnswersIsDroppedForGood) {
    SharedWaitObject() = std::make_shared<DeadObject>();
    // The error must not reach the caller. It empties the shared pointer, so the second message
    // takes the same path as with no object at all.
    ShowWaitMessage(std::string("Attendere"));
    EXPECT_EQ(SharedWaitObject(), nullptr);
    ShowWaitMessage(std::string("Attendere"));
    EXPECT_FALSE(WaitForm());
}

} // namespace
} // namespace kora::test
