#pragma once
// Date texts in their canonical forms ("DD/MM/YYYY", "DD/MM/YYYY HH.MM.SS",
// "HH.MM.SS"), their comparison, the next open day, small calendar
// arithmetic and the Italian names of weekdays and months.

#include <cstdint>
#include <string>

#include "platform/vb/Variant.h"

namespace kora {

// `FormatDate` (text, throughDateValue): the canonical text, "" when the
// text is no date. Digits typed without separators get them (DDMMYY,
// DDMMYYYY, DDMM). Two-digit years follow the runtime's rule: 00 to 29 are
// 20xx, 30 to 99 are 19xx.
std::string FormatDate(const std::string& text, bool throughDateValue = false);
// `NormDate` (value): FormatDate of the value's text through its date value.
std::string NormDate(const vb::Variant& value);
// `CompareDates` (a, b): 0 equal, 1 a later or b empty, 2 a earlier or a empty.
int CompareDates(const vb::Variant& a, const vb::Variant& b);
// `NextOpenDay` (text, saturdayOpen): the next day that is not a Sunday (nor
// a Saturday, unless open); "" for an empty text.
std::string NextOpenDay(const std::string& text, std::int16_t saturdayOpen);
bool IsTimeOnly(const vb::Variant& value);
// `DateOrEmpty` (text): a Date value, or Empty when the text is no date.
vb::Variant DateOrEmpty(const std::string& text);
bool IsLeapYear(int year);
int DaysInYear(int year);
// Raises 9 for a month outside 1..12.
int DaysInMonth(int year, int month);
int DayOfYear(double date);
int WeekOfYear(double date);
int WeekOfMonth(double date);
double DateOfYearDay(int year, int n);
double DateOfWeek(int year, int week);
int WeekOfMonthOfWeek(int year, int week);
int MonthOfYearDay(int year, int n);
std::string TodayText();
// "Domenica" .. "Sabato", 8 Sunday again; 9 for any other number.
std::string DayName(int n);
std::string DayNameOrAll(int n);
// "Gennaio" .. "Dicembre"; 9 for any other number.
std::string MonthName(int n);

} // namespace kora
