/*
 * Turns texts into sort keys and display forms and compares them byte by byte. SortKey and
 * DisplayMasked hand a buffer to the native library and read the result back from it, while
 * KeySort does its steps here, in a fixed order set by the flags. MaskDisplayText and MaskSortText
 * share ResolveMasked and differ only in the part they keep. Most routines replace the caller's
 * text.
 */
#include "common/TextKeys.h"

#include "common/ErrorConvention.h"
#include "common/NativeLibraries.h"
#include "common/TextUtilities.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kora {

namespace {

using KeySortFunction = void (*)(char*, std::int32_t, const unsigned char*, std::int32_t);
using MaskDisplayFunction = void (*)(char*);

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first run of digits, right-aligned in a 12-character field.
void FirstNumberField(std::string& text) {
    auto first = text.find_first_of("0123456789");
    if (first == std::string::npos) return;
    std::size_t end = first;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    std::string run = text.substr(first, std::min<std::size_t>(end - first, 12));
    // Replaces the whole text, not just the digits. Blanks sort before digits, so 9 comes before
    // 10 when the fields are compared as text.
    text = std::string(12 - run.size(), ' ') + run;
}

std::string ResolveMasked(const std::string& text, bool sortPart) {
    std::string result = text;
    // Each round resolves one group and removes its three backslashes, so the loop ends. "\A\B\C"
    // gives "BC" for sorting and "AC" for display; with fewer than three backslashes left the text
    // stays as it is.
    for (;;) {
        auto first = result.find('\\');
        if (first == std::string::npos) break;
        auto second = result.find('\\', first + 1);
        if (second == std::string::npos) break;
        auto third = result.find('\\', second + 1);
        if (third == std::string::npos) break;
        std::string part = sortPart ? result.substr(second + 1, third - second - 1)
                                    : result.substr(first + 1, second - first - 1);
        result = result.substr(0, first) + part + result.substr(third + 1);
    }
    return result;
}

} // namespace

void SortKey(std::string& text, std::int16_t& flags, std::string& table) {
    static auto keySort = NativeFunction<KeySortFunction>("keyfmt32", "Key_Sort");
    if ((flags & keyflag::FirstNumber) && text.find_first_of("0123456789") != std::string::npos)
        FirstNumberField(text);
    std::size_t length = text.size();
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // The spare room lets the library return a key longer than the text, since it writes into the
    // same buffer.
    buffer.insert(buffer.end(), 256, ' ');
    buffer.push_back('\0');
    // The library reads 256 table entries: an empty table means none, a short
    // one is completed with the characters themselves.
    std::vector<unsigned char> tableCopy;
    if (!table.empty()) {
        tableCopy.resize(256);
        for (int c = 0; c < 256; ++c)
            tableCopy[c] = c < static_cast<int>(table.size()) ? static_cast<unsigned char>(table[c])
                                                              : static_cast<unsigned char>(c);
    }
    std::int32_t room = static_cast<std::int32_t>(std::min<std::size_t>(512, length + 256));
    // Going through the unsigned type keeps a set top bit from spreading into the upper half of
    // the 32-bit argument.
    keySort(buffer.data(), static_cast<std::uint16_t>(flags),
            tableCopy.empty() ? nullptr : tableCopy.data(), room);
    text = CutAtNul(std::string(buffer.data(), buffer.size()));
}

void KeySort(std::string& text, std::int16_t& flags, std::string& table) {
    try {
        if (flags & keyflag::MaskSort) MaskSortText(text);
        // Blanks must go before the number fields are built, because those are padded with blanks
        // that have to stay.
        if (flags & keyflag::NoBlanks) ReplaceAllText(text, " ", "");
        if (flags & keyflag::LeadingDigits) {
            std::size_t end = 0;
            while (end < text.size() && IsDigit(text[end]))
                ++end;
            // A text that doesn't start with a digit becomes empty here.
            text = text.substr(0, end);
        }
        if ((flags & keyflag::FirstNumber) && text.find_first_of("0123456789") != std::string::npos)
            FirstNumberField(text);
        if (flags & keyflag::Case1)
            text = vb::UCase(text);
        else if (flags & keyflag::Case2)
            text = vb::LCase(text);
        if (!(flags & keyflag::Translate)) return;
        TranslateChars(text, table);
        std::size_t p = 0;
        for (;;) {
            std::int16_t from = static_cast<std::int16_t>(p + 1);
            int start = FirstDigitPos(from, text);
            if (start == 0) break;
            std::size_t begin = static_cast<std::size_t>(start - 1);
            std::size_t end = begin;
            while (end < text.size() && IsDigit(text[end]))
                ++end;
            // A run longer than 12 digits keeps its first 12 and loses the others, so each field
            // has the same width.
            std::string run = text.substr(begin, std::min<std::size_t>(end - begin, 12));
            text =
                text.substr(0, begin) + std::string(12 - run.size(), ' ') + run + text.substr(end);
            // start counts from 1, so start + 11 is the 0-based place right after the field. In
            // "A7B12" the 7 is at 2, its field fills 1 to 12, and the search goes on at 13, the
            // "B". Without the jump the same digits would be found again.
            p = static_cast<std::size_t>(start) + 11;
            if (p >= text.size()) break;
        }
    } catch (...) {
        ErrSaveCurrent("KeySort");
    }
    ErrRaise();
}

void DisplayMasked(std::string& text) {
    if (text.empty()) return;
    static auto maskDisplay = NativeFunction<MaskDisplayFunction>("keyfmt32", "Mask_Display");
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // The buffer holds just the text and its end mark, so there is no room for a display form
    // longer than the text.
    maskDisplay(buffer.data());
    text = CutAtNul(std::string(buffer.data(), buffer.size()));
}

std::string MaskDisplayText(const std::string& text) {
    return ResolveMasked(text, false);
}

void MaskSortText(std::string& text) {
    text = ResolveMasked(text, true);
}

void TranslateChars(std::string& text, const std::string& table) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        std::size_t code = static_cast<unsigned char>(c);
        // The table needs an entry for each character code that occurs, so an empty table fails on
        // any text that isn't empty. A zero entry drops the character.
        if (code >= table.size()) vb::Raise(5);
        char replacement = table[code];
        if (replacement != '\0') result += replacement;
    }
    text = result;
}

// Takes and returns positions counted from 1, with 0 for "no digit from here on"; a start below 1
// searches from the beginning.
int FirstDigitPos(std::int16_t& start, const std::string& text) {
    std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start - 1);
    if (from >= text.size()) return 0;
    auto at = text.find_first_of("0123456789", from);
    return at == std::string::npos ? 0 : static_cast<int>(at + 1);
}

void ReplaceAllText(std::string& text, const std::string& find, const std::string& replacement) {
    text = ReplaceAll(text, find, replacement);
}

int CompareText(const std::string& a, const std::string& b) {
    // Bytes compare as unsigned, so accented letters come after the plain ones. If the common part
    // is equal the shorter text comes first: "AB" against "ABC" gives -1.
    int result = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (result == 0) result = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

} // namespace kora
