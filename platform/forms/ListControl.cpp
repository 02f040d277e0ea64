#include "platform/forms/ListControl.h"

#include "platform/vb/Error.h"

#include <algorithm>
#include <cctype>

namespace forms {

namespace {

// A 1252 letter without case or accent, so that sorted lists keep "è" and
// "È" beside "e" as the system's lists did, not after "z".
int BaseLetter(unsigned char c) {
    static const char* const kHigh = // 0xC0 .. 0xFF
        "aaaaaaaceeeeiiii"
        "dnooooo\xd7ouuuuy\xdes"
        "aaaaaaaceeeeiiii"
        "dnooooo\xf7ouuuuy\xfey";
    if (c >= 0xC0) return static_cast<unsigned char>(kHigh[c - 0xC0]);
    switch (c) {
    case 0x8A:
    case 0x9A:
        return 's';
    case 0x8E:
    case 0x9E:
        return 'z';
    case 0x8C:
    case 0x9C:
        return 'o';
    case 0x9F:
        return 'y';
    default:
        return std::tolower(c);
    }
}

int CompareNoCase(const std::string& a, const std::string& b);

// Letters first without accents; equal words then by their accents.
int CompareForSorting(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = BaseLetter(static_cast<unsigned char>(a[i]));
        int cb = BaseLetter(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return CompareNoCase(a, b);
}

int CompareNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

void ListControl::CheckIndex(int index, int count) {
    if (index < 0 || index >= count) vb::Raise(381);
}

int ListControl::SortedPosition(const std::string& item) const {
    int count = ListCount();
    for (int i = 0; i < count; ++i)
        if (CompareForSorting(item, List(i)) < 0) return i;
    return count;
}

} // namespace forms
