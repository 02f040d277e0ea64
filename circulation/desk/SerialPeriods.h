#pragma once
// The rules of the serial-issue picker: which issues a periodicity code
// offers, which of them is the current one, how a choice in the current
// year is held back to the period already out, and which issue number a
// confirmed choice gives.

#include <array>
#include <string>
#include <vector>

namespace kora::desk {

// "A" (or empty), "S", "D", "T", "B", "M", "Q", "E", "G", "V"; any other
// code raises 32000 "Periodicità <code> non supportata".
void CheckPeriod(const std::string& code);
// The list items: issues for "S" to "Q", month names for "E" and "G", none
// for "A" and "V".
std::vector<std::string> PeriodItems(const std::string& code);
// The picker's instruction for the code.
std::string PeriodMessage(const std::string& code);
bool PeriodHasCalendar(const std::string& code);
// Position of the period holding the given day (codes "S" to "Q"), -1 for
// codes without a list of periods.
int CurrentPeriodIndex(const std::string& code, int month, int day);

// A choice of the list in a year: one after the current period of the
// current year (or later) is moved back to the current period of the
// current year. Answers true when the choice was moved.
bool HoldBackChoice(const std::string& code, int& position, int& year, int todayYear,
                    int todayMonth, int todayDay);

// A typed year is accepted for confirmation when it has four digits, is at
// least 1000 and not after the current one; otherwise "Anno non valido".
bool YearAccepted(const std::string& text, int currentYear);

// The issue number within the year of a confirmed choice: 0 for a year, the
// list position + 1 for "S" to "Q", the week (ceil(day of year / 7)) for
// "E", the day of the year for "G", the typed number for "V".
int IssueNumber(const std::string& code, int position, int year, int month, int day,
                int typedNumber);

// The day grid of a month, Monday first: 42 cells, 0 for a blank.
std::array<int, 42> MonthCells(int year, int month);
int DaysInMonth(int year, int month);

} // namespace kora::desk
