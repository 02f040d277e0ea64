// Sort keys and display forms of 8-bit texts, rewritten in place.

#include "native/keyfmt32/keyfmt32.h"

#include <cstring>

namespace {

constexpr int NumberField = 12;

// One pass of the mask search: finds three backslashes and keeps either the
// display or the sort form between them. Returns false when no complete
// segment is left.
bool ResolveFirstSegment(char* text, bool keepSort) {
    char* first = std::strchr(text, '\\');
    if (!first) return false;
    char* second = std::strchr(first + 1, '\\');
    if (!second) return false;
    char* third = std::strchr(second + 1, '\\');
    if (!third) return false;
    const char* keptBegin = keepSort ? second + 1 : first + 1;
    const char* keptEnd = keepSort ? third : second;
    std::size_t keptLength = static_cast<std::size_t>(keptEnd - keptBegin);
    std::memmove(first, keptBegin, keptLength);
    char* rest = third + 1;
    std::memmove(first + keptLength, rest, std::strlen(rest) + 1);
    return true;
}

void ResolveMask(char* text, bool keepSort) {
    if (!text) return;
    // Every pass starts again from the beginning, so backslashes left over
    // after the last complete segment stay in the text.
    while (ResolveFirstSegment(text, keepSort)) {
    }
}

void PadNumbers(char* text, int length, int room) {
    int p = 0;
    while (text[p] != '\0') {
        if (text[p] < '1' || text[p] > '9') {
            ++p;
            continue;
        }
        int n = 0;
        while (text[p + n] >= '0' && text[p + n] <= '9')
            ++n;
        if (n >= NumberField) return;
        int pad = NumberField - n;
        if (length + pad > room) return;
        std::memmove(text + p + pad, text + p, static_cast<std::size_t>(length - p + 1));
        std::memset(text + p, ' ', static_cast<std::size_t>(pad));
        length += pad;
        p += NumberField;
    }
}

} // namespace

extern "C" {

void XLate(char* text, const unsigned char* table, int32_t room, int32_t flags) {
    if (!text || text[0] == '\0') return;
    int length = 0;
    if (table) {
        for (const char* read = text; *read; ++read) {
            unsigned char replaced = table[static_cast<unsigned char>(*read)];
            if (replaced != 0) text[length++] = static_cast<char>(replaced);
        }
        text[length] = '\0';
    } else {
        length = static_cast<int>(std::strlen(text));
    }
    if (flags & KEYFMT_NOPAD) return;
    PadNumbers(text, length, static_cast<int16_t>(room));
}

void Mask_Display(char* text) {
    ResolveMask(text, false);
}

void Mask_Sort(char* text) {
    ResolveMask(text, true);
}

void Key_Sort(char* text, int32_t flags, const unsigned char* table, int32_t room) {
    if (!text) return;
    if (flags & KEYFMT_MASKSORT) Mask_Sort(text);
    if (flags & KEYFMT_UPPER) {
        for (char* c = text; *c; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    if (flags & KEYFMT_LOWER) {
        for (char* c = text; *c; ++c)
            if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
    if (flags & KEYFMT_TRANSLATE) XLate(text, table, room, flags);
}

} // extern "C"
