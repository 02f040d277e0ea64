#pragma once
// The general text order of the system's lists and tables: letter case is
// ignored, an accented letter sorts beside its plain letter ("ebano" < "élan"
// < "Eva") and the accent decides only between words otherwise equal, so
// "elan" and "élan" stay different words.

#include <cstdint>
#include <string_view>

namespace win {

struct CollationWeight {
    // The letter without case or accent (other characters: their lower-case byte).
    std::uint32_t primary;
    // 0 for a plain letter, else the accented letter's own lower-case code:
    // "e" < "è" < "é" < "ê" < "ë" between words otherwise equal.
    std::uint8_t secondary;
};

// Weight of one 1252 character.
CollationWeight CollationWeightOf(unsigned char ansi);

// Two 1252 texts in the general order: < 0, 0 or > 0.
int CompareCollation(std::string_view left, std::string_view right);

// Folds weights one character at a time, for callers that decode their own
// text (UTF-8 in SQLite): feed pairs until Decided(), then Result().
class CollationCompare {
public:
    void Add(CollationWeight left, CollationWeight right) {
        if (left.primary != right.primary) {
            m_primary = left.primary < right.primary ? -1 : 1;
        } else if (m_accent == 0 && left.secondary != right.secondary) {
            m_accent = left.secondary < right.secondary ? -1 : 1;
        }
    }
    bool Decided() const { return m_primary != 0; }
    // After the common length: `leftLonger` is the sign of left's length minus right's.
    int Result(int leftLonger) const {
        if (m_primary != 0) return m_primary;
        if (leftLonger != 0) return leftLonger;
        return m_accent;
    }

private:
    int m_primary = 0;
    int m_accent = 0;
};

} // namespace win
