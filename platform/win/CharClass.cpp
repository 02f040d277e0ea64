/*
 * Applies the one-character case mapping byte by byte to whole buffers and strings; the buffer
 * forms work in place, run for the given length even past a NUL, and return 0 for a null buffer.
 */
#include "platform/vb/CharClass.h"

namespace win {

std::uint32_t CharUpperBuff(char* text, std::uint32_t length) {
    if (!text) return 0;
    for (std::uint32_t i = 0; i < length; ++i)
        text[i] = CharUpper(text[i]);
    return length;
}

std::uint32_t CharLowerBuff(char* text, std::uint32_t length) {
    if (!text) return 0;
    for (std::uint32_t i = 0; i < length; ++i)
        text[i] = CharLower(text[i]);
    return length;
}

std::string CharUpper(std::string text) {
    for (char& c : text)
        c = CharUpper(c);
    return text;
}

std::string CharLower(std::string text) {
    for (char& c : text)
        c = CharLower(c);
    return text;
}

} // namespace win
