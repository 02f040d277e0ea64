/*
 * Pins down how the date helpers read loose Italian date texts, compare them and count days, weeks
 * and months. Most of the checks are tables or lists of input and expected result, since the edge
 * cases are the real specification: short years, missing parts, empty texts and out-of-range
 * numbers. Nothing is shared between the tests, so they can run in any order.
 */
#include "common/DateTexts.h"

#include "platform/vb/Ansi.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"
#include "platform/vb/Format.h"

#include <gtest/gtest.h>

namespace {

using namespace kora;

// Two-digit years turn at 30: 3/5/29 gives 2029 and 3/5/30 gives 1930. In "0503" the digits become
// 05/03, and the 03 after the slash then serves as month and as year, giving 05/03/2003. Text that
// makes no real date, such as 31/02/2003, comes back empty instead of raising an error.
TEST(FormatDate, CanonicalTexts) {
    struct Case {
        const char* text;
        bool throughDateValue;
        const char* result;
    } cases[] = {
        {"  5/3/2003 ", false, "05/03/2003"},
        {"050303", false, "05/03/2003"},
        {"05031985", false, "05/03/1985"},
        // DDMM: the text after the last "/" is taken as the year.
        {"0503", false, "05/03/2003"},
        {"5/3/7", false, "05/03/2007"},
        {"3/5/07", false, "03/05/2007"},
        {"3/5/45", false, "03/05/1945"},
        {"3/5/29", false, "03/05/2029"},
        {"3/5/30", false, "03/05/1930"},
        {"abc", false, ""},
        {"", false, ""},
        {"7", false, ""},
        {"12", false, ""},
        {"31/02/2003", false, ""},
        {"5/3/07 10.30.15", false, "05/03/2007 10.30.15"},
        {"05/03/2003 8.05", false, "05/03/2003 08.05.00"},
        {"10.30.15", false, "10.30.15"},
        {"5/3/2003", true, "05/03/2003"},
        {"5/3/07", true, "05/03/2007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDate(c.text, c.throughDateValue), c.result) << "'" << c.text << "'";
}

TEST(FormatDate, NormDateOfValues) {
    EXPECT_EQ(NormDate(vb::Variant("5/3/2003")), "05/03/2003");
    // Half a day added to the serial prints as 12.00.00, while the whole serial below prints no
    // time at all.
    EXPECT_EQ(NormDate(vb::Variant(vb::Date{vb::DateSerial(2003, 3, 5) + 0.5})),
              "05/03/2003 12.00.00");
    EXPECT_EQ(NormDate(vb::Variant(vb::Date{vb::DateSerial(2003, 3, 5)})), "05/03/2003");
    EXPECT_EQ(NormDate(vb::Variant()), "");
}

// The result names the later side: 0 for equal, 1 for the first, 2 for the second. An empty side
// counts as earlier than a date.
TEST(CompareDates, OrderAndEmptySides) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"01/02/2003", "1/2/2003", 0},
        {"", "01/01/2000", 2},
        {"01/01/2000", "", 1},
        {"02/01/2000", "01/01/2000", 1},
        {"01/01/2000", "02/01/2000", 2},
        {"", "", 0},
        {"x", "x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareDates(vb::Variant(c.a), vb::Variant(c.b)), c.result) << c.a << " " << c.b;
    // Two equal texts gave 0 above even as "x", but a text that is no date raises an error when it
    // meets a real date.
    EXPECT_THROW(CompareDates(vb::Variant("no date"), vb::Variant("01/01/2000")), vb::Error);
}

// From Friday 05/01/2024 a closed Saturday leads to Monday the 8th, an open one to the 6th. An
// empty day stays empty.
TEST(NextOpenDay, SkipsSundaysAndClosedSaturdays) {
    struct Case {
        const char* day;
        int saturdayOpen;
        const char* next;
    } cases[] = {
        {"05/01/2024", 0, "08/01/2024"},                                  // Friday
        {"05/01/2024", 1, "06/01/2024"}, {"06/01/2024", 0, "08/01/2024"}, // Saturday
        {"06/01/2024", 1, "08/01/2024"}, {"03/01/2024", 0, "04/01/2024"}, {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextOpenDay(c.day, static_cast<std::int16_t>(c.saturdayOpen)), c.next) << c.day;
}

TEST(Calendar, DaysWeeksAndNames) {
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2003, 4), 30);
    EXPECT_THROW(DaysInMonth(2003, 13), vb::Error);
    EXPECT_EQ(DaysInYear(2004), 366);
    EXPECT_EQ(DaysInYear(2100), 365);
    // 31 days of January, 29 of February and 1 of March make 61.
    EXPECT_EQ(DayOfYear(vb::DateSerial(2004, 3, 1)), 61);
    EXPECT_EQ(vb::Format(vb::Variant(vb::Date{DateOfYearDay(2003, 365)}), "dd/mm/yyyy"),
              "31/12/2003");
    // Day numbers outside the year roll over: 366 in a year of 365 days is the next 1 January, and
    // 0 is the previous 31 December.
    EXPECT_EQ(vb::Format(vb::Variant(vb::Date{DateOfYearDay(2003, 366)}), "dd/mm/yyyy"),
              "01/01/2004");
    EXPECT_EQ(vb::Format(vb::Variant(vb::Date{DateOfYearDay(2003, 59)}), "dd/mm/yyyy"),
              "28/02/2003");
    EXPECT_EQ(vb::Format(vb::Variant(vb::Date{DateOfYearDay(2003, 0)}), "dd/mm/yyyy"),
              "31/12/2002");
    // Weeks are blocks of seven days from 1 January, whatever the weekday: day 7 is still in week
    // 1, day 8 opens week 2.
    EXPECT_EQ(WeekOfYear(vb::DateSerial(2003, 1, 7)), 1);
    EXPECT_EQ(WeekOfYear(vb::DateSerial(2003, 1, 8)), 2);
    EXPECT_EQ(WeekOfMonth(vb::DateSerial(2003, 1, 8)), 2);
    EXPECT_EQ(WeekOfMonth(vb::DateSerial(2003, 2, 1)),
              1); // day 32: week 5, 31 January is in week 5 too
    // Day 36 falls in week 6, one after the week 5 that holds 31 January, so the answer is 2.
    EXPECT_EQ(WeekOfMonth(vb::DateSerial(2003, 2, 5)), 2);
    // Days count from 0 here, unlike DateOfYearDay: 30 is 31 January and 31 is 1 February. In a
    // year of 365 days, 365 lies past December and gives 13.
    EXPECT_EQ(MonthOfYearDay(2003, 0), 1);
    EXPECT_EQ(MonthOfYearDay(2003, 30), 1);
    EXPECT_EQ(MonthOfYearDay(2003, 31), 2);
    EXPECT_EQ(MonthOfYearDay(2003, 365), 13);
    EXPECT_EQ(DayName(1), "Domenica");
    EXPECT_EQ(DayName(2), vb::Ansi("Lunedì"));
    // 8 wraps round to Sunday, but 9 is refused.
    EXPECT_EQ(DayName(8), "Domenica");
    EXPECT_THROW(DayName(9), vb::Error);
    EXPECT_EQ(DayNameOrAll(0), "Tutti i giorni");
    EXPECT_EQ(DayNameOrAll(6), vb::Ansi("Venerdì"));
    EXPECT_EQ(MonthName(8), "Agosto");
    EXPECT_THROW(MonthName(0), vb::Error);
}

TEST(Calendar, TimesAndEmptyDates) {
    EXPECT_TRUE(IsTimeOnly(vb::Variant("10.30.00")));
    EXPECT_FALSE(IsTimeOnly(vb::Variant("05/03/2003 10.30.00")));
    EXPECT_FALSE(IsTimeOnly(vb::Variant("abc")));
    // Text that is no date gives an Empty variant, not an error.
    EXPECT_TRUE(DateOrEmpty("abc").IsEmpty());
    EXPECT_DOUBLE_EQ(DateOrEmpty("05/03/2003").ToDate(), vb::DateSerial(2003, 3, 5));
}

} // namespace
