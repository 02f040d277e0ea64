#pragma once
// The list of linked records: the records a link reaches from a record or a
// list, the lookup list of the record editor (mode 1), which hands the
// chosen record back, and the list of the editor's existence check (mode 2). It pages, sorts and
// selects as the table list does.

#include "catalogue/windows/TList.h"

namespace kora::lists {

class VList : public TList {
public:
    explicit VList(DbObj* db = nullptr);

    // Given by the opener: the values and field names new records take
    // (several joined by the character 255).
    std::string InsertValue;
    std::string TableField;
    std::string OtherValue;
    std::string OtherField;

    forms::ControlArray<forms::CommandButton> ActionButt{*this, "ActionButt", &PicButts};
    void ActionButt_Click(int index);
    // Labels the buttons and the title by the mode.
    void SetModeCaptions();
    void LinkLabel(const std::string& verb) override;
    bool SpecialLink() const { return m_special; }
    // Its "&Azioni": 0 find, 1 to 3 the selection entries, 4 capture, 5 new.
    void O_Action_Click(int index) override;
    void Form_KeyDown(int& keyCode, int shift) override;

protected:
    std::string ExpandLink(const std::string& sqlTemplate, bool special) override;
    void DefaultCommand() override { ActionButt_Click(0); }
    void InsertCommand() override { ActionButt_Click(1); }
    void EscapeCommand() override { ActionButt_Click(7); }
    void DeleteCommand() override { ActionButt_Click(2); }
    void DirectCommand() override { ActionButt_Click(-1); }
    void FindCommand(const std::string& text) override {
        m_findText = text;
        ActionButt_Click(3);
        m_findText.clear();
    }
    void LayoutBar(double width, double barHeight) override;
    void AfterInit() override;
    bool TableCommands() const override { return false; }
    bool CanShowLinks() override { return CanFireButton(ActionButt, 4); }

private:
    void Capture();
    void OpenRecord(bool newRecord, bool direct);
    void Close();
    void DelLinks();
    void HandBack(int code);
    // The modal existence-check list (mode 2) leaves its answer and hides.
    void Answer(int code);
    bool FatherEditing() const;
    void VListEnabledButtons();

    bool m_special = false;
    std::int32_t m_fatherUnk = 0;
};

} // namespace kora::lists
