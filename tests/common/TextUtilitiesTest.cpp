/*
 * Pins down the small text, number and byte helpers, mostly as tables of input and expected
 * output, including what they do with values that do not fit. Several helpers change their
 * argument, so cases keep the text in a variable and check what is left of it as well as the
 * result. Measuring and time are replaced by a hook and a manual clock, which makes widths and
 * ticks exact.
 */
#include "common/TextUtilities.h"

#include "platform/vb/Clock.h"
#include "platform/vb/Error.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace kora;

// A result that is too long is cut to the width, but not at the same end everywhere: FitLeft,
// FitRight and PadNumber keep the front (123456 in 3 places is "123"), while HexPadded keeps the
// low digits (12345 in 2 places is "45"). The padding goes in front of a minus sign, so -7 in 4
// places is "00-7".
TEST(TextUtilities, FixedWidthTexts) {
    struct Case {
        const char* what;
        std::string result;
        const char* expected;
    } cases[] = {
        {"FitLeft pad", FitLeft("ABC", 5), "ABC  "},
        {"FitLeft cut", FitLeft("ABC", 2), "AB"},
        {"FitRight pad", FitRight(vb::Variant("ABC"), 5), "  ABC"},
        {"FitRight cut", FitRight(vb::Variant("ABC"), 2), "AB"},
        {"FitRight number", FitRight(vb::Variant(42), 4), "  42"},
        {"PadNumber", PadNumber(vb::Variant(42), 5, "0"), "00042"},
        {"PadNumber text", PadNumber(vb::Variant("x"), 5, "0"), "00000"},
        {"PadNumber cut", PadNumber(vb::Variant(123456), 3, "0"), "123"},
        {"PadNumber negative", PadNumber(vb::Variant(-7), 4, "0"), "00-7"},
        {"PadNumberRight", PadNumberRight(vb::Variant(42), 5, "0"), "42000"},
        {"HexPadded", HexPadded(255, 4), "00FF"},
        {"HexPadded cut", HexPadded(0x12345, 2), "45"},
        {"FormatDecimals 1 low", FormatDecimals(2.34, 1), "2.0"},
        {"FormatDecimals 1 high", FormatDecimals(2.7, 1), "2.7"},
        {"FormatDecimals 2", FormatDecimals(2.34, 2), "2.30"},
        {"FormatDecimals negative", FormatDecimals(-2.5, 1), "-2.5"},
        {"FormatDecimals 3", FormatDecimals(2.5, 3), "2.000"},
        {"FormatDecimals 0", FormatDecimals(2.5, 0), "2."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    // Text without any digits counts as zero in the table above, but digits followed by letters
    // raise an error.
    EXPECT_THROW(PadNumber(vb::Variant("12AB"), 5, "0"), vb::Error);
}

// Only 1 to 1999 have a numeral; zero, negative numbers and 2000 give an empty text.
TEST(TextUtilities, RomanNumerals) {
    struct Case {
        int value;
        const char* roman;
    } cases[] = {{1, "I"},   {4, "IV"},   {9, "IX"},   {14, "XIV"},  {40, "XL"},
                 {90, "XC"}, {400, "CD"}, {900, "CM"}, {1000, "M"},  {1999, "MCMXCIX"},
                 {0, ""},    {2000, ""},  {-3, ""},    {58, "LVIII"}};
    for (const auto& c : cases)
        EXPECT_EQ(RomanNumeral(vb::Variant(c.value)), c.roman) << c.value;
}

TEST(TextUtilities, TextRoutines) {
    EXPECT_EQ(ReplaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(ReplaceAll("aaa", "", "x"), "aaa");
    EXPECT_EQ(CutAtNul(std::string("AB\0C", 4)), "AB");
    EXPECT_EQ(CutAtNul("ABC"), "ABC");
    EXPECT_EQ(EscapeAmpersands("A&B"), "A&&B");

    // Each call takes the first word off the variable, so the same call repeated walks through the
    // text. Leading and trailing blanks go with the words, and nothing is left after the last.
    std::string words = "  uno  due ";
    EXPECT_EQ(PopWord(words), "uno");
    EXPECT_EQ(PopWord(words), "due");
    EXPECT_EQ(words, "");
    std::string alnum = "ab,cd e";
    EXPECT_EQ(PopAlnumWord(alnum), "ab");
    EXPECT_EQ(alnum, "cd e");
    EXPECT_EQ(PopAlnumWord(alnum), "cd");
    EXPECT_EQ(PopAlnumWord(alnum), "e");

    // The two fillers differ when values run out: a "$" without a value stays in the text, a "%%"
    // without one is replaced by nothing.
    EXPECT_EQ(FillDollarFields("$ e $", "a$b"), "a e b");
    EXPECT_EQ(FillDollarFields("$ e $", "a"), "a e $");
    std::string values = "a%%b";
    EXPECT_EQ(FillPercentFields("%% and %%", values), "a and b");
    values = "a";
    EXPECT_EQ(FillPercentFields("%% and %%", values), "a and ");
}

TEST(TextUtilities, ByteTextsRoundTrip) {
    EXPECT_EQ(BytesToInt(IntToBytes(-2)), -2);
    EXPECT_EQ(BytesToInt("A"), 0) << "too short";
    EXPECT_EQ(IntToBytes(0x0102), std::string("\x02\x01", 2)) << "low byte first";
    EXPECT_EQ(BytesToLong(LongToBytes(-123456789)), -123456789);
    EXPECT_EQ(BytesToLong("ABC"), 0);
    EXPECT_FLOAT_EQ(BytesToSingle(SingleToBytes(1.5f)), 1.5f);
    EXPECT_DOUBLE_EQ(BytesToDouble(DoubleToBytes(-0.125)), -0.125);
    EXPECT_DOUBLE_EQ(BytesToDate(DateToBytes(37000.5)), 37000.5);
    EXPECT_EQ(BytesToCurrency(CurrencyToBytes(vb::Currency::FromScaled(123456))).scaled, 123456);
    EXPECT_EQ(CurrencyToBytes(vb::Currency::FromScaled(1)).size(), 8u);
    std::vector<std::uint8_t> array;
    ArrayOfBytes("AB", array);
    // Element 0 is left unused and the bytes start at 1, so an empty text still gives one element.
    // BytesOfArray reads from element 0 on and is therefore not the exact reverse.
    EXPECT_EQ(array, (std::vector<std::uint8_t>{0, 'A', 'B'}));
    ArrayOfBytes("", array);
    EXPECT_EQ(array.size(), 1u);
    EXPECT_EQ(BytesOfArray({'x', 'y'}), "xy");
}

TEST(TextUtilities, BytesAndWords) {
    EXPECT_EQ(LowByte(-1), -1);
    EXPECT_EQ(HighByte(-1), 0);
    // 513 is 2 * 256 + 1, hence high byte 2 and low byte 1.
    EXPECT_EQ(HighByte(513), 2);
    EXPECT_EQ(LowByte(513), 1);
    std::int32_t value = 0x00030002;
    EXPECT_EQ(WordAt(&value), 2);
    EXPECT_EQ(HighWordAt(&value), 3);
    std::uint8_t low = 0x34, high = 0x12;
    EXPECT_EQ(MakeWordOf(&low, &high), 0x1234);
    std::uint16_t lowWord = 0x5678, highWord = 0x1234;
    EXPECT_EQ(MakeLongOf(&lowWord, &highWord), 0x12345678);
}

TEST(TextUtilities, OrderPositions) {
    struct Case {
        std::int16_t a, b, firstAfter, secondAfter;
    } cases[] = {{0, 5, 5, 0}, {7, 3, 3, 7}, {3, 0, 3, 0}, {3, 7, 3, 7}, {0, 0, 0, 0}};
    // The loop variable is a copy because OrderPositions swaps its arguments in place. The smaller
    // position goes first, except that a zero goes last: 7, 3 becomes 3, 7, but 0, 5 becomes 5, 0.
    for (auto c : cases) {
        OrderPositions(c.a, c.b);
        EXPECT_EQ(c.a, c.firstAfter);
        EXPECT_EQ(c.b, c.secondAfter);
    }
}

TEST(TextUtilities, WrapLineBreaksAtTheLastBlankThatFits) {
    // Ten units a character make the breaks easy to work out. At width 75 "uno due" takes 70 and
    // fits; the blank after it stays in the head although it would bring it to 80. A word without
    // blanks is cut where the width ends, but at least one character is taken, so a caller that
    // loops over the rest always gets on.
    auto width = [](const std::string& text) { return static_cast<int>(text.size()) * 10; };
    struct Case {
        const char* text;
        int indent;
        int maxWidth;
        std::string head;
        const char* rest;
    } cases[] = {
        {"uno due tre", 0, 200, "uno due tre", ""},
        {"uno due tre", 0, 75, "uno due ", "tre"},
        {"uno due tre", 0, 30, "uno ", "due tre"},
        {"abcdef", 0, 30, "abc", "def"},
        {"abcdef", 0, 5, "a", "bcdef"},
        {"uno due", 2, 60, std::string(2, '\xA0') + "uno ", "due"},
        // The non-breaking spaces of the indent are never break points.
        {"unodue", 3, 60, std::string(3, '\xA0') + "uno", "due"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(WrapLine(text, width, c.indent, c.maxWidth), c.head)
            << c.text << " " << c.maxWidth;
        EXPECT_EQ(text, c.rest) << c.text << " " << c.maxWidth;
    }
    // With handle 0 each character counts as 1 and the hook is not asked. For other handles the
    // hook measures, and both a missing hook and one that raises an error give 0.
    EXPECT_EQ(TextWidthOnDc(0, "abc"), 3);
    EXPECT_EQ(TextWidthOnDc(1234, "abc"), 0) << "no window layer to measure";
    DeviceContextMeasureHook().Install([](std::intptr_t handle, const std::string& text) {
        if (handle != 1234) vb::Raise(5);
        return static_cast<int>(text.size()) * 7;
    });
    EXPECT_EQ(TextWidthOnDc(1234, "abc"), 21);
    EXPECT_EQ(TextWidthOnDc(99, "abc"), 0) << "a failed measuring";
    EXPECT_EQ(TextWidthOnDc(0, "abc"), 3);
    DeviceContextMeasureHook().Reset();
}

TEST(TextUtilities, UniqueTickNeverRepeats) {
    std::uint32_t first = UniqueTick();
    EXPECT_NE(UniqueTick(), first);
    // Even on a clock that stands still.
    vb::ManualClock clock(46000.5, 500);
    // Declared after the clock it refers to, so it is destroyed first and no call can reach a
    // clock that is gone.
    vb::ScopedClock scoped(clock);
    std::uint32_t a = UniqueTick();
    std::uint32_t b = UniqueTick();
    EXPECT_NE(a, b);
    clock.AdvanceMs(10);
    EXPECT_EQ(UniqueTick(), clock.Ticks()) << "a tick that moved is taken as it is";
}

TEST(TextUtilities, TimeStampNumberHasTheDateInFront) {
    vb::ManualClock clock(45292.5); // 01/01/2024 12:00
    vb::ScopedClock scoped(clock);
    double stamp = TimeStampNumber();
    // 1e8 cuts off the last eight digits and leaves the date as yymmdd, here 240101. The second
    // call differs although the clock has not moved.
    EXPECT_EQ(std::floor(stamp / 1e8), 240101);
    EXPECT_NE(TimeStampNumber(), stamp);
}

} // namespace
