#pragma once
// "Stampa Multipla Tessere": the cards of the patrons with loans in
// progress, with a loan after a date, or in a range of card codes.

#include "platform/forms/Forms.h"
#include "printing/windows/LabelSetup.h"

namespace kora {

class stptess : public forms::Form {
public:
    explicit stptess(LabelSetup setup);

    forms::Frame SelectFrame{*this, "SelectFrame"};
    forms::OptionButton InProgress{*this, "InProgress", &SelectFrame};
    forms::OptionButton LastLoan{*this, "LastLoan", &SelectFrame};
    forms::OptionButton ByCard{*this, "ByCard", &SelectFrame};
    forms::Label AfterLabel{*this, "AfterLabel", &SelectFrame};
    forms::TextBox AfterBox{*this, "AfterBox", &SelectFrame};
    forms::Label RangeLabel{*this, "RangeLabel", &SelectFrame};
    forms::TextBox FromBox{*this, "FromBox", &SelectFrame};
    forms::TextBox ToBox{*this, "ToBox", &SelectFrame};
    forms::Frame OrderFrame{*this, "OrderFrame"};
    forms::OptionButton ByCode{*this, "ByCode", &OrderFrame};
    forms::OptionButton ByName{*this, "ByName", &OrderFrame};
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

} // namespace kora
