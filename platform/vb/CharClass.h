#pragma once
// Character classes and case mapping of Windows-1252, accented letters
// included, as the Windows character functions answer them. The one table
// of the program: the runtime's UCase/LCase and text compare, the helper
// library and the common services all classify and case letters here. The
// single-character routines are inline and need no library, so the lowest
// layers and the stand-alone deliverables use them too.

#include <cstdint>
#include <string>

namespace win {

namespace charclass {
constexpr unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}
} // namespace charclass

// Š Œ Ž Ÿ, A-Z and À-Þ without the multiplication sign.
constexpr bool IsCharUpper(char c) {
    const unsigned char b = charclass::Byte(c);
    if (b >= 'A' && b <= 'Z') return true;
    if (b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9F) return true;
    return b >= 0xC0 && b <= 0xDE && b != 0xD7;
}

// ƒ š œ ž ª µ º, a-z and ß-ÿ without the division sign.
constexpr bool IsCharLower(char c) {
    const unsigned char b = charclass::Byte(c);
    if (b >= 'a' && b <= 'z') return true;
    switch (b) {
    case 0x83:
    case 0x9A:
    case 0x9C:
    case 0x9E:
    case 0xAA:
    case 0xB5:
    case 0xBA:
        return true;
    default:
        break;
    }
    return b >= 0xDF && b != 0xF7;
}

constexpr bool IsCharAlpha(char c) {
    return IsCharUpper(c) || IsCharLower(c);
}
constexpr bool IsCharAlphaNumeric(char c) {
    return IsCharAlpha(c) || (c >= '0' && c <= '9');
}

// One character; letters without a case partner in 1252 (ß, µ, ƒ, ª, º) stay.
constexpr char CharUpper(char c) {
    const unsigned char b = charclass::Byte(c);
    if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
    switch (b) {
    case 0x9A:
        return static_cast<char>(0x8A);
    case 0x9C:
        return static_cast<char>(0x8C);
    case 0x9E:
        return static_cast<char>(0x8E);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        break;
    }
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 32);
    return c;
}

constexpr char CharLower(char c) {
    const unsigned char b = charclass::Byte(c);
    if (b >= 'A' && b <= 'Z') return static_cast<char>(b + 32);
    switch (b) {
    case 0x8A:
        return static_cast<char>(0x9A);
    case 0x8C:
        return static_cast<char>(0x9C);
    case 0x8E:
        return static_cast<char>(0x9E);
    case 0x9F:
        return static_cast<char>(0xFF);
    default:
        break;
    }
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<char>(b + 32);
    return c;
}

// In place, as CharUpperBuff/CharLowerBuff; the number of bytes processed.
std::uint32_t CharUpperBuff(char* text, std::uint32_t length);
std::uint32_t CharLowerBuff(char* text, std::uint32_t length);

// Whole texts.
std::string CharUpper(std::string text);
std::string CharLower(std::string text);

} // namespace win
