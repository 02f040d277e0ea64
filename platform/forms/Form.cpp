/*
 * Runs a window's life on top of a plain QWidget: geometry in twips, loading, showing, modal
 * loops, unloading and key dispatch. ApplySize pushes the stored geometry to Qt and SyncFromWidget
 * takes back what Qt changed, with m_inResize keeping the two apart. Show loads the form first,
 * hosts it in the MDI area if it is a child, and for a modal call blocks in a local event loop
 * until Hide or the destructor ends it. Event handlers may destroy the form, so Show, Unload and
 * DispatchKey test a weak copy of m_alive after calling them.
 */
#include "platform/forms/Form.h"

#include "platform/forms/Application.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Keys.h"
#include "platform/forms/MdiForm.h"
#include "platform/forms/Menu.h"
#include "platform/vb/Error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <deque>

namespace forms {

namespace {
// Name of the dynamic property that carries the Form's address on its window and client widgets;
// FromWidget reads it back.
const char* const kFormProperty = "koraForm";

// Loaded forms in the order they were loaded, as plain pointers: FinishUnload and the destructor
// must both remove the form, or LoadedForms would hand out a dead one.
std::vector<Form*>& LoadedList() {
    static std::vector<Form*> list;
    return list;
}

// One-time actions waiting for modal windows, oldest first; a modal Show takes at most one from
// the front.
std::deque<ModalHook>& QueuedActions() {
    static std::deque<ModalHook> queue;
    return queue;
}

// The action run in a modal window when the queue is empty; it stays in place after use.
ModalHook& PersistentHook() {
    static ModalHook hook;
    return hook;
}

// Watches the window and, once it is hosted, its MDI sub-window. The form owns it through m_guard
// rather than a Qt parent, so the destructor can cut off events before the widgets go.
class FormEvents : public QObject {
public:
    explicit FormEvents(Form* form) : m_form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_form->Window() && watched != m_form->FrameWidget()) return false;
        switch (event->type()) {
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            // A child of the main window learns its activation from the main window.
            if (m_form->HostedInMdi()) return false;
            [[fallthrough]];
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // Only the inner window's events are passed on; the MDI frame reports its own resize
            // as well, and one change would otherwise be handled twice.
            if (watched == m_form->Window()) m_form->WindowEvent(event->type());
            return false;
        case QEvent::Close:
            // A window already unloaded has nothing to ask: it may close
            // (Qt's quit closes every window before it ends the loop).
            if (!m_form->IsLoaded()) return false;
            // The window's own close box: ask the form, which hides itself
            // when it agrees.
            event->ignore();
            // Nothing of this filter is touched after the call, since the unload handlers may
            // destroy the form and the filter with it.
            m_form->Unload(UnloadFromControlMenu);
            return true;
        default:
            return false;
        }
    }

private:
    Form* m_form;
};

// Paints the window's kept lines on its client area, after the background.
class ClientPainter : public QObject {
public:
    ClientPainter(Form* form, QObject* parent) : QObject(parent), m_form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == m_form->Client() &&
            !m_form->DrawnLines().empty()) {
            // Qt lets a painter open on a widget only while its paint event is being delivered,
            // and the filter runs within that delivery.
            QPainter painter(m_form->Client());
            for (const Form::DrawnLine& l : m_form->DrawnLines()) {
                painter.setPen(QPen(ToQColor(l.colour), 1));
                painter.drawLine(l.x1, l.y1, l.x2, l.y2);
            }
        }
        // The event still goes on to the client, a plain QWidget that draws nothing of its own
        // over the lines.
        return false;
    }

private:
    Form* m_form;
};

void ActivateTopLevel(QWidget* window) {
    ActivateWindow(window);
}

// Rounds to the nearest pixel, halves away from zero: 100 twips are 6.67 pixels and give 7, -8
// twips give -1.
int Px(double twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}
} // namespace

Form::Form(std::string name)
    : m_name(std::move(name)), m_guard(std::make_unique<FormEvents>(this)) {
    // The window has no Qt parent, so the destructor has to delete it.
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setProperty(kFormProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_layout = new QVBoxLayout(m_window);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Otherwise the layout would impose its contents' minimum size on the window, and ApplySize
    // could not make it smaller.
    m_layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_client = new QWidget(m_window);
    m_client->setProperty(kFormProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    m_client->setAutoFillBackground(true);
    m_layout->addWidget(m_client, 1);
    m_client->installEventFilter(new ClientPainter(this, m_client));
    m_window->installEventFilter(m_guard.get());
    SetBackColor(m_backColor);
    m_window->setFont(ToQFont(m_font));
    ApplyWindowFlags();
    ApplySize();
}

Form::~Form() {
    *m_alive = false;
    // The form may be destroyed while still loaded, without passing through FinishUnload.
    auto& list = LoadedList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // A modal Show still waiting further down the stack returns from its loop, finds its token
    // expired and leaves the members alone.
    if (m_modalLoop) m_modalLoop->quit();
    // Removed before the widgets are hidden, so that the events of hiding no longer reach a form
    // being destroyed.
    m_guard.reset();
    if (m_window) {
        // The widgets outlive the form until deleteLater takes effect; with the tags cleared,
        // FromWidget cannot return the freed address meanwhile.
        m_window->setProperty(kFormProperty, QVariant());
        m_client->setProperty(kFormProperty, QVariant());
        m_window->hide();
        // A hosted window is a child of its sub-window and is deleted along with it.
        if (m_subWindow) {
            m_subWindow->hide();
            m_subWindow->deleteLater();
        } else {
            m_window->deleteLater();
        }
    }
}

// Climbs from the widget through its parents to the nearest one tagged with a form, so any widget
// inside a control finds its window. A null or untagged widget gives nullptr.
Form* Form::FromWidget(QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        QVariant v = widget->property(kFormProperty);
        if (v.isValid() && v.value<quintptr>()) return reinterpret_cast<Form*>(v.value<quintptr>());
    }
    return nullptr;
}

// The widget that carries position, stacking and window state: the MDI sub-window once hosted,
// else the window itself.
QWidget* Form::FrameWidget() const {
    return m_subWindow ? static_cast<QWidget*>(m_subWindow) : m_window.data();
}

void Form::SetCaption(const std::string& caption) {
    m_caption = caption;
    m_window->setWindowTitle(ToQString(caption));
    if (m_subWindow) m_subWindow->setWindowTitle(ToQString(caption));
}

// Caption and border are fixed numbers, not asked of the window manager, so the relation between
// Height and ScaleHeight does not vary with the desktop.
int Form::CaptionPixels() const {
    if (m_borderStyle == BorderNone) return 0;
    if (m_borderStyle == BorderFixedToolWindow || m_borderStyle == BorderSizableToolWindow)
        return 16;
    return 19;
}

int Form::BorderPixels() const {
    switch (m_borderStyle) {
    case BorderNone:
        return 0;
    case BorderSizable:
    case BorderSizableToolWindow:
        return 4;
    default:
        return 3;
    }
}

int Form::MenuPixels() const {
    // isHidden is asked rather than isVisible: in a window not yet shown the bar is not visible,
    // yet it will take up room.
    if (!m_menuBar || m_menuBar->isHidden() || m_menuBar->actions().isEmpty()) return 0;
    return m_menuBar->sizeHint().height();
}

double Form::FrameWidthTwips() const {
    return 2.0 * BorderPixels() * TwipsPerPixel;
}

// A sizable window without a menu has two borders of 4 pixels and a caption of 19: 27 pixels, or
// 405 twips. Its width loses 8 pixels, or 120 twips.
double Form::FrameHeightTwips() const {
    return (2.0 * BorderPixels() + CaptionPixels() + MenuPixels()) * TwipsPerPixel;
}

double Form::Left() const {
    return m_left;
}
double Form::Top() const {
    return m_top;
}
double Form::Width() const {
    return m_width;
}
double Form::Height() const {
    return m_height;
}

// The client width in the form's scale units, never below 0. A sizable window 4800 twips wide has
// 4680 inside, which is 312 at 15 twips to the unit.
double Form::ScaleWidth() const {
    double twips = std::max(0.0, m_width - FrameWidthTwips());
    return twips / ScaleUnitTwips();
}

double Form::ScaleHeight() const {
    double twips = std::max(0.0, m_height - FrameHeightTwips());
    return twips / ScaleUnitTwips();
}

void Form::Move(double left, double top, double width, double height) {
    // Both checks come before the first assignment, so a refused move leaves the old geometry
    // whole.
    if (width < 0 || height < 0) vb::Raise(380);
    // A minimised or maximised window cannot be moved (error 384).
    if (m_visible && m_windowState != StateNormal) vb::Raise(384);
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    ApplySize();
}

// Carries the stored twips to the widgets. The outer measures include caption and borders, which
// are taken off here, while the window widget holds the client area plus the menu bar.
void Form::ApplySize() {
    if (!m_window) return;
    int clientW = std::max(0, Px(m_width - FrameWidthTwips()));
    int clientH = std::max(0, Px(m_height - FrameHeightTwips()));
    int menuH = MenuPixels();
    // The resize calls below can send Resize events at once; the flag makes WindowEvent drop them,
    // so half-applied sizes are not read back.
    m_inResize = true;
    bool fixed = m_borderStyle != BorderSizable && m_borderStyle != BorderSizableToolWindow;
    QWidget* frame = FrameWidget();
    // Limits left on the window would clamp the resize that follows.
    if (fixed) {
        m_window->setMinimumSize(0, 0);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    m_window->resize(clientW, clientH + menuH);
    m_client->resize(clientW, clientH);
    if (m_subWindow)
        m_subWindow->resize(m_subWindow->sizeHint().expandedTo(QSize(clientW, clientH + menuH)));
    frame->move(Px(m_left), Px(m_top));
    m_inResize = false;
    // The form is told here directly, because the events sent during the resizing were dropped.
    if (m_visible && m_loaded) Form_Resize();
}

// Takes over a size or position that Qt or the operator changed. A value is replaced only when its
// pixel differs, so rounding does not creep in: a Left of 100 twips sits at pixel 7 and stays 100,
// not 105.
void Form::SyncFromWidget() {
    if (!m_window) return;
    QSize size = m_window->size();
    int clientW = std::max(0, Px(m_width - FrameWidthTwips()));
    int clientH = std::max(0, Px(m_height - FrameHeightTwips())) + MenuPixels();
    if (size.width() != clientW) m_width = size.width() * double(TwipsPerPixel) + FrameWidthTwips();
    if (size.height() != clientH)
        m_height = (size.height() - MenuPixels()) * double(TwipsPerPixel) + FrameHeightTwips();
    QPoint pos = FrameWidget()->pos();
    if (pos.x() != Px(m_left)) m_left = pos.x() * double(TwipsPerPixel);
    if (pos.y() != Px(m_top)) m_top = pos.y() * double(TwipsPerPixel);
}

void Form::WindowEvent(int type) {
    // Holds a reference while the handlers run, so a form owned by shared pointers is not freed in
    // the middle of its own event. It is null for a form not owned that way.
    std::shared_ptr<Form> keep = weak_from_this().lock();
    switch (type) {
    case QEvent::Resize:
        if (m_inResize || !m_loaded) return;
        // Tells Show that the resize it was waiting for has arrived, so it does not raise another.
        m_resizePending = false;
        SyncFromWidget();
        if (m_visible) Form_Resize();
        break;
    case QEvent::WindowActivate:
        if (m_loaded && m_visible) Form_Activate();
        break;
    case QEvent::WindowDeactivate:
        if (m_loaded && m_visible) Form_Deactivate();
        break;
    case QEvent::WindowStateChange: {
        Qt::WindowStates s = FrameWidget()->windowState();
        // Minimised is tested first, because Qt can keep the maximised flag set on a minimised
        // window.
        m_windowState = (s & Qt::WindowMinimized)   ? StateMinimized
                        : (s & Qt::WindowMaximized) ? StateMaximized
                                                    : StateNormal;
        // Told once per change, whether the operator or the program made it.
        if (m_windowState != m_toldState && m_loaded && m_visible) {
            // Recorded before the call, so that a further event caused by the handler does not
            // report the same state again.
            m_toldState = m_windowState;
            Form_WindowState();
        }
        break;
    }
    default:
        break;
    }
}

void Form::SetEnabled(bool enabled) {
    m_enabled = enabled;
    m_window->setEnabled(enabled);
}

void Form::SetVisible(bool visible) {
    if (visible)
        Show();
    else
        Hide();
}

int Form::WindowState() const {
    return m_windowState;
}

void Form::SetWindowState(int state) {
    m_windowState = state;
    // Kept apart from m_windowState, which later window events overwrite; KeepAskedState compares
    // against the request.
    m_askedState = state;
    // A hidden form only remembers the state; Show applies it.
    if (!m_visible) return;
    QWidget* frame = FrameWidget();
    // Marks the change as the program's own, so the sub-window's state handler connected in Show
    // leaves it alone.
    m_settingState = true;
    if (state == StateMinimized)
        frame->showMinimized();
    else if (state == StateMaximized)
        frame->showMaximized();
    else
        frame->showNormal();
    m_settingState = false;
    SyncFromWidget();
}

// Maximises a hosted child again if it was asked to be maximised and has since lost that state.
// Forms that are hidden, not hosted or asked for another state are left as they are.
void Form::KeepAskedState() {
    if (!m_subWindow || !m_visible || m_askedState != StateMaximized) return;
    if (!m_subWindow->isMaximized()) m_subWindow->showMaximized();
}

void Form::SetBorderStyle(int style) {
    m_borderStyle = style;
    ApplyWindowFlags();
    ApplySize();
}

void Form::SetControlBox(bool on) {
    m_controlBox = on;
    ApplyWindowFlags();
}
void Form::SetMinButton(bool on) {
    m_minButton = on;
    ApplyWindowFlags();
}
void Form::SetMaxButton(bool on) {
    m_maxButton = on;
    ApplyWindowFlags();
}

void Form::ApplyWindowFlags() {
    // A hosted window gets its frame from the MDI sub-window, so top-level flags do not apply to
    // it.
    if (m_subWindow || !m_window) return;
    // CustomizeWindowHint switches off Qt's default decorations, leaving only the ones added
    // below.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (m_borderStyle == BorderNone)
        flags |= Qt::FramelessWindowHint;
    else
        flags |= Qt::WindowTitleHint;
    if (m_controlBox && m_borderStyle != BorderNone) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // Dialogs and the styles from BorderFixedToolWindow up get no minimise or maximise button,
        // whatever the two properties say.
        bool dialog = m_borderStyle == BorderFixedDialog || m_borderStyle >= BorderFixedToolWindow;
        if (m_minButton && !dialog) flags |= Qt::WindowMinimizeButtonHint;
        if (m_maxButton && !dialog) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (m_borderStyle >= BorderFixedToolWindow) flags |= Qt::Tool;
    // Changing the flags hides a window in Qt, so one that was on screen has to be shown again.
    bool shown = m_window->isVisible();
    m_window->setWindowFlags(flags);
    if (shown) m_window->show();
}

void Form::SetMousePointer(int pointer) {
    m_mousePointer = pointer;
    if (pointer == 11)
        m_window->setCursor(Qt::WaitCursor);
    else
        m_window->unsetCursor();
}

void Form::Line(double x1, double y1, double x2, double y2, std::int32_t colour) {
    double unit = ScaleUnitTwips();
    // Converted to pixels now, so a later change of scale does not move lines already drawn. At 15
    // twips to the unit, x = 10 lands on pixel 10; at 1 twip, x = 150 does. The lines are kept for
    // repainting until Cls.
    m_lines.push_back({Px(x1 * unit), Px(y1 * unit), Px(x2 * unit), Px(y2 * unit), colour});
    m_client->update();
}

void Form::Cls() {
    m_lines.clear();
    m_client->update();
}

void Form::SetBackColor(std::int32_t colour) {
    m_backColor = colour;
    QPalette p = m_client->palette();
    // This shows only because the constructor turned on autoFillBackground for the client.
    p.setColor(QPalette::Window, ToQColor(colour));
    m_client->setPalette(p);
}

void Form::SetFont(const Font& font) {
    m_font = font;
    m_font.size = RealizedSize(font.size);
    m_window->setFont(ToQFont(m_font));
}
void Form::SetFontTransparent(bool on) {
    m_font.transparent = on;
}

// The width of the widest line in scale units. Only "\r\n" breaks a line: "ab\r\ncdef" measures
// "ab" and "cdef" and returns the larger; a trailing break adds an empty line of width 0.
double Form::TextWidth(const std::string& text) const {
    int widest = 0;
    size_t start = 0;
    while (true) {
        size_t end = text.find("\r\n", start);
        std::string line =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        widest = std::max(widest, TextWidthPixels(m_font, line));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return widest * double(TwipsPerPixel) / ScaleUnitTwips();
}

double Form::TextHeight(const std::string& text) const {
    return TextHeightPixels(m_font, text) * double(TwipsPerPixel) / ScaleUnitTwips();
}

Control* Form::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    // Focus belongs to the whole application, so it may well lie in another form.
    if (!focus || FromWidget(focus) != this) return nullptr;
    Control* c = Control::FromWidget(focus);
    return c && &c->Parent() == this ? c : nullptr;
}

// Returns the first match in registration order, ignoring case, so "TEXT1" finds "Text1". A
// negative index accepts any member of that name, while 0 or more must equal the control's own
// index.
Control* Form::FindControl(const std::string& name, int index) const {
    for (Control* c : m_controls) {
        if (c->Name().size() != name.size()) continue;
        if (!std::equal(name.begin(), name.end(), c->Name().begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            continue;
        if (index < 0 || c->Index() == index) return c;
    }
    return nullptr;
}

// The list holds plain pointers that the searches below dereference, so a control must be
// unregistered before it is destroyed.
void Form::RegisterControl(Control* control) {
    m_controls.push_back(control);
}

void Form::UnregisterControl(Control* control) {
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

void Form::RegisterMenu(Menu* menu) {
    m_menus.push_back(menu);
}

void Form::UnregisterMenu(Menu* menu) {
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), menu), m_menus.end());
}

// Made on first use, so a form without menus has no bar and MenuPixels counts 0 for it.
QMenuBar* Form::MenuBar() {
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(m_window);
        // Keeps the bar inside the window on every platform, where its height is part of the
        // form's layout.
        m_menuBar->setNativeMenuBar(false);
        m_layout->setMenuBar(m_menuBar);
    }
    return m_menuBar;
}

void Form::ApplyTabOrder() {
    std::vector<Control*> order;
    for (Control* c : m_controls)
        if (c->Widget() && c->Kind() != ControlKind::Label && c->Kind() != ControlKind::Frame &&
            c->Kind() != ControlKind::Menu)
            order.push_back(c);
    // Stable, so controls with the same TabIndex keep their registration order.
    std::stable_sort(order.begin(), order.end(),
                     [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    for (size_t i = 1; i < order.size(); ++i) {
        // Qt can only chain widgets that share a top-level window.
        if (order[i - 1]->Widget()->window() == order[i]->Widget()->window())
            QWidget::setTabOrder(order[i - 1]->Widget(), order[i]->Widget());
    }
    // A label's access key goes to the control that follows it in tab order.
    std::vector<Control*> all;
    // Sorted afresh with labels and frames included, since a label's place in the order decides
    // which control it serves.
    for (Control* c : m_controls)
        if (c->Widget() && c->Kind() != ControlKind::Menu) all.push_back(c);
    std::stable_sort(all.begin(), all.end(),
                     [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->Kind() != ControlKind::Label) continue;
        Control* target = nullptr;
        // Further labels and frames are passed over: with a label at 0, a frame at 1 and a text
        // box at 2, the label serves the text box. When nothing suitable follows, the target is
        // nullptr.
        for (size_t j = i + 1; j < all.size() && !target; ++j)
            if (all[j]->Kind() != ControlKind::Label && all[j]->Kind() != ControlKind::Frame)
                target = all[j];
        static_cast<Label*>(all[i])->SetAccessTarget(target);
    }
}

void Form::Load() {
    if (m_loaded) return;
    // Set before Form_Load runs, so a handler that calls Load or Show does not load the form a
    // second time.
    m_loaded = true;
    LoadedList().push_back(this);
    Form_Load();
}

void Form::Show(int modal) {
    // A second modal call while the loop runs does nothing; a modal call on a window already shown
    // without one raises error 400.
    if (modal && m_modalLoop) return;
    if (modal && m_visible && !m_modalLoop) vb::Raise(400);
    // The window may be dropped by its own Load.
    std::weak_ptr<bool> alive = m_alive;
    Load();
    if (alive.expired() || !m_loaded) return;
    // After Load, whose handler may still have changed the controls or their tab indexes.
    ApplyTabOrder();
    // Set before the widget appears, because WindowEvent passes events only to a visible form.
    m_visible = true;
    MdiForm* mdi = m_mdiChild ? MdiForm::Instance() : nullptr;
    if (mdi && !m_subWindow) {
        m_subWindow = mdi->Area()->addSubWindow(m_window);
        m_subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
        // The close box of a hosted child belongs to the sub-window, so the filter must sit there
        // too for Unload to be asked.
        m_subWindow->installEventFilter(m_guard.get());
        // The area keeps one child maximised: the one that loses its place
        // falls back to its normal size, a size its layout was never made
        // for. It keeps the whole area instead, as it had.
        QPointer<QMdiSubWindow> sub = m_subWindow;
        // With the guard as context, the connection ends when the destructor resets it, before the
        // captured form pointer goes bad.
        QObject::connect(m_subWindow, &QMdiSubWindow::windowStateChanged, m_guard.get(),
                         [this, sub](Qt::WindowStates before, Qt::WindowStates now) {
                             // Goes on only when the child drops from maximised to normal and the
                             // program did not ask for it through SetWindowState.
                             if (m_settingState || !(before & Qt::WindowMaximized) ||
                                 (now & (Qt::WindowMaximized | Qt::WindowMinimized)))
                                 return;
                             // Deferred until control returns to the event loop, when the area has
                             // finished switching children; the state is then tested again, as it
                             // may have changed.
                             QTimer::singleShot(0, sub, [sub] {
                                 if (!sub || sub->isMaximized() || sub->isMinimized()) return;
                                 if (QMdiArea* area = sub->mdiArea())
                                     sub->setGeometry(area->viewport()->rect());
                             });
                         });
        m_subWindow->setWindowTitle(ToQString(m_caption));
        ApplySize();
    }
    QWidget* frame = FrameWidget();
    if (modal) m_window->setWindowModality(Qt::ApplicationModal);
    // Only a window that was not yet on screen is owed a Resize; WindowEvent clears the flag if Qt
    // delivers one during the show.
    m_resizePending = !frame->isVisible();
    if (m_windowState == StateMaximized)
        frame->showMaximized();
    else if (m_windowState == StateMinimized)
        frame->showMinimized();
    else
        frame->show();
    if (m_subWindow) m_window->show();
    // Showing a window raises its Resize event, as the runtime did.
    if (m_resizePending && !alive.expired()) {
        m_resizePending = false;
        Form_Resize();
    }
    // The events raised so far may have destroyed the form or hidden it again.
    if (alive.expired() || !m_visible) return;
    frame->raise();
    if (m_subWindow)
        mdi->Area()->setActiveSubWindow(m_subWindow);
    else
        ActivateTopLevel(m_window);
    if (!modal) return;
    // Activate may have let pending events run (keys typed ahead, a queued
    // click) that hid or unloaded the window: no loop would ever end then.
    if (alive.expired()) return;
    if (!m_visible) {
        m_window->setWindowModality(Qt::NonModal);
        return;
    }

    // Remembered to give the activation back afterwards; the QPointer turns null if that window is
    // destroyed during the loop.
    QPointer<QWidget> previous = QApplication::activeWindow();
    if (previous == m_window) previous = nullptr;
    QEventLoop loop;
    m_modalLoop = &loop;
    std::weak_ptr<bool> guard = m_alive;
    // Runs once the loop has started, so an action that hides or unloads the form finds a loop to
    // quit. With the loop as context, the shot is dropped if the loop ends first.
    QTimer::singleShot(0, &loop, [this, guard] {
        if (guard.expired() || !m_visible) return;
        ModalHook action;
        // A queued action is used up by this window; otherwise the persistent hook is copied and
        // remains for the next one.
        if (!QueuedActions().empty()) {
            action = std::move(QueuedActions().front());
            QueuedActions().pop_front();
        } else {
            action = PersistentHook();
        }
        if (action) action(*this);
    });
    loop.exec();
    // Without a window manager nobody gives the activation back.
    if (previous && previous->isVisible() && QApplication::activeWindow() != previous &&
        !QApplication::activeModalWidget())
        ActivateTopLevel(previous);
    if (!guard.expired()) {
        // The loop is a local of this call; a pointer left behind would make the next modal Show
        // return at once.
        m_modalLoop = nullptr;
        m_window->setWindowModality(Qt::NonModal);
    }
}

void Form::Hide() {
    // Cleared first, so the events that hiding causes do not reach the form's handlers.
    m_visible = false;
    if (m_window) {
        if (m_subWindow) m_subWindow->hide();
        m_window->hide();
    }
    // Lets the modal Show that is waiting on this form return to its caller.
    if (m_modalLoop) m_modalLoop->quit();
}

// Returns false only when a handler refused by setting cancel. True also covers a form that is not
// loaded, one already being unloaded, and one destroyed by its own handler.
bool Form::Unload(int unloadMode) {
    if (!m_loaded || m_unloading) return true;
    std::weak_ptr<bool> alive = m_alive;
    int cancel = 0;
    // A handler that calls Unload again gets true at once instead of starting a second round.
    m_unloading = true;
    Form_QueryUnload(cancel, unloadMode);
    if (alive.expired()) return true;
    if (cancel) {
        m_unloading = false;
        return false;
    }
    // The main window asks each child, then unloads them, before its own
    // Unload; any refusal keeps everything open.
    if (MdiForm::Instance() == this) {
        // A copy with life tokens, because a handler may close or destroy children while the loops
        // are running.
        std::vector<std::pair<Form*, std::weak_ptr<bool>>> children;
        for (Form* child : static_cast<MdiForm*>(this)->Children())
            children.emplace_back(child, child->AliveToken());
        // The first pass only asks; no child is unloaded before each one still alive has been
        // queried.
        for (auto& [child, childAlive] : children) {
            if (childAlive.expired()) continue;
            child->m_unloading = true;
            child->Form_QueryUnload(cancel, UnloadFromMdiForm);
            if (alive.expired()) return true;
            if (!childAlive.expired()) child->m_unloading = false;
            if (cancel) {
                m_unloading = false;
                return false;
            }
        }
        for (auto& [child, childAlive] : children) {
            // A handler of an earlier child may already have unloaded or destroyed this one.
            if (childAlive.expired() || !child->m_loaded) continue;
            child->m_unloading = true;
            child->Form_Unload(cancel);
            if (alive.expired()) return true;
            if (childAlive.expired()) continue;
            child->m_unloading = false;
            if (cancel) {
                m_unloading = false;
                return false;
            }
            child->FinishUnload();
        }
    }
    Form_Unload(cancel);
    if (alive.expired()) return true;
    // Cleared before the refusal is tested, so a refused form can be asked again later.
    m_unloading = false;
    if (cancel) return false;
    FinishUnload();
    return true;
}

// Unloads without asking: Form_QueryUnload is not called, and whatever Form_Unload puts in cancel
// is ignored.
void Form::ForceUnload() {
    if (!m_loaded || m_unloading) return;
    std::weak_ptr<bool> alive = m_alive;
    m_unloading = true;
    int cancel = 0;
    Form_Unload(cancel);
    if (alive.expired()) return;
    m_unloading = false;
    FinishUnload();
}

void Form::FinishUnload() {
    // Cleared before Hide, so events that follow find the form unloaded. The object itself stays,
    // and a later Load runs Form_Load again.
    m_loaded = false;
    auto& list = LoadedList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    Hide();
}

void Form::ZOrder(int position) {
    QWidget* frame = FrameWidget();
    if (position == 0)
        frame->raise();
    else
        frame->lower();
}

void Form::SetFocus() {
    if (!m_visible || !m_enabled) vb::Raise(5);
    if (m_subWindow && MdiForm::Instance())
        MdiForm::Instance()->Area()->setActiveSubWindow(m_subWindow);
    else
        ActivateTopLevel(m_window);
}

void Form::Refresh() {
    m_window->repaint();
}

void Form::PopupMenu(Menu& menu) {
    // exec waits until the menu is closed; a menu without a Qt menu behind it is passed over.
    if (QMenu* popup = menu.QtMenu()) popup->exec(QCursor::pos());
}

// Finds the default button, or the cancel button when false is passed. A marked button that is
// hidden or disabled does not end the search; the next one marked is tried.
CommandButton* Form::FindButton(bool defaultButton) const {
    for (Control* c : m_controls) {
        if (c->Kind() != ControlKind::CommandButton) continue;
        auto* b = static_cast<CommandButton*>(c);
        if (!(defaultButton ? b->Default() : b->Cancel())) continue;
        if (b->Visible() && b->Enabled()) return b;
    }
    return nullptr;
}

namespace {
// Alt without Ctrl or Meta. Shift is left out of the mask, so Alt+Shift+F counts like Alt+F.
bool IsAltKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    return mods == Qt::AltModifier;
}
} // namespace

// Only visible top-level titles count. Disabled ones are returned too, so that DispatchKey can
// swallow their key.
Menu* Form::AccessKeyMenu(const QKeyEvent* event) const {
    if (!IsAltKey(event) || !m_loaded || !m_enabled) return nullptr;
    if (!m_menuBar || m_menuBar->isHidden()) return nullptr;
    const QKeySequence pressed(static_cast<int>(event->key()) | static_cast<int>(Qt::AltModifier));
    for (Menu* m : m_menus) {
        if (m->ParentMenu() || !m->Action()->isVisible()) continue;
        // The mnemonic of "&File" is Alt+F, the same form in which the pressed key was built
        // above.
        if (QKeySequence::mnemonic(m->Action()->text()) == pressed) return m;
    }
    return nullptr;
}

CommandButton* Form::AccessKeyOwner(const QKeyEvent* event) const {
    if (!IsAltKey(event) || !m_loaded || !m_enabled) return nullptr;
    // A menu title takes precedence over a button with the same letter.
    if (AccessKeyMenu(event)) return nullptr;
    const QKeySequence pressed(static_cast<int>(event->key()) | static_cast<int>(Qt::AltModifier));
    for (Control* c : m_controls) {
        if (c->Kind() != ControlKind::CommandButton) continue;
        auto* b = static_cast<CommandButton*>(c);
        QWidget* w = b->Widget();
        if (!w || !w->isVisible() || !w->isEnabled()) continue;
        if (QKeySequence::mnemonic(ToQString(b->Caption())) == pressed) return b;
    }
    return nullptr;
}

// Returns true when the key is used up and false when Qt should go on handling it. Menu and button
// access keys come first, then Enter and Esc, then the key-down and key-press handlers; the form's
// own handlers run before the control's if m_keyPreview is set.
bool Form::DispatchKey(QKeyEvent* event, QWidget* receiver) {
    if (!m_loaded || !m_enabled) return false;
    // A key handler that closes its own window must not free it under itself.
    std::shared_ptr<Form> keep = weak_from_this().lock();
    std::weak_ptr<bool> alive = m_alive;
    int code = VirtualKeyOf(event->key(), event->modifiers());
    int shift = ShiftBitsOf(event->modifiers());
    Control* control = Control::FromWidget(receiver);
    // A receiver in another form gets no control events from here, though this form's own handlers
    // still run.
    if (control && &control->Parent() != this) control = nullptr;
    // Tab is left to Qt's focus movement and raises no key events.
    if (code == vk::Tab) return false;

    if (event->type() == QEvent::KeyPress) {
        if (Menu* menu = AccessKeyMenu(event)) {
            // A disabled title takes its key and does nothing.
            if (menu->Enabled()) {
                if (menu->Action()->menu())
                    m_menuBar->setActiveAction(menu->Action());
                else
                    menu->Action()->trigger();
            }
            return true;
        }
        if (CommandButton* button = AccessKeyOwner(event)) {
            // Focus moves before the click, so the control being left has lost it by the time the
            // click handler runs.
            button->Widget()->setFocus(Qt::ShortcutFocusReason);
            button->Click();
            return true;
        }
        // Enter presses the focused button, else the default button; Esc the
        // cancel button. Neither then reaches the key events.
        if (code == vk::Return && !(shift & AltMask)) {
            // A focused command button wins over the default one; with neither, Enter goes on as
            // an ordinary key.
            CommandButton* button = control && control->Kind() == ControlKind::CommandButton
                                        ? static_cast<CommandButton*>(control)
                                        : FindButton(true);
            if (button) {
                button->Click();
                return true;
            }
        }
        if (code == vk::Escape && shift == 0) {
            if (CommandButton* button = FindButton(false)) {
                button->Click();
                return true;
            }
        }
        // The handlers receive the code by reference: setting it to 0 swallows the key, and a code
        // changed by the form is what the control's handler sees.
        if (code != 0) {
            if (m_keyPreview) {
                Form_KeyDown(code, shift);
                if (alive.expired()) return true;
                if (code == 0) return true;
            }
            if (control && control->OnKeyDown) {
                control->OnKeyDown(code, shift);
                if (alive.expired()) return true;
                if (code == 0) return true;
            }
        }
        // Command buttons take no arrow keys: focus moves only where the window says.
        if (control && control->Kind() == ControlKind::CommandButton && code >= vk::Left &&
            code <= vk::Down)
            return true;
        std::string text = FromQString(event->text());
        // Only keys that give a single 1252 character raise a key press; Shift is allowed, as it
        // merely selects the character.
        if (text.size() == 1 && !(shift & (AltMask | CtrlMask))) {
            int ascii = static_cast<unsigned char>(text[0]);
            int original = ascii;
            if (m_keyPreview) {
                Form_KeyPress(ascii);
                if (alive.expired()) return true;
            }
            if (ascii && control && control->OnKeyPress) {
                control->OnKeyPress(ascii);
                if (alive.expired()) return true;
            }
            if (ascii == 0) return true;
            // Qt's event still carries the character typed, so a changed one is inserted here and
            // the event stopped. A handler turning "a" (97) into "A" (65) gets "A" in place of the
            // selection.
            if (ascii != original && control && control->Kind() == ControlKind::TextBox &&
                ascii >= 32) {
                // A locked box takes no typed character, changed or not.
                auto* box = static_cast<TextBox*>(control);
                if (!box->Locked()) box->SetSelText(std::string(1, static_cast<char>(ascii)));
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        // Keys without a virtual key code raise no key-up and are left to Qt.
        if (code == 0) return false;
        // A held key repeats its key-down only; the release comes once, at the end.
        if (event->isAutoRepeat()) return true;
        if (m_keyPreview) {
            Form_KeyUp(code, shift);
            if (alive.expired()) return true;
            if (code == 0) return true;
        }
        if (control && control->OnKeyUp) {
            control->OnKeyUp(code, shift);
            if (alive.expired()) return true;
            if (code == 0) return true;
        }
    }
    return false;
}

// Returns a copy, so a caller can unload forms while walking through it.
std::vector<Form*> LoadedForms() {
    return LoadedList();
}

void QueueModalAction(ModalHook action) {
    QueuedActions().push_back(std::move(action));
}

void SetModalHook(ModalHook hook) {
    // Replaces the former hook; a window whose action has already started keeps its own copy.
    PersistentHook() = std::move(hook);
}

void ClearModalHooks() {
    QueuedActions().clear();
    PersistentHook() = nullptr;
}

} // namespace forms
