// The message bus: the verbs other windows send the main window.

#include "shell/windows/MainWindow.h"

#include "common/TaggedStrings.h"
#include "shell/windows/MainWindowShared.h"

namespace kora::shell {

// Runs the action named by the part of a text before its first comma; without a comma the whole
// text is the verb, and an unknown verb does nothing. Errors are saved and raised again to the
// sender. UNLOAD asks the current window whether it may close, detaches it from its menu item,
// brings up the window that takes its place and closes it last. ReshowActiveOption finds that next
// window, and SETTIMER uses it too before handing on the result text.
void MainWindow::LinkLabel(const std::string& text) {
    try {
        std::string verb = text.substr(0, text.find(','));
        if (verb == "LOGIN") {
            DoLogin();
        } else if (verb == "LOCK") {
            DoLock();
        } else if (verb == "EXECUTECMD") {
            ExecuteCmd();
            if (!EventLock) {
                if (IsVMenu) {
                    VPicBox.SetEnabled(true);
                    VPic.SetEnabled(true);
                } else {
                    HPic.SetEnabled(true);
                }
            }
        } else if (verb == "SETTIMER") {
            // Read before the reshow, so the window receives the text as it stood when the message
            // came.
            std::string shared = ResultText();
            ReshowActiveOption();
            if (forms::Form* w = GetActiveOptionForm())
                if (auto* child = dynamic_cast<ChildWindow*>(w)) child->LinkLabel(shared);
        } else if (verb == "UNLOAD") {
            UnloadVerb();
        } else if (verb == "UNLOADALL") {
            CloseAllOptions();
        }
    } catch (...) {
        ErrSaveCurrent("LinkLabel");
        ErrRaise();
    }
}

void MainWindow::UnloadVerb() {
    forms::Form* target = CurrentForm();
    if (!target) return;
    int cancel = 0;
    target->Form_QueryUnload(cancel, forms::UnloadFromControlMenu);
    if (cancel) return;
    auto* child = dynamic_cast<ChildWindow*>(target);
    if (child) child->SetNoResize(true);
    EventLockGuard busy;
    // The window is looked up among the menu's items by itself: the one
    // that asks to close need not be the active option.
    CommandItemRef owner;
    int ownerDepth = 0;
    for (int d = 1; d <= m_tree.Depths() && !owner; ++d)
        for (const CommandItemRef& item : m_tree.Level(d))
            if (item->frm.get() == target) {
                owner = item;
                ownerDepth = d;
                break;
            }
    FormRef keep;
    if (owner && !(child && child->FatherForm())) {
        // keep holds the window after its item lets go of it: ReshowActiveOption then no longer
        // finds it in the tree, while CloseForm still has it to close. A child with a father form
        // skips this, and its father is shown instead.
        keep = owner->frm;
        owner->frm.reset();
        CommandItemRef head = m_tree.At(ownerDepth, owner->FirstItem);
        int position = ButtonPosOfIndex(owner->Index);
        if (position)
            SetButtonUnderline(position, false);
        else
            owner->Font.Underline = false;
        if (head) {
            head->DelStack(owner->Index);
            // If the closed option was active, or is not on the bar now shown, the active position
            // is worked out from the index GetStack returns after the removal. An index not on the
            // bar gives 0, no active option.
            if (head->ActiveOption == position || position == 0)
                head->ActiveOption = ButtonPosOfIndex(head->GetStack());
        }
    }
    target->SetEnabled(false);
    if (child && child->FatherForm()) {
        child->FatherForm()->Show();
    } else {
        ReshowActiveOption();
    }
    if (keep)
        CloseForm(keep, true);
    else
        CloseForm(*target, true);
}

void MainWindow::ReshowActiveOption() {
    forms::Form* w = GetActiveOptionForm();
    if (!w || w == m_emptyForm.get()) {
        ShowEmptyForm();
        return;
    }
    w->SetEnabled(true);
    std::string tag = GetParam(w->Tag(), "ACTION");
    // These kinds go through OpenOption again with the window they already have; other windows are
    // just raised to the front.
    if (tag == KindQuery || tag == KindRecGrid || tag == KindTList || tag == KindLoan) {
        OpenOption(tag, 0, std::string(), w);
    } else {
        w->ZOrder(0);
    }
}

} // namespace kora::shell
