#pragma once
// "Stampa Multipla Inventari": the labels of the items of a range of
// inventories read from the catalogue, in the chosen order.

#include "platform/forms/Forms.h"
#include "printing/windows/LabelSetup.h"

namespace kora {

class stpinv : public forms::Form {
public:
    explicit stpinv(LabelSetup setup);

    forms::Label FromLabel{*this, "FromLabel"};
    forms::TextBox FromBox{*this, "FromBox"};
    forms::Label ToLabel{*this, "ToLabel"};
    forms::TextBox ToBox{*this, "ToBox"};
    forms::Frame OrderFrame{*this, "OrderFrame"};
    forms::OptionButton ByInventory{*this, "ByInventory", &OrderFrame};
    forms::OptionButton ByShelfMark{*this, "ByShelfMark", &OrderFrame};
    forms::OptionButton ByTitle{*this, "ByTitle", &OrderFrame};
    forms::Label PauseLabel{*this, "PauseLabel"};
    forms::TextBox PauseBox{*this, "PauseBox"};
    forms::Label StatusCaption{*this, "StatusCaption"};
    forms::Label Progress{*this, "Progress"};
    forms::CommandButton Confirm{*this, "Confirm"};
    forms::CommandButton CancelButton{*this, "CancelButton"};

private:
    void ConfirmClick();
    LabelSetup m_setup;
};

// The number in a pause box, negative taken as no pauses.
std::int64_t PauseInterval(const std::string& text);

} // namespace kora
