/*
 * Runs a window that shows one record as rows of label and value and lets it be browsed, added,
 * changed, deleted and linked. Db->LoadRecord fills m_mask, m_rows is built from the mask,
 * ShowGrid draws the rows and SetText lays the edit box over the current one. Typed text goes into
 * m_rows through StoreEditBox and reaches the mask by Compose when saving. Parts takes part in
 * validation, insertion and closing, and the hooks let other code supply lists and queries. The
 * caller must set Db and Origine before the first DoResize, which runs Init.
 */
#include "catalogue/editor/RecGrid.h"

#include "catalogue/editor/Zoom.h"

#include "circulation/engine/PasswordHash.h"
#include "circulation/engine/Passwords.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorChain.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/windows/ChildWindows.h"
#include "data/access/DbObj.h"
#include "data/definition/Areas.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LinkedTbl.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/forms/Application.h"
#include "platform/forms/Keys.h"
#include "platform/forms/MoreControls.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/win/System.h"

#include <algorithm>

namespace kora::editor {

namespace {

constexpr std::int32_t EditColour = forms::RGB(0, 255, 255);
constexpr double ButtonHeight = 375;
constexpr double StripHeight = 360;
constexpr double RowUnit = 330;

forms::Font DesignFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

// OriginalType decides when it is set; FldType is asked only while OriginalType is 0.
bool IsDateField(const MaskField& f) {
    return f.OriginalType == 8 || (f.OriginalType == 0 && f.FldType == 8);
}

// A table of the open database holding that field; never raises.
bool IsDatabaseTable(DbObj& db, const std::string& table, const std::string& field) {
    // An empty name and any failure of the lookup both count as "no such table", so callers can
    // test a name before they put it into a statement.
    if (table.empty()) return false;
    try {
        return db.FieldExist(table, field);
    } catch (...) {
        return false;
    }
}

// Null and Empty become an empty text, which lets callers test for a value with empty().
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

} // namespace

// The hook lives in a static inside the function, so it exists at the first call, whatever the
// order in which other units set up their globals. The other hook functions work the same way.
Hook<bool(RecGrid&, MaskField&, std::string&)>& PickListHook() {
    static Hook<bool(RecGrid&, MaskField&, std::string&)> hook;
    return hook;
}

Hook<bool(RecGrid&)>& FindListHook() {
    static Hook<bool(RecGrid&)> hook;
    return hook;
}

Hook<std::string(RecGrid&, const std::string&)>& SetQueryHook() {
    static Hook<std::string(RecGrid&, const std::string&)> hook;
    return hook;
}

Hook<std::shared_ptr<forms::Form>(RecGrid&, const std::string&, const std::string&, int,
                                  const std::string&)>&
LinkedListHook() {
    static Hook<std::shared_ptr<forms::Form>(RecGrid&, const std::string&, const std::string&, int,
                                             const std::string&)>
        hook;
    return hook;
}

Hook<bool(const std::string&)>& AccessCodeHook() {
    static Hook<bool(const std::string&)> hook;
    return hook;
}

RecGrid::RecGrid() : forms::Form("RecGrid") {
    SetMdiChild(true);
    SetControlBox(false);
    // The form gets the keys before its controls do; Form_KeyDown depends on this while the edit
    // box has the focus.
    SetKeyPreview(true);
    SetBackColor(forms::LightGrey);
    Move(0, 0, 9600, 6600);
    cmdFirst.SetCaption("|<");
    cmdPrevious.SetCaption("<");
    cmdNext.SetCaption(">");
    cmdLast.SetCaption(">|");
    lblStatus.SetBackColor(forms::White);
    lblStatus.SetBorderStyle(1);
    Grid1.SetCols(2);
    Grid1.SetRows(1);
    // Every row is a field; the label column stays put.
    Grid1.SetFixedRows(0);
    Grid1.SetFixedCols(1);
    Grid1.SetFont(DesignFont("Fixedsys", 9, true));
    Text1.SetMultiLine(true);
    Text1.SetBorderStyle(0);
    Text1.SetFont(DesignFont("Courier New", 9.75, false));
    Text1.SetVisible(false);
    struct Caption {
        forms::CommandButton* button;
        const char* text;
    };
    for (auto [b, t] : {Caption{&CmdAdd, "&Nuovo"}, Caption{&cmdEdit, "&Modifica"},
                        Caption{&cmdDelete, "&Elimina"}, Caption{&cmdUpDate, "&Aggiorna"},
                        Caption{&cmdSeek, "&Trova"}, Caption{&cmdList, "E&lenco"},
                        Caption{&CmdIsbd, "&Isbd"}, Caption{&cmdClose, "Ann&ulla"}}) {
        b->SetCaption(t);
        b->SetTabStop(false);
    }
    cmdClose.SetCancel(true);
    M_Action.SetCaption("&Azioni");
    MnuFind.SetCaption("&Trova");
    MnuCopy.SetCaption("&Memorizza");
    MnuPaste.SetCaption("&Incolla");
    MnuPrint.SetCaption("Stam&pa");
    MnuProperties.SetCaption("P&ropriet\xE0");
    M_Order.SetCaption("&Ordina");
    MnuLink.SetCaption("Colle&gamenti");
    M_Order.SetVisible(false);
    MnuLink.SetVisible(false);
    MnuFind.OnClick = [this] { cmdSeek_Click(); };
    MnuCopy.OnClick = [this] { MnuCopy_Click(); };
    MnuPaste.OnClick = [this] { MnuPaste_Click(); };
    MnuPrint.OnClick = [this] { MnuPrint_Click(); };
    MnuProperties.OnClick = [this] { MnuProperties_Click(); };
    cmdFirst.OnClick = [this] { Navigate(2); };
    cmdPrevious.OnClick = [this] { Navigate(4); };
    cmdNext.OnClick = [this] { Navigate(5); };
    cmdLast.OnClick = [this] { Navigate(3); };
    CmdAdd.OnClick = [this] { CmdAdd_Click(); };
    cmdEdit.OnClick = [this] { cmdEdit_Click(); };
    cmdDelete.OnClick = [this] { cmdDelete_Click(); };
    cmdUpDate.OnClick = [this] { cmdUpDate_Click(); };
    cmdSeek.OnClick = [this] { cmdSeek_Click(); };
    cmdClose.OnClick = [this] { cmdClose_Click(); };
    // The row is updated at each change of the box, so a save or a move to another row needs no
    // separate step to collect the text.
    Text1.OnChange = [this] { StoreEditBox(); };
    Text1.OnDblClick = [this] { ZoomCurrent(); };
    Grid1.OnRowColChange = [this] {
        // Leaves out moves made by the code itself, which are marked by m_settingText, and a click
        // on the row that is already current.
        if (m_settingText || Grid1.Row() == m_currentRow) return;
        // Read before the check, because ValidateRow may itself set the grid's row.
        int chosen = Grid1.Row();
        if (Editing() && !ValidateRow(m_currentRow, true)) return;
        SetCurrentRow(chosen);
    };
}

// No exception may leave a destructor. When Form_Unload has already run ShutDown, Db is null and
// this call does nothing.
RecGrid::~RecGrid() {
    try {
        ShutDown();
    } catch (...) {
    }
}

void RecGrid::Form_Load() {
    m_firstInit = true;
    // Db is given this name with each recordset and transaction of the window; the tick count
    // serves when the caller has set none.
    if (MyID.empty()) MyID = std::to_string(win::GetTickCount());
}

void RecGrid::Form_Resize() {
    if (!EventLock) DoResize();
}

void RecGrid::Init() {
    try {
        if (SetName.empty()) SetName = Origine;
        SetName = vb::UCase(SetName);
        // Must be read before a recordset is opened below, since MySet is filled in both cases
        // afterwards. ShutDown uses it to close only a set that was opened here.
        if (m_firstInit) m_setGiven = !MySet.empty();
        if (Tag() == "QUERY") Rules.NoDelete = Rules.NoEditable = Rules.NoInser = true;
        if (MySet.empty()) {
            if (!Rules.Caption.empty() && MyCaption.empty())
                MyCaption = StripAmpersand(Rules.Caption);
            MySet = Db->OpenRecordset(MyID, Origine, tipo, Indice, false, SetName);
        }
        m_mask = Db->MFIELDS(MySet);
        if (!m_mask) vb::Raise(32000, "Init", "Maschera non disponibile per " + SetName);
        // An index is looked up only for a set opened here with tipo 1 and no index asked for. The
        // order is changed before the move, so the window starts at the first record of that
        // order.
        if (tipo == 1 && Indice.empty() && !m_setGiven) {
            Indice = Db->Indexes(MySet, 0);
            if (!Indice.empty()) {
                Db->Order(MySet, Indice);
                Db->MoveFirst(MySet);
            }
        }
        m_order = Indice;
        BuildMenus();
        // Db->LoadRecord reads the record into the mask and returns the status text. The
        // LoadRecord after it only builds the rows from the mask, so the two must stay in this
        // order.
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        LoadRecord();
    } catch (...) {
        ErrSaveCurrent("Init");
        ErrRaise();
    }
}

// Without a database no table counts as the patron table. Otherwise either name is enough: the one
// from Tables, or Db's own when it is not empty.
bool RecGrid::IsPatronTable() const {
    if (!Db) return false;
    std::string users = Tables("USERS");
    return SameTextTrimmed(SetName, users) ||
           (!Db->UsersName().empty() && SameTextTrimmed(SetName, Db->UsersName()));
}

// Masked display, the lookup skipped in ValidateRow, hashing on save and the exclusion from
// copying all rest on this test.
bool RecGrid::IsPasswordField(const MaskField& f) const {
    return IsPatronTable() && SameTextTrimmed(f.Fieldname, Fields("UTEPASS"));
}

void RecGrid::LoadRecord() {
    // The rows are replaced from the mask, so typed text that Compose has not yet put there is
    // lost.
    m_rows.Build(*m_mask);
    ShowGrid();
}

std::string RecGrid::DisplayText(int row) {
    const GridRow& r = m_rows.Row(row);
    MaskField& f = *m_mask->Item(vb::Variant(r.Field));
    // The password is never shown, neither its hash nor a typed value.
    if (IsPasswordField(f)) return r.Text.empty() ? std::string() : std::string("********");
    // While editing, the row shows the raw value, the same text that the edit box changes and the
    // save stores.
    if (Editing()) return r.Text;
    if (IsDateField(f)) {
        std::string date = FormatDate(r.Text);
        // A text that gives no date is shown as it stands instead of an empty cell.
        return date.empty() ? r.Text : date;
    }
    try {
        return MaskDisplayText(Db->GetDisplay(f, vb::Variant(r.Text)));
    } catch (...) {
        // A failed lookup must not keep the record from being shown, so the raw value takes its
        // place.
        return r.Text;
    }
}

void RecGrid::ShowGrid() {
    // Filling the grid moves its current cell; the flag keeps OnRowColChange from taking that for
    // a choice by the user.
    m_settingText = true;
    // The grid has one row even when the record has none. Code that reads m_rows at m_currentRow
    // must therefore check Count() first.
    int n = std::max(m_rows.Count(), 1);
    Grid1.SetRows(n);
    Grid1.SetCols(2);
    std::size_t longest = 0;
    for (int r = 0; r < m_rows.Count(); ++r) {
        MaskField& f = *m_mask->Item(vb::Variant(m_rows.Row(r).Field));
        // Only the first occurrence carries the label, so the further ones read as a continuation
        // of it.
        std::string label = m_rows.Row(r).FieldOcc > 1 ? std::string() : f.FieldLabel;
        Grid1.SetTextMatrix(r, 0, label);
        Grid1.SetTextMatrix(r, 1, DisplayText(r));
        Grid1.SetRowHeight(r, RowUnit);
        longest = std::max(longest, f.FieldLabel.size());
    }
    if (m_rows.Count() == 0) {
        Grid1.SetTextMatrix(0, 0, "");
        Grid1.SetTextMatrix(0, 1, "");
    }
    // 120 units per character and two characters to spare: a longest label of 20 gives 22 * 120 =
    // 2640. Up to 8 characters the minimum of 1200 applies.
    double labelWidth = std::max<double>(1200, static_cast<double>(longest + 2) * 120);
    Grid1.SetColWidth(0, labelWidth);
    Grid1.SetColWidth(1, std::max<double>(1500, Grid1.Width() - labelWidth - 120));
    // The new record may have fewer rows than the last one, so the old position is brought back
    // into range.
    m_currentRow = std::clamp(m_currentRow, 0, n - 1);
    Grid1.SetRow(m_currentRow);
    Grid1.SetCol(1);
    m_settingText = false;
}

void RecGrid::DisplayRefresh() {
    if (!m_mask) return;
    // The rows come first: EnabledButtons looks through them for an editable field and SetText
    // reads the current one.
    LoadRecord();
    EnabledButtons();
    SetText();
}

void RecGrid::SetCurrentRow(int row) {
    if (m_rows.Count() == 0) return;
    // The row being left is drawn again from its stored text before the edit box moves away. The
    // range check covers rows that have been rebuilt in the meantime.
    if (m_currentRow >= 0 && m_currentRow < m_rows.Count())
        Grid1.SetTextMatrix(m_currentRow, 1, DisplayText(m_currentRow));
    m_currentRow = std::clamp(row, 0, m_rows.Count() - 1);
    // Without the flag, setting the grid's row would run OnRowColChange and start another
    // validation.
    m_settingText = true;
    Grid1.SetRow(m_currentRow);
    m_settingText = false;
    SetText();
}

void RecGrid::SetText() {
    if (m_unloading || !m_mask || m_rows.Count() == 0) {
        Text1.SetVisible(false);
        return;
    }
    try {
        // Loading the box fires its change event; StoreEditBox ignores it while this flag is set.
        m_settingText = true;
        const GridRow& r = m_rows.Row(m_currentRow);
        MaskField& f = *m_mask->Item(vb::Variant(r.Field));
        // Outside editing the box is always locked. A row's own Locked counts only while an
        // existing record is changed, not while one is added, and the operator override lifts both
        // that and NoEditable.
        const bool locked =
            !Editing() || ((f.NoEditable || (mbEditFlag && r.Locked)) && !m_rulesOverride);
        Text1.SetPasswordChar(IsPasswordField(f) ? '*' : 0);
        // A maximum length of 0 means no limit. Type 12 and fields without a length get it, as
        // does the box outside editing, where the display text may be longer than the field.
        Text1.SetMaxLength(Editing() && f.OriginalType != 12 && f.FieldLen > 0 ? f.FieldLen : 0);
        Text1.SetText(IsPasswordField(f) && !Editing()
                          ? std::string()
                          : (Editing() ? r.Text : DisplayText(m_currentRow)));
        Text1.SetLocked(locked);
        Text1.SetBackColor(locked ? forms::LightGrey : EditColour);
        // Adds up the heights of the visible rows above the current one: with top row 2 and
        // current row 5, rows 2, 3 and 4 at 330 each put the box 990 below the grid's top.
        double top = Grid1.Top();
        for (int i = Grid1.TopRow(); i < m_currentRow; ++i)
            top += Grid1.RowHeight(i);
        Text1.Move(Grid1.Left() + Grid1.ColWidth(0) + 30, top + 15,
                   std::max<double>(300, Grid1.ColWidth(1) - 30),
                   std::max<double>(Grid1.RowHeight(m_currentRow) - 15, 240));
        Text1.SetVisible(true);
        Text1.ZOrder(0);
        if (Visible()) Text1.SetFocus();
        m_settingText = false;
    } catch (...) {
        // The flag must come down after a failure too, or StoreEditBox would go on ignoring what
        // is typed.
        m_settingText = false;
    }
}

void RecGrid::StoreEditBox() {
    if (m_settingText || !Editing() || Text1.Locked() || m_rows.Count() == 0) return;
    GridRow& r = m_rows.Row(m_currentRow);
    std::string typed = Text1.Text();
    // Setting the same text again must not mark the record as changed, since cmdClose_Click asks
    // for confirmation on that mark.
    if (typed == r.Text) return;
    r.Text = typed;
    r.Changed = true;
    m_recordChanged = true;
    Grid1.SetTextMatrix(m_currentRow, 1, DisplayText(m_currentRow));
}

void RecGrid::PutCurrentText(const std::string& text) {
    // If the change event has already stored the text, the second call finds it equal and returns.
    // A locked box leaves the row as it was.
    Text1.SetText(text);
    StoreEditBox();
}

// The order here is the order on screen from left to right, with the closing button last, after
// the visible extra buttons from Parts.
std::vector<forms::CommandButton*> RecGrid::CommandButtons() {
    std::vector<forms::CommandButton*> buttons{&CmdAdd,  &cmdEdit, &cmdDelete, &cmdUpDate,
                                               &cmdSeek, &cmdList, &CmdIsbd};
    for (forms::CommandButton* b : Parts.Buttons())
        if (b->Visible()) buttons.push_back(b);
    buttons.push_back(&cmdClose);
    return buttons;
}

void RecGrid::DoResize() {
    // m_noResize keeps a resize caused by this method from entering it again. A minimised window
    // has nothing to lay out.
    if (m_noResize || WindowState() == 1) return;
    m_noResize = true;
    try {
        // The first resize opens the data, because the layout below needs the rows and the label
        // width that come from the mask.
        if (m_firstInit && !m_mask) {
            Init();
            EnabledButtons();
        }
        const double width = std::max<double>(ScaleWidth(), 3000);
        const double height = std::max<double>(ScaleHeight(), 2000);
        cmdFirst.Move(0, 0, 450, StripHeight);
        cmdPrevious.Move(450, 0, 450, StripHeight);
        cmdLast.Move(width - 450, 0, 450, StripHeight);
        cmdNext.Move(width - 900, 0, 450, StripHeight);
        lblStatus.Move(900, 0, std::max<double>(width - 1800, 300), StripHeight);
        auto buttons = CommandButtons();
        const double bw = width / static_cast<double>(buttons.size());
        // With 8 buttons and a width of 9600 each gets 1200, and the fifth starts at 4800.
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->Move(static_cast<double>(i) * bw, height - ButtonHeight, bw, ButtonHeight);
        Grid1.Move(0, StripHeight, width,
                   std::max<double>(height - StripHeight - ButtonHeight, 600));
        Grid1.SetColWidth(1, std::max<double>(1500, width - Grid1.ColWidth(0) - 360));
    } catch (...) {
        m_noResize = false;
        ErrSaveCurrent("Resize");
        if (!m_firstInit) ShowError(true);
        return;
    }
    m_noResize = false;
    // The edit box lies over the grid and does not move with it, so it is placed once the grid has
    // its new size.
    SetText();
}

void RecGrid::DoActivate() {
    if (m_noEvents) return;
    try {
        m_noEvents = m_noResize = true;
        EndWait();
        if (m_firstInit) {
            if (MyCaption.empty()) MyCaption = Caption();
            SetCaption(MyCaption);
        } else {
            // On a later activation the record is read again, as another window may have changed
            // it in the meantime.
            LinkLabel("CURRENT");
        }
        // From here on DoResize no longer calls Init, and it reports its errors in a message.
        m_firstInit = false;
        m_noEvents = m_noResize = false;
        EnabledButtons();
        SetText();
    } catch (...) {
        m_noEvents = m_noResize = false;
        ErrSaveCurrent("Activate");
        ShowError(true);
    }
}

// Takes commands by name, some of them from other windows. Parts may answer first; a verb that
// neither knows does nothing. The numeric verbs lead to the four moves of Navigate.
void RecGrid::LinkLabel(const std::string& verb) {
    if (Parts.RunVerb(verb)) return;
    try {
        if (verb == "HIDEOBJECTS") {
            Text1.SetVisible(false);
        } else if (verb == "CURRENT") {
            // Reading the record again while editing would overwrite the mask and rebuild the rows
            // from it, so it is left out then.
            if (!Editing() && m_mask) {
                lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
                DisplayRefresh();
            }
        } else if (verb == "36") {
            Navigate(2);
        } else if (verb == "35") {
            Navigate(3);
        } else if (verb == "38") {
            Navigate(4);
        } else if (verb == "40") {
            Navigate(5);
        }
    } catch (...) {
        ErrSaveCurrent("LinkLabel");
        ErrRaise();
    }
}

// Collects the window's state, lets editor::EnabledButtons decide on it and copies the answer to
// menus and buttons. It has to run after each change of the flags, the rules or the rows.
void RecGrid::EnabledButtons() {
    try {
        EditorState s;
        s.Mode = m_mode;
        s.Adding = mbAddNewFlag;
        s.Editing = mbEditFlag;
        // Db is tested first so that a window without a database counts as empty. RecordCount is
        // then not asked at all.
        s.Empty = !Db || MySet.empty() || Db->TbEmpty(MySet);
        s.RecordCount = s.Empty ? 0 : Db->RecordCount(MySet);
        s.HasEditableRow = false;
        for (int r = 0; r < m_rows.Count(); ++r)
            if (!m_mask->Item(vb::Variant(m_rows.Row(r).Field))->NoEditable)
                s.HasEditableRow = true;
        s.NoInser = Rules.NoInser;
        s.NoDelete = Rules.NoDelete;
        s.NoEditable = Rules.NoEditable;
        s.NoEmpty = Rules.NoEmpty;
        s.RulesOverride = m_rulesOverride;
        s.HasIsbd = Rules.Isbd;
        s.CopyBufferFilled = !RecordMemory.empty();
        s.HasLinks = !M_Lnk.empty();
        m_buttons = editor::EnabledButtons(s);
        M_Order.SetEnabled(m_buttons.MnuOrder);
        MnuLink.SetEnabled(m_buttons.MnuLink);
        MnuFind.SetEnabled(m_buttons.MnuFind);
        MnuCopy.SetEnabled(m_buttons.MnuCopy);
        MnuPaste.SetEnabled(m_buttons.MnuPaste);
        MnuPrint.SetEnabled(m_buttons.MnuPrint);
        // The tag "-1" is what CanFire looks for, so a key that leads to a button's action obeys
        // the same state as a click on it.
        auto set = [](forms::CommandButton& b, bool on) {
            b.SetTag(on ? "-1" : "0");
            b.SetEnabled(on);
        };
        set(CmdAdd, m_buttons.New);
        set(cmdEdit, m_buttons.Edit);
        set(cmdDelete, m_buttons.Delete);
        set(cmdUpDate, m_buttons.Update);
        set(cmdSeek, m_buttons.Seek);
        set(cmdList, m_buttons.List);
        set(CmdIsbd, m_buttons.Isbd);
        CmdIsbd.SetVisible(Rules.Isbd);
        set(cmdFirst, m_buttons.First);
        set(cmdPrevious, m_buttons.Previous);
        set(cmdNext, m_buttons.Next);
        set(cmdLast, m_buttons.Last);
        set(cmdClose, true);
        cmdClose.SetCaption(m_buttons.CloseCaption);
        // An empty status leaves the caption that Db->LoadRecord gave for the record.
        if (!m_buttons.Status.empty()) lblStatus.SetCaption(m_buttons.Status);
        Parts.EnabledButtons(m_buttons);
    } catch (...) {
    }
}

// A button acts only when it shows as able to.
static bool CanFire(const forms::CommandButton& b) {
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

// Action 2 goes to the first record, 3 to the last and 4 to the previous one; any other number
// goes to the next.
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
        // A move that answers true found no record that way: the window beeps and keeps the one it
        // shows.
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

void RecGrid::MoveRow(int step) {
    if (m_rows.Count() == 0) return;
    int row = m_currentRow;
    for (;;) {
        int next = row + step;
        if (next < 0 || next >= m_rows.Count()) {
            // No editable row that way: the nearest one the other way.
            if (Editing() && row != m_currentRow) break;
            if (Editing() && step == 1 && next >= m_rows.Count()) {
                for (int up = m_currentRow - 1; up >= 0; --up)
                    if (!m_mask->Item(vb::Variant(m_rows.Row(up).Field))->NoEditable) {
                        row = up;
                        break;
                    }
            }
            break;
        }
        row = next;
        // Outside editing a single step is enough. While editing, rows of NoEditable fields are
        // passed over: from row 2 with row 3 not editable, step 1 ends on row 4.
        if (!Editing() || !m_mask->Item(vb::Variant(m_rows.Row(row).Field))->NoEditable) break;
    }
    if (row != m_currentRow) SetCurrentRow(row);
}

void RecGrid::Fail(const std::string& text, int row) {
    // The message comes first, so that the edit box gets the focus after the dialog has closed.
    ShowMessage(text, mb::Critical, std::string("Validazione"));
    SetCurrentRow(row);
}

bool RecGrid::ValidateRow(int row, bool reportEmpty) {
    // Outside editing, and for a row that does not exist, there is nothing to check and the answer
    // is true; callers can go on without tests of their own.
    if (row < 0 || row >= m_rows.Count() || !Editing()) return true;
    // CheckRow is given no row, so the one to be checked is made current first.
    if (row != m_currentRow) SetCurrentRow(row);
    // The password is hashed on save, never looked up.
    if (IsPasswordField(*m_mask->Item(vb::Variant(m_rows.Row(row).Field)))) return true;
    return Parts.CheckRow(reportEmpty);
}

bool RecGrid::ValidateAll() {
    return Parts.CheckRecord();
}

void RecGrid::Form_KeyDown(int& keyCode, int shift) {
    if (EventLock || m_noEvents || keyCode == 0) return;
    namespace vk = forms::vk;
    const bool ctrl = (shift & forms::CtrlMask) != 0;
    const bool noMod = shift == 0;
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
                // Return accepts the value and moves on; a refused value keeps the user on its
                // row.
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
            // There is no row to go to, so the value is not checked either. The last row and the
            // Down key are treated alike.
            if (Editing() && m_currentRow == 0) break;
            if (!Editing() || ValidateRow(m_currentRow, true)) MoveRow(-1);
            break;
        case vk::Down:
            if (Editing() && m_currentRow + 1 >= m_rows.Count()) break;
            if (!Editing() || ValidateRow(m_currentRow, true)) MoveRow(1);
            break;
        case vk::Insert:
            if (!noMod) {
                handled = false;
            } else if (!Editing()) {
                CmdAdd_Click();
            } else {
                // While editing, Insert is left to the edit box, and so is Delete below.
                handled = false;
            }
            break;
        case vk::Delete:
            if (!Editing() && noMod)
                cmdDelete_Click();
            else
                handled = false;
            break;
        case 107:
            if (!Editing()) Navigate(5);
            break;
        case 109:
            if (!Editing()) Navigate(4);
            break;
        case 113: // F2
            if (Editing())
                cmdUpDate_Click();
            else
                handled = false;
            break;
        case 114: // F3
            if (!Editing()) cmdSeek_Click();
            break;
        case vk::F12:
            if ((shift & forms::ShiftMask) && !Editing()) RulesOverrideKey();
            break;
        case 'M':
        case 'I':
        case 'P':
        case 'R':
            if (!ctrl) {
                handled = false;
                break;
            }
            if (keyCode == 'M') MnuCopy_Click();
            if (keyCode == 'I') MnuPaste_Click();
            if (keyCode == 'P') MnuPrint_Click();
            // These shortcuts call the menu handlers directly, so each handler has to test for
            // itself whether it may act.
            if (keyCode == 'R') MnuProperties_Click();
            break;
        case vk::Home:
        case vk::End:
        case vk::Left:
        case vk::Right:
        default:
            handled = false;
        }
    } catch (...) {
        ErrSaveCurrent("Form_KeyDown");
        ShowError(true);
    }
    // A key used here is set to 0, so the control with the focus does not act on it as well.
    if (handled) keyCode = 0;
    m_keyDown = 0;
}

void RecGrid::Form_KeyPress(int& keyAscii) {
    // The edit box takes several lines, so a Return already handled in Form_KeyDown would
    // otherwise still put a line break into the value.
    if (Editing() && (keyAscii == 13 || keyAscii == 10)) keyAscii = 0;
}

void RecGrid::RulesOverrideKey() {
    // The code is the shell's hashed setting; without one nothing is lifted.
    bool refused = AskPassword([](const std::string& typed) { return AccessCodeHook()(typed); }, 1);
    if (refused) return;
    // Both changes are needed: SetText looks only at m_rulesOverride for the locks of single
    // fields, while the flags in Rules cover the actions on the whole record.
    m_rulesOverride = true;
    Rules.NoEmpty = Rules.NoDelete = Rules.NoEditable = Rules.NoInser = false;
    WriteLog("Archivio " + SetName + ": restrizioni della maschera sospese con il codice operatore",
             true);
    DisplayRefresh();
}

void RecGrid::CmdAdd_Click() {
    if (!CanFire(CmdAdd) || m_mode == 6) return;
    try {
        // The mask is filled before Verifica runs. Automatic fields start empty and all others
        // from their default.
        for (const MaskFieldRef& f : *m_mask)
            f->FieldValue =
                IsAutoField(*f) ? vb::Variant(std::string()) : vb::Variant(f->Default());
        // Verifica may move the recordset. The mark leads back to the record shown before, except
        // when an existing record was chosen, which has to stay current.
        const vb::Variant mark = Db->BookMark(MySet);
        bool useVerify = false;
        if (!(m_mode == 10 && m_keyDown == 45) &&
            Parts.Verifica(false, m_mode == 1 ? InsertValue : std::string(), false) != 0) {
            const int answer = TakeDialogResult();
            if (answer == 3) {
                // An existing record was chosen: it is shown instead.
                Parts.ShowRecord();
                return;
            }
            if (!mark.IsNull() && !mark.IsEmpty()) Db->BookMark(MySet, mark);
            if (answer == 2) {
                Parts.ShowRecord();
                return;
            }
            useVerify = answer == 1;
        }
        mbAddNewFlag = true;
        m_recordChanged = false;
        // Both calls stand before LoadRecord, so whatever they put into the mask shows up in the
        // rows.
        Parts.ApplyInsertValues();
        if (useVerify) Parts.ApplyVerifyEntries();
        m_currentRow = 0;
        LoadRecord();
        // Starts on the first field the user can fill in, or on row 0 when there is none.
        for (int r = 0; r < m_rows.Count(); ++r)
            if (!m_mask->Item(vb::Variant(m_rows.Row(r).Field))->NoEditable) {
                m_currentRow = r;
                break;
            }
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("CmdAdd");
        ShowError(true);
        // The flag must be cleared before "CURRENT", which reads the record again only outside
        // editing.
        mbAddNewFlag = false;
        LinkLabel("CURRENT");
    }
}

void RecGrid::cmdEdit_Click() {
    if (!CanFire(cmdEdit)) return;
    try {
        if (Db->BookMark(MySet).IsNull()) {
            ShowMessage("Record corrente non pi\xF9 valido", mb::Critical);
            return;
        }
        Db->RecEdit(MySet, true);
        // Set only once RecEdit has succeeded, so a record that cannot be opened for editing does
        // not leave the window in that state.
        mbEditFlag = true;
        m_recordChanged = false;
        // Mandatory fields start from their defaults.
        for (int r = 0; r < m_rows.Count(); ++r) {
            MaskField& f = *m_mask->Item(vb::Variant(m_rows.Row(r).Field));
            // Defaults go into the rows without setting m_recordChanged, so closing straight
            // afterwards asks nothing.
            if (f.NoEmpty && m_rows.Row(r).Text.empty() &&
                (f.NoEmptyValues.empty() || TestNoEmptyValues(*m_mask, f.NoEmptyValues)))
                m_rows.Row(r).Text = f.Default();
        }
        ShowGrid();
        int row = m_currentRow;
        // Looks forward from the current row for an editable field; with none left it starts again
        // at row 0.
        while (row < m_rows.Count() &&
               m_mask->Item(vb::Variant(m_rows.Row(row).Field))->NoEditable && !m_rulesOverride)
            ++row;
        m_currentRow = row < m_rows.Count() ? row : 0;
        SetCurrentRow(m_currentRow);
        EnabledButtons();
    } catch (...) {
        ErrSaveCurrent("cmdEdit");
        ShowError(true);
        try {
            // The edit may already be open in Db. Undoing it can fail in turn, and that must not
            // stop the flags and buttons from being put right.
            Db->RecUndo(MySet);
        } catch (...) {
        }
        mbEditFlag = false;
        EnabledButtons();
        SetText();
    }
}

void RecGrid::cmdUpDate_Click() {
    // SavePass lets a save through even when the button is not able to act.
    if (!CanFire(cmdUpDate) && !Parts.Validation().SavePass) return;
    bool transOpen = false;
    std::string assigned;
    try {
        if (!ValidateAll()) return;
        // RecUpdate reads the mask and not the rows, so the typed texts have to be put together
        // there first.
        m_rows.Compose(*m_mask);
        BeginWait();
        // The patron's password: a new patron without one gets a random
        // password, shown once; only its salted hash is stored.
        bool passwordInMask = false;
        if (IsPatronTable()) {
            for (const MaskFieldRef& f : *m_mask) {
                if (!IsPasswordField(*f)) continue;
                passwordInMask = true;
                std::string value = Text(f->FieldValue);
                if (value.empty() && mbAddNewFlag) {
                    assigned = RandomToken(4);
                    f->FieldValue = vb::Variant(HashPassword(assigned));
                } else if (!value.empty() && !IsPasswordHash(value)) {
                    // A value that is already a hash stays as it is; hashing it again at each save
                    // would make the password useless.
                    f->FieldValue = vb::Variant(HashPassword(value));
                }
            }
        }
        Db->BeginTrans(MyID, true);
        // Set after BeginTrans has returned, so the error path rolls back only a transaction that
        // was really opened.
        transOpen = true;
        std::int16_t failing = 0;
        Db->RecUpdate(MySet, *m_mask, mbAddNewFlag, 8, &failing);
        if (IsPatronTable() && mbAddNewFlag && !passwordInMask) {
            // The password column is not in the mask: the new record takes
            // the hash in the same transaction.
            const std::string column = Fields("UTEPASS");
            // The column is filled only when it exists and is still empty.
            if (Db->FieldExist(SetName, column) && Text(Db->FieldValue(MySet, column)).empty()) {
                assigned = RandomToken(4);
                Db->RecEdit(MySet);
                Db->FieldValue(MySet, column, vb::Variant(HashPassword(assigned)));
                Db->RecSave(MySet);
            }
        }
        // Links to the father's records belong to the same transaction as
        // the record, so a failure leaves neither.
        LinkToFather();
        Db->CommitTrans(MyID, true);
        transOpen = false;
        // Editing ends only after the commit; a save that fails before it leaves the window in its
        // editing state.
        mbAddNewFlag = mbEditFlag = false;
        m_recordChanged = false;
        EndWait();
        if (!assigned.empty())
            ShowMessage("La password assegnata \xE8: \r\n" + assigned, mb::Exclamation);
        LastAssignedPassword = assigned;
        // The record is read back from Db, so the rows show what was stored and not what was
        // typed.
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        SetDialogResult(3);
        Parts.EndSave();
        DisplayRefresh();
        Parts.AfterSave();
    } catch (...) {
        ErrSaveCurrent("CmdUpdate");
        Parts.EndSave();
        SetDialogResult(2);
        EndWait();
        if (transOpen) {
            try {
                Db->RollBack(MyID, true);
            } catch (...) {
            }
        }
        ShowError(true);
        // The typed values stay in the grid; the hashed password does not.
        if (!assigned.empty())
            for (const MaskFieldRef& f : *m_mask)
                if (IsPasswordField(*f)) f->FieldValue = vb::Variant(std::string());
        // Takes the edit back and opens a new one, so the user can correct the rows and save
        // again. If that fails as well, the window leaves editing.
        if (mbEditFlag) {
            try {
                Db->RecUndo(MySet);
                Db->RecEdit(MySet, true);
            } catch (...) {
                mbEditFlag = false;
            }
        }
        EnabledButtons();
        SetText();
    }
}

// Finds the window whose record is to be linked, or null. Mode 5 takes the father. Mode 7 takes
// the father too, unless he shows the same SetName, in which case it is the father's father. Mode
// 9 on either side rules a link out, and so does one already made.
RecGrid* RecGrid::LinkTarget() const {
    auto* father = dynamic_cast<RecGrid*>(m_father);
    if (!father || m_mode == 9 || father->Mode() == 9 || m_linkState) return nullptr;
    if (m_mode == 5) return father;
    if (m_mode != 7) return nullptr;
    RecGrid* target =
        father->SetName != SetName ? father : dynamic_cast<RecGrid*>(father->FatherForm());
    if (!target || target->ShowAll()) return nullptr;
    return target;
}

void RecGrid::LinkToFather() {
    RecGrid* target = LinkTarget();
    if (!target || !target->Db || target->MySet.empty()) return;
    const std::int32_t selected = target->Db->SelElements(target->MySet);
    const std::string object = selected > 1 ? "le schede selezionate" : "la scheda";
    if (ShowMessage("Vuoi legare " + object + " dell'archivio " + target->SetName +
                        " a questa scheda?",
                    mb::YesNo | mb::Question) != mb::IdYes)
        return;
    const vb::Variant unk = Db->FieldValue(MySet, "UNK");
    // With records selected, all of them get the link; with none selected, only the father's
    // current record gets it.
    if (selected > 0) {
        target->Db->ReplaceSelected(target->MySet, "UNKLNK", unk);
        target->Db->ReplaceSelected(target->MySet, "TABLELNK", vb::Variant(SetName));
    } else {
        // The link columns are seldom in the father's mask: written on its
        // record by a statement inside this save's transaction; every value
        // is a literal or a name checked against the database.
        const std::string fatherUnk = Text(target->Db->FieldValue(target->MySet, "UNK"));
        // The number goes into the WHERE clause without quotes, so a text that is no number ends
        // the attempt, as does a table without the link column.
        if (fatherUnk.empty() || !IsNumberText(fatherUnk) ||
            !IsDatabaseTable(*Db, target->SetName, "UNKLNK"))
            return;
        std::string sql =
            "UPDATE " + target->SetName + " SET UNKLNK=" + SqlLiteral(Text(unk), dao::dbLong);
        if (IsDatabaseTable(*Db, target->SetName, "TABLELNK"))
            sql += ", TABLELNK=" + SqlLiteral(SetName, dao::dbText);
        // Run on this window's Db under MyID, the name the open transaction was started with.
        Db->SqlExecute(MyID, sql + " WHERE UNK=" + fatherUnk);
    }
    // Remembered so that a later save in this window does not ask again. It stays unset when the
    // user says no.
    m_linkState = true;
}

void RecGrid::BuildMenus() {
    O_Order.clear();
    M_Lnk.clear();
    // Orders are offered only for tipo 1 in mode 0; in other cases the menu stays empty and is
    // hidden.
    if (tipo == 1 && m_mode == 0) {
        for (std::int16_t i = 0;; ++i) {
            std::string index = Db->Indexes(MySet, i);
            // The first empty name ends the list of indexes.
            if (index.empty()) break;
            auto item = std::make_unique<forms::Menu>(*this, "O_Order", &M_Order, i);
            item->SetCaption(Capitalize(Db->IndexNames(MySet, i)));
            item->SetTag(index);
            item->SetChecked(SameTextTrimmed(index, m_order));
            item->OnClick = [this, i] { O_Order_Click(i); };
            O_Order.push_back(std::move(item));
        }
    }
    M_Order.SetVisible(!O_Order.empty());
    if (std::shared_ptr<LinkCollection> links = Db->LTABLES(MySet)) {
        for (int i = 1; i <= links->Count(); ++i) {
            const LinkedTbl& link = *links->Item(vb::Variant(i));
            if ((link.Search && link.Auto) || link.SqlUpdate) continue;
            // The item carries the link's position counted from 1, which is the index FollowLink
            // expects.
            auto item = std::make_unique<forms::Menu>(*this, "M_Lnk", &MnuLink, i);
            item->SetCaption(link.Caption);
            item->SetTag(link.Key);
            item->OnClick = [this, i] { FollowLink(i); };
            M_Lnk.push_back(std::move(item));
        }
    }
    MnuLink.SetVisible(!M_Lnk.empty() && m_mode != 1);
}

void RecGrid::O_Order_Click(int index) {
    if (Editing() || index < 0 || index >= static_cast<int>(O_Order.size())) return;
    try {
        const std::string order = O_Order[static_cast<std::size_t>(index)]->Tag();
        Db->Order(MySet, order);
        // Remembered and ticked only after Db has accepted the order, so a failure leaves the menu
        // as it was.
        m_order = order;
        for (auto& item : O_Order)
            item->SetChecked(item->Tag() == order);
        Db->MoveFirst(MySet);
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("O_Order");
        ShowError(true);
    }
}

void RecGrid::cmdDelete_Click() {
    if (!CanFire(cmdDelete)) return;
    if (ShowMessage("Eliminare il record corrente?",
                    mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes) {
        SetText();
        return;
    }
    bool trans = false;
    try {
        if (Db->BookMark(MySet).IsNull()) {
            ShowMessage("Record corrente non pi\xF9 valido", mb::Critical);
            return;
        }
        BeginWait();
        Db->BeginTrans(MyID, true);
        trans = true;
        Db->RecDelete(MySet);
        Db->CommitTrans(MyID, true);
        // The move and the refresh come after the commit; an error there is reported, but the
        // deletion stands.
        trans = false;
        Db->MoveNext(MySet);
        Db->RefreshRecordset(MySet, {}, true);
        EndWait();
    } catch (...) {
        ErrSaveCurrent("cmdDelete");
        EndWait();
        if (trans) {
            try {
                Db->RollBack(MyID, true);
            } catch (...) {
            }
        }
        ShowError(true);
    }
    // Runs after a success as well as after a failure, so that the window shows the record on
    // which Db now stands.
    try {
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        DisplayRefresh();
    } catch (...) {
        ErrSaveCurrent("cmdDelete");
        ShowError(true);
    }
}

void RecGrid::cmdClose_Click() {
    if (!CanFire(cmdClose)) return;
    // While editing, this button gives up the changes and normally leaves the window open;
    // otherwise it closes the window.
    if (Editing()) {
        // A new record is always asked about, a changed one only when something was typed.
        if (m_recordChanged || mbAddNewFlag) {
            std::string q = mbAddNewFlag ? "Vuoi annullare l'inserimento?"
                                         : "Vuoi annullare le modifiche fatte?";
            if (ShowMessage(q, mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes) {
                SetText();
                return;
            }
        }
        try {
            Db->RecUndo(MySet);
        } catch (...) {
        }
        // Cleared before the record is loaded again, so the rows are displayed and locked as
        // outside editing.
        mbAddNewFlag = mbEditFlag = false;
        m_recordChanged = false;
        if (Parts.TellFatherOnClose(true)) return;
        try {
            lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
            DisplayRefresh();
        } catch (...) {
            ErrSaveCurrent("cmdClose");
            ShowError(true);
        }
        return;
    }
    // Left set on purpose of closing: no layout should run while the window goes away.
    m_noResize = true;
    if (Parts.TellFatherOnClose(false)) return;
    if (auto* father = dynamic_cast<RecGrid*>(m_father)) {
        // Back to the window this one was opened from; the father keeps
        // this object until it opens its next child.
        father->SetNoResize(false);
        CloseForm(*this, false);
        // The father reads his record again after the child is gone, since a link made by the
        // child may have changed it.
        father->LinkLabel("CURRENT");
        BringToFront(*father);
        return;
    }
    CloseForm(*this, false);
}

void RecGrid::cmdSeek_Click() {
    if (!CanFire(cmdSeek)) return;
    try {
        bool moved = false;
        if (FindListHook().IsInstalled()) {
            moved = FindListHook()(*this);
        } else {
            std::string key;
            std::string order = Db->Order(MySet);
            if (InputText("Valore da cercare (" + order + ")", "Trova", "", 0, key) == mb::IdOk &&
                !key.empty()) {
                // RsSeek answers true when nothing was found. With ">=" the search ends at the
                // first key not below the typed one.
                if (Db->RsSeek(MySet, {key}, ">="))
                    ShowMessage("Nessun record trovato", mb::Information);
                else
                    moved = true;
            }
        }
        if (moved) {
            lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
            DisplayRefresh();
        }
    } catch (...) {
        ErrSaveCurrent("cmdSeek");
        ShowError(true);
    }
}

void RecGrid::ZoomCurrent() {
    if (m_rows.Count() == 0) return;
    const GridRow& r = m_rows.Row(m_currentRow);
    MaskField& f = *m_mask->Item(vb::Variant(r.Field));
    // The zoom window shows the raw text, so the password field is not opened in it.
    if (IsPasswordField(f)) return;
    Zoom zoom;
    zoom.Replicable = f.Replicable != 0;
    // The same condition as for the edit box in SetText; the two must change together.
    zoom.cData.SetLocked(!Editing() ||
                         ((f.NoEditable || (mbEditFlag && r.Locked)) && !m_rulesOverride));
    zoom.cData.SetMaxLength(f.OriginalType == 12 ? 0 : std::max<int>(f.FieldLen, 0));
    zoom.cData.SetText(r.Text);
    zoom.ResultText = r.Text;
    zoom.SetCaption(f.FieldLabel);
    zoom.Show(1);
    // Result 0 drops the text, and outside editing the zoom serves only for reading.
    if (zoom.Result == 0 || !Editing()) return;
    std::string text = zoom.ResultText;
    // Only type 12 keeps its line breaks, and not when the text becomes a new occurrence: "A", a
    // line break and "B" give "AB".
    if (f.OriginalType != 12 || zoom.Result == 45) {
        std::string flat;
        for (char c : text)
            if (c != '\r' && c != '\n') flat += c;
        text = vb::Trim(flat);
    }
    if (zoom.Result == 45 && f.Replicable) {
        // The insertion may move the rows in memory, so r must not be used after this line.
        int row = m_rows.InsertOccurrence(m_currentRow);
        m_rows.Row(row).Text = text;
        m_recordChanged = true;
        ShowGrid();
        SetCurrentRow(row);
        return;
    }
    PutCurrentText(text);
    SetText();
}

std::string RecGrid::CurrentFieldText(const std::string& field) {
    // Reads the recordset's current record and not the rows, so text still being typed is not seen
    // here.
    return Text(Db->FieldValue(MySet, field));
}

bool RecGrid::ShowAll() const {
    auto* father = dynamic_cast<RecGrid*>(m_father);
    if (!father || m_mode == 9) return false;
    return father->ShowAll();
}

namespace {

// "$NAME$" marks in a query template take the current record's values,
// each as an SQL literal, so a value cannot change the query.
std::string ExpandQuery(RecGrid& window, const std::string& sqlTemplate, DbObj& db) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        std::size_t open = sqlTemplate.find('$', at);
        std::size_t close = open == std::string::npos ? open : sqlTemplate.find('$', open + 1);
        // A "$" without a partner is no mark: it is copied with the rest of the template.
        if (close == std::string::npos) {
            out += sqlTemplate.substr(at);
            return out;
        }
        out += sqlTemplate.substr(at, open - at);
        std::string name = sqlTemplate.substr(open + 1, close - open - 1);
        dao::FieldPtr field;
        try {
            field = db.Field(window.MySet, vb::Variant(name));
        } catch (...) {
        }
        // An unknown name stops the query, since leaving the mark out would change what the query
        // asks for.
        if (!field) vb::Raise(32000, "SetQuery", "Campo " + name + " sconosciuto nel collegamento");
        // The field's type decides the form of the literal. At each mark the text before it, the
        // literal and the rest are put in sequence.
        out += SqlLiteral(window.CurrentFieldText(name), field->Type());
        at = close + 1;
    }
}

} // namespace

void RecGrid::FollowLink(int index) {
    if (Editing() || !Db) return;
    try {
        // The links are fetched again, so the index from the menu is checked against the present
        // list.
        std::shared_ptr<LinkCollection> links = Db->LTABLES(MySet);
        if (!links || index < 1 || index > links->Count()) return;
        const LinkedTbl& link = *links->Item(vb::Variant(index));
        if (Db->TbEmpty(MySet)) return;
        std::string origine = SetQueryHook().IsInstalled() ? SetQueryHook()(*this, link.SQL)
                                                           : ExpandQuery(*this, link.SQL, *Db);
        if (origine.empty()) return;
        std::string table = link.TableName;
        // "$NAME$" means that the current record names the linked table in that field; the closing
        // "$" may be missing.
        if (!table.empty() && table.front() == '$') {
            std::string field = table.substr(1);
            if (!field.empty() && field.back() == '$') field.pop_back();
            table = vb::Trim(CurrentFieldText(field));
        }
        // The table may come from record data: only a table of this
        // database is accepted.
        if (!IsDatabaseTable(*Db, table, "UNK")) {
            ShowMessage("Archivio collegato non valido: " + table, mb::Critical);
            return;
        }
        std::string caption = StripAmpersand(link.Caption);
        if (link.BackLink) {
            auto* father = dynamic_cast<RecGrid*>(m_father);
            // The father already shows that table, so a second window on it is refused and the
            // user is sent back by the closing button.
            if (father && (father->SetName == vb::UCase(table))) {
                ShowMessage("PER TORNARE AL LIVELLO PRECEDENTE USARE IL PULSANTE CHIUDI.");
                return;
            }
        }
        const int mode = link.BackLink ? 5 : !link.Search ? 3 : link.Special ? 7 : 6;
        std::shared_ptr<forms::Form> child;
        if (!link.BackLink && LinkedListHook().IsInstalled()) {
            child = LinkedListHook()(*this, origine, vb::UCase(table), mode, caption);
        } else {
            auto w = std::make_shared<RecGrid>();
            // The child shares Db but gets no MySet, so it opens a recordset of its own and closes
            // it itself.
            w->Db = Db;
            w->Origine = origine;
            w->SetName = vb::UCase(table);
            w->tipo = 2;
            w->SetMode(mode);
            w->SetFatherForm(this);
            w->MyCaption = link.BackLink ? std::string() : caption;
            if (!link.BackLink || link.Special) {
                // The two lists run in parallel, split at the same character: UNK goes with UNKLNK
                // and the set name with TABLELNK.
                w->InsertValue = CurrentFieldText("UNK") + '\xFF' + SetName;
                w->TableField = std::string("UNKLNK") + '\xFF' + "TABLELNK";
            }
            w->SetTag("RECGRID");
            child = w;
            m_noResize = true;
            // A result other than 0 means that the child did not come up: it is let go and this
            // window may lay itself out again.
            if (ShowChild(child, 1) != 0) {
                m_noResize = false;
                child.reset();
            }
        }
        // Takes the place of the previous child, which was held until now.
        ChildForm = child;
    } catch (...) {
        ErrSaveCurrent("M_Lnk");
        ShowError(true);
    }
}

void RecGrid::MnuCopy_Click() {
    RecordMemory.clear();
    // Composed first, so the copy holds what the rows show at this moment, typed text included.
    m_rows.Compose(*m_mask);
    for (const MaskFieldRef& f : *m_mask)
        if (!f->NoCopy && !IsPasswordField(*f))
            RecordMemory.emplace_back(f->Fieldname, Text(f->FieldValue));
    EnabledButtons();
}

void RecGrid::MnuPaste_Click() {
    if (!Editing() || RecordMemory.empty()) return;
    // Values are matched by field name. Names this mask does not have are passed over, and
    // automatic and NoEditable fields keep their own value.
    for (auto& [name, value] : RecordMemory)
        for (const MaskFieldRef& f : *m_mask)
            if (f->Fieldname == name && !f->NoEditable && !IsAutoField(*f))
                f->FieldValue = vb::Variant(value);
    m_recordChanged = true;
    LoadRecord();
    // LoadRecord has just built the rows with Changed unset, so the mark is put on them
    // afterwards.
    for (int r = 0; r < m_rows.Count(); ++r)
        m_rows.Row(r).Changed = true;
    SetText();
}

void RecGrid::MnuPrint_Click() {
    Parts.MnuPrint_Click();
}

void RecGrid::MnuProperties_Click() {
    std::string text = "Archivio: " + SetName + "\r\nRecord: " + lblStatus.Caption();
    if (!Indice.empty()) text += "\r\nIndice: " + Indice;
    ShowMessage(text, mb::Information, MyCaption);
}

void RecGrid::Form_QueryUnload(int& cancel, int unloadMode) {
    // Only a close from the window's own control while editing is questioned; any other way of
    // unloading goes through.
    if (unloadMode != 0 || !Editing()) return;
    if (Parts.ChildRefusesClose()) {
        cancel = 1;
        return;
    }
    if (ShowMessage("Modifiche in corso. Vuoi perdere le modifiche?",
                    mb::YesNo | mb::Question | mb::DefaultButton2, Caption()) != mb::IdYes) {
        cancel = 1;
        return;
    }
    // Two separate blocks, so that a rollback that fails does not keep the edit from being undone.
    try {
        Db->RollBack(MyID, true);
    } catch (...) {
    }
    try {
        Db->RecUndo(MySet);
    } catch (...) {
    }
    mbAddNewFlag = mbEditFlag = false;
}

void RecGrid::Form_Unload(int& cancel) {
    (void)cancel;
    // Tells SetText to keep the edit box hidden from now on.
    m_unloading = true;
    try {
        ShutDown();
    } catch (...) {
    }
}

void RecGrid::ShutDown() {
    // Form_Unload and the destructor both come here; the null Db marks the work as done.
    if (!Db) return;
    // Lookups and recordsets are closed while Db is still at hand, and Db is released last.
    Parts.Validation().CloseLookups();
    for (auto& [name, set] : m_lookupSets)
        Db->CloseRecordset(set);
    m_lookupSets.clear();
    // A recordset given by the caller is left open for him; one opened here has its pending edit
    // undone before it is closed.
    if (!m_setGiven && !MySet.empty()) {
        if (Editing()) {
            try {
                Db->RecUndo(MySet);
            } catch (...) {
            }
        }
        Db->CloseRecordset(MySet);
    }
    Db = nullptr;
}

} // namespace kora::editor
