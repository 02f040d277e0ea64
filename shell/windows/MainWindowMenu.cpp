// The menu tree's two button bars: loaded, shown level by level, enabled,
// and the keys they take.

#include "shell/windows/MainWindow.h"

#include "common/Dialogs.h"
#include "common/IniProfile.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "shell/Station.h"
#include "shell/windows/MainWindowShared.h"

#include <QWidget>

namespace kora::shell {

// Reads the menu tree from the profile's file or the built-in menu, then draws level 1 as a
// horizontal bar and one block of a deeper level as a vertical bar. Each draw refills a bar
// collection with copies of tree items, and a new ToolMenu works on it through a raw pointer.
// LoadMenu has to run before MDIShowMainMenu, since it sizes the arrays that record, for each top
// button, the level, first item and count of its open block. With m_currentTop, those arrays let a
// block be redrawn later. Keys go to the main bar first, then to the vertical bar if still
// unhandled.
void MainWindow::LoadMenu() {
    try {
        MenuSources sources;
        sources.DbOptions = &m_dbOptions;
        sources.LoanOptions = &m_loanOptions;
        sources.Queries = &m_queries;
        sources.DbList = [this] { return DbListForMenu(); };
        sources.ArchiveList = [this] { return ArchiveListForMenu(); };
        sources.DbName = DbName;
        sources.DbIndex = m_dbIndex;
        sources.LoansEnabled = m_db && kora::DbOptions().LoanOn != 0;
        std::string file;
        if (!DbName.empty() && m_db) {
            std::string profile = GetProfile();
            std::string value =
                profile.empty() ? std::string() : ReadIni("MENU", profile, std::string(), DbIni());
            file = ChooseMenuFile(DbName, profile, value);
        }
        // The name is empty when there is no open database or ChooseMenuFile gives none. The
        // profile is then set to DEFAULT, so that it agrees with the menu that is loaded.
        if (file.empty()) {
            SetProfile("DEFAULT", DbIni());
            LoadDefaultMenu(m_tree, sources);
        } else {
            LoadMenuFile(m_tree, file, sources);
        }
        m_dbIndex = sources.DbIndex;
    } catch (...) {
        // A menu file that cannot be read leaves the built-in menu, so the
        // program stays usable; the fault is reported with the file's name.
        ErrSaveCurrent("LoadMenu");
        ShowError();
        // The first set of sources belonged to the try block and no longer exists here. On this
        // path LoansEnabled is not set and m_dbIndex is not written back.
        MenuSources sources;
        sources.DbOptions = &m_dbOptions;
        sources.LoanOptions = &m_loanOptions;
        sources.Queries = &m_queries;
        sources.DbList = [this] { return DbListForMenu(); };
        sources.ArchiveList = [this] { return ArchiveListForMenu(); };
        sources.DbName = DbName;
        sources.DbIndex = m_dbIndex;
        Quietly([&] { LoadDefaultMenu(m_tree, sources); });
    }
    // Top buttons count from 1, so the arrays get one slot more and slot 0 stays unused: 8 tops
    // give 9 slots. Zeroing them forgets the blocks of the former tree, whose positions no longer
    // apply.
    int count = m_tree.Level(1).Count();
    m_shownLevel.assign(count + 1, 0);
    m_shownFirst.assign(count + 1, 0);
    m_shownCount.assign(count + 1, 0);
    m_currentTop = 0;
}

// The copy leaves out frm, Father, FirstItem, ItemsCount and ActiveOption, so code that needs the
// window or the block must go back to the tree through Index, as ItemBehind does. The underline is
// copied here for the vertical bar alone; MDIShowMainMenu sets it for its own copies.
static CommandItemRef CopyOf(const CommandItem& item, bool vertical) {
    auto copy = std::make_shared<CommandItem>();
    copy->Caption = item.Caption;
    copy->Label = item.Label;
    copy->Name = item.Name;
    copy->Command = item.Command;
    copy->Action = item.Action;
    copy->Argument = item.Argument;
    copy->Index = item.Index;
    copy->NoVisible = item.NoVisible;
    copy->Enabled = item.Enabled;
    copy->KeyCode = item.KeyCode;
    copy->Shift = item.Shift;
    copy->ListPath = item.ListPath;
    copy->ListName = item.ListName;
    if (vertical) copy->Font.Underline = item.Font.Underline;
    return copy;
}

void MainWindow::MDIShowMainMenu() {
    // The old ToolMenu still points at m_mainBarItems, so it is unloaded before that collection is
    // emptied.
    ClearMainBar();
    ClearVerticalBar();
    m_mainBarItems.Clear();
    m_topItemPos.clear();
    const CommandCollection& level = m_tree.Level(1);
    for (int a = 1; a <= level.Count(); ++a) {
        const CommandItemRef& item = level.Item(vb::Variant(a));
        auto copy = CopyOf(*item, false);
        copy->Font.Underline = item->Font.Underline;
        for (const char* n : {"QUIT", "HELP", "LOAN", "OTHER", "MASK", "LIST", "QUERY", "DATABASE",
                              "NOVERUM", "CONFIG", "LOGIN", "LOCK"})
            if (item->Name == n) m_topItemPos[n] = a;
        m_mainBarItems.Add(copy, vb::Variant(item->Name));
        // Level 1 means that this top has no vertical block open; UsingVerticalBar asks for 2 or
        // more.
        if (a < static_cast<int>(m_shownLevel.size())) m_shownLevel[a] = 1;
    }
    m_hMenu = std::make_unique<ToolMenu>();
    m_hMenu->Mode = 1;
    m_hMenu->FatherForm = this;
    m_hMenu->CommandItems = &m_mainBarItems;
    m_hMenu->HPic = &HPic;
    m_hPan = std::make_shared<pxToolPan>();
    m_hMenu->HTool = m_hPan;
    m_hMenu->Load();
    if (HPic.Widget() && !m_hPan->BarImage().isNull())
        HPic.Widget()->setFixedHeight(m_hPan->BarImage().height());
    if (m_hMenu->BadInit) {
        // The error is saved first because ClearMainBar works under Quietly, which can clear the
        // error state before ErrRaise passes it on.
        ErrSave("MDIShowMainMenu");
        ClearMainBar();
        ErrRaise();
    }
    EnabledButtons(2, 2);
}

// Takes itemsCount items of one tree level from firstItem on: 5 and 3 give items 5, 6 and 7.
// Missing items are skipped, but hidden ones are added, so they count in the bar positions.
// ClearVerticalBar has put the empty form in front, which is why the active option's window is
// brought back at the end.
void MainWindow::MDIShowOthersMenu(int level, int firstItem, int itemsCount) {
    BeginWait();
    ClearVerticalBar();
    m_sideBarItems.Clear();
    int i = 0;
    for (int j = 1; j <= itemsCount; ++j) {
        CommandItemRef item = m_tree.At(level, firstItem + j - 1);
        if (!item) continue;
        auto copy = CopyOf(*item, true);
        if (!copy->NoVisible && copy->Action != "CLOSE") {
            ++i;
            // A positive INDEX is replaced by the running count of visible items other than CLOSE.
            // If the second of three items is hidden and the third carries INDEX 3, the third ends
            // up with #INDEX#2#. Only the copy changes, so a later redraw starts again from the
            // tree's own value.
            if (vb::Val(GetParam(copy->Argument, "INDEX")) > 0) {
                TakeParam(copy->Argument, "INDEX");
                copy->Argument += "#INDEX#" + std::to_string(i) + "#";
            }
        }
        m_sideBarItems.Add(copy, vb::Variant(item->Name));
    }
    m_vMenu = std::make_unique<ToolMenu>();
    m_vMenu->Mode = 2;
    m_vMenu->FatherForm = this;
    m_vMenu->CommandItems = &m_sideBarItems;
    m_vMenu->VPic = &VPic;
    m_vPan = std::make_shared<pxToolPan>();
    m_vMenu->VTool = m_vPan;
    VPic.Move(0, 0);
    m_vMenu->Load();
    if (m_vMenu->BadInit) {
        ErrSave("MDIShowOthersMenu");
        ClearVerticalBar();
        EndWait();
        ErrRaise();
    }
    if (VPic.Tag() != "0" && !m_vPan->BarImage().isNull()) {
        const QImage& bar = m_vPan->BarImage();
        QWidget* box = VPicBox.Widget();
        int boxHeight = box && box->parentWidget() ? box->parentWidget()->height() : 0;
        VPic.Widget()->setFixedSize(bar.width(), bar.height());
        int scrollWidth = 16;
        // A bar higher than its space gets a scroll bar on its right. A bar 120 wide and 900 high
        // in a space of 600 makes the box 136 wide, with a range of 0 to 300, a large step of 300
        // and a small step of 30. With an excess of 5 the small step would come to 0, and max
        // raises it to 1.
        if (boxHeight > 0 && bar.height() > boxHeight) {
            box->setFixedWidth(bar.width() + scrollWidth);
            VScroll1.Widget()->setGeometry(bar.width(), 0, scrollWidth, boxHeight);
            VScroll1.SetMin(0);
            VScroll1.SetMax(bar.height() - boxHeight);
            VScroll1.SetLargeChange(std::max(1, VScroll1.Max()));
            VScroll1.SetSmallChange(std::max(1, VScroll1.LargeChange() / 10));
            VScroll1.SetValue(0);
            VScroll1.SetVisible(true);
        } else {
            box->setFixedWidth(bar.width());
            VScroll1.SetVisible(false);
        }
        VPicBox.SetVisible(true);
        box->show();
        VPicBox.SetEnabled(true);
    }
    // This record has to be made before ReshowActiveOption, which finds the active option through
    // the level and first item kept here.
    if (m_currentTop >= 1 && m_currentTop < static_cast<int>(m_shownLevel.size())) {
        m_shownLevel[m_currentTop] = level;
        m_shownFirst[m_currentTop] = firstItem;
        m_shownCount[m_currentTop] = itemsCount;
    }
    ReshowActiveOption();
    EndWait();
}

// Can be called with no bar loaded: a null menu is skipped and the resets then do nothing.
// ForceUnload needs the ToolMenu, so it comes before the reset.
void MainWindow::ClearMainBar() {
    Quietly([&] {
        HPic.Cls();
        HPic.SetEnabled(false);
        if (m_hMenu) m_hMenu->ForceUnload();
        m_hMenu.reset();
        m_hPan.reset();
    });
}

void MainWindow::ClearVerticalBar() {
    ShowEmptyForm();
    Quietly([&] {
        VPic.Cls();
        VPicBox.SetVisible(false);
        if (VPicBox.Widget()) VPicBox.Widget()->hide();
        if (m_vMenu) m_vMenu->ForceUnload();
        m_vMenu.reset();
        m_vPan.reset();
    });
}

void MainWindow::ShowEmptyForm() {
    Quietly([&] {
        if (!m_emptyForm) return;
        // A wait is ended only if EventLock is not already set, so the test stands before the
        // guard taken below.
        if (!EventLock) EndWait();
        EventLockGuard busy;
        m_emptyForm->SetEnabled(true);
        if (!m_emptyForm->Visible()) m_emptyForm->Show();
        m_emptyForm->SetWindowState(forms::StateMaximized);
        m_emptyForm->ZOrder(0);
        SafeDoEvents();
    });
}

// Redraws the block remembered for m_currentTop. With m_currentTop at 0, as LoadMenu leaves it,
// nothing happens.
void MainWindow::ReshowCurrentLevel() {
    if (m_currentTop >= 1 && m_currentTop < static_cast<int>(m_shownLevel.size()))
        MDIShowOthersMenu(m_shownLevel[m_currentTop], m_shownFirst[m_currentTop],
                          m_shownCount[m_currentTop]);
}

// Mode 1 enables QUIT and HELP, mode 2 the other buttons too, and 0 or less none. With fixed 1 the
// mode is locked, 2 releases the lock, and 3 applies the mode past the lock for this call. After
// (1, 1), a call with (2, 0) is turned back into mode 1, so QUIT and HELP stay the only ones
// enabled until (2, 2) frees the bar.
void MainWindow::EnabledButtons(int mode, int fixed) {
    if (!m_hPan || mode == m_lockedMode) return;
    if (fixed == 1) {
        m_buttonLocked = true;
        m_lockedMode = mode;
    } else if (fixed == 2) {
        m_buttonLocked = false;
        m_lockedMode = 0;
    } else if (fixed != 3 && m_buttonLocked) {
        mode = m_lockedMode;
    }
    bool a = false, b = false;
    if (mode == 1)
        a = true;
    else if (mode == 2)
        a = b = true;
    else if (mode > 2)
        return;
    // The vertical bar, when loaded, stays usable in modes 0 to 2, even where main buttons are
    // off; a negative mode disables it as well.
    bool vertical = m_vPan && mode >= 0;
    VPicBox.SetEnabled(vertical);
    VPic.SetEnabled(vertical);
    for (int p = 1; p <= m_mainBarItems.Count(); ++p) {
        const std::string& name = m_mainBarItems.Item(vb::Variant(p))->Name;
        bool on;
        if (name == "QUIT" || name == "HELP")
            on = a;
        else if (name == "DATABASE" || name == "NOVERUM" || name == "CONFIG" || name == "LOGIN" ||
                 name == "LOCK")
            on = b;
        else
            on = b && !DbName.empty();
        m_hPan->SetButtonEnabled(p, on);
    }
}

// keyCode is passed by reference: when the main bar sets it to 0, the key is used up and the
// vertical bar does not get it.
void MainWindow::Form_KeyDown(int& keyCode, int shift) {
    if (EventLock) return;
    if (m_hMenu) m_hMenu->Form_KeyDown(keyCode, shift);
    if (keyCode && m_vMenu) m_vMenu->Form_KeyDown(keyCode, shift);
}

void MainWindow::Form_KeyPress(int& keyAscii) {
    if (EventLock) return;
    if (m_hMenu) m_hMenu->Form_KeyPress(keyAscii);
    if (keyAscii && m_vMenu) m_vMenu->Form_KeyPress(keyAscii);
}

} // namespace kora::shell
