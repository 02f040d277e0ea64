/*
 * Checks the calendar rules for issues of serials: which period a date falls in, which number an
 * issue gets, which years are accepted and how a month is laid out. The functions take the date as
 * arguments, so each test walks a table of literal cases without a clock and shares no state with
 * the others. Positions in a period list count from 0, while the issue numbers made from them
 * count from 1.
 */
#include "circulation/desk/SerialPeriods.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

namespace kora::desk {
namespace {

TEST(SerialPeriodsTest, CurrentPeriodAndHoldingBackAChoiceNotYetOut) {
    struct Case {
        const char* code;
        int month, day;
        int position, year;
        int wantPosition, wantYear;
        bool moved;
    } cases[] = {
        // 15 March: first half of March; its second half is not out yet.
        {"Q", 3, 15, 5, 2026, 4, 2026, true},
        {"Q", 3, 16, 5, 2026, 5, 2026, false},
        // May: the fourth quarter of this year goes back to the second.
        {"T", 5, 10, 3, 2026, 1, 2026, true},
        {"T", 5, 10, 3, 2025, 3, 2025, false},
        {"S", 7, 1, 1, 2026, 1, 2026, false},
        {"B", 2, 1, 3, 2027, 0, 2026, true},
        {"M", 1, 31, 11, 2026, 0, 2026, true},
    };
    // HoldBackChoice changes position and year in place, so each case works on its own copies.
    // With Q, March holds positions 4 and 5, and the 15th still belongs to the first half, so 5
    // becomes 4. A choice in 2027 loses its year as well as its position.
    for (const Case& c : cases) {
        int position = c.position, year = c.year;
        EXPECT_EQ(HoldBackChoice(c.code, position, year, 2026, c.month, c.day), c.moved) << c.code;
        EXPECT_EQ(position, c.wantPosition) << c.code;
        EXPECT_EQ(year, c.wantYear) << c.code;
    }
    EXPECT_EQ(CurrentPeriodIndex("D", 12, 1), 2);
    EXPECT_EQ(CurrentPeriodIndex("A", 12, 1), -1);
}

TEST(SerialPeriodsTest, IssueNumbersOfAConfirmedChoice) {
    struct Case {
        const char* code;
        int position, year, month, day, typed;
        int number;
    } cases[] = {
        {"A", 0, 2024, 1, 1, 0, 0},   {"", 0, 2024, 1, 1, 0, 0},   {"M", 0, 2024, 1, 1, 0, 1},
        {"Q", 23, 2024, 1, 1, 0, 24}, {"G", 1, 2025, 2, 1, 0, 32}, {"G", 11, 2024, 12, 31, 0, 366},
        {"E", 0, 2025, 1, 8, 0, 2},   {"E", 0, 2025, 1, 7, 0, 1},  {"V", 0, 2025, 1, 1, 12, 12}};
    // G numbers by the day of the year: 1 February is 31 + 1 = 32, and leap year 2024 ends at 366.
    // E counts blocks of seven days from 1 January, so the 7th gives 1 and the 8th gives 2. V
    // returns the typed number.
    for (const Case& c : cases)
        EXPECT_EQ(IssueNumber(c.code, c.position, c.year, c.month, c.day, c.typed), c.number)
            << c.code << " " << c.month << "/" << c.day;
}

TEST(SerialPeriodsTest, ListsMessagesAndRefusedCodes) {
    EXPECT_EQ(PeriodItems("S"), (std::vector<std::string>{"1\xB0 Semestre", "2\xB0 Semestre"}));
    EXPECT_EQ(PeriodItems("Q").size(), 24u);
    EXPECT_EQ(PeriodItems("Q")[1], "2\xB0 di Gennaio");
    // Period codes are accepted in lower case too.
    EXPECT_EQ(PeriodItems("g").front(), "Gennaio");
    EXPECT_TRUE(PeriodItems("A").empty());
    EXPECT_TRUE(PeriodItems("V").empty());
    EXPECT_TRUE(PeriodHasCalendar("e"));
    EXPECT_EQ(PeriodMessage("M").substr(0, 25), "Scegliere Anno e Mese per");
    try {
        PeriodItems("X");
        FAIL() << "X was accepted";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32000);
        EXPECT_EQ(e.Description(), "Periodicit\xE0 X non supportata");
    }
}

TEST(SerialPeriodsTest, YearsAndTheCalendarOfAMonth) {
    struct Case {
        const char* text;
        bool accepted;
    } years[] = {{"2026", true},  {"1000", true},  {"0999", false}, {"999", false},
                 {"2027", false}, {"20a6", false}, {"", false}};
    for (const Case& c : years)
        EXPECT_EQ(YearAccepted(c.text, 2026), c.accepted) << c.text;
    // March 2026 starts on a Sunday: six blanks, then 31 days over six rows.
    const auto cells = MonthCells(2026, 3);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cells[static_cast<std::size_t>(i)], 0);
    EXPECT_EQ(cells[6], 1);
    // Day 31 sits at 6 blanks + 30 = 36, the second cell of the sixth week.
    EXPECT_EQ(cells[36], 31);
    EXPECT_EQ(cells[37], 0);
    // June 2026 starts on a Monday.
    EXPECT_EQ(MonthCells(2026, 6)[0], 1);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    // 1900 divides by 100 but not by 400, so it is no leap year.
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
}

} // namespace
} // namespace kora::desk
