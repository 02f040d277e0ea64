/*
 * Drives Format and FormatNumber through tables of value, pattern and expected text. Check runs a
 * table row by row, and the tables are split by the kind of pattern: numbers, named formats, dates
 * and text. The expected texts depend on the regional settings in force, which are shared state;
 * the one test that changes them puts them back before it ends.
 */
#include "platform/vb/Format.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

using namespace vb;

namespace {

struct Case {
    Variant value;
    const char* pattern;
    std::string expected;
};

// Takes a half-open range, so tables of different lengths share one loop. EXPECT_EQ does not stop
// at a failure, and the trace tells which row failed.
void Check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        // Null is spelled out by hand instead of being passed to ToString.
        SCOPED_TRACE(std::string("pattern ") + c->pattern + " value " +
                     (c->value.IsNull() ? "Null" : c->value.ToString()));
        EXPECT_EQ(Format(c->value, c->pattern), c->expected);
    }
}

TEST(VbFormat, NumberPatterns) {
    // Digits fill the placeholders from the right, around literals: 12 in "000-000" gives 000-012.
    // A comma after the last digit place divides by a thousand, so 1234567 in "#,##0," becomes
    // 1234.567 and then 1,235. An empty negative section falls back to the first one with a minus
    // sign, as in -3 with "0;;z". A result that rounds to zero loses its sign: -0.4 gives 0.
    const Case cases[] = {
        {1.5, "#,###.00", "1.50"},
        {1234567.891, "#,###.00", "1,234,567.89"},
        {0.5, "#,###.00", ".50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {0.0, "#,##0.00", "0.00"},
        {999.999, "#,##0.00", "1,000.00"},
        {12.345, "#.00", "12.35"},
        {30979.2, "#.00", "30979.20"},
        {42, "0000", "0042"},
        {12345, "0000", "12345"},
        {-5, "0000", "-0005"},
        {4.5, "0000", "0005"}, // Format rounds halves away from zero
        {-4.5, "0", "-5"},
        {7, "000", "007"},
        {5, "00", "05"},
        {0.4, "0", "0"},
        {-0.4, "0", "0"},
        {123456, "000-000", "123-456"},
        {12, "000-000", "000-012"},
        {1234567, "#,##0", "1,234,567"},
        {1234567, "#,##0,", "1,235"},
        {1.5, "0.0#", "1.5"},
        {1.256, "0.0#", "1.26"},
        {1, "#.##", "1."},
        {0, "#", ""},
        {0.5, "0%", "50%"},
        {0.256, "0.0%", "25.6%"},
        {0.00012, "0.00E+00", "1.20E-04"},
        {123456, "0.0E+0", "1.2E+5"},
        {123456, "0.0E-0", "1.2E5"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0);\"zero\"", "zero"},
        {Variant::Null(), "0;-0;z;\"nulla\"", "nulla"},
        {Variant::Null(), "0.00", ""},
        {-3, "0;;z", "-3"},
        {5, "\"N. \"0", "N. 5"},
        {5, "0\\%", "5%"},
        {"12.5", "0.00", "12.50"},
        {"abc", "0.00", "abc"},
        {true, "0", "-1"},
        {Variant(Currency::FromScaled(12345)), "0.00", "1.23"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(VbFormat, NamedFormats) {
    // The expected \x80 is the euro sign in code page 1252, and a minus goes before it. As with
    // patterns, -0.001 rounds to 0.00 without a sign.
    const Case cases[] = {
        {1234.567, "Fixed", "1234.57"},
        {0.5, "Fixed", "0.50"},
        {-0.001, "Fixed", "0.00"},
        {1234.567, "Standard", "1,234.57"},
        {0.256, "Percent", "25.60%"},
        {1234.5, "Scientific", "1.23E+03"},
        {1234.5, "General Number", "1234.5"},
        {1234.5, "Currency", "\x80 1,234.50"},
        {-2, "Currency", "-\x80 2.00"},
        {2, "Yes/No", "Yes"},
        {0, "True/False", "False"},
        {0, "On/Off", "Off"},
        {1.5, "", "1.5"},
        {Variant(), "", ""},
        {Variant::Null(), "", ""},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(VbFormat, DatePatterns) {
    const double d = DateSerial(2026, 12, 21) + TimeSerial(8, 5, 9);
    const double evening = DateSerial(2026, 2, 1) + TimeSerial(20, 0, 0);
    // The letters mm mean minutes after an hour or before seconds, and the month elsewhere:
    // "mm:ss" gives 05:09 while "dd/mm/yy" gives 21/12/26. A plain number is taken as a day
    // serial, and a text is formatted only if it reads as a date, otherwise it comes back as it
    // is. In "w" Monday is 2, because the week starts on Sunday.
    const Case cases[] = {
        {Date{d}, "dd/mm/yyyy", "21/12/2026"},
        {Date{d}, "DD/MM/YYYY HH.MM.SS", "21/12/2026 08.05.09"},
        {Date{d}, "HH.MM.SS", "08.05.09"},
        {Date{d}, "hh.nn.ss", "08.05.09"},
        {Date{d}, "dd/mm/yy", "21/12/26"},
        {Date{d}, "yyyy-mm-dd hh-nn-ss", "2026-12-21 08-05-09"},
        {Date{d}, "hh:mm:ss", "08:05:09"},
        {Date{d}, "mm:ss", "05:09"},
        {Date{evening}, "d/m/yyyy", "1/2/2026"},
        {Date{d}, "dddd d mmmm yyyy", Ansi("lunedì 21 dicembre 2026")},
        {Date{d}, "ddd dd mmm", "lun 21 dic"},
        {Date{d}, "h:nn AM/PM", "8:05 AM"},
        {Date{evening}, "hh:nn am/pm", "08:00 pm"},
        {Date{evening}, "h A/P", "8 P"},
        {Date{d}, "q", "4"},
        {Date{d}, "y", "355"},
        {Date{d}, "w", "2"},
        {Date{d}, "\\d\\d dd", "dd 21"},
        {Date{d}, "\"Oggi\" dd", "Oggi 21"},
        {Date{d}, "ttttt", "08.05.09"},
        {Date{d}, "ddddd", "21/12/2026"},
        {Date{d}, "c", "21/12/2026 08.05.09"},
        {Date{d}, "Short Date", "21/12/2026"},
        {Date{d}, "Long Date", Ansi("lunedì 21 dicembre 2026")},
        {Date{d}, "Medium Date", "21-dic-26"},
        {Date{d}, "Long Time", "08.05.09"},
        {Date{d}, "Short Time", "08.05"},
        {Date{d}, "General Date", "21/12/2026 08.05.09"},
        {46377, "dd/mm/yyyy", "21/12/2026"},
        {"21/12/2026 10.30.00", "yyyy hh", "2026 10"},
        {"non una data", "dd/mm/yyyy", "non una data"},
        {Variant::Null(), "dd/mm/yyyy", ""},
        {Date{0.5}, "dd/mm/yyyy hh.nn", "30/12/1899 12.00"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(VbFormat, TextPatterns) {
    // Each @ takes a character from the right and pads with a blank; a leading ! fills from the
    // left, and & pads nothing. Characters beyond the placeholders are kept, so "abcdef" survives
    // "@@@". The second section serves both the empty text and Null.
    const Case cases[] = {
        {"abc", ">", "ABC"},           {Ansi("Città"), ">", Ansi("CITTÀ")},
        {"ABC", "<", "abc"},           {"ab", "@@@@", "  ab"},
        {"ab", "!@@@@", "ab  "},       {"ab", "&&&&", "ab"},
        {"12345", "@@@-@@", "123-45"}, {"abcdef", "@@@", "abcdef"},
        {"", "@;\"vuoto\"", "vuoto"},  {Variant::Null(), "@;\"vuoto\"", "vuoto"},
    };
    Check(std::begin(cases), std::end(cases));
}

TEST(VbFormat, RegionalSeparatorsAreHonoured) {
    // The settings are global, so a full copy is kept for restoring; without it the period and
    // comma expected by other tests would be swapped.
    RegionalSettings saved = Regional();
    RegionalSettings italian = saved;
    italian.decimalSeparator = ',';
    italian.thousandsSeparator = '.';
    italian.timeSeparator = '.';
    SetRegional(italian);
    EXPECT_EQ(Format(1234.5, "#,##0.00"), "1.234,50");
    EXPECT_EQ(Format(Date{0.5}, "hh:nn"), "12.00");
    EXPECT_EQ(Format(Date{0.0}), "00.00.00") << "day 0 without a pattern: the time alone";
    EXPECT_EQ(Format(Date{0.0}, "General Date"), "00.00.00");
    EXPECT_EQ(FormatNumber(-1234.5, 1), "-1.234,5");
    // The two checks below rely on the restored separators.
    SetRegional(saved);
    EXPECT_EQ(FormatNumber(0.5, 2, false, false), ".50");
    EXPECT_EQ(FormatNumber(1234.5, 0), "1,235");
}

TEST(VbFormat, ObjectsAreATypeMismatch) {
    try {
        // An object has no value to format, so even a plain "0" must raise; if it did not, FAIL
        // would end the test.
        Format(Variant::Nothing(), "0");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), 13);
    }
}

} // namespace
