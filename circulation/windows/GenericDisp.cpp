/*
 * Draws the shared information lines above a strip of buttons and hands back the key of the button
 * chosen. Form_Load prepares the window, the first Form_Resize after it builds the buttons through
 * Init, later ones only lay out and redraw, and Form_Unload gives the main window its state back.
 * Mouse and keyboard choices both end in ActionClick, which stores the result, hides the window
 * and then tells the owner. Errors of load and resize wait in m_failed until Form_Activate shows
 * them and unloads. With DeskCard set, the main window stays enabled and neither result nor
 * message goes out.
 */
#include "circulation/windows/GenericDisp.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/windows/ChildWindow.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/TextMeasuring.h"
#include "common/windows/WindowPlacement.h"
#include "data/definition/SupportRoutines.h"
#include "platform/forms/Keys.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

#include <QApplication>
#include <QPalette>
#include <cmath>
#include <vector>

namespace kora {

namespace {

// Kept in twips and divided by TwipsPerPixel at each use: at 15 twips to the pixel the strip is 28
// pixels high.
constexpr double ButtonStripTwips = 420;

forms::Font DesignFont(const char* name, double size) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = true;
    return f;
}

// The key of a button line: a missing or non-numeric number gives 0.
std::int16_t KeyOf(const std::string& number) {
    const std::string digits = vb::Trim(number);
    if (digits.empty() || !IsNumberText(digits)) return 0;
    const double value = vb::Val(digits);
    // Checked before the cast, because converting a double outside the 16-bit range is undefined;
    // 40000 gives 0.
    if (value < -32768 || value > 32767) return 0;
    return static_cast<std::int16_t>(value);
}

} // namespace

GenericDisp::GenericDisp() : forms::Form("GenericDisp") {
    SetBorderStyle(forms::BorderFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetKeyPreview(true);
    SetTag("NOTIZIA");
    SetFont(DesignFont("MS Sans Serif", 8.25));
    SetBackColor(
        forms::FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Window)));
    Move(0, 0, 8700, 5895);
    SetScaleMode(forms::ScalePixels);

    Picture1.SetBorderStyle(0);
    Picture1.SetBackColor(forms::White);
    Picture1.SetAutoRedraw(true);
    Picture1.SetScaleMode(forms::ScalePixels);
    Picture1.SetFont(DesignFont("Courier New", 9.75));
    PicButts.SetBorderStyle(0);
    PicButts.SetScaleMode(forms::ScalePixels);
    // In the strip's pixels: one row of buttons as high as the strip.
    ActionButt(0).Move(0, 0, 80, std::round(ButtonStripTwips / forms::TwipsPerPixel));
    // Element 0 is never a real button: it stays hidden, and Init loads the visible ones from
    // index 1 up.
    ActionButt(0).SetVisible(false);
    ActionButt.Wire(
        [this](forms::CommandButton& b) { b.OnClick = [this, &b] { ActionClick(b.Index()); }; });
}

void GenericDisp::Form_Load() {
    m_firstActivation = true;
    m_loadedOnce = true;
    try {
        // Read before BeginWait changes the pointer; Form_Unload needs to know whether a wait was
        // already running.
        m_loadPointer = kora::MousePointer(); // the screen's, not the window's
        if (forms::Form* main = MainWindow(); main && main != this && !DeskCard) {
            // The state is saved before disabling, so a main window that was already disabled is
            // not enabled at the end.
            m_mainEnabled = main->Enabled();
            main->SetEnabled(false);
        }
        if (DeskCard) SetControlBox(true);
        BeginWait();
        ScaleFontsToScreen(*this);
        // Scaling changes the window size; the flag keeps Form_Resize from building and drawing at
        // a size not yet final.
        m_resizing = true;
        ScaleFormToScreen(*this);
        m_resizing = false;
        if (!DeskCard) {
            CenterForm(*this);
            // The result stays 0 until a button or a close by the operator sets it.
            SetDialogResult(0);
        }
    } catch (...) {
        m_resizing = false;
        m_failed = true;
        ErrSaveCurrent("Load");
    }
}

void GenericDisp::Form_Resize() {
    try {
        // A load error goes to the handler below, which keeps the error already saved and ends the
        // wait.
        if (m_failed) ErrRaise();
        if (!m_loadedOnce || m_resizing || m_unloaded || WindowState() == forms::StateMinimized)
            return;
        m_resizing = true;
        if (!m_initDone) {
            m_initDone = true;
            Init();
        }
        const double strip = std::round(ButtonStripTwips / forms::TwipsPerPixel);
        PicButts.Move(0, ScaleHeight() - strip, ScaleWidth(), strip);
        Picture1.Move(0, 0, ScaleWidth(), std::max(0.0, ScaleHeight() - strip));
        forms::CommandButton* esc =
            m_escButton > 0 && ActionButt.Exists(m_escButton) ? &ActionButt(m_escButton) : nullptr;
        AllineButts(PicButts, esc);
        // The strip's position is read again after the buttons are laid out, so the picture ends
        // exactly where the strip begins.
        Picture1.Move(0, 0, ScaleWidth(), std::max(0.0, PicButts.Top()));
        // Comes after the final sizing, since the wrap width is taken from the picture.
        ShowLines();
        m_resizing = false;
        EndWait();
    } catch (...) {
        if (!m_failed) ErrSaveCurrent("Form_Resize");
        m_failed = true;
        m_resizing = false;
        IgnoreErrors([] { EndWait(); });
    }
}

void GenericDisp::Init() {
    try {
        // The desk's card has its lines only; the shared result text is not its own.
        const std::vector<std::string> lines =
            DeskCard ? std::vector<std::string>{"Scheda utente", "Chiudi\t27"}
                     : TextLines(ResultText());
        ActionButt(0).SetVisible(false);
        // Earlier buttons are removed from the top down, sparing element 0.
        for (int i = ActionButt.UBound(); i > 0; --i)
            if (ActionButt.Exists(i)) ActionButt.Unload(i);
        m_escButton = -1;
        int i = ActionButt.UBound() + 1;
        for (std::size_t n = 1; n < lines.size(); ++n, ++i) {
            const std::string& line = lines[n];
            const std::size_t tab = line.find('\t');
            const std::string label = line.substr(0, tab);
            const std::int16_t key =
                tab == std::string::npos ? std::int16_t{0} : KeyOf(line.substr(tab + 1));
            forms::CommandButton& b = ActionButt.Load(i);
            b.SetTabIndex(i);
            // The tag holds the key as decimal text: Form_KeyUp compares against it and
            // ActionClick turns it back into the result.
            b.SetTag(std::to_string(key));
            if (key == forms::vk::Escape) m_escButton = i;
            b.SetCaption(label + " " + KeyName(key));
            b.SetEnabled(true);
            b.SetVisible(true);
        }
        SetCaption(lines.empty() ? std::string() : lines.front());
    } catch (...) {
        ErrSaveCurrent("Init");
        ErrRaise();
        throw;
    }
}

void GenericDisp::ShowLines() {
    Picture1.Cls();
    Picture1.Print(std::string(), true);
    const double boxWidth = std::floor(Picture1.ScaleWidth());
    const double m = Picture1.TextWidth("M");
    // Leaves a margin based on the width of "M": a box of 570 with M = 8 gives width 558 and
    // indent 3.
    const int width = static_cast<int>(boxWidth + 2 - 2 * (m - 1));
    const int indent = static_cast<int>(std::floor((boxWidth - width) / 4));
    PictureBoxDevice device(Picture1);
    const BoundedArray<std::string>& lines = InfoLines();
    // Starts at 1 even when the array has an element 0, which is not printed.
    for (int n = std::max(1, lines.lowerBound); n <= lines.UpperBound(); ++n) {
        double x = 0;
        // A nonzero return ends the output, and the remaining lines are not drawn.
        if (PrintWrapped(lines[n], device, indent, width, x) != 0) break;
    }
    Picture1.Refresh();
}

void GenericDisp::Form_Activate() {
    // EventLock can hold back later activations but not the first, so an error saved during load
    // is still shown.
    if (EventLock && !m_firstActivation) return;
    if (m_failed) {
        // Cleared before the message, so an activation arriving while it is open does not show the
        // error twice.
        m_failed = false;
        ShowError(true);
        Unload();
        return;
    }
    BringToFront(*this);
    IgnoreErrors([this] { Picture1.SetFocus(); });
    m_firstActivation = false;
}

void GenericDisp::Form_KeyDown(int& keyCode, int shift) {
    (void)shift;
    m_lastKey = keyCode;
}

void GenericDisp::Form_KeyUp(int& keyCode, int shift) {
    // Only a key pressed in this window, and without Shift, Ctrl or Alt.
    const bool ours = keyCode == m_lastKey;
    m_lastKey = 0;
    // Key 0 is dropped here because buttons without a key carry the tag "0" and would match it.
    if (!ours || keyCode == 0) return;
    if (shift & (forms::ShiftMask | forms::CtrlMask | forms::AltMask)) return;
    const std::string tag = std::to_string(keyCode);
    // Relies on indexes without gaps, as Init loads them. If two buttons share a key, the lower
    // index answers.
    for (int i = 0; ActionButt.Exists(i); ++i) {
        if (ActionButt(i).Tag() == tag) {
            ActionButt(i).Click();
            return;
        }
    }
}

void GenericDisp::ActionClick(int index) {
    // The desk's card only goes away; the desk is not asked anything.
    if (DeskCard) {
        Hide();
        return;
    }
    // The result is set and the window hidden before the owner is told, so the owner can read the
    // result as soon as the message arrives.
    SetDialogResult(KeyOf(ActionButt(index).Tag()));
    Hide();
    TellOwner();
}

// An owner that is neither a ChildWindow nor a MainWindowHost gets no message.
void GenericDisp::TellOwner() {
    if (!m_father) return;
    if (auto* child = dynamic_cast<ChildWindow*>(m_father))
        child->LinkLabel("GENERICDISP");
    else if (auto* host = dynamic_cast<MainWindowHost*>(m_father))
        host->LinkLabel("GENERICDISP");
}

void GenericDisp::Form_QueryUnload(int& cancel, int unloadMode) {
    // Only an unload from code goes through; any other close is cancelled and becomes a hide,
    // which leaves the window object in place.
    if (unloadMode == forms::UnloadFromCode) return;
    cancel = 1;
    if (DeskCard) {
        Hide();
        return;
    }
    // A close by the operator is the Esc button.
    if (m_escButton > 0) SetDialogResult(forms::vk::Escape);
    Hide();
    TellOwner();
}

void GenericDisp::Form_Unload(int& cancel) {
    (void)cancel;
    // Makes any later Form_Resize return before it touches the controls.
    m_unloaded = true;
    IgnoreErrors([] { EndWait(); });
    // The main window gets back the state it had before, also when the
    // window opened during a wait, whose hourglass comes back too.
    if (m_loadPointer == PointerHourglass) IgnoreErrors([] { BeginWait(true); });
    // The same test as in Form_Load, so DeskCard must not change between load and unload, or the
    // main window could stay disabled.
    if (forms::Form* main = MainWindow(); main && main != this && !DeskCard)
        main->SetEnabled(m_mainEnabled);
    IgnoreErrors([this] { SetTopMost(*this, false); });
    m_father = nullptr;
}

} // namespace kora
