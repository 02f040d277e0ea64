/*
 * Builds button descriptions from CommandItems, loads them into a horizontal bar, a vertical bar
 * or both, and passes the chosen command to FatherForm. Mode picks the bars: 0 is both, 1
 * horizontal, 2 vertical. The pans, picture boxes and CommandItems must be set before Init, which
 * skips a bar whose pan or box is null. Mouse and key handlers ask a pan which button was hit and
 * give its 1-based position to Post. Each bar has its own timer, which Tick re-arms while a button
 * stays selected, so that the hover look ends once the pointer leaves.
 */
#include "shell/windows/ToolMenu.h"

#include "common/ErrorConvention.h"
#include "platform/forms/Font.h"
#include "shell/windows/MainWindow.h"

#include <QCursor>
#include <QFontMetrics>
#include <QWidget>

namespace kora::shell {

ToolMenu::ToolMenu() : forms::Form("ToolMenu") {
    // Both timers start disabled; the mouse-move handlers enable them once a button is selected.
    ToolTimer.SetInterval(250);
    ToolTimer.SetEnabled(false);
    OtherTimer.SetInterval(250);
    OtherTimer.SetEnabled(false);
    ToolTimer.OnTimer = [this] { Tick(false); };
    OtherTimer.OnTimer = [this] { Tick(true); };
}

ToolMenu::~ToolMenu() = default;

void ToolMenu::Form_Load() {
    forms::Font font;
    font.name = "Arial";
    font.size = 8;
    SetFont(font);
    // Form_Load returns nothing, so a failed Init (-1) can be seen only through BadInit.
    BadInit = Init();
}

void ToolMenu::Form_Unload(int& cancel) {
    (void)cancel;
    ShutDown();
}

// windowFont and widest carry over from call to call. An item with its own font replaces
// windowFont, so the items after it that name no font take that one too; widest grows to the
// widest caption so far.
kdbCommand ToolMenu::ButtonOf(const CommandItem& item, QFont& windowFont, int& widest) {
    kdbCommand c;
    c.Caption.push_back({item.Caption, item.Language});
    c.ToolTips.push_back({item.Label, item.Language});
    c.Name = item.Name;
    c.Code = item.Command;
    c.Action = item.Action;
    c.Argument = item.Argument;
    c.Enabled = item.Enabled;
    c.Style = item.Style;
    c.Visible = !item.NoVisible;
    c.KbEnabled = item.KeyCode != 0;
    c.KbCode = item.KeyCode;
    c.KbShift = item.Shift;
    kdbFont f;
    if (!item.Font.Name.empty()) {
        f = item.Font;
        forms::Font font{item.Font.Name, item.Font.Size > 0 ? item.Font.Size : 8, item.Font.Bold,
                         item.Font.Italic, item.Font.Underline};
        windowFont = forms::ToQFont(font);
    } else {
        f.Name = windowFont.family().toStdString();
        f.Size = static_cast<float>(windowFont.pointSizeF());
        f.Bold = windowFont.bold();
        f.Underline = windowFont.underline();
        f.Italic = windowFont.italic();
    }
    c.Fonts.push_back(f);
    // Only the text before "%%" is measured: "Save%%{ENTER}" counts as "Save". Without a "%%",
    // find returns npos and substr keeps the whole caption.
    std::string caption = item.Caption.substr(0, item.Caption.find("%%"));
    widest =
        std::max(widest, QFontMetrics(windowFont).horizontalAdvance(forms::ToQString(caption)));
    return c;
}

int ToolMenu::Init() {
    try {
        m_buttons.clear();
        // LoadButtons reads orientation, style and height, so these are set before it runs. The
        // tag follows the box: "0" when hidden here, "-1" when shown below.
        if ((Mode == 0 || Mode == 2) && VPic && VTool) {
            VPic->SetVisible(false);
            VPic->SetTag("0");
            VTool->ToolTimer = &OtherTimer;
            VTool->ToolPan = VPic;
            VTool->AutoSize = true;
            VTool->BordeStyle = true;
            VTool->Orientation = 2;
            VTool->Style = 2;
            VTool->ButtonHeight = 24;
        }
        // No height is set for this bar; if ButtonHeight is still 0, LoadButtons makes it 51 for
        // Style 1.
        if ((Mode == 0 || Mode == 1) && HPic && HTool) {
            HPic->SetVisible(false);
            HPic->SetTag("0");
            HTool->ToolTimer = &ToolTimer;
            HTool->ToolPan = HPic;
            HTool->AutoSize = true;
            HTool->BordeStyle = true;
            HTool->Orientation = 1;
            HTool->Style = 1;
        }
        QFont windowFont = forms::ToQFont(GetFont());
        int widest = 0;
        if (CommandItems)
            for (const CommandItemRef& item : *CommandItems)
                m_buttons.push_back(ButtonOf(*item, windowFont, widest));
        if ((Mode == 0 || Mode == 2) && VPic && VTool) {
            VPic->SetVisible(true);
            VPic->SetTag("-1");
            // LoadButtons adds 30 to a vertical bar's width for the picture and margins. With
            // widest at 60, ButtonWidth is 62 and a row is 92 pixels; the caption starts at 22 and
            // ends at 82.
            VTool->ButtonWidth = widest + 2;
            // True means that a button could not be drawn. An empty list is no failure:
            // LoadButtons hides the box again and returns false.
            if (VTool->LoadButtons(m_buttons)) ErrRaise();
            VPic->SetEnabled(true);
            if (Mode == 2) return 0;
        }
        if ((Mode == 0 || Mode == 1) && HPic && HTool) {
            HPic->SetVisible(true);
            HPic->SetTag("-1");
            HTool->ButtonWidth = widest + 10;
            if (HTool->LoadButtons(m_buttons)) ErrRaise();
            HPic->SetEnabled(true);
        }
        return 0;
    } catch (...) {
        ErrSaveCurrent("ToolMenu.Init");
        return -1;
    }
}

int ToolMenu::RefreshButt(int index) {
    try {
        // index is 1-based and must fit both the live collection and the list built by Init;
        // otherwise nothing happens and the result is still 0.
        if (!CommandItems || index < 1 || index > CommandItems->Count() ||
            index > static_cast<int>(m_buttons.size()))
            return 0;
        QFont windowFont = forms::ToQFont(GetFont());
        // Needed only as an argument: the bars keep the button width from Init, so a longer
        // caption does not widen them.
        int widest = 0;
        m_buttons[index - 1] =
            ButtonOf(*CommandItems->Item(vb::Variant(index)), windowFont, widest);
        if ((Mode == 0 || Mode == 2) && VTool) VTool->LoadButton(m_buttons, index);
        if ((Mode == 0 || Mode == 1) && HTool) HTool->LoadButton(m_buttons, index);
        return 0;
    } catch (...) {
        ErrSaveCurrent("ToolMenu.RefreshButt");
        return -1;
    }
}

void ToolMenu::ShutDown() {
    // Timers stop before the pans and boxes they use are dropped. The boxes and FatherForm are
    // plain pointers, so they are cleared and not deleted.
    ToolTimer.SetEnabled(false);
    OtherTimer.SetEnabled(false);
    m_buttons.clear();
    FatherForm = nullptr;
    VTool.reset();
    HTool.reset();
    HPic = nullptr;
    VPic = nullptr;
    CommandItems = nullptr;
}

// Hands a click or shortcut to FatherForm. The hover timer is stopped and the box disabled first,
// and the box is still disabled on return; Init is where it gets enabled.
void ToolMenu::Post(bool vertical, int position) {
    if (!FatherForm) return;
    pxToolPan* pan = vertical ? VTool.get() : HTool.get();
    if (!pan) return;
    (vertical ? OtherTimer : ToolTimer).SetEnabled(false);
    (vertical ? VPic : HPic)->SetEnabled(false);
    FatherForm->IsVMenu = vertical;
    FatherForm->CmdIndex = position;
    FatherForm->CmdAction = pan->ButtonAction(position);
    FatherForm->CmdArgument = pan->ButtonArgument(position);
    // Set last, so that the index, action and argument are already in place when the caption
    // changes.
    FatherForm->CommLabel.SetCaption("EXECUTECMD");
}

void ToolMenu::HPic_MouseDown(int button, int shift, int x, int y) {
    if (HTool) HTool->MouseDown(button, shift, x, y);
}
void ToolMenu::VPic_MouseDown(int button, int shift, int x, int y) {
    if (VTool) VTool->MouseDown(button, shift, x, y);
}
void ToolMenu::HPic_DblClick() {
    if (HTool) HTool->DblClick();
}
void ToolMenu::VPic_DblClick() {
    if (VTool) VTool->DblClick();
}
void ToolMenu::HPic_MouseMove(int button, int shift, int x, int y) {
    if (!HTool) return;
    // Stays empty when the hovered button has not changed, which leaves the status text alone; an
    // empty string clears it.
    std::optional<std::string> tip;
    HTool->MouseMove(button, shift, x, y, tip);
    if (tip && FatherForm) FatherForm->SetStatusText(*tip);
    if (HTool->ButtonSelected()) ToolTimer.SetEnabled(true);
}
void ToolMenu::VPic_MouseMove(int button, int shift, int x, int y) {
    if (!VTool) return;
    std::optional<std::string> tip;
    VTool->MouseMove(button, shift, x, y, tip);
    if (tip && FatherForm) FatherForm->SetStatusText(*tip);
    if (VTool->ButtonSelected()) OtherTimer.SetEnabled(true);
}
void ToolMenu::HPic_MouseUp(int button, int shift, int x, int y) {
    if (!HTool) return;
    int clicked = 0;
    HTool->MouseUp(button, shift, x, y, clicked);
    if (clicked) Post(false, clicked);
}
void ToolMenu::VPic_MouseUp(int button, int shift, int x, int y) {
    if (!VTool) return;
    int clicked = 0;
    VTool->MouseUp(button, shift, x, y, clicked);
    if (clicked) Post(true, clicked);
}

void ToolMenu::Tick(bool vertical) {
    forms::Timer& timer = vertical ? OtherTimer : ToolTimer;
    // Each tick is a single shot: the timer goes off first and comes back on only if the pan still
    // reports a selected button.
    timer.SetEnabled(false);
    pxToolPan* pan = vertical ? VTool.get() : HTool.get();
    forms::PictureBox* pic = vertical ? VPic : HPic;
    if (!pan || !pic || !pic->Widget()) return;
    // The pan expects coordinates relative to the picture box, while the cursor position is
    // global.
    QPoint p = pic->Widget()->mapFromGlobal(QCursor::pos());
    int cNum = 0;
    pan->Timer(cNum, std::make_pair(p.x(), p.y()));
    if (cNum) timer.SetEnabled(true);
}

void ToolMenu::Form_KeyDown(int& keyCode, int shift) {
    // Ignores a key that arrives while an earlier one is still being handled, for instance during
    // Post. Exceptions are swallowed below so that the flag is reset on that path too.
    if (m_inKeyDown) return;
    m_inKeyDown = true;
    try {
        int at = HTool ? HTool->KeyDown(keyCode, shift) : 0;
        if (at > 0) {
            keyCode = 0;
            // The horizontal bar has priority; the vertical one is asked only when it finds no
            // match. Zeroing the key marks it as used.
            Post(false, at);
        } else if (at == 0 && VTool) {
            at = VTool->KeyDown(keyCode, shift);
            if (at > 0) {
                keyCode = 0;
                Post(true, at);
            }
        }
    } catch (...) {
    }
    m_inKeyDown = false;
}

void ToolMenu::Form_KeyPress(int& keyAscii) {
    // Has its own flag, so a character that arrives while Form_KeyDown is still running is not
    // dropped.
    if (m_inKeyPress) return;
    m_inKeyPress = true;
    try {
        int at = HTool ? HTool->KeyPress(keyAscii) : 0;
        if (at > 0) {
            keyAscii = 0;
            Post(false, at);
        } else if (at == 0 && VTool) {
            at = VTool->KeyPress(keyAscii);
            if (at > 0) {
                keyAscii = 0;
                Post(true, at);
            }
        }
    } catch (...) {
    }
    m_inKeyPress = false;
}

} // namespace kora::shell
