/*
 * Turns loosely typed dates and times into canonical texts and does calendar arithmetic on the
 * runtime's date numbers, in which whole units are days and the fraction is the time. FormatDate
 * is the centre: it splits off the time, settles the year, and formats the result after a last
 * check that it reads as a date. NormDate feeds it variants, and CompareDates and NextOpenDay pass
 * through NormDate, so they share its rules. The week functions build on DayOfYear, which adds up
 * DaysInMonth.
 */
#include "common/DateTexts.h"

#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"

#include <cmath>

namespace kora {

namespace {

bool ReadsAsDate(const std::string& text, double& date) {
    return !text.empty() && vb::ParseDate(text, date);
}

bool ReadsAsDate(const std::string& text) {
    double date = 0;
    return ReadsAsDate(text, date);
}

std::string FormatValue(double date, const char* pattern) {
    return vb::Format(vb::Variant(vb::Date{date}), pattern);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A value equal to its own time part has no day part, so the text held only a time.
bool IsBareTime(const std::string& text) {
    double date = 0;
    return ReadsAsDate(text, date) && vb::TimePartOnly(date) == date;
}

// The last four characters of t, read from the end: the digits after the
// first other character are the year. One digit is no year; two follow the
// runtime's century rule; three get a leading 1.
bool FixTrailingYear(std::string& t) {
    std::size_t digits = 0;
    while (digits < 4 && digits < t.size() && IsDigit(t[t.size() - 1 - digits]))
        ++digits;
    if (digits >= 4 || digits == t.size()) return true;
    std::string year = t.substr(t.size() - digits);
    std::string head = t.substr(0, t.size() - digits);
    switch (digits) {
    case 1:
    case 0:
        return false;
    case 2:
        // The year is all digits here, so stoi cannot fail: "05/03/24" becomes "05/03/2024" and
        // "05/03/30" becomes "05/03/1930".
        t = head + (std::stoi(year) < 30 ? "20" : "19") + year;
        return true;
    case 3:
        t = head + "1" + year;
        return true;
    default:
        return true;
    }
}

} // namespace

std::string FormatDate(const std::string& text, bool throughDateValue) {
    std::string t = vb::Trim(text);
    if (t.empty()) return {};
    std::string timePart;
    if (!ReadsAsDate(t)) {
        // Digits typed without separators: DDMM, DDMMYY, DDMMYYYY. One or two
        // digits are no date.
        if (!IsNumberText(t) || t.size() < 3) return {};
        bool six = t.size() >= 6;
        t.insert(2, "/");
        // Position 5 counts the slash just inserted: "050324" becomes "05/0324", then "05/03/24".
        if (six) t.insert(5, "/");
        if (!ReadsAsDate(t)) return {};
    }
    // The time has to be taken first, because the next line cuts t down to its first word. Words
    // after the second are dropped.
    timePart = TokenAt(t, " ", 2);
    t = TokenAt(t, " ", 1);
    // A time in the first word replaces whatever the second word held, and no date remains.
    if (IsBareTime(t)) {
        timePart = t;
        t.clear();
    }
    if (!t.empty()) {
        double date = 0;
        if (!ReadsAsDate(t, date)) return {};
        // A short text keeps its year as typed instead of taking it from the date value. "5/3/24",
        // read day first, is rebuilt as "05/03/24", and FixTrailingYear then makes the year 2024.
        if (!throughDateValue && t.size() < 10) {
            auto slash = t.rfind('/');
            std::string yearText =
                slash == std::string::npos ? FormatValue(date, "yy") : t.substr(slash + 1);
            std::string rebuilt =
                FormatValue(date, "dd") + "/" + FormatValue(date, "mm") + "/" + yearText;
            double rebuiltDate = 0;
            if (!ReadsAsDate(rebuilt, rebuiltDate)) return {};
            t = FormatValue(rebuiltDate, yearText.size() == 4 ? "dd/mm/yyyy" : "dd/mm/yy");
        } else {
            t = FormatValue(date, "dd/mm/yyyy");
        }
        if (!FixTrailingYear(t)) return {};
        // The time is joined on only after the year is settled, since FixTrailingYear looks at the
        // last characters of the text. A second word that is no time is left out.
        if (!timePart.empty() && IsBareTime(timePart)) t += " " + timePart;
    }
    if (t.empty()) t = timePart;
    double value = 0;
    if (!ReadsAsDate(t, value)) return {};
    if (IsBareTime(t)) return FormatValue(value, "hh.nn.ss");
    // The space decides whether a time is shown, not its value, so a midnight that was typed still
    // appears as 00.00.00.
    if (t.find(' ') != std::string::npos) return FormatValue(value, "dd/mm/yyyy hh.nn.ss");
    return FormatValue(value, "dd/mm/yyyy");
}

std::string NormDate(const vb::Variant& value) {
    if (value.IsNull() || value.IsEmpty()) return {};
    return FormatDate(value.ToString(), true);
}

int CompareDates(const vb::Variant& a, const vb::Variant& b) {
    auto isEmpty = [](const vb::Variant& v) {
        return v.IsEmpty() || v.IsNull() || (v.IsString() && v.ToString().empty());
    };
    // Null, Empty and "" all count as the same missing date.
    if (isEmpty(a) && isEmpty(b)) return 0;
    if (!a.IsNull() && !b.IsNull() && a.SameAs(b)) return 0;
    // Identical texts are equal before any conversion, even when they are no dates.
    if (a.IsString() && b.IsString() && a.ToString() == b.ToString()) return 0;
    if (isEmpty(b)) return 1;
    if (isEmpty(a)) return 2;
    // Both sides are brought to canonical text first, so different spellings of one date compare
    // equal.
    double x = vb::CDate(vb::Variant(NormDate(a)));
    double y = vb::CDate(vb::Variant(NormDate(b)));
    if (x == y) return 0;
    return x > y ? 1 : 2;
}

std::string NextOpenDay(const std::string& text, std::int16_t saturdayOpen) {
    if (text.empty()) return {};
    // The time of day is dropped, so the result is a plain date.
    double d = std::floor(vb::CDate(vb::Variant(text)));
    // The weekday tested is that of the following day. From a Friday with Saturday closed the step
    // is 3 days, to Monday; from a Saturday it is 2, also to Monday.
    int weekday = vb::Weekday(d + 1);
    double next = d + 1;
    if (weekday == vb::vbSunday)
        next = d + 2;
    else if (weekday == vb::vbSaturday && saturdayOpen == 0)
        next = d + 3;
    return NormDate(vb::Variant(vb::Date{next}));
}

bool IsTimeOnly(const vb::Variant& value) {
    if (!vb::IsDate(value)) return false;
    double date = vb::CDate(value);
    return vb::TimePartOnly(date) == date;
}

vb::Variant DateOrEmpty(const std::string& text) {
    double date = 0;
    if (!ReadsAsDate(text, date)) return vb::Variant();
    return vb::Variant(vb::Date{date});
}

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInYear(int year) {
    return IsLeapYear(year) ? 366 : 365;
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Checked before the table is read, as month - 1 is its index.
    if (month < 1 || month > 12) vb::Raise(9);
    if (month == 2 && IsLeapYear(year)) return 29;
    return days[month - 1];
}

// Full months before the date plus its day: 5 March 2024 gives 31 + 29 + 5 = 65.
int DayOfYear(double date) {
    int year = vb::Year(date);
    int month = vb::Month(date);
    int total = 0;
    for (int m = 1; m < month; ++m)
        total += DaysInMonth(year, m);
    return total + vb::Day(date);
}

// Weeks are blocks of seven days counted from 1 January, whatever its weekday: day 7 is in week 1,
// day 8 in week 2.
int WeekOfYear(double date) {
    int day = DayOfYear(date);
    return day / 7 + (day % 7 ? 1 : 0);
}

int WeekOfMonth(double date) {
    // In January the day before the first belongs to the previous year and its week 53, so the
    // difference below would not work.
    if (vb::Month(date) == 1) return WeekOfYear(date);
    double firstOfMonth = vb::DateSerial(vb::Year(date), vb::Month(date), 1);
    return WeekOfYear(date) - WeekOfYear(firstOfMonth - 1) + 1;
}

double DateOfYearDay(int year, int n) {
    return vb::DateSerial(year, 1, 1) + n - 1;
}

// Gives the last day of the week's seven-day block: week 1 is 7 January.
double DateOfWeek(int year, int week) {
    return DateOfYearDay(year, week * 7);
}

int WeekOfMonthOfWeek(int year, int week) {
    return WeekOfMonth(DateOfWeek(year, week));
}

int MonthOfYearDay(int year, int n) {
    int total = 0;
    for (int month = 1; month <= 12; ++month) {
        total += DaysInMonth(year, month);
        if (total > n) return month;
    }
    return 13;
}

// Day and month are not padded, so this is not the canonical form: 5 March 2024 gives "5/3/2024".
std::string TodayText() {
    double today = vb::Today();
    return std::to_string(vb::Day(today)) + "/" + std::to_string(vb::Month(today)) + "/" +
           std::to_string(vb::Year(today));
}

std::string DayName(int n) {
    static const char* namesUtf8[8] = {"Domenica", "Lunedì",  "Martedì", "Mercoledì",
                                       "Giovedì",  "Venerdì", "Sabato",  "Domenica"};
    if (n < 1 || n > 8) vb::Raise(9);
    // The names are UTF-8 literals with accented letters, hence the conversion to the ANSI code
    // page.
    return vb::Ansi(namesUtf8[n - 1]);
}

// 8 falls under "Tutti i giorni" here, although DayName accepts it as Sunday.
std::string DayNameOrAll(int n) {
    if (n < 1 || n > 7) return "Tutti i giorni";
    return DayName(n);
}

std::string MonthName(int n) {
    static const char* names[12] = {"Gennaio",   "Febbraio", "Marzo",    "Aprile",
                                    "Maggio",    "Giugno",   "Luglio",   "Agosto",
                                    "Settembre", "Ottobre",  "Novembre", "Dicembre"};
    if (n < 1 || n > 12) vb::Raise(9);
    return names[n - 1];
}

} // namespace kora
