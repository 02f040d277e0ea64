// Where the operator is on the bars: the active option of each level, the
// underlined button, the option windows open and closing a level.

#include "shell/windows/MainWindow.h"

#include "shell/windows/MainWindowShared.h"

namespace kora::shell {

// Translates between button positions on the bars and items of the menu tree. The bars hold
// copies, so a position is turned into an Index, which is then looked up in the level shown for
// m_currentTop, or in level 1. The tree keeps the lasting state: open windows, underlines and, on
// the first item of a block, the active position. CloseLevel relies on these lookups to close the
// windows of a block and go back to the level above.
bool MainWindow::UsingVerticalBar() const {
    return m_currentTop != 0 && ShownLevel(m_currentTop) >= 2;
}

int MainWindow::ButtonItemIndex(int position) const {
    const CommandCollection& bar = UsingVerticalBar() ? m_sideBarItems : m_mainBarItems;
    if (position < 1 || position > bar.Count()) return 0;
    return bar.Item(vb::Variant(position))->Index;
}

// The reverse of ButtonItemIndex on the same bar; 0 means that the index is not on the bar now
// shown.
int MainWindow::ButtonPosOfIndex(int index) const {
    const CommandCollection& bar = UsingVerticalBar() ? m_sideBarItems : m_mainBarItems;
    for (int p = 1; p <= bar.Count(); ++p)
        if (bar.Item(vb::Variant(p))->Index == index) return p;
    return 0;
}

static CommandItemRef BlockHead(const MenuTree& tree, int level, int first) {
    return tree.At(level, first);
}

// Gives a button position, not a tree index, and 0 when no option is active. Without a vertical
// block the first item of level 1 holds the value, otherwise the first item of the block shown.
int MainWindow::GetActiveOption(int top) const {
    CommandItemRef head;
    if (top == 0 || ShownLevel(top) < 2)
        head = m_tree.At(1, 1);
    else
        head = BlockHead(m_tree, m_shownLevel[top], m_shownFirst[top]);
    return head ? head->ActiveOption : 0;
}

// Picks the head item by the same test as GetActiveOption. The two must stay alike, or a position
// would be stored on one block and read from another.
void MainWindow::SetActiveOption(int top, int position) {
    CommandItemRef head;
    if (top == 0 || ShownLevel(top) < 2)
        head = m_tree.At(1, 1);
    else
        head = BlockHead(m_tree, m_shownLevel[top], m_shownFirst[top]);
    if (head) head->ActiveOption = position;
}

// mainLevel selects the main bar even while a vertical one is open. With level 2 shown and a third
// side button whose Index is 7, position 3 gives item 7 of level 2; with mainLevel, position 3 is
// the third main button, looked up in level 1.
CommandItemRef MainWindow::ItemBehind(int position, bool mainLevel) const {
    bool vertical = !mainLevel && UsingVerticalBar();
    const CommandCollection& bar = vertical ? m_sideBarItems : m_mainBarItems;
    if (position < 1 || position > bar.Count()) return nullptr;
    int index = bar.Item(vb::Variant(position))->Index;
    return m_tree.At(vertical ? ShownLevel(m_currentTop) : 1, index);
}

bool MainWindow::IsButtonUnderlined(int position, bool mainLevel) const {
    CommandItemRef item = ItemBehind(position, mainLevel);
    return item && item->Font.Underline;
}

void MainWindow::SetButtonUnderline(int position, bool on, bool mainLevel) {
    if (position == 0) return;
    CommandItemRef item = ItemBehind(position, mainLevel);
    if (!item) return;
    // The tree item keeps the underline for the next time a bar is built from it, and the copy
    // serves the bar now on screen, so both are set before the button is refreshed.
    item->Font.Underline = on;
    bool vertical = !mainLevel && UsingVerticalBar();
    CommandCollection& bar = vertical ? m_sideBarItems : m_mainBarItems;
    if (position <= bar.Count()) bar.Item(vb::Variant(position))->Font.Underline = on;
    ToolMenu* menu = vertical ? m_vMenu.get() : m_hMenu.get();
    if (menu) menu->RefreshButt(position);
}

forms::Form* MainWindow::GetActiveOptionForm() const {
    int active = GetActiveOption(m_currentTop);
    if (active) {
        CommandItemRef item =
            m_tree.At(UsingVerticalBar() ? ShownLevel(m_currentTop) : 1, ButtonItemIndex(active));
        if (item && item->frm) {
            // An MDI window is represented by its active child, if it has one.
            if (auto* mdi = dynamic_cast<forms::MdiForm*>(item->frm.get()))
                if (forms::Form* child = mdi->ActiveForm()) return child;
            return item->frm.get();
        }
    }
    return m_emptyForm.get();
}

std::vector<CommandItemRef> MainWindow::OpenOptionItems() const {
    std::vector<CommandItemRef> open;
    for (int d = 1; d <= m_tree.Depths(); ++d)
        for (const CommandItemRef& item : m_tree.Level(d))
            if (item->frm) open.push_back(item);
    return open;
}

// Returns -1 when a window refuses to close, otherwise 0, even after an error has been shown.
// Every open window of the block is asked before the first is closed, so a refusal leaves the
// whole block open. A vertical block must be on screen, as its level and first item are read
// without a range check.
int MainWindow::CloseLevel(int position) {
    try {
        EventLockGuard busy;
        ShowEmptyForm();
        int level = ShownLevel(m_currentTop);
        int first = m_shownFirst[m_currentTop], count = m_shownCount[m_currentTop];
        for (int i = first; i < first + count; ++i) {
            CommandItemRef item = m_tree.At(level, i);
            if (item && item->frm) {
                int cancel = 0;
                item->frm->Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
                if (cancel) return -1;
            }
        }
        CommandItemRef head = m_tree.At(level, first);
        for (int p = 1; p <= count; ++p) {
            SetButtonUnderline(p, false);
            CommandItemRef item = ItemBehind(p);
            if (!item) continue;
            if (item->frm) CloseForm(item->frm, true);
            if (head) head->DelStack(item->Index);
        }
        SetActiveOption(m_currentTop, 0);
        CommandItemRef closing = ItemBehind(position);
        int fatherDepth = level - 1;
        CommandItemRef father = closing ? m_tree.At(fatherDepth, closing->Father) : nullptr;
        // Closing level 2 gives a father depth of 1: the vertical bar goes and the main button
        // loses its underline. Closing level 3 gives 2, and the father's block is drawn instead.
        if (fatherDepth <= 1) {
            ClearVerticalBar();
            m_shownLevel[m_currentTop] = 1;
            SetButtonUnderline(m_currentTop, false, true);
        } else if (father) {
            // Cleared in the tree before the redraw, because MDIShowOthersMenu copies the
            // underline from there.
            father->Font.Underline = false;
            CommandItemRef fatherHead = m_tree.At(fatherDepth, father->FirstItem);
            MDIShowOthersMenu(fatherDepth, father->FirstItem,
                              fatherHead ? fatherHead->ItemsCount : 0);
        }
        return 0;
    } catch (...) {
        ErrSaveCurrent("CloseLevel");
        ShowError();
        return 0;
    }
}

} // namespace kora::shell
