/*
 * Gathers the texts of a variable number of labelled boxes and tells the caller whether they were
 * confirmed. Element 0 of Label1 and Text1 is a hidden pattern; the real pairs share an index and
 * run from 1 without gaps, because the loops stop at the first missing one. m_guard starts true,
 * so nothing is laid out until Form_Load lowers it. While the user types, Changed decides whether
 * CmdOk is enabled and may itself call Confirm, which calls the father window and then unloads the
 * form.
 */
#include "catalogue/windows/FrmVerify.h"

#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/windows/ChildWindow.h"
#include "platform/forms/Keys.h"

#include <algorithm>

namespace kora::editor {

namespace {
constexpr std::int32_t Cyan = forms::RGB(0, 255, 255);
}

FrmVerify::FrmVerify() : forms::Form("FrmVerify") {
    SetCaption("DATI DI VERIFICA INSERIMENTO");
    SetBorderStyle(forms::BorderFixedDialog);
    SetControlBox(false);
    SetMinButton(false);
    SetMaxButton(false);
    Move(0, 0, 7545, 2340);
    forms::Font labelFont;
    labelFont.name = "Courier New";
    labelFont.size = 11.25;
    labelFont.bold = true;
    Label1(0).SetFont(labelFont);
    Label1(0).SetVisible(false);
    Label1(0).Move(200, 200, 2000, 330);
    forms::Font boxFont;
    boxFont.name = "Courier New";
    boxFont.size = 9.75;
    Text1(0).SetFont(boxFont);
    Text1(0).SetBackColor(forms::White);
    Text1(0).SetVisible(false);
    Text1(0).SetEnabled(false);
    Text1(0).Move(2300, 200, 3000, 330);
    CmdOk.SetCaption("&Conferma");
    CmdOk.SetDefault(true);
    CmdCancel.SetCaption("&Annulla");
    CmdCancel.SetCancel(true);
    CmdOk.OnClick = [this] { Confirm(); };
    CmdCancel.OnClick = [this] { Unload(); };
    Text1.Wire([this](forms::TextBox& box) {
        const int i = box.Index();
        box.OnChange = [this, i] { Changed(i); };
        box.OnGotFocus = [this, i] { Text1(i).SetBackColor(Cyan); };
        box.OnLostFocus = [this, i] {
            if (Text1.Exists(i)) Text1(i).SetBackColor(forms::White);
        };
        box.OnKeyDown = [this, i](int& keyCode, int) { KeyInBox(i, keyCode); };
    });
}

void FrmVerify::AddField(const std::string& label, int maxLength, const std::string& value) {
    // One above the highest index keeps label and box paired and the run unbroken. Showing them is
    // left to Form_Resize, once they are placed.
    const int i = Text1.UBound() + 1;
    Label1.Load(i).SetCaption(label);
    forms::TextBox& box = Text1.Load(i);
    box.SetMaxLength(maxLength);
    box.SetTabIndex(i);
    box.SetText(value);
    box.SetEnabled(true);
    Label1(i).SetEnabled(true);
}

void FrmVerify::Form_Load() {
    Result = 0;
    m_guard = false;
    Form_Resize();
}

void FrmVerify::Form_Resize() {
    // The Move below can raise another resize, which the guard turns away; state 1 is a minimised
    // window.
    if (m_guard || WindowState() == 1) return;
    m_guard = true;
    try {
        std::size_t label = Label1(0).Caption().size() + 1;
        int box = Text1(0).MaxLength() + 1;
        double top = 200;
        for (int i = 1; Text1.Exists(i); ++i) {
            Label1(i).SetTop(top);
            Text1(i).SetTop(top);
            top += 430;
            label = std::max(label, Label1(i).Caption().size() + 1);
            box = std::max(box, Text1(i).MaxLength() + 1);
        }
        // With a longest caption of 10 characters and a longest box of 20, label is 11 and box 21:
        // labelWidth is 2010, width 8010 and boxWidth 3330.
        const double labelWidth = static_cast<double>(label + 1) * 165 + 30;
        const double width = std::max(7545.0, labelWidth + 6000);
        const double boxWidth =
            std::min(static_cast<double>(box + 1) * 150 + 30, width - labelWidth - 250);
        // Room for the buttons under the last box and the window's frame.
        Move(Left(), Top(), width, top + 100 + 375 + 200 + (Height() - ScaleHeight()));
        // ScaleWidth is read after the Move, so the pair is centred in the new width.
        const double left = (ScaleWidth() - (labelWidth + boxWidth + 100)) / 2 + 200;
        for (int i = 1; Text1.Exists(i); ++i) {
            Label1(i).SetLeft(left);
            Label1(i).SetWidth(labelWidth);
            Text1(i).SetLeft(left + labelWidth + 50);
            Text1(i).SetWidth(std::max(boxWidth - 200, 300.0));
            Label1(i).SetVisible(true);
            Text1(i).SetVisible(true);
        }
        CmdOk.Move(ScaleWidth() / 2 - 1500, top + 100, 1400, 375);
        CmdCancel.Move(ScaleWidth() / 2 + 100, top + 100, 1400, 375);
        if (Text1.Exists(1)) Text1(1).SetFocus();
    } catch (...) {
    }
    // Reached after an exception too, or later resizes would be ignored.
    m_guard = false;
}

void FrmVerify::Changed(int index) {
    if (index < 1) return;
    CmdOk.SetEnabled(false);
    const forms::TextBox& box = Text1(index);
    // A box with MaxLength 0 never counts as full, so typing in it does not move on.
    if (box.MaxLength() > 0 && static_cast<int>(box.Text().size()) >= box.MaxLength()) {
        CmdOk.SetEnabled(true);
        // A full box moves on; the last one confirms.
        if (Text1.Exists(index + 1))
            Text1(index + 1).SetFocus();
        else
            Confirm();
        return;
    }
    for (int i = 1; Text1.Exists(i); ++i)
        if (!Text1(i).Text().empty()) CmdOk.SetEnabled(true);
}

void FrmVerify::KeyInBox(int index, int& keyCode) {
    // Element 0 exists though hidden, so index > 1 keeps Up from leaving box 1 for it. A key code
    // of 0 stops the box from handling the key.
    if (keyCode == forms::vk::Up && Text1.Exists(index - 1) && index > 1) {
        Text1(index - 1).SetFocus();
        keyCode = 0;
    } else if (keyCode == forms::vk::Down && Text1.Exists(index + 1)) {
        Text1(index + 1).SetFocus();
        keyCode = 0;
    }
}

void FrmVerify::Confirm() {
    try {
        // The father is called before Unload, while the boxes still hold their texts. If it
        // throws, Result stays 0 and the form closes all the same.
        if (FatherForm) FatherForm->LinkLabel("GETVERIFY");
        Result = -1;
    } catch (...) {
        ErrSaveCurrent("CmdOk");
        ShowError(true);
    }
    Unload();
}

void FrmVerify::Form_Unload(int& cancel) {
    (void)cancel;
    FatherForm = nullptr;
}

} // namespace kora::editor
