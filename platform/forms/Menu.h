#pragma once
// Menus of a window: captions with "&" access keys and a TAB-separated
// shortcut text, Checked, Enabled, Visible, nested menus, menu arrays and
// pop-up menus. A menu is one of the form's controls without a place.

#include "platform/forms/Control.h"

#include <memory>
#include <string>

class QAction;
class QMenu;

namespace forms {

class Menu : public Control {
public:
    // A top menu of the form's menu bar (parent nullptr) or an entry of `parent`.
    Menu(Form& form, std::string name, Menu* parent = nullptr, int index = -1);
    ~Menu() override;
    ControlKind Kind() const override { return ControlKind::Menu; }
    bool HasGeometry() const override { return false; }
    bool HasFont() const override { return false; }

    const std::string& Caption() const { return m_caption; }
    // "-" makes a separator.
    void SetCaption(const std::string& caption);
    bool Checked() const { return m_checked; }
    void SetChecked(bool on);
    bool Visible() const override { return m_visible; }
    void SetVisible(bool visible) override;
    bool Enabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;
    Menu* ParentMenu() const { return m_parent; }

    // Raises Click as the operator's choice does (menus with entries raise it
    // as they open).
    void Click();

    // A menu array member loaded at run time, after `after` in its menu.
    std::unique_ptr<Menu> CreateSibling(int index) const;
    void PlaceAfter(const Menu& after);

    QAction* Action() const { return m_action; }
    // The drop-down of a menu with entries (made on first use).
    QMenu* QtMenu();

private:
    void ApplyText();
    Menu* m_parent;
    QAction* m_action;
    QMenu* m_submenu = nullptr;
    std::string m_caption;
    bool m_checked = false;
    bool m_visible = true;
    bool m_enabled = true;
};

} // namespace forms
