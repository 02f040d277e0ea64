#include "platform/forms/StateReport.h"

#include "platform/forms/Application.h"
#include "platform/forms/Control.h"
#include "platform/forms/Form.h"
#include "platform/forms/MdiForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace forms {

namespace {

QJsonObject ActionEntry(QAction* a, QPoint centre) {
    QJsonObject entry;
    entry["text"] = QString(a->text()).remove('&').section('\t', 0, 0);
    entry["enabled"] = a->isEnabled();
    entry["x"] = centre.x();
    entry["y"] = centre.y();
    return entry;
}

QJsonObject WindowEntry(QWidget* frame, Form* form, bool mdi) {
    QJsonObject w;
    QRect g = mdi ? frame->geometry() : frame->frameGeometry();
    w["caption"] = frame->windowTitle();
    w["form"] = form ? QString::fromStdString(form->Name()) : QString();
    // Disabled by the form or by a modal window over it: input does not reach it.
    w["enabled"] = frame->isEnabled() && (!form || form->Enabled());
    w["blocked"] = frame->window()->testAttribute(Qt::WA_WState_Visible) &&
                   QApplication::activeModalWidget() &&
                   QApplication::activeModalWidget() != frame->window();
    w["active"] = mdi ? false : QApplication::activeWindow() == frame;
    w["mdi"] = mdi;
    w["x"] = g.x();
    w["y"] = g.y();
    w["width"] = g.width();
    w["height"] = g.height();
    // Where the window stands on the screen (a child's place is in its area).
    const QPoint screen = mdi ? frame->mapToGlobal(QPoint(0, 0)) : g.topLeft();
    w["screenX"] = screen.x();
    w["screenY"] = screen.y();
    // The buttons a driver may click, by caption, at their centre on the screen.
    QJsonArray buttons;
    for (QAbstractButton* b : frame->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        QPoint centre = b->mapToGlobal(b->rect().center());
        QJsonObject entry;
        entry["text"] = QString(b->text()).remove('&');
        entry["enabled"] = b->isEnabled();
        entry["x"] = centre.x();
        entry["y"] = centre.y();
        buttons.append(entry);
    }
    w["buttons"] = buttons;
    // What the window says: its labels' texts and those of its read-only
    // boxes (status lines, the message box's text).
    QJsonArray labels;
    for (QLabel* l : frame->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty()) labels.append(l->text());
    for (QTextEdit* t : frame->findChildren<QTextEdit*>())
        if (t->isVisible() && t->isReadOnly() && !t->toPlainText().isEmpty())
            labels.append(t->toPlainText());
    for (QLineEdit* t : frame->findChildren<QLineEdit*>())
        if (t->isVisible() && t->isReadOnly() && !t->text().isEmpty()) labels.append(t->text());
    w["labels"] = labels;
    QJsonArray menus;
    for (QMenuBar* bar : frame->findChildren<QMenuBar*>()) {
        if (!bar->isVisible() || bar->window() != frame->window()) continue;
        for (QAction* a : bar->actions())
            if (a->isVisible())
                menus.append(ActionEntry(a, bar->mapToGlobal(bar->actionGeometry(a).center())));
    }
    w["menus"] = menus;
    w["maximized"] = frame->isMaximized();
    w["minimized"] = frame->isMinimized();
    return w;
}

std::function<std::vector<ReportedItem>()>& Items() {
    static std::function<std::vector<ReportedItem>()> items;
    return items;
}

} // namespace

void SetStateReportItems(std::function<std::vector<ReportedItem>()> items) {
    Items() = std::move(items);
}

std::string StateReportText() {
    QJsonObject state;
    state["pointer"] = Screen::MousePointer();
    bool hourglass = false;
    if (const QCursor* c = QGuiApplication::overrideCursor())
        hourglass = c->shape() == Qt::WaitCursor || c->shape() == Qt::BusyCursor;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->cursor().shape() == Qt::WaitCursor) hourglass = true;
    state["hourglass"] = hourglass || Screen::MousePointer() == 11;
    state["modal"] = QApplication::activeModalWidget() != nullptr;
    QJsonArray windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
            continue;
        Form* form = Form::FromWidget(w);
        windows.append(WindowEntry(w, form && form->Window() == w ? form : nullptr, false));
    }
    if (MdiForm* main = MdiForm::Instance()) {
        QMdiSubWindow* activeSub = main->Area()->activeSubWindow();
        for (QMdiSubWindow* sub : main->Area()->subWindowList()) {
            if (!sub->isVisible()) continue;
            QJsonObject entry = WindowEntry(sub, Form::FromWidget(sub->widget()), true);
            entry["active"] = sub == activeSub;
            windows.append(entry);
        }
    }
    state["windows"] = windows;
    // An open menu: its entries, to be clicked by caption.
    QJsonArray popup;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible())
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    popup.append(
                        ActionEntry(a, menu->mapToGlobal(menu->actionGeometry(a).center())));
    state["menu"] = popup;
    QJsonArray bar;
    if (Items())
        for (const ReportedItem& item : Items()()) {
            QJsonObject entry;
            entry["text"] = QString::fromLatin1(item.text.c_str());
            entry["enabled"] = item.enabled;
            entry["x"] = item.x;
            entry["y"] = item.y;
            bar.append(entry);
        }
    state["bar"] = bar;
    QWidget* active = QApplication::activeWindow();
    state["activeWindow"] = active ? active->windowTitle() : QString();
    if (QWidget* focus = QApplication::focusWidget())
        if (Control* c = Control::FromWidget(focus))
            state["focus"] = QString::fromStdString(c->Name());
    return QJsonDocument(state).toJson(QJsonDocument::Indented).toStdString();
}

namespace {

unsigned long g_sequence = 0;
unsigned long g_input = 0;

void WriteState(const QString& file) {
    std::string text = StateReportText();
    // The sequence tells a reader that the loop is still turning; input, how
    // many keys and button releases the program has taken.
    std::string head = "{\n    \"sequence\": " + std::to_string(++g_sequence) +
                       ",\n    \"input\": " + std::to_string(g_input) + ",";
    text.replace(0, 1, head);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return;
    out.write(text.data(), static_cast<qint64>(text.size()));
    out.commit();
}

// Counts each key (not a modifier) at its press and each mouse button at its
// release, where it reaches its window, and writes the state as soon as the
// program has handled it: a driver waits for its input to be taken, not a
// fixed time. A key's release is no use for this: the key that closes a
// window sends its release to no window of ours. Nor is the auto-repeat
// flag: a key typed twice, its events queued together, is taken for a repeat.
class InputCounter : public QObject {
public:
    explicit InputCounter(QString file, QObject* parent)
        : QObject(parent), m_file(std::move(file)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWindowType() || !event->spontaneous()) return false;
        bool counted = event->type() == QEvent::MouseButtonRelease;
        if (event->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(event)->key();
            counted = k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt &&
                      k != Qt::Key_AltGr && k != Qt::Key_Meta && k != Qt::Key_Super_L &&
                      k != Qt::Key_Super_R;
        }
        if (counted) {
            ++g_input;
            if (!m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    WriteState(m_file);
                });
            }
        }
        return false;
    }

private:
    QString m_file;
    bool m_pending = false;
};

} // namespace

void StartStateReport() {
    const char* path = std::getenv("KORA62_STATE_FILE");
    if (!path || !*path || !QCoreApplication::instance()) return;
    static QString file = QString::fromLocal8Bit(path);
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { WriteState(file); });
    timer->start(100);
    QCoreApplication::instance()->installEventFilter(
        new InputCounter(file, QCoreApplication::instance()));
}

} // namespace forms
