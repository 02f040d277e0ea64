/*
 * Holds the properties that controls share and pushes them to a Qt widget once a subclass has
 * attached one. Setters store first and then apply, so a property set without a widget waits in
 * its member until AttachWidget() applies it. Position and size stay in the container's units and
 * are turned into pixels only on the way to Qt. One guard object filters the widget's focus and
 * double-click events and also serves as the context of the subclasses' signal connections. Events
 * end in Fire(), which keeps the window alive while a handler runs.
 */
#include "platform/forms/Control.h"

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/vb/Error.h"

#include <QApplication>
#include <QEvent>
#include <QVariant>
#include <cmath>

namespace forms {

namespace {
// Dynamic property that carries the control's address on its widget: AttachWidget() sets it,
// FromWidget() reads it, and it is cleared when the two part.
const char* const kControlProperty = "koraControl";

// Focus and double-click events of a control's widget.
class ControlEvents : public QObject {
public:
    explicit ControlEvents(Control* control) : m_control(control) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        (void)watched;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_control->Fire(m_control->OnGotFocus);
            break;
        case QEvent::FocusOut:
            m_control->Fire(m_control->OnLostFocus);
            break;
        case QEvent::MouseButtonDblClick:
            m_control->Fire(m_control->OnDblClick);
            break;
        default:
            break;
        }
        // The event is only observed; returning true would keep the widget from handling its own
        // focus and clicks.
        return false;
    }

private:
    Control* m_control;
};

// With pixel units the factor cancels out, so 100 stays 100; halves round away from zero.
int ToPixels(double value, double unitTwips) {
    return static_cast<int>(std::lround(value * unitTwips / TwipsPerPixel));
}
} // namespace

void Control::Fire(const std::function<void()>& handler) {
    if (!handler) return;
    // Three cases: a form held by a shared_ptr is locked until the handler returns, one whose last
    // owner is gone runs nothing, and one never held by a shared_ptr runs the handler without a
    // lock.
    const std::weak_ptr<Form> weak = m_form.weak_from_this();
    std::shared_ptr<Form> keep = weak.lock();
    // A window being freed runs no handler: its controls going away move the
    // focus and the current cell, and its members are already gone.
    const std::weak_ptr<Form> none;
    // An expired weak_ptr still differs in owner from an empty one, which tells a window being
    // freed from one that was never shared.
    const bool shared = weak.owner_before(none) || none.owner_before(weak);
    if (shared && !keep) return;
    // The handler may replace itself (a member loaded anew): run a copy.
    const std::function<void()> run = handler;
    run();
}

Control::Control(Form& form, std::string name, Control* container, int index)
    : m_backColor(LightGrey), m_form(form), m_host(form), m_name(std::move(name)),
      m_container(container), m_index(index), m_guard(std::make_unique<ControlEvents>(this)) {
    m_font = form.GetFont();
    // Only the base part exists at this point, so the host may store the pointer but must not call
    // Kind(), which is still pure virtual.
    m_host.RegisterControl(this);
}

Control::~Control() {
    m_host.UnregisterControl(this);
    if (m_widget) {
        // The widget outlives the control until the event loop deletes it; without the property
        // FromWidget() can't return the freed control.
        m_widget->setProperty(kControlProperty, QVariant());
        m_widget->hide();
        // The widget may be running the very event that destroys its window.
        m_widget->deleteLater();
    }
}

// Called from subclass constructors, and again when a subclass swaps its widget. A replaced widget
// is hidden and deleted later, because one of its events may still be running.
void Control::AttachWidget(QWidget* widget) {
    if (m_widget && m_widget != widget) {
        m_widget->setProperty(kControlProperty, QVariant());
        m_widget->hide();
        m_widget->deleteLater();
    }
    m_widget = widget;
    if (!widget) return;
    // setParent hides the widget and geometry is relative to the parent, so the parent comes first
    // and visibility after the other properties.
    widget->setParent(ContainerWidget());
    widget->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    widget->installEventFilter(m_guard.get());
    widget->setEnabled(m_enabled);
    ApplyFont();
    ApplyColours();
    ApplyGeometry();
    widget->setVisible(m_visible);
    // With the tab stop on, the widget keeps the focus policy its Qt class gave it.
    if (!m_tabStop) widget->setFocusPolicy(Qt::NoFocus);
}

QWidget* Control::ContainerWidget() const {
    // A container that has no widget of its own falls back to the form's client area.
    if (m_container && m_container->Widget()) return m_container->Widget();
    return m_form.Client();
}

// Climbs from w to its window, so the line edit inside a combo box finds the combo box's control.
Control* Control::FromWidget(QWidget* w) {
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kControlProperty);
        if (v.isValid()) return reinterpret_cast<Control*>(v.value<quintptr>());
        if (w->isWindow()) break;
    }
    return nullptr;
}

int Control::ChildScaleMode() const {
    return m_form.ScaleMode();
}

double Control::UnitTwips() const {
    // The container's scale counts, not the control's own; any mode other than pixels is taken as
    // twips.
    int mode = m_container ? m_container->ChildScaleMode() : m_form.ScaleMode();
    return mode == ScalePixels ? TwipsPerPixel : 1.0;
}

void Control::RequireGeometry() const {
    if (!HasGeometry()) vb::Raise(438);
}

double Control::Left() const {
    RequireGeometry();
    return m_left;
}
double Control::Top() const {
    RequireGeometry();
    return m_top;
}
double Control::Width() const {
    RequireGeometry();
    return m_width;
}
double Control::Height() const {
    RequireGeometry();
    return m_height;
}
void Control::SetLeft(double value) {
    Move(value, Top(), Width(), Height());
}
void Control::SetTop(double value) {
    Move(Left(), value, Width(), Height());
}
void Control::SetWidth(double value) {
    Move(Left(), Top(), value, Height());
}
void Control::SetHeight(double value) {
    Move(Left(), Top(), Width(), value);
}
void Control::Move(double left, double top) {
    Move(left, top, Width(), Height());
}

void Control::Move(double left, double top, double width, double height) {
    RequireGeometry();
    // A negative size is refused as the runtime refused it.
    if (width < 0 || height < 0) vb::Raise(380);
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    ApplyGeometry();
}

void Control::ApplyGeometry() {
    if (!m_widget) return;
    // The members keep the unrounded values, so repeated moves don't add up rounding errors.
    double unit = UnitTwips();
    m_widget->setGeometry(ToPixels(m_left, unit), ToPixels(m_top, unit),
                          std::max(0, ToPixels(m_width, unit)),
                          std::max(0, ToPixels(m_height, unit)));
}

void Control::SetVisible(bool visible) {
    m_visible = visible;
    if (m_widget) m_widget->setVisible(visible);
}

void Control::SetEnabled(bool enabled) {
    m_enabled = enabled;
    if (m_widget) m_widget->setEnabled(enabled);
}

void Control::SetFont(const Font& font) {
    if (!HasFont()) vb::Raise(438);
    m_font = font;
    m_font.size = RealizedSize(font.size);
    ApplyFont();
}

void Control::ApplyFont() {
    if (m_widget) m_widget->setFont(ToQFont(m_font));
}

void Control::ApplyColours() {
    if (!m_widget) return;
    // Starts from the widget's own palette so that roles not set here survive.
    QPalette p = m_widget->palette();
    p.setColor(QPalette::Window, ToQColor(m_backColor));
    SetForegroundColour(p, QPalette::WindowText, ToQColor(m_foreColor));
    SetForegroundColour(p, QPalette::ButtonText, ToQColor(m_foreColor));
    m_widget->setPalette(p);
}

void Control::SetBackColor(std::int32_t colour) {
    m_backColor = colour;
    ApplyColours();
}

void Control::SetForeColor(std::int32_t colour) {
    m_foreColor = colour;
    ApplyColours();
}

void Control::SetTabIndex(int index) {
    // A control without a widget has no place in the tab order; for the others the host rebuilds
    // the whole order.
    if (!m_widget) vb::Raise(438);
    m_tabIndex = index;
    m_host.ApplyTabOrder();
}

void Control::SetTabStop(bool on) {
    m_tabStop = on;
    if (m_widget) m_widget->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void Control::SetFocus() {
    if (!m_widget) vb::Raise(438);
    // The runtime refuses focus for a hidden or disabled control (error 5).
    if (!m_visible || !m_enabled || !m_form.Visible() || !m_form.Enabled()) vb::Raise(5);
    m_widget->setFocus(Qt::OtherFocusReason);
}

bool Control::HasFocus() const {
    if (!m_widget) return false;
    QWidget* focus = QApplication::focusWidget();
    // A compound widget gives the focus to an inner child, which counts as the control's focus.
    return focus && (focus == m_widget || m_widget->isAncestorOf(focus));
}

void Control::ZOrder(int position) {
    if (!m_widget) return;
    if (position == 0)
        m_widget->raise();
    else
        m_widget->lower();
}

void Control::Refresh() {
    // repaint draws at once, where update would wait for the event loop.
    if (m_widget) m_widget->repaint();
}

// Copies members directly, since SetFont() and Move() would raise 438 for kinds without font or
// geometry. Name, index, container and tab index stay the copy's own.
void Control::CopyBaseFrom(const Control& other) {
    m_left = other.m_left;
    m_top = other.m_top;
    m_width = other.m_width;
    m_height = other.m_height;
    m_enabled = other.m_enabled;
    m_tag = other.m_tag;
    m_font = other.m_font;
    m_tabStop = other.m_tabStop;
    m_backColor = other.m_backColor;
    m_foreColor = other.m_foreColor;
    // Members loaded at run time start hidden.
    m_visible = false;
    if (m_widget) {
        m_widget->setEnabled(m_enabled);
        m_widget->setVisible(false);
        ApplyFont();
        ApplyColours();
        ApplyGeometry();
    }
}

} // namespace forms
