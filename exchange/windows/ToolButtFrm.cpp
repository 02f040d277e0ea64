/*
 * Shows a button's Tag as a tip after the mouse has rested on it, with Qt mouse events to start
 * and a timer to follow. The event filter on a watched button calls CheckButt, which records the
 * button, places the hidden tip and starts Timer1; Tick then shows the tip and keeps polling the
 * cursor until it leaves. Timer1 carries the state: off means idle, FirstWait means waiting,
 * Showing means the wait is over. The watched buttons share the one form held by Instance.
 */
#include "exchange/windows/ToolButtFrm.h"

#include <QCursor>
#include <QEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace kora {

namespace {

// Both values also serve as states: the code compares the interval with FirstWait to learn whether
// the wait is over, so the two must differ.
constexpr int FirstWait = 750;
constexpr int Showing = 100;

// Owned by the QPushButton it watches and destroyed with it. The CommandButton is held by
// reference and must live as long as the filter.
class ButtonWatcher : public QObject {
public:
    ButtonWatcher(forms::CommandButton& button, QObject* parent)
        : QObject(parent), m_button(button) {}
    bool eventFilter(QObject*, QEvent* event) override {
        try {
            if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
                ButtonTip().CheckButt(m_button);
            else if (event->type() == QEvent::MouseButtonPress)
                ButtonTip().Disable();
        } catch (...) {
        }
        // False lets the button handle the event itself, so a press still clicks.
        return false;
    }

private:
    forms::CommandButton& m_button;
};

std::unique_ptr<ToolButtFrm>& Instance() {
    static std::unique_ptr<ToolButtFrm> tip;
    return tip;
}

} // namespace

ToolButtFrm::ToolButtFrm() : forms::Form("ToolButtFrm") {
    SetBorderStyle(forms::BorderFixedSingle);
    SetControlBox(false);
    SetCaption("");
    SetBackColor(0xC0FFFF); // red 255, green 255, blue 192
    ButtLab.SetAutoSize(true);
    ButtLab.SetBackColor(0xE8FFFF);
    ButtLab.Move(0, 0);
    Timer1.SetEnabled(false);
    Timer1.OnTimer = [this] { Tick(); };
    CursorPos = [] { return QCursor::pos(); };
    if (QWidget* w = Window()) {
        w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
        m_border = w->frameGeometry().width() - w->geometry().width();
    }
}

ToolButtFrm::~ToolButtFrm() = default;

void ToolButtFrm::ButtonEnable(forms::CommandButton& button, const forms::PictureClip& strip,
                               int index, bool status) {
    // Each step on its own: a missing picture still leaves the state right.
    try {
        // With 5 columns and index 2, the enabled picture is cell 2 and the grey one cell 7.
        const QImage cell = strip.GraphicCell(strip.Cols() * (status ? 0 : 1) + index);
        if (QPushButton* b = button.Button()) {
            b->setIcon(QIcon(QPixmap::fromImage(cell)));
            b->setIconSize(cell.size());
        }
    } catch (...) {
    }
    try {
        button.SetEnabled(status);
    } catch (...) {
    }
}

void ToolButtFrm::Watch(forms::CommandButton& button) {
    if (QPushButton* b = button.Button()) {
        b->setMouseTracking(true);
        b->installEventFilter(new ButtonWatcher(button, b));
    }
}

bool ToolButtFrm::PopUpShown() const {
    return Window() && Window()->isVisible();
}

void ToolButtFrm::CheckButt(forms::CommandButton& button, forms::Label* displayLabel) {
    // Hiding or showing the window can bring new mouse events; a nested call would change
    // m_current halfway, so it is dropped.
    if (m_inCheck) return;
    m_inCheck = true;
    try {
        const bool other = m_current != &button;
        if (Timer1.Enabled()) {
            if (other) {
                m_current = &button;
                m_label = displayLabel;
                m_popUp = displayLabel == nullptr;
                PlaceText();
                // The tip was already up: it follows at once.
                if (Timer1.Interval() != FirstWait && m_popUp && Window()) Window()->show();
            }
        } else {
            m_current = &button;
            m_label = displayLabel;
            m_popUp = displayLabel == nullptr;
            Timer1.SetInterval(FirstWait);
            Timer1.SetEnabled(true);
            PlaceText();
        }
    } catch (...) {
        Disable();
    }
    m_inCheck = false;
}

void ToolButtFrm::PlaceText() {
    if (Window()) Window()->hide();
    if (!m_current) return;
    if (!m_popUp) {
        if (m_label) m_label->SetCaption(m_current->Tag());
        return;
    }
    ButtLab.SetCaption(m_current->Tag());
    const QPoint at = CursorPos();
    const int labelPixels = static_cast<int>(ButtLab.Width() / forms::TwipsPerPixel);
    // A cursor at x 30 with a 100 pixel label gives -20, held at 0; at x 200 the tip starts at
    // 150.
    const int left = std::max(0, at.x() - labelPixels / 2);
    const int top = at.y() + 16;
    const int height = static_cast<int>(ButtLab.Height() / forms::TwipsPerPixel);
    m_placement = QRect(left, top, m_border + labelPixels, height);
    if (QWidget* w = Window()) w->setGeometry(m_placement);
}

bool ToolButtFrm::CursorOnButton() const {
    if (!m_current || !m_current->Widget()) return false;
    QWidget* b = m_current->Widget();
    const QRect screen(b->mapToGlobal(QPoint(0, 0)), b->size());
    return b->isVisible() && screen.contains(CursorPos());
}

void ToolButtFrm::Tick() {
    try {
        if (CursorOnButton()) {
            // First tick after the wait: the timer stays on at the shorter interval to notice the
            // mouse leaving.
            if (Timer1.Interval() == FirstWait) {
                Timer1.SetInterval(Showing);
                if (m_popUp && Window()) Window()->show();
            }
            return;
        }
        Timer1.SetEnabled(false);
        if (m_popUp) {
            if (Window()) Window()->hide();
        } else if (m_label) {
            m_label->SetCaption("");
        }
    } catch (...) {
        Disable();
    }
}

void ToolButtFrm::Disable() {
    // m_current stays set, but with the timer off the next mouse move starts a full wait again,
    // even on the same button.
    Timer1.SetEnabled(false);
    if (Window()) Window()->hide();
}

void ToolButtFrm::ShutDown() {
    try {
        Disable();
    } catch (...) {
    }
    // Forgets the pointers, which are not owned here and may not outlive their dialog.
    m_current = nullptr;
    m_label = nullptr;
}

ToolButtFrm& ButtonTip() {
    if (!Instance()) Instance() = std::make_unique<ToolButtFrm>();
    return *Instance();
}

void UnloadButtonTip() {
    if (Instance()) Instance()->ShutDown();
    Instance().reset();
}

} // namespace kora
