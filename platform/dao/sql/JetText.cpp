// Text order, LIKE and date literals of Jet SQL.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"
#include "platform/win/CollationOrder.h"

namespace dao::sql {

namespace {

// Next code point of a UTF-8 text; a stray byte stands for itself, as the
// layer's 1252 conversion reads it.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto trail = [&](std::size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2) {
        const int t1 = trail(1);
        if (t1 >= 0) {
            i += 2;
            return (char32_t(b0 & 0x1F) << 6) | char32_t(t1);
        }
    } else if ((b0 & 0xF0) == 0xE0) {
        const int t1 = trail(1), t2 = trail(2);
        if (t1 >= 0 && t2 >= 0) {
            i += 3;
            return (char32_t(b0 & 0x0F) << 12) | (char32_t(t1) << 6) | char32_t(t2);
        }
    } else if ((b0 & 0xF8) == 0xF0) {
        const int t1 = trail(1), t2 = trail(2), t3 = trail(3);
        if (t1 >= 0 && t2 >= 0 && t3 >= 0) {
            i += 4;
            return (char32_t(b0 & 0x07) << 18) | (char32_t(t1) << 12) | (char32_t(t2) << 6) |
                   char32_t(t3);
        }
    }
    ++i;
    return vb::AnsiToCodePoint(b0);
}

// Sort weight of one code point: the general order's weight when 1252 has
// the character, else one above every 1252 character so that such texts stay
// distinct instead of all turning into "?".
win::CollationWeight Weight(char32_t cp) {
    const int ansi =
        cp < 0x80 ? int(cp) : (cp >= 0xA0 && cp <= 0xFF ? int(cp) : vb::CodePointToAnsi(cp));
    if (ansi >= 0) return win::CollationWeightOf(static_cast<unsigned char>(ansi));
    return {0x100u + static_cast<std::uint32_t>(cp), 0};
}

unsigned char Fold(unsigned char c) {
    return vb::LowerChar(c);
}

} // namespace

int CompareText(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    win::CollationCompare compare;
    while (i < a.size() && j < b.size() && !compare.Decided()) {
        // Plain ASCII on both sides, the common case inside indexes.
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if ((ca | cb) < 0x80) {
            const unsigned char la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
            const unsigned char lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
            if (la != lb) compare.Add({la, 0}, {lb, 0});
            ++i, ++j;
            continue;
        }
        compare.Add(Weight(NextCodePoint(a, i)), Weight(NextCodePoint(b, j)));
    }
    if (compare.Decided()) return compare.Result(0);
    return compare.Result(i < a.size() ? 1 : (j < b.size() ? -1 : 0));
}

int CompareAnsi(std::string_view a, std::string_view b) {
    return win::CompareCollation(a, b);
}

namespace {

// Matches one "[...]" class starting after the "["; returns false when the
// class is unterminated (then "[" is an ordinary character).
bool MatchClass(std::string_view pattern, std::size_t& p, unsigned char c, bool& matched) {
    std::size_t k = p;
    bool negate = false;
    if (k < pattern.size() && pattern[k] == '!') {
        negate = true;
        ++k;
    }
    bool hit = false;
    while (k < pattern.size() && pattern[k] != ']') {
        const auto lo = Fold(static_cast<unsigned char>(pattern[k]));
        if (k + 2 < pattern.size() && pattern[k + 1] == '-' && pattern[k + 2] != ']') {
            const auto hi = Fold(static_cast<unsigned char>(pattern[k + 2]));
            if (c >= lo && c <= hi) hit = true;
            k += 3;
        } else {
            if (c == lo) hit = true;
            ++k;
        }
    }
    if (k >= pattern.size()) return false;
    // "[]" matches nothing and "[!]" matches any one character, as in Jet.
    p = k + 1;
    matched = negate ? !hit : hit;
    return true;
}

// One pattern element (not "*") against one character; advances p.
bool MatchOne(std::string_view pattern, std::size_t& p, unsigned char raw) {
    const unsigned char c = Fold(raw);
    const char pc = pattern[p];
    if (pc == '?') {
        ++p;
        return true;
    }
    if (pc == '#') {
        ++p;
        return std::isdigit(raw) != 0;
    }
    if (pc == '[') {
        std::size_t q = p + 1;
        bool matched = false;
        if (MatchClass(pattern, q, c, matched)) {
            p = q;
            return matched;
        }
    }
    ++p;
    return c == Fold(static_cast<unsigned char>(pc));
}

// Every element but "*" takes exactly one character, so going back to the
// last "*" is enough: no backtracking over earlier ones, no blow-up on
// patterns such as "*a*a*a*b".
bool LikeFrom(std::string_view text, std::string_view pattern) {
    std::size_t t = 0, p = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            starP = p;
            starT = t;
            continue;
        }
        std::size_t q = p;
        if (p < pattern.size() && MatchOne(pattern, q, static_cast<unsigned char>(text[t]))) {
            p = q;
            ++t;
            continue;
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool LikeMatch(std::string_view text, std::string_view pattern) {
    return LikeFrom(text, pattern);
}

std::string QuoteName(std::string_view name) {
    std::string utf8 = vb::AnsiToUtf8(name);
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::optional<double> ParseDateLiteral(std::string_view text) {
    // Pieces separated by blanks: a date (m/d/y, m-d-y or y-m-d), a time
    // (h:n[:s] or h.n[.s]) and an optional AM/PM.
    std::vector<std::string> pieces;
    std::string cur;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) pieces.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) pieces.push_back(cur);
    if (pieces.empty() || pieces.size() > 3) return std::nullopt;

    auto numbers = [](const std::string& piece, std::string_view seps,
                      std::vector<std::string>& out) {
        std::string n;
        for (char c : piece) {
            if (std::isdigit(static_cast<unsigned char>(c))) {
                if (n.size() == 4) return false; // no part of a date or time has more digits
                n += c;
            } else if (seps.find(c) != std::string_view::npos) {
                if (n.empty()) return false;
                out.push_back(n);
                n.clear();
            } else {
                return false;
            }
        }
        if (n.empty()) return false;
        out.push_back(n);
        return out.size() <= 3;
    };

    bool haveDate = false, haveTime = false;
    int meridian = 0; // 1 AM, 2 PM
    double date = 0, time = 0;
    for (const auto& piece : pieces) {
        const std::string upper = vb::UCase(piece);
        if (upper == "AM" || upper == "PM") {
            if (meridian || !haveTime) return std::nullopt;
            meridian = upper == "AM" ? 1 : 2;
            continue;
        }
        const bool isDate = piece.find_first_of("/-") != std::string::npos;
        std::vector<std::string> n;
        if (isDate) {
            if (haveDate || haveTime || !numbers(piece, "/-", n) || n.size() != 3)
                return std::nullopt;
            int y, m, d;
            if (n[0].size() == 4) {
                y = std::stoi(n[0]), m = std::stoi(n[1]), d = std::stoi(n[2]);
            } else {
                m = std::stoi(n[0]), d = std::stoi(n[1]), y = std::stoi(n[2]);
                if (n[2].size() <= 2)
                    y += y < 30 ? 2000 : 1900;
                else if (n[2].size() != 4)
                    return std::nullopt;
            }
            if (!vb::DateFromParts(y, m, d, date)) return std::nullopt;
            haveDate = true;
        } else {
            if (haveTime || !numbers(piece, ":.", n) || n.size() < 2) {
                // A lone number is no date literal.
                return std::nullopt;
            }
            int h = std::stoi(n[0]), mi = std::stoi(n[1]), s = n.size() > 2 ? std::stoi(n[2]) : 0;
            if (h > 23 || mi > 59 || s > 59) return std::nullopt;
            time = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
            haveTime = true;
        }
    }
    if (meridian) {
        const double hours = time * 24.0;
        if (hours >= 13.0 || hours < 1.0) return std::nullopt;
        if (meridian == 2 && hours < 12.0) time += 0.5;
        if (meridian == 1 && hours >= 12.0) time -= 0.5;
    }
    if (!haveDate && !haveTime) return std::nullopt;
    // Negative dates keep a positive time part.
    return date < 0 ? date - time : date + time;
}

} // namespace dao::sql
