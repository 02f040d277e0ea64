/*
 * Turns a periodicity code and a date or list position into what the issue picker shows and the
 * number it returns. PeriodItems and PeriodMessage pass the code through CheckPeriod and raise on
 * an unknown one; the other functions do not check and fall to their last return. List positions
 * count from 0 while issue numbers count from 1. The calendar helpers work by arithmetic alone,
 * and the code keeps no state between calls.
 */
#include "circulation/desk/SerialPeriods.h"

#include "circulation/engine/LoanCodes.h"
#include "common/DateTexts.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora::desk {

namespace {

std::string Code(const std::string& code) {
    return vb::UCase(vb::Trim(code));
}

bool Leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DayOfYear(int year, int month, int day) {
    int n = day;
    for (int m = 1; m < month; ++m)
        n += DaysInMonth(year, m);
    return n;
}

// Monday 0 .. Sunday 6 (Zeller's congruence on the Gregorian calendar).
int WeekdayFromMonday(int year, int month, int day) {
    // The congruence counts January and February as months 13 and 14 of the year before, which
    // puts the leap day at the end of the counted year.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    const int k = year % 100;
    const int j = year / 100;
    // For 1 January 2024 month is 13 and year 2023, so the sum is 1 + 36 + 23 + 5 + 5 + 100 = 170
    // and h is 2; the next line turns that into 0, a Monday.
    const int h = (day + 13 * (month + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7; // 0 Saturday
    return (h + 5) % 7;
}

int CeilDiv(int a, int b) {
    // Rounds up for a positive b and an a of zero or more: month 7 in quarters gives (7 + 2) / 3 =
    // 3.
    return (a + b - 1) / b;
}

} // namespace

void CheckPeriod(const std::string& code) {
    const std::string c = Code(code);
    // The length test is needed because find also matches runs of letters: "SD" lies within the
    // string but is no code.
    if (c.empty() || (c.size() == 1 && std::string("ASDTBMQEGV").find(c) != std::string::npos))
        return;
    vb::Raise(32000, "SetPeriod", "Periodicit\xE0 " + code + " non supportata");
}

std::vector<std::string> PeriodItems(const std::string& code) {
    CheckPeriod(code);
    const std::string c = Code(code);
    std::vector<std::string> items;
    int count = 0;
    if (c == "S") count = 2;
    if (c == "D") count = 3;
    if (c == "T") count = 4;
    if (c == "B") count = 6;
    if (c == "M") count = 12;
    if (c == "Q") count = 24;
    for (int n = 1; n <= count; ++n)
        items.push_back(PeriodLabel(c, std::to_string(n)));
    if (c == "E" || c == "G")
        for (int m = 1; m <= 12; ++m)
            items.push_back(MonthName(m));
    return items;
}

std::string PeriodMessage(const std::string& code) {
    CheckPeriod(code);
    const std::string c = Code(code);
    const std::string tail =
        " utilizzando il mouse, quindi premere Invio per confermare o Esc per annullare";
    if (c.empty() || c == "A")
        return "Indicare l'Anno per il Seriale richiesto, quindi premere Invio per confermare o "
               "Esc "
               "per annullare";
    if (c == "S") return "Scegliere Anno e Semestre per il Seriale richiesto" + tail;
    if (c == "D") return "Scegliere Anno e Quadrimestre per il Seriale richiesto" + tail;
    if (c == "T") return "Scegliere Anno e Trimestre per il Seriale richiesto" + tail;
    if (c == "B") return "Scegliere Anno e Bimestre per il Seriale richiesto" + tail;
    if (c == "M") return "Scegliere Anno e Mese per il Mensile richiesto" + tail;
    if (c == "Q")
        return "Scegliere Anno e Quindicina del Mese per il Quindicinale richiesto" + tail;
    if (c == "E") return "Scegliere Anno, Mese e Giorno di uscita del Settimanale richiesto" + tail;
    if (c == "G") return "Scegliere Anno, Mese e Giorno di uscita del Quotidiano richiesto" + tail;
    // Only "V" gets here, as CheckPeriod has refused unknown codes and the lines above answer the
    // rest.
    return "Scegliere il Numero del Volume o del Fascicolo per il Seriale richiesto" + tail;
}

bool PeriodHasCalendar(const std::string& code) {
    const std::string c = Code(code);
    return c == "E" || c == "G";
}

int CurrentPeriodIndex(const std::string& code, int month, int day) {
    const std::string c = Code(code);
    if (c == "S") return CeilDiv(month, 6) - 1;
    if (c == "D") return CeilDiv(month, 4) - 1;
    if (c == "T") return CeilDiv(month, 3) - 1;
    if (c == "B") return CeilDiv(month, 2) - 1;
    if (c == "M") return month - 1;
    // Two positions a month, the second from day 16: 20 March gives 6 - 2 + 1 = 5, and 31 December
    // gives 23, the last of the 24 items.
    if (c == "Q") return 2 * month - 2 + (day > 15 ? 1 : 0);
    return -1;
}

bool HoldBackChoice(const std::string& code, int& position, int& year, int todayYear,
                    int todayMonth, int todayDay) {
    const int current = CurrentPeriodIndex(code, todayMonth, todayDay);
    // A current index of -1 means the code has no list of periods, so nothing is held back. For a
    // monthly in May the index is 4: position 7 of this year becomes 4, while position 7 of last
    // year stays.
    if (current < 0 || position <= current || year < todayYear) return false;
    year = todayYear;
    position = current;
    return true;
}

bool YearAccepted(const std::string& text, int currentYear) {
    if (text.size() <= 3) return false;
    // std::stoi stops at the first character that is no digit, so without this loop "2024x" would
    // pass as 2024.
    for (char ch : text)
        if (ch < '0' || ch > '9') return false;
    const int year = std::stoi(text);
    return year >= 1000 && year <= currentYear;
}

int IssueNumber(const std::string& code, int position, int year, int month, int day,
                int typedNumber) {
    const std::string c = Code(code);
    if (c.empty() || c == "A") return 0;
    if (c == "V") return typedNumber;
    // Weeks are blocks of seven days from 1 January, whatever the weekday: 1 February is day 32
    // and gives (32 + 6) / 7 = 5.
    if (c == "E") return CeilDiv(DayOfYear(year, month, day), 7);
    if (c == "G") return DayOfYear(year, month, day);
    return position + 1;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && Leap(year)) return 29;
    return days[(month - 1) % 12];
}

std::array<int, 42> MonthCells(int year, int month) {
    std::array<int, 42> cells{};
    const int first = WeekdayFromMonday(year, month, 1);
    const int length = DaysInMonth(year, month);
    for (int d = 1; d <= length; ++d)
        cells[static_cast<std::size_t>(first + d - 1)] = d;
    return cells;
}

} // namespace kora::desk
