/*
 * Pins down the string functions on single-byte 1252 text: case, slicing, searching, replacing,
 * splitting, comparing, padding and Like matching. Positions count from 1, and a search that finds
 * nothing returns 0. Ordinary results are compared directly or from tables, while calls that must
 * fail are wrapped in a lambda for ErrorOf, which yields the error number. Ansi turns the accented
 * literals of the source into the bytes the functions work on.
 */
#include "platform/vb/Strings.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Error.h"

#include "support/RaisedErrors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vb;

namespace {

using kora::test::ErrorOf;

TEST(VbStrings, CaseOfEveryAnsiLetter) {
    // Accented letters of 1252 change case; the letters without a partner stay.
    EXPECT_EQ(UCase(Ansi("àèéìòùçñäöüÿšžœæøåþ")), Ansi("ÀÈÉÌÒÙÇÑÄÖÜŸŠŽŒÆØÅÞ"));
    EXPECT_EQ(LCase(Ansi("ÀÈÉÌÒÙÇÑÄÖÜŸŠŽŒÆØÅÞ")), Ansi("àèéìòùçñäöüÿšžœæøåþ"));
    EXPECT_EQ(UCase(Ansi("ßµ×÷ª")), Ansi("ßµ×÷ª"));
    EXPECT_EQ(LCase(Ansi("×÷")), Ansi("×÷"));
    // Every byte goes round: upper of lower is upper, and non-letters never change.
    for (int c = 0; c < 256; ++c) {
        // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
        // would never end.
        unsigned char b = static_cast<unsigned char>(c);
        SCOPED_TRACE(c);
        EXPECT_EQ(UpperChar(LowerChar(UpperChar(b))), UpperChar(b));
        if (!IsLetterChar(b)) {
            EXPECT_EQ(UpperChar(b), b);
            EXPECT_EQ(LowerChar(b), b);
        }
    }
    EXPECT_TRUE(IsLetterChar(0xE0));
    EXPECT_FALSE(IsLetterChar(0xD7));
    EXPECT_FALSE(IsLetterChar('1'));
}

TEST(VbStrings, MidLeftRight) {
    // The calls run while the table is built, so it can hold only calls that succeed. A start past
    // the end gives an empty text and a length past the end is cut, whereas a start of 0 or a
    // negative length raises error 5.
    struct Case {
        std::string got, expected;
    } cases[] = {
        {Mid("abcdef", 2, 3), "bcd"}, {Mid("abcdef", 5), "ef"}, {Mid("abc", 4), ""},
        {Mid("abc", 2, 100), "bc"},   {Mid("abc", 1, 0), ""},   {Left("abc", 2), "ab"},
        {Left("abc", 9), "abc"},      {Right("abc", 2), "bc"},  {Right("abc", 9), "abc"},
        {Right("abc", 0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(ErrorOf([] { Mid("abc", 0); }), 5);
    EXPECT_EQ(ErrorOf([] { Mid("abc", 1, -1); }), 5);
    EXPECT_EQ(ErrorOf([] { Left("abc", -1); }), 5);
    std::string s = "abcdef";
    // Overwrites in place and never lengthens the text: from position 5 of six characters there is
    // room for two, so "XYZ" leaves only XY.
    MidAssign(s, 5, "XYZ");
    EXPECT_EQ(s, "abcdXY");
    // The last argument caps the characters copied, here the 12 of "12345".
    MidAssign(s, 1, "12345", 2);
    EXPECT_EQ(s, "12cdXY");
}

TEST(VbStrings, InStrAndInStrRev) {
    // An empty search text is found at the start position, but only while that lies inside the
    // text: 3 in "abc" gives 3, and 4 gives 0. For InStrRev the start is the last position a match
    // may touch: "bc" at 5 would need position 6, so the search from 5 finds the one at 2. A start
    // beyond the text gives 0.
    struct Case {
        std::int32_t got, expected;
    } cases[] = {
        {InStr("abcabc", "c"), 3},
        {InStr(4, "abcabc", "c"), 6},
        {InStr(7, "abcabc", "c"), 0},
        {InStr("abc", ""), 1},
        {InStr(3, "abc", ""), 3},
        {InStr(4, "abc", ""), 0},
        {InStr("", "a"), 0},
        {InStr(1, "ABC", "b", vbBinaryCompare), 0},
        {InStr(1, "ABC", "b", vbTextCompare), 2},
        {InStr(1, Ansi("CITTÀ"), Ansi("à"), vbTextCompare), 5},
        {InStrRev("abcabc", "b"), 5},
        {InStrRev("abcabc", "b", 4), 2},
        {InStrRev("abcabc", "bc", 5), 2},
        {InStrRev("abcabc", "z"), 0},
        {InStrRev("abc", "", -1), 3},
        {InStrRev("aXa", "x", -1, vbTextCompare), 2},
        {InStrRev("abc", "a", 9), 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, cases[i].expected);
    }
    EXPECT_EQ(ErrorOf([] { InStr(0, "a", "a"); }), 5);
    // The fourth argument is the compare mode, and 3 is rejected with error 5 although the texts
    // match.
    EXPECT_EQ(ErrorOf([] { InStr(1, "a", "a", 3); }), 5);
}

TEST(VbStrings, ReplaceSplitJoin) {
    EXPECT_EQ(Replace("a.b.c", ".", "--"), "a--b--c");
    EXPECT_EQ(Replace("a.b.c", ".", "", 1, 1), "ab.c");
    EXPECT_EQ(Replace("a.b.c", ".", "!", 3), "b!c"); // the text before start is dropped
    EXPECT_EQ(Replace("aAaA", "a", "x", 1, -1, vbTextCompare), "xxxx");
    // Scanning resumes after the replaced part and does not look at the new text again: the first
    // "aa" becomes "a", the last "a" is left alone, and the result is "aa".
    EXPECT_EQ(Replace("aaa", "aa", "a"), "aa");
    EXPECT_EQ(Replace("abc", "", "x"), "abc");
    EXPECT_EQ(Replace("abc", "b", "x", 9), "");

    using V = std::vector<std::string>;
    EXPECT_EQ(Split("a;b;;c", ";"), (V{"a", "b", "", "c"}));
    // The limit counts the pieces, and the last one keeps the rest unsplit, delimiters included.
    EXPECT_EQ(Split("a;b;c", ";", 2), (V{"a", "b;c"}));
    // An empty text gives no pieces at all, whereas a lone delimiter gives two empty ones.
    EXPECT_EQ(Split("", ";"), V{});
    EXPECT_EQ(Split("abc", ""), V{"abc"});
    EXPECT_EQ(Split("a b"), (V{"a", "b"}));
    EXPECT_EQ(Split("1x2X3", "x", -1, vbTextCompare), (V{"1", "2", "3"}));
    EXPECT_EQ(Split(";", ";"), (V{"", ""}));
    EXPECT_EQ(Join(V{"a", "b", ""}, ","), "a,b,");
    EXPECT_EQ(Join(V{}, ","), "");
}

TEST(VbStrings, TrimCompareAndBuilders) {
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(LTrim("  a "), "a ");
    EXPECT_EQ(RTrim("  a "), "  a");
    EXPECT_EQ(Trim("\ta\t"), "\ta\t"); // only blanks go
    EXPECT_EQ(Trim("   "), "");

    // The pair "A" and "_" in mode 1 shows that text comparison folds to lower case: "a" is 0x61
    // and comes after "_" at 0x5F, while "A" at 0x41 would come before it.
    struct Case {
        const char* a;
        const char* b;
        int mode;
        int expected;
    } cases[] = {
        {"a", "b", 0, -1}, {"b", "a", 0, 1}, {"a", "A", 0, 1},  {"a", "A", 1, 0}, {"ab", "a", 0, 1},
        {"", "", 0, 0},    {"A", "_", 1, 1}, {"Z", "a", 0, -1}, {"Z", "a", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "|" + c.b);
        EXPECT_EQ(StrComp(c.a, c.b, c.mode), c.expected);
    }
    EXPECT_EQ(StrComp(Ansi("È"), Ansi("è"), vbTextCompare), 0);
    EXPECT_TRUE(SameText(Ansi("Perché"), Ansi("PERCHÉ")));
    EXPECT_FALSE(SameText("abc", "abcd"));
    // High bytes compare as unsigned.
    EXPECT_EQ(StrComp(Ansi("é"), "z"), 1);

    EXPECT_EQ(Space(3), "   ");
    EXPECT_EQ(String(3, '*'), "***");
    // Only the first character of the text is repeated, which is why an empty text raises error 5
    // below.
    EXPECT_EQ(String(2, "xy"), "xx");
    EXPECT_EQ(Chr(233), Ansi("é"));
    EXPECT_EQ(Asc(Ansi("é")), 233);
    EXPECT_EQ(StrReverse("abc"), "cba");
    EXPECT_EQ(LSet("ab", 4), "ab  ");
    EXPECT_EQ(LSet("abcdef", 4), "abcd");
    // RSet pads on the left, where LSet pads on the right.
    EXPECT_EQ(RSet("ab", 4), "  ab");
    EXPECT_EQ(ErrorOf([] { Asc(""); }), 5);
    EXPECT_EQ(ErrorOf([] { Chr(256); }), 5);
    EXPECT_EQ(ErrorOf([] { Space(-1); }), 5);
    EXPECT_EQ(ErrorOf([] { String(2, ""); }), 5);
}

TEST(VbStrings, LikePatterns) {
    // A star takes any run, even an empty one, while ? and # need exactly one character. Inside
    // brackets a star or a lone hyphen stands for itself. Several rows force a star to take more
    // after a first try fails: in "aab" against "*ab" the first a is followed by another a, so the
    // match has to start again one character later.
    struct Case {
        const char* s;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"abc", "a*", true},
        {"abc", "*c", true},
        {"abc", "a?c", true},
        {"abc", "a?", false},
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"b", "[a-c]", true},
        {"d", "[a-c]", false},
        {"d", "[!a-c]", true},
        {"", "*", true},
        {"", "?", false},
        {"ABC", "abc", false},
        {"a*c", "a[*]c", true},
        {"abcabc", "*b*b*", true},
        {"xaab", "*a?", true},
        {"aab", "*ab", true},
        {"abab", "*ab*ab", true},
        {"abac", "*ab*ab", false},
        {"a-b", "*[-]b", true},
        {"12x", "*#x", true},
        {"ab", "a**", true},
        {"", "**", true},
        // Many stars against a long text that fails at the end: answered at once,
        // where trying every split of the text would take ages.
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*a*a*a*a*a*a*b",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " like " + c.pattern);
        EXPECT_EQ(Like(c.s, c.pattern), c.expected);
    }
    // The same pair fails in the table above, since comparison is case-sensitive unless a mode is
    // given.
    EXPECT_TRUE(Like("ABC", "abc", vbTextCompare));
    // A list left open is a bad pattern, with the runtime's own text.
    try {
        Like("abc", "*[ab");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.Number(), 93);
        EXPECT_EQ(e.Description(), "Stringa di modello non valida");
    }
}

} // namespace
