#pragma once
// The record window: one record of any table of the open database shown as
// a grid of field labels and values, with an edit box laid over the value
// being changed, the navigation buttons and the record commands.

#include "catalogue/editor/EditorButtons.h"
#include "catalogue/editor/EditorParts.h"
#include "catalogue/editor/GridRows.h"
#include "common/Hook.h"
#include "common/windows/ChildWindow.h"
#include "data/definition/MaskField.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MoreControls.h"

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

class RecGrid : public forms::Form, public ChildWindow {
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
    std::string InsertValue;
    std::string TableField;
    bool mbAddNewFlag = false;
    bool mbEditFlag = false;

    // ---- ChildWindow ----
    bool NoResize() const override { return m_noResize; }
    void SetNoResize(bool on) override { m_noResize = on; }
    void LinkLabel(const std::string& verb) override;
    void DoResize() override;
    void SetNoEvents(bool on) override { m_noEvents = on; }
    void DoActivate() override;
    int KeyDown() const override { return m_keyDown; }
    void SetKeyDown(int keyCode) override { m_keyDown = keyCode; }
    forms::Form* FatherForm() const override { return m_father; }
    void SetFatherForm(forms::Form* form) override { m_father = form; }
    int Mode() const override { return m_mode; }
    void SetMode(int mode) override { m_mode = mode; }

    // ---- events ----
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int& keyCode, int shift) override;
    void Form_KeyPress(int& keyAscii) override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;

    // ---- verbs ----
    void CmdAdd_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdUpDate_Click();
    void cmdClose_Click();
    void cmdSeek_Click();
    void Navigate(int action);
    void ZoomCurrent();
    void MnuCopy_Click();
    void MnuPaste_Click();
    void MnuPrint_Click();
    void MnuProperties_Click();
    void RulesOverrideKey();
    // Sets the order of the set to its index of that position (from 0).
    void O_Order_Click(int index);
    std::string CurrentOrder() const { return m_order; }
    // Follows the link of that position in the link collection (from 1).
    void FollowLink(int index);
    // Whether the father list shows all records.
    bool ShowAll() const;
    // The text of the current record's field for a link query.
    std::string CurrentFieldText(const std::string& field);
    std::shared_ptr<forms::Form> ChildForm;
    bool LinkState() const { return m_linkState; }

    // ---- state for callers and tests ----
    MaskCollection& Mask() { return *m_mask; }
    const GridRows& Rows() const { return m_rows; }
    int CurrentRow() const { return m_currentRow; }
    void SetCurrentRow(int row);
    const EditorButtons& Buttons() const { return m_buttons; }
    bool Editing() const { return mbAddNewFlag || mbEditFlag; }
    bool RulesOverride() const { return m_rulesOverride; }
    // The edit box text goes into the current row (as typing does).
    void PutCurrentText(const std::string& text);
    void DisplayRefresh();
    void EnabledButtons();
    void ShutDown();
    // The record copy buffer of "&Memorizza" (field name and value).
    std::vector<std::pair<std::string, std::string>> RecordMemory;
    // Set after a patron got an assigned password: shown once, never again.
    std::string LastAssignedPassword;

    // ---- controls ----
    forms::CommandButton cmdFirst{*this, "cmdFirst"};
    forms::CommandButton cmdPrevious{*this, "cmdPrevious"};
    forms::CommandButton cmdNext{*this, "cmdNext"};
    forms::CommandButton cmdLast{*this, "cmdLast"};
    forms::Label lblStatus{*this, "lblStatus"};
    forms::Grid Grid1{*this, "Grid1"};
    forms::TextBox Text1{*this, "Text1"};
    forms::CommandButton CmdAdd{*this, "CmdAdd"};
    forms::CommandButton cmdEdit{*this, "cmdEdit"};
    forms::CommandButton cmdDelete{*this, "cmdDelete"};
    forms::CommandButton cmdUpDate{*this, "cmdUpDate"};
    forms::CommandButton cmdSeek{*this, "cmdSeek"};
    forms::CommandButton cmdList{*this, "cmdList"};
    forms::CommandButton CmdIsbd{*this, "CmdIsbd"};
    forms::CommandButton cmdClose{*this, "cmdClose"};

    forms::Menu M_Action{*this, "M_Action"};
    forms::Menu MnuFind{*this, "MnuFind", &M_Action};
    forms::Menu MnuCopy{*this, "MnuCopy", &M_Action};
    forms::Menu MnuPaste{*this, "MnuPaste", &M_Action};
    forms::Menu MnuPrint{*this, "MnuPrint", &M_Action};
    forms::Menu MnuProperties{*this, "MnuProperties", &M_Action};
    forms::Menu M_Order{*this, "M_Order"};
    forms::Menu MnuLink{*this, "MnuLink"};
    // The order and link entries, made from the set's indexes and links.
    std::vector<std::unique_ptr<forms::Menu>> O_Order;
    std::vector<std::unique_ptr<forms::Menu>> M_Lnk;

private:
    void Init();
    void BuildMenus();
    void LoadRecord();
    void ShowGrid();
    void SetText();
    void StoreEditBox();
    bool ValidateRow(int row, bool reportEmpty);
    bool ValidateAll();
    void MoveRow(int step);
    bool IsPatronTable() const;
    RecGrid* LinkTarget() const;
    void LinkToFather();
    bool IsPasswordField(const MaskField& f) const;
    std::string DisplayText(int row);
    void Fail(const std::string& text, int row);
    std::vector<forms::CommandButton*> CommandButtons();

    std::shared_ptr<MaskCollection> m_mask;
    GridRows m_rows;
    EditorButtons m_buttons;
    forms::Form* m_father = nullptr;
    int m_mode = 0;
    int m_keyDown = 0;
    int m_currentRow = 0;
    bool m_noResize = false;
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
