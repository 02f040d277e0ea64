#include "platform/win/CollationOrder.h"

#include <array>

#include "platform/vb/Strings.h"

namespace win {

namespace {

// Base letters of the lower-case letters 0xE0 .. 0xFF; 0 keeps the character
// itself (division sign, thorn).
constexpr char kHighBase[33] = "aaaaaaaceeeeiiiidnooooo\0ouuuuy\0y";

CollationWeight Compute(unsigned char c) {
    unsigned char lower = vb::LowerChar(c);
    if (lower == 0xDE) lower = 0xFE; // thorn, which 1252 cases as a pair
    if (lower == 0x9F) lower = 0xFF; // Y with diaeresis
    char base = 0;
    if (lower >= 0xE0)
        base = kHighBase[lower - 0xE0];
    else if (lower == 0x9A || lower == 0xDF)
        base = 's'; // s caron, sharp s
    else if (lower == 0x9E)
        base = 'z';
    else if (lower == 0x9C)
        base = 'o'; // oe
    // An accented letter weighs as its base letter; its own code then tells
    // it from the others, in the order the system's sorted lists use.
    if (base) return {static_cast<std::uint32_t>(base), lower};
    return {lower, 0};
}

const std::array<CollationWeight, 256>& Table() {
    static const std::array<CollationWeight, 256> table = [] {
        std::array<CollationWeight, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[c] = Compute(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

} // namespace

CollationWeight CollationWeightOf(unsigned char ansi) {
    return Table()[ansi];
}

int CompareCollation(std::string_view left, std::string_view right) {
    const auto& table = Table();
    const std::size_t n = left.size() < right.size() ? left.size() : right.size();
    CollationCompare compare;
    for (std::size_t i = 0; i < n && !compare.Decided(); ++i)
        compare.Add(table[static_cast<unsigned char>(left[i])],
                    table[static_cast<unsigned char>(right[i])]);
    return compare.Result(left.size() == right.size() ? 0 : (left.size() < right.size() ? -1 : 1));
}

} // namespace win
