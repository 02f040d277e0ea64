#include "circulation/windows/FrmDays.h"

#include "circulation/desk/SerialPeriods.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <cstdlib>

namespace kora {

namespace {

int CurrentYear() {
    return vb::Year(vb::Today());
}

bool IsWholeNumber(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

FrmDays::FrmDays() : forms::Form("FrmDays") {
    SetCaption("Opera Seriale");
    SetBorderStyle(forms::BorderFixedDialog);
    SetMinButton(false);
    SetMaxButton(false);
    SetKeyPreview(true);
    SetScaleMode(forms::ScalePixels);
    Move(0, 0, 8730, 5910);
    Msg.SetWordWrap(true);
    Msg.SetAlignment(2);
    Msg.SetBorderStyle(1);
    Msg.Move(8, 8, 560, 48);
    Text1.SetMaxLength(4);
    Text1.Move(8, 70, 80, 26);
    List1.Move(8, 104, 250, 200);
    LabelNum.SetCaption("Numero");
    LabelNum.Move(110, 70, 70, 26);
    TextNum.SetMaxLength(4);
    TextNum.Move(180, 70, 80, 26);
    OKButton.SetCaption("&CONFERMA");
    OKButton.Move(150, 320, 120, 28);
    CancelButton.SetCaption("&ANNULLA");
    CancelButton.Move(290, 320, 120, 28);
    OKButton.OnClick = [this] { Confirm(); };
    CancelButton.OnClick = [this] {
        PromptResult = 0;
        Hide();
    };
    List1.OnClick = [this] { ListClick(); };
    List1.OnDblClick = [this] { Confirm(); };
    Text1.OnChange = [this] {
        if (m_lock) return;
        const std::string text = Text1.Text();
        if (text.size() < 4) return;
        if (!IsWholeNumber(text) || std::atoi(text.c_str()) < 1000) {
            Beep();
            m_lock = true;
            Text1.SetText(std::to_string(MyYear));
            m_lock = false;
            List1.SetEnabled(false);
            return;
        }
        MyYear = static_cast<std::int16_t>(std::atoi(text.c_str()));
        List1.SetEnabled(true);
        ListClick();
    };
    TextNum.OnChange = [this] {
        const std::string text = TextNum.Text();
        if (IsWholeNumber(text)) MyNum = static_cast<std::int16_t>(std::atoi(text.c_str()));
    };
}

void FrmDays::Form_Load() {
    PromptResult = 0;
    try {
        const std::string code = vb::UCase(vb::Trim(Period));
        Msg.SetCaption(desk::PeriodMessage(code));
        m_lock = true;
        MyYear = static_cast<std::int16_t>(CurrentYear());
        Text1.SetText(std::to_string(MyYear));
        List1.Clear();
        for (const std::string& item : desk::PeriodItems(code))
            List1.AddItem(item);
        List1.SetVisible(List1.ListCount() > 0);
        if (List1.ListCount() > 0)
            List1.SetListIndex(desk::PeriodHasCalendar(code) ? vb::Month(vb::Today()) - 1 : 0);
        // Weekly and daily issues take their day in the number box.
        const bool number = code == "V" || desk::PeriodHasCalendar(code);
        LabelNum.SetCaption(code == "V" ? "Numero" : "Giorno");
        LabelNum.SetVisible(number);
        TextNum.SetVisible(number);
        TextNum.SetText(code == "V" ? std::to_string(MyNum) : std::to_string(vb::Day(vb::Today())));
        m_lock = false;
    } catch (...) {
        m_lock = false;
        ErrSaveCurrent("Load");
        m_failed = true;
        ShowError();
        PromptResult = 0;
    }
}

void FrmDays::ListClick() {
    if (m_lock || !List1.Visible()) return;
    const std::string code = vb::UCase(vb::Trim(Period));
    const double today = vb::Today();
    int position = List1.ListIndex();
    int year = MyYear;
    if (!desk::PeriodHasCalendar(code) &&
        desk::HoldBackChoice(code, position, year, vb::Year(today), vb::Month(today),
                             vb::Day(today))) {
        m_lock = true;
        Text1.SetText(std::to_string(year));
        List1.SetListIndex(position);
        m_lock = false;
        MyYear = static_cast<std::int16_t>(year);
    }
}

void FrmDays::Form_KeyDown(int& keyCode, int) {
    if (keyCode == 13) {
        keyCode = 0;
        Confirm();
    } else if (keyCode == 27) {
        keyCode = 0;
        PromptResult = 0;
        Hide();
    }
}

void FrmDays::Confirm() {
    if (m_failed) {
        Hide();
        return;
    }
    const std::string code = vb::UCase(vb::Trim(Period));
    if (!desk::YearAccepted(Text1.Text(), CurrentYear())) {
        Beep();
        ShowMessage("Anno non valido", mb::Critical);
        PromptResult = 0;
        return;
    }
    MyYear = static_cast<std::int16_t>(std::atoi(Text1.Text().c_str()));
    const int position = List1.ListIndex() < 0 ? 0 : List1.ListIndex();
    int month = 1, day = 1, typed = 0;
    if (desk::PeriodHasCalendar(code)) {
        month = position + 1;
        day = std::atoi(TextNum.Text().c_str());
        const double chosen = vb::DateSerial(MyYear, month, day);
        if (day < 1 || day > desk::DaysInMonth(MyYear, month) || chosen > vb::Today()) {
            Beep();
            ShowMessage("Data non valida", mb::Critical);
            return;
        }
        MyDate = chosen;
    } else if (code == "V") {
        typed = std::atoi(TextNum.Text().c_str());
        if (typed == 0) {
            Beep();
            ShowMessage("Numero volume non valido", mb::Critical);
            PromptResult = 0;
            return;
        }
    }
    MyNum = static_cast<std::int16_t>(desk::IssueNumber(code, position, MyYear, month, day, typed));
    PromptResult = 1;
    Hide();
}

} // namespace kora
