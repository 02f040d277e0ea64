#pragma once
// The list and mask configuration dialog: the columns of a set's list, or
// the visible fields of its mask, chosen and put in order, with their labels
// and lengths, then kept with the open set only or stored in the database.
// The opener shows one of its two tabs and the dialog modally.

#include "data/definition/ListField.h"
#include "data/definition/MaskField.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/SpinButton.h"
#include "platform/forms/TabControl.h"

#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

inline constexpr int ListTab = 0;
inline constexpr int MaskTab = 1;

// The controls of one tab; both tabs hold the same.
class DbConfigPage {
public:
    DbConfigPage(forms::Form& form, forms::TabControl& tabs, int tab);

    forms::Frame Page;
    forms::ListBox List1;          // all fields, or all mask fields
    forms::ListBox List2;          // the chosen columns, or the visible fields
    forms::CommandButton Command1; // "Copia"
    forms::CommandButton Command5; // "Cancella"
    forms::CommandButton Command4; // "Svuota"
    forms::SpinButton Spin1;
    forms::CommandButton Command2; // "Salva"
    forms::CommandButton Command3; // "Annulla"
    // The field editor.
    forms::Frame Options;
    forms::Label NameCaption;
    forms::TextBox FieldName;
    forms::Label LabelCaption;
    forms::TextBox FieldLabel;
    forms::Label LenCaption;
    forms::TextBox FieldLen;
};

class DbConfig : public forms::Form {
public:
    explicit DbConfig(DbObj& db);
    ~DbConfig() override;

    // The set handle whose definitions are edited; set before the show.
    std::string MySet;

    void Form_Load() override;
    void Form_Resize() override;
    void Form_Activate() override;
    void Form_Unload(int& cancel) override;

    forms::TabControl SSTab1{*this, "SSTab1"};
    DbConfigPage ListPage{*this, SSTab1, ListTab};
    DbConfigPage MaskPage{*this, SSTab1, MaskTab};

    // The page of the tab in use.
    DbConfigPage& Current() { return m_tab == ListTab ? ListPage : MaskPage; }
    int CurrentTab() const { return m_tab; }
    bool EditorOpen() const { return m_editRow >= 0; }

    // The buttons, the spin and the double-clicks of the tab in use.
    void CopyRows();
    void RemoveRows();
    void EmptyRows();
    void MoveRow(int step);
    void OpenEditor();
    void SaveClick();
    void CancelClick();

private:
    void BuildCollections();
    void GetListFields();
    void GetMaskFields();
    void FillTab();
    // The rows' texts again, the right list kept in the operator's order.
    void RefreshTexts();
    void ApplyEditor();
    void CloseEditor();
    void SaveConfiguration();
    void EnableLists(bool on);
    void Report(const char* where);

    std::string LeftListRow(int field);
    std::string RightListRow(int field);
    // The chosen column over field i of all fields, and the field of a column.
    ListField* ColumnOf(int field);
    int FieldOf(const ListField& column);
    MaskField* MaskOf(const std::string& name);

    DbObj& m_db;
    ListCollection m_allFields;
    ListCollection m_columns;
    MaskCollection m_mask;
    int m_tab = ListTab;
    int m_editRow = -1;
    bool m_resized = false;
    bool m_firstActivation = true;
    bool m_loadFailed = false;
};

// The dialog over set with the list tab (`M_ListCfg`) or the mask tab
// (`M_MaskCfg`) only, modally.
void ShowDbConfig(DbObj& db, const std::string& set, int tab);

} // namespace kora::lists
