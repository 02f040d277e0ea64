/*
 * Places forms on the screen and controls in their containers, manages the top-most layer, and
 * applies focus, fonts, colours and states to controls. Positions are worked out from the free
 * space, that is the outer size minus the size of the thing placed, cut to whole units by Div. The
 * top-most state lives in a property on the form's widget, which SetTopMost writes and IsTopMost
 * reads. Loops over a form's controls catch errors one control at a time, so a control that
 * refuses a setting does not stop the others.
 */
#include "common/windows/WindowPlacement.h"

#include "common/ErrorConvention.h"
#include "common/windows/MainWindow.h"
#include "platform/forms/Application.h"
#include "platform/forms/MdiForm.h"
#include "platform/vb/CharClass.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Err.h"

#include <QApplication>
#include <QPainter>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cctype>

namespace kora {

namespace {
// Name of the dynamic widget property that records the top-most state, also for forms hosted in
// the MDI area, which get no window flag.
const char* const kTopMost = "koraTopMost";

// The layer of a shown window changes through its native window, which keeps
// it shown and active; a window not yet made takes the flag for its show.
void StaysOnTop(QWidget* w, bool on) {
    if (QWindow* native = w->windowHandle())
        native->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

// Integer division that drops the fraction.
long long Div(double a, long long b) {
    // The fraction of a goes first, then that of the quotient, both towards zero: 4801.7 by 2
    // gives 2400, and -3 by 2 gives -1.
    return static_cast<long long>(a) / b;
}
} // namespace

// Switching on also shows a hidden form, unless onlyIfVisible is set, which leaves a hidden form
// untouched. Switching off also hides the form, unless keepShown is set. In debug mode, or without
// a widget, nothing changes.
void SetTopMost(forms::Form& form, bool onTop, bool onlyIfVisible, bool keepShown) {
    if (DebugMode) return;
    QWidget* w = form.FrameWidget();
    if (!w) return;
    if (onTop) {
        if (onlyIfVisible && !form.Visible()) return;
        // The old state is read before the property is overwritten, so the window flag is touched
        // only on a real change.
        bool wasTop = IsTopMost(form);
        w->setProperty(kTopMost, true);
        if (!form.HostedInMdi() && !wasTop) StaysOnTop(w, true);
        if (!form.Visible() && !onlyIfVisible) form.Show();
        return;
    }
    bool wasTop = IsTopMost(form);
    w->setProperty(kTopMost, false);
    if (!form.HostedInMdi() && wasTop) StaysOnTop(w, false);
    if (!keepShown && form.Visible()) form.Hide();
}

bool IsTopMost(const forms::Form& form) {
    QWidget* w = form.FrameWidget();
    return w && w->property(kTopMost).toBool();
}

void NoAltTab(int& keyCode, int shift) {
    // Bit 4 of shift is Alt, 9 is Tab and 27 is Esc. Setting the caller's key code to 0 swallows
    // the key: 9 with shift 5 becomes 0, 9 with shift 1 stays.
    if ((shift & 4) && (keyCode == 9 || keyCode == 27)) keyCode = 0;
}

void CenterForm(forms::Form& form) {
    // An MDI child is left alone while the main window is maximized or minimized; after that, the
    // form's own state must be normal too.
    if (form.MdiChild()) {
        forms::Form* main = forms::MdiForm::Instance();
        if (main && main->WindowState() != forms::StateNormal) return;
    }
    if (form.WindowState() != forms::StateNormal) return;
    // There is no lower limit here: a form of 15000 on a screen of 12000 gets -1500 and sticks out
    // equally on both sides. CenterOnScreen stops at 0 instead.
    form.Move(Div(forms::Screen::Width() - form.Width(), 2),
              Div(forms::Screen::Height() - form.Height(), 2));
}

// Centres a control horizontally, places it vertically by mode, then shows it and brings it to the
// front. Errors are swallowed and Err is cleared, and pending events are handled before it
// returns.
void PlaceInContainer(forms::Control& control, int mode) {
    try {
        double innerWidth, innerHeight;
        forms::Control* container = control.Container();
        // A picture box has its own scale, so its inner size is used; another container gives its
        // outer size, and a control without one is placed in the form.
        if (container && container->Kind() == forms::ControlKind::PictureBox) {
            auto* box = static_cast<forms::PictureBox*>(container);
            innerWidth = box->ScaleWidth();
            innerHeight = box->ScaleHeight();
        } else if (container) {
            innerWidth = container->Width();
            innerHeight = container->Height();
        } else {
            innerWidth = control.Parent().ScaleWidth();
            innerHeight = control.Parent().ScaleHeight();
        }
        double width = control.Width(), height = control.Height(), top = control.Top();
        double left = std::max<long long>(0, Div(innerWidth - width, 2));
        double newTop;
        switch (mode) {
        case 1:
            newTop = 0;
            break;
        case 2:
            newTop = innerHeight - height;
            break;
        case 3:
            newTop = top;
            break;
        case 4:
            // Halfway between the present top and the bottom position: with inner height 1000,
            // height 200 and top 300 this is 300 + (800 - 300) / 2 = 550.
            newTop = top + Div((innerHeight - height) - top, 2);
            break;
        default:
            newTop = Div(innerHeight - height, 2);
            break;
        }
        // A control larger than its container starts at 0, so that its beginning stays visible.
        control.Move(left, std::max(0.0, newTop));
        control.SetVisible(true);
        control.ZOrder(0);
        SafeDoEvents();
    } catch (...) {
    }
    vb::Err().Clear();
}

void CenterInParent(forms::Form& form, const forms::Form& mainWindow) {
    if (form.WindowState() != forms::StateNormal) return;
    // The inner width is in the main window's scale and is turned into twips before the form's
    // width is taken off. The main window's Left and Top are not added; only its size counts.
    form.Move(std::max<long long>(
                  0, Div(mainWindow.ScaleWidth() * mainWindow.ScaleUnitTwips() - form.Width(), 2)),
              std::max<long long>(0, Div(mainWindow.Height() - form.Height(), 2)));
}

void CenterOnScreen(forms::Form& form) {
    form.Move(std::max<long long>(0, Div(forms::Screen::Width() - form.Width(), 2)),
              std::max<long long>(0, Div(forms::Screen::Height() - form.Height(), 2)));
}

void PlaceTwoThirds(forms::Form& form) {
    // Two thirds of the free space go to the left and above: 3000 free gives 2000. The division
    // comes first, so 1000 gives 333 * 2 = 666.
    form.Move(std::max<long long>(0, Div(forms::Screen::Width() - form.Width(), 3) * 2),
              std::max<long long>(0, Div(forms::Screen::Height() - form.Height(), 3) * 2));
}

// Centres the form in one quarter of the screen, counted clockwise from the upper left; any number
// other than 2, 3 or 4 means the upper left.
void PlaceInQuarter(forms::Form& form, int quarter) {
    long long sw = static_cast<long long>(forms::Screen::Width());
    long long sh = static_cast<long long>(forms::Screen::Height());
    long long hw = sw / 2, hh = sh / 2;
    long long w = static_cast<long long>(form.Width()), h = static_cast<long long>(form.Height());
    long long left, top;
    switch (quarter) {
    case 2:
        left = hw + (hw - w) / 2;
        top = (hh - h) / 2;
        break;
    case 3:
        left = hw + (hw - w) / 2;
        top = hh + (hh - h) / 2;
        break;
    case 4:
        left = (hw - w) / 2;
        top = hh + (hh - h) / 2;
        break;
    default:
        left = (hw - w) / 2;
        top = (hh - h) / 2;
        break;
    }
    // First no negative position, then no overhang. On a screen 1000 wide, a form of 600 in
    // quarter 2 gets 500 + (500 - 600) / 2 = 450, would end at 1050 and is moved back to 400.
    left = std::max(0LL, left);
    top = std::max(0LL, top);
    if (left + w > sw) left = std::max(0LL, sw - w);
    if (top + h > sh) top = std::max(0LL, sh - h);
    form.Move(static_cast<double>(left), static_cast<double>(top));
}

void SetFormColors(forms::Form& form, std::int32_t foreground, std::int32_t background) {
    try {
        form.SetBackColor(background);
    } catch (...) {
    }
    for (forms::Control* c : form.Controls()) {
        try {
            c->SetForeColor(foreground);
            c->SetBackColor(background);
        } catch (...) {
        }
    }
}

void CopyFormFont(const forms::Form& form, forms::Control& control) {
    try {
        // Starts from the control's own font, so that whatever is not copied below stays as it
        // was.
        forms::Font font = control.GetFont();
        const forms::Font& from = form.GetFont();
        font.name = from.name;
        font.size = from.size;
        font.bold = from.bold;
        font.italic = from.italic;
        font.strikethru = from.strikethru;
        font.transparent = from.transparent;
        font.underline = from.underline;
        control.SetFont(font);
    } catch (...) {
    }
}

void SpreadFormFont(forms::Form& form) {
    for (forms::Control* c : form.Controls())
        CopyFormFont(form, *c);
}

void EnableAllControls(forms::Form& form, bool value) {
    for (forms::Control* c : form.Controls()) {
        try {
            c->SetEnabled(value);
        } catch (...) {
        }
    }
}

void ShowAllControls(forms::Form& form, bool value) {
    for (forms::Control* c : form.Controls()) {
        try {
            c->SetVisible(value);
        } catch (...) {
        }
    }
}

void SafeSetFocus(forms::Control* control) {
    if (!control) return;
    try {
        if (!control->Enabled()) return;
        // Events are handled inside the lock, so that handlers set off by the focus change still
        // find EventLock set. The previous value is put back even if SetFocus fails.
        bool keep = EventLock;
        EventLock = true;
        try {
            control->SetFocus();
            forms::DoEvents();
        } catch (...) {
        }
        EventLock = keep;
    } catch (...) {
    }
    vb::Err().Clear();
}

bool IsMdiChild(const forms::Form& form) {
    try {
        return form.MdiChild();
    } catch (...) {
        return false;
    }
}

void FillNameList(const std::vector<std::string>& names, forms::ListControl& list,
                  bool clearFirst) {
    if (clearFirst) list.Clear();
    for (const std::string& name : names)
        list.AddItem(name);
}

// Beeps, flashes the window and beeps again half a second later. The call returns after that time,
// but events are handled meanwhile, so other handlers may run inside it.
void FlashForm(forms::Form& form) {
    QWidget* w = form.FrameWidget();
    forms::Beep();
    if (w) QApplication::alert(w, 500);
    RetryDeadline deadline;
    while (!deadline.Expired(500)) {
        SafeDoEvents();
        vb::Sleep(5);
    }
    forms::Beep();
}

void SoundBeep(int type) {
    (void)(type == 1 || type == 16 || type == 32 || type == 48 ? type : -1);
    // Every system sound of the message-box icons is the simple beep here.
    forms::Beep();
}

// Draws a sunken frame around the controls tagged OL, in upper or lower case: grey on the left and
// top, white on the right and bottom. Menus and controls without a position are skipped.
void Draw3DFrames(forms::Form& form) {
    // One pixel in the window's scale.
    double px = forms::TwipsPerPixel / form.ScaleUnitTwips();
    for (forms::Control* c : form.Controls()) {
        if (c->Kind() == forms::ControlKind::Menu || !c->HasGeometry()) continue;
        const std::string tag = win::CharUpper(c->Tag());
        if (tag != "OL") continue;
        double x1 = c->Left() - px, y1 = c->Top() - px;
        double x2 = c->Left() + c->Width(), y2 = c->Top() + c->Height();
        form.Line(x1, y1, x2, y1, forms::RGB(128, 128, 128));
        form.Line(x1, y1, x1, y2, forms::RGB(128, 128, 128));
        form.Line(x1, y2, x2, y2, forms::RGB(255, 255, 255));
        form.Line(x2, y1, x2, y2, forms::RGB(255, 255, 255));
    }
}

} // namespace kora
