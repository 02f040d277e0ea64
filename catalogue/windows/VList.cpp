/*
 * Drives a list of linked records on top of the table list, with its own button bar and a
 * behaviour that turns on m_mode. Buttons, menu entries and key commands meet in ActionButt_Click,
 * which captures, opens, deletes, finds or closes. Mode 1 ends by leaving a dialog result and
 * calling the father's LinkLabel, mode 2 by leaving a result and hiding; the other modes open
 * record windows and unload on closing. AfterInit reads the father's UNK, which DelLinks later
 * needs. ExpandLink turns a link template into the list's SQL.
 */
#include "catalogue/windows/VList.h"

#include "catalogue/lists/LinkedSetSql.h"
#include "catalogue/lists/ListResults.h"
#include "catalogue/lists/QueryTemplate.h"
#include "catalogue/windows/RecGrid.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/MaskField.h"
#include "platform/forms/Application.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cctype>

namespace kora::lists {

namespace {

// The Windows key code of Insert; OpenRecord hands it to the record window to say that a new
// record is wanted.
constexpr int InsertKey = 45;
// The array order is the order on screen, while index is the number ActionButt_Click switches on.
// Entry 8 stands before 7 so that the closing button stays last.
const struct {
    int index;
    const char* caption;
} Bar[] = {{0, "&Cattura"}, {1, "&Nuovo"}, {2, "&Elimina"}, {3, "&Trova"}, {4, "M&ostra"},
           {5, "Tutt&i"},   {6, "&Slega"}, {8, "Tota&li"},  {7, "Chi&udi"}};

} // namespace

VList::VList(DbObj* db) : TList(db, "VList") {
    SetCaption("Elenco collegato");
    // Its actions are the buttons; printing stays in the menu bar.
    for (forms::Menu* m : {&FindMenu, &FindDup, &RemoveDup, &MnuFusion})
        m->SetVisible(false);
    MnuProperties.SetCaption("P&ropriet\xE0\tCtrl+O");
    O_Action(0).SetCaption("&Trova\tF3");
    O_Action(0).SetVisible(true);
    O_Action.Load(4).SetCaption("&Cattura\tCtrl+C");
    O_Action.Load(5).SetCaption("&Nuovo\tCtrl+N");
    O_Action(4).SetVisible(true);
    O_Action(5).SetVisible(true);
    for (int i = 0; i < 8; ++i)
        Command1(i).SetVisible(false);
    // The elements must be loaded before the next loop sets them up by index.
    for (int i = 1; i <= 8; ++i)
        ActionButt.Load(i);
    for (const auto& b : Bar) {
        ActionButt(b.index).SetCaption(b.caption);
        // Button 8 starts hidden, and LayoutBar then gives it no room.
        ActionButt(b.index).SetVisible(b.index != 8);
        ActionButt(b.index).SetTag("-1");
    }
    ActionButt.Wire([this](forms::CommandButton& b) {
        b.OnClick = [this, &b] { ActionButt_Click(b.Index()); };
    });
}

// Keeps the UNK of the father's current record, from a record grid or from another list. A father
// of another kind, a null field or a failed read leaves m_fatherUnk at 0 and the list still opens.
void VList::AfterInit() {
    SetModeCaptions();
    if (auto* grid = dynamic_cast<editor::RecGrid*>(m_father)) {
        try {
            const vb::Variant unk =
                grid->Db ? grid->Db->GetFieldValue(grid->MySet, "UNK") : vb::Variant::Null();
            m_fatherUnk = unk.IsNull() ? 0 : unk.ToLong();
        } catch (...) {
            ErrClear(true);
        }
    } else if (auto* list = dynamic_cast<TList*>(m_father); list && list->Database()) {
        try {
            const vb::Variant unk = list->Database()->GetFieldValue(list->MySet, "UNK");
            m_fatherUnk = unk.IsNull() ? 0 : unk.ToLong();
        } catch (...) {
            ErrClear(true);
        }
    }
    VListEnabledButtons();
}

// Modes 1 and 2 can create and capture, so button 0 captures; in modes 3, 5, 6 and 7 the same
// button shows the record. A mode outside these keeps the constructor's captions.
void VList::SetModeCaptions() {
    std::string title;
    if (m_mode == 1 || m_mode == 2) {
        ActionButt(1).SetCaption(m_mode == 1 ? "&Aggiungi" : "&Nuovo");
        ActionButt(0).SetCaption("Ca&ttura");
        O_Action(0).SetCaption("T&rova\tF3");
        ActionButt(3).SetCaption("T&rova");
        title = OptionCaption(SetName + "1");
        if (!InsertValue.empty()) title += " (" + InsertValue + ")";
        m_mnuLink.SetVisible(false);
    } else if (m_mode == 3 || m_mode == 5 || m_mode == 6 || m_mode == 7) {
        ActionButt(1).SetCaption("&Aggiungi");
        ActionButt(0).SetCaption("&Mostra");
        O_Action(0).SetCaption("T&rova\tF3");
        ActionButt(3).SetCaption("T&rova");
        title = OptionCaption(SetName + "1");
    }
    // A caption that is already set wins; otherwise the option's title is used, and SetName when
    // there is no title.
    if (MyCaption.empty()) MyCaption = title.empty() ? SetName : title;
    // Unlinking shows just in the two modes that DelLinks accepts.
    ActionButt(6).SetVisible(m_mode == 5 || m_mode == 7);
}

// To be run again after whatever changes the record count. Without a source the count is 0, which
// leaves only insertion possible.
void VList::VListEnabledButtons() {
    const std::int32_t records = Source() ? Source()->RecordCount() : 0;
    ActionButt(0).SetEnabled(records > 0);
    ActionButt(1).SetEnabled(!NoInser && !NoEditable);
    ActionButt(2).SetEnabled(records > 0 && !NoDelete);
    ActionButt(3).SetEnabled(records > 0);
    MnuIsbd.SetEnabled(records > 0);
}

void VList::LayoutBar(double width, double barHeight) {
    (void)width;
    // Each visible button takes 1050 plus a gap of 40, so the first three stand at 60, 1150 and
    // 2240. Hidden ones are skipped without leaving a hole.
    double left = 60;
    for (const auto& b : Bar) {
        if (!ActionButt(b.index).Visible()) continue;
        ActionButt(b.index).Move(left, 45, 1050, barHeight - 90);
        left += 1090;
    }
}

// Only a record grid can be editing; with a list as father, or none, the answer is false.
bool VList::FatherEditing() const {
    if (auto* grid = dynamic_cast<const editor::RecGrid*>(m_father))
        return grid->mbEditFlag || grid->mbAddNewFlag;
    return false;
}

// Cases that open a window, answer or close return at once, since this list may then be hidden or
// unloading. Those that break, and a caught error, go on to refresh the buttons and end the
// command.
void VList::ActionButt_Click(int index) {
    if (!Engine() || !CanFireButton(ActionButt, index)) return;
    try {
        if (index != 7) MoveToCurrentRow();
        switch (index) {
        case 0:
            Capture();
            return;
        case 1:
            OpenRecord(true, false);
            return;
        // The direct command has no button in the bar; it comes from DirectCommand alone.
        case -1:
            OpenRecord(false, true);
            return;
        case 2:
            DeleteItems();
            break;
        case 3:
            FindInList(m_findText);
            break;
        case 4:
        case 5:
            ShowAutoLinks(index == 5);
            return;
        case 6:
            DelLinks();
            break;
        case 7:
            Close();
            return;
        default:
            break;
        }
    } catch (...) {
        ErrSaveCurrent("ActionButt");
    }
    VListEnabledButtons();
    EndCommand();
}

void VList::O_Action_Click(int index) {
    if (index >= 1 && index <= 3) {
        TList::O_Action_Click(index);
        return;
    }
    // Menu entries and buttons are numbered differently: 0 becomes 3, 4 becomes 0 and 5 becomes 1.
    // The mark for no match is -2 because -1 is a real command.
    const int button = index == 0 ? 3 : index == 4 ? 0 : index == 5 ? 1 : -2;
    if (button != -2) ActionButt_Click(button);
}

void VList::Form_KeyDown(int& keyCode, int shift) {
    // The capture and new entries' shortcuts.
    if (shift == 2 && (keyCode == 'C' || keyCode == 'N')) {
        const int index = keyCode == 'C' ? 4 : 5;
        // The key is consumed even while events are held off, so the base class never sees it.
        keyCode = 0;
        if (!m_noEvents) O_Action_Click(index);
        return;
    }
    TList::Form_KeyDown(keyCode, shift);
}

// Ends the list for its father with 2 for closed or 3 for captured. The result has to be set
// before the father is called, because a handler of CONTINUEVALIDATE such as LinkLabel below takes
// it at once.
void VList::HandBack(int code) {
    m_noResize = true;
    if (auto* father = dynamic_cast<ChildWindow*>(m_father)) father->SetNoResize(true);
    Hide();
    SetDialogResult(static_cast<std::int16_t>(code));
    if (auto* father = dynamic_cast<ChildWindow*>(m_father)) father->LinkLabel("CONTINUEVALIDATE");
}

void VList::Answer(int code) {
    m_noResize = true;
    SetDialogResult(static_cast<std::int16_t>(code));
    Hide();
}

// Mode 2 just answers 3 to its caller. In mode 1 the record goes back only if the father is
// editing; otherwise there is nothing to fill and the record is opened instead.
void VList::Capture() {
    if (m_mode == 2) {
        Answer(3);
        return;
    }
    if (m_mode == 1) {
        if (!FatherEditing()) {
            OpenRecord(false, true);
            return;
        }
        HandBack(3);
        return;
    }
    if (m_mode == 3 || m_mode == 5 || m_mode == 6 || m_mode == 7) OpenRecord(false, false);
}

// newRecord asks for an empty record and direct for the current one from a lookup. A lookup call
// with neither does nothing.
void VList::OpenRecord(bool newRecord, bool direct) {
    // The existence check's list: a new record is the caller's to start.
    if (m_mode == 2) {
        if (newRecord) Answer(1);
        return;
    }
    const bool lookup = m_mode == 1;
    if (!lookup && !(m_mode == 3 || m_mode == 5 || m_mode == 6 || m_mode == 7)) return;
    if (lookup && !newRecord && !direct) return;
    BeginWait();
    EventLock = true;
    m_noResize = true;
    std::shared_ptr<forms::Form> made = MakeRecordWindow();
    auto* grid = dynamic_cast<editor::RecGrid*>(made.get());
    if (!made) {
        EndCommand();
        return;
    }
    // In a lookup the values belong to the record being edited, so they are passed on only while
    // the father edits; the other modes pass them whenever the window is a grid.
    const bool handOn = !lookup || FatherEditing();
    if (grid && handOn) {
        grid->InsertValue = InsertValue;
        grid->TableField = TableField;
        // The other values go on only to a new record of the lookup.
        grid->Parts.OtherField = lookup ? OtherField : std::string();
        grid->Parts.OtherValue = lookup ? OtherValue : std::string();
    }
    auto* record = dynamic_cast<ChildWindow*>(made.get());
    if (record) {
        record->SetMode(m_mode);
        record->SetFatherForm(this);
        if (newRecord)
            record->SetKeyDown(InsertKey);
        else if (direct && FatherEditing())
            record->SetKeyDown(-32000);
    }
    if (grid) grid->MyCaption = MyCaption;
    // Stored before showing, so that LinkLabel can find and close the window when its answer
    // arrives; a failed ShowChild drops the reference again.
    ChildWindowRef = made;
    FormRef ref = made;
    if (ShowChild(ref, 1) != 0) {
        ChildWindowRef.reset();
        EndCommand();
    }
}

// Puts the recordset back on the saved bookmark first, as the father goes on from there. A failure
// to do so is cleared and does not stop the closing.
void VList::Close() {
    try {
        if (m_db && !m_savedBookmark.IsNull()) m_db->BookMark(MySet, m_savedBookmark);
    } catch (...) {
        ErrClear(true);
    }
    if (m_mode == 1) {
        HandBack(2);
        return;
    }
    if (m_mode == 2) {
        Answer(2);
        return;
    }
    Unload();
}

void VList::LinkLabel(const std::string& verb) {
    if (verb != "CONTINUEVALIDATE") {
        TList::LinkLabel(verb);
        return;
    }
    // The record window opened in mode 1 is done: pass its answer on.
    const std::int16_t code = TakeDialogResult();
    // Only 2 and 3 end the lookup. Another code is put back for whoever reads it next, and the
    // list stays open.
    if (code != 2 && code != 3) {
        SetDialogResult(code);
        return;
    }
    if (ChildWindowRef) {
        // The member is emptied before the form closes, so nothing called during the closing finds
        // it still set.
        FormRef child = ChildWindowRef;
        ChildWindowRef.reset();
        CloseForm(child, true);
    }
    HandBack(code);
}

// Mode 0, or a list not showing all, needs only the plain expansion. With ShowAll the link must
// hold for the whole list, so value slots become columns of SetName and the query is joined to
// Origine. An empty expansion is returned as it is.
std::string VList::ExpandLink(const std::string& sqlTemplate, bool special) {
    m_special = special;
    LastSQL = sqlTemplate;
    if (!m_db) return {};
    if (m_mode == 0 || !ShowAll) return SetQuery(*m_db, MySet, sqlTemplate, ShowAll);
    if (special) {
        const std::string expanded = SetQuery(*m_db, MySet, sqlTemplate, ShowAll);
        return expanded.empty() ? expanded : JoinAllSpecial(expanded, Origine);
    }
    // Each value slot becomes the list's column; the terms built on those
    // columns join the link to the list's own source.
    std::string text = sqlTemplate;
    std::vector<std::string> columns;
    std::shared_ptr<MaskCollection> mask;
    for (std::size_t at = text.find('$'); at != std::string::npos;) {
        const std::size_t end = text.find('$', at + 1);
        if (end == std::string::npos) break;
        std::string slot = text.substr(at + 1, end - at - 1);
        std::string field = vb::Trim(slot);
        // A slot with a comma is looked up by its first part in the mask, and the matching field's
        // CopyField becomes the column. No match raises an error rather than running a wrong
        // query.
        if (slot.find(',') != std::string::npos) {
            if (!mask) mask = m_db->MFIELDS(MySet);
            const std::string first = vb::Trim(slot.substr(0, slot.find(',')));
            field.clear();
            if (mask)
                for (const MaskFieldRef& f : *mask)
                    if (SameTextTrimmed(f->Fieldname, first)) field = f->CopyField;
            if (field.empty())
                vb::Raise(ErrGeneral, "LinkedSetSql",
                          "Impossibile eseguire: campo COPYFIELD per " + slot + " non definito");
        }
        // Only a field name can stand in the statement as a column.
        const bool plainName =
            !field.empty() && std::all_of(field.begin(), field.end(), [](unsigned char c) {
                return std::isalnum(c) || c == '_';
            });
        if (!plainName) {
            // The slot stays in the text for SetQuery to fill, and the search resumes after its
            // closing mark.
            at = text.find('$', end + 1);
            continue;
        }
        const std::string column = SetName + "." + field;
        columns.push_back(column);
        // A quoted slot stands for a text value: the column takes the quotes' place too.
        std::size_t from = at, to = end + 1;
        if (from > 0 && text[from - 1] == '\'' && to < text.size() && text[to] == '\'') {
            --from;
            ++to;
        }
        // With SetName LIB, "A.BID = '$BID$'" has its slot at 9 to 13; from becomes 8 and to
        // becomes 15, giving "A.BID = LIB.BID".
        text.replace(from, to - from, column);
        at = text.find('$', from + column.size());
    }
    const std::string expanded = SetQuery(*m_db, MySet, text, ShowAll);
    if (expanded.empty()) return expanded;
    std::string conditions;
    // Only terms that name a substituted column tie the two sources together. A column name inside
    // a quoted literal does not count.
    for (const std::string& term : AndTerms(SplitLinkSql(expanded).Where)) {
        const bool onColumns =
            std::any_of(columns.begin(), columns.end(),
                        [&term](const std::string& c) { return ContainsOutsideLiterals(term, c); });
        if (!onColumns) continue;
        if (!conditions.empty()) conditions += " AND ";
        conditions += term;
    }
    if (conditions.empty()) return expanded;
    return JoinAllBySlots(expanded, conditions, Origine);
}

// Cuts the link from the father's side: its records get UNKLNK 0 and an empty TABLELNK. It needs
// mode 5 or 7 and a father list that is not showing all, and asks before writing.
void VList::DelLinks() {
    if (m_mode != 5 && m_mode != 7) return;
    auto* father = dynamic_cast<TList*>(m_father);
    if (!father || father->ShowAll || !m_db) return;
    const std::int32_t n = m_db->SelElements(father->MySet);
    const std::string question =
        std::string("Vuoi slegare ") + (n > 1 ? "le schede selezionate" : "la scheda") +
        " dell'archivio " + father->SetName + " dagli elementi di questo elenco?";
    if (ShowMessage(question, mb::YesNo | mb::Question) != mb::IdYes) return;
    BeginWait();
    try {
        FormTransaction transaction(*m_db, MyID, true);
        // With a selection the whole selection is changed; with none, just the record whose UNK
        // AfterInit kept.
        if (n != 0) {
            m_db->ReplaceSelected(father->MySet, "UNKLNK", vb::Variant(0));
            m_db->ReplaceSelected(father->MySet, "TABLELNK", vb::Variant(std::string()));
        } else {
            m_db->ReplaceCurrent(father->MySet, "UNKLNK", vb::Variant(0), m_fatherUnk);
            m_db->ReplaceCurrent(father->MySet, "TABLELNK", vb::Variant(std::string()),
                                 m_fatherUnk);
        }
        father->LinkLabel("GETORIGINE");
        transaction.Commit();
        m_db->RefreshRecordset(MySet, SharedResultText());
    } catch (...) {
        ErrSaveCurrent("DelLinks");
    }
    // The page is reloaded even after a failed change, so that the screen shows what the recordset
    // now holds.
    try {
        Engine()->LoadRecs(PageAction::Reordered);
        ShowPage();
    } catch (...) {
        ErrSaveCurrent("DelLinks");
    }
    EndWait();
}

} // namespace kora::lists
