#pragma once
// The record window: one record of any table of the open database shown as
// a grid of field labels and values, with an edit box laid over the value
// being changed, the navigation buttons and the record commands.

#include "catalogue/editor/AcquisitionPrefill.h"
#include "catalogue/editor/EditorButtons.h"
#include "catalogue/editor/GridRows.h"
#include "catalogue/editor/GridShape.h"
#include "catalogue/windows/EditorParts.h"
#include "catalogue/windows/EditorWindow.h"
#include "common/Hook.h"
#include "common/windows/ChildWindow.h"
#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"
#include "exchange/import/ArchiveLookup.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MoreControls.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kora {
class DbObj;
}

namespace kora::editor {

class KeyCarryOver;

class RecGrid;

// The option restrictions of the window's database option.
struct OptionRules {
    bool NoEmpty = false, NoDelete = false, NoEditable = false, NoInser = false;
    bool Isbd = false, Merge = false, CopyFields = false;
    std::string Caption, PrintFile, PrinterName;
};

// The list windows come from the record-list subsystem. A pick list for a
// looked-up value answers true with the chosen value; the default has no
// list and answers false.
Hook<bool(RecGrid& window, MaskField& field, std::string& value)>& PickListHook();
// The find list of F3 and "&Trova"; true when the window's set was moved.
// The default asks a key of the current order and seeks it.
Hook<bool(RecGrid& window)>& FindListHook();
// Expands a link's query for the window's current record; the default puts
// the record's field values in as SQL literals. The list subsystem may
// install its own.
Hook<std::string(RecGrid& window, const std::string& sqlTemplate)>& SetQueryHook();
// Opens the list window of a link that is not a back link (the record-list
// subsystem installs it); the default shows the linked records in a record
// window. Answers the window, empty when none was shown.
Hook<std::shared_ptr<forms::Form>(RecGrid& father, const std::string& origine,
                                  const std::string& table, int mode, const std::string& caption)>&
LinkedListHook();
// The operator access code check of Shift+F12: the shell's hashed setting.
// The default accepts nothing.
Hook<bool(const std::string& typed)>& AccessCodeHook();
// The import procedure a record load runs: the import procedure dialog
// installs itself here; without it the archive is asked with the file
// dialog and every field is taken. False when nothing was chosen.
Hook<bool(RecGrid& window, ProcParms& procedure)>& ImportProcedureHook();
// The lookup archives of the open database (the shell's list); none by default.
Hook<std::vector<LookupArchive>()>& LookupArchivesHook();
// The list and mask configuration dialog of "&Maschera" over the window's
// set, shown modally (the record-list subsystem installs it).
Hook<void(RecGrid& window)>& MaskConfigHook();
// The loaders and the merge of the menu "&File" ("LOADAUTH", "LOADKOR",
// "MERGE"); false when none is installed (the entry then says so).
Hook<bool(RecGrid& window, const std::string& entry)>& FileMenuHook();
// The table structure viewer over the window's table (Ctrl+R),
// shown modally (the record-list subsystem installs it).
Hook<void(RecGrid& window)>& TableStructureHook();

class RecGrid : public forms::Form, public ChildWindow, public EditorWindow {
public:
    RecGrid();
    ~RecGrid() override;

    // ---- properties set by the opener ----
    DbObj* Db = nullptr;
    OptionRules Rules;
    std::string MyCaption;
    std::string MySet;
    std::string MyID;
    std::string Origine;
    std::int16_t tipo = 1;
    std::string Indice;
    std::string SetName;
    // Asks a load running unattended through this window to stop.
    bool FlagStop = false;
    std::string InsertValue;
    std::string TableField;
    // The set of the shelf-mark guide in the guide's own windows ("SEGNA").
    std::string MyDbs;
    bool mbAddNewFlag = false;
    bool mbEditFlag = false;

    // ---- ChildWindow ----
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override;
    void DoResize() override;
    // Lays the window out again when its size changed while resizing was
    // held back (a lookup list or a child window up): the buttons and the
    // navigation strip follow the window's edges again.
    void LayoutIfStale();
    void SetNoEvents(bool on) override { m_noEvents = on; }
    void DoActivate() override;
    int KeyDown() const override { return m_keyDown; }
    void SetKeyDown(int keyCode) override { m_keyDown = keyCode; }
    forms::Form* FatherForm() const override { return m_father; }
    void SetFatherForm(forms::Form* form) override { m_father = form; }
    int Mode() const override { return m_mode; }
    void SetMode(int mode) override { m_mode = mode; }

    // ---- EditorWindow ----
    RecGrid& Self() override { return *this; }
    forms::Form& EditorForm() override { return *this; }
    std::unique_ptr<ValidationHost> MakeChecksHost() override;
    forms::CommandButton& IsbdButton() override { return CmdIsbd; }
    forms::Menu& PrintMenu() override { return MnuPrint; }
    EditorWindow* FatherEditor() const override { return dynamic_cast<RecGrid*>(m_father); }
    std::shared_ptr<forms::Form> OpenChild() const override { return ChildForm; }
    DbObj* Database() const override { return Db; }
    const std::string& RecordSet() const override { return MySet; }
    const std::string& TableName() const override { return SetName; }
    MaskCollection* EditedMask() override { return m_mask.get(); }
    GridRows& EditedRows() override { return m_rows; }
    void KeepRow(int row) override { m_currentRow = row; }
    bool RecordNoEditable() const override { return Rules.NoEditable; }
    bool FirstInit() const override { return m_firstInit; }
    void SetLinkState(bool on) override { m_linkState = on; }
    void EndEditing() override { mbAddNewFlag = mbEditFlag = false; }
    void RecordUnchanged() override { m_recordChanged = false; }
    void SetStatusCaption(const std::string& text) override { lblStatus.SetCaption(text); }

    // ---- events ----
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    void Form_KeyUp(int& keyCode, int shift) override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;

    // ---- verbs ----
    void CmdAdd_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdUpDate_Click();
    void cmdClose_Click();
    // initial: the first characters of the key, typed while browsing.
    void cmdSeek_Click(const std::string& initial = {});
    bool SeekByOrder(const std::string& initial);
    void Navigate(int action);
    void ZoomCurrent();
    void MnuCopy_Click();
    void MnuPaste_Click();
    // "Carica &Records" and "Carica &Authorities": the loaders from a legacy archive.
    void MnuLoadKor_Click();
    void MnuLoadAuth_Click();
    // The work of "Mer&ge": the record on screen sought in the lookup
    // archives, the chosen one copied in and the record opened for change.
    void ArchiveMerge();
    // "Mer&ge" and F9.
    void CmdMerge_Click();
    // The mask has the author field the archive lookup starts from.
    bool HasLookupFields();
    // The archive record chosen in the last archive lookup.
    std::int32_t CapturingTid = 0;
    void MnuPrint_Click();
    void MnuProperties_Click();
    void M_PrintCfg_Click();
    void M_MaskCfg_Click();
    void RulesOverrideKey();
    // Sets the order of the set to its index of that position (from 0).
    void O_Order_Click(int index);
    // Ticks the order item of the set's current order, reloading nothing.
    void SyncOrderMenu();
    // "E&lenco": the list window over this window's set.
    void cmdList_Click();
    std::string CurrentOrder() const { return m_order; }
    // Follows the link of that position in the link collection (from 1).
    void FollowLink(int index);
    // Whether the father list shows all records.
    bool ShowAll() const override;
    // The text of the current record's field for a link query.
    std::string CurrentFieldText(const std::string& field);
    std::shared_ptr<forms::Form> ChildForm;
    // The list over this window's set that its list command keeps.
    std::shared_ptr<forms::Form> LinkedForm;
    bool LinkState() const override { return m_linkState; }
    // After an acquisition is stored: the holdings window of its record,
    // started on a new record with the remembered holdings values. 0 when
    // there was nothing to do or the window is up, -1 when it is not.
    int DoAcquiPosse();
    // A new record window on a table of this database, with the rules and
    // caption of the table's option (not shown yet).
    std::shared_ptr<RecGrid> MakeRecordWindow(const std::string& table, const std::string& origine,
                                              int kind, const std::string& index);
    // The acquisition's status in the record shown ("" outside an
    // acquisitions table).
    std::string AcquiStatus() const;
    // An acquisition in status "6" being browsed: "Catal&oga" catalogues it.
    bool CatalogueMode() const;

    // ---- state for callers and tests ----
    MaskCollection& Mask() { return *m_mask; }
    const GridRows& Rows() const { return m_rows; }
    const GridShape& Shape() const { return m_shape; }
    // The first row of a field in an area occurrence (0 when none), and the
    // field and area occurrence a row shows.
    std::int16_t GetRow(std::int16_t index, std::int16_t areaOcc = 1) const {
        return static_cast<std::int16_t>(std::max(m_rows.GetRow(index, areaOcc), 0));
    }
    std::int16_t GetIndex(int row) const { return m_rows.GetIndex(row); }
    std::int16_t GetArea(int row) const { return m_rows.GetArea(row); }
    // Lays the mask out for the record in it (levels, visibility rules).
    void GridInit();
    // Places the edit box over the current row.
    void SetText() override;
    // The mask of the shelf-mark guide set in the guide's windows.
    MaskCollection* GuideMask() { return m_guideMask.get(); }
    bool IsMainTable() const { return m_isMainTable; }
    // The upper-cased field names that receive InsertValue in a capture window.
    const std::vector<std::string>& InsertFields() const { return m_insertFields; }
    bool MultipleRows() const { return m_multipleRows; }
    // The table options of the window's set.
    struct TableOptions {
        bool Acquisti = false, Libri = false, Utenti = false, IsPosse = false;
        bool DirectIndex = false;
        std::string VerifyIndex;
    };
    const TableOptions& Options() const { return m_tableOptions; }
    int CurrentRow() const override { return m_currentRow; }
    void SetCurrentRow(int row);
    const EditorButtons& Buttons() const { return m_buttons; }
    bool Editing() const override { return mbAddNewFlag || mbEditFlag; }
    bool RulesOverride() const { return m_rulesOverride; }
    // The edit box text goes into the current row (as typing does).
    void PutCurrentText(const std::string& text);
    void DisplayRefresh() override;
    void EnabledButtons() override;
    void ShutDown();
    // The record copy buffer of "&Memorizza": each field's name, value, tag
    // and holdings position.
    std::vector<MemoryEntry> RecordMemory;
    // The remembered values an acquisition hands on to its holdings record.
    std::vector<MemoryEntry> AcquiHoldings;
    // Set after a patron got an assigned password: shown once, never again.
    std::string LastAssignedPassword;

    // ---- controls ----
    forms::CommandButton cmdFirst{*this, "cmdFirst"};
    forms::CommandButton cmdPrevious{*this, "cmdPrevious"};
    forms::CommandButton cmdNext{*this, "cmdNext"};
    forms::CommandButton cmdLast{*this, "cmdLast"};
    forms::Label lblStatus{*this, "lblStatus"};
    // The grid and its edit box lie on a surface that the scroll bars move.
    forms::PictureBox PictureGrid{*this, "PictureGrid"};
    forms::Grid Grid1{*this, "Grid1", &PictureGrid};
    forms::TextBox Text1{*this, "Text1", &PictureGrid};
    // Measures how many lines a value needs at the width of its column.
    forms::TextBox TextFont{*this, "TextFont"};
    forms::VScrollBar VScroll1{*this, "VScroll1"};
    forms::HScrollBar HScroll1{*this, "HScroll1"};
    forms::CommandButton CmdAdd{*this, "CmdAdd"};
    forms::CommandButton cmdEdit{*this, "cmdEdit"};
    forms::CommandButton cmdDelete{*this, "cmdDelete"};
    forms::CommandButton cmdUpDate{*this, "cmdUpDate"};
    forms::CommandButton cmdSeek{*this, "cmdSeek"};
    forms::CommandButton cmdList{*this, "cmdList"};
    forms::CommandButton CmdMerge{*this, "CmdMerge"};
    forms::CommandButton CmdIsbd{*this, "CmdIsbd"};
    forms::CommandButton cmdClose{*this, "cmdClose"};

    forms::Menu MnuClose{*this, "MnuClose"};
    forms::Menu MnuFile{*this, "MnuFile"};
    forms::Menu MnuLoadAuth{*this, "MnuLoadAuth", &MnuFile};
    forms::Menu MnuLoadKor{*this, "MnuLoadKor", &MnuFile};
    forms::Menu MnuMerge{*this, "MnuMerge", &MnuFile};
    forms::Menu M_Action{*this, "M_Action"};
    forms::Menu MnuFind{*this, "MnuFind", &M_Action};
    forms::Menu MnuCopy{*this, "MnuCopy", &M_Action};
    forms::Menu MnuPaste{*this, "MnuPaste", &M_Action};
    forms::Menu MnuPrint{*this, "MnuPrint", &M_Action};
    forms::Menu MnuProperties{*this, "MnuProperties", &M_Action};
    forms::Menu M_Order{*this, "M_Order"};
    forms::Menu MnuLink{*this, "MnuLink"};
    forms::Menu M_Imposta{*this, "M_Imposta"};
    forms::Menu M_Single{*this, "M_Single", &M_Imposta};
    forms::Menu M_Multiple{*this, "M_Multiple", &M_Imposta};
    forms::Menu MnuConfig{*this, "MnuConfig"};
    forms::Menu M_MaskCfg{*this, "M_MaskCfg", &MnuConfig};
    forms::Menu M_PrintCfg{*this, "M_PrintCfg", &MnuConfig};
    // Caption only: the residual of the acquisition's budget line.
    forms::Menu MnuResiduo{*this, "MnuResiduo"};
    // The order and link entries, made from the set's indexes and links.
    std::vector<std::unique_ptr<forms::Menu>> O_Order;
    std::vector<std::unique_ptr<forms::Menu>> M_Lnk;

private:
    void Init();
    void BuildMenus();
    // Tells the related window on the same set to follow the new order.
    void SendSetOrder();
    void LoadRecord();
    void ShowGrid();
    // Row heights, the value cells and the scroll bars.
    void SetGridHeight();
    void ScrollIntoView();
    void ScrollBy(forms::ScrollBar& bar, int step);
    void SetMultiple(bool on);
    void ApplyGuideRules();
    bool IsGuideWindow() const;
    void BindGuide();
    bool StoreGuideRow();
    void EndSaved(const std::string& assigned, const std::string& oldCard,
                  const std::string& newCard);
    void AbandonEdit();
    void UndoPendingEdit();
    void StoreEditBox();
    bool ValidateRow(int row, bool reportEmpty);
    bool ValidateAll();
    void MoveRow(int step);
    bool IsPatronTable() const;
    RecGrid* LinkTarget() const;
    void LinkToFather();
    bool CarryKeyOver(const KeyCarryOver& keys);
    void SetCurrentField(const std::string& fieldname);
    bool IsPasswordField(const MaskField& f) const;
    std::string DisplayText(int row);
    void Fail(const std::string& text, int row);
    std::vector<forms::CommandButton*> CommandButtons();

    std::shared_ptr<MaskCollection> m_mask;
    std::shared_ptr<MaskCollection> m_guideMask;
    GridRows m_rows;
    GridShape m_shape;
    struct CellRect {
        double left = 0, top = 0, width = 0, height = 0;
    };
    std::vector<CellRect> m_cells;
    std::vector<std::string> m_insertFields;
    double m_rowUnit = 0;
    bool m_multipleRows = true;
    bool m_isMainTable = false;
    TableOptions m_tableOptions;
    bool m_boxChanging = false;
    int m_lastKey = 0, m_lastShift = 0;
    EditorButtons m_buttons;
    forms::Form* m_father = nullptr;
    int m_mode = 0;
    int m_keyDown = 0;
    int m_currentRow = 0;
    bool m_noResize = false;
    // The inner size the controls were last laid out for.
    double m_laidOutWidth = -1, m_laidOutHeight = -1;
    bool m_noEvents = false;
    bool m_firstInit = true;
    bool m_setGiven = false;
    bool m_rulesOverride = false;
    bool m_recordChanged = false;
    bool m_unloading = false;
    bool m_settingText = false;
    bool m_linkState = false;
    std::string m_order;
    std::map<std::string, std::string> m_lookupSets;

public:
    // Validation, verbs, links and record commands (their own files).
    EditorParts Parts{*this};

private:
    friend class EditorParts;
    friend class RecGridHost;
};

} // namespace kora::editor
