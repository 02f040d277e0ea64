#pragma once
// The record card of the ISBD display when no card window of the list
// windows is installed: the description over the holdings, read-only.

#include "catalogue/windows/EditorParts.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <string>

namespace kora::editor {

class IsbdCard : public forms::Form {
public:
    IsbdCard();
    void Form_Resize() override;
    void SetTexts(const RecordCardTexts& texts);

    forms::TextBox txtIsbd{*this, "txtIsbd"};
    forms::TextBox txtPosse{*this, "txtPosse"};
    forms::CommandButton cmdClose{*this, "cmdClose"};
};

} // namespace kora::editor
