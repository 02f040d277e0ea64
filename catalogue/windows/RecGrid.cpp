/*
 * Shows one record of a database set as a two-column grid of labels and values and edits it
 * through a single text box laid over the current row. Init opens or adopts the set and its mask,
 * the mask is expanded into rows, ShowGrid paints them, SetGridHeight measures them and SetText
 * places the box. Typing goes back through StoreEditBox into the row buffer. While m_settingText
 * is up, the change handlers take events as the program's own and ignore them. The first DoResize
 * must run Init before anything can be drawn, and ShutDown gives the sets back.
 */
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

// Background of the edit box while its row may be typed in; SetText paints a locked box light grey
// instead.
constexpr std::int32_t EditColour = forms::RGB(0, 255, 255);
// These sizes are in twips, like the form's own coordinates; pixel measures are multiplied by Px
// before they are mixed with them.
constexpr double ButtonHeight = 375;
constexpr double StripHeight = 360;
constexpr double Px = forms::TwipsPerPixel;
constexpr double BarThickness = 17 * Px;

forms::Font DesignFont(const char* name, double size, bool bold) {
    forms::Font f;
    f.name = name;
    f.size = size;
    f.bold = bold;
    return f;
}

// OriginalType decides when it is filled, and FldType counts only when OriginalType is 0. A field
// with OriginalType 10 and FldType 8 is therefore not a date, while 0 and 8 is.
bool IsDateField(const MaskField& f) {
    return f.OriginalType == 8 || (f.OriginalType == 0 && f.FldType == 8);
}

// Null and Empty both become an empty string before CStr is tried, so callers can trim and compare
// the result without testing the variant first.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

} // namespace

// The hook lives in a function-local static, built on the first call, so another file may install
// its function during static initialisation whatever the order. Every call returns the same
// object. The hooks below follow the same pattern.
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

// The answer tells whether the entry was carried out: on false the merge menu shows the "not
// available" message.
Hook<bool(RecGrid&, const std::string&)>& FileMenuHook() {
    static Hook<bool(RecGrid&, const std::string&)> hook;
    return hook;
}

Hook<void(RecGrid&)>& MaskConfigHook() {
    static Hook<void(RecGrid&)> hook;
    return hook;
}

Hook<void(RecGrid&)>& TableStructureHook() {
    static Hook<void(RecGrid&)> hook;
    return hook;
}

// Sets the fixed appearance and wires the handlers. No set is opened here; that waits for Init,
// which needs the properties the opener fills in after construction.
RecGrid::RecGrid() : forms::Form("RecGrid") {
    SetMdiChild(true);
    SetControlBox(false);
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
    // SetGridHeight multiplies a character count by the width of one "A", which gives a true
    // column width only because this face has a fixed pitch.
    Grid1.SetFont(DesignFont("Fixedsys", 9, true));
    Text1.SetMultiLine(true);
    Text1.SetBorderStyle(0);
    Text1.SetFont(DesignFont("Courier New", 9.75, false));
    Text1.SetVisible(false);
    // The surface scrolls, not the grid inside it.
    Grid1.Table()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid1.Table()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PictureGrid.SetBorderStyle(0);
    PictureGrid.SetBackColor(forms::LightGrey);
    // TextFont stays hidden and serves as a ruler: SetGridHeight gives it the grid's font and the
    // value column's width, then counts the lines a value wraps into.
    TextFont.SetMultiLine(true);
    TextFont.SetBorderStyle(0);
    TextFont.SetFont(DesignFont("Courier New", 9.75, false));
    TextFont.SetVisible(false);
    for (forms::ScrollBar* bar :
         {static_cast<forms::ScrollBar*>(&VScroll1), static_cast<forms::ScrollBar*>(&HScroll1)}) {
        bar->SetVisible(false);
        // The tag tells whether the bar is needed, "-1" for yes and "0" for no. Visibility cannot
        // tell it, since in multiple-row mode the vertical bar is shown even when there is nothing
        // to scroll.
        bar->SetTag("0");
        bar->SetTabStop(false);
    }
    // Scrolling moves the whole surface under the strip: value 0 puts its top at 360, value 500 at
    // -140. The tag test keeps a bar that is not needed from moving the surface when its value is
    // reset.
    VScroll1.OnChange = VScroll1.OnScroll = [this] {
        if (VScroll1.Tag() != "0") PictureGrid.SetTop(StripHeight - VScroll1.Value());
    };
    HScroll1.OnChange = HScroll1.OnScroll = [this] { PictureGrid.SetLeft(-HScroll1.Value()); };
    struct Caption {
        forms::CommandButton* button;
        const char* text;
    };
    for (auto [b, t] :
         {Caption{&CmdAdd, "&Nuovo"}, Caption{&cmdEdit, "&Modifica"},
          Caption{&cmdDelete, "&Elimina"}, Caption{&cmdUpDate, "&Aggiorna"},
          Caption{&cmdSeek, "&Trova"}, Caption{&cmdList, "E&lenco"}, Caption{&CmdMerge, "Mer&ge"},
          Caption{&CmdIsbd, "&Isbd"}, Caption{&cmdClose, "Ann&ulla"}}) {
        b->SetCaption(t);
        b->SetTabStop(false);
    }
    // Escape presses the cancel button, so it goes through the same questions in cmdClose_Click as
    // a mouse click.
    cmdClose.SetCancel(true);
    MnuClose.SetCaption("&Chiudi");
    MnuClose.OnClick = [this] { cmdClose_Click(); };
    MnuFile.SetCaption("&File");
    struct Loader {
        forms::Menu* menu;
        const char* text;
        const char* entry;
    };
    for (auto [m, t, entry] : {Loader{&MnuLoadAuth, "Carica &Authorities", "LOADAUTH"},
                               Loader{&MnuLoadKor, "Carica &Records", "LOADKOR"},
                               Loader{&MnuMerge, "&Merge automatico", "MERGE"}}) {
        m->SetCaption(t);
        // The entries start disabled; EnabledButtons switches them on from the state of the
        // record.
        m->SetEnabled(false);
    }
    MnuLoadKor.OnClick = [this] { MnuLoadKor_Click(); };
    MnuLoadAuth.OnClick = [this] { MnuLoadAuth_Click(); };
    // The merge installs its entry; until then it says so.
    MnuMerge.OnClick = [this] {
        try {
            if (!FileMenuHook()(*this, "MERGE"))
                ShowMessage(shell::NotAvailableText(std::string()), mb::Information);
        } catch (...) {
            ErrSaveCurrent(std::string("MnuMerge_Click"));
            ShowError(true);
        }
    };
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
    M_Imposta.SetCaption("&Impostazione");
    M_Single.SetCaption("&Singola riga");
    M_Multiple.SetCaption("&Multipla riga");
    M_Multiple.SetChecked(true);
    M_Imposta.SetVisible(false);
    MnuConfig.SetCaption("Con&figura");
    M_MaskCfg.SetCaption("&Maschera");
    M_PrintCfg.SetCaption("&Stampante");
    M_MaskCfg.OnClick = [this] { M_MaskCfg_Click(); };
    M_PrintCfg.OnClick = [this] { M_PrintCfg_Click(); };
    MnuResiduo.SetCaption("Residuo:");
    MnuResiduo.SetVisible(false);
    M_Single.OnClick = [this] { SetMultiple(false); };
    M_Multiple.OnClick = [this] { SetMultiple(true); };
    MnuFind.OnClick = [this] { cmdSeek_Click(); };
    MnuCopy.OnClick = [this] { MnuCopy_Click(); };
    MnuPaste.OnClick = [this] { MnuPaste_Click(); };
    MnuPrint.OnClick = [this] { MnuPrint_Click(); };
    MnuProperties.OnClick = [this] { MnuProperties_Click(); };
    // The numbers are Navigate's move codes: 2 first, 4 previous, 5 next, 3 last. LinkLabel uses
    // the same codes.
    cmdFirst.OnClick = [this] { Navigate(2); };
    cmdPrevious.OnClick = [this] { Navigate(4); };
    cmdNext.OnClick = [this] { Navigate(5); };
    cmdLast.OnClick = [this] { Navigate(3); };
    CmdAdd.OnClick = [this] { CmdAdd_Click(); };
    cmdEdit.OnClick = [this] { cmdEdit_Click(); };
    CmdMerge.OnClick = [this] { CmdMerge_Click(); };
    CmdMerge.SetVisible(false);
    cmdDelete.OnClick = [this] { cmdDelete_Click(); };
    cmdUpDate.OnClick = [this] { cmdUpDate_Click(); };
    cmdSeek.OnClick = [this] { cmdSeek_Click(); };
    cmdList.OnClick = [this] { cmdList_Click(); };
    cmdClose.OnClick = [this] { cmdClose_Click(); };
    // Runs for the program's changes too; StoreEditBox tells them apart by m_settingText, which
    // SetText raises while it fills the box.
    Text1.OnChange = [this] { StoreEditBox(); };
    Text1.OnDblClick = [this] { ZoomCurrent(); };
    Text1.OnKeyDown = [this](int& keyCode, int shift) {
        // Ctrl+O: the same field of the record the linked window came from.
        if (keyCode != 'O' || shift != forms::CtrlMask || !Rules.CopyFields || m_mode != 3 ||
            Text1.Locked())
            return;
        // The record window behind the list this window was opened from;
        // opened straight from a record window, that window itself.
        auto* father = dynamic_cast<ChildWindow*>(m_father);
        ChildWindow* above = dynamic_cast<RecGrid*>(m_father) ? father : nullptr;
        if (!above && father) above = dynamic_cast<ChildWindow*>(father->FatherForm());
        if (!above || m_rows.Count() == 0) return;
        // The key is consumed before the value is fetched, so it goes no further even when the
        // fetch fails.
        keyCode = 0;
        try {
            const MaskField& f = *m_mask->Item(vb::Variant(m_rows.Row(m_currentRow).Field));
            // The answer comes back through a shared variant. It is emptied first, so a window
            // that does not answer GETFIELD leaves an empty value and not the result of an earlier
            // request.
            ResultVariant() = vb::Variant();
            above->LinkLabel("GETFIELD," + f.Fieldname);
            Text1.SetText(Text(ResultVariant()));
        } catch (...) {
            ErrSaveCurrent("Text1_KeyDown");
            ShowError(true);
        }
    };
    Text1.OnKeyPress = [this](int& keyAscii) {
        // The space of Ctrl+Space has done its work; line breaks are the
        // zoom editor's.
        if (keyAscii == ' ' && Editing() && m_lastKey == ' ' && (m_lastShift & forms::CtrlMask))
            keyAscii = 0;
        if (keyAscii == 13 || keyAscii == 10 || keyAscii == 9) keyAscii = 0;
    };
    Text1.OnGotFocus = [this] { ScrollIntoView(); };
    // Typing belongs to the edit box, never to the grid.
    Grid1.OnKeyPress = [this](int& keyAscii) {
        // The character is dropped and the focus goes to the edit box through SetText. The grid
        // row is set back under m_settingText, otherwise the row handler below would take it for a
        // choice by the operator.
        keyAscii = 0;
        m_settingText = true;
        Grid1.SetRow(m_currentRow);
        m_settingText = false;
        SetText();
    };
    // The grid has already moved when this runs, while m_currentRow still names the row being
    // left. If ValidateRow refuses, m_currentRow stays as it is. Validation is tried only while a
    // record is being edited.
    Grid1.OnRowColChange = [this] {
        if (m_settingText || Grid1.Row() == m_currentRow) return;
        int chosen = Grid1.Row();
        // The row left is checked first, except at the site that moves
        // freely.
        if (Editing() && !vb::SameText(DbOptions().Person, "TARNO") &&
            !ValidateRow(m_currentRow, true))
            return;
        SetCurrentRow(chosen);
    };
}

// An exception leaving a destructor would end the program, so failures are swallowed here. After a
// normal unload ShutDown finds Db empty and returns at once.
RecGrid::~RecGrid() {
    try {
        ShutDown();
    } catch (...) {
    }
}

void RecGrid::Form_Load() {
    m_firstInit = true;
    // An id given by the opener is kept. The id names the area in which the set is opened, and
    // Form_QueryUnload rolls back under the same id.
    if (MyID.empty()) MyID = std::to_string(win::GetTickCount());
    // A lending database locks its stations; only one without loans loads
    // and merges records from this window.
    const bool loansOn = DbOptions().LoanOn != 0;
    Parts.M_Lock.SetVisible(loansOn);
    MnuFile.SetVisible(!loansOn);
    m_multipleRows = M_Multiple.Checked();
    // The height of one text line in twips, with two pixels of air. If the measurement gives 0 the
    // sum is just those two pixels, and the next line falls back to 330.
    m_rowUnit = std::round(TextHeightPx(Grid1, "Ag") * Px + 2 * Px);
    if (m_rowUnit <= 2 * Px) m_rowUnit = 330;
}

void RecGrid::Form_Resize() {
    if (!EventLock) DoResize();
}

// The order matters: the name is settled first, then the set is opened or adopted, then the mask
// is taken from the set, and options, menus and rows are read from both. An error is recorded and
// raised again for DoResize, which called.
void RecGrid::Init() {
    try {
        m_shape = GridShape{};
        m_cells.clear();
        if (SetName.empty()) SetName = Origine;
        SetName = vb::UCase(SetName);
        // A stored query is edited as the table its options name; without
        // one it can only be browsed.
        if (Db->QueryDefs(SetName)) {
            std::string table = Db->TbGeneral(std::string(), "TABLE", SetName).Text;
            if (table.empty()) {
                SetName = vb::UCase(Origine);
                // The tag is what makes the window browse-only: ApplyGuideRules, called further
                // down, turns it into bans on deleting, editing and inserting.
                SetTag("QUERY");
            } else {
                SetName = vb::UCase(table);
            }
        }
        // Asked on the first run only, because Init fills MySet itself and a later run would take
        // its own set for one handed over. ShutDown relies on the answer to decide whether the set
        // is its to close.
        if (m_firstInit) m_setGiven = !MySet.empty();
        ApplyGuideRules();
        if (MySet.empty()) {
            if (!Rules.Caption.empty() && MyCaption.empty())
                MyCaption = StripAmpersand(Rules.Caption);
            MySet = Db->OpenRecordset(MyID, Origine, tipo, Indice, false, SetName);
        } else if (auto* father = dynamic_cast<RecGrid*>(m_father)) {
            // A set handed over by the owner lives in the owner's area.
            MyID = father->MyID;
            // A window on the father's very set carries the father's caption; one on another set
            // takes the caption of the rules without its ampersand. A caption given by the opener
            // wins over both.
            if (MyCaption.empty())
                MyCaption =
                    father->MySet == MySet ? father->MyCaption : StripAmpersand(Rules.Caption);
        }
        m_mask = Db->MFIELDS(MySet);
        // Everything below dereferences the mask, so a set without one stops here with a readable
        // error.
        if (!m_mask) vb::Raise(32000, "Init", "Maschera non disponibile per " + SetName);
        // The guide window works on a second set beside the main one, with a mask of its own. The
        // binding made here is undone in ShutDown before that set is closed.
        if (Tag() == "SEGNA" && !MyDbs.empty()) {
            m_guideMask = Db->MFIELDS(MyDbs);
            if (m_guideMask) BindSegna(*Db, MyDbs, *m_guideMask);
        }
        m_isMainTable = SameTextTrimmed(SetName, Db->MainTableName());
        m_tableOptions.Acquisti = Db->TbGeneral(MySet, "ACQUISTI").Flag;
        m_tableOptions.Libri = Db->TbGeneral(MySet, "LIBRI").Flag;
        m_tableOptions.Utenti = Db->TbGeneral(MySet, "UTENTI").Flag;
        m_tableOptions.IsPosse = Db->TbGeneral(MySet, "ISPOSSE").Flag;
        m_tableOptions.VerifyIndex = Db->TbGeneral(MySet, "VERIFYINDEX").Text;
        m_tableOptions.DirectIndex = Db->TbGeneral(MySet, "DIRECTINDEX").Flag;
        // An own table set opened without an index takes the first one and restarts from the first
        // record in that order. A set handed over is left alone, since changing its index would
        // disturb the owner's order and position.
        if (tipo == 1 && Indice.empty() && !m_setGiven) {
            Indice = Db->Indexes(MySet, 0);
            if (!Indice.empty()) {
                Db->Order(MySet, Indice);
                Db->MoveFirst(MySet);
            }
        }
        m_order = Indice;
        BuildMenus();
        // This fills the mask from the current record and returns the text for the status strip.
        // It must come before LoadRecord below, which builds the rows from the mask and does not
        // read the set.
        lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
        LoadRecord();
        // A capture window fills these fields with the typed value; none of
        // them may be read-only.
        m_insertFields.clear();
        // TableField is a comma-separated list, read up to its first empty name; names after that
        // are not taken. One read-only field among them is enough to drop the typed value.
        if (m_mode == 1) {
            for (const std::string& name : SplitAt(TableField, ",")) {
                if (name.empty()) break;
                m_insertFields.push_back(vb::UCase(name));
                for (const MaskFieldRef& f : *m_mask)
                    if (SameTextTrimmed(f->Fieldname, name) && f->NoEditable) InsertValue.clear();
            }
        }
    } catch (...) {
        ErrSaveCurrent("Init");
        ErrRaise();
    }
}

bool RecGrid::IsGuideWindow() const {
    return Tag() == "SEGNA" && m_guideMask && !MyDbs.empty();
}

// The rules are only tightened here, never relaxed. It must run after Init has settled SetName and
// the QUERY tag, as both are tested.
void RecGrid::ApplyGuideRules() {
    // The guide's rows are added and removed only through its own windows,
    // which keep the ranges whole.
    const bool guide = SameTextTrimmed(SetName, "Q_SEGNAT");
    if (guide && Tag() != "SEGNA") Rules.NoDelete = true;
    if (guide && Tag() != "SEGNA" && Tag() != "QUERY") Rules.NoInser = true;
    if (Tag() == "QUERY") Rules.NoDelete = Rules.NoEditable = Rules.NoInser = true;
}

// Puts the cursor on the row of a field of the mask, when it has one.
void RecGrid::SetCurrentField(const std::string& fieldname) {
    // The first match is the field's first occurrence. When no row belongs to the field the cursor
    // stays where it is.
    for (int r = 0; r < m_rows.Count(); ++r)
        if (SameTextTrimmed(m_mask->Item(vb::Variant(m_rows.Row(r).Field))->Fieldname, fieldname)) {
            SetCurrentRow(r);
            break;
        }
}

bool RecGrid::IsPatronTable() const {
    return Db && IsPatronSet(*Db, SetName);
}

bool RecGrid::IsPasswordField(const MaskField& f) const {
    return Db && IsPatronPasswordField(*Db, SetName, f);
}

void RecGrid::GridInit() {
    GridInitContext context;
    context.FirstInit = m_firstInit;
    context.Editing = Editing();
    context.Mode = m_mode;
    context.SetName = SetName;
    const std::string set = MySet;
    // A tag that cannot be resolved counts as index 0 instead of stopping the layout of the whole
    // grid.
    context.Tag2Index = [this, set](const std::string& tag) -> std::int16_t {
        try {
            return Db->Tag2Index(set, tag);
        } catch (...) {
            return 0;
        }
    };
    GridInitMask(*m_mask, m_shape, context);
}

// The shape comes first because Build needs its levels, and the grid is painted last from the
// finished rows.
void RecGrid::LoadRecord() {
    try {
        GridInit();
        m_rows.Build(*m_mask, m_shape.Levels);
        ShowGrid();
    } catch (...) {
        ErrSaveCurrent("LoadRecord");
        ErrRaise();
    }
}

// Gives the text a row shows, which may differ from the stored r.Text. While editing the raw text
// is shown, since the edit box works on it; the formatted forms are for browsing. The password
// test comes first so that neither path can reveal it, and its eight asterisks do not tell the
// length.
std::string RecGrid::DisplayText(int row) {
    const GridRow& r = m_rows.Row(row);
    MaskField& f = *m_mask->Item(vb::Variant(r.Field));
    // The password is never shown, neither its hash nor a typed value.
    if (IsPasswordField(f)) return r.Text.empty() ? std::string() : std::string("********");
    if (Editing()) return r.Text;
    if (IsDateField(f)) {
        // A text that FormatDate cannot turn into a date comes back empty and is then shown as
        // stored, so an odd value stays visible.
        std::string date = FormatDate(r.Text);
        return date.empty() ? r.Text : date;
    }
    // A display rule that fails costs only the formatting: the stored text is shown and the other
    // rows are still painted.
    try {
        return MaskDisplayText(Db->GetDisplay(f, vb::Variant(r.Text)));
    } catch (...) {
        return r.Text;
    }
}

void RecGrid::ShowGrid() {
    m_settingText = true;
    // At least one row is kept, blank when the mask yields none. This also holds the upper bound
    // of the clamp below at 0, as std::clamp must not get a bound of -1.
    int n = std::max(m_rows.Count(), 1);
    Grid1.SetRows(n);
    Grid1.SetCols(2);
    for (int r = 0; r < m_rows.Count(); ++r) {
        MaskField& f = *m_mask->Item(vb::Variant(m_rows.Row(r).Field));
        // A repeated field carries its label once: with three occurrences the second and third
        // rows have an empty label.
        std::string label = m_rows.Row(r).FieldOcc > 1 ? std::string() : f.FieldLabel;
        Grid1.SetTextMatrix(r, 0, label);
        Grid1.SetTextMatrix(r, 1, DisplayText(r));
    }
    if (m_rows.Count() == 0) {
        Grid1.SetTextMatrix(0, 0, "");
        Grid1.SetTextMatrix(0, 1, "");
    }
    // The new record may have fewer rows: with the cursor on row 12 and 8 rows left it lands on
    // row 7.
    m_currentRow = std::clamp(m_currentRow, 0, n - 1);
    Grid1.SetRow(m_currentRow);
    Grid1.SetCol(1);
    m_settingText = false;
    SetGridHeight();
}

// Measures every row, sizes the grid to its full content and then decides which scroll bars the
// window needs. The rectangles left in m_cells are what SetText uses to lay the edit box exactly
// over a row, so this must run after any change of rows or window size.
void RecGrid::SetGridHeight() {
    if (!m_mask) return;
    try {
        m_settingText = true;
        // While a record is changed its values always wrap.
        const bool multiple = M_Multiple.Checked() || Editing();
        // The lower limits keep the arithmetic positive in a very small window: the width counts
        // as at least 3000 and the bottom as at least 360 + 600 = 960.
        const double width = std::max<double>(ScaleWidth(), 3000);
        const double bottom = std::max<double>(ScaleHeight() - ButtonHeight, StripHeight + 600);
        const double gridTop = StripHeight;
        const int n = Grid1.Rows();
        const double charWidth = std::max(TextWidthPx(Grid1, "A"), 1) * Px;
        // Room for the longest label plus two characters, and at least 1200: a label of 20
        // characters asks for 22 character widths.
        const double labelWidth = std::max<double>(1200, (m_shape.MaxLabelLength + 2) * charWidth);
        Grid1.SetColWidth(0, labelWidth);
        // With wrapped rows the bar's thickness is taken off from the start, needed or not.
        // Otherwise the bar's appearance would narrow the column, change the wrapping and so the
        // heights that called for the bar.
        double col1 = (multiple ? width - BarThickness : width) - labelWidth - 2 * Px;
        if (!multiple) {
            // One line a row: the column is as wide as the longest value.
            std::size_t longest = 0;
            for (int i = 0; i < m_rows.Count(); ++i)
                longest = std::max(longest, DisplayText(i).size());
            col1 = std::max(col1, static_cast<double>(longest + 2) * charWidth);
        }
        col1 = std::max<double>(col1, 1500);
        Grid1.SetColWidth(1, col1);
        TextFont.SetFont(Grid1.GetFont());
        // Without lifting the limit a long value could be cut in the ruler and measured too short.
        TextFont.SetMaxLength(0);
        TextFont.SetWidth(col1 - 2 * Px);
        m_cells.assign(static_cast<std::size_t>(n), {});
        double top = 0;
        for (int i = 0; i < n; ++i) {
            std::string text = i < m_rows.Count() ? DisplayText(i) : std::string();
            Grid1.SetTextMatrix(i, 1, text);
            int lines = 1;
            if (multiple && !text.empty()) {
                TextFont.SetText(text);
                lines = std::max(1, CountTextLines(TextFont));
            }
            // Three lines at the fallback unit of 330 make 990 twips plus two pixels. The running
            // top is the sum of the heights above, in coordinates of the surface and not of the
            // window.
            const double h = lines * m_rowUnit + 2 * Px;
            Grid1.SetRowHeight(i, h);
            m_cells[static_cast<std::size_t>(i)] = {labelWidth, top, col1, h};
            top += h;
        }
        Grid1.Move(0, 0, labelWidth + col1 + 2 * Px, top + 2 * Px);

        bool hNeeded = false, vNeeded = false;
        double avail = width;
        // Each bar takes room from the other direction, so one may call for the other. If only the
        // height is too large, the vertical bar is set and a second pass checks the width again
        // with less room. That pass ends the loop in either case, so there are at most two.
        for (;;) {
            avail = vNeeded || multiple ? width - BarThickness : width;
            if (Grid1.Width() - 2 * Px > avail) {
                hNeeded = true;
                HScroll1.Move(0, bottom - BarThickness, avail, BarThickness);
                HScroll1.SetValue(0);
            } else if (vNeeded) {
                break;
            }
            const double limit = hNeeded ? bottom - BarThickness : bottom;
            if (Grid1.Height() + gridTop - 2 * Px <= limit) break;
            vNeeded = true;
            VScroll1.Move(width - BarThickness, gridTop, BarThickness, limit - gridTop);
            // The position is lost here. Callers that want to stay in place, such as
            // DisplayRefresh and StoreEditBox, save the value beforehand and restore it
            // afterwards.
            VScroll1.SetValue(0);
            if (hNeeded) break;
        }
        // Spare width goes to the value column. The stored rectangles grow by the same amount, or
        // the edit box would be narrower than its cell.
        if (Grid1.Width() < avail) {
            const double more = avail - Grid1.Width();
            Grid1.SetColWidth(1, col1 + more);
            Grid1.SetWidth(avail);
            for (CellRect& c : m_cells)
                c.width += more;
        }
        const double limit = hNeeded ? bottom - BarThickness : bottom;
        VScroll1.SetTag(vNeeded ? "-1" : "0");
        HScroll1.SetTag(hNeeded ? "-1" : "0");
        if (vNeeded) {
            const int h = static_cast<int>(VScroll1.Height());
            // The range is what does not fit: a grid of 5000 under a bar of 3000 scrolls up to
            // 2000, which brings the last row to the lower edge.
            VScroll1.SetMax(std::max(0, static_cast<int>(Grid1.Height()) - h));
            VScroll1.SetSmallChange(std::max(1, h / 4));
            // One page at a time, but not beyond the range and not below 1.
            VScroll1.SetLargeChange(std::max(1, std::min(h, VScroll1.Max())));
            VScroll1.SetEnabled(true);
        } else {
            VScroll1.SetValue(0);
            // In multiple-row mode the strip was already taken off the column width, so the bar is
            // shown there disabled and leaves no gap.
            if (multiple) {
                VScroll1.Move(width - BarThickness, gridTop, BarThickness, limit - gridTop);
                VScroll1.SetEnabled(false);
            }
        }
        if (hNeeded) {
            const int w = static_cast<int>(HScroll1.Width());
            HScroll1.SetMax(std::max(0, static_cast<int>(Grid1.Width()) - w));
            HScroll1.SetSmallChange(std::max(1, w / 4));
            HScroll1.SetLargeChange(std::max(1, std::min(w, HScroll1.Max())));
            HScroll1.SetEnabled(true);
        } else {
            HScroll1.SetValue(0);
        }
        HScroll1.SetVisible(hNeeded);
        VScroll1.SetVisible(vNeeded || multiple);
        // Places the surface by the same rule as the scroll handlers, because those do not run
        // when the values have not changed.
        PictureGrid.Move(hNeeded ? -HScroll1.Value() : 0,
                         gridTop - (vNeeded ? VScroll1.Value() : 0), Grid1.Width(), Grid1.Height());
        // The strips and the bars stay above the surface they uncover.
        PictureGrid.ZOrder(1);
        VScroll1.ZOrder(0);
        HScroll1.ZOrder(0);
        Grid1.SetRow(std::clamp(m_currentRow, 0, n - 1));
        m_multipleRows = M_Multiple.Checked();
        m_settingText = false;
    } catch (...) {
        // The flag must come down on failure too, or the grid would go on ignoring row changes and
        // StoreEditBox would drop all typing.
        m_settingText = false;
        ErrSaveCurrent("SetGridHeight");
        ErrRaise();
    }
}

// Keeps the two menu entries exclusive and lays the window out again, since the choice changes
// column width and row heights.
void RecGrid::SetMultiple(bool on) {
    M_Single.SetChecked(!on);
    M_Multiple.SetChecked(on);
    m_multipleRows = on;
    Form_Resize();
}

// Positions are those of the surface. A box at 3000, 400 high, in a view of 2500 scrolls to 900,
// just enough to show its lower edge. The test on the top comes second, so a box taller than the
// view ends up showing its beginning.
void RecGrid::ScrollIntoView() {
    if (VScroll1.Tag() == "0" || !Text1.Visible() || EventLock) return;
    const double top = Text1.Top(), height = Text1.Height();
    const double shown = VScroll1.Height();
    if (top + height - VScroll1.Value() > shown)
        VScroll1.SetValue(std::min(static_cast<int>(top + height - shown), VScroll1.Max()));
    if (top < VScroll1.Value()) VScroll1.SetValue(static_cast<int>(top));
}

void RecGrid::ScrollBy(forms::ScrollBar& bar, int step) {
    bar.SetValue(std::clamp(bar.Value() + step, bar.Min(), bar.Max()));
}

// Rebuilds the rows from the mask and puts scroll position and cursor back. It does not read the
// record again; callers that need fresh values load the mask first.
void RecGrid::DisplayRefresh() {
    if (!m_mask) return;
    try {
        const int scroll = VScroll1.Value();
        // The operator stays on the same field occurrence, wherever its
        // row went.
        const bool keepPlace = !m_shape.HasVisibilityRules && m_currentRow < m_rows.Count();
        std::int16_t field = 0, area = 0;
        int offset = 0;
        if (keepPlace) {
            field = m_rows.GetIndex(m_currentRow);
            area = m_rows.GetArea(m_currentRow);
            // The distance from the field's first row: row 7 of a field starting at 5 gives 2. If
            // the field starts at 8 after the rebuild, the cursor goes to row 10.
            offset = m_currentRow - std::max(m_rows.GetRow(field, area), 0);
        }
        LoadRecord();
        m_noResize = false;
        EnabledButtons();
        if (VScroll1.Tag() != "0") VScroll1.SetValue(std::min(scroll, VScroll1.Max()));
        if (keepPlace) {
            // A negative answer means the field has no row any more; the cursor then stays where
            // ShowGrid clamped it.
            const int first = m_rows.GetRow(field, area);
            if (first >= 0 && m_rows.Count() > 0) {
                m_currentRow = std::clamp(first + offset, 0, m_rows.Count() - 1);
                m_settingText = true;
                Grid1.SetRow(m_currentRow);
                m_settingText = false;
            }
        }
        SetText();
    } catch (...) {
        m_settingText = false;
        ErrSaveCurrent("DisplayRefresh");
        ErrRaise();
    }
}

void RecGrid::SetCurrentRow(int row) {
    if (m_rows.Count() == 0) return;
    // The cell of the row being left is painted again from the row buffer before the cursor moves
    // on, as the edit box that covered it is about to go elsewhere.
    if (m_currentRow >= 0 && m_currentRow < m_rows.Count())
        Grid1.SetTextMatrix(m_currentRow, 1, DisplayText(m_currentRow));
    m_currentRow = std::clamp(row, 0, m_rows.Count() - 1);
    m_settingText = true;
    Grid1.SetRow(m_currentRow);
    m_settingText = false;
    SetText();
}

// Fills the edit box from the current row and lays it over the cell. It is the last step of any
// refresh, after the rows and m_cells are in place, and it hides the box when there is nothing to
// edit or the window is closing.
void RecGrid::SetText() {
    if (m_unloading || !m_mask || m_rows.Count() == 0) {
        Text1.SetVisible(false);
        return;
    }
    try {
        m_settingText = true;
        const GridRow& r = m_rows.Row(m_currentRow);
        MaskField& f = *m_mask->Item(vb::Variant(r.Field));
        // Outside editing every row is locked. While editing, a read-only field is locked, and a
        // row marked Locked is so only when an existing record is changed, not when a new one is
        // entered. m_rulesOverride lifts both.
        const bool locked =
            !Editing() || ((f.NoEditable || (mbEditFlag && r.Locked)) && !m_rulesOverride);
        Text1.SetPasswordChar(IsPasswordField(f) ? '*' : 0);
        // A limit of 0 means none. It applies while browsing, as a formatted value may be longer
        // than the field, and to type 12, the DAO memo type.
        Text1.SetMaxLength(Editing() && f.OriginalType != 12 && f.FieldLen > 0 ? f.FieldLen : 0);
        // While editing, the password's real text goes into the box behind the mask character,
        // because StoreEditBox reads it back from there; while browsing the box stays empty.
        Text1.SetText(IsPasswordField(f) && !Editing()
                          ? std::string()
                          : (Editing() ? r.Text : DisplayText(m_currentRow)));
        Text1.SetLocked(locked);
        Text1.SetBackColor(locked ? forms::LightGrey : EditColour);
        // A default taken from a table is replaced by what is typed.
        if (Editing() && f.UseTable && !r.Text.empty() && r.Text == f.Default()) {
            Text1.SetSelStart(0);
            Text1.SetSelLength(static_cast<int>(Text1.Text().size()));
        }
        SetStatusText(f.FieldHelp);
        // A one-line cell at the top serves as a fallback when the row has not been measured yet.
        CellRect cell{Grid1.ColWidth(0), 0, Grid1.ColWidth(1), m_rowUnit + 2 * Px};
        if (static_cast<std::size_t>(m_currentRow) < m_cells.size())
            cell = m_cells[static_cast<std::size_t>(m_currentRow)];
        // The width is set before the lines are counted, since the count depends on where the text
        // wraps.
        Text1.SetWidth(std::max<double>(300, cell.width - 2 * Px));
        const double height = std::max(CountTextLines(Text1) * m_rowUnit + 2 * Px, cell.height);
        Text1.Move(cell.left + Px, cell.top + Px, std::max<double>(300, cell.width - 2 * Px),
                   height - 2 * Px);
        Text1.SetVisible(true);
        Text1.ZOrder(0);
        if (Visible()) Text1.SetFocus();
        ScrollIntoView();
        m_settingText = false;
    } catch (...) {
        m_settingText = false;
    }
}

// Takes what was typed into the row buffer; the set itself is not written here. It returns without
// effect for a change by the program, a locked box or an unchanged text, so calling it twice does
// no harm and does not mark the record as changed.
void RecGrid::StoreEditBox() {
    if (m_settingText || !Editing() || Text1.Locked() || m_rows.Count() == 0) return;
    GridRow& r = m_rows.Row(m_currentRow);
    std::string typed = Text1.Text();
    if (typed == r.Text) return;
    r.Text = typed;
    r.Changed = true;
    m_recordChanged = true;
    Grid1.SetTextMatrix(m_currentRow, 1, DisplayText(m_currentRow));
    // A value that gains or loses a line moves the rows below it.
    if (m_boxChanging) return;
    // The layout below touches the box again and could call this method a second time; the flag
    // stops that nested call after the text has been stored.
    m_boxChanging = true;
    try {
        const double height = CountTextLines(Text1) * m_rowUnit + 2 * Px;
        // The rows are laid out again only if the height really differs and the new or the present
        // box is taller than its cell. A value growing from one line to two in a one-line cell
        // qualifies; one more letter on the same line does not.
        if (std::abs(height - (Text1.Height() + 2 * Px)) >= 1 &&
            static_cast<std::size_t>(m_currentRow) < m_cells.size() &&
            (height > m_cells[static_cast<std::size_t>(m_currentRow)].height ||
             Text1.Height() + 2 * Px > m_cells[static_cast<std::size_t>(m_currentRow)].height)) {
            // Caret and scroll position are remembered, as SetGridHeight sets the bar back to 0
            // and the operator is in the middle of typing.
            const int caret = Text1.SelStart();
            const int scroll = VScroll1.Value();
            SetGridHeight();
            if (VScroll1.Tag() != "0") VScroll1.SetValue(std::min(scroll, VScroll1.Max()));
            const CellRect& cell = m_cells[static_cast<std::size_t>(m_currentRow)];
            Text1.Move(cell.left + Px, cell.top + Px, Text1.Width(),
                       std::max(height, cell.height) - 2 * Px);
            Text1.SetSelStart(caret);
            ScrollIntoView();
        }
    } catch (...) {
        ErrSaveCurrent("Text1_Change");
        ShowError(true);
    }
    m_boxChanging = false;
}

// Stores explicitly after filling the box; if the change event has already done so, StoreEditBox
// finds equal texts and returns.
void RecGrid::PutCurrentText(const std::string& text) {
    Text1.SetText(text);
    StoreEditBox();
}

// The order of the list is the order on screen from left to right, with the close button last. The
// merge button and those of the parts are listed only when visible, so that hidden ones take no
// share of the width.
std::vector<forms::CommandButton*> RecGrid::CommandButtons() {
    std::vector<forms::CommandButton*> buttons{&CmdAdd,    &cmdEdit, &cmdDelete,
                                               &cmdUpDate, &cmdSeek, &cmdList};
    if (CmdMerge.Visible()) buttons.push_back(&CmdMerge);
    buttons.push_back(&CmdIsbd);
    for (forms::CommandButton* b : Parts.Buttons())
        if (b->Visible()) buttons.push_back(b);
    buttons.push_back(&cmdClose);
    return buttons;
}

// m_noResize stops a nested call, for instance from EnabledButtons when the merge button appears.
// A minimised window has no useful size and is skipped.
void RecGrid::DoResize() {
    if (m_noResize || WindowState() == 1) return;
    m_noResize = true;
    try {
        // The first resize also opens the set: only now does the form have a size in which the
        // rows can be measured.
        if (m_firstInit && !m_mask) {
            Init();
            EnabledButtons();
        }
        // The size is noted for LayoutIfStale, which compares it to find a resize that was passed
        // over.
        m_laidOutWidth = ScaleWidth();
        m_laidOutHeight = ScaleHeight();
        const double width = std::max<double>(ScaleWidth(), 3000);
        const double height = std::max<double>(ScaleHeight(), 2000);
        cmdFirst.Move(0, 0, 450, StripHeight);
        cmdPrevious.Move(450, 0, 450, StripHeight);
        cmdLast.Move(width - 450, 0, 450, StripHeight);
        cmdNext.Move(width - 900, 0, 450, StripHeight);
        lblStatus.Move(900, 0, std::max<double>(width - 1800, 300), StripHeight);
        auto buttons = CommandButtons();
        // The buttons share the width equally: with the eight that are always listed, a window of
        // 9600 gives 1200 to each.
        const double bw = width / static_cast<double>(buttons.size());
        for (std::size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->Move(static_cast<double>(i) * bw, height - ButtonHeight, bw, ButtonHeight);
        SetGridHeight();
    } catch (...) {
        m_noResize = false;
        ErrSaveCurrent("Resize");
        // During the first initialisation the error is recorded but not shown here.
        if (!m_firstInit) ShowError(true);
        return;
    }
    m_noResize = false;
    SetText();
}

// Resizes that arrive while m_noResize is up are dropped. This catches up with them by comparing
// the present size with the one last laid out, and then restores the flag as it was found.
void RecGrid::LayoutIfStale() {
    if (!IsLoaded() || !Visible() || !m_mask || WindowState() == 1) return;
    if (ScaleWidth() == m_laidOutWidth && ScaleHeight() == m_laidOutHeight) return;
    const bool held = m_noResize;
    m_noResize = false;
    DoResize();
    m_noResize = held;
}

// The first activation sets the caption and applies what the acquisition window remembered. Later
// ones read the current record again, since another window may have changed it meanwhile.
// m_noEvents keeps an activation raised in between from starting over.
void RecGrid::DoActivate() {
    if (m_noEvents) return;
    try {
        m_noEvents = m_noResize = true;
        EndWait();
        if (m_firstInit) {
            if (MyCaption.empty()) MyCaption = Caption();
            SetCaption(MyCaption);
            if (m_mode == 10 && m_mask) {
                // The holdings of an acquisition start from what the
                // acquisition window remembered.
                std::vector<MemoryEntry> memory = std::move(RecordMemory);
                // A vector that was moved from is valid but its content is not specified, so it is
                // emptied explicitly. EnabledButtons takes a filled memory as something to paste.
                RecordMemory.clear();
                PrefillContext context;
                // 45 is the key code of Insert: the window was opened to enter a new record.
                context.NewRecord = m_keyDown == 45;
                context.IsMainTable = m_isMainTable;
                const std::string set = MySet;
                context.Tag2Index = [this, set](const std::string& tag) -> std::int16_t {
                    return Db->Tag2Index(set, tag);
                };
                AcquiHoldings = ApplyAcquisitionMemory(*m_mask, memory, context);
            }
        } else {
            LinkLabel("CURRENT");
        }
        m_firstInit = false;
        // The flags come down before the last steps, because EnabledButtons may need a new layout
        // and DoResize would refuse it while they are up.
        m_noEvents = m_noResize = false;
        LayoutIfStale();
        EnabledButtons();
        SetText();
    } catch (...) {
        m_noEvents = m_noResize = false;
        ErrSaveCurrent("Activate");
        ShowError(true);
    }
}

// Lets other windows drive this one by text commands. The parts get the verb first, and a verb
// nobody knows has no effect.
void RecGrid::LinkLabel(const std::string& verb) {
    if (Parts.RunVerb(verb)) return;
    try {
        if (verb == "HIDEOBJECTS") {
            Text1.SetVisible(false);
        } else if (verb == "CURRENT") {
            // Ignored while editing, as a reload would overwrite what has been typed.
            if (!Editing() && m_mask) {
                lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
                DisplayRefresh();
            }
        } else if (verb.rfind("GETFIELD,", 0) == 0) {
            // The field name starts after the nine characters of "GETFIELD,". Without a database
            // or a set the answer is an empty variant.
            ResultVariant() =
                Db && !MySet.empty() ? Db->FieldValue(MySet, verb.substr(9)) : vb::Variant();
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

// Gathers the state of the window into one structure, lets the free function of the same name
// decide, and applies its answer to buttons and menus. It must be called again after any change of
// record, mode or rules.
void RecGrid::EnabledButtons() {
    try {
        EditorState s;
        s.Mode = m_mode;
        s.Adding = mbAddNewFlag;
        s.Editing = mbEditFlag;
        // The order of the tests matters: Db and the set name are checked before the set is asked.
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
        // The lookup needs the author, title and year fields.
        s.CanMerge = Rules.Merge && HasLookupFields();
        s.CopyBufferFilled = !RecordMemory.empty();
        s.HasLinks = !M_Lnk.empty();
        s.Acquisitions = m_tableOptions.Acquisti;
        s.Holdings = m_tableOptions.IsPosse;
        s.AcquiStatus = AcquiStatus();
        double residuo = 0;
        if (s.Acquisitions && !Editing() && Db && !MySet.empty()) {
            try {
                // A false answer means there is a residual to show, and its amount comes back
                // through residuo. If the query fails the error is cleared and the menu entry
                // stays hidden.
                s.HasResidual = !Db->GetAcquiBudget(MySet, nullptr, &residuo);
            } catch (...) {
                ErrClear(true);
            }
        }
        s.HasVerifyTables = !Parts.VerifyTables.empty();
        s.HasVerifyFields = !Parts.VerifyFields.empty() && m_mode != 1;
        s.Unattended = Parts.Validation().Unattended;
        s.Merging = Parts.Validation().MergeState != 0;
        s.LoansOn = DbOptions().LoanOn != 0;
        s.MainTable = m_isMainTable;
        m_buttons = editor::EnabledButtons(s);
        MnuFile.SetEnabled(m_buttons.MnuFile);
        MnuLoadAuth.SetEnabled(m_buttons.MnuLoad);
        MnuLoadKor.SetEnabled(m_buttons.MnuLoad);
        MnuMerge.SetEnabled(m_buttons.MnuMerge);
        MnuResiduo.SetVisible(m_buttons.Residuo);
        // Two decimals are always shown, so an amount of 0 reads as 0.00.
        MnuResiduo.SetCaption(m_buttons.Residuo
                                  ? "Residuo:" + vb::Format(vb::Variant(residuo), "#,##0.00")
                                  : std::string("Residuo:"));
        M_Order.SetEnabled(m_buttons.MnuOrder);
        MnuLink.SetEnabled(m_buttons.MnuLink);
        MnuFind.SetEnabled(m_buttons.MnuFind);
        MnuCopy.SetEnabled(m_buttons.MnuCopy);
        MnuPaste.SetEnabled(m_buttons.MnuPaste);
        MnuPrint.SetEnabled(m_buttons.MnuPrint);
        MnuConfig.SetEnabled(m_buttons.MnuConfig);
        // The tag repeats the permission beside the enabled state, and CanFire asks for both.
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
        set(CmdMerge, m_buttons.Merge);
        // A button more or fewer changes the width of all the others, hence the new layout. If
        // this runs inside DoResize the nested call returns at once, and the outer one places the
        // buttons afterwards.
        if (CmdMerge.Visible() != Rules.Merge) {
            CmdMerge.SetVisible(Rules.Merge);
            DoResize();
        }
        set(cmdFirst, m_buttons.First);
        set(cmdPrevious, m_buttons.Previous);
        set(cmdNext, m_buttons.Next);
        set(cmdLast, m_buttons.Last);
        set(cmdClose, true);
        cmdClose.SetCaption(m_buttons.CloseCaption);
        if (!m_buttons.Status.empty()) lblStatus.SetCaption(m_buttons.Status);
        Parts.EnabledButtons(m_buttons);
        // The verify tables are known once the parts have run: the verify
        // button follows the acquisition's status as well.
        s.HasVerifyTables = !Parts.VerifyTables.empty();
        const bool verify = editor::EnabledButtons(s).Verify;
        set(Parts.CmdVerify, verify);
    } catch (...) {
    }
}

// While editing the status comes from the mask, otherwise from the set. The result is empty for a
// table without acquisitions, an empty set, an undefined field or a failed read, so callers can
// compare it directly.
std::string RecGrid::AcquiStatus() const {
    if (!m_tableOptions.Acquisti || !Db || MySet.empty() || Db->TbEmpty(MySet)) return {};
    const std::string field = Fields("ACQUISTATUS");
    if (field.empty()) return {};
    try {
        if (Editing() && m_mask)
            if (MaskFieldRef* f = m_mask->Find(field)) return vb::Trim(Text((*f)->FieldValue));
        return vb::Trim(Text(Db->FieldValue(MySet, field)));
    } catch (...) {
        ErrClear(true);
        return {};
    }
}

bool RecGrid::CatalogueMode() const {
    return m_tableOptions.Acquisti && !Editing() && AcquiStatus() == "6";
}

// A button acts only when it shows as able to.
static bool CanFire(const forms::CommandButton& b) {
    // Handlers can also be reached by key or from code, so visibility, enabled state, tag and the
    // global lock are all tested again here.
    return b.Visible() && b.Enabled() && b.Tag() == "-1" && !EventLock;
}

void RecGrid::CmdMerge_Click() {
    if (!CanFire(CmdMerge)) return;
    ArchiveMerge();
    SetText();
}

// One button with three meanings: during an unattended load it asks to stop, while editing it
// cancels the edit and stays on the record, and otherwise it closes the window.
void RecGrid::cmdClose_Click() {
    if (!CanFire(cmdClose)) return;
    if (Parts.Validation().Unattended) {
        // A load in progress is asked to stop between two records.
        if (ShowMessage("Interrompo caricamento?", mb::YesNo | mb::DefaultButton2) == mb::IdYes)
            FlagStop = true;
        return;
    }
    if (Editing()) {
        // An edit begun but not touched is dropped without a question; a new record is asked about
        // even when nothing was typed.
        if (m_recordChanged || mbAddNewFlag) {
            std::string q = mbAddNewFlag ? "Vuoi annullare l'inserimento?"
                                         : "Vuoi annullare le modifiche fatte?";
            if (ShowMessage(q, mb::YesNo | mb::Question | mb::DefaultButton2) != mb::IdYes) {
                SetText();
                return;
            }
        }
        UndoPendingEdit();
        mbAddNewFlag = mbEditFlag = false;
        m_recordChanged = false;
        if (Parts.TellFatherOnClose(true)) return;
        try {
            // The mask still holds the abandoned values, so it is filled again from the set before
            // the rows are rebuilt.
            lblStatus.SetCaption(Db->LoadRecord(MySet, *m_mask, 0, nullptr, true));
            DisplayRefresh();
        } catch (...) {
            ErrSaveCurrent("cmdClose");
            ShowError(true);
        }
        return;
    }
    // From here on the window is going away, and a resize during the close should not lay it out
    // again.
    m_noResize = true;
    if (Parts.TellFatherOnClose(false)) return;
    // Closed through the main window, which takes the window off its option
    // stack (the option opens anew afterwards) or shows its father again.
    auto* father = dynamic_cast<RecGrid*>(m_father);
    if (father) father->SetNoResize(false);
    // The lock is empty when no shared pointer owns the form, and the form is then closed
    // directly. Otherwise self keeps the object alive until CloseChild has returned.
    if (FormRef self = weak_from_this().lock())
        CloseChild(self);
    else
        CloseForm(*this, false);
    // The window may already be destroyed at this point, so only the local pointer is used and no
    // member is read.
    if (father) {
        father->LinkLabel("CURRENT");
        BringToFront(*father);
    }
}

// Opens the value in a modal editor. The result is 0 when it was left without taking the text, and
// 45, the Insert key, when the text is to become a new occurrence of a replicable field.
void RecGrid::ZoomCurrent() {
    if (m_rows.Count() == 0) return;
    const GridRow& r = m_rows.Row(m_currentRow);
    MaskField& f = *m_mask->Item(vb::Variant(r.Field));
    if (IsPasswordField(f)) return;
    Zoom zoom;
    zoom.Replicable = f.Replicable != 0;
    // The same lock rule as in SetText, so the zoom does not open a way around a read-only field.
    zoom.cData.SetLocked(!Editing() ||
                         ((f.NoEditable || (mbEditFlag && r.Locked)) && !m_rulesOverride));
    zoom.cData.SetMaxLength(f.OriginalType == 12 ? 0 : std::max<int>(f.FieldLen, 0));
    zoom.cData.SetText(r.Text);
    zoom.ResultText = r.Text;
    zoom.SetCaption(f.FieldLabel);
    zoom.Show(1);
    if (zoom.Result == 0 || !Editing()) return;
    std::string text = zoom.ResultText;
    // Line breaks survive only in a type 12 field whose text is simply taken. In other cases they
    // are removed without a blank: "ab", a break and "cd" become "abcd".
    if (f.OriginalType != 12 || zoom.Result == 45) {
        std::string flat;
        for (char c : text)
            if (c != '\r' && c != '\n') flat += c;
        text = vb::Trim(flat);
    }
    if (zoom.Result == 45 && f.Replicable) {
        // A main field adds a whole occurrence of its group.
        int row = m_shape.Levels.GroupOpenedBy(r.Field) >= 0
                      ? m_rows.InsertAreaOccurrence(m_currentRow, *m_mask, m_shape.Levels, text)
                      : m_rows.InsertOccurrence(m_currentRow);
        m_rows.Row(row).Text = text;
        m_recordChanged = true;
        // The inserted rows must be in the grid before the cursor can be put on the new one.
        ShowGrid();
        SetCurrentRow(row);
        return;
    }
    // A locked box refuses the text in StoreEditBox, and SetText below then fills the box from the
    // unchanged row again.
    PutCurrentText(text);
    SetText();
}

std::string RecGrid::CurrentFieldText(const std::string& field) {
    return Text(Db->FieldValue(MySet, field));
}

bool RecGrid::ShowAll() const {
    auto* father = dynamic_cast<RecGrid*>(m_father);
    if (!father || m_mode == 9) return false;
    return father->ShowAll();
}

void RecGrid::Form_QueryUnload(int& cancel, int unloadMode) {
    // Mode 0 is the operator closing the form itself. Other ways of unloading pass without a
    // question, as does a window that is not editing.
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
    try {
        // A rollback that fails is ignored, so that the operator who agreed to lose the changes
        // can still close the window.
        Db->RollBack(MyID, true);
    } catch (...) {
    }
    UndoPendingEdit();
    mbAddNewFlag = mbEditFlag = false;
}

void RecGrid::Form_Unload(int& cancel) {
    (void)cancel;
    // From here on SetText only hides the edit box, whatever late event may call it.
    m_unloading = true;
    try {
        ShutDown();
    } catch (...) {
    }
}

// Releases everything in order of dependence: first the list and lookups that work on this set,
// then the sets themselves. Db is emptied at the end, which turns any later call into a no-op;
// both the unload and the destructor come through here.
void RecGrid::ShutDown() {
    if (!Db) return;
    // The list of "E&lenco" works on this window's set, about to close.
    if (LinkedForm) {
        FormRef list = LinkedForm;
        // The member is emptied before the list is closed, so nothing called during the close
        // finds it there; the local reference keeps the list alive until then.
        LinkedForm.reset();
        if (list->IsLoaded()) CloseForm(list, true);
    }
    Parts.Validation().CloseLookups();
    // The guide's set belongs to the list window and outlives this one.
    if (Editing() && IsGuideWindow()) UndoPendingEdit();
    for (auto& [name, set] : m_lookupSets)
        Db->CloseRecordset(set);
    m_lookupSets.clear();
    // Only a set this window opened is closed, after undoing a pending edit. A set handed over
    // stays open for its owner, and so does the guide's set that came with it.
    if (!m_setGiven && !MySet.empty()) {
        if (Editing()) {
            try {
                Db->RecUndo(MySet);
            } catch (...) {
            }
        }
        Db->CloseRecordset(MySet);
        if (!MyDbs.empty()) {
            // The binding refers to the guide's set and must go before that set is closed. The
            // test leaves alone a binding that another window has made since.
            if (m_guideMask && IsSegnaBoundTo(*m_guideMask)) ReleaseSegna();
            Db->CloseRecordset(MyDbs);
        }
    } else if (m_guideMask && IsSegnaBoundTo(*m_guideMask)) {
        ReleaseSegna();
    }
    m_guideMask.reset();
    Db = nullptr;
}

} // namespace kora::editor
