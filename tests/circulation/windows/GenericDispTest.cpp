// The generic display and the prompts on it, driven by keys and clicks
// through the event loop.
#include "circulation/windows/GenericDisp.h"
#include "circulation/windows/LoanPromptWindows.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/MainWindow.h"
#include "data/definition/SupportRoutines.h"
#include "platform/forms/Application.h"
#include "platform/vb/Err.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

namespace kora {
namespace {

namespace fs = std::filesystem;

// A window that owns a prompt and hears its verbs.
class OwnerForm : public forms::Form, public MainWindowHost {
public:
    OwnerForm() : forms::Form("OwnerForm") {}
    forms::Label* LabelFont() override { return nullptr; }
    void LinkLabel(const std::string& verb) override { verbs.push_back(verb); }
    std::vector<std::string> verbs;
};

// The wait window as the prompts see it: its caption is the message shown.
class WaitBackend : public DefaultDialogBackend {
public:
    // Shows no window. Every call is logged in shown, with "" for a missing message, while text
    // holds the caption now up. A missing or empty message hides the window, so WaitForm then
    // answers false.
    void ShowWaitMessage(const std::optional<std::string>& msg, int, bool) override {
        shown.push_back(msg.value_or(""));
        text = msg && !msg->empty() ? msg : std::nullopt;
    }
    bool WaitForm() override { return text.has_value(); }
    std::optional<std::string> WaitCaption() override { return text; }
    std::optional<std::string> text;
    std::vector<std::string> shown;
};

// The info lines, the button text, the dialog result and the main window are shared by the whole
// process, so they are cleared around each test.
class GenericDispTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        vb::Err().Clear();
        SetInfoLine(0, {});
        TakeDialogResult();
        main.Show();
        SetMainWindow(&main);
    }
    void TearDown() override {
        forms::ClearModalHooks();
        // Taken out of its role before it is unloaded, so that nothing finds a main window that is
        // closing.
        SetMainWindow(nullptr);
        main.ForceUnload();
        // A test's WaitBackend is a local and already gone here; the hook must not carry it into
        // the next test.
        DialogBackendHook().Reset();
        // Ends the wait that a test began and left open.
        EndWait();
        SetInfoLine(0, {});
        ResultText().clear();
        TakeDialogResult();
    }
    static void Screenshot(forms::Form& form, const std::string& name) {
        const fs::path folder = fs::path(KORA_BINARY_DIR) / "screenshots";
        fs::create_directories(folder);
        form.Window()->grab().save(QString::fromStdString((folder / name).string()));
    }
    // Opens a display with the given button text, without waiting.
    std::unique_ptr<GenericDisp> Open(const std::string& text) {
        // The display takes its layout from this text: the caption on the first line, then a line
        // for each button with its label, a tab and its key code. It is set before the form is
        // built.
        ResultText() = text;
        auto form = std::make_unique<GenericDisp>();
        form->Show();
        // Keys go to the active window, so the display is activated and the pending events are
        // handled before a test presses anything.
        forms::ActivateWindow(form->Window());
        QApplication::processEvents();
        return form;
    }
    static void Key(GenericDisp& form, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(form.Window(), key, mods);
    }
    static std::vector<std::string> Captions(GenericDisp& form) {
        std::vector<std::string> out;
        for (int i = 1; form.ActionButt.Exists(i); ++i)
            out.push_back(form.ActionButt(i).Caption());
        return out;
    }

    OwnerForm main;
};

TEST_F(GenericDispTest, CaptionButtonsAndTheEscapeKey) {
    SetInfoLine(1, "Autore    : Manzoni");
    SetInfoLine(2, "Titolo    : I promessi sposi, una riga lunga che la finestra deve andare a "
                   "capo per mostrarla tutta nella sua larghezza");
    // 27 is the code of Esc, which the button adds to its label in brackets.
    auto form = Open("Solleciti\r\nNon Sollecitato\t27\r\n");
    EXPECT_EQ(form->Caption(), "Solleciti");
    EXPECT_EQ(Captions(*form), (std::vector<std::string>{"Non Sollecitato [Esc]"}));
    EXPECT_FALSE(form->ActionButt(0).Visible());
    const forms::CommandButton& esc = form->ActionButt(1);
    // Compared within one unit, since the positions are rounded.
    EXPECT_NEAR(esc.Left() + esc.Width(), form->PicButts.ScaleWidth(), 1) << "at the right end";
    EXPECT_FALSE(main.Enabled()) << "the main window waits while the display is up";
    Screenshot(*form, "generic-display.png");
    Key(*form, Qt::Key_Escape);
    EXPECT_EQ(TakeDialogResult(), 27);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->IsLoaded()) << "hidden, the caller closes it";
    form->Unload();
    EXPECT_TRUE(main.Enabled());
}

TEST_F(GenericDispTest, KeysChooseOnlyTheirOwnButtons) {
    auto form = Open("Prova\r\nAvvisato\t113\r\nAltro\t65\r\nNessuno\tx\r\n");
    // 113 is F2 and is named on the button. 65 gets no key name, only the space after the label,
    // and the "x", not being a number, ends up as tag 0.
    EXPECT_EQ(Captions(*form), (std::vector<std::string>{"Avvisato [F2]", "Altro ", "Nessuno "}));
    EXPECT_EQ(form->ActionButt(3).Tag(), "0");
    struct Case {
        const char* what;
        std::function<void()> act;
        int result;
    } cases[] = {
        {"Shift+F2", [&] { Key(*form, Qt::Key_F2, Qt::ShiftModifier); }, 0},
        {"a release without its press", [&] { QTest::keyRelease(form->Window(), Qt::Key_F2); }, 0},
        {"a key without a button", [&] { Key(*form, Qt::Key_F7); }, 0},
        {"F2", [&] { Key(*form, Qt::Key_F2); }, 113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Shown again for each case, so that every one starts from an open display. A result of 0
        // means nothing was chosen and the display must stay up; F2 records 113 and hides it.
        form->Show();
        c.act();
        EXPECT_EQ(TakeDialogResult(), c.result);
        EXPECT_EQ(form->Visible(), c.result == 0);
    }
    form->Unload();
}

TEST_F(GenericDispTest, AClickTellsTheOwnerAndAnOperatorCloseIsEscape) {
    auto form = Open("Avviso prenotazioni\r\nAvvisato\t113\r\nNon avvisato\t27\r\n");
    form->SetFatherForm(&main);
    // A click records the same code as the button's key, and the father form hears of it through
    // LinkLabel.
    QTest::mouseClick(form->ActionButt(1).Widget(), Qt::LeftButton);
    EXPECT_EQ(TakeDialogResult(), 113);
    EXPECT_EQ(main.verbs, (std::vector<std::string>{"GENERICDISP"}));
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(form->IsLoaded());
    // The window's own close is refused and answers as the Esc button.
    form->Show();
    // False means the window was not unloaded: the operator's close is turned into the answer 27,
    // with a second verb to the owner. The plain Unload below does close it and lets go of the
    // father form.
    EXPECT_FALSE(form->Unload(forms::UnloadFromControlMenu));
    EXPECT_EQ(TakeDialogResult(), 27);
    EXPECT_EQ(main.verbs.size(), 2u);
    EXPECT_TRUE(form->Unload());
    EXPECT_EQ(form->FatherForm(), nullptr);
}

TEST_F(GenericDispTest, WithoutLinesThePictureStaysBlank) {
    auto form = Open("Vuoto\r\nChiudi\t27\r\n");
    const QImage& image = form->Picture1.Image();
    ASSERT_FALSE(image.isNull());
    // The corner gives the colour every other pixel must have, so any line drawn on the picture
    // would show up as a difference.
    const QRgb white = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), white) << x << "," << y;
    form->Unload();
}

TEST_F(GenericDispTest, OpenedDuringAWaitGivesTheMainWindowBackWithTheHourglass) {
    BeginWait();
    // Enabled by hand during the wait, so that the false checked below can only come from opening
    // the display.
    main.SetEnabled(true);
    ASSERT_EQ(MousePointer(), PointerHourglass);
    auto form = Open("Attesa\r\nChiudi\t27\r\n");
    EXPECT_FALSE(main.Enabled());
    form->Unload();
    EXPECT_TRUE(main.Enabled());
    EXPECT_EQ(MousePointer(), PointerHourglass) << "the outer wait goes on";
}

TEST_F(GenericDispTest, ReservationPromptModalAndWithoutWaiting) {
    WaitBackend waits;
    DialogBackendHook().Install(ServiceOf<DialogBackend>(waits));
    ShowWaitMessage("Stampa in corso");
    std::vector<std::string> captions;
    forms::QueueModalAction([&](forms::Form& f) {
        auto& prompt = dynamic_cast<GenericDisp&>(f);
        captions = Captions(prompt);
        Screenshot(prompt, "reservation-prompt.png");
        QTest::keyClick(prompt.Window(), Qt::Key_Escape);
    });
    // One argument gives the modal form: the call returns the key itself, and the display is
    // already closed. The button to cancel the reservation is missing unless the second argument
    // is true.
    EXPECT_EQ(ReservationPrompt(true), 27);
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Avvisato [F2]", "Stampa [F5]", "Non avvisato [Esc]"}));
    EXPECT_EQ(OpenReservationPrompt(), nullptr);
    // The caption is remembered and put back: the first entry is the test's own message, the empty
    // one hides it for the prompt, and the last restores it.
    EXPECT_EQ(waits.shown, (std::vector<std::string>{"Stampa in corso", "", "Stampa in corso"}))
        << "hidden while the prompt is up, then back";

    // With an owner: no wait; the owner hears the key, the close collects it.
    EXPECT_EQ(ReservationPrompt(true, true, OwnerOf(main)), 0);
    GenericDisp* open = OpenReservationPrompt();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(Captions(*open).size(), 4u);
    EXPECT_EQ(Captions(*open)[2], "Annulla pren. [F9]");
    QTest::keyClick(open->Window(), Qt::Key_F9);
    EXPECT_EQ(main.verbs, (std::vector<std::string>{"GENERICDISP"}));
    // Called with false it closes the open prompt and returns the key pressed on it. Function keys
    // count from 112 for F1, so F9 is 120.
    EXPECT_EQ(ReservationPrompt(false), 120);
    EXPECT_EQ(OpenReservationPrompt(), nullptr);
    EXPECT_EQ(ReservationPrompt(false), 0) << "nothing open";
}

TEST_F(GenericDispTest, ReminderPromptButtons) {
    std::vector<std::string> captions;
    std::string caption;
    forms::QueueModalAction([&](forms::Form& f) {
        auto& prompt = dynamic_cast<GenericDisp&>(f);
        captions = Captions(prompt);
        caption = prompt.Caption();
        Screenshot(prompt, "reminder-prompt.png");
        QTest::keyClick(prompt.Window(), Qt::Key_F6);
    });
    // F6 is 117, five after F1 at 112. The prompt only reports the key; the caller has to act on
    // it.
    EXPECT_EQ(ReminderPrompt(true), 117);
    EXPECT_EQ(caption, "Solleciti");
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Non Sollecitato [Esc]", "Sollecitato [F2]",
                                        "Stampa lettera [F5]", "Stampa e sollecita [F6]"}));
}

} // namespace
} // namespace kora
