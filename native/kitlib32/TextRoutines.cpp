// Text, character, number and bit routines of kitlib32.

#include "native/kitlib32/CharClasses.h"
#include "native/kitlib32/kitlib32.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <utility>

using kitlib::AnsiIsAlpha;
using kitlib::AnsiIsLower;
using kitlib::AnsiIsUpper;
using kitlib::AnsiToOem;

namespace {

unsigned char LowByte(int32_t character) {
    return static_cast<unsigned char>(character & 0xFF);
}

bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Base of the text the C tokenizer is working on, so that a continued call
// can still answer a position.
const char* g_tokenBase = nullptr;

// Reads a base-10 integer by the C rules; the magnitude saturates at limit.
// Answers the 1-based position after the digits, or 1 when none were read.
int32_t ScanInteger(const char* text, bool& negative, uint64_t& magnitude, uint64_t limit) {
    negative = false;
    magnitude = 0;
    if (!text) return 1;
    const char* p = text;
    while (IsAsciiSpace(*p))
        ++p;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (!IsAsciiDigit(*p)) return 1;
    while (IsAsciiDigit(*p)) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
        if (magnitude > limit) magnitude = limit + 1;
        ++p;
    }
    return static_cast<int32_t>(p - text) + 1;
}

locale_t CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool OemIs(int32_t character, int (*test)(int)) {
    unsigned char oem = AnsiToOem(LowByte(character));
    return oem < 128 && test(oem) != 0;
}

int CsymTest(int c) {
    return std::isalnum(c) || c == '_';
}
int CsymfTest(int c) {
    return std::isalpha(c) || c == '_';
}

int32_t StringTest(const char* text, bool (*test)(unsigned char)) {
    if (!text) return 1;
    for (const char* p = text; *p; ++p)
        if (!test(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

int32_t StrictTest(const char* text, const char* allowed) {
    if (!text) return 1;
    try {
        std::string upper(text);
        for (char& c : upper)
            c = AsciiUpper(c);
        return upper.find_first_not_of(allowed) == std::string::npos ? 1 : 0;
    } catch (...) {
        return 0; // the copy could not be made
    }
}

} // namespace

extern "C" {

int32_t StrcSpn(const char* text, const char* set) {
    if (!text || !set) return 0;
    std::size_t n = std::strcspn(text, set);
    return text[n] ? static_cast<int32_t>(n) + 1 : 0;
}

int32_t StrSpn(const char* text, const char* set) {
    if (!text) return 1;
    return static_cast<int32_t>(std::strspn(text, set ? set : "")) + 1;
}

int32_t StrrChr(const char* text, int32_t character) {
    if (!text) return 0;
    const char* found = std::strrchr(text, static_cast<char>(LowByte(character)));
    // The terminator is no character of the text.
    if (!found || *found == '\0') return 0;
    return static_cast<int32_t>(found - text) + 1;
}

int32_t StrTok(char* text, const char* delimiters) {
    // Continuing before any text was given would hand the C tokenizer a
    // null continuation point.
    if (!text && !g_tokenBase) return 0;
    if (text) g_tokenBase = text;
    char* token = std::strtok(text, delimiters ? delimiters : "");
    if (!token || !g_tokenBase) return 0;
    return static_cast<int32_t>(token - g_tokenBase) + 1;
}

int32_t StrnCmp(const char* a, const char* b, int32_t count) {
    if (!a || !b || count <= 0) return 0;
    return std::strncmp(a, b, static_cast<std::size_t>(count));
}

int32_t StrniCmp(const char* a, const char* b, int32_t count) {
    if (!a || !b) return 0;
    // As the C library does, letters are folded to lower case, which orders
    // "_" and the other characters between "Z" and "a" before the letters.
    for (int32_t i = 0; i < count; ++i) {
        unsigned char x = static_cast<unsigned char>(AsciiLower(a[i]));
        unsigned char y = static_cast<unsigned char>(AsciiLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) break;
    }
    return 0;
}

void StrRev(char* text) {
    if (!text) return;
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n / 2; ++i)
        std::swap(text[i], text[n - 1 - i]);
}

int32_t StrTod(const char* text, int32_t* position, double* value) {
    double result = 0;
    int32_t pos = 1;
    if (text) {
        // Only the decimal form counts: no hexadecimal, infinity or NaN.
        const char* p = text;
        while (IsAsciiSpace(*p))
            ++p;
        if (*p == '+' || *p == '-') ++p;
        const char* digits = p;
        while (IsAsciiDigit(*p))
            ++p;
        bool any = p != digits;
        if (*p == '.') {
            ++p;
            const char* fraction = p;
            while (IsAsciiDigit(*p))
                ++p;
            any = any || p != fraction;
        }
        if (any) {
            if (*p == 'e' || *p == 'E') {
                const char* e = p + 1;
                if (*e == '+' || *e == '-') ++e;
                if (IsAsciiDigit(*e)) {
                    while (IsAsciiDigit(*e))
                        ++e;
                    p = e;
                }
            }
            std::string number(text, p);
            result = strtod_l(number.c_str(), nullptr, CLocale());
            pos = static_cast<int32_t>(p - text) + 1;
        }
    }
    if (position) *position = pos;
    if (value) *value = result;
    return pos;
}

int32_t StrTol(const char* text, int32_t* position) {
    bool negative;
    uint64_t magnitude;
    int32_t pos = ScanInteger(text, negative, magnitude, static_cast<uint64_t>(INT32_MAX) + 1);
    if (position) *position = pos;
    if (negative)
        return magnitude > static_cast<uint64_t>(INT32_MAX) ? INT32_MIN
                                                            : -static_cast<int32_t>(magnitude);
    return magnitude > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX
                                                        : static_cast<int32_t>(magnitude);
}

uint32_t StrToul(const char* text, int32_t* position) {
    bool negative;
    uint64_t magnitude;
    int32_t pos = ScanInteger(text, negative, magnitude, UINT32_MAX);
    if (position) *position = pos;
    if (magnitude > UINT32_MAX) return UINT32_MAX;
    uint32_t result = static_cast<uint32_t>(magnitude);
    // As in C, a minus sign negates in the unsigned type.
    return negative ? static_cast<uint32_t>(0u - result) : result;
}

int32_t IsAlnum(int32_t c) {
    unsigned char b = LowByte(c);
    return (AnsiIsAlpha(b) || IsAsciiDigit(static_cast<char>(b))) ? 1 : 0;
}
int32_t IsAlpha(int32_t c) {
    return AnsiIsAlpha(LowByte(c)) ? 1 : 0;
}
int32_t IsLower(int32_t c) {
    return AnsiIsLower(LowByte(c)) ? 1 : 0;
}
int32_t IsUpper(int32_t c) {
    return AnsiIsUpper(LowByte(c)) ? 1 : 0;
}
int32_t IsAscii(int32_t c) {
    return AnsiToOem(LowByte(c)) < 128 ? 1 : 0;
}
int32_t IsCntrl(int32_t c) {
    return OemIs(c, [](int x) { return (x < 32 || x == 127) ? 1 : 0; });
}
int32_t IsCsym(int32_t c) {
    return OemIs(c, CsymTest);
}
int32_t IsCsymf(int32_t c) {
    return OemIs(c, CsymfTest);
}
int32_t IsDigit(int32_t c) {
    return OemIs(c, [](int x) { return (x >= '0' && x <= '9') ? 1 : 0; });
}
int32_t IsGraph(int32_t c) {
    return OemIs(c, [](int x) { return (x > 32 && x < 127) ? 1 : 0; });
}
int32_t IsPrint(int32_t c) {
    return OemIs(c, [](int x) { return (x >= 32 && x < 127) ? 1 : 0; });
}
int32_t IsPunct(int32_t c) {
    return OemIs(c, [](int x) { return (x > 32 && x < 127 && !std::isalnum(x)) ? 1 : 0; });
}
int32_t IsSpace(int32_t c) {
    return OemIs(c, [](int x) { return (x == 32 || (x >= 9 && x <= 13)) ? 1 : 0; });
}
int32_t IsXdigit(int32_t c) {
    return OemIs(c, [](int x) { return std::isxdigit(x); });
}

int32_t IsAlnumString(const char* text) {
    return StringTest(text, [](unsigned char c) { return IsAlnum(c) != 0; });
}
int32_t IsAlphaString(const char* text) {
    return StringTest(text, [](unsigned char c) { return IsAlpha(c) != 0; });
}
int32_t IsAlnumStringStrict(const char* text) {
    return StrictTest(text, "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}
int32_t IsAlphaStringStrict(const char* text) {
    return StrictTest(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

void Div(int32_t numerator, int32_t denominator, int16_t* quotient, int16_t* remainder) {
    if (denominator == 0 || (numerator == INT32_MIN && denominator == -1)) return;
    if (quotient) *quotient = static_cast<int16_t>(numerator / denominator);
    if (remainder) *remainder = static_cast<int16_t>(numerator % denominator);
}

void Ldiv(int32_t numerator, int32_t denominator, int32_t* quotient, int32_t* remainder) {
    if (denominator == 0 || (numerator == INT32_MIN && denominator == -1)) return;
    if (quotient) *quotient = numerator / denominator;
    if (remainder) *remainder = numerator % denominator;
}

double Ceil(double value) {
    return std::ceil(value);
}
double Floor(double value) {
    return std::floor(value);
}

uint32_t Lrotl(uint32_t value, int32_t count) {
    unsigned n = static_cast<unsigned>(count) & 31u;
    return n ? (value << n) | (value >> (32 - n)) : value;
}
uint32_t Lrotr(uint32_t value, int32_t count) {
    unsigned n = static_cast<unsigned>(count) & 31u;
    return n ? (value >> n) | (value << (32 - n)) : value;
}
uint32_t Rotl(uint16_t value, int16_t count) {
    return Lrotl(value, count);
}
uint32_t Rotr(uint16_t value, int16_t count) {
    return Lrotr(value, count);
}

void Shl(int16_t* value, int32_t count) {
    if (!value) return;
    uint32_t widened = static_cast<uint16_t>(*value);
    *value = static_cast<int16_t>(
        static_cast<uint16_t>(widened << (static_cast<unsigned>(count) & 31u)));
}
void Shr(int16_t* value, int32_t count) {
    if (!value) return;
    int32_t widened = *value;
    *value = static_cast<int16_t>(widened >> (static_cast<unsigned>(count) & 31u));
}
void Lshl(int32_t* value, int32_t count) {
    if (!value) return;
    *value =
        static_cast<int32_t>(static_cast<uint32_t>(*value) << (static_cast<unsigned>(count) & 31u));
}
void Lshr(int32_t* value, int32_t count) {
    if (!value) return;
    *value =
        static_cast<int32_t>(static_cast<uint32_t>(*value) >> (static_cast<unsigned>(count) & 31u));
}

int32_t MakeLangId(int32_t primaryLanguage, int16_t subLanguage) {
    return static_cast<int32_t>(static_cast<uint32_t>(subLanguage) * 1024u) | primaryLanguage;
}
int32_t MakeLcId(int16_t languageId, int16_t sortId) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(sortId)) << 16) |
                                static_cast<uint16_t>(languageId));
}

void* MemMove(void* destination, const void* source, int32_t count) {
    if (destination && source && count > 0)
        std::memmove(destination, source, static_cast<std::size_t>(count));
    return destination;
}

uintptr_t GetPointer(uintptr_t address, int32_t offset) {
    return address + static_cast<uintptr_t>(static_cast<intptr_t>(offset));
}

void SortIntArray(void* array, int32_t count, int32_t elementSize, KitCompare compare) {
    if (!array || !compare || count <= 1 || elementSize <= 0) return;
    std::qsort(array, static_cast<std::size_t>(count), static_cast<std::size_t>(elementSize),
               compare);
}

uint16_t CRC(const void* data, int16_t length, uint16_t start) {
    if (length <= 0 || !data) return start;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    uint16_t crc = start;
    for (int i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void Crypt(void* buffer, int32_t count, int16_t key) {
    if (!buffer || count <= 0) return;
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    if (key > 0) {
        unsigned char low = static_cast<unsigned char>(key & 0xFF);
        for (int32_t i = 0; i < count; ++i)
            bytes[i] ^= low;
    } else {
        for (int32_t i = 0; i < count; ++i)
            bytes[i] ^= static_cast<unsigned char>((i % 255) + 1);
    }
}

} // extern "C"
