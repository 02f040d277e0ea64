#pragma once
// "FrmDays": the serial-issue picker of the request slip. The operator
// chooses a year and, by the periodicity code, a half-year, four-month
// period, quarter, two-month period, month, fortnight, week, day or volume
// number; issues not yet out are held back.

#include "platform/forms/CommandButton.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/ListBox.h"

#include <cstdint>
#include <string>

namespace kora {

class FrmDays : public forms::Form {
public:
    FrmDays();

    // Set by the opener before the show.
    std::string Period;
    // Read by the opener after it: 1 when a valid choice was confirmed.
    int PromptResult = 0;
    std::int16_t MyNum = 0;
    std::int16_t MyYear = 0;
    double MyDate = 0; // the chosen day (codes "E" and "G"), 0 for none

    void Form_Load() override;
    void Form_KeyDown(int& keyCode, int shift) override;

    forms::Label Msg{*this, "Msg"};
    forms::TextBox Text1{*this, "Text1"};
    forms::ListBox List1{*this, "List1"};
    forms::Label LabelNum{*this, "LabelNum"};
    forms::TextBox TextNum{*this, "TextNum"};
    // The calendar of weekly and daily issues: the weekday initials and the
    // days of the chosen month, the chosen date below the list.
    forms::Grid GridHeader{*this, "GridHeader"};
    forms::Grid Grid1{*this, "Grid1"};
    forms::Label LabelDate{*this, "LabelDate"};
    forms::CommandButton OKButton{*this, "OKButton"};
    forms::CommandButton CancelButton{*this, "CancelButton"};

    void Confirm();

private:
    void ListClick();
    // The days of the month chosen in the list, on the day of MyDate.
    void FillCalendar();
    void DayCellChanged();
    bool m_lock = false;
    bool m_failed = false;
    int m_lastRow = 0, m_lastCol = 0; // the last day cell accepted
};

} // namespace kora
