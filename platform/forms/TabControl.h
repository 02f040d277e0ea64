#pragma once

#include "platform/forms/Control.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class QTabBar;

namespace forms {

// Tabs over one area; each control is placed on a tab and shows only there.
class TabControl : public Control {
public:
    TabControl(Form& form, std::string name, Control* container = nullptr, int index = -1);
    ControlKind Kind() const override { return ControlKind::Other; }
    int Tabs() const;
    void SetTabs(int count);
    int Tab() const;
    void SetTab(int tab);
    std::string TabCaption(int tab) const;
    void SetTabCaption(int tab, const std::string& caption);
    bool TabEnabled(int tab) const;
    void SetTabEnabled(int tab, bool on);
    // A hidden tab keeps its controls but shows no header; hiding the
    // current tab moves to the first visible one.
    bool TabVisible(int tab) const;
    void SetTabVisible(int tab, bool on);
    void PlaceOnTab(int tab, Control& control);
    // Raised with the previous tab.
    std::function<void(int previousTab)> OnTabClick;

private:
    void ShowTab(int tab);
    QTabBar* m_bar;
    std::map<int, std::vector<Control*>> m_members;
    int m_current = 0;
    bool m_setting = false;
};

} // namespace forms
