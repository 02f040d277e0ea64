#include "platform/win/CharClass.h"

namespace win {
namespace {

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

bool Upper(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return true;
    switch (b) {
    case 0x8A: case 0x8C: case 0x8E: case 0x9F: return true; // Š Œ Ž Ÿ
    default: break;
    }
    return b >= 0xC0 && b <= 0xDE && b != 0xD7;
}

bool Lower(unsigned char b) {
    if (b >= 'a' && b <= 'z') return true;
    switch (b) {
    case 0x83: case 0x9A: case 0x9C: case 0x9E: // ƒ š œ ž
    case 0xAA: case 0xB5: case 0xBA:           // ª µ º
        return true;
    default: break;
    }
    return b >= 0xDF && b != 0xF7;
}

unsigned char ToUpper(unsigned char b) {
    if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
    switch (b) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: break;
    }
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 32);
    return b;
}

unsigned char ToLower(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
    switch (b) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: break;
    }
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
    return b;
}

} // namespace

bool IsCharAlpha(char c) { return Upper(U(c)) || Lower(U(c)); }
bool IsCharAlphaNumeric(char c) { return IsCharAlpha(c) || (c >= '0' && c <= '9'); }
bool IsCharUpper(char c) { return Upper(U(c)); }
bool IsCharLower(char c) { return Lower(U(c)); }

char CharUpper(char c) { return static_cast<char>(ToUpper(U(c))); }
char CharLower(char c) { return static_cast<char>(ToLower(U(c))); }

std::uint32_t CharUpperBuff(char* text, std::uint32_t length) {
    if (!text) return 0;
    for (std::uint32_t i = 0; i < length; ++i) text[i] = CharUpper(text[i]);
    return length;
}

std::uint32_t CharLowerBuff(char* text, std::uint32_t length) {
    if (!text) return 0;
    for (std::uint32_t i = 0; i < length; ++i) text[i] = CharLower(text[i]);
    return length;
}

std::string CharUpper(std::string text) {
    for (char& c : text) c = CharUpper(c);
    return text;
}

std::string CharLower(std::string text) {
    for (char& c : text) c = CharLower(c);
    return text;
}

} // namespace win
