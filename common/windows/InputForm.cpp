/*
 * Runs the modal input box, from filling its shared inputs to reading back the answer.
 * InputTextWindow puts the texts in InputBoxTexts and the allowed length in DialogResult, then
 * ShowInputForm shows the box. Form_Load scales it, the next resize runs Layout, and Form_Activate
 * gives the entry the focus. ButtonClick answers through the same two places: the button's code
 * goes into DialogResult and the typed text into defaultText. Both are shared, so they must be
 * filled before the box is shown and read before another box uses them.
 */
#include "common/windows/InputForm.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/DialogParts.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/TextMeasuring.h"
#include "common/windows/WindowPlacement.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"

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

InputTexts& InputBoxTexts() {
    static InputTexts texts;
    return texts;
}

InputForm::InputForm() : forms::Form("InputForm") {
    SetBorderStyle(forms::BorderFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    SetFont(DesignFont("MS Sans Serif", 8.25, true));
    SetKeyPreview(true);
    // Positions and sizes are design values in twips (5190 is 346 pixels at 15 twips per pixel),
    // set before Form_Load passes the form to ScaleFormToScreen.
    Move(0, 0, 5190, 2985);

    M_Order.SetBorderStyle(0);
    M_Order.SetBackColor(forms::LightGrey);
    M_Order.Move(1020, 210, 3195, 315);
    M_Order.SetVisible(false);
    O_Order(0).Move(240, 30, 2895, 255);
    O_Order(0).SetBackColor(forms::LightGrey);
    O_Order.Wire(
        [this](forms::OptionButton& o) { o.OnClick = [this, &o] { OrderClick(o.Index()); }; });

    Text1.SetFont(DesignFont("Courier New", 12, true));
    Text1.Move(810, 1620, 3705, 390);
    Text1.OnGotFocus = [this] { m_entryHasFocus = true; };
    Text1.OnLostFocus = [this] { m_entryHasFocus = false; };

    Label1.SetMultiLine(true);
    Label1.SetLocked(true);
    Label1.SetBorderStyle(0);
    Label1.SetBackColor(forms::LightGrey);
    Label1.SetFont(DesignFont("MS Sans Serif", 9.75, true));
    Label1.SetTabStop(false);
    Label1.Move(840, 780, 3705, 735);

    Picture1.SetBorderStyle(0);
    Picture1.SetBackColor(forms::LightGrey);
    Picture1.Move(240, 210, 585, 585);

    Command1(0).SetCaption("&OK");
    Command1(0).SetTag("OK");
    Command1(0).Move(1890, 2130, 1275, 495);
    Command1.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] { ButtonClick(b.Index()); };
        b.OnGotFocus = [this, &b] { m_lastFocus = b.Index(); };
    });

    m_labelFont.SetVisible(false);
    m_labelFont.SetFont(DesignFont("Courier New", 9.75, true));
    m_labelFont.SetAutoSize(true);
}

InputForm::~InputForm() {
    if (MainWindow() == this) SetMainWindow(nullptr);
}

// Entry i gets option button i + 1, because button 0 is only the template and is hidden at the
// end. The wanted state waits in each Tag as "-1" or "0" until Form_Activate applies it. An empty
// list leaves the box and its tag unchanged.
void InputForm::SetOrders(const std::vector<std::pair<std::string, bool>>& orders) {
    if (orders.empty()) return;
    SetTag("FIND");
    double top = O_Order(0).Top();
    for (size_t i = 0; i < orders.size(); ++i) {
        int index = static_cast<int>(i) + 1;
        forms::OptionButton& o = O_Order.Load(index);
        // The first button takes the template's place and each later one goes a button height
        // lower: from top 30 with height 255, the tops are 30, 285 and 540.
        top += i == 0 ? 0 : o.Height();
        o.Move(O_Order(0).Left(), top);
        o.SetCaption(orders[i].first);
        o.SetTag(orders[i].second ? "-1" : "0");
        o.SetVisible(true);
    }
    O_Order(0).SetVisible(false);
    M_Order.SetHeight(top + O_Order(0).Height() + 30);
    M_Order.SetVisible(true);
}

void InputForm::Form_Load() {
    SetEnabled(false);
    ScaleFontsToScreen(*this);
    // m_inLayout starts true, so resizes raised before and during the scaling are ignored;
    // clearing it lets the next one run Layout.
    if (m_inLayout) {
        ScaleFormToScreen(*this);
        m_inLayout = false;
    }
    CenterForm(*this);
    SetKeyPreview(true);
    CopyFont(*this, Label1);
    // One text line is the height of "Ag", a tall and a descending letter, plus two pixels in
    // twips. It is measured after the fonts are scaled, and Layout multiplies it by the line
    // count.
    m_lineHeight = std::round(TextHeight("Ag") + 2 * forms::Screen::TwipsPerPixelY());
    // Without a main window the box stands in for it, so that MainWindowServices can supply the
    // measuring label.
    if (!MainWindow()) SetMainWindow(this);
    m_firstActivation = true;
}

// m_inLayout is not cleared again here, so Layout's own size changes cannot re-enter it. The box,
// disabled in Form_Load, is enabled even when Layout throws; otherwise the user could not answer
// it.
void InputForm::Form_Resize() {
    if (m_inLayout || WindowState() == forms::StateMinimized) return;
    m_inLayout = true;
    try {
        Layout();
    } catch (...) {
    }
    SetEnabled(true);
    ZOrder(0);
}

void InputForm::Layout() {
    const InputTexts& texts = InputBoxTexts();
    SetCaption(texts.title);
    // The length limit arrives in DialogResult and must be read before the answer's 0 overwrites
    // it.
    int maxLength = DialogResult();
    // From here the code is the answer: a box closed without a choice answers 0.
    SetDialogResult(static_cast<std::int16_t>(0));
    Text1.SetMaxLength(maxLength);
    Text1.SetText(texts.defaultText);
    // A search puts the caret after the default text, so typing extends it; otherwise the text is
    // selected, so typing replaces it.
    if (Tag() == "FIND") {
        Text1.SetSelStart(static_cast<int>(texts.defaultText.size()));
    } else {
        Text1.SetSelStart(0);
        Text1.SetSelLength(static_cast<int>(texts.defaultText.size()));
    }
    // The entry is narrowed to one W more than the limit, so a limit of 5 leaves room for six; no
    // limit counts as 20. It never grows beyond its present width.
    int k = maxLength > 0 ? maxLength : 20;
    Text1.SetWidth(
        std::min(Text1.Width(), static_cast<double>(TextWidthOf(Text1, std::string(k + 1, 'W')))));
    Label1.SetLeft(Picture1.Left() + Picture1.Width());
    Label1.SetTop(std::floor(Picture1.Top() + Picture1.Height() / 2));
    Label1.SetWidth(ScaleWidth() - Label1.Left() - Picture1.Left());
    Text1.SetLeft(Label1.Left());
    double buttonHeight = Command1(0).Height();
    if (M_Order.Visible())
        Label1.SetTop(std::max(M_Order.Top() + M_Order.Height() + buttonHeight / 2, Label1.Top()));
    Label1.SetText(texts.prompt);
    Label1.Refresh();
    int lines = CountTextLines(Label1);
    // A long prompt is cut off so that two button heights stay free below it on the screen.
    Label1.SetHeight(std::min(lines * m_lineHeight + 2 * forms::Screen::TwipsPerPixelY(),
                              forms::Screen::Height() - Label1.Top() - 2 * buttonHeight));
    Text1.SetTop(Label1.Top() + Label1.Height() + buttonHeight / 2);
    Command1(0).SetTop(Text1.Top() + Text1.Height() + buttonHeight / 2);
    // Height minus ScaleHeight is the frame and caption, added because control positions count
    // from the client area.
    SetHeight((Height() - ScaleHeight()) + Command1(0).Top() + buttonHeight + buttonHeight / 2);
    CenterForm(*this);
    m_defaultButton = SetUpButtons(*this, Command1, Picture1, 33);
}

void InputForm::Form_Activate() {
    // ShowInputForm holds EventLock while the box is open, so activations after the first return
    // here as long as the lock is on.
    if (EventLock && !m_firstActivation) return;
    try {
        SafeSetFocus(&Text1);
        BringToFront(*this);
        SafeSetFocus(&Text1);
        if (M_Order.Visible()) {
            // While this is set OrderClick ignores clicks, so applying the stored states does not
            // call Father.
            m_settingOptions = true;
            for (int i = 1; O_Order.Exists(i); ++i)
                O_Order(i).SetValue(std::atoi(O_Order(i).Tag().c_str()) != 0);
            m_settingOptions = false;
        }
        m_firstActivation = false;
    } catch (...) {
        m_settingOptions = false;
        ErrSaveCurrent("Activate");
        ShowError(true);
        Unload();
    }
}

// Father gets the button's index, which starts at 1. An exception from it is shown and the box
// stays open, with the focus back on the entry.
void InputForm::OrderClick(int index) {
    if (m_settingOptions) return;
    BeginWait();
    try {
        if (Father) Father(index);
    } catch (...) {
        ErrSaveCurrent("O_Order_Click");
        ShowError(true);
    }
    BringToFront(*this);
    SafeSetFocus(&Text1);
}

// The text is saved for any button; InputTextWindow drops it unless the code is 1. Hiding ends the
// modal Show, and ShowInputForm then closes the form.
void InputForm::ButtonClick(int index) {
    SetDialogResult(static_cast<std::int16_t>(ButtonCode(Command1(index))));
    InputBoxTexts().defaultText = Text1.Text();
    Hide();
}

void InputForm::Form_KeyDown(int& keyCode, int shift) {
    NoAltTab(keyCode, shift);
    m_lastKey = keyCode;
}

void InputForm::Form_KeyUp(int& keyCode, int shift) {
    m_lastKey = 0;
    if (shift & (forms::ShiftMask | forms::CtrlMask | forms::AltMask)) return;
    int count = 0;
    while (Command1.Exists(count) && Command1(count).Visible())
        ++count;
    // The arrows change buttons only when the entry lacks the focus, since there they move the
    // caret. Adding count - 1 wraps to the left without a negative remainder: with two buttons,
    // left from 0 gives (0 + 2 - 1) % 2 = 1.
    if (!m_entryHasFocus && count > 0) {
        if (keyCode == forms::vk::Left) SafeSetFocus(&Command1((m_lastFocus + count - 1) % count));
        if (keyCode == forms::vk::Right) SafeSetFocus(&Command1((m_lastFocus + 1) % count));
    }
    keyCode = 0;
}

void InputForm::Form_Unload(int& cancel) {
    (void)cancel;
    try {
        SetTopMost(*this, false, false, true);
    } catch (...) {
    }
    Father = nullptr;
    if (MainWindow() == this) SetMainWindow(nullptr);
}

void ShowInputForm(std::shared_ptr<forms::Form>& form) {
    bool keep = EventLock;
    EventLock = true;
    form->Show(1);
    CloseForm(form, true);
    // Pending events run while the lock is still on; the caller's state comes back only
    // afterwards.
    SafeDoEvents();
    EventLock = keep;
}

int InputTextWindow(const std::string& prompt, const std::string& title,
                    const std::string& defaultText, int maxLength, std::string& result,
                    bool findMode, const InputTextOptions& options) {
    EventLock = true;
    ShowWaitMessage();
    // The pointer is noted before EndWait so that an hourglass can be put back after the answer.
    int pointer = forms::Screen::MousePointer();
    EndWait();
    SetDialogResult(static_cast<std::int16_t>(maxLength));
    InputBoxTexts() = {title, prompt, defaultText};
    auto box = std::make_shared<InputForm>();
    if (findMode) box->SetTag("FIND");
    if (options.passwordChar) box->Text1.SetPasswordChar(options.passwordChar);
    if (!options.orders.empty()) {
        box->SetOrders(options.orders);
        box->Father = options.orderClick;
    }
    std::shared_ptr<forms::Form> form = box;
    box.reset();
    bool answered = false;
    {
        ShowInputForm(form);
        answered = true;
    }
    int code = answered ? DialogResult() : 0;
    // Any code but 1 and 2 counts as no answer. The text is returned only for 1; otherwise
    // `result` is emptied.
    if (code != 1 && code != 2) code = 0;
    result = code == 1 ? InputBoxTexts().defaultText : std::string();
    if (pointer == PointerHourglass)
        BeginWait(std::nullopt, true);
    else
        EndWait();
    SafeDoEvents();
    EventLock = false;
    return code;
}

} // namespace kora
