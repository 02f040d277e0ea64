/*
 * Implements the runtime's date functions on OLE dates, Doubles counting days from 30/12/1899.
 * Most calculations first turn a date into whole seconds on a straight time line with
 * LinearSeconds, work on integer days and seconds, and go back through LinearToOle. Reading a text
 * runs from Tokenize to ParseDateTokens, which uses ResolveDate for the day and ParseTime for the
 * time; ParseDate joins the two. The current time comes from the clock in force, and Italian
 * settings fill in the defaults for weeks.
 */
#include "platform/vb/DateTime.h"

#include "platform/vb/Ansi.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <vector>

namespace vb {

namespace {

// Days from 1/1/1970 of a proleptic Gregorian date (after H. Hinnant).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day is its last day and the month lengths follow
    // one formula. January and February therefore belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero, so a negative year is shifted first to land in the right
    // 400-year era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days. For 1/3/2000 era is 5 and doe is 0, which gives 730485 - 719468 =
    // 11017.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year and the same shift of 719468 days.
void CivilFromDays(std::int64_t z, std::int32_t& year, std::int32_t& month, std::int32_t& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing, so the last day of a leap year
    // does not spill into the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<std::int32_t>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted in the year before, so they get it back here.
    year = static_cast<std::int32_t>(y + (month <= 2));
}

// OLE day 0, 30/12/1899, counted from 1/1/1970.
constexpr std::int64_t OleEpochOffset = -25569;

bool IsLeap(std::int32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1..12, as it indexes the table unchecked; callers make sure of that first.
std::int32_t DaysInMonth(std::int32_t y, std::int32_t m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// OLE dates store negative days with a positive time part; the linear value
// is the true position on the time line, in days.
double OleToLinear(double ole) {
    if (ole >= 0) return ole;
    double day = std::trunc(ole);
    // -1.25 is 06:00 on 29/12/1899: the day is -1 and the fraction counts forward, so the linear
    // value is -0.75.
    return day - (ole - day); // day + |fraction|
}

double LinearToOle(double linear) {
    if (linear >= 0) return linear;
    // Floor finds the midnight before the moment: -0.75 lies 0.25 after day -1, which is stored as
    // -1.25.
    double day = std::floor(linear);
    double time = linear - day;
    if (time == 0) return day;
    return day - time;
}

// For computed results, which raise 5 when out of range; LinearSeconds raises 6 for a date it is
// given.
void CheckRange(double ole) {
    if (!DateInRange(ole)) Raise(5);
}

// Whole seconds of the time line, rounded as the runtime rounds for display.
// A value outside the date range (or NaN) is an overflow, as when the runtime
// turns such a number into a date; it would otherwise give garbage parts.
std::int64_t LinearSeconds(double ole) {
    if (!DateInRange(ole)) Raise(6);
    // A time within half a second of midnight rounds into the next day. Day and time parts both
    // start from this number, so they always agree on it.
    return std::llround(OleToLinear(ole) * 86400.0);
}

// Rounds down where plain division would round towards zero: second -1 belongs to day -1, not to
// day 0. The divisors used here are positive.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t DayNumber(double ole) {
    return FloorDiv(LinearSeconds(ole), 86400);
}

std::int32_t WeekdayOfDay(std::int64_t day, int firstDayOfWeek) {
    if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbMonday; // Italian settings
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7) Raise(5);
    // Day 0 was a Saturday, so (0 + 6) % 7 + 1 gives 7, counted from Sunday as 1. The second
    // modulo keeps days before 1899 from giving a negative number.
    std::int32_t sundayBased = static_cast<std::int32_t>(((day + 6) % 7 + 7) % 7) + 1;
    // Renumbers the day so that the chosen first day becomes 1; with a week from Monday, Saturday
    // is 6.
    return (sundayBased - firstDayOfWeek + 7) % 7 + 1;
}

// The seconds may be negative or exceed one day; they are simply added on the time line.
double FromDayAndSeconds(std::int64_t day, std::int64_t seconds) {
    return LinearToOle(static_cast<double>(day) + static_cast<double>(seconds) / 86400.0);
}

// These names are UTF-8 and must pass through Ansi before they meet program text.
const char* const MonthNamesUtf8[] = {"gennaio",   "febbraio", "marzo",    "aprile",
                                      "maggio",    "giugno",   "luglio",   "agosto",
                                      "settembre", "ottobre",  "novembre", "dicembre"};
// Sunday comes first, so index 0 matches weekday 1 of a week that starts on Sunday.
const char* const DayNamesUtf8[] = {"domenica", "lunedì",  "martedì", "mercoledì",
                                    "giovedì",  "venerdì", "sabato"};
const char* const EnglishMonths[] = {"january",   "february", "march",    "april",
                                     "may",       "june",     "july",     "august",
                                     "september", "october",  "november", "december"};

// 29 becomes 2029 and 30 becomes 1930; negative years and years from 100 on stay as they are.
std::int32_t TwoDigitYear(std::int32_t year) {
    if (year >= 0 && year < 30) return 2000 + year;
    if (year >= 30 && year < 100) return 1900 + year;
    return year;
}

} // namespace

bool DateInRange(double date) {
    if (!std::isfinite(date)) return false;
    // The comparison needs the linear value, since negative OLE dates do not run in time order
    // within a day.
    double linear = OleToLinear(date);
    return linear >= MinDate && linear < 2958466.0; // up to 31/12/9999 23.59.59
}

double Now() {
    return CurrentClock().Now();
}
// Today, Time and Timer each read the clock anew. A caller that needs a matching day and time
// should take Now once and split it.
double Today() {
    return DatePartOnly(Now());
}
double Time() {
    return TimePartOnly(Now());
}
// Counted in whole seconds, because TimePartOnly rounds the fraction of a second away.
double Timer() {
    return TimePartOnly(Now()) * 86400.0;
}

// Takes the year literally, without the two-digit rule, and reports a wrong date by returning
// false instead of raising. ResolveDate relies on this to try one field order after another; date
// is unchanged on failure.
bool DateFromParts(std::int32_t year, std::int32_t month, std::int32_t day, double& date) {
    // The month is tested before DaysInMonth uses it as an index.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // Subtracting the negative offset moves the count to the OLE epoch: 21/12/2026 is 20808 +
    // 25569 = 46377.
    date = static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        OleEpochOffset);
    return true;
}

void PartsFromDate(double date, std::int32_t& year, std::int32_t& month, std::int32_t& day,
                   std::int32_t& hour, std::int32_t& minute, std::int32_t& second) {
    std::int64_t seconds = LinearSeconds(date);
    std::int64_t dayNumber = FloorDiv(seconds, 86400);
    // Never negative, thanks to the floor division: -1.25 is second -64800, hence day -1 with
    // 21600 seconds left, 06:00 on 29/12/1899.
    std::int64_t rest = seconds - dayNumber * 86400;
    CivilFromDays(dayNumber + OleEpochOffset, year, month, day);
    hour = static_cast<std::int32_t>(rest / 3600);
    minute = static_cast<std::int32_t>(rest / 60 % 60);
    second = static_cast<std::int32_t>(rest % 60);
}

double DatePartOnly(double date) {
    return static_cast<double>(DayNumber(date));
}

// The result is a positive fraction below 1 or 0, for dates before 1899 too.
double TimePartOnly(double date) {
    std::int64_t seconds = LinearSeconds(date);
    return static_cast<double>(seconds - FloorDiv(seconds, 86400) * 86400) / 86400.0;
}

// Month and day may lie outside their usual ranges and carry over. DateSerial(2026, 14, 0) moves
// to February 2027 and steps back one day from the 1st, giving 31/1/2027.
double DateSerial(std::int32_t year, std::int32_t month, std::int32_t day) {
    std::int64_t y = TwoDigitYear(year);
    std::int64_t m = static_cast<std::int64_t>(month) - 1;
    // The year must take its carry before the next line reduces m. Month 0 gives m = -1, so the
    // year drops by one and m becomes 11, December.
    y += FloorDiv(m, 12);
    m -= FloorDiv(m, 12) * 12;
    if (y < 100 || y > 9999) Raise(5);
    double date = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m + 1), 1) -
                                      OleEpochOffset + (static_cast<std::int64_t>(day) - 1));
    // The year was in range, but a large day count can still carry the date out of it.
    CheckRange(date);
    return date;
}

double TimeSerial(std::int32_t hour, std::int32_t minute, std::int32_t second) {
    // Summed in 64 bits so that large arguments do not overflow. Parts may be negative or too
    // large: 12 hours and -15 minutes give 42300 seconds, 11:45, and 25 hours run into day 1.
    std::int64_t total =
        static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second;
    double date = LinearToOle(static_cast<double>(total) / 86400.0);
    CheckRange(date);
    return date;
}

std::int32_t Weekday(double date, int firstDayOfWeek) {
    return WeekdayOfDay(DayNumber(date), firstDayOfWeek);
}

// This and the five functions after it take one field from PartsFromDate, so they share its
// rounding to the second: 23:59:59.6 has the hour 0 and the day after.
std::int32_t Year(double date) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    return y;
}
std::int32_t Month(double date) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    return m;
}
std::int32_t Day(double date) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    return d;
}
std::int32_t Hour(double date) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    return h;
}
std::int32_t Minute(double date) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    return n;
}
std::int32_t Second(double date) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    return s;
}

namespace {

// Day, DayOfYear and Weekday do the same in DateAdd but differ in DatePart, and Weekday also
// differs in DateDiff.
enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// Case and outer blanks do not matter. The short codes are easy to mix up: "m" is the month and
// "n" the minute, "y" the day of the year and "yyyy" the year.
Interval ParseInterval(std::string_view text) {
    std::string t = LCase(Trim(text));
    if (t == "yyyy") return Interval::Year;
    if (t == "q") return Interval::Quarter;
    if (t == "m") return Interval::Month;
    if (t == "y") return Interval::DayOfYear;
    if (t == "d") return Interval::Day;
    if (t == "w") return Interval::Weekday;
    if (t == "ww") return Interval::Week;
    if (t == "h") return Interval::Hour;
    if (t == "n") return Interval::Minute;
    if (t == "s") return Interval::Second;
    Raise(5);
}

double AddMonths(double date, std::int64_t months) {
    std::int32_t y, m, d, h, n, s;
    PartsFromDate(date, y, m, d, h, n, s);
    // Months are counted from year 0, with January as 0, so the carry into the year is one floor
    // division that also works for negative counts.
    std::int64_t total = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
    std::int64_t ny = FloorDiv(total, 12);
    std::int32_t nm = static_cast<std::int32_t>(total - ny * 12) + 1;
    if (ny < 100 || ny > 9999) Raise(5);
    // A day the target month lacks becomes its last day: 31/1/2026 plus one month is 28/2/2026.
    // The year is checked above, before it is narrowed to 32 bits.
    std::int32_t nd = std::min(d, DaysInMonth(static_cast<std::int32_t>(ny), nm));
    std::int64_t dayNumber =
        DaysFromCivil(ny, static_cast<unsigned>(nm), static_cast<unsigned>(nd)) - OleEpochOffset;
    return FromDayAndSeconds(dayNumber, h * 3600 + n * 60 + s);
}

std::int32_t DayOfYear(double date) {
    std::int32_t y = Year(date);
    // Distance from 1 January plus one: 21/12/2026 is 46377 - 46023 + 1 = 355.
    return static_cast<std::int32_t>(DayNumber(date) - (DaysFromCivil(y, 1, 1) - OleEpochOffset)) +
           1;
}

// Finds the first day of the week 1 that the date belongs to and counts whole weeks from there.
// With Italian settings 1/1/2027, a Friday, lies before week 1 of 2027, which starts on 4 January;
// counted from 29/12/2025 it is 368 / 7 + 1 = 53.
std::int32_t WeekOfYear(double date, int firstDayOfWeek, int firstWeekOfYear) {
    if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbMonday;
    if (firstWeekOfYear == 0) firstWeekOfYear = vbFirstFourDays; // Italian settings
    std::int32_t y = Year(date);
    std::int64_t day = DayNumber(date);
    auto weekOneStart = [&](std::int32_t year) {
        std::int64_t jan1 = DaysFromCivil(year, 1, 1) - OleEpochOffset;
        // Steps back to the first day of the week that holds 1 January, possibly in December.
        std::int64_t start = jan1 - (WeekdayOfDay(jan1, firstDayOfWeek) - 1);
        std::int64_t daysInFirst = 7 - (jan1 - start);
        // A week with too few days in the new year still belongs to the old one, so week 1 starts
        // seven days later.
        if (firstWeekOfYear == vbFirstFourDays && daysInFirst < 4) start += 7;
        if (firstWeekOfYear == vbFirstFullWeek && daysInFirst < 7) start += 7;
        return start;
    };
    std::int64_t start = weekOneStart(y);
    // Days before week 1 count in the year before, and the last days of December may already be in
    // week 1 of the next year, as 29/12/2025 is. When week 1 is the one with 1 January, the year's
    // last days keep their own number.
    if (day < start)
        start = weekOneStart(y - 1);
    else if (firstWeekOfYear != vbFirstJan1 && day >= weekOneStart(y + 1))
        start = weekOneStart(y + 1);
    return static_cast<std::int32_t>((day - start) / 7) + 1;
}

} // namespace

double DateAdd(std::string_view interval, double number, double date) {
    Interval kind = ParseInterval(interval);
    // Any count beyond this leaves the date range even in seconds; checked
    // first so that the conversion to an integer stays defined.
    if (!std::isfinite(number) || std::fabs(number) > 1e12) Raise(5);
    // The fraction of the count is dropped towards zero: 1.9 adds 1 and -1.9 takes away 1.
    std::int64_t n = static_cast<std::int64_t>(std::trunc(number));
    double result;
    switch (kind) {
    case Interval::Year:
        // Years and quarters go through months as well, so 29 February plus one year gives 28
        // February.
        result = AddMonths(date, n * 12);
        break;
    case Interval::Quarter:
        result = AddMonths(date, n * 3);
        break;
    case Interval::Month:
        result = AddMonths(date, n);
        break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        // Added on the time line and not to the OLE value, whose time part would turn the wrong
        // way when the sum crosses 30/12/1899. The time of day is kept.
        result = LinearToOle(OleToLinear(date) + static_cast<double>(n));
        break;
    case Interval::Week:
        result = LinearToOle(OleToLinear(date) + 7.0 * static_cast<double>(n));
        break;
    case Interval::Hour:
        // Whole seconds are added as integers, so repeated steps gather no binary error; a
        // fraction of a second in the date is rounded away first.
        result = FromDayAndSeconds(0, LinearSeconds(date) + n * 3600);
        break;
    case Interval::Minute:
        result = FromDayAndSeconds(0, LinearSeconds(date) + n * 60);
        break;
    default:
        result = FromDayAndSeconds(0, LinearSeconds(date) + n);
        break;
    }
    CheckRange(result);
    return result;
}

// Counts the boundaries crossed, not the full intervals elapsed: 31/12/2025 to 1/1/2026 is one
// year, and 10:59 to 11:00 is one hour. The result is negative when date2 comes first. "w" is
// different, as it counts full spans of seven days.
std::int64_t DateDiff(std::string_view interval, double date1, double date2, int firstDayOfWeek,
                      int firstWeekOfYear) {
    (void)firstWeekOfYear;
    Interval kind = ParseInterval(interval);
    switch (kind) {
    case Interval::Year:
        return Year(date2) - Year(date1);
    case Interval::Quarter:
        return (static_cast<std::int64_t>(Year(date2)) * 4 + (Month(date2) - 1) / 3) -
               (static_cast<std::int64_t>(Year(date1)) * 4 + (Month(date1) - 1) / 3);
    case Interval::Month:
        return (static_cast<std::int64_t>(Year(date2)) * 12 + Month(date2)) -
               (static_cast<std::int64_t>(Year(date1)) * 12 + Month(date1));
    case Interval::DayOfYear:
    case Interval::Day:
        return DayNumber(date2) - DayNumber(date1);
    case Interval::Weekday:
        return (DayNumber(date2) - DayNumber(date1)) / 7;
    case Interval::Week: {
        // Counts the first days of the week crossed.
        std::int64_t d1 = DayNumber(date1), d2 = DayNumber(date2);
        // Both dates move back to the first day of their week, so the difference divides by 7
        // without a rest. From a Saturday to the Monday after, in a week from Sunday, this gives 1
        // where "w" gives 0.
        std::int64_t s1 = d1 - (WeekdayOfDay(d1, firstDayOfWeek) - 1);
        std::int64_t s2 = d2 - (WeekdayOfDay(d2, firstDayOfWeek) - 1);
        return (s2 - s1) / 7;
    }
    case Interval::Hour:
        // Floor division keeps the hour boundaries right for dates before 30/12/1899, whose
        // seconds are negative.
        return FloorDiv(LinearSeconds(date2), 3600) - FloorDiv(LinearSeconds(date1), 3600);
    case Interval::Minute:
        return FloorDiv(LinearSeconds(date2), 60) - FloorDiv(LinearSeconds(date1), 60);
    default:
        return LinearSeconds(date2) - LinearSeconds(date1);
    }
}

// Unlike DateAdd and DateDiff, each interval has its own answer here, "y", "d" and "w" included.
std::int32_t DatePart(std::string_view interval, double date, int firstDayOfWeek,
                      int firstWeekOfYear) {
    switch (ParseInterval(interval)) {
    case Interval::Year:
        return Year(date);
    case Interval::Quarter:
        // Months 1..3 give 1 and month 12 gives 11 / 3 + 1 = 4.
        return (Month(date) - 1) / 3 + 1;
    case Interval::Month:
        return Month(date);
    case Interval::DayOfYear:
        return DayOfYear(date);
    case Interval::Day:
        return Day(date);
    case Interval::Weekday:
        return Weekday(date, firstDayOfWeek);
    case Interval::Week:
        return WeekOfYear(date, firstDayOfWeek, firstWeekOfYear);
    case Interval::Hour:
        return Hour(date);
    case Interval::Minute:
        return Minute(date);
    default:
        return Second(date);
    }
}

std::string MonthName(std::int32_t month, bool abbreviate) {
    if (month < 1 || month > 12) Raise(5);
    std::string name = Ansi(MonthNamesUtf8[month - 1]);
    // The cut comes after the conversion to 1252, where one byte is one letter.
    return abbreviate ? name.substr(0, 3) : name;
}

// The number is relative to firstDayOfWeek, so it must be the same first day that Weekday was
// given.
std::string WeekdayName(std::int32_t weekday, bool abbreviate, int firstDayOfWeek) {
    if (weekday < 1 || weekday > 7) Raise(5);
    if (firstDayOfWeek == vbUseSystemDayOfWeek) firstDayOfWeek = vbMonday;
    if (firstDayOfWeek < 1 || firstDayOfWeek > 7) Raise(5);
    // Turns the number into an index from Sunday: in a week from Monday, 1 gives index 1,
    // "lunedì", and 7 wraps to 0, "domenica".
    int index = (weekday - 1 + firstDayOfWeek - 1) % 7;
    std::string name = Ansi(DayNamesUtf8[index]);
    return abbreviate ? name.substr(0, 3) : name;
}

// ---- reading dates ----

namespace {

// One piece of a date text. The digit count is kept beside the value because the width decides
// between a day and a year: "2026" cannot be a day, and "26" gets a century.
struct Token {
    enum Kind { Number, Word, Separator } kind;
    std::string text;
    char separator = 0;
    std::int32_t value = 0;
    std::size_t digits = 0;
};

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// Splits the text into numbers, words and single separators. ok turns false at a character no date
// can hold or at an overlong number, and the tokens returned are then incomplete.
std::vector<Token> Tokenize(std::string_view text, bool& ok) {
    std::vector<Token> tokens;
    ok = true;
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (IsDigitChar(c)) {
            Token t{Token::Number, {}};
            while (i < text.size() && IsDigitChar(text[i]))
                t.text += text[i++];
            // The limit also keeps stoi below from overflowing.
            if (t.text.size() > 5) {
                ok = false;
                return tokens;
            }
            t.value = std::stoi(t.text);
            t.digits = t.text.size();
            tokens.push_back(t);
        } else if (IsLetterChar(static_cast<unsigned char>(c))) {
            Token t{Token::Word, {}};
            while (i < text.size() && IsLetterChar(static_cast<unsigned char>(text[i])))
                t.text += text[i++];
            // Words are compared in lower case from here on, month names and am/pm alike.
            t.text = LCase(t.text);
            tokens.push_back(t);
        } else if (c == '/' || c == '-' || c == '.' || c == ':' || c == ',' || c == ' ' ||
                   c == '\t') {
            // Runs of blanks count as one blank separator.
            if (c == ' ' || c == '\t') {
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
                // A tab is stored as a blank, so later steps test for one character only.
                c = ' ';
            } else {
                ++i;
            }
            tokens.push_back(Token{Token::Separator, {}, c});
        } else {
            ok = false;
            return tokens;
        }
    }
    return tokens;
}

// Returns 1..12, or 0 for a word that is no month. Full names and their first three letters count,
// Italian or English: "dic" and "dec" both give 12, while "dice" gives 0.
int MonthOfWord(const std::string& word) {
    if (word.size() < 3) return 0;
    for (int m = 0; m < 12; ++m) {
        std::string italian = Ansi(MonthNamesUtf8[m]);
        std::string english = EnglishMonths[m];
        if (word == italian || word == english) return m + 1;
        if (word.size() == 3 &&
            (italian.compare(0, 3, word) == 0 || english.compare(0, 3, word) == 0))
            return m + 1;
    }
    return 0;
}

// Date and time are kept apart until ParseDate joins them. The zeros serve as defaults: no time
// means midnight, no date means day 0.
struct DateFields {
    bool hasDate = false;
    bool hasTime = false;
    double date = 0;
    std::int64_t seconds = 0;
};

// Parses the time tokens [first, last): h sep m [sep s] [am/pm] or h am/pm.
bool ParseTime(const std::vector<Token>& t, std::size_t first, std::size_t last,
               std::int64_t& seconds) {
    std::vector<std::int32_t> parts;
    int ampm = 0; // 1 am, 2 pm
    std::size_t i = first;
    char sep = 0;
    while (i < last) {
        if (t[i].kind == Token::Number) {
            // A wider number is a year, so the text is no time.
            if (t[i].digits > 2) return false;
            parts.push_back(t[i].value);
            ++i;
            if (i < last && t[i].kind == Token::Separator &&
                (t[i].separator == ':' || t[i].separator == '.')) {
                // One kind of separator throughout: "10:30.15" is refused.
                if (sep && sep != t[i].separator) return false;
                sep = t[i].separator;
                ++i;
                // A number must follow at once, so "10:" and "10: 30" are refused.
                if (i >= last || t[i].kind != Token::Number) return false;
                continue;
            }
            if (i < last && t[i].kind == Token::Separator && t[i].separator == ' ') ++i;
            if (i < last && t[i].kind == Token::Word) {
                const std::string& w = t[i].text;
                if (w == "am" || w == "a")
                    ampm = 1;
                else if (w == "pm" || w == "p")
                    ampm = 2;
                else
                    return false;
                ++i;
            }
            // After the last number and an optional am/pm nothing may remain.
            if (i != last) return false;
        } else {
            return false;
        }
    }
    if (parts.empty() || parts.size() > 3) return false;
    // A bare number is a time only with am/pm: "3 pm" is, "3" is not.
    if (parts.size() == 1 && !ampm) return false;
    std::int32_t h = parts[0], m = parts.size() > 1 ? parts[1] : 0,
                 s = parts.size() > 2 ? parts[2] : 0;
    if (ampm) {
        if (h < 1 || h > 12) return false;
        // 12 am is midnight and 12 pm is noon, so 12 counts as 0 before the afternoon adds 12.
        // "3:05 pm" becomes 15:05, 54300 seconds.
        if (h == 12) h = 0;
        if (ampm == 2) h += 12;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    seconds = h * 3600 + m * 60 + s;
    return true;
}

// Day, month and year from up to three fields read in day/month/year order.
bool ResolveDate(std::vector<std::int32_t> nums, std::vector<std::size_t> digits, int namedMonth,
                 double& date) {
    std::int32_t y = 0, m = 0, d = 0;
    auto currentYear = [] { return Year(Now()); };
    auto year = [](std::int32_t value, std::size_t width) {
        // The width as written counts, not the value: "26" becomes 2026, but "026" stays 26 and is
        // refused by DateFromParts.
        return width <= 2 ? TwoDigitYear(value) : value;
    };
    if (namedMonth) {
        // day monthname [year] or monthname day [year] or monthname year
        m = namedMonth;
        if (nums.size() == 1) {
            // One number beside a month name is a year when it cannot be a day: "dicembre 2026" is
            // 1/12/2026, "21 dicembre" is that day in the current year.
            if (digits[0] > 2 || nums[0] > 31) {
                y = year(nums[0], digits[0]);
                d = 1;
            } else {
                d = nums[0];
                y = currentYear();
            }
        } else if (nums.size() == 2) {
            // Both "21 dicembre 2026" and "dicembre 21, 2026" leave the day first and the year
            // second.
            d = nums[0];
            y = year(nums[1], digits[1]);
        } else {
            return false;
        }
        return DateFromParts(y, m, d, date);
    }
    if (nums.size() == 3) {
        if (digits[0] >= 3) { // year first, as in 2026-12-21
            return DateFromParts(nums[0], nums[1], nums[2], date);
        }
        y = year(nums[2], digits[2]);
        // Day first wins whenever it is a date: 5/6/2026 is 5 June, and 12/21/2026 becomes 21
        // December only because there is no month 21.
        if (DateFromParts(y, nums[1], nums[0], date)) return true;
        // The runtime swaps day and month when only that order is a date.
        return DateFromParts(y, nums[0], nums[1], date);
    }
    if (nums.size() == 2) {
        // "12/2026" is the first day of December 2026.
        if (digits[1] >= 3 || nums[1] > 31) { // month/year
            return DateFromParts(year(nums[1], digits[1]), nums[0], 1, date);
        }
        y = currentYear();
        // The order of the attempts decides ambiguous texts. In a year without a leap day, "2/29"
        // fails as day/month and as month/day and ends up as 1/2/2029.
        if (DateFromParts(y, nums[1], nums[0], date)) return true;
        if (DateFromParts(y, nums[0], nums[1], date)) return true;
        // day/month that is no date this year: month/two-digit year
        return DateFromParts(TwoDigitYear(nums[1]), nums[0], 1, date);
    }
    return false;
}

bool ParseDateTokens(const std::vector<Token>& t, DateFields& out) {
    // Trim blank separators at both ends.
    std::size_t first = 0, last = t.size();
    while (first < last && t[first].kind == Token::Separator && t[first].separator == ' ')
        ++first;
    while (last > first && t[last - 1].kind == Token::Separator && t[last - 1].separator == ' ')
        --last;
    if (first == last) return false;

    // A time alone?
    std::int64_t seconds;
    // Slashes, hyphens, commas and month names point to a date; dots do not, since they also
    // separate times. "10.30" is thus read as a time, while "21.12.2026" fails in ParseTime on its
    // four digits and goes on as a date.
    bool sawDateSeparator = false;
    for (std::size_t i = first; i < last; ++i)
        if (t[i].kind == Token::Separator &&
            (t[i].separator == '/' || t[i].separator == '-' || t[i].separator == ','))
            sawDateSeparator = true;
        else if (t[i].kind == Token::Word && MonthOfWord(t[i].text))
            sawDateSeparator = true;
    if (!sawDateSeparator && ParseTime(t, first, last, seconds)) {
        out.hasTime = true;
        out.seconds = seconds;
        return true;
    }

    // The date part, then an optional time part after a blank.
    std::vector<std::int32_t> nums;
    std::vector<std::size_t> digits;
    int namedMonth = 0;
    char dateSep = 0;
    std::size_t i = first;
    for (; i < last; ++i) {
        const Token& tok = t[i];
        if (tok.kind == Token::Number) {
            // A fourth field cannot belong to the date; it is left for the time.
            if (nums.size() + (namedMonth ? 1 : 0) >= 3) break;
            nums.push_back(tok.value);
            digits.push_back(tok.digits);
        } else if (tok.kind == Token::Word) {
            int m = MonthOfWord(tok.text);
            // A second month name or any other word ends the date, and ParseTime must then accept
            // the rest.
            if (!m || namedMonth) break;
            namedMonth = m;
        } else {
            char s = tok.separator;
            // A comma only follows a month name ("dicembre 21, 2026"); "1,5" is a number.
            if (s == ',' && !namedMonth) return false;
            if (s == ' ' || s == ',') {
                // A blank ends the date once it has its three fields, or when
                // a time follows (a number and ":" or ".").
                std::size_t parts = nums.size() + (namedMonth ? 1 : 0);
                if (parts >= 3) break;
                // Needed for a date without a year: in "21/12 10:30" the 10 would otherwise be
                // taken as the year.
                if (parts >= 2 && i + 2 < last && t[i + 1].kind == Token::Number &&
                    t[i + 2].kind == Token::Separator &&
                    (t[i + 2].separator == ':' || t[i + 2].separator == '.'))
                    break;
                // The blank after a comma is skipped together with it.
                if (s == ',' && i + 1 < last && t[i + 1].kind == Token::Separator) ++i;
                continue;
            }
            if (s == ':') return false;
            // "21/12-2026" is refused; blanks and commas are not compared, so they may stand
            // beside another separator.
            if (dateSep && s != dateSep) return false;
            dateSep = s;
        }
    }
    std::size_t parts = nums.size() + (namedMonth ? 1 : 0);
    // At least two fields are needed, so a lone number or month name is no date.
    if (parts < 2) return false;
    double date;
    if (!ResolveDate(nums, digits, namedMonth, date)) return false;
    out.hasDate = true;
    out.date = date;
    // The loop may have stopped on the blank before the time, which ParseTime would refuse.
    while (i < last && t[i].kind == Token::Separator && t[i].separator == ' ')
        ++i;
    if (i < last) {
        // Whatever follows the date must be a complete time, or the whole text is refused.
        if (!ParseTime(t, i, last, seconds)) return false;
        out.hasTime = true;
        out.seconds = seconds;
    }
    return true;
}

} // namespace

// The result is written only on success. A time alone falls on day 0, so "06:00" gives 0.25.
bool ParseDate(std::string_view text, double& date) {
    bool ok;
    std::vector<Token> tokens = Tokenize(text, ok);
    if (!ok) return false;
    DateFields fields;
    if (!ParseDateTokens(tokens, fields)) return false;
    std::int64_t day = fields.hasDate ? static_cast<std::int64_t>(fields.date) : 0;
    // Going through the time line gives dates before 30/12/1899 their proper OLE form when they
    // carry a time.
    date = FromDayAndSeconds(day, fields.seconds);
    return true;
}

// A number is no date here, even one within the date range; only Dates and readable texts are.
bool IsDate(const Variant& v) {
    if (v.IsDate()) return true;
    if (!v.IsString()) return false;
    double ignored;
    return ParseDate(v.ToString(), ignored);
}

// A text with only a time gives 0, the day it falls on.
double DateValue(std::string_view text) {
    double date;
    if (!ParseDate(text, date)) Raise(13);
    return DatePartOnly(date);
}

// A text with only a date gives 0, midnight.
double TimeValue(std::string_view text) {
    double date;
    if (!ParseDate(text, date)) Raise(13);
    return TimePartOnly(date);
}

} // namespace vb
