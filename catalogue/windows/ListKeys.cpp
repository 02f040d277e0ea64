// The list window's keys: the moves over the list by keyboard, by the row
// buttons held down and by the free track between them, and the keys the
// window takes before its controls.
#include "catalogue/windows/TList.h"

namespace kora::lists {

namespace {

// Turns keys and mouse presses into commands and moves over the list. Form_KeyDown takes the
// command keys first and hands the rest to the engine; when a move can go on, StartRepeat sets the
// timer whose ticks run RepeatStep, until the key's release, an error or the end of the set leads
// to StopRepeat. Dragging with the mouse uses the same timer and repeat state, so the two cannot
// run side by side. A key code set to 0 counts as taken. Links with a key of their own fire at its
// release, while letters and digits open a search.
constexpr int DeleteKey = 46;
// Windows virtual key codes; for letters these equal upper-case ASCII, which is why the handlers
// can compare with 'P' or 'F'.
constexpr int F3 = 114, F12 = 123, EnterKey = 13, EscKey = 27, InsertKey = 45;
constexpr int PageUpKey = 33, PageDownKey = 34, EndKey = 35, HomeKey = 36, LeftKey = 37, UpKey = 38,
              RightKey = 39, DownKey = 40;

} // namespace

void TList::Form_KeyDown(int& keyCode, int shift) {
    if (m_noEvents || !m_engine) return;
    // shift is a bit mask: 1 Shift, 2 Ctrl, 4 Alt. Shift+F3 gives 1 and passes false, Ctrl+F3
    // gives 2 and passes true, while Alt+F3 gives 4 & 3 = 0 and goes on to the tests below.
    if (keyCode == F3 && (shift & 3) != 0 && m_db) {
        keyCode = 0;
        FindDuplicatesCommand((shift & 2) != 0);
        return;
    }
    if (keyCode == 'P' && shift == 2) {
        keyCode = 0;
        PrintRows();
        return;
    }
    if (keyCode == 'F' && shift == 2) {
        keyCode = 0;
        Fusion();
        return;
    }
    if (keyCode == 'I' && shift == 2) {
        keyCode = 0;
        if (MnuIsbd.Visible() && MnuIsbd.Enabled()) MnuIsbd_Click();
        return;
    }
    if (keyCode == 'O' && shift == 2) {
        keyCode = 0;
        MnuProperties_Click();
        return;
    }
    if (keyCode == F3 && shift == 0) {
        keyCode = 0;
        FindCommand({});
        return;
    }
    if (keyCode == F12 && (shift & 1) != 0) {
        keyCode = 0;
        LiftRestrictions();
        return;
    }
    if (keyCode == DeleteKey && shift == 0) {
        keyCode = 0;
        DeleteCommand();
        return;
    }
    if (shift == 0 &&
        (keyCode == EnterKey || keyCode == InsertKey || keyCode == EscKey || keyCode == -32000)) {
        const int key = keyCode;
        keyCode = 0;
        if (key == EnterKey) DefaultCommand();
        if (key == InsertKey) InsertCommand();
        if (key == EscKey) EscapeCommand();
        if (key == -32000) DirectCommand();
        return;
    }
    // Sideways moves belong to the horizontal bar, at the key's release.
    if ((keyCode == LeftKey || keyCode == RightKey) && shift == 0) {
        keyCode = 0;
        return;
    }
    // The key's own repeats while the list repeats it are dropped.
    if (m_keyInProgress != 0 && keyCode == m_keyInProgress) {
        keyCode = 0;
        return;
    }
    int button = -1;
    if (shift == 0) {
        const int last = static_cast<int>(m_engine->Rows().size()) - 1;
        const int row = m_engine->CurrentRow();
        if (keyCode == PageUpKey) button = 1;
        if (keyCode == PageDownKey) button = 4;
        if (keyCode == HomeKey) button = 0;
        if (keyCode == EndKey) button = 5;
        // At the first row Up has to scroll; further down it only moves the row and starts no
        // repeat. With ten rows, Down asks for button 3 at row 9 but leaves -1 at row 4. This is
        // settled before the engine's KeyDown, which may change the row.
        if (keyCode == UpKey && row <= 0) button = 2;
        if (keyCode == DownKey && (row < 0 || row >= last)) button = 3;
    }
    try {
        if (m_engine->KeyDown(keyCode, shift)) {
            const int key = keyCode;
            keyCode = 0;
            ShowPage();
            if (button >= 0) {
                // The code is remembered so that the system's own repeats are dropped and
                // Form_KeyUp recognises the release.
                m_keyInProgress = key;
                StartRepeat(button);
            }
        }
    } catch (const std::exception& e) {
        keyCode = 0;
        StopRepeat();
        Report(e);
    }
}

void TList::SetSelectionEntries(int first) {
    static const char* const captions[] = {
        "&Seleziona/Deseleziona\tF2", "&Deseleziona tutto\tCtrl+F2", "Seleziona &Gruppo\tShift+F2"};
    for (int i = 0; i < 3; ++i) {
        forms::Menu& entry =
            O_Action.Exists(first + i) ? O_Action(first + i) : O_Action.Load(first + i);
        entry.SetCaption(captions[i]);
        entry.SetVisible(true);
    }
}

void TList::O_Action_Click(int index) {
    // The menu counts from 1 and SelectionCommand from 0: index 2 becomes entry 1, which clears
    // the selection.
    if (index >= 1 && index <= 3) SelectionCommand(index - 1);
}

// The menu's way to the selection keys' work.
void TList::SelectionCommand(int entry) {
    if (m_noEvents || !m_engine) return;
    try {
        if (entry == 0)
            m_engine->ToggleSelection();
        else if (entry == 1)
            m_engine->ClearSelection();
        else
            m_engine->SelectGroup();
        ShowPage();
    } catch (const std::exception& e) {
        Report(e);
    }
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::StartRepeat(int button) {
    m_repeatButton = button;
    m_repeatState = 1;
    RepeatTimer.SetInterval(RepeatInterval);
    RepeatTimer.SetEnabled(true);
}

void TList::StopRepeat() {
    RepeatTimer.SetEnabled(false);
    m_repeatState = 0;
    m_repeatButton = -1;
    m_keyInProgress = 0;
    m_dragging = false;
}

void TList::RepeatStep() {
    if (m_repeatState == 0 || !m_engine || m_unloading || !IsLoaded()) {
        StopRepeat();
        return;
    }
    try {
        int button = m_repeatButton;
        if (m_dragging) {
            const int last = static_cast<int>(m_engine->Rows().size()) - 1;
            // A pointer above the list scrolls up from the first row, one below it scrolls down
            // from the last; std::max turns the -1 of an empty page into 0. State 2 records that
            // the drag has left the list.
            if (m_pointerY < 0) {
                m_repeatState = 2;
                m_engine->SetCurrentRow(0);
                button = 2;
            } else if (m_pointerY > List1.Height()) {
                m_repeatState = 2;
                m_engine->SetCurrentRow(std::max(0, last));
                button = 3;
            } else {
                // Back inside the list after scrolling: the drag is over.
                if (m_repeatState == 2) StopRepeat();
                return;
            }
        }
        if (button < 0) return;
        // The end of the set stops the repetition.
        const bool moved = m_engine->PressScrollButton(button);
        ShowPage();
        if (!moved) StopRepeat();
    } catch (const std::exception& e) {
        // Stopped before the report, so that the timer does not try the failing step again.
        StopRepeat();
        Report(e);
    }
}

void TList::ListMouseDown(int button, int shift, double y) {
    (void)shift;
    if (m_noEvents || !m_engine) return;
    if (button == 2 && Tag() != "SEGNA") {
        if (CanShowLinks()) ShowAutoLinks(false);
        return;
    }
    m_pointerY = y;
    m_dragging = true;
    // With -1 the ticks press no button until the drag leaves the list.
    m_repeatButton = -1;
    m_repeatState = 1;
    RepeatTimer.SetInterval(RepeatInterval);
    RepeatTimer.SetEnabled(true);
}

void TList::PanelClick(double y) {
    if (m_noEvents || !m_engine) return;
    // The free track between the row buttons: its upper half pages up.
    const double top = ListButt(2).Top() + ListButt(2).Height();
    const double bottom = ListButt(3).Top();
    if (y < top || y > bottom) return;
    // With top 300 and bottom 900 the middle is 600: a click at 599 pages up, one at 600 pages
    // down.
    int key = y < (top + bottom) / 2 ? PageUpKey : PageDownKey;
    Form_KeyDown(key, 0);
    // Form_KeyDown has started the repeat for the page key, and a click brings no key release to
    // end it.
    StopRepeat();
    if (!m_unloading && IsLoaded()) List1.SetFocus();
}

void TList::Form_KeyUp(int& keyCode, int shift) {
    if (m_noEvents || keyCode == 0) return;
    if (m_keyInProgress != 0 && keyCode == m_keyInProgress) {
        StopRepeat();
        keyCode = 0;
        return;
    }
    if ((keyCode == LeftKey || keyCode == RightKey) && shift == 0 && HScroll1.Visible() &&
        HScroll1.Enabled()) {
        const int step = keyCode == LeftKey ? -HScroll1.LargeChange() : HScroll1.LargeChange();
        // At value 90, with a step of 25 and a maximum of 100, the sum 115 is clamped to 100.
        HScroll1.SetValue(std::clamp(HScroll1.Value() + step, HScroll1.Min(), HScroll1.Max()));
        PlaceColumns();
        keyCode = 0;
        return;
    }
    // The links in menu order: the menu's own entries, then the automatic ones.
    int entry = 0;
    auto fire = [&](const LinkedTbl& l) {
        const bool match =
            (l.KeyCode == keyCode && l.Shift == shift && l.KeyCode != 0 && l.Shift != 0) ||
            (l.KeyCode == keyCode && l.KeyCode != 0 && l.Shift == 0 && shift == 0);
        return match;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const LinkedTblRef& l : m_links) {
            // entry must run in step with the indexes of m_lnk, so a link that passes the filter
            // is counted even when its key does not match. For a plain link, a search link with
            // Auto and another plain one, the indexes are 0, 2 and 1.
            const bool inMenu =
                pass == 0 ? !((l->Search && l->Auto) || l->SqlUpdate) : l->Auto != 0;
            if (!inMenu) continue;
            if (fire(*l)) {
                if (m_lnk.Exists(entry) && m_lnk(entry).Visible()) {
                    keyCode = 0;
                    M_Lnk_Click(entry);
                }
                return;
            }
            ++entry;
        }
    }
}

void TList::Form_KeyPress(int& keyAscii) {
    if (m_noEvents || !m_engine || m_typing != 0) {
        if (m_typing != 0) keyAscii = 0;
        return;
    }
    // The mask keeps the argument of toupper within 0 to 255. Case is dropped only for the test:
    // 'a' passes as 'A', but the search gets "a".
    const char c = static_cast<char>(std::toupper(keyAscii & 0xFF));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        // While FindCommand runs, the non-zero m_typing makes this handler swallow further
        // characters instead of opening a second search.
        m_typing = keyAscii;
        const std::string typed(1, static_cast<char>(keyAscii));
        keyAscii = 0;
        FindCommand(typed);
        m_typing = 0;
    }
}

} // namespace kora::lists
