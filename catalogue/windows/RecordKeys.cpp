// The record window's keys: the moves between records and rows, the checks
// of a row the cursor leaves, and the keys the window takes before its controls.
#include "catalogue/windows/RecGrid.h"

#include "catalogue/editor/SaveRules.h"
#include "catalogue/editor/SegnaGuide.h"
#include "catalogue/lists/TestKTable.h"
#include "catalogue/windows/ButtonFiring.h"
#include "catalogue/windows/Zoom.h"
#include "circulation/engine/PatronSave.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/IgnoreErrors.h"
#include "common/Passwords.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextKeys.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/MainWindow.h"
#include "common/windows/OptionWindows.h"
#include "common/windows/TextMeasuring.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/Areas.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/SupportRoutines.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/dao/Index.h"
#include "platform/dao/TableDef.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"
#include "platform/forms/MoreControls.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/System.h"
#include "printing/windows/ParmsFrm.h"

#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kora::editor {

namespace {

// A button acts only when it shows as able to.
bool CanFire(const forms::CommandButton& b) {
    // Navigate is also called from the keypad keys, so this test makes a key obey the state of the
    // matching button.
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

} // namespace

// Action 2 is first, 3 last and 4 previous; every other value means next, which is how the 5 sent
// by Form_KeyDown works.
void RecGrid::Navigate(int action) {
    const forms::CommandButton& b = action == 2   ? cmdFirst
                                    : action == 3 ? cmdLast
                                    : action == 4 ? cmdPrevious
                                                  : cmdNext;
    if (!CanFire(b)) return;
    try {
        bool end = action == 2   ? Db->MoveFirst(MySet)
                   : action == 3 ? Db->MoveLast(MySet)
                   : action == 4 ? Db->MovePrevious(MySet)
                                 : Db->MoveNext(MySet);
        // A true result from the move means there was no record to go to, so the shown record
        // stays and is not loaded again.
        if (end) {
            forms::Beep();
            return;
        }
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("Navigate");
        ShowError(true);
    }
}

// Form_KeyDown passes 1 or -1, after ValidateRow has accepted the row being left; this method does
// no checking of its own.
void RecGrid::MoveRow(int step) {
    const int n = m_rows.Count();
    if (n == 0) return;
    // Browsing stops on any row; a record being changed only on the rows
    // of fields that may be changed.
    auto stops = [&](int r) {
        return !Editing() || !m_mask->Item(vb::Variant(m_rows.Row(r).Field))->NoEditable;
    };
    int row = m_currentRow;
    // With five rows, the last two locked, and row 2 current, a step of 1 runs to row 4 without a
    // stop. The walk back then finds row 2 again, and the cursor does not move. If every row is
    // locked, the row at the end reached is selected.
    while (row + step >= 0 && row + step < n) {
        row += step;
        if (stops(row)) break;
    }
    // Only locked fields that way: back to the nearest one that is not.
    if (!stops(row))
        for (int r = row - step; r >= 0 && r < n; r -= step)
            if (stops(r)) {
                row = r;
                break;
            }
    if (row != m_currentRow) SetCurrentRow(row);
}

void RecGrid::Fail(const std::string& text, int row) {
    ShowMessage(text, mb::Critical, std::string("Validazione"));
    SetCurrentRow(row);
}

// True also means that there was nothing to check: a row out of range, as in an empty grid, or a
// window that is only browsing. Callers can therefore use the result directly as leave to move on.
bool RecGrid::ValidateRow(int row, bool reportEmpty) {
    if (row < 0 || row >= m_rows.Count() || !Editing()) return true;
    // CheckRow is given no row number, so the row to be checked must be the current one first.
    if (row != m_currentRow) SetCurrentRow(row);
    // The password is hashed on save, never looked up.
    if (IsPasswordField(*m_mask->Item(vb::Variant(m_rows.Row(row).Field)))) return true;
    return Parts.CheckRow(reportEmpty);
}

bool RecGrid::ValidateAll() {
    return Parts.CheckRecord();
}

// keyCode is passed by reference and doubles as the answer: zero on entry means the key is already
// used up, and zero on exit keeps it from the control that has the focus.
void RecGrid::Form_KeyDown(int& keyCode, int shift) {
    if (EventLock || m_noEvents || keyCode == 0) return;
    namespace vk = forms::vk;
    const bool ctrl = (shift & forms::CtrlMask) != 0;
    const bool noMod = shift == 0;
    // The key is remembered only while m_keyDown is below 1; the end of this method sets it back
    // to 0, and Form_KeyUp clears the remembered key.
    if (m_keyDown < 1) {
        m_lastKey = keyCode;
        m_lastShift = shift;
    }
    // Each case that leaves the key to the control must set this to false. It stays true by
    // default, so a case that does nothing still swallows its key, as does one that throws before
    // changing it.
    bool handled = true;
    try {
        switch (keyCode) {
        case vk::Return:
            if (Editing() && ctrl) {
                // A field without a lookup opens its zoom editor instead.
                if (m_rows.Count() &&
                    m_mask->Item(vb::Variant(m_rows.Row(m_currentRow).Field))->Table.empty())
                    ZoomCurrent();
                else
                    ValidateRow(m_currentRow, false);
            } else if (Editing()) {
                // A failed check keeps the cursor on the row. Ctrl+Enter, above, checks without
                // reporting an empty value and never moves.
                if (ValidateRow(m_currentRow, true)) MoveRow(1);
            } else if (!ctrl) {
                cmdEdit_Click();
            } else {
                ZoomCurrent();
            }
            break;
        case vk::Escape:
            cmdClose_Click();
            break;
        case vk::Up:
            // Inside a value of several lines the caret moves first.
            if (Editing() && Text1.Visible() && CaretLine(Text1) > 0) {
                handled = false;
                break;
            }
            // On the first row there is nowhere to go, so the key is used up without checking the
            // value. Down does the same on the last row.
            if (Editing() && m_currentRow == 0) break;
            if (!Editing() || ValidateRow(m_currentRow, true)) MoveRow(-1);
            break;
        case vk::Down:
            if (Editing() && !ctrl && Text1.Visible() &&
                CaretLine(Text1) + 1 < TextLineCount(Text1)) {
                handled = false;
                break;
            }
            if (Editing() && m_currentRow + 1 >= m_rows.Count()) break;
            if (!Editing() || ValidateRow(m_currentRow, true)) MoveRow(1);
            break;
        case vk::Prior:
        case vk::Next:
            // A scroll bar tagged "0" does not scroll, and Page Up and Page Down then go to the
            // control.
            if (VScroll1.Tag() != "0")
                ScrollBy(VScroll1,
                         keyCode == vk::Prior ? -VScroll1.LargeChange() : VScroll1.LargeChange());
            else
                handled = false;
            break;
        case vk::Home:
        case vk::End:
            // With a modifier, or in a value being changed, the box has them.
            if (Editing() || !noMod) {
                handled = false;
            } else if (HScroll1.Visible() && HScroll1.Enabled()) {
                HScroll1.SetValue(keyCode == vk::Home ? HScroll1.Min() : HScroll1.Max());
            }
            break;
        case vk::Left:
        case vk::Right:
            // While browsing, the key is used up even if there is no bar to scroll.
            if (Editing()) {
                handled = false;
            } else if (HScroll1.Visible() && HScroll1.Enabled()) {
                ScrollBy(HScroll1,
                         keyCode == vk::Left ? -HScroll1.LargeChange() : HScroll1.LargeChange());
            }
            break;
        case ' ':
            // Ctrl+Space turns the selection to the other case.
            if (!ctrl || !Editing() || Text1.Locked() || Text1.SelLength() == 0) {
                handled = false;
                break;
            }
            {
                const std::string sel = Text1.SelText();
                // The start is read before the text is replaced, so that the caret can be set just
                // behind the new text afterwards.
                const int start = Text1.SelStart();
                const std::string upper = vb::UCase(sel);
                // The first character decides for the whole selection: "Roma" already starts with
                // a capital and becomes "roma", while "roma" becomes "ROMA".
                Text1.SetSelText(!sel.empty() && sel[0] == upper[0] ? vb::LCase(sel) : upper);
                Text1.SetSelStart(start + static_cast<int>(sel.size()));
            }
            break;
        case vk::Insert:
            if (!noMod) {
                handled = false;
            } else if (!Editing()) {
                CmdAdd_Click();
            } else {
                handled = false;
            }
            break;
        case vk::Delete:
            // Deleting the record needs a plain Delete while browsing; in a value being changed
            // the key belongs to the box.
            if (!Editing() && noMod)
                cmdDelete_Click();
            else
                handled = false;
            break;
        case vk::Add:
        case vk::Subtract:
            // While a value is typed the keypad's signs are characters of it.
            if (Editing())
                handled = false;
            else
                Navigate(keyCode == vk::Add ? 5 : 4);
            break;
        case 113: // F2
            if (Editing())
                cmdUpDate_Click();
            else
                handled = false;
            break;
        case 114: // F3
            // During a change F3 does nothing but is still used up, whereas F2 while browsing is
            // passed on.
            if (!Editing()) cmdSeek_Click();
            break;
        case 120: // F9
            CmdMerge_Click();
            break;
        case vk::F12:
            if ((shift & forms::ShiftMask) && !Editing()) RulesOverrideKey();
            break;
        case 'M':
        case 'I':
        case 'P':
        case 'R':
            // These codes are those of the letter keys themselves, so without Ctrl they must go on
            // as ordinary typing.
            if (!ctrl) {
                handled = false;
                break;
            }
            if (keyCode == 'M') MnuCopy_Click();
            if (keyCode == 'I') MnuPaste_Click();
            if (keyCode == 'P') MnuPrint_Click();
            if (keyCode == 'R') MnuProperties_Click();
            break;
        default:
            handled = false;
        }
    } catch (...) {
        ErrSaveCurrent("Form_KeyDown");
        ShowError(true);
    }
    // This also runs after an error, so a key whose command failed is not given to the control as
    // well.
    if (handled) keyCode = 0;
    m_keyDown = 0;
}

void RecGrid::Form_KeyPress(int& keyAscii) {
    if (EventLock) return;
    if (Editing()) {
        // Enter arrives here as character 13, or 10 with Ctrl. Form_KeyDown has already acted on
        // the key, so the character must not reach the value as a line break.
        if (keyAscii == 13 || keyAscii == 10) keyAscii = 0;
        return;
    }
    // A letter or a digit typed while browsing starts the search on the
    // current order with it.
    const bool letter =
        (keyAscii >= 'A' && keyAscii <= 'Z') || (keyAscii >= 'a' && keyAscii <= 'z');
    const bool digit = keyAscii >= '0' && keyAscii <= '9';
    if (!letter && !digit) return;
    const std::string first(1, static_cast<char>(keyAscii));
    // Cleared before the search opens, because the character now travels as the default text of
    // the position prompt and must not be typed a second time.
    keyAscii = 0;
    cmdSeek_Click(first);
}

void RecGrid::Form_KeyUp(int& keyCode, int shift) {
    if (keyCode == 0 || EventLock || m_noEvents) return;
    m_lastKey = m_lastShift = 0;
    // Without a database or an open set there are no links to look up.
    if (!Db || MySet.empty()) return;
    try {
        std::shared_ptr<LinkCollection> links = Db->LTABLES(MySet);
        if (!links) return;
        // The links in the order of their menu: the plain ones, then the
        // automatic ones; only the plain ones have an entry to follow.
        std::vector<const LinkedTbl*> order;
        // The position in this list is used as the index into M_Lnk, so these two passes must
        // follow the sequence of the menu entries. The list holds bare pointers into the
        // collection, which links keeps alive until the end. The collection itself counts from 1.
        for (int i = 1; i <= links->Count(); ++i) {
            const LinkedTbl& link = *links->Item(vb::Variant(i));
            if (!link.SqlUpdate && !(link.Auto && link.Search)) order.push_back(&link);
        }
        for (int i = 1; i <= links->Count(); ++i) {
            const LinkedTbl& link = *links->Item(vb::Variant(i));
            if (link.Auto) order.push_back(&link);
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            const LinkedTbl& link = *order[k];
            // A link whose KeyCode is 0 has no shortcut.
            if (link.KeyCode == 0 || link.KeyCode != keyCode) continue;
            // The modifiers must be exactly those of the link: one with Shift 2 answers to 2 but
            // not to 3, and one with Shift 0 only to the bare key.
            if (!((shift != 0 && link.Shift == shift) || (link.Shift == 0 && shift == 0))) continue;
            // The first matching link ends the search and uses up the key, even when its menu
            // entry is hidden, has no handler or does not exist.
            keyCode = 0;
            if (k < M_Lnk.size() && M_Lnk[k]->Visible() && M_Lnk[k]->OnClick) M_Lnk[k]->OnClick();
            return;
        }
    } catch (...) {
        ErrSaveCurrent("Form_KeyUp");
        ShowError(true);
    }
}

void RecGrid::RulesOverrideKey() {
    // The code is the shell's hashed setting; without one nothing is lifted.
    bool refused = AskPassword([](const std::string& typed) { return AccessCodeHook()(typed); }, 1);
    if (refused) return;
    m_rulesOverride = true;
    // Only the window's Rules are lifted here. The NoEditable flag of each mask field, which
    // MoveRow reads, is not changed by this method.
    Rules.NoEmpty = Rules.NoDelete = Rules.NoEditable = Rules.NoInser = false;
    WriteLog("Archivio " + SetName + ": restrizioni della maschera sospese con il codice operatore",
             true);
    // The window is redrawn last, once the four rules and the override flag are set, so that it is
    // drawn with the new state.
    DisplayRefresh();
}

} // namespace kora::editor
