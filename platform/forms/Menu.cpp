/*
 * Puts form menus on top of Qt actions. Each menu owns one QAction, placed in the parent's
 * drop-down or the form's menu bar, and setters record the state in members and pass it on to the
 * action. A drop-down is built when the first entry asks for it through QtMenu(), and from then on
 * opening it raises OnClick just as choosing a plain entry does.
 */
#include "platform/forms/Menu.h"

#include "platform/forms/Form.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace forms {

Menu::Menu(Form& form, std::string name, Menu* parent, int index)
    : Control(form, std::move(name), nullptr, index), m_parent(parent) {
    // The action is a child of Guard(), which deletes it, so the destructor deals with the
    // drop-down alone: that QMenu has no parent.
    m_action = new QAction(Guard());
    QObject::connect(m_action, &QAction::triggered, Guard(), [this] { Fire(OnClick); });
    if (parent)
        parent->QtMenu()->addAction(m_action);
    else
        form.MenuBar()->addAction(m_action);
    form.RegisterMenu(this);
}

Menu::~Menu() {
    Parent().UnregisterMenu(this);
    if (m_submenu) m_submenu->deleteLater();
}

QMenu* Menu::QtMenu() {
    if (!m_submenu) {
        m_submenu = new QMenu();
        m_action->setMenu(m_submenu);
        QObject::connect(m_submenu, &QMenu::aboutToShow, Guard(), [this] { Fire(OnClick); });
    }
    return m_submenu;
}

void Menu::ApplyText() {
    if (m_caption == "-") {
        m_action->setSeparator(true);
        return;
    }
    m_action->setSeparator(false);
    m_action->setText(ToQString(m_caption));
}

void Menu::SetCaption(const std::string& caption) {
    m_caption = caption;
    ApplyText();
}

void Menu::SetChecked(bool on) {
    m_checked = on;
    // Qt ignores setChecked(true) on an action that is not checkable, so this comes first. Once
    // checkable, the action stays so.
    m_action->setCheckable(on || m_action->isCheckable());
    m_action->setChecked(on);
}

void Menu::SetVisible(bool visible) {
    m_visible = visible;
    m_action->setVisible(visible);
}

void Menu::SetEnabled(bool enabled) {
    m_enabled = enabled;
    m_action->setEnabled(enabled);
}

void Menu::Click() {
    if (m_enabled && m_visible) Fire(OnClick);
}

std::unique_ptr<Menu> Menu::CreateSibling(int index) const {
    auto menu = std::make_unique<Menu>(Parent(), Name(), m_parent, index);
    menu->SetCaption(m_caption);
    menu->SetChecked(m_checked);
    menu->SetEnabled(m_enabled);
    menu->SetTag(Tag());
    return menu;
}

void Menu::PlaceAfter(const Menu& after) {
    QWidget* host = m_parent ? static_cast<QWidget*>(m_parent->QtMenu()) : Parent().MenuBar();
    // The action leaves the host before the list is read, so positions do not count it. With
    // entries A, B, C and `after` = A, `at` is 0 and the action goes before B; if A is last or not
    // found, it goes to the end.
    host->removeAction(m_action);
    QList<QAction*> actions = host->actions();
    int at = actions.indexOf(after.m_action);
    if (at >= 0 && at + 1 < actions.size())
        host->insertAction(actions[at + 1], m_action);
    else
        host->addAction(m_action);
}

} // namespace forms
