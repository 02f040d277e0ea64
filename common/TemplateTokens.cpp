/*
 * Replaces one token of a print template in place and answers the length of what it put in. The
 * value is converted to the OEM code page before a slice is cut, so slice positions count
 * converted characters.
 */
#include "common/TemplateTokens.h"

#include "common/ErrorNumbers.h"
#include "common/TextUtilities.h"
#include "platform/vb/Error.h"

#include <cctype>

namespace kora {
namespace {

constexpr std::size_t SliceLength = 8;

[[noreturn]] void TemplateError() {
    vb::Raise(ErrGeneral, {}, "Errore file STP");
}

// The caller must have checked that three characters exist at this position.
std::size_t ThreeDigits(const std::string& text, std::size_t at) {
    std::size_t number = 0;
    for (std::size_t i = at; i < at + 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) TemplateError();
        number = number * 10 + static_cast<std::size_t>(text[i] - '0');
    }
    return number;
}

} // namespace

std::size_t ReplaceStpToken(std::string& text, std::size_t position, std::size_t length,
                            const std::string& value, std::size_t width) {
    if (position > text.size()) return 0;
    if (length > text.size() - position) length = text.size() - position;
    std::string converted = AnsiToOem(value);
    // The name lies between "$$" and the closing "$" (the end of the text
    // when there is none).
    const std::size_t nameStart = position + 2;
    std::size_t nameEnd = position + length;
    if (length >= 3 && text[nameEnd - 1] == '$') --nameEnd;
    const std::size_t sliceAt = nameStart + width;
    if (sliceAt < nameEnd && text[sliceAt] == 'P') {
        // The check covers all eight slice characters before any is read. With width 4,
        // "$$NAMEP003,002$" and the value "ABCDE" put in "CD".
        if (nameEnd - sliceAt < SliceLength) TemplateError();
        const std::size_t start = ThreeDigits(text, sliceAt + 1);
        const std::size_t count = ThreeDigits(text, sliceAt + 5);
        if (start < 1) TemplateError();
        // A start beyond the value gives an empty text, not an error.
        converted = start <= converted.size() ? converted.substr(start - 1, count) : std::string();
    }
    text.replace(position, length, converted);
    return converted.size();
}

} // namespace kora
