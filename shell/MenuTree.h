#pragma once
// The menu tree: one keyed list of CommandItem per depth, read from a menu
// file (nested BEGIN/END blocks with COMMAND, ACTION, ARGUMENT, CAPTION and
// LABEL lines, and files included from MENU items) or built in. Some blocks
// are generated from the open database's lists.

#include "shell/OptionLists.h"

#include <functional>
#include <string>
#include <vector>

namespace kora::shell {

// A database-list or archive-list entry as the fills see it.
struct MenuListEntry {
    std::string Name;
    std::string Path;
    // Positions of its select and remove items at the depth being loaded.
    int SelectItem = 0;
    int RemoveItem = 0;
};

// What the generated blocks are made from.
struct MenuSources {
    const MenuItemCollection* DbOptions = nullptr;
    const CommandCollection* LoanOptions = nullptr;
    const CommandCollection* Queries = nullptr;
    std::function<std::vector<MenuListEntry>()> DbList;
    std::function<std::vector<MenuListEntry>()> ArchiveList;
    std::string DbName;
    // In and out: the open database's position in the database list.
    int DbIndex = 0;
    bool LoansEnabled = false;
};

class MenuTree {
public:
    // Depths from 1; a depth never reached has an empty list.
    int Depths() const { return static_cast<int>(m_levels.size()); }
    CommandCollection& Level(int depth);
    const CommandCollection& Level(int depth) const;
    // The item at a 1-based position of a depth, or nullptr.
    CommandItemRef At(int depth, int index) const;
    void Reset();
    void EnsureDepth(int depth);

private:
    std::vector<CommandCollection> m_levels;
};

// Nested menu files: deeper than this is an error.
inline constexpr int MaxMenuFileNesting = 8;

// The menu file of the station: "[MENU] <profile>" of the database INI names
// a file beside the database, else "<database without extension>.MNU"; ""
// when no database is open or neither file exists.
std::string ChooseMenuFile(const std::string& dbName, const std::string& profile,
                           const std::string& menuValue);

// Replaces the tree with the one read from the file. A menu line without a
// name shows "MISSING MENU NAME" and keeps what was read; any other fault
// (a duplicate name at one depth, a file included again while it is being
// read, nesting too deep, a line the loader cannot read, no menu at all)
// raises with the file's name and "LoadMenu" on the chain.
void LoadMenuFile(MenuTree& tree, const std::string& file, MenuSources& sources);
// Replaces the tree with the built-in one.
void LoadDefaultMenu(MenuTree& tree, MenuSources& sources);

} // namespace kora::shell
