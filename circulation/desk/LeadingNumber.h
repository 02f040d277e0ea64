#pragma once
// The number a desk text begins with (blanks before it skipped, a sign
// taken), as the slip buffer and the button tags write their numbers.

#include <climits>
#include <cstdlib>
#include <string>

namespace kora::desk {

// 0 when the text begins with no number; a number past the int range is
// held at its end.
inline int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == start) return 0;
    long n = std::strtol(text.substr(start, i - start).c_str(), nullptr, 10);
    if (n > INT_MAX) n = INT_MAX;
    if (n < INT_MIN) n = INT_MIN;
    return static_cast<int>(n);
}

} // namespace kora::desk
