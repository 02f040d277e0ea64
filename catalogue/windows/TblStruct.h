#pragma once
// The table structure viewer: the field definitions of the table behind a
// list or record window, read only, with the creation and update stamps of
// that window's current record and buttons that move the window's record.

#include "platform/dao/DaoTypes.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <functional>
#include <memory>
#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

class TblStruct : public forms::Form {
public:
    TblStruct();

    // Set by the opener before the show.
    dao::TableDefPtr Tdf;
    forms::Form* Father = nullptr;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& cancel) override;

    // Shows the field of the selected entry.
    void lstFields_Click();
    // Puts the type back on the shown field's: the type cannot be changed.
    void cboFieldType_Click();

    // The entry of the type list for a field type (-1 for none).
    static int TypeIndex(int daoType);

    forms::TextBox TblName{*this, "TblName"};
    forms::ListBox lstFields{*this, "lstFields"};
    forms::Label lblFieldName{*this, "lblFieldName"};
    forms::TextBox txtFieldName{*this, "txtFieldName"};
    forms::Label lblFieldType{*this, "lblFieldType"};
    forms::ComboBox cboFieldType{*this, "cboFieldType"};
    forms::Label lblFieldSize{*this, "lblFieldSize"};
    forms::TextBox txtFieldSize{*this, "txtFieldSize"};
    forms::Label lblCollatingOrder{*this, "lblCollatingOrder"};
    forms::TextBox txtCollatingOrder{*this, "txtCollatingOrder"};
    forms::CheckBox chkFixedField{*this, "chkFixedField"};
    forms::CheckBox chkVariable{*this, "chkVariable"};
    forms::CheckBox chkAutoInc{*this, "chkAutoInc"};
    forms::CheckBox chkAllowZeroLen{*this, "chkAllowZeroLen"};
    forms::Label lblOrdinalPos{*this, "lblOrdinalPos"};
    forms::TextBox txtOrdinalPos{*this, "txtOrdinalPos"};
    forms::CheckBox chkRequired{*this, "chkRequired"};
    forms::Label lblValidationText{*this, "lblValidationText"};
    forms::TextBox txtValidationText{*this, "txtValidationText"};
    forms::Label lblValidationRule{*this, "lblValidationRule"};
    forms::TextBox txtValidationRule{*this, "txtValidationRule"};
    forms::Label lblDefaultValue{*this, "lblDefaultValue"};
    forms::TextBox txtDefaultValue{*this, "txtDefaultValue"};
    forms::Label lblRecord{*this, "lblRecord"};
    forms::Label LblUnk{*this, "LblUnk"};
    forms::Label lblDateCreation{*this, "lblDateCreation"};
    forms::TextBox TxtDateCreation{*this, "TxtDateCreation"};
    forms::Label lblIdCreator{*this, "lblIdCreator"};
    forms::TextBox TxtIdCreator{*this, "TxtIdCreator"};
    forms::Label lblDateLastUpdate{*this, "lblDateLastUpdate"};
    forms::TextBox TxtDateLastUpdate{*this, "TxtDateLastUpdate"};
    forms::Label lblIDLastUpdate{*this, "lblIDLastUpdate"};
    forms::TextBox TxtIDLastUpdate{*this, "TxtIDLastUpdate"};
    forms::CommandButton cmdFirst{*this, "cmdFirst"};
    forms::CommandButton cmdPrevious{*this, "cmdPrevious"};
    forms::CommandButton cmdNext{*this, "cmdNext"};
    forms::CommandButton cmdLast{*this, "cmdLast"};
    forms::CommandButton cmdClose{*this, "cmdClose"};

private:
    void FillFieldList();
    void ShowStamps();
    // Sends a key code to the owner, which moves its current record.
    void Navigate(int keyCode);
    // The owner's database and set, when it has them.
    bool OwnerSet(DbObj*& db, std::string& set) const;

    std::string m_fieldName;
    dao::FieldPtr m_field;
    int m_fieldCount = 0;
    bool m_failed = false;
    bool m_firstActivation = true;
};

// Opens the viewer of tdf for father modally, the one instance of the
// program; before runs just ahead of the show (the opener moves its set to
// the selected row there). An error is reported and the viewer closed.
void ShowTableStructure(const dao::TableDefPtr& tdf, forms::Form& father,
                        const std::function<void()>& before = {});

// The viewer while it is open (empty otherwise).
std::shared_ptr<TblStruct> OpenTableStructure();

} // namespace kora::lists
