/*
 * Fills a modal window with a table's field definitions and keeps it in step with the list or grid
 * that opened it. ShowTableStructure owns the single instance: it sets Tdf and Father, runs the
 * opener's callback, shows the window and drops it once the show returns. Loading fills the field
 * list, and selecting an entry there copies that field's properties into the disabled controls.
 * The stamps come from the owner's set instead, so they are read again after each navigation
 * command sent to the owner. An error during loading is kept until the first activation, which
 * reports it and unloads the window.
 */
#include "catalogue/windows/TblStruct.h"

#include "catalogue/windows/RecGrid.h"
#include "catalogue/windows/TList.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/windows/ChildWindow.h"
#include "common/windows/ChildWindows.h"
#include "common/windows/ScreenScaling.h"
#include "common/windows/WindowPlacement.h"
#include "data/access/DbObj.h"
#include "platform/dao/Field.h"
#include "platform/dao/TableDef.h"
#include "platform/vb/Error.h"

namespace kora::lists {

namespace {

constexpr int HomeKey = 36, EndKey = 35, UpKey = 38, DownKey = 40;

// The order must match the numbers TypeIndex returns, since they are used directly as list
// indexes: Boolean is 0, Text 8, Binary 9 and Memo 10.
const char* const TypeNames[] = {"Boolean", "Byte",      "Integer", "Long",   "Currency", "Single",
                                 "Double",  "Date/Time", "Text",    "Binary", "Memo"};

// Returns a reference to the one slot, so a caller that assigns or resets it changes what
// OpenTableStructure sees.
std::shared_ptr<TblStruct>& Instance() {
    static std::shared_ptr<TblStruct> instance;
    return instance;
}

// Null and empty values become an empty string, so ToString is called only on a value that holds
// something.
std::string Text(const vb::Variant& value) {
    return value.IsNull() || value.IsEmpty() ? std::string() : value.ToString();
}

// Left column of captions, right column of values.
constexpr double LabelLeft = 2940, ValueLeft = 4560, ValueWidth = 2460, RowHeight = 315;

// The caption sits 45 twips below the value's top and ends 60 short of its column: 4560 - 2940 -
// 60 gives a width of 1560. Disabling the value here is what makes each row read only.
void PlaceRow(forms::Label& label, const char* caption, forms::Control& value, double top) {
    label.SetCaption(caption);
    label.Move(LabelLeft, top + 45, ValueLeft - LabelLeft - 60, RowHeight);
    value.Move(ValueLeft, top, ValueWidth, RowHeight);
    value.SetEnabled(false);
}

} // namespace

TblStruct::TblStruct() : forms::Form("TblStruct") {
    SetCaption("Struttura della tabella");
    SetBorderStyle(forms::BorderFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    Move(0, 0, 7260, 6690);
    TblName.Move(120, 120, 2640, RowHeight);
    TblName.SetLocked(true);
    lstFields.Move(120, 495, 2640, 3840);
    lstFields.OnClick = [this] { lstFields_Click(); };
    PlaceRow(lblFieldName, "Name:", txtFieldName, 120);
    txtFieldName.SetLocked(true);
    PlaceRow(lblFieldType, "Type:", cboFieldType, 495);
    // Style 2 is the drop-down list: entries can be picked but no text typed.
    cboFieldType.SetStyle(2);
    for (const char* name : TypeNames)
        cboFieldType.AddItem(name);
    cboFieldType.OnClick = [this] { cboFieldType_Click(); };
    PlaceRow(lblFieldSize, "Size: ", txtFieldSize, 870);
    PlaceRow(lblCollatingOrder, "CollatingOrder: ", txtCollatingOrder, 1245);
    const struct {
        forms::CheckBox* box;
        const char* caption;
        double left, top;
    } checks[] = {{&chkFixedField, "FixedLength", LabelLeft, 1635},
                  {&chkVariable, "VariableLength", ValueLeft, 1635},
                  {&chkAutoInc, "AutoIncrement", LabelLeft, 1965},
                  {&chkAllowZeroLen, "AllowZeroLength", ValueLeft, 1965},
                  {&chkRequired, "Required", LabelLeft, 2685}};
    for (const auto& c : checks) {
        c.box->SetCaption(c.caption);
        c.box->Move(c.left, c.top, 1620, 285);
        c.box->SetEnabled(false);
    }
    // Must follow the loop, which gives each box a width of 1620; this caption gets the full value
    // column.
    chkAllowZeroLen.SetWidth(ValueWidth);
    PlaceRow(lblOrdinalPos, "OrdinalPosition: ", txtOrdinalPos, 2325);
    PlaceRow(lblValidationText, "ValidationText: ", txtValidationText, 3045);
    PlaceRow(lblValidationRule, "ValidationRule: ", txtValidationRule, 3420);
    PlaceRow(lblDefaultValue, "DefaultValue: ", txtDefaultValue, 3795);

    // The stamps of the owner's current record.
    lblRecord.SetCaption("Record:");
    lblRecord.Move(120, 4545, 1320, RowHeight);
    LblUnk.Move(1500, 4500, 1500, RowHeight);
    LblUnk.SetBorderStyle(1);
    LblUnk.SetEnabled(false);
    const struct {
        forms::Label* label;
        const char* caption;
        forms::TextBox* date;
        forms::Label* byLabel;
        forms::TextBox* by;
        double top;
    } stamps[] = {
        {&lblDateCreation, "Creato il:", &TxtDateCreation, &lblIdCreator, &TxtIdCreator, 4875},
        {&lblDateLastUpdate, "Modificato il:", &TxtDateLastUpdate, &lblIDLastUpdate,
         &TxtIDLastUpdate, 5250}};
    for (const auto& s : stamps) {
        s.label->SetCaption(s.caption);
        s.label->Move(120, s.top + 45, 1320, RowHeight);
        s.date->Move(1500, s.top, 2400, RowHeight);
        s.date->SetEnabled(false);
        s.byLabel->SetCaption("Da:");
        s.byLabel->Move(4080, s.top + 45, 420, RowHeight);
        s.by->Move(ValueLeft, s.top, ValueWidth, RowHeight);
        s.by->SetEnabled(false);
    }

    const struct {
        forms::CommandButton* button;
        const char* caption;
        int key;
    } moves[] = {{&cmdFirst, "|<", HomeKey},
                 {&cmdPrevious, "<", UpKey},
                 {&cmdNext, ">", DownKey},
                 {&cmdLast, ">|", EndKey}};
    double left = 120;
    for (const auto& m : moves) {
        m.button->SetCaption(m.caption);
        m.button->Move(left, 5730, 540, 375);
        // The handler outlives the constructor while the moves array does not, so the key is
        // captured by value.
        const int key = m.key;
        m.button->OnClick = [this, key] { Navigate(key); };
        // Buttons are 540 wide and 600 apart, so they start at 120, 720, 1320 and 1920 with a gap
        // of 60.
        left += 600;
    }
    cmdClose.SetCaption("&Chiudi");
    cmdClose.Move(5820, 5730, 1200, 375);
    cmdClose.OnClick = [this] { Unload(); };
}

// Maps a DAO type to its position in TypeNames. For example, dbBoolean (1) gives 0, dbDate (8)
// gives 7, dbText (10) gives 8 and dbMemo (12) gives 10. A type outside these ranges gives -1,
// which leaves the combo box without a selection.
int TblStruct::TypeIndex(int daoType) {
    // Boolean to Date/Time in DAO's order, then Text, Binary and Memo; the
    // short binary type shows as Binary too.
    if (daoType >= dao::dbBoolean && daoType <= dao::dbDate) return daoType - 1;
    if (daoType == dao::dbBinary) return 9;
    if (daoType >= dao::dbText && daoType <= dao::dbMemo) return daoType - 2;
    return -1;
}

// Errors do not leave this method: they are saved and flagged, and Form_Activate shows them.
void TblStruct::Form_Load() {
    m_failed = false;
    m_firstActivation = true;
    try {
        BeginWait();
        ScaleFormToScreen(*this);
        CenterForm(*this);
        // Error 91 is Visual Basic's "object variable not set"; without a table definition the
        // load takes the same failure path as any other error.
        if (!Tdf) vb::Raise(91, "TblStruct");
        TblName.SetText(Tdf->Name());
        FillFieldList();
        ShowStamps();
        EndWait();
    } catch (...) {
        m_failed = true;
        ErrSaveCurrent("Form_Load");
        // Ends the wait state on the failure path too; a second error here is ignored so that it
        // cannot escape the handler.
        IgnoreErrors([] { EndWait(); });
    }
}

void TblStruct::Form_Activate() {
    // The event lock suppresses later activations, but the first one must get through, because it
    // is the one that reports a failed load.
    if (EventLock && !m_firstActivation) return;
    m_firstActivation = false;
    if (m_failed) {
        // Cleared before the message is shown, so an activation that follows the message does not
        // report the error again.
        m_failed = false;
        ShowError(true, this);
        Unload();
        return;
    }
    ZOrder();
}

void TblStruct::Form_Unload(int& cancel) {
    (void)cancel;
    // The instance can outlive its unloading, so the table objects are released here and not left
    // to the destructor.
    m_field.reset();
    Tdf.reset();
    Father = nullptr;
}

void TblStruct::FillFieldList() {
    lstFields.Clear();
    m_fieldCount = Tdf->Fields().Count();
    for (int i = 0; i < m_fieldCount; ++i)
        lstFields.AddItem(Tdf->Fields(i)->Name());
    // Selecting the first entry shows its field.
    if (m_fieldCount > 0) lstFields.SetListIndex(0);
}

void TblStruct::lstFields_Click() {
    const int selected = lstFields.ListIndex();
    // Nothing is selected at index -1, and Tdf is empty once the window has been unloaded.
    if (selected < 0 || !Tdf) return;
    try {
        m_fieldName = lstFields.List(selected);
        // m_field must be set before the combo box is changed below, because cboFieldType_Click
        // compares the selection with this field and would otherwise restore the previous field's
        // type.
        m_field = Tdf->Fields(m_fieldName);
        const dao::Field& f = *m_field;
        txtFieldName.SetText(f.Name());
        cboFieldType.SetListIndex(TypeIndex(f.Type()));
        txtFieldSize.SetText(std::to_string(f.Size()));
        txtCollatingOrder.SetText(std::to_string(f.CollatingOrder()));
        // The attributes are a bit mask, so several boxes can be ticked at once: 17 is
        // dbFixedField (1) plus dbAutoIncrField (16).
        const int attributes = f.Attributes();
        chkFixedField.SetValue((attributes & dao::dbFixedField) != 0 ? 1 : 0);
        chkVariable.SetValue((attributes & dao::dbVariableField) != 0 ? 1 : 0);
        chkAutoInc.SetValue((attributes & dao::dbAutoIncrField) != 0 ? 1 : 0);
        chkAllowZeroLen.SetValue(f.AllowZeroLength() ? 1 : 0);
        txtOrdinalPos.SetText(std::to_string(f.OrdinalPosition()));
        chkRequired.SetValue(f.Required() ? 1 : 0);
        txtValidationText.SetText(f.ValidationText());
        txtValidationRule.SetText(f.ValidationRule());
        txtDefaultValue.SetText(f.DefaultValue());
    } catch (...) {
        ErrSaveCurrent("lstFields_Click");
        ShowError(true, this);
    }
}

void TblStruct::cboFieldType_Click() {
    if (!m_field) return;
    const int shown = TypeIndex(m_field->Type());
    // The comparison stops the recursion when setting the index raises another click: the second
    // call finds the right entry and does nothing.
    if (cboFieldType.ListIndex() != shown) cboFieldType.SetListIndex(shown);
}

// Both outputs are cleared first, and an owner that is neither a TList nor a RecGrid leaves them
// so. The result is true only with both a database and a set name, so callers must test it before
// using db.
bool TblStruct::OwnerSet(DbObj*& db, std::string& set) const {
    db = nullptr;
    set.clear();
    if (auto* list = dynamic_cast<TList*>(Father)) {
        db = list->Database();
        set = list->MySet;
    } else if (auto* grid = dynamic_cast<editor::RecGrid*>(Father)) {
        db = grid->Db;
        set = grid->MySet;
    }
    return db && !set.empty();
}

void TblStruct::ShowStamps() {
    DbObj* db = nullptr;
    std::string set;
    if (!OwnerSet(db, set)) return;
    // A stamp the table does not keep stays empty.
    auto stamp = [&](const char* field) {
        // Checks the definition first, so a field the table lacks is never requested from the set.
        if (Tdf && !Tdf->Fields().Contains(field)) return std::string();
        return Text(db->FieldValue(set, field));
    };
    LblUnk.SetCaption(stamp("UNK"));
    TxtDateCreation.SetText(stamp("DATECREATION"));
    TxtIdCreator.SetText(stamp("IDCREATOR"));
    TxtDateLastUpdate.SetText(stamp("DATELASTUPDATE"));
    TxtIDLastUpdate.SetText(stamp("IDLASTUPDATE"));
}

void TblStruct::Navigate(int keyCode) {
    auto* owner = dynamic_cast<ChildWindow*>(Father);
    if (!owner) return;
    try {
        // The key code travels as decimal text through the owner's general command entry; the
        // "next" button, for example, sends "40".
        owner->LinkLabel(std::to_string(keyCode));
        // A list pages without moving its set: the stamps are those of the
        // row it now shows as current.
        if (auto* list = dynamic_cast<TList*>(Father); list && list->Engine() && list->Source()) {
            const int row = list->Engine()->CurrentRow();
            // With no current row (a negative index) the set stays where it is.
            if (row >= 0) list->Source()->BookMarkLSet(static_cast<std::int16_t>(row));
        }
        ShowStamps();
    } catch (...) {
        ErrSaveCurrent("Navigate");
        ShowError(true, this);
    }
}

// Show(1) is modal, so the code after the try block runs once the viewer has closed or an error
// has been reported.
void ShowTableStructure(const dao::TableDefPtr& tdf, forms::Form& father,
                        const std::function<void()>& before) {
    std::shared_ptr<TblStruct>& window = Instance();
    try {
        if (window && window->IsLoaded()) window->ForceUnload();
        window = std::make_shared<TblStruct>();
        window->Tdf = tdf;
        window->Father = &father;
        // Must run before Show, since loading the form already reads the stamps from the owner's
        // current record.
        if (before) before();
        window->Show(1);
    } catch (...) {
        ErrSaveCurrent("MnuProperties");
        ShowError(true);
    }
    if (window) {
        // A separate reference is handed to CloseForm, so the shared slot is emptied only by the
        // reset below.
        FormRef ref = window;
        if (ref->IsLoaded()) CloseForm(ref, true);
        window.reset();
    }
}

// Tests IsLoaded as well as the pointer, because the slot may still hold a window that is not
// loaded.
std::shared_ptr<TblStruct> OpenTableStructure() {
    std::shared_ptr<TblStruct>& window = Instance();
    return window && window->IsLoaded() ? window : nullptr;
}

} // namespace kora::lists
