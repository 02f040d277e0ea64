#pragma once
// Showing and closing the record windows, the main window's close of a
// record window through its message bus, bringing a window to the front,
// the record card opened for an owner, and the link menus of a record window.

#include "common/Hook.h"
#include "common/windows/ChildWindow.h"
#include "platform/forms/ControlArray.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kora {

using FormRef = std::shared_ptr<forms::Form>;

// 0 when the window is up; -1 when showing failed and it was closed again.
int ShowChild(FormRef& form, int resize);
// 0 when closed (the reference is emptied), else the window's Cancel value.
int CloseForm(FormRef& form, bool force);
// For a window the caller holds by itself (not shared).
int CloseForm(forms::Form& form, bool force);
void CloseChild(FormRef& form);
void BringToFront(forms::Form& form);
// A program whose windows stand over other programs' windows (the loans
// component) keeps a window it brings to the front on top.
inline bool BringToFrontKeepsOnTop = false;

// The record card window comes from the record-list subsystem.
Hook<FormRef()>& NotiziaFactoryHook();
void ShowNotizia(forms::Form& owner);

// A record window's link menus.
class LinkMenuHost {
public:
    virtual ~LinkMenuHost() = default;
    virtual forms::Menu& MnuLink() = 0;
    virtual forms::ControlArray<forms::Menu>& M_Lnk() = 0;
    virtual forms::ControlArray<forms::Menu>& M_Auto() = 0;
};

// The members of a linked-table descriptor that the link menus use.
struct LinkEntry {
    std::string Key;
    std::string Caption;
    std::string TableName;
    std::string ShortKey;
    bool Search = false;
    bool SqlUpdate = false;
    bool Auto = false;
};

// Whether the database option of form type 2 named after a table has
// NOKTABLE set; the shell installs it (default: not set).
Hook<bool(const std::string& tableName)>& NoKTableHook();
void BuildLinkMenus(LinkMenuHost& window, const std::vector<LinkEntry>& links);

// Any collection of descriptors (objects or pointers) with those members.
template <class Links> void BuildLinkMenusFrom(LinkMenuHost& window, const Links& links) {
    std::vector<LinkEntry> entries;
    for (const auto& item : links) {
        const auto& l = [&]() -> const auto& {
            if constexpr (requires { item->Key; })
                return *item;
            else
                return item;
        }
        ();
        entries.push_back({l.Key, l.Caption, l.TableName, l.ShortKey, l.Search != 0,
                           l.SqlUpdate != 0, l.Auto != 0});
    }
    BuildLinkMenus(window, entries);
}

// The option menus of a list window.
class OptionMenuHost {
public:
    virtual ~OptionMenuHost() = default;
    virtual forms::Menu& MnuList() = 0;
    virtual forms::Menu& MnuMask() = 0;
    virtual forms::ControlArray<forms::Menu>& M_List() = 0;
    virtual forms::ControlArray<forms::Menu>& M_Mask() = 0;
};

// Smaller routines of the family.
bool ShowModalForm(forms::Form& form);
// On a list window: both option menus disabled, the mask entries unloaded
// and the first entries blanked; any other window is left alone.
void ClearOptionMenus(forms::Form& form);
void ShowNotAvailable();
void ShowPendingTransactions();
bool CloseOtherForms(forms::Form& form, bool force);

} // namespace kora
