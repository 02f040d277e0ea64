// The one 1252 table: accented letters are letters with their case partner,
// and the runtime's UCase/LCase agree with it on every byte.

#include "platform/vb/CharClass.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(CharClassTest, AccentedLettersHaveTheirCasePartner) {
    struct Case {
        unsigned char lower, upper;
    };
    // è È, à À, ù Ù, ç Ç, ñ Ñ, š Š, œ Œ, ž Ž, ÿ Ÿ
    for (Case c :
         {Case{0xE8, 0xC8}, Case{0xE0, 0xC0}, Case{0xF9, 0xD9}, Case{0xE7, 0xC7}, Case{0xF1, 0xD1},
          Case{0x9A, 0x8A}, Case{0x9C, 0x8C}, Case{0x9E, 0x8E}, Case{0xFF, 0x9F}}) {
        const char lower = static_cast<char>(c.lower), upper = static_cast<char>(c.upper);
        EXPECT_EQ(win::CharUpper(lower), upper) << int(c.lower);
        EXPECT_EQ(win::CharLower(upper), lower) << int(c.upper);
        EXPECT_TRUE(win::IsCharLower(lower) && win::IsCharUpper(upper)) << int(c.lower);
        EXPECT_TRUE(win::IsCharAlpha(lower) && win::IsCharAlpha(upper));
    }
    // Letters without a partner stay; the signs are no letters.
    for (unsigned char b : {0xDF, 0xB5, 0x83, 0xAA, 0xBA}) {
        EXPECT_TRUE(win::IsCharAlpha(static_cast<char>(b))) << int(b);
        EXPECT_EQ(win::CharUpper(static_cast<char>(b)), static_cast<char>(b)) << int(b);
    }
    for (int b : {0xD7, 0xF7, 0x80, 0xA9, int('1'), int(' ')})
        EXPECT_FALSE(win::IsCharAlpha(static_cast<char>(b))) << int(b);
    EXPECT_EQ(win::CharUpper(std::string("perch\xE8")), "PERCH\xC8");
}

TEST(CharClassTest, TheRuntimesCaseFunctionsUseTheSameTable) {
    for (int i = 1; i < 256; ++i) {
        const std::string one(1, static_cast<char>(i));
        EXPECT_EQ(vb::UCase(one), win::CharUpper(one)) << i;
        EXPECT_EQ(vb::LCase(one), win::CharLower(one)) << i;
    }
}

} // namespace
