/*
 * Covers Variant from construction to late-bound calls: conversions, numeric text, rounding,
 * arithmetic, logic and ordering. Most tests walk a table and check the value, the type or the
 * error number, which ErrorOf obtains by running the call in a lambda. Three rules recur
 * throughout: halves round to the even neighbour, Empty acts as zero or as an empty text, and Null
 * either propagates or raises error 94.
 */
#include "platform/vb/Variant.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"

#include "support/RaisedErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

using namespace vb;

namespace {

// Runs f and returns the runtime error number it raised, or 0.
using kora::test::ErrorOf;

// A non-zero error means the conversion must raise it, and expected is then ignored.
struct IntCase {
    Variant input;
    int expected; // value, or the error number when error is set
    int error;
};

TEST(VbVariantConversion, CIntRoundsHalfToEvenAndChecksRange) {
    // Rounding comes before the range check. 32767.5 goes to the even 32768 and overflows with
    // error 6, while -32768.5 goes to -32768 and still fits. Text is read as a number first, so "
    // 7.5 " gives 8, and text that is no number gives 13. "&HFFFF" is taken as a 16-bit pattern
    // and gives -1. The Currency rows are scaled by 10000: 25000 is 2.5 and rounds to 2, 35000 is
    // 3.5 and rounds to 4.
    const IntCase cases[] = {
        {Variant(0.5), 0, 0},
        {Variant(1.5), 2, 0},
        {Variant(2.5), 2, 0},
        {Variant(-0.5), 0, 0},
        {Variant(-1.5), -2, 0},
        {Variant(-2.5), -2, 0},
        {Variant(2.4999), 2, 0},
        {Variant(2.5001), 3, 0},
        {Variant(32767.4), 32767, 0},
        {Variant(32767.5), 0, 6},
        {Variant(-32768.5), -32768, 0},
        {Variant(-32768.6), 0, 6},
        {Variant(40000), 0, 6},
        {Variant("12"), 12, 0},
        {Variant(" 7.5 "), 8, 0},
        {Variant("abc"), 0, 13},
        {Variant(""), 0, 13},
        {Variant(), 0, 0},
        {Variant::Null(), 0, 94},
        {Variant(true), -1, 0},
        {Variant("&H10"), 16, 0},
        {Variant("&HFFFF"), -1, 0},
        {Variant(Currency::FromScaled(25000)), 2, 0},
        {Variant(Currency::FromScaled(35000)), 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TypeName(c.input) + " " + (c.input.IsNull() ? "Null" : c.input.ToString()));
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { CInt(c.input); }), c.error);
        } else {
            EXPECT_EQ(CInt(c.input), c.expected);
        }
    }
}

// expected is 64 bits wide so that the literal for the lowest Long can be written without
// overflow.
struct LongCase {
    double input;
    std::int64_t expected;
    int error;
};

TEST(VbVariantConversion, CLngRoundsHalfToEvenAndChecksRange) {
    // As with CInt, the tie decides at the edges: 2147483647.5 rounds up out of range, while
    // -2147483648.5 rounds back into it. NaN compares false with any bound, so a check that only
    // asks whether the value is too small or too large would let it through; it must raise error
    // 6.
    const LongCase cases[] = {
        {3.5, 4, 0},
        {4.5, 4, 0},
        {-4.5, -4, 0},
        {2147483647.0, 2147483647, 0},
        {2147483647.5, 0, 6},
        {-2147483648.0, -2147483648LL, 0},
        {-2147483648.5, -2147483648LL, 0},
        {-2147483649.0, 0, 6},
        {1e300, 0, 6},
        {std::numeric_limits<double>::quiet_NaN(), 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        if (c.error)
            EXPECT_EQ(ErrorOf([&] { CLng(Variant(c.input)); }), c.error);
        else
            EXPECT_EQ(CLng(Variant(c.input)), c.expected);
    }
}

TEST(VbVariantConversion, ByteAndCurrencyRanges) {
    EXPECT_EQ(CByte(Variant(255.4)), 255);
    EXPECT_EQ(ErrorOf([] { CByte(Variant(-1)); }), 6);
    EXPECT_EQ(ErrorOf([] { CByte(Variant(255.5)); }), 6);
    // Four decimals are kept: 1.23456 times 10000 is 12345.6, stored as 12346. The 1e16 below is
    // beyond what Currency can hold, which ends near 9.2e14.
    EXPECT_EQ(CCur(Variant(1.23456)).scaled, 12346);
    EXPECT_EQ(ErrorOf([] { CCur(Variant(1e16)); }), 6);
    EXPECT_EQ(CCur(Variant("12.5")).scaled, 125000);
}

struct TextCase {
    Variant input;
    const char* expected;
};

TEST(VbVariantConversion, CStrFollowsTheRuntimeForms) {
    // Doubles show at most 15 significant digits, so 0.1 + 0.2 prints as 0.3. The exponent form
    // starts at 1E+15 and below 0.0001. A Single is written with its own precision, otherwise 1.1f
    // would show the digits it gains when widened to double. A date without a fraction shows the
    // day alone, and one with a fraction shows both parts unless the day is 0.
    const TextCase cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(std::int16_t(-5)), "-5"},
        {Variant(123456789), "123456789"},
        {Variant(1.5), "1.5"},
        {Variant(0.1 + 0.2), "0.3"},
        {Variant(1e15), "1E+15"},
        {Variant(999999999999999.0), "999999999999999"},
        {Variant(1234567890123456.0), "1.23456789012346E+15"},
        {Variant(0.0001), "0.0001"},
        {Variant(0.00001), "1E-05"},
        {Variant(-2.5e-10), "-2.5E-10"},
        {Variant(1.1f), "1.1"},
        {Variant(Currency::FromScaled(-12345)), "-1.2345"},
        {Variant(Currency::FromScaled(20000)), "2"},
        {Variant(Currency::FromScaled(-5000)), "-0.5"},
        {Variant(Date{46377.0}), "21/12/2026"},
        {Variant(Date{46377.5}), "21/12/2026 12.00.00"},
        {Variant(Date{0.25}), "06.00.00"},
        {Variant(Date{0.0}), "00.00.00"}, // day 0 shows its time alone, midnight too
        {Variant(Date{1.0}), "31/12/1899"},
        {Variant(Bytes{'a', 'b'}), "ab"},
        {Variant(std::uint8_t(200)), "200"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(CStr(c.input), c.expected);
    }
    EXPECT_EQ(ErrorOf([] { CStr(Variant::Null()); }), 94);
    // Joining goes through the same text form as CStr, so a midnight on day 0 appears as its time.
    EXPECT_EQ(Concat(Variant("alle "), Variant(Date{0.0})).ToString(), "alle 00.00.00");
}

TEST(VbVariantConversion, CDblReadsNumericTextsOnly) {
    // Blanks around the number, a D exponent and the &H and &O prefixes are accepted, but the
    // whole text must be used up: "12abc", "1e" and a bare "&H" fail. The comma is no decimal sign
    // here.
    struct Case {
        const char* text;
        double expected;
        bool numeric;
    } cases[] = {
        {"12", 12, true},    {" -3.25 ", -3.25, true}, {"+4", 4, true},  {"1e3", 1000, true},
        {"1D2", 100, true},  {".5", 0.5, true},        {"5.", 5, true},  {"&HFF", 255, true},
        {"&O17", 15, true},  {"", 0, false},           {" ", 0, false},  {"1,5", 0, false},
        {"12abc", 0, false}, {"abc", 0, false},        {"1e", 0, false}, {"--1", 0, false},
        {"1.2.3", 0, false}, {"&H", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // IsNumeric and CDbl have to agree on each text: what one calls numeric the other
        // converts, and the rest raises 13.
        EXPECT_EQ(IsNumeric(Variant(c.text)), c.numeric);
        if (c.numeric)
            EXPECT_DOUBLE_EQ(CDbl(Variant(c.text)), c.expected);
        else
            EXPECT_EQ(ErrorOf([&] { CDbl(Variant(c.text)); }), 13);
    }
    EXPECT_TRUE(IsNumeric(Variant()));
    EXPECT_FALSE(IsNumeric(Variant::Null()));
    // A date is not numeric, even though it is stored as a day count.
    EXPECT_FALSE(IsNumeric(Variant(Date{1.0})));
}

TEST(VbVariantConversion, CBoolAndCDate) {
    EXPECT_TRUE(CBool(Variant("True")));
    EXPECT_FALSE(CBool(Variant(" false ")));
    EXPECT_TRUE(CBool(Variant("-1")));
    EXPECT_FALSE(CBool(Variant("0")));
    // The value is tested against zero without rounding to a whole number first, which would make
    // 0.1 False.
    EXPECT_TRUE(CBool(Variant(0.1)));
    EXPECT_EQ(ErrorOf([] { CBool(Variant("forse")); }), 13);
    EXPECT_EQ(ErrorOf([] { CBool(Variant::Null()); }), 94);
    EXPECT_DOUBLE_EQ(CDate(Variant("21/12/2026")), 46377.0);
    EXPECT_DOUBLE_EQ(CDate(Variant(46377.25)), 46377.25);
    // A day that does not exist is a type mismatch, whereas a serial number out of range, as
    // below, is an overflow.
    EXPECT_EQ(ErrorOf([] { CDate(Variant("31/02/2026")); }), 13);
    EXPECT_EQ(ErrorOf([] { CDate(Variant(1e10)); }), 6);
    EXPECT_EQ(CVDate(Variant("01/01/2000")).Type(), VarType::Date);
    // The result is a Variant, so Null can pass through instead of raising.
    EXPECT_TRUE(CVDate(Variant::Null()).IsNull());
}

TEST(VbVariantConversion, ValReadsTheLeadingNumber) {
    // Val never fails here: it reads as far as the text makes sense and gives 0 if nothing does.
    // Blanks, tabs and line breaks are skipped even between digits, so "  1 2 3" is 123. An
    // exponent without digits is dropped, so "1ex" is 1, and a second point ends the number.
    // "&HFFFF" is again the 16-bit -1, while "&H10000" needs more bits and stays 65536.
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"123abc", 123},    {"  1 2 3", 123}, {"-12.5xyz", -12.5}, {"1,5", 1},
        {"abc", 0},         {"", 0},          {"&HFF", 255},       {"&HFFFF", -1},
        {"&H10000", 65536}, {"&O10", 8},      {"1e3x", 1000},      {"1ex", 1},
        {"\t7\n8", 78},     {".5.5", 0.5},    {"12/05/2020", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(Val(c.text), c.expected);
    }
}

TEST(VbVariantConversion, StrIntFixRoundHex) {
    // Str keeps the first place for the sign, a blank when positive, and drops the zero before the
    // point.
    EXPECT_EQ(Str(Variant(5)), " 5");
    EXPECT_EQ(Str(Variant(-5)), "-5");
    EXPECT_EQ(Str(Variant(0.5)), " .5");
    EXPECT_EQ(Str(Variant(-0.25)), "-.25");
    EXPECT_EQ(Str(Variant(10.5)), " 10.5");
    // Int goes down to the next whole number and Fix cuts towards zero, so they differ only for
    // negative fractions.
    EXPECT_DOUBLE_EQ(Int(-2.5), -3);
    EXPECT_DOUBLE_EQ(Fix(-2.5), -2);
    EXPECT_TRUE(Int(Variant::Null()).IsNull());
    // The type of the argument is kept, with no widening to Double.
    EXPECT_EQ(Int(Variant(std::int16_t(7))).Type(), VarType::Integer);
    // Ties are judged on the decimal digits, not on the stored binary value. 2.675 is held
    // slightly below the tie, yet it counts as 267.5 hundredths and goes to the even 268. In the
    // same way -1.005 is -100.5 hundredths and goes to -100, giving -1.0.
    struct RoundCase {
        double value;
        int decimals;
        double expected;
    } rounds[] = {{2.5, 0, 2},
                  {3.5, 0, 4},
                  {0.125, 2, 0.12},
                  {0.135, 2, 0.14},
                  {2.675, 2, 2.68},
                  {-1.005, 2, -1.0},
                  {1234.5678, 1, 1234.6},
                  // Large values keep their digits: nothing overflows to infinity and
                  // the snap to 15 digits never cuts into the integer part.
                  {1e308, 2, 1e308},
                  {-1e300, 22, -1e300},
                  {123456789012345.67, 2, 123456789012345.67},
                  {1234567890123.455, 1, 1234567890123.5}};
    for (const auto& r : rounds) {
        SCOPED_TRACE(r.value);
        EXPECT_DOUBLE_EQ(Round(r.value, r.decimals), r.expected);
    }
    EXPECT_EQ(Hex(255), "FF");
    // A negative number shows its 32-bit two's complement pattern, hence eight digits.
    EXPECT_EQ(Hex(-1), "FFFFFFFF");
    EXPECT_EQ(Oct(8), "10");
}

TEST(VbVariantTypes, ConstructorsPickTheRuntimeTypes) {
    // A 64-bit integer too large for Long becomes a Double, as 5000000000 does, while a size_t of
    // 3 fits and stays Long. A string literal needs its own constructor: in C++ a pointer converts
    // to bool more readily than to std::string, and "x" would end up as Boolean.
    struct Case {
        Variant v;
        VarType type;
    } cases[] = {
        {Variant(), VarType::Empty},
        {Variant::Null(), VarType::Null},
        {Variant(true), VarType::Boolean},
        {Variant(std::int16_t(1)), VarType::Integer},
        {Variant(1), VarType::Long},
        {Variant(1L), VarType::Long},
        {Variant(5000000000LL), VarType::Double},
        {Variant(std::size_t(3)), VarType::Long},
        {Variant(1.0f), VarType::Single},
        {Variant(1.0), VarType::Double},
        {Variant(Currency{}), VarType::Currency},
        {Variant(Date{}), VarType::Date},
        {Variant("x"), VarType::String},
        {Variant(std::string("x")), VarType::String},
        {Variant(Bytes{1}), VarType::ByteArray},
        {Variant(std::uint8_t(1)), VarType::Byte},
        {Variant::Nothing(), VarType::Object},
        {Variant::Missing(), VarType::Error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(TypeName(c.v));
        EXPECT_EQ(c.v.Type(), c.type);
    }
    // Pins the numeric value itself, so renumbering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(VarType::ByteArray), 8209);
    EXPECT_TRUE(Variant::Missing().IsMissing());
    // A missing argument also has the type Error, so the type alone cannot tell it from an
    // ordinary error value.
    EXPECT_FALSE(Variant::ErrorValue(5).IsMissing());
    EXPECT_TRUE(Variant::Nothing().IsNothing());
    std::ostringstream text;
    text << Variant(5) << "|" << Variant("a") << "|" << Variant::Null();
    EXPECT_EQ(text.str(), "Long 5|String \"a\"|Null");
}

TEST(VbVariantArithmetic, NullPropagatesAndEmptyIsZero) {
    EXPECT_TRUE((Variant::Null() + Variant(1)).IsNull());
    EXPECT_TRUE((Variant(1) * Variant::Null()).IsNull());
    // Null wins even against a text with +, whereas Concat treats a single Null as an empty text
    // and gives Null only when both sides are.
    EXPECT_TRUE((Variant::Null() + Variant("a")).IsNull());
    EXPECT_TRUE((-Variant::Null()).IsNull());
    EXPECT_TRUE(IntDiv(Variant::Null(), Variant(2)).IsNull());
    // Empty takes the kind of the other side: 0 next to a Long, an empty text next to a String.
    Variant sum = Variant() + Variant(5);
    EXPECT_EQ(sum.Type(), VarType::Long);
    EXPECT_EQ(sum.ToLong(), 5);
    EXPECT_EQ((Variant() + Variant("ab")).ToString(), "ab");
    EXPECT_EQ((Variant("ab") + Variant("cd")).ToString(), "abcd");
    EXPECT_EQ(Concat(Variant::Null(), Variant("x")).ToString(), "x");
    EXPECT_TRUE(Concat(Variant::Null(), Variant::Null()).IsNull());
    EXPECT_EQ(Concat(Variant(1.5), Variant(true)).ToString(), "1.5True");
}

TEST(VbVariantArithmetic, ResultTypesWidenOnOverflow) {
    // A result that does not fit moves to the next wider type: 30000 + 30000 exceeds 32767 and
    // becomes Long, and Byte 1 - 2 becomes Integer because Byte has no negatives. IntDiv rounds
    // its operands first: 7.6 becomes 8 and 8 / 2 is 4, where cutting 3.8 would give 3. Mod takes
    // the sign of the dividend, so -7 by 3 leaves -1. True counts as -1, so two of them add up to
    // -2.
    struct Case {
        Variant result;
        VarType type;
        double value;
    } cases[] = {
        {Variant(std::int16_t(30000)) + Variant(std::int16_t(30000)), VarType::Long, 60000},
        {Variant(std::int16_t(2)) + Variant(std::int16_t(3)), VarType::Integer, 5},
        {Variant(std::uint8_t(200)) + Variant(std::uint8_t(100)), VarType::Integer, 300},
        {Variant(std::uint8_t(1)) - Variant(std::uint8_t(2)), VarType::Integer, -1},
        {Variant(2000000000) + Variant(2000000000), VarType::Double, 4e9},
        {Variant(1) + Variant(0.5), VarType::Double, 1.5},
        {Variant("2") + Variant(3), VarType::Double, 5},
        {Variant(2) * Variant("1.5"), VarType::Double, 3},
        {Variant(true) + Variant(true), VarType::Integer, -2},
        {Variant(Currency::FromScaled(15000)) * Variant(2), VarType::Currency, 3},
        {Variant(Date{100.0}) + Variant(1), VarType::Date, 101},
        {Variant(Date{100.0}) - Variant(Date{90.0}), VarType::Double, 10},
        {Variant(7) / Variant(2), VarType::Double, 3.5},
        {IntDiv(Variant(7.6), Variant(2)), VarType::Long, 4},
        {Mod(Variant(-7), Variant(3)), VarType::Long, -1},
        {-Variant(std::int16_t(-32768)), VarType::Long, 32768},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].result.Type(), cases[i].type);
        EXPECT_DOUBLE_EQ(cases[i].result.ToDouble(), cases[i].value);
    }
    EXPECT_EQ(ErrorOf([] { Variant(1) / Variant(0); }), 11);
    // Zero by zero raises overflow, not the division by zero of the line above.
    EXPECT_EQ(ErrorOf([] { Variant(0) / Variant(0); }), 6);
    // The divisor is rounded before use, so 0.4 becomes 0 and raises 11.
    EXPECT_EQ(ErrorOf([] { Mod(Variant(1), Variant(0.4)); }), 11);
    EXPECT_EQ(ErrorOf([] { Variant("x") - Variant(1); }), 13);
}

TEST(VbVariantLogic, AndOrNotFollowThreeValuedRules) {
    // Null stands for unknown. False settles And whatever the other side is, and True settles Or;
    // in the remaining cases the answer stays Null.
    EXPECT_FALSE(And(Variant::Null(), Variant(false)).ToBool());
    EXPECT_TRUE(And(Variant::Null(), Variant(true)).IsNull());
    EXPECT_TRUE(Or(Variant::Null(), Variant(true)).ToBool());
    EXPECT_TRUE(Or(Variant::Null(), Variant(false)).IsNull());
    EXPECT_TRUE(Not(Variant::Null()).IsNull());
    EXPECT_EQ(Not(Variant(true)).Type(), VarType::Boolean);
    // On numbers the operators work on bits: Not 0 sets them all, which is -1, and below 12 (1100)
    // And 10 (1010) leaves 8 (1000).
    EXPECT_EQ(Not(Variant(0)).ToLong(), -1);
    EXPECT_EQ(And(Variant(12), Variant(10)).ToLong(), 8);
    EXPECT_EQ(Or(Variant(12), Variant(3)).ToLong(), 15);
}

TEST(VbVariantCompare, TheRuntimeOrder) {
    // Two texts compare by character, so "2" sorts after "10", while the numbers 2 and 10 sort by
    // value. Empty equals both 0 and the empty text, and so comes after -1. A text against a Date
    // is read as a date: "22/12/2026" is day 46378, one more than 46377.
    struct Case {
        Variant a, b;
        int mode;
        int expected;
    } cases[] = {
        {Variant(2), Variant(10), 0, -1},
        {Variant("2"), Variant("10"), 0, 1},
        {Variant(2), Variant("10"), 0, -1},  // numeric text against a number
        {Variant(5), Variant("abc"), 0, -1}, // a number sorts before a text
        {Variant("abc"), Variant(5), 0, 1},
        {Variant(), Variant(0), 0, 0},
        {Variant(), Variant(""), 0, 0},
        {Variant(), Variant(-1), 0, 1},
        {Variant("abc"), Variant("ABC"), 0, 1},
        {Variant("abc"), Variant("ABC"), 1, 0},
        {Variant(std::int16_t(3)), Variant(3.0), 0, 0},
        {Variant(Date{5.0}), Variant(5), 0, 0},
        {Variant(Date{46377.0}), Variant("21/12/2026"), 0, 0},
        {Variant("22/12/2026"), Variant(Date{46377.0}), 0, 1},
        {Variant(Currency::FromScaled(10001)), Variant(Currency::FromScaled(10000)), 0, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Compare(cases[i].a, cases[i].b, cases[i].mode), cases[i].expected);
    }
    // Comparisons with Null are never true, in either sense.
    EXPECT_FALSE(Variant::Null() == Variant::Null());
    EXPECT_FALSE(Variant::Null() != Variant(1));
    EXPECT_FALSE(Variant(1) < Variant::Null());
    EXPECT_TRUE(Variant(3) == "3");
    EXPECT_TRUE(Variant("b") > Variant("a"));
    // Compare returns an order as an int and has no value for unknown, so Null raises 94 where the
    // operators just answer false.
    EXPECT_EQ(ErrorOf([] { Compare(Variant::Null(), Variant(1)); }), 94);
}

// A small late-bound object with one method, Add; all other names and call kinds go to the base
// class, which raises 438.
class Counter : public Object {
public:
    Variant Invoke(const std::string& member, int kind, std::vector<Variant*>& args) override {
        if (member == "Add" && kind == vbMethod) {
            // The argument is read before the next line overwrites it; in the other order ToLong
            // would meet the text "seen". With an empty list, at throws std::out_of_range.
            m_total += args.at(0)->ToLong();
            *args.at(0) = Variant("seen"); // by-reference arguments come back changed
            return Variant(m_total);
        }
        return Object::Invoke(member, kind, args);
    }

private:
    // Lives as long as the object, so successive calls to Add accumulate.
    std::int32_t m_total = 0;
};

TEST(VbVariantObject, LateBoundCallsAndUnsupportedMembers) {
    Variant v(ObjectRef(std::make_shared<Counter>()));
    Variant arg(5);
    // The list holds a pointer to arg, not a copy, which is how the change made by Add shows up in
    // arg afterwards. So arg must outlive the call.
    std::vector<Variant*> args{&arg};
    EXPECT_EQ(v.ToObject()->Invoke("Add", vbMethod, args).ToLong(), 5);
    EXPECT_EQ(arg.ToString(), "seen");
    std::vector<Variant*> none;
    EXPECT_EQ(ErrorOf([&] { v.ToObject()->Invoke("Nope", vbGet, none); }), 438);
    EXPECT_EQ(ErrorOf([] { Variant(1).ToObject(); }), 13);
    // An object has no text form here and raises 13, the same number as asking a plain number for
    // its object.
    EXPECT_EQ(ErrorOf([&] { v.ToString(); }), 13);
}

} // namespace
