#include "platform/win/CollationOrder.h"

#include <array>

#include "platform/vb/Strings.h"

namespace win {

namespace {

enum Accent : std::uint8_t {
    kPlain = 0,
    kAcute,
    kGrave,
    kCircumflex,
    kRing,
    kDiaeresis,
    kTilde,
    kCedilla,
    kCaron,
    kStroke,   // ø, ð
    kLigature, // æ, œ, ß
};

struct Letter {
    char base;
    Accent accent;
};

// Lower-case letters 0xE0 .. 0xFF; a base of 0 keeps the character itself.
constexpr Letter kHigh[32] = {
    {'a', kGrave},      {'a', kAcute}, {'a', kCircumflex}, {'a', kTilde},
    {'a', kDiaeresis},  {'a', kRing},  {'a', kLigature},   {'c', kCedilla},
    {'e', kGrave},      {'e', kAcute}, {'e', kCircumflex}, {'e', kDiaeresis},
    {'i', kGrave},      {'i', kAcute}, {'i', kCircumflex}, {'i', kDiaeresis},
    {'d', kStroke},     {'n', kTilde}, {'o', kGrave},      {'o', kAcute},
    {'o', kCircumflex}, {'o', kTilde}, {'o', kDiaeresis},  {0, kPlain},
    {'o', kStroke},     {'u', kGrave}, {'u', kAcute},      {'u', kCircumflex},
    {'u', kDiaeresis},  {'y', kAcute}, {0, kPlain},        {'y', kDiaeresis},
};

CollationWeight Compute(unsigned char c) {
    unsigned char lower = vb::LowerChar(c);
    if (lower == 0xDE) lower = 0xFE; // thorn, which 1252 cases as a pair
    if (lower >= 0xE0) {
        const Letter letter = kHigh[lower - 0xE0];
        if (letter.base) return {static_cast<std::uint32_t>(letter.base), letter.accent};
        return {lower, kPlain};
    }
    switch (lower) {
    case 0x9A:
        return {'s', kCaron}; // š
    case 0x9E:
        return {'z', kCaron}; // ž
    case 0x9C:
        return {'o', kLigature}; // œ
    case 0xDF:
        return {'s', kLigature}; // ß
    case 0x9F:
        return {'y', kDiaeresis}; // Ÿ, which has no lower case in 1252
    default:
        return {lower, kPlain};
    }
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
