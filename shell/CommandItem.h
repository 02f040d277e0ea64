#pragma once
// One node of the menu tree, and the element of the command lists: what a
// button shows and what the dispatcher does with it.

#include "shell/ToolPanItems.h"

#include <memory>
#include <string>
#include <vector>

namespace forms {
class Form;
}

namespace kora::shell {

class CommandItem {
public:
    CommandItem();

    int Index = 0;
    int LinkedIndex = 0;
    std::string Caption;
    std::string Label;
    std::string Language = "ITA";
    std::string ShortKey;
    int KeyCode = 0;
    int Shift = 0;
    std::string Name;
    std::string Command;
    std::string Action;
    std::string Argument;
    bool NoVisible = false;
    bool Enabled = true;
    kdbFont Font;
    int Style = 0;
    int Father = 0;
    int FirstChild = 0;
    int FirstItem = 0;
    int ItemsCount = 0;
    // The option window opened from this item; owned by the item.
    std::shared_ptr<forms::Form> frm;
    int ActiveOption = 0;
    std::string ID;
    // For an entry generated from the database or archive list: the entry's
    // path and name as loaded. The dispatcher acts on these, so a removal
    // that renumbers the list cannot make it reach another entry.
    std::string ListPath;
    std::string ListName;

    // The option stack of a block's first item; {0} when no option is open.
    void AddStack(int index) { m_stack.push_back(index); }
    void DelStack(int index);
    int GetStack() const { return m_stack.back(); }
    const std::vector<int>& Stack() const { return m_stack; }

private:
    std::vector<int> m_stack{0};
};

using CommandItemRef = std::shared_ptr<CommandItem>;

// The size menu buttons' fonts are scaled from (8 points on a 640-pixel screen).
float ScaledMenuFontSize();

} // namespace kora::shell
