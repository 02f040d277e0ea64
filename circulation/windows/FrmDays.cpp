/*
 * Lets the operator pick a year and a period entry and turns them into one issue number. Form_Load
 * fills the controls from Period and MyNum, so both are set before the show; after that the
 * control events keep MyYear, MyNum and MyDate current. Confirm checks the whole choice again and
 * is the one place that sets PromptResult to 1. The year, list and grid handlers return at once
 * while m_lock is set, which lets the code change those controls without re-entering them.
 */
#include "circulation/windows/FrmDays.h"

#include "circulation/desk/SerialPeriods.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace kora {

namespace {

int CurrentYear() {
    return vb::Year(vb::Today());
}

// Accepts digits only: an empty text, a sign or a blank gives false, so atoi on an accepted text
// is never negative.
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
    GridHeader.SetFixedRows(0);
    GridHeader.SetFixedCols(0);
    GridHeader.SetRows(1);
    GridHeader.SetCols(8);
    Grid1.SetFixedRows(0);
    Grid1.SetFixedCols(0);
    Grid1.SetRows(6);
    Grid1.SetCols(7);
    const char* initials[] = {"L", "M", "M", "G", "V", "S", "D"};
    // The header has an eighth column of width 0; it gets no text, as initials holds seven
    // entries.
    for (int c = 0; c < 8; ++c) {
        GridHeader.SetColWidth(c, c < 7 ? 600 : 0);
        if (c < 7) GridHeader.SetTextMatrix(0, c, std::string("    ") + initials[c]);
    }
    for (int c = 0; c < 7; ++c)
        Grid1.SetColWidth(c, 600);
    GridHeader.Move(270, 104, 7 * 40 + 4, 24);
    Grid1.Move(270, 128, 7 * 40 + 4, 6 * 28 + 4);
    GridHeader.SetEnabled(false);
    LabelDate.Move(8, 306, 250, 14);
    for (forms::Control* c : std::initializer_list<forms::Control*>{&GridHeader, &Grid1})
        c->SetVisible(false);
    Grid1.OnRowColChange = [this] { DayCellChanged(); };
    List1.OnClick = [this] { ListClick(); };
    List1.OnDblClick = [this] { Confirm(); };
    Text1.OnChange = [this] {
        if (m_lock) return;
        const std::string text = Text1.Text();
        // A year still being typed changes nothing; MyYear keeps its last value until four
        // characters are there.
        if (text.size() < 4) return;
        // Texts such as "19a5" or "0999" are refused: the last good year comes back under the
        // lock, and the list stays disabled until a later edit gives an accepted year.
        if (!IsWholeNumber(text) || std::atoi(text.c_str()) < 1000) {
            Beep();
            m_lock = true;
            Text1.SetText(std::to_string(MyYear));
            m_lock = false;
            List1.SetEnabled(false);
            return;
        }
        // Text1 takes four characters at most, so the highest value, 9999, fits the 16 bits.
        MyYear = static_cast<std::int16_t>(std::atoi(text.c_str()));
        List1.SetEnabled(true);
        ListClick();
    };
    TextNum.OnChange = [this] {
        const std::string text = TextNum.Text();
        // Text with anything but digits leaves MyNum alone. Confirm reads the box itself and then
        // replaces MyNum with the computed issue number.
        if (IsWholeNumber(text)) MyNum = static_cast<std::int16_t>(std::atoi(text.c_str()));
    };
}

void FrmDays::Form_Load() {
    PromptResult = 0;
    try {
        const std::string code = vb::UCase(vb::Trim(Period));
        Msg.SetCaption(desk::PeriodMessage(code));
        // Held while the controls are filled, so that no handler works on a new year with an old
        // list.
        m_lock = true;
        MyYear = static_cast<std::int16_t>(CurrentYear());
        Text1.SetText(std::to_string(MyYear));
        List1.Clear();
        for (const std::string& item : desk::PeriodItems(code))
            List1.AddItem(item);
        List1.SetVisible(List1.ListCount() > 0);
        // Calendar codes list the months, so March is index 2 and the current month is
        // preselected; other lists open on their first entry.
        if (List1.ListCount() > 0)
            List1.SetListIndex(desk::PeriodHasCalendar(code) ? vb::Month(vb::Today()) - 1 : 0);
        // A volume number is typed; weekly and daily issues take their day
        // in the calendar, which opens on today.
        const bool calendar = desk::PeriodHasCalendar(code);
        LabelNum.SetCaption("Numero");
        LabelNum.SetVisible(code == "V");
        TextNum.SetVisible(code == "V");
        TextNum.SetText(std::to_string(MyNum));
        GridHeader.SetVisible(calendar);
        // Must come before FillCalendar, because DayCellChanged ignores a hidden grid and would
        // leave the date label unset.
        Grid1.SetVisible(calendar);
        MyDate = calendar ? vb::Today() : 0;
        m_lock = false;
        if (calendar) FillCalendar();
    } catch (...) {
        m_lock = false;
        ErrSaveCurrent("Load");
        // From here on Confirm only closes the window, and PromptResult stays 0.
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
    // When the call returns true, position and year as it leaves them go back into the controls.
    // MyYear is then set by hand, because the lock keeps the Text1 handler out.
    if (!desk::PeriodHasCalendar(code) &&
        desk::HoldBackChoice(code, position, year, vb::Year(today), vb::Month(today),
                             vb::Day(today))) {
        m_lock = true;
        Text1.SetText(std::to_string(year));
        List1.SetListIndex(position);
        m_lock = false;
        MyYear = static_cast<std::int16_t>(year);
    }
    FillCalendar();
}

// Rebuilds the grid for MyYear and the month chosen in the list. It sets MyDate to the same day in
// that month and selects its cell.
void FrmDays::FillCalendar() {
    const std::string code = vb::UCase(vb::Trim(Period));
    if (!desk::PeriodHasCalendar(code)) return;
    if (MyYear <= 0) {
        LabelDate.SetCaption("");
        return;
    }
    const double today = vb::Today();
    const int month = std::max(0, List1.ListIndex()) + 1;
    // The day is cut to the month's length: from 31 January, choosing April gives 30. MyDate then
    // holds the 30th, so going on to May stays on 30.
    const int day = std::min(MyDate > 0 ? vb::Day(MyDate) : 1, desk::DaysInMonth(MyYear, month));
    const double date = vb::DateSerial(MyYear, month, day);
    if (date > today) {
        // Issues not yet out: back to today.
        MyDate = today;
        m_lock = true;
        MyYear = static_cast<std::int16_t>(vb::Year(today));
        Text1.SetText(std::to_string(MyYear));
        List1.SetListIndex(vb::Month(today) - 1);
        m_lock = false;
        // The second pass works on today's own year, month and day, which is not later than today,
        // so the recursion ends there.
        FillCalendar();
        return;
    }
    MyDate = date;
    // Counts the blank cells before the 1st: 0 when the month starts on Monday, 6 when it starts
    // on Sunday.
    const int first = vb::Weekday(vb::DateSerial(MyYear, month, 1), vb::vbMonday) - 1;
    const int length = desk::DaysInMonth(MyYear, month);
    m_lock = true;
    // Six weeks of seven cells hold any month: 6 blanks and 31 days take 37 of the 42. With first
    // = 2, cell 0 gives d = -1 and stays blank, and cell 2 gives day 1.
    for (int i = 0; i < 42; ++i) {
        const int d = i - first + 1;
        Grid1.SetTextMatrix(i / 7, i % 7,
                            d >= 1 && d <= length ? (d < 10 ? "     " : "    ") + std::to_string(d)
                                                  : std::string());
    }
    // With first = 2, day 15 is cell 16, which is row 2, column 2.
    const int at = first + day - 1;
    Grid1.SetRow(at / 7);
    Grid1.SetCol(at % 7);
    m_lock = false;
    // The cell was selected under the lock, so the handler is called directly to record it as the
    // last accepted one and to write the label.
    DayCellChanged();
}

void FrmDays::DayCellChanged() {
    if (m_lock || !Grid1.Visible() || MyYear <= 0) return;
    const double today = vb::Today();
    const std::string text = vb::Trim(Grid1.TextMatrix(Grid1.Row(), Grid1.Col()));
    const int month = std::max(0, List1.ListIndex()) + 1;
    const double date = text.empty() ? 0 : vb::DateSerial(MyYear, month, std::atoi(text.c_str()));
    if (text.empty() || date > today) {
        // A blank cell or a day not yet come: the last day accepted stays.
        m_lock = true;
        // Row and column change one after the other; the lock keeps the half-moved position from
        // being taken as a choice.
        Grid1.SetRow(m_lastRow);
        Grid1.SetCol(m_lastCol);
        m_lock = false;
        return;
    }
    MyDate = date;
    m_lastRow = Grid1.Row();
    m_lastCol = Grid1.Col();
    LabelDate.SetCaption(std::to_string(vb::Day(date)) + "/" + std::to_string(month) + "/" +
                         std::to_string(MyYear));
}

// Enter confirms and Escape cancels whichever control has the focus, since KeyPreview shows keys
// to the form first. Setting the code to 0 keeps the key from reaching that control.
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

// Refused input leaves the window open for correction; only a complete choice, or a failed load,
// hides it.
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
    // With nothing selected, the first entry counts as chosen.
    const int position = List1.ListIndex() < 0 ? 0 : List1.ListIndex();
    int month = 1, day = 1, typed = 0;
    if (desk::PeriodHasCalendar(code)) {
        month = position + 1;
        day = MyDate > 0 ? vb::Day(MyDate) : 0;
        // A missing date has day 0; it is raised to 1 just to build a real date, and the test on
        // day below still refuses it.
        const double chosen = vb::DateSerial(MyYear, month, std::max(day, 1));
        // MyDate must also belong to the year and month on display: 15 March with May selected in
        // the list is refused.
        if (day < 1 || day > desk::DaysInMonth(MyYear, month) || chosen > vb::Today() ||
            vb::Month(MyDate) != month || vb::Year(MyDate) != MyYear) {
            Beep();
            ShowMessage("Data non valida", mb::Critical);
            return;
        }
        MyDate = chosen;
    } else if (code == "V") {
        typed = std::atoi(TextNum.Text().c_str());
        // atoi gives 0 for an empty or non-numeric text, so this one test covers those as well as
        // a typed 0.
        if (typed == 0) {
            Beep();
            ShowMessage("Numero volume non valido", mb::Critical);
            PromptResult = 0;
            return;
        }
    }
    // Month and day are still 1 for codes without a calendar, and typed is still 0 for codes other
    // than "V".
    MyNum = static_cast<std::int16_t>(desk::IssueNumber(code, position, MyYear, month, day, typed));
    PromptResult = 1;
    Hide();
}

} // namespace kora
