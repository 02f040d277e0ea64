/*
 * Shows tab headers and, as the current tab changes, shows or hides the controls placed on each.
 * The QTabBar holds the headers, while m_current and m_members decide which controls are seen. A
 * change in the bar reaches ShowTab through the currentChanged handler, which m_setting mutes
 * while tabs are added, removed or hidden.
 */
#include "platform/forms/TabControl.h"

#include "platform/vb/Error.h"

#include <QTabBar>

namespace forms {

TabControl::TabControl(Form& form, std::string name, Control* container, int index)
    : Control(form, std::move(name), container, index), m_bar(new QTabBar()) {
    AttachWidget(m_bar);
    SetTabs(3);
    QObject::connect(m_bar, &QTabBar::currentChanged, Guard(), [this](int tab) {
        if (m_setting || tab < 0) return;
        // Read before ShowTab overwrites it, since the event carries the tab that was left. SetTab
        // also comes through here.
        int previous = m_current;
        ShowTab(tab);
        if (OnTabClick) OnTabClick(previous);
    });
    Control::Move(0, 0, 4800, 360);
}

int TabControl::Tabs() const {
    return m_bar->count();
}

void TabControl::SetTabs(int count) {
    if (count < 1) vb::Raise(380);
    m_setting = true;
    while (m_bar->count() < count)
        m_bar->addTab(QString("Tab %1").arg(m_bar->count()));
    while (m_bar->count() > count)
        m_bar->removeTab(m_bar->count() - 1);
    m_setting = false;
}

int TabControl::Tab() const {
    return m_current;
}

void TabControl::SetTab(int tab) {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    m_bar->setCurrentIndex(tab);
    // No signal comes when the bar already stands on this tab, as after a muted change, so the
    // members are switched here.
    if (m_current != tab) ShowTab(tab);
}

std::string TabControl::TabCaption(int tab) const {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    return FromQString(m_bar->tabText(tab));
}

void TabControl::SetTabCaption(int tab, const std::string& caption) {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    m_bar->setTabText(tab, ToQString(caption));
}

bool TabControl::TabEnabled(int tab) const {
    return m_bar->isTabEnabled(tab);
}
void TabControl::SetTabEnabled(int tab, bool on) {
    m_bar->setTabEnabled(tab, on);
}

bool TabControl::TabVisible(int tab) const {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    return m_bar->isTabVisible(tab);
}

void TabControl::SetTabVisible(int tab, bool on) {
    if (tab < 0 || tab >= Tabs()) vb::Raise(380);
    // Hiding the current tab makes the bar choose another by itself. Muted, m_current stays as it
    // was, and the test below can still tell that the current tab was hidden.
    m_setting = true;
    m_bar->setTabVisible(tab, on);
    m_setting = false;
    if (on || tab != m_current) return;
    for (int t = 0; t < Tabs(); ++t)
        if (m_bar->isTabVisible(t)) {
            SetTab(t);
            return;
        }
}

void TabControl::PlaceOnTab(int tab, Control& control) {
    m_members[tab].push_back(&control);
    // A control whose own Visible is off stays hidden even on the current tab.
    if (QWidget* w = control.Widget()) w->setVisible(tab == m_current && control.Visible());
}

void TabControl::ShowTab(int tab) {
    m_current = tab;
    for (auto& [t, members] : m_members)
        for (Control* c : members)
            if (QWidget* w = c->Widget()) w->setVisible(t == tab && c->Visible());
}

} // namespace forms
