// Text, character, number and bit routines of kitlib32.

#include "native/kitlib32/kitlib32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks kitlib32's text, character, number, bit, checksum and scrambling routines, nearly all
// from tables of inputs and expected results. Text positions count from 1, which leaves 0 free to
// mean "not found". Characters are taken as single bytes of code page 1252, and several routines
// have results that are fixed at 16 or 32 bits whatever the size of the platform's own types.
// StrTok is the one routine here that carries state from call to call, so its calls must stay in
// order.
TEST(KitText, SpanAndSearchPositions) {
    struct Case {
        const char* routine;
        // The calls are made while the table is built; the loop only compares their results.
        int32_t got;
        int32_t expected;
    };
    // StrSpn answers the position just after the span: two letters match in "aab", giving 3, and
    // an empty text gives 1. A wholly matching text therefore gives its length plus 1, never 0.
    const Case cases[] = {
        {"StrcSpn found", StrcSpn("abc", "c"), 3},
        {"StrcSpn none", StrcSpn("abc", "x"), 0},
        {"StrcSpn first of set", StrcSpn("abcabc", "cb"), 2},
        {"StrSpn stops", StrSpn("aab", "a"), 3},
        {"StrSpn all in set", StrSpn("aa", "a"), 3},
        {"StrSpn empty text", StrSpn("", "a"), 1},
        {"StrrChr last", StrrChr("a\\b\\c", '\\'), 4},
        {"StrrChr absent", StrrChr("abc", 'x'), 0},
        {"StrrChr low byte only", StrrChr("abc", 0x100 + 'b'), 2},
        {"StrrChr terminator is not found", StrrChr("abc", 0), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.routine;
}

TEST(KitText, CompareAndReverse) {
    EXPECT_EQ(StrnCmp("abcX", "abcY", 3), 0);
    EXPECT_LT(StrnCmp("abcX", "abcY", 4), 0);
    // E0 is 224 and "a" is 97. Compared as signed characters E0 would be -32 and sort first.
    EXPECT_GT(StrnCmp("\xE0", "a", 1), 0); // by unsigned character code
    EXPECT_EQ(StrniCmp("ABCx", "abcy", 3), 0);
    EXPECT_LT(StrniCmp("ABCx", "abcy", 4), 0);
    EXPECT_NE(StrniCmp("\xC0", "\xE0", 1), 0); // accented letters keep their case
    // Letters fold to lower case as in the C library, so "_" sorts before them.
    EXPECT_GT(StrniCmp("a", "_", 1), 0);
    EXPECT_GT(StrniCmp("A", "_", 1), 0);
    // "[" is 91 and "b" is 98. Folding to upper case would compare 91 with 66 and turn the order
    // round.
    EXPECT_LT(StrniCmp("[", "b", 1), 0);
    char text[] = "abcd";
    StrRev(text);
    // Both an even and an odd length are tried, since in the odd one the middle character has no
    // partner to change places with.
    EXPECT_STREQ(text, "dcba");
    char odd[] = "abc";
    StrRev(odd);
    EXPECT_STREQ(odd, "cba");
}

TEST(KitText, StrTokWalksTokensAndCutsTheText) {
    // The text has to be a writable array, because the separator after each token is overwritten
    // with a terminator.
    char text[] = ";;uno;due;;tre";
    EXPECT_EQ(StrTok(text, ";"), 3);
    // Position 3 counted from 1 is offset 2, and the token ends there as a string of its own.
    EXPECT_STREQ(text + 2, "uno");
    // A null text goes on from the place kept by the previous call. Repeated separators are
    // skipped, so "tre" is found at 12.
    EXPECT_EQ(StrTok(nullptr, ";"), 7);
    EXPECT_EQ(StrTok(nullptr, ";"), 12);
    EXPECT_EQ(StrTok(nullptr, ";"), 0);
    char only[] = ";;;";
    // Passing a text starts a new walk; with nothing but separators there is no token.
    EXPECT_EQ(StrTok(only, ";"), 0);
}

TEST(KitText, NumbersReadByTheCRules) {
    struct DoubleCase {
        const char* text;
        double value;
        int32_t position;
    };
    // The position is that of the first character not read, so 1 means that no number was found.
    // "1e" stops after the digit because the exponent is incomplete. "0x10" is read as 0 and "inf"
    // not at all, although a present-day strtod accepts both.
    const DoubleCase doubles[] = {
        {"12.5kg", 12.5, 5}, {"kg", 0, 1},   {"  -3e2x", -300, 7}, {".5", 0.5, 3},
        {"1e", 1, 2},        {"0x10", 0, 2}, {"inf", 0, 1},        {"+", 0, 1},
    };
    for (const auto& c : doubles) {
        int32_t position = -1;
        double value = -1;
        // The position is given twice, as the result and through the pointer, and the two must
        // agree.
        EXPECT_EQ(StrTod(c.text, &position, &value), c.position) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }

    struct IntegerCase {
        const char* text;
        int32_t value;
        uint32_t unsignedValue;
        int32_t position;
    };
    // Each text goes through both readers. 2147483648 is held to the signed maximum but fits the
    // unsigned range, and "-17" read unsigned wraps to 2 to the 32nd less 17. Values out of range
    // stop at the 32-bit limits even where long has 64 bits, and the position still lies behind
    // all the digits: "-99999999999" has 12 characters and gives 13.
    const IntegerCase integers[] = {
        {"42 libri", 42, 42u, 3},
        {" -17", -17, 0u - 17u, 5},
        {"2147483647", 2147483647, 2147483647u, 11},
        {"2147483648", 2147483647, 2147483648u, 11},
        {"-2147483648", INT32_MIN, 2147483648u, 12},
        {"-99999999999", INT32_MIN, 0xFFFFFFFFu, 13},
        {"4294967296", 2147483647, 0xFFFFFFFFu, 11},
        {"x1", 0, 0u, 1},
    };
    for (const auto& c : integers) {
        int32_t position = -1;
        EXPECT_EQ(StrTol(c.text, &position), c.value) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
        position = -1;
        EXPECT_EQ(StrToul(c.text, &position), c.unsignedValue) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
}

TEST(KitText, CharacterTests) {
    struct Case {
        const char* name;
        int32_t (*test)(int32_t);
        int32_t character;
        bool expected;
    };
    // Codes above 127 follow 1252: D7, the times sign, stands among accented letters without being
    // one. Only the low byte counts, so 0x100 + 'a' is tested as "a". IsCsym and IsDigit stay with
    // the ASCII characters.
    const Case cases[] = {
        {"IsAlpha accented", IsAlpha, 0xE0, true},
        {"IsAlpha times sign", IsAlpha, 0xD7, false},
        {"IsAlnum digit", IsAlnum, '7', true},
        {"IsAlnum blank", IsAlnum, ' ', false},
        {"IsUpper E grave", IsUpper, 0xC8, true},
        {"IsUpper e grave", IsUpper, 0xE8, false},
        {"IsLower e grave", IsLower, 0xE8, true},
        {"IsLower sharp s", IsLower, 0xDF, true},
        {"IsLower low byte", IsLower, 0x100 + 'a', true},
        // The system counts the ordinal indicators as lower-case letters.
        {"IsLower feminine ordinal", IsLower, 0xAA, true},
        {"IsLower masculine ordinal", IsLower, 0xBA, true},
        {"IsUpper masculine ordinal", IsUpper, 0xBA, false},
        {"IsAlpha feminine ordinal", IsAlpha, 0xAA, true},
        {"IsAscii letter", IsAscii, 'A', true},
        {"IsAscii accented", IsAscii, 0xE0, false},
        {"IsAscii curly quote maps to ASCII", IsAscii, 0x92, true},
        {"IsCntrl tab", IsCntrl, '\t', true},
        {"IsCntrl delete", IsCntrl, 127, true},
        {"IsCsym underscore", IsCsym, '_', true},
        {"IsCsym accented", IsCsym, 0xE0, false},
        {"IsCsymf digit", IsCsymf, '1', false},
        {"IsDigit", IsDigit, '5', true},
        {"IsDigit superscript", IsDigit, 0xB2, false},
        {"IsGraph blank", IsGraph, ' ', false},
        {"IsPrint tab", IsPrint, '\t', false},
        {"IsPrint blank", IsPrint, ' ', true},
        {"IsPunct comma", IsPunct, ',', true},
        {"IsPunct letter", IsPunct, 'a', false},
        {"IsSpace carriage return", IsSpace, '\r', true},
        {"IsSpace no-break space", IsSpace, 0xA0, false},
        {"IsXdigit f", IsXdigit, 'f', true},
        {"IsXdigit g", IsXdigit, 'g', false},
    };
    // The tests promise only zero or nonzero, so the result is reduced to a bool before it is
    // compared.
    for (const auto& c : cases)
        EXPECT_EQ(c.test(c.character) != 0, c.expected) << c.name;
    // IsAscii is held to exactly 1.
    EXPECT_EQ(IsAscii('A'), 1);
}

TEST(KitText, StringTests) {
    struct Case {
        const char* text;
        int32_t alnum, alpha, alnumStrict, alphaStrict;
    };
    // The strict forms accept only ASCII letters and digits, the others accented letters too. An
    // empty text passes all four. The E0 literal is split in two because the "b" after it would be
    // taken as a further hexadecimal digit.
    const Case cases[] = {
        {"ab12", 1, 0, 1, 0},
        {"\xE0"
         "b",
         1, 1, 0, 0},
        {"Abc", 1, 1, 1, 1},
        {"a b", 0, 0, 0, 0},
        {"", 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAlnumString(c.text), c.alnum) << c.text;
        EXPECT_EQ(IsAlphaString(c.text), c.alpha) << c.text;
        EXPECT_EQ(IsAlnumStringStrict(c.text), c.alnumStrict) << c.text;
        EXPECT_EQ(IsAlphaStringStrict(c.text), c.alphaStrict) << c.text;
    }
}

TEST(KitNumbers, DivisionKeepsTheNumeratorsSign) {
    struct Case {
        int32_t numerator, denominator, quotient, remainder;
    };
    // Quotients are cut toward zero, so -7 / 2 is -3 and leaves -1. The 16-bit quotient keeps only
    // its low bits: 100000 - 131072 = -31072.
    const Case cases[] = {{-7, 2, -3, -1}, {7, -2, -3, 1}, {7, 2, 3, 1}, {100000, 1, -31072, 0}};
    for (const auto& c : cases) {
        int16_t q = 0, r = 0;
        Div(c.numerator, c.denominator, &q, &r);
        EXPECT_EQ(q, static_cast<int16_t>(c.quotient)) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(r, c.remainder) << c.numerator << "/" << c.denominator;
        int32_t lq = 0, lr = 0;
        Ldiv(c.numerator, c.denominator, &lq, &lr);
        // Ldiv has 32-bit outputs, so 100000 comes back whole.
        EXPECT_EQ(lq, c.numerator / c.denominator);
        EXPECT_EQ(lr, c.remainder);
    }
    // A zero denominator must not stop the process; the outputs stay.
    int16_t q = 9, r = 9;
    Div(5, 0, &q, &r);
    EXPECT_EQ(q, 9);
    int32_t lq = 9, lr = 9;
    // The quotient 2147483648 does not fit in 32 bits, and on some processors this division stops
    // the process just as a zero denominator does. The outputs stay here too.
    Ldiv(INT32_MIN, -1, &lq, &lr);
    EXPECT_EQ(lq, 9);
    EXPECT_EQ(Ceil(-1.5), -1.0);
    EXPECT_EQ(Floor(-1.5), -2.0);
}

TEST(KitNumbers, RotationsAndShifts) {
    // Rotl and Rotr turn their small argument within 32 bits, not 16: the top bit of 0x8001 moves
    // on to bit 16 and does not come round to bit 0.
    EXPECT_EQ(Rotl(0x8001, 1), 0x00010002u);
    EXPECT_EQ(Rotr(0x0001, 1), 0x80000000u);
    // Counts are taken modulo 32, so 33 turns by one place.
    EXPECT_EQ(Rotl(0x0001, 33), 0x00000002u);
    EXPECT_EQ(Lrotl(0x80000001u, 1), 0x00000003u);
    EXPECT_EQ(Lrotr(0x00000003u, 1), 0x80000001u);
    // A full turn changes nothing. It needs care inside the routine, because shifting a 32-bit
    // value by 32 is undefined in C++.
    EXPECT_EQ(Lrotl(0x12345678u, 32), 0x12345678u);

    struct ShiftCase {
        const char* name;
        void (*shift)(int16_t*, int32_t);
        int16_t value;
        int32_t count;
        int16_t expected;
    };
    // The value is widened with its sign before the shift, so -4 moved 20 places gives -1. Going
    // left, 3 << 16 has only zeros in its low 16 bits, while a count of 33 acts as 1 and gives 6.
    const ShiftCase shifts[] = {
        {"Shr keeps sign", Shr, -4, 1, -2},
        {"Shr all sign bits", Shr, -4, 20, -1},
        {"Shl", Shl, 3, 2, 12},
        {"Shl past width", Shl, 3, 16, 0},
        {"Shl count modulo 32", Shl, 3, 33, 6},
    };
    for (const auto& c : shifts) {
        int16_t v = c.value;
        c.shift(&v, c.count);
        EXPECT_EQ(v, c.expected) << c.name;
    }
    // Unlike Shr, the 32-bit right shift fills with zeros, so a negative value becomes positive.
    int32_t v = static_cast<int32_t>(0xFFFFFFFCu);
    Lshr(&v, 1);
    EXPECT_EQ(static_cast<uint32_t>(v), 0x7FFFFFFEu);
    v = 1;
    Lshl(&v, 31);
    EXPECT_EQ(static_cast<uint32_t>(v), 0x80000000u);
    // The second argument lies above the first: 1 << 10 is 0x400, and with 0x10 gives 0x0410. In
    // MakeLcId it starts at bit 16.
    EXPECT_EQ(MakeLangId(0x10, 1), 0x0410);
    EXPECT_EQ(MakeLcId(0x0410, 1), 0x00010410);
}

TEST(KitNumbers, MemoryRoutines) {
    char text[] = "abcdef";
    // Copying forward byte by byte would repeat the first letter and give "aaaaaf".
    EXPECT_EQ(MemMove(text + 1, text, 4), text + 1); // overlapping areas
    EXPECT_STREQ(text, "aabcdf");
    int base[4] = {};
    // The offset counts bytes, and 8 bytes are two ints.
    EXPECT_EQ(GetPointer(reinterpret_cast<uintptr_t>(base), 8),
              reinterpret_cast<uintptr_t>(&base[2]));
    int values[] = {5, -1, 3, 3, 0};
    SortIntArray(values, 5, sizeof(int), [](const void* a, const void* b) {
        int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
        // Comparing avoids the overflow that x - y can run into with values far apart.
        return (x > y) - (x < y);
    });
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{-1, 0, 3, 3, 5}));
}

TEST(KitNumbers, CrcCheckValues) {
    const char* digits = "123456789";
    struct Case {
        const char* name;
        const void* data;
        int16_t length;
        uint16_t start;
        uint16_t expected;
    };
    // ARC and MODBUS differ here only in their start value. A length of zero or less reads nothing
    // and returns the start value.
    const Case cases[] = {
        {"ARC", digits, 9, 0x0000, 0xBB3D},
        {"MODBUS", digits, 9, 0xFFFF, 0x4B37},
        {"empty keeps start", digits, 0, 0x1234, 0x1234},
        {"negative keeps start", digits, -1, 0xBEEF, 0xBEEF},
        {"one byte", "A", 1, 0, 0x30C0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRC(c.data, c.length, c.start), c.expected) << c.name;
    // A running CRC over two pieces equals the CRC of the whole.
    EXPECT_EQ(CRC(digits + 4, 5, CRC(digits, 4, 0)), 0xBB3D);
}

TEST(KitNumbers, CryptScramblesSymmetrically) {
    struct Case {
        int16_t key;
        std::vector<unsigned char> first; // expected first bytes of zeros
    };
    // On a buffer of zeros the output shows the combining values themselves. A positive key
    // combines its low byte with each byte, and for 256 that is 0, which changes nothing. Zero and
    // negative keys use a running count 1, 2, 3 instead.
    const Case cases[] = {
        {256, {0, 0, 0}}, {0, {1, 2, 3}}, {-5, {1, 2, 3}}, {0x41, {0x41, 0x41, 0x41}}};
    for (const auto& c : cases) {
        // 600 bytes take the running count past its end at 255 twice.
        std::vector<unsigned char> buffer(600, 0);
        Crypt(buffer.data(), static_cast<int32_t>(buffer.size()), c.key);
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 3), c.first) << c.key;
        if (c.key <= 0) {
            EXPECT_EQ(buffer[254], 255);
            EXPECT_EQ(buffer[255], 1); // the combining values start again
        }
        // A second pass with the same key restores the buffer.
        Crypt(buffer.data(), static_cast<int32_t>(buffer.size()), c.key);
        EXPECT_EQ(buffer, std::vector<unsigned char>(600, 0)) << c.key;
    }
    unsigned char untouched[2] = {7, 7};
    Crypt(untouched, 0, 0);
    EXPECT_EQ(untouched[0], 7);
}

} // namespace
