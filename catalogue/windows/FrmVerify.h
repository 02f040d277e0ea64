#pragma once
// The insert-verification dialog: one box per field of the existence check,
// filled before a new record is started; the typed texts go back to the
// record window through its verb GETVERIFY.

#include "platform/forms/ControlArray.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>
#include <vector>

namespace kora {
class ChildWindow;
}

namespace kora::editor {

class FrmVerify : public forms::Form {
public:
    FrmVerify();
    void Form_Load() override;
    void Form_Resize() override;
    void Form_Unload(int& cancel) override;

    // Adds the box of one verify field (elements from 1).
    void AddField(const std::string& label, int maxLength, const std::string& value);
    int FieldCount() const { return Text1.Count() - 1; }
    std::string Value(int i) const { return Text1(i).Text(); }

    // -1 after "&Conferma", 0 otherwise.
    int Result = 0;
    ChildWindow* FatherForm = nullptr;

    forms::ControlArray<forms::Label> Label1{*this, "Label1"};
    forms::ControlArray<forms::TextBox> Text1{*this, "Text1"};
    forms::CommandButton CmdOk{*this, "CmdOk"};
    forms::CommandButton CmdCancel{*this, "CmdCancel"};

    void Confirm();

private:
    void Changed(int index);
    void KeyInBox(int index, int& keyCode);
    bool m_guard = true;
};

} // namespace kora::editor
