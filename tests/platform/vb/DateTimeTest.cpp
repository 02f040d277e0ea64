/*
 * Checks calendar functions on VB date serials: a double whose whole part counts days from
 * 30/12/1899 and whose fraction is the time of day. Tables of cases go through building,
 * splitting, adding, comparing and parsing dates, with the weight on the ends of the range and on
 * dates before day 0. Failures are compared by number through ErrorOf: 5 for a bad argument, 6 for
 * a value outside the date range, 13 for text that is no date. Where the result depends on the
 * current date, a ManualClock installed by a ScopedClock fixes it.
 */
#include "platform/vb/DateTime.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Error.h"
#include "platform/vb/Variant.h"

#include "support/RaisedErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vb;

namespace {

using kora::test::ErrorOf;

// The length of one second in days, the unit of a serial: 43200 of them make 0.5, which is noon.
constexpr double Seconds = 1.0 / 86400.0;

TEST(VbDates, SerialsAndParts) {
    // The rows include day 0, the day before it and both ends of the range. 1/3/1900 is 61 because
    // 1/1/1900 is 2 and that February has 28 days: 2 + 31 + 28.
    struct Case {
        int y, m, d;
        double serial;
        int weekday; // Sunday = 1
    } cases[] = {
        {2026, 12, 21, 46377, 2}, {2000, 1, 1, 36526, 7},     {1900, 3, 1, 61, 5},
        {2024, 2, 29, 45351, 5},  {1899, 12, 29, -1, 6},      {1899, 12, 30, 0, 7},
        {100, 1, 1, -657434, 6},  {9999, 12, 31, 2958465, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_DOUBLE_EQ(DateSerial(c.y, c.m, c.d), c.serial);
        EXPECT_EQ(Year(c.serial), c.y);
        EXPECT_EQ(Month(c.serial), c.m);
        EXPECT_EQ(Day(c.serial), c.d);
        EXPECT_EQ(Weekday(c.serial), c.weekday);
    }
}

TEST(VbDates, DateSerialCarriesOverAndReadsTwoDigitYears) {
    // A month or day outside its range carries over: month 13 of 2026 is January 2027, and day 0
    // of March is the last of February. Years 0 to 29 are read as 2000 to 2029, years 30 to 99 as
    // 1930 to 1999.
    struct Case {
        int y, m, d;
        int ey, em, ed;
    } cases[] = {
        {2026, 13, 1, 2027, 1, 1}, {2026, 0, 1, 2025, 12, 1}, {2026, 3, 0, 2026, 2, 28},
        {2024, 3, 0, 2024, 2, 29}, {2026, 1, 32, 2026, 2, 1}, {2026, -1, 15, 2025, 11, 15},
        {29, 1, 1, 2029, 1, 1},    {30, 1, 1, 1930, 1, 1},    {99, 12, 31, 1999, 12, 31},
        {0, 6, 1, 2000, 6, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "/" + std::to_string(c.m) + "/" + std::to_string(c.d));
        double d = DateSerial(c.y, c.m, c.d);
        EXPECT_EQ(Year(d), c.ey);
        EXPECT_EQ(Month(d), c.em);
        EXPECT_EQ(Day(d), c.ed);
    }
    EXPECT_EQ(ErrorOf([] { DateSerial(10000, 1, 1); }), 5);
    // Each part is acceptable, but the carry leads to 1/1/10000, past the last date.
    EXPECT_EQ(ErrorOf([] { DateSerial(9999, 12, 32); }), 5);
}

TEST(VbDates, TimesIncludingNegativeDates) {
    EXPECT_NEAR(TimeSerial(12, 30, 15), (12 * 3600 + 30 * 60 + 15) * Seconds, 1e-12);
    EXPECT_NEAR(TimeSerial(0, 90, 0), 1.5 / 24, 1e-12);
    double t = 46377 + TimeSerial(23, 59, 59);
    EXPECT_EQ(Hour(t), 23);
    EXPECT_EQ(Minute(t), 59);
    EXPECT_EQ(Second(t), 59);
    // 29/12/1899 06:00 is stored as -1.25: the day counts back, the time forward.
    EXPECT_EQ(Day(-1.25), 29);
    // The time is the size of the fraction, 0.25 * 24 = 6; measuring from the day below would give
    // 18.
    EXPECT_EQ(Hour(-1.25), 6);
    // One hour before day 0 falls on day -1 at 23:00. The fraction is added away from zero, so the
    // serial is about -1.958 and not -0.042.
    EXPECT_DOUBLE_EQ(TimeSerial(-1, 0, 0), -1 - 23.0 / 24); // 29/12/1899 23:00
    EXPECT_EQ(Hour(TimeSerial(-1, 0, 0)), 23);
    EXPECT_DOUBLE_EQ(DatePartOnly(46377.75), 46377);
    EXPECT_DOUBLE_EQ(TimePartOnly(46377.75), 0.75);
    // The day part is cut towards zero; rounding down would give -2, a day too early.
    EXPECT_DOUBLE_EQ(DatePartOnly(-1.25), -1);
    // A time a hair before midnight rounds to the next day, as displayed.
    EXPECT_EQ(Day(46377.9999999), 22);
}

TEST(VbDates, AddDiffPart) {
    const double d = DateSerial(2026, 1, 31) + TimeSerial(10, 0, 0);
    struct AddCase {
        const char* interval;
        double n;
        int y, m, day, h;
    } adds[] = {
        {"m", 1, 2026, 2, 28, 10},  {"m", 13, 2027, 2, 28, 10},   {"yyyy", -2, 2024, 1, 31, 10},
        {"q", 1, 2026, 4, 30, 10},  {"d", 1, 2026, 2, 1, 10},     {"ww", 1, 2026, 2, 7, 10},
        {"h", 15, 2026, 2, 1, 1},   {"n", -601, 2026, 1, 30, 23}, {"s", 86400, 2026, 2, 1, 10},
        {"D", 1.9, 2026, 2, 1, 10},
    };
    // Steps of months, quarters and years keep the day if the month has it and otherwise take its
    // last day: 31/1 plus one month is 28/2. The 601 minutes back from 10:00 reach 23:59 the day
    // before. Interval names ignore case, and a count of 1.9 is cut to 1.
    for (const auto& a : adds) {
        SCOPED_TRACE(a.interval);
        double r = DateAdd(a.interval, a.n, d);
        EXPECT_EQ(Year(r), a.y);
        EXPECT_EQ(Month(r), a.m);
        EXPECT_EQ(Day(r), a.day);
        EXPECT_EQ(Hour(r), a.h);
    }
    EXPECT_EQ(ErrorOf([] { DateAdd("x", 1, 0); }), 5);
    // 2026 + 9000 is past the year 9999.
    EXPECT_EQ(ErrorOf([] { DateAdd("yyyy", 9000, 46377); }), 5);
    // Counts too large for any date, or no number at all, are refused before
    // they are turned into whole intervals.
    for (const char* interval : {"yyyy", "m", "d", "h", "s"}) {
        SCOPED_TRACE(interval);
        for (double n : {1e300, -1e300, 1e18, double(NAN), double(INFINITY)})
            EXPECT_EQ(ErrorOf([&] { DateAdd(interval, n, 46377); }), 5);
    }

    // The two moments are two minutes apart across New Year. Most intervals count the boundaries
    // crossed and not the time elapsed, hence one year, one day and one hour, but two minutes. "w"
    // counts whole spans of seven days and "ww" the starts of weeks, and neither occurs here.
    const double a = DateSerial(2025, 12, 31) + TimeSerial(23, 59, 0);
    const double b = DateSerial(2026, 1, 1) + TimeSerial(0, 1, 0);
    struct DiffCase {
        const char* interval;
        std::int64_t expected;
    } diffs[] = {{"yyyy", 1}, {"q", 1}, {"m", 1},   {"d", 1}, {"y", 1},
                 {"h", 1},    {"n", 2}, {"s", 120}, {"w", 0}, {"ww", 0}};
    for (const auto& c : diffs) {
        SCOPED_TRACE(c.interval);
        EXPECT_EQ(DateDiff(c.interval, a, b), c.expected);
    }
    EXPECT_EQ(DateDiff("d", b, a), -1);
    // Sunday 3/1/2027 is crossed going from Thursday 31/12/2026 to Monday 4/1/2027.
    EXPECT_EQ(DateDiff("ww", DateSerial(2026, 12, 31), DateSerial(2027, 1, 4)), 1);
    // With weeks starting on Tuesday nothing is crossed, since the next Tuesday is 5/1/2027.
    EXPECT_EQ(DateDiff("ww", DateSerial(2026, 12, 31), DateSerial(2027, 1, 4), vbTuesday), 0);
    EXPECT_EQ(DateDiff("w", DateSerial(2026, 1, 1), DateSerial(2026, 1, 15)), 2);

    const double x = DateSerial(2026, 12, 21) + TimeSerial(8, 5, 9);
    EXPECT_EQ(DatePart("yyyy", x), 2026);
    EXPECT_EQ(DatePart("q", x), 4);
    EXPECT_EQ(DatePart("y", x), 355);
    EXPECT_EQ(DatePart("w", x), 2);
    // 21/12/2026 is a Monday: day 2 counted from Sunday, day 1 counted from Monday.
    EXPECT_EQ(DatePart("w", x, vbMonday), 1);
    EXPECT_EQ(DatePart("ww", DateSerial(2026, 1, 1)), 1);
    EXPECT_EQ(DatePart("ww", DateSerial(2026, 1, 4)), 2); // Sunday starts week 2
    EXPECT_EQ(DatePart("ww", DateSerial(2026, 12, 21), vbMonday, vbFirstFourDays), 52);
    // 1/1/2027 is a Friday, so its week has only three days in 2027 and still belongs to 2026.
    EXPECT_EQ(DatePart("ww", DateSerial(2027, 1, 1), vbMonday, vbFirstFourDays), 53);
    EXPECT_EQ(DatePart("n", x), 5);
    EXPECT_EQ(Weekday(x, vbMonday), 1);
    // This holds where the system's week is taken to start on Monday, as is usual in Italy.
    EXPECT_EQ(Weekday(x, vbUseSystemDayOfWeek), 1);
}

TEST(VbDates, ValuesOutsideTheDateRangeOverflow) {
    // A number that is no date gives the runtime's overflow, never parts or a
    // text made of garbage.
    const double outside[] = {double(NAN), double(INFINITY), -double(INFINITY), 1e300,
                              -1e300,      2958466.5,        -657435.0,         1e15};
    // A bad date raises 6 even in DateAdd, where a bad count raises 5. 2958466.5 and -657435 lie
    // just outside the two ends of the range.
    for (double v : outside) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ErrorOf([&] { Year(v); }), 6);
        EXPECT_EQ(ErrorOf([&] { Day(v); }), 6);
        EXPECT_EQ(ErrorOf([&] { Weekday(v); }), 6);
        EXPECT_EQ(ErrorOf([&] { DatePart("ww", v); }), 6);
        EXPECT_EQ(ErrorOf([&] { DatePartOnly(v); }), 6);
        EXPECT_EQ(ErrorOf([&] { DateDiff("s", 0, v); }), 6);
        EXPECT_EQ(ErrorOf([&] { DateDiff("d", v, 0); }), 6);
        EXPECT_EQ(ErrorOf([&] { DateAdd("h", 1, v); }), 6);
        EXPECT_EQ(ErrorOf([&] { Variant(Date{v}).ToString(); }), 6);
    }
    // The ends of the range still work.
    EXPECT_EQ(DateDiff("d", MinDate, 2958465.0), 2958465 + 657434);
    // The last day is valid beyond its midnight: .5 is noon on 31/12/9999.
    EXPECT_EQ(Year(2958465.5), 9999);
}

TEST(VbDates, ReadingItalianTexts) {
    // "21/12" has no year and takes the clock's, so the clock must stand in 2026.
    ManualClock clock(DateSerial(2026, 12, 21) + 0.5);
    ScopedClock scoped(clock);
    struct Case {
        const char* text;
        bool ok;
        // The defaults let the rows that must fail leave out the parts.
        int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
    } cases[] = {
        {"21/12/2026", true, 2026, 12, 21, 0, 0, 0},
        {"1/2/2026", true, 2026, 2, 1, 0, 0, 0}, // day first
        {"13/02/26", true, 2026, 2, 13, 0, 0, 0},
        {"01/01/30", true, 1930, 1, 1, 0, 0, 0},
        {"01/01/29", true, 2029, 1, 1, 0, 0, 0},
        {"5/3/7", true, 2007, 3, 5, 0, 0, 0},
        {"3/5/07 10.30", true, 2007, 5, 3, 10, 30, 0},
        {"5/3/2003 ", true, 2003, 3, 5, 0, 0, 0},
        {"12/25/2026", true, 2026, 12, 25, 0, 0, 0}, // swapped when only that order is valid
        {"21-12-2026", true, 2026, 12, 21, 0, 0, 0},
        {"21.12.2026", true, 2026, 12, 21, 0, 0, 0},
        {"2026-12-21", true, 2026, 12, 21, 0, 0, 0},
        {"21/12", true, 2026, 12, 21, 0, 0, 0},
        {" 21/12/2026 10.30.15 ", true, 2026, 12, 21, 10, 30, 15},
        {"21/12/2026 10:30", true, 2026, 12, 21, 10, 30, 0},
        {"21 dicembre 2026", true, 2026, 12, 21, 0, 0, 0},
        {"21-dic-26", true, 2026, 12, 21, 0, 0, 0},
        {"3 Jan 2027", true, 2027, 1, 3, 0, 0, 0},
        {"10.30.00", true, 1899, 12, 30, 10, 30, 0},
        {"23:59", true, 1899, 12, 30, 23, 59, 0},
        {"10:30 PM", true, 1899, 12, 30, 22, 30, 0},
        {"12:00 AM", true, 1899, 12, 30, 0, 0, 0},
        {"dicembre 21, 2026", true, 2026, 12, 21, 0, 0, 0},
        {"1,5", false},
        {"31/02/2026", false},
        {"32/01/2026", false},
        {"", false},
        {"abc", false},
        {"12", false},
        {"25:00", false},
        {"10:61", false},
        {"21/12/2026 xx", false},
        {"21/12/2026 10:30:00 extra", false},
        {"21/12-2026", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // -99 is a date in 1899 that no row expects, so a parse that reported success without
        // setting the value would show up in the parts below.
        double date = -99;
        EXPECT_EQ(ParseDate(c.text, date), c.ok);
        EXPECT_EQ(IsDate(Variant(c.text)), c.ok);
        if (!c.ok) continue;
        std::int32_t y, m, d, h, n, s;
        // A text with only a time lands on day 0, which is why those rows expect 30/12/1899.
        PartsFromDate(date, y, m, d, h, n, s);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(s, c.s);
    }
    EXPECT_TRUE(IsDate(Variant(Date{5})));
    // The type decides, not the value: 5 is a date when held as Date but not as a plain number.
    EXPECT_FALSE(IsDate(Variant(5)));
    EXPECT_FALSE(IsDate(Variant::Null()));
    // DateValue drops the time and TimeValue drops the day: 6 of 24 hours is 0.25.
    EXPECT_DOUBLE_EQ(DateValue("21/12/2026 10.00.00"), 46377);
    EXPECT_NEAR(TimeValue("21/12/2026 06.00.00"), 0.25, 1e-12);
    EXPECT_EQ(ErrorOf([] { DateValue("nope"); }), 13);
}

TEST(VbDates, ClockDrivesNowDateTime) {
    ManualClock clock(46377.75);
    ScopedClock scoped(clock);
    EXPECT_DOUBLE_EQ(Now(), 46377.75);
    EXPECT_DOUBLE_EQ(Today(), 46377);
    EXPECT_DOUBLE_EQ(Time(), 0.75);
    // Timer gives the seconds since midnight: 0.75 * 86400.
    EXPECT_DOUBLE_EQ(Timer(), 64800);
    clock.AdvanceMs(3600 * 1000);
    EXPECT_EQ(Hour(Now()), 19);
}

TEST(VbDates, ItalianNames) {
    EXPECT_EQ(MonthName(1), "gennaio");
    EXPECT_EQ(MonthName(12, true), "dic");
    EXPECT_EQ(WeekdayName(1), "domenica");
    EXPECT_EQ(WeekdayName(2), Ansi("lunedì"));
    // The number is a position in the week, so 1 names whichever day the week starts on: Sunday by
    // default, Monday here.
    EXPECT_EQ(WeekdayName(1, false, vbMonday), Ansi("lunedì"));
    EXPECT_EQ(WeekdayName(7, true), "sab");
    EXPECT_EQ(ErrorOf([] { MonthName(13); }), 5);
    EXPECT_EQ(ErrorOf([] { WeekdayName(0); }), 5);
}

} // namespace
