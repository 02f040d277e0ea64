/*
 * Puts up the hourglass and a message window while the program works, and takes both away again.
 * BeginWaitWindow sets the state of the working window and returns the old pointer, which goes
 * back to EndWaitWindow at the end; a pointer of 0 there means that the wait is over and the
 * windows are enabled again. ShowWaitMessageWindow works late-bound through the shared object,
 * whose ShowWait creates, fills, shows and closes one WaitFrm at a time. The remembered pointer
 * and the remembered disabled window tie these calls together, and EventLock keeps the form
 * handlers quiet while windows are being changed.
 */
#include "common/windows/WaitWindow.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/TextMeasuring.h"
#include "common/windows/WindowPlacement.h"
#include "platform/forms/Application.h"
#include "platform/forms/MdiForm.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Err.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace kora {

namespace {
// The screen pointer found when the wait message opened its window. It goes to the wait object
// with later calls, so that closing the message can put it back; 0 stands for a finished wait.
int g_rememberedPointer = 0;
// The window the hourglass disabled: EndWait enables it again even when
// another window, or none, is active by then.
forms::Form* g_disabledWindow = nullptr;
// Tells whether g_disabledWindow still points at a living form; the raw pointer must not be used
// once this has expired.
std::weak_ptr<bool> g_disabledAlive;

// Holds one window: a second call replaces the first, and EnableRememberedWindow then enables the
// later one.
void RememberDisabled(forms::Form& w) {
    g_disabledWindow = &w;
    g_disabledAlive = w.AliveToken();
}

// Both globals are cleared before the window is enabled, so a call that comes in meanwhile finds
// nothing left to do. A destroyed or unloaded window is skipped.
void EnableRememberedWindow() {
    forms::Form* w = g_disabledAlive.expired() ? nullptr : g_disabledWindow;
    g_disabledWindow = nullptr;
    g_disabledAlive.reset();
    if (w && w->IsLoaded()) w->SetEnabled(true);
}

forms::Font DesignFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

// The window the operator works in: the active one, or the main window for
// a child of the main window.
forms::Form* WorkingWindow() {
    // With no active window of this program the main window is taken. An MDI child is replaced by
    // the main window, so disabling it covers the whole frame. The result is null when the chosen
    // form is not loaded, and the callers test for that.
    forms::Form* active = forms::Form::FromWidget(QApplication::activeWindow());
    if (!active) active = MainWindow();
    if (active && active->MdiChild() && MainWindow()) active = MainWindow();
    if (active && !active->IsLoaded()) active = nullptr;
    return active;
}

// Used twice: as the caption of an untimed message, and in DoResize as the text when the label is
// empty.
const char* const kWaitCaption = "Attendere prego...";
} // namespace

// Returns a reference, so that the holder can be filled or reset from outside. The callers here
// copy the pointer first, which keeps the object alive during a call even if the holder is reset
// meanwhile.
std::shared_ptr<vb::Object>& SharedWaitObject() {
    static std::shared_ptr<vb::Object> object;
    return object;
}

int RememberedPointer() {
    return g_rememberedPointer;
}

int BeginWaitWindow(const std::optional<bool>& enabled, bool keepState) {
    if (forms::Form* w = WorkingWindow()) {
        // An explicit value wins; otherwise keepState leaves the window as it is, and without it
        // the window is disabled. For example, no value and keepState false gives false, and the
        // window is remembered for EndWaitWindow.
        bool e = enabled ? *enabled : (keepState ? w->Enabled() : false);
        w->SetEnabled(e);
        if (!e) RememberDisabled(*w);
        // Asks for visible windows only, so a main window that is still hidden is not shown by the
        // wait.
        if (w == MainWindow() && !w->Enabled()) SetTopMost(*w, true, true);
    }
    int previous = forms::Screen::MousePointer();
    forms::Screen::SetMousePointer(PointerHourglass);
    return previous;
}

void EndWaitWindow(int mousePointer) {
    // EventLock is put back to the value found here, not simply cleared, because the caller may
    // already be holding it.
    bool keep = EventLock;
    EventLock = true;
    try {
        if (forms::Form* w = WorkingWindow()) {
            // Any pointer other than 0 means that an outer wait goes on: the windows stay disabled
            // and the working window is remembered again.
            bool e = mousePointer == 0;
            if (forms::Form* main = MainWindow()) main->SetEnabled(e);
            w->SetEnabled(e);
            if (!e) RememberDisabled(*w);
            if (w->Enabled()) {
                // The last argument keeps the window shown; without it, leaving the top-most layer
                // would also hide the main window.
                if (forms::Form* main = MainWindow()) SetTopMost(*main, false, false, true);
                w->ZOrder(0);
            }
        }
        if (mousePointer == 0) {
            EnableRememberedWindow();
            // The wait is over: the main window no longer stays above a
            // dialog that opened meanwhile, and the dialog comes back on top.
            if (forms::Form* main = MainWindow(); main && IsTopMost(*main))
                SetTopMost(*main, false, false, true);
            if (QWidget* modal = QApplication::activeModalWidget()) modal->raise();
        }
    } catch (...) {
    }
    // A separate try block, so that the pointer is restored even when the window part above has
    // failed.
    try {
        forms::Screen::SetMousePointer(mousePointer);
        if (MainWindowHost* host = MainWindowServices())
            if (forms::Form* child = host->ActiveForm()) child->SetEnabled(mousePointer == 0);
        if (mousePointer == 0) {
            // This is the end of the wait: the message goes without putting
            // back the hourglass it found when it appeared.
            g_rememberedPointer = 0;
            // This closes a wait window that is still open. The object may run EndWait in turn and
            // arrive here once more, but by then it has dropped its form, WaitForm answers false
            // and the recursion stops.
            ShowWaitMessageWindow(std::nullopt, 0, true);
        }
    } catch (...) {
    }
    EventLock = keep;
    // Errors swallowed above must not stay in Err, where the caller would take them for its own.
    vb::Err().Clear();
}

void ShowWaitMessageWindow(const std::optional<std::string>& msg, int interval, bool keepPointer) {
    if (!keepPointer) g_rememberedPointer = 0;
    std::shared_ptr<vb::Object> object = SharedWaitObject();
    if (!object) return;
    try {
        // No message, or an empty one, means close. The object is called only if it has a window,
        // and it gets the remembered pointer to restore.
        if (!msg || msg->empty()) {
            if (com::invoke(object, "WaitForm", com::PropertyGet).ToBool()) {
                vb::Variant text{std::string()}, seconds{0},
                    pointer{static_cast<std::int16_t>(g_rememberedPointer)};
                std::vector<vb::Variant*> args{&text, &seconds, &pointer};
                com::invoke(object, "Wait", com::Method, args);
                SafeDoEvents();
            }
            return;
        }
        // The pointer is read only when the window is about to open. For a second message it would
        // already be the hourglass, and the original pointer would be lost.
        if (!com::invoke(object, "WaitForm", com::PropertyGet).ToBool())
            g_rememberedPointer = forms::Screen::MousePointer();
        vb::Variant text(*msg), seconds(interval),
            pointer(static_cast<std::int16_t>(g_rememberedPointer));
        std::vector<vb::Variant*> args{&text, &seconds, &pointer};
        com::invoke(object, "Wait", com::Method, args);
    } catch (const vb::Error& e) {
        // An automation failure: the object no longer answers.
        if (e.Number() < 0) SharedWaitObject().reset();
    } catch (...) {
    }
}

// ---------------------------------------------------------------- WaitFrm

WaitFrm::WaitFrm() : forms::Form("WaitFrm") {
    SetBorderStyle(forms::BorderFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetFont(DesignFont("MS Sans Serif", 8.25, true));
    Move(0, 0, 5190, 1920);
    // The message sits in a locked text box without border or tab stop: it looks like a label, but
    // its lines can be counted by CountTextLines.
    Label1.SetMultiLine(true);
    Label1.SetLocked(true);
    Label1.SetBorderStyle(0);
    Label1.SetBackColor(forms::LightGrey);
    Label1.SetFont(DesignFont("MS Sans Serif", 12, true));
    Label1.SetTabStop(false);
    Label1.Move(120, 120, 4800, 900);
    LabelFont.SetVisible(false);
    LabelFont.SetFont(DesignFont("Courier New", 9.75, true));
    LabelFont.SetAutoSize(true);
}

void WaitFrm::Form_Load() {
    // While this is set, errors in DoResize and DoActivate are saved but not shown; DoActivate
    // clears it at its end.
    m_loading = true;
    try {
        ScaleFontsToScreen(*this);
        if (m_noResize) ScaleFormToScreen(*this);
        CopyFont(*this, Label1);
        // Line height and character width carry two extra pixels, in twips. DoResize builds the
        // label height and the window margins from them, so they must be measured after the fonts
        // are scaled and copied.
        m_lineHeight = TextHeight("Ag") + 2 * forms::Screen::TwipsPerPixelY();
        m_charWidth = TextWidthOf(Label1, "W") + 2 * forms::Screen::TwipsPerPixelX();
        CenterForm(*this);
    } catch (...) {
        ErrSaveCurrent("Load");
    }
}

void WaitFrm::Form_Resize() {
    if (!EventLock) DoResize();
}

void WaitFrm::Form_Activate() {
    if (!EventLock) DoActivate();
}

// Fits the label to its text and the window to the label, then centres the window. The label is
// left hidden; DoActivate makes it visible again through PlaceInContainer, so it has to run
// afterwards.
void WaitFrm::DoResize() {
    if (m_noResize || WindowState() == forms::StateMinimized) return;
    try {
        ErrRaise();
        // Moving the form below can raise another resize; with the flag set, that nested call
        // returns at once.
        m_noResize = true;
        SetEnabled(false);
        Label1.SetVisible(false);
        if (Label1.Text().empty()) Label1.SetText(kWaitCaption);
        Label1.Move(0, 0);
        std::string text = Label1.Text();
        double width = 0;
        size_t start = 0;
        // Measures the text line by line and keeps the widest, with a W added as slack.
        // "Ab\r\nCdef" is measured as "AbW" and "CdefW"; an empty line still counts as one W.
        while (true) {
            size_t end = text.find("\r\n", start);
            std::string line =
                text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            width = Max(width, TextWidthOf(Label1, line + "W"));
            if (end == std::string::npos) break;
            start = end + 2;
        }
        // The width is set before the lines are counted, so that the count sees the box at its
        // final width.
        Label1.SetWidth(width);
        int lines = CountTextLines(Label1);
        // With 3 lines of 300 twips and 15 twips per pixel the height is 3 * 300 + 2 * 15 = 930,
        // limited to what the screen has below the label's top.
        Label1.SetHeight(std::min(lines * m_lineHeight + 2 * forms::Screen::TwipsPerPixelY(),
                                  forms::Screen::Height() - Label1.Top()));
        // The part of the window outside its client area. It is added in both directions, with
        // four characters of margin across and four lines down.
        double frame = Height() - ScaleHeight();
        Move(Left(), Top(), Label1.Width() + frame + 4 * m_charWidth,
             Label1.Height() + frame + 4 * m_lineHeight);
        CenterForm(*this);
    } catch (...) {
        ErrSaveCurrent("Resize");
        if (!m_loading) ShowError(true);
    }
    m_noResize = false;
    SetEnabled(true);
}

// Brings the window to the front, puts it on the top-most layer and centres the label. It ends the
// loading phase whether it succeeds or not.
void WaitFrm::DoActivate() {
    try {
        ErrRaise();
        SetEnabled(true);
        ZOrder(0);
        SafeDoEvents();
        SetTopMost(*this, true);
        PlaceInContainer(Label1, 0);
        m_loading = false;
    } catch (...) {
        ErrSaveCurrent("Activate");
        if (!m_loading) ShowError(true);
        m_loading = false;
    }
}

void WaitFrm::Form_Unload(int& cancel) {
    (void)cancel;
    try {
        // Leaves the top-most layer without hiding, since the window is being unloaded anyway.
        SetTopMost(*this, false, false, true);
    } catch (...) {
    }
}

// ---------------------------------------------------------------- Wait

namespace waitobj {

Wait::Wait() {
    // Arguments come by position and may be absent or missing: the text is then empty and the
    // interval 0. Whether the pointer was given is passed on as a null or non-null address, since
    // 0 is itself a valid pointer.
    Define("Wait", com::Method, [this](std::vector<vb::Variant*>& args) {
        std::string msg =
            args.size() > 0 && !args[0]->IsMissing() ? args[0]->ToString() : std::string();
        int interval = args.size() > 1 && !args[1]->IsMissing() ? args[1]->ToLong() : 0;
        bool given = args.size() > 2 && !args[2]->IsMissing();
        int pointer = given ? args[2]->ToInt() : 0;
        ShowWait(msg, interval, given ? &pointer : nullptr);
        // The caller's own variant is overwritten, which makes the third argument an in-out one.
        if (given) *args[2] = vb::Variant(static_cast<std::int16_t>(pointer));
        return vb::Variant();
    });
    Define("WaitForm", com::PropertyGet,
           [this](std::vector<vb::Variant*>&) { return vb::Variant(WaitForm()); });
    // One handler serves reading and writing: any argument means a write, with the new value last.
    // A read without a window answers an empty Variant, which differs from an empty caption.
    Define("Caption", com::PropertyGet | com::PropertyLet, [this](std::vector<vb::Variant*>& args) {
        if (!args.empty()) {
            SetCaption(args.back()->ToString());
            return vb::Variant();
        }
        std::optional<std::string> c = Caption();
        return c ? vb::Variant(*c) : vb::Variant();
    });
}

Wait::~Wait() {
    if (m_form) CloseForm(m_form, true);
}

std::optional<std::string> Wait::Caption() const {
    if (!m_form) return std::nullopt;
    return m_form->Caption();
}

// Without a window there is nothing to caption; with one, its caption changes.
void Wait::SetCaption(const std::string& caption) {
    if (m_form) m_form->SetCaption(caption);
}

// An untimed message stays open and returns the pointer to restore later. A timed message, a
// failed show and an empty text all run on to the end, where the window is closed and EndWait gets
// the pointer.
void Wait::ShowWait(const std::string& msg, int interval, int* mousePointer) {
    int pointer = mousePointer ? *mousePointer : 0;
    if (!msg.empty()) {
        if (!m_form) m_form = std::make_shared<WaitFrm>();
        auto* frm = static_cast<WaitFrm*>(m_form.get());
        // Holds off DoResize while text and caption change; it is released before the window is
        // shown.
        frm->SetNoResize(true);
        if (interval > 0) {
            int previous = BeginWait();
            if (!mousePointer) pointer = previous;
            frm->Label1.SetText(msg);
            frm->SetCaption(std::string());
        } else {
            // Without a pointer from the caller, the one found by BeginWait is used. A caller that
            // passes the hourglass skips BeginWait; with any other pointer the result of BeginWait
            // is dropped, because the caller's value is the one to restore.
            if (!mousePointer)
                pointer = BeginWait();
            else if (pointer != PointerHourglass)
                BeginWait();
            frm->Label1.SetText(msg);
            frm->SetCaption(kWaitCaption);
        }
        frm->SetNoResize(false);
        bool shown = false;
        // Keeps Form_Resize and Form_Activate idle during Show, so that the direct calls below do
        // their work once and in this order.
        EventLock = true;
        try {
            ErrClear(true);
            frm->Show();
            SafeDoEvents();
            // The form's handlers catch their own errors and save them, so nothing is thrown out
            // of Show itself; hence a check after each step.
            ErrRaise();
            frm->DoResize();
            ErrRaise();
            frm->DoActivate();
            ErrRaise();
            EventLock = false;
            shown = true;
        } catch (...) {
            vb::Err().CaptureCurrent();
            ShowError(false);
            EventLock = false;
        }
        if (shown && interval <= 0) {
            if (mousePointer) *mousePointer = pointer;
            return;
        }
        if (shown && interval > 0) {
            // A timed message blocks the thread; no event is handled meanwhile.
            RetryDeadline deadline;
            // The interval is in seconds: 2 gives a deadline of 2000 ms, tested about every 5 ms.
            while (!deadline.Expired(static_cast<std::uint32_t>(interval) * 1000u))
                vb::Sleep(5);
        }
    }
    if (m_form) CloseForm(m_form, true);
    // The form must be gone before EndWait runs, because WaitForm reports its presence and a call
    // coming back through EndWait relies on that.
    m_form.reset();
    if (mousePointer) *mousePointer = pointer;
    EndWait(pointer);
}

} // namespace waitobj

} // namespace kora
