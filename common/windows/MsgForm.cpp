/*
 * Shows a modal message box and returns the code of the button chosen. ShowMessageWindow joins
 * caption and text with a bar in ResultText and puts the flag word in DialogResult; Layout takes
 * them from there, and ButtonClick replaces the flags with the answer. Loading scales the box, the
 * next resize fits its size to the text, and activation focuses the default button. Both results
 * are shared, so nothing else may write to them between ShowMessageWindow and Layout.
 */
#include "common/windows/MsgForm.h"

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/DialogParts.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/TextMeasuring.h"
#include "common/windows/WindowPlacement.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace kora {

namespace {
forms::Font DesignFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}
} // namespace

MsgForm::MsgForm() : forms::Form("MsgForm") {
    SetBorderStyle(forms::BorderFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetFont(DesignFont("MS Sans Serif", 8.25, true));
    SetKeyPreview(true);
    Move(0, 0, 5190, 2985);

    Label1.SetMultiLine(true);
    Label1.SetLocked(true);
    Label1.SetBorderStyle(0);
    Label1.SetBackColor(forms::LightGrey);
    Label1.SetFont(DesignFont("MS Sans Serif", 9.75, true));
    Label1.SetTabStop(false);
    Label1.Move(900, 210, 3555, 1335);

    Picture1.SetBorderStyle(0);
    Picture1.SetAutoSize(true);
    Picture1.SetBackColor(
        forms::FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Base)));
    Picture1.Move(240, 210, 675, 585);

    forms::CommandButton& ok = Command1(0);
    ok.SetCaption("&OK");
    ok.SetTag("OK");
    ok.Move(2010, 1800, 1275, 495);
    ok.SetBackColor(forms::LightGrey);
    Command1.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] { ButtonClick(b.Index()); };
        b.OnGotFocus = [this, &b] { m_lastFocus = b.Index(); };
    });

    m_labelFont.SetVisible(false);
    m_labelFont.SetFont(DesignFont("Courier New", 9.75, true));
    m_labelFont.SetAutoSize(true);
}

MsgForm::~MsgForm() {
    if (MainWindow() == this) SetMainWindow(nullptr);
}

// Counts from button 0 up to the first missing or hidden one, so the visible buttons must be
// numbered without gaps. The arrow keys wrap by this number.
int MsgForm::ButtonCount() const {
    int n = 0;
    for (int i = 0; Command1.Exists(i) && Command1(i).Visible(); ++i)
        ++n;
    return n;
}

void MsgForm::Form_Load() {
    SetEnabled(false);
    ScaleFontsToScreen(*this);
    // The flag is still true here, which keeps resizes caused by the scaling away from Layout.
    if (m_inLayout) {
        ScaleFormToScreen(*this);
        m_inLayout = false;
    }
    CenterForm(*this);
    SetKeyPreview(true);
    CopyFont(*this, Label1);
    m_lineHeight = std::round(TextHeight("Ag") + 2 * forms::Screen::TwipsPerPixelY());
    // Makes the measuring label reachable when there is no main window; Form_Unload and the
    // destructor take the reference back, so it cannot outlive the box.
    if (!MainWindow()) SetMainWindow(this);
}

// Layout runs once, because m_inLayout stays true afterwards and so also stops the resizes that
// Layout itself causes.
void MsgForm::Form_Resize() {
    if (m_inLayout || WindowState() == forms::StateMinimized) return;
    m_inLayout = true;
    try {
        Layout();
    } catch (...) {
        // The rest of the layout is skipped; the box still works.
    }
    SetEnabled(true);
    ZOrder(0);
}

void MsgForm::Layout() {
    const std::string& buffer = ResultText();
    // Only the first bar separates: "Title|a|b" gives the caption "Title" and the text "a|b". The
    // text may therefore hold bars, but the caption may not. Without a bar the whole buffer is the
    // caption and the text is empty.
    size_t bar = buffer.find('|');
    SetCaption(bar == std::string::npos ? buffer : buffer.substr(0, bar));
    std::string text = bar == std::string::npos ? std::string() : buffer.substr(bar + 1);

    Label1.SetLeft(Picture1.Left() + Picture1.Width());
    Label1.SetTop(std::floor(Picture1.Top() + Picture1.Height() / 2));
    Label1.SetText(text);
    double width = TextWidth(text);
    double room = ScaleWidth() - Label1.Left() - Picture1.Left();
    // The label takes at least the room it has and at most what the screen leaves beside the
    // margins and the frame. With room 3600 and text 5000 wide, on a screen that allows it, the
    // form grows by 1400.
    width = std::max(width, room);
    width = std::min(width, forms::Screen::Width() - Label1.Left() - Picture1.Left() -
                                (Width() - ScaleWidth()));
    Label1.SetWidth(width);
    if (width > room) SetWidth(Width() + (width - room));
    Label1.Refresh();
    // Lines are counted only after the final width is set, because wrapping depends on it.
    int lines = CountTextLines(Label1);
    double buttonHeight = Command1(0).Height();
    Label1.SetHeight(std::min(lines * m_lineHeight + 2 * forms::Screen::TwipsPerPixelY(),
                              forms::Screen::Height() - Label1.Top() - 2 * buttonHeight));
    Command1(0).SetTop(Label1.Top() + Label1.Height() + buttonHeight / 2);
    SetHeight((Height() - ScaleHeight()) + Command1(0).Top() + buttonHeight + buttonHeight / 2);
    CenterForm(*this);
    // DialogResult still holds the flags at this point; the answer overwrites them later.
    m_defaultButton = SetUpButtons(*this, Command1, Picture1, DialogResult());
}

void MsgForm::Form_Activate() {
    BringToFront(*this);
    if (m_defaultButton >= 0 && Command1.Exists(m_defaultButton))
        SafeSetFocus(&Command1(m_defaultButton));
}

void MsgForm::ButtonClick(int index) {
    SetDialogResult(static_cast<std::int16_t>(ButtonCode(Command1(index))));
    Hide();
}

void MsgForm::Form_KeyDown(int& keyCode, int shift) {
    NoAltTab(keyCode, shift);
    m_lastKey = keyCode;
}

void MsgForm::Form_KeyUp(int& keyCode, int shift) {
    // A key whose press the box did not see (the Enter that opened it) is ignored.
    if (keyCode != m_lastKey) return;
    m_lastKey = 0;
    if (shift & (forms::ShiftMask | forms::CtrlMask | forms::AltMask)) return;
    int count = ButtonCount();
    switch (keyCode) {
    case forms::vk::Space:
        if (Command1.Exists(m_lastFocus)) Command1(m_lastFocus).Click();
        break;
    case forms::vk::Left:
        // With three buttons, left from 0 gives (0 + 3 - 1) % 3 = 2, and right from 2 gives 0.
        if (count > 0) SafeSetFocus(&Command1((m_lastFocus + count - 1) % count));
        break;
    case forms::vk::Right:
        if (count > 0) SafeSetFocus(&Command1((m_lastFocus + 1) % count));
        break;
    case forms::vk::Escape:
        // Escape presses the button only when it is the single one and its code is 1; it never
        // chooses among several.
        if (count == 1 && ButtonCode(Command1(0)) == 1) Command1(0).Click();
        break;
    default:
        break;
    }
    keyCode = 0;
}

void MsgForm::Form_Unload(int& cancel) {
    (void)cancel;
    try {
        SetTopMost(*this, false, false, true);
    } catch (...) {
    }
    if (MainWindow() == this) SetMainWindow(nullptr);
}

void ShowMessageForm() {
    bool keep = EventLock;
    EventLock = true;
    {
        // The inner block drops this reference to the form before the pending events run, which
        // still happens under the lock.
        FormRef form = std::make_shared<MsgForm>();
        form->Show(1);
        CloseForm(form, true);
    }
    SafeDoEvents();
    EventLock = keep;
}

int ShowMessageWindow(const std::string& text, int flags, const std::optional<std::string>& title) {
    EventLock = true;
    // Noted before EndWait so that an hourglass can be put back once the box is closed.
    int pointer = forms::Screen::MousePointer();
    EndWait();
    // No title means the application's title; an empty one means the program's file name.
    std::string caption = title ? *title : AppTitle();
    if (title && title->empty()) caption = ProgramFileName();
    ResultText() = caption + "|" + text;
    SetDialogResult(static_cast<std::int16_t>(flags));
    ShowMessageForm();
    int result = DialogResult();
    if (pointer == PointerHourglass)
        BeginWait(std::nullopt, true);
    else
        EndWait();
    SafeDoEvents();
    EventLock = false;
    return result;
}

} // namespace kora
