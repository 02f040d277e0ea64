// Code page 850 against 1252, and the 1252 character classes.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/vb/Ansi.h"
#include "platform/vb/CharClass.h"
#include "platform/win/CodePage.h"

namespace {

// Checks the byte conversions between 1252 and the OEM pages, then the 1252 letter classes and
// case mapping. Expected texts are written in UTF-8 and turned into 1252 with the vb helpers
// first, because the win functions under test work on single bytes. The byte tables are checked
// alone before the string and buffer forms, and the last test ties them to the Unicode tables of
// the numbered pages. The tests share no state and can run in any order.
TEST(WinCodePage, EveryByteRoundTripsBothWays) {
    std::set<unsigned char> oemImages;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        EXPECT_EQ(win::OemByteToAnsi(win::AnsiByteToOem(byte)), byte) << b;
        EXPECT_EQ(win::AnsiByteToOem(win::OemByteToAnsi(byte)), byte) << b;
        oemImages.insert(win::AnsiByteToOem(byte));
    }
    // 256 different images mean that no two 1252 bytes fall on one OEM byte, so even a character
    // that page 850 lacks, such as Œ, gets a byte of its own.
    EXPECT_EQ(oemImages.size(), 256u);
}

TEST(WinCodePage, Every1252ByteSurvivesUtf8) {
    std::string all;
    // NUL is left out; the run does include 0x81, 0x8D, 0x8F, 0x90 and 0x9D, to which 1252 gives
    // no character, and these must come back unchanged too.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = win::AnsiToUtf8(all);
    EXPECT_EQ(win::Utf8ToAnsi(utf8), all);
    EXPECT_EQ(win::AnsiToUtf8("\x80\xE0"), "€à");
}

TEST(WinCodePage, SharedCharactersKeepTheirMeaning) {
    struct Case {
        const char* utf8;
        unsigned char oem;
    };
    // The no-break space is spelled as UTF-8 bytes because it could not be told from a blank here.
    // The euro is expected at 0xD5, where page 850 has the dotless i, a letter missing from 1252.
    const Case cases[] = {
        {"A", 0x41}, {"Ç", 0x80},        {"ü", 0x81}, {"é", 0x82}, {"à", 0x85},
        {"è", 0x8A}, {"ì", 0x8D},        {"ò", 0x95}, {"ù", 0x97}, {"É", 0x90},
        {"ƒ", 0x9F}, {"£", 0x9C},        {"°", 0xF8}, {"À", 0xB7}, {"È", 0xD4},
        {"ß", 0xE1}, {"\xC2\xA0", 0xFF}, {"€", 0xD5}, {"ÿ", 0x98}, {"§", 0xF5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        std::string ansi = vb::Utf8ToAnsi(c.utf8);
        // Stops the test before ansi[0] is read if the character did not become exactly one byte.
        ASSERT_EQ(ansi.size(), 1u);
        EXPECT_EQ(win::AnsiByteToOem(static_cast<unsigned char>(ansi[0])), c.oem);
    }
}

TEST(WinCodePage, TextAndBufferForms) {
    // The explicit length 2 keeps the NUL and the x behind it. "Città €" is 7 bytes in 1252, so
    // the whole text has 9, and the conversion must not stop at the NUL.
    const std::string ansi = vb::Ansi("Città €") + std::string("\0x", 2);
    const std::string oem = win::CharToOem(ansi);
    EXPECT_EQ(oem, std::string("Citt\x85 \xD5\0x", 9));
    EXPECT_EQ(win::OemToChar(oem), ansi);

    char buffer[16];
    std::strcpy(buffer, vb::Ansi("più").c_str());
    ASSERT_TRUE(win::CharToOem(buffer, buffer)); // in place, as the callers do
    EXPECT_STREQ(buffer, "pi\x97");
    ASSERT_TRUE(win::OemToChar(buffer, buffer));
    EXPECT_EQ(std::string(buffer), vb::Ansi("più"));

    // No terminator is needed here: the count 3 alone limits the conversion.
    char fixed[4] = {'\xE8', '\0', '\xE9', 'Z'};
    ASSERT_TRUE(win::CharToOemBuff(fixed, fixed, 3)); // NUL converted, the 4th byte untouched
    EXPECT_EQ(std::string(fixed, 4), std::string("\x8A\0\x82Z", 4));
    EXPECT_FALSE(win::CharToOem(nullptr, buffer));
}

TEST(WinCharClass, ClassesOf1252) {
    struct Case {
        const char* utf8;
        bool alpha, upper, lower;
    };
    // × (0xD7) and ÷ (0xF7) lie in the middle of the accented letters, so a plain range test from
    // 0xC0 up would wrongly take them. ß counts as lower case although 1252 has no upper-case
    // partner for it.
    const Case cases[] = {
        {"a", true, false, true},   {"Z", true, true, false},   {"5", false, false, false},
        {"à", true, false, true},   {"È", true, true, false},   {"Š", true, true, false},
        {"œ", true, false, true},   {"Ÿ", true, true, false},   {"ß", true, false, true},
        {"×", false, false, false}, {"÷", false, false, false}, {"€", false, false, false},
        {"_", false, false, false}, {" ", false, false, false}, {"ÿ", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        char ch = vb::Utf8ToAnsi(c.utf8)[0];
        EXPECT_EQ(win::IsCharAlpha(ch), c.alpha);
        EXPECT_EQ(win::IsCharUpper(ch), c.upper);
        EXPECT_EQ(win::IsCharLower(ch), c.lower);
        // "5" is the row where this differs from IsCharAlpha.
        EXPECT_EQ(win::IsCharAlphaNumeric(ch), c.alpha || (ch >= '0' && ch <= '9'));
    }
}

TEST(WinCharClass, CaseMapping) {
    // A fixed distance of 0x20 does not work for all letters: š is 0x9A and Š 0x8A, ÿ is 0xFF and
    // Ÿ 0x9F. ß and µ stay as they are, having no upper-case form in 1252.
    EXPECT_EQ(win::CharUpper(vb::Ansi("perché è così œ š ž ÿ ß µ ÷")),
              vb::Ansi("PERCHÉ È COSÌ Œ Š Ž Ÿ ß µ ÷"));
    // Adding 0x20 to × (0xD7) would give ÷ (0xF7), so × must be left out of the mapping.
    EXPECT_EQ(win::CharLower(vb::Ansi("PERCHÉ È COSÌ Œ Š Ž Ÿ × Ø")),
              vb::Ansi("perché è così œ š ž ÿ × ø"));
    // Upper and lower are inverse on every letter that has a partner.
    for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        // The trip starts from upper case only; from ß, a lower-case letter without partner, there
        // is nothing to come back from.
        if (win::IsCharUpper(c)) {
            EXPECT_EQ(win::CharUpper(win::CharLower(c)), c) << b;
        }
        if (!win::IsCharAlpha(c)) {
            EXPECT_EQ(win::CharUpper(c), c) << b;
            EXPECT_EQ(win::CharLower(c), c) << b;
        }
    }
    char buffer[] = "abc";
    EXPECT_EQ(win::CharUpperBuff(buffer, 2), 2u);
    EXPECT_STREQ(buffer, "ABc");
}

TEST(WinCodePage, OemPagesOfFilesToUtf8AndBack) {
    // The two OEM pages agree on the accented letters and part ways above.
    EXPECT_EQ(win::CodePageToUtf8("Citt\x85 \x9B", 437), "Città ¢");
    EXPECT_EQ(win::CodePageToUtf8("Citt\x85 \x9B", 850), "Città ø");
    EXPECT_EQ(win::Utf8ToCodePage("Città ø", 850), "Citt\x85 \x9B");
    EXPECT_EQ(win::Utf8ToCodePage("Città ø", 437), "Citt\x85 ?") << "437 has no ø";
    EXPECT_EQ(win::Utf8ToCodePage("Città €", 1252), "Citt\xE0 \x80");
    // 850 agrees with the byte tables CharToOem uses wherever both pages have the character.
    for (int b = 0x80; b < 0x100; ++b) {
        // The table begins at byte 0x80, so 0x85 is found at index 5.
        const char32_t cp = win::OemHighHalf(850)[b - 0x80];
        const int ansi = vb::CodePointToAnsi(cp);
        // A negative result marks a character that 1252 lacks, such as the box-drawing ones, and
        // there is nothing to compare.
        if (ansi >= 0) {
            EXPECT_EQ(win::AnsiByteToOem(static_cast<unsigned char>(ansi)), b) << b;
        }
    }
    EXPECT_TRUE(win::HasCodePage(437) && win::HasCodePage(850) && win::HasCodePage(1252));
    EXPECT_FALSE(win::HasCodePage(866) || win::HasCodePage(0));
    // 1252 is a known page and still has no OEM table, so HasCodePage returning true does not
    // allow indexing this pointer.
    EXPECT_EQ(win::OemHighHalf(1252), nullptr);
}

} // namespace
