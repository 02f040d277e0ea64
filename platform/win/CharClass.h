#pragma once
// Character classes and case mapping of Windows-1252, accented letters
// included, as the Windows character functions answer them.

#include <cstdint>
#include <string>

namespace win {

bool IsCharAlpha(char c);
bool IsCharAlphaNumeric(char c);
bool IsCharUpper(char c);
bool IsCharLower(char c);

// One character; letters without a case partner in 1252 (ß, µ, ƒ, ª, º) stay.
char CharUpper(char c);
char CharLower(char c);

// In place, as CharUpperBuff/CharLowerBuff; the number of bytes processed.
std::uint32_t CharUpperBuff(char* text, std::uint32_t length);
std::uint32_t CharLowerBuff(char* text, std::uint32_t length);

// Whole texts.
std::string CharUpper(std::string text);
std::string CharLower(std::string text);

} // namespace win
