#pragma once
// The runtime's date functions on OLE dates: a double counting days since
// 30/12/1899, the time of day as its fraction (negative days keep a positive
// time part, as the runtime stores them). Now, Today and Time read the
// replaceable clock (vb::CurrentClock()).

#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

inline constexpr int vbUseSystemDayOfWeek = 0;
inline constexpr int vbSunday = 1;
inline constexpr int vbMonday = 2;
inline constexpr int vbTuesday = 3;
inline constexpr int vbWednesday = 4;
inline constexpr int vbThursday = 5;
inline constexpr int vbFriday = 6;
inline constexpr int vbSaturday = 7;

inline constexpr int vbFirstJan1 = 1;
inline constexpr int vbFirstFourDays = 2;
inline constexpr int vbFirstFullWeek = 3;

// Valid dates run from 1/1/100 to 31/12/9999.
inline constexpr double MinDate = -657434.0;
inline constexpr double MaxDate = 2958465.99999;

// True when an OLE date lies between 1/1/100 and 31/12/9999 (any time of day).
bool DateInRange(double date);

// Now (date and time), Date (today at midnight) and Time (time of day only).
double Now();
double Today();
double Time();
// Seconds since midnight.
double Timer();

// DateSerial and TimeSerial carry over out-of-range parts as the runtime does
// (month 13 is January of the next year, day 0 the last day of the month
// before); years 0..29 are 2000..2029 and 30..99 are 1930..1999. 5 outside the valid range.
double DateSerial(std::int32_t year, std::int32_t month, std::int32_t day);
double TimeSerial(std::int32_t hour, std::int32_t minute, std::int32_t second);

// Interval texts: "yyyy" year, "q" quarter, "m" month, "y" day of year, "d" day,
// "w" weekday, "ww" week, "h" hour, "n" minute, "s" second. 5 for any other.
double DateAdd(std::string_view interval, double number, double date);
std::int64_t DateDiff(std::string_view interval, double date1, double date2,
                      int firstDayOfWeek = vbSunday, int firstWeekOfYear = vbFirstJan1);
std::int32_t DatePart(std::string_view interval, double date, int firstDayOfWeek = vbSunday,
                      int firstWeekOfYear = vbFirstJan1);

// Day of the week 1..7 counted from firstDayOfWeek (vbSunday by default).
std::int32_t Weekday(double date, int firstDayOfWeek = vbSunday);
std::int32_t Year(double date);
std::int32_t Month(double date);
std::int32_t Day(double date);
std::int32_t Hour(double date);
std::int32_t Minute(double date);
std::int32_t Second(double date);

// The date part and the time part of an OLE date.
double DatePartOnly(double date);
double TimePartOnly(double date);

// Reads a date and/or time text: day/month/year (separators "/", "-", "." or
// blank; a month name in Italian or English; two-digit years as DateSerial;
// day and month swapped when only that order is a valid date, as the runtime
// does), a time with ":" or "." separators and an optional AM/PM. Returns
// false when the text is no date.
bool ParseDate(std::string_view text, double& date);
// IsDate: a Date, or a text that ParseDate reads.
bool IsDate(const Variant& v);
// DateValue and TimeValue of a text (13 when it is no date).
double DateValue(std::string_view text);
double TimeValue(std::string_view text);

// Italian month and day names: MonthName(1) "gennaio", WeekdayName(1) "domenica"
// (counted from firstDayOfWeek); abbreviations of three letters.
std::string MonthName(std::int32_t month, bool abbreviate = false);
std::string WeekdayName(std::int32_t weekday, bool abbreviate = false,
                        int firstDayOfWeek = vbSunday);

// OLE date from and to calendar parts; no carry-over, false when invalid.
bool DateFromParts(std::int32_t year, std::int32_t month, std::int32_t day, double& date);
void PartsFromDate(double date, std::int32_t& year, std::int32_t& month, std::int32_t& day,
                   std::int32_t& hour, std::int32_t& minute, std::int32_t& second);

} // namespace vb
