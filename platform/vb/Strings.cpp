/*
 * Provides 1-based string functions on single-byte text, with error 5 for arguments out of range.
 * Case changes and text comparison share one table filled on first use, so UCase, SameText,
 * searching and Like agree on what counts as the same letter. InStr, Replace and Split share
 * FindFrom, which works with 0-based positions; the public functions convert at their edges.
 * Functions that take a compare mode check it before use, and the helpers below them assume it is
 * valid.
 */
#include "platform/vb/Strings.h"

#include "platform/vb/CharClass.h"
#include "platform/vb/Error.h"

#include <algorithm>
#include <array>

namespace vb {

namespace {

// Filled once from the program's one 1252 table of letters and cases.
struct CaseTables {
    // Indexed by the character as an unsigned byte, so characters above 127 have their own
    // entries.
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    std::array<bool, 256> letter{};
    CaseTables() {
        for (int i = 0; i < 256; ++i) {
            const char c = static_cast<char>(i);
            upper[i] = static_cast<unsigned char>(win::CharUpper(c));
            lower[i] = static_cast<unsigned char>(win::CharLower(c));
            letter[i] = win::IsCharAlpha(c);
        }
    }
};

const CaseTables& Tables() {
    // Built on the first call and read-only afterwards, which keeps later lookups to a plain array
    // read.
    static const CaseTables tables;
    return tables;
}

unsigned char Fold(unsigned char c) {
    return Tables().lower[c];
}

bool CharsEqual(unsigned char a, unsigned char b, int compare) {
    // Taking unsigned char turns a negative char from a string into 128 to 255 before it indexes
    // the table.
    return compare == vbTextCompare ? Fold(a) == Fold(b) : a == b;
}

void CheckCompare(int compare) {
    if (compare != vbBinaryCompare && compare != vbTextCompare) Raise(5);
}

// Position (0-based) of find in s at or after from; npos when absent.
std::size_t FindFrom(std::string_view s, std::string_view find, std::size_t from, int compare) {
    // Binary mode leaves the work to string_view; the loop below is only for text mode, which
    // compares folded characters one by one.
    if (compare == vbBinaryCompare) return s.find(find, from);
    if (find.size() > s.size()) return std::string_view::npos;
    for (std::size_t i = from; i + find.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < find.size() && CharsEqual(s[i + k], find[k], compare))
            ++k;
        if (k == find.size()) return i;
    }
    return std::string_view::npos;
}

} // namespace

unsigned char UpperChar(unsigned char c) {
    return Tables().upper[c];
}
unsigned char LowerChar(unsigned char c) {
    return Tables().lower[c];
}
bool IsLetterChar(unsigned char c) {
    return Tables().letter[c];
}

std::int32_t Len(std::string_view s) {
    return static_cast<std::int32_t>(s.size());
}

std::string Left(std::string_view s, std::int32_t length) {
    if (length < 0) Raise(5);
    // substr stops at the end of the text, so a length beyond it returns the whole string.
    return std::string(s.substr(0, static_cast<std::size_t>(length)));
}

std::string Right(std::string_view s, std::int32_t length) {
    if (length < 0) Raise(5);
    // Limiting n to the size keeps the subtraction below from wrapping when length exceeds the
    // text.
    std::size_t n = std::min(s.size(), static_cast<std::size_t>(length));
    return std::string(s.substr(s.size() - n));
}

std::string Mid(std::string_view s, std::int32_t start) {
    if (start < 1) Raise(5);
    // A start beyond the end gives "", while a start below 1 is an error.
    if (static_cast<std::size_t>(start) > s.size()) return {};
    return std::string(s.substr(static_cast<std::size_t>(start - 1)));
}

std::string Mid(std::string_view s, std::int32_t start, std::int32_t length) {
    if (start < 1 || length < 0) Raise(5);
    if (static_cast<std::size_t>(start) > s.size()) return {};
    return std::string(
        s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length)));
}

void MidAssign(std::string& target, std::int32_t start, std::string_view replacement,
               std::int32_t length) {
    // Raises error 5 for a start beyond the end, so an empty target raises for every start.
    if (start < 1 || static_cast<std::size_t>(start) > target.size()) Raise(5);
    std::size_t from = static_cast<std::size_t>(start - 1);
    // Overwrites in place and never changes the target's length: "XYZ" at 3 in "abcdef" with
    // length 2 gives abXYef. A negative length sets no limit of its own.
    std::size_t n = std::min(replacement.size(), target.size() - from);
    if (length >= 0) n = std::min(n, static_cast<std::size_t>(length));
    target.replace(from, n, replacement.substr(0, n));
}

std::int32_t InStr(std::string_view s, std::string_view find) {
    return InStr(1, s, find);
}

std::int32_t InStr(std::int32_t start, std::string_view s, std::string_view find, int compare) {
    if (start < 1) Raise(5);
    CheckCompare(compare);
    // This test comes before the one for an empty find, so searching in "" returns 0 even for "",
    // while an empty find in longer text returns start.
    if (static_cast<std::size_t>(start) > s.size()) return 0;
    if (find.empty()) return start;
    std::size_t at = FindFrom(s, find, static_cast<std::size_t>(start - 1), compare);
    // The position counts from the beginning of s, not from start.
    return at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at + 1);
}

std::int32_t InStrRev(std::string_view s, std::string_view find, std::int32_t start, int compare) {
    if (start == 0 || start < -1) Raise(5);
    CheckCompare(compare);
    // start marks where a match must end at the latest, and -1 means the whole text. In "abcabc"
    // with start 5, "bc" at position 5 would end too late, so the result is 2.
    std::size_t end = start == -1 ? s.size() : static_cast<std::size_t>(start);
    if (end > s.size()) return 0;
    if (find.empty()) return static_cast<std::int32_t>(end);
    if (find.size() > end) return 0;
    // Testing before decrementing lets the unsigned index reach 0 without wrapping; the first
    // position tried is end - find.size().
    for (std::size_t i = end - find.size() + 1; i-- > 0;) {
        std::size_t k = 0;
        while (k < find.size() && CharsEqual(s[i + k], find[k], compare))
            ++k;
        if (k == find.size()) return static_cast<std::int32_t>(i + 1);
    }
    return 0;
}

std::string Replace(std::string_view expression, std::string_view find,
                    std::string_view replacement, std::int32_t start, std::int32_t count,
                    int compare) {
    if (start < 1 || count < -1) Raise(5);
    CheckCompare(compare);
    if (static_cast<std::size_t>(start) > expression.size()) return {};
    // Text before start is not part of the result: replacing b with x in "abcabc" from 3 gives
    // caxc.
    std::string_view rest = expression.substr(static_cast<std::size_t>(start - 1));
    // An empty find has to leave here, since it would match at the same place forever in the loop
    // below.
    if (find.empty() || count == 0) return std::string(rest);
    std::string out;
    std::size_t pos = 0;
    std::int32_t done = 0;
    while (count == -1 || done < count) {
        std::size_t at = FindFrom(rest, find, pos, compare);
        if (at == std::string_view::npos) break;
        out.append(rest.substr(pos, at - pos));
        out.append(replacement);
        // The search goes on after the match in the source text, so inserted text is not searched
        // again and replacing a with aa comes to an end.
        pos = at + find.size();
        ++done;
    }
    out.append(rest.substr(pos));
    return out;
}

std::vector<std::string> Split(std::string_view expression, std::string_view delimiter,
                               std::int32_t limit, int compare) {
    if (limit < -1) Raise(5);
    CheckCompare(compare);
    std::vector<std::string> parts;
    // Empty text gives no parts at all, not one empty part.
    if (expression.empty() || limit == 0) return parts;
    if (delimiter.empty()) {
        parts.emplace_back(expression);
        return parts;
    }
    std::size_t pos = 0;
    // Stops one part short of the limit so that the last part takes the undivided rest: "a,b,c"
    // with limit 2 gives "a" and "b,c".
    while (limit == -1 || static_cast<std::int32_t>(parts.size()) < limit - 1) {
        std::size_t at = FindFrom(expression, delimiter, pos, compare);
        if (at == std::string_view::npos) break;
        parts.emplace_back(expression.substr(pos, at - pos));
        pos = at + delimiter.size();
    }
    // Runs even when nothing is left, so "a," gives "a" and "".
    parts.emplace_back(expression.substr(pos));
    return parts;
}

std::string Join(const std::vector<std::string>& parts, std::string_view delimiter) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(delimiter);
        out.append(parts[i]);
    }
    return out;
}

std::string LTrim(std::string_view s) {
    // Only spaces are trimmed; tabs and line ends stay.
    std::size_t i = s.find_first_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(i));
}

std::string RTrim(std::string_view s) {
    std::size_t i = s.find_last_not_of(' ');
    return i == std::string_view::npos ? std::string() : std::string(s.substr(0, i + 1));
}

std::string Trim(std::string_view s) {
    return LTrim(RTrim(s));
}

std::string UCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(UpperChar(static_cast<unsigned char>(c)));
    return out;
}

std::string LCase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(LowerChar(static_cast<unsigned char>(c)));
    return out;
}

int StrComp(std::string_view a, std::string_view b, int compare) {
    CheckCompare(compare);
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Comparing unsigned bytes places characters above 127 after ASCII. Text mode orders by
        // the folded byte value, not by dictionary rules.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (compare == vbTextCompare) {
            x = Fold(x);
            y = Fold(y);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal beginnings, the shorter string sorts first.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
    // Folding maps one byte to one byte, so texts of different length cannot be equal.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

std::string Space(std::int32_t count) {
    if (count < 0) Raise(5);
    return std::string(static_cast<std::size_t>(count), ' ');
}

std::string String(std::int32_t count, unsigned char character) {
    if (count < 0) Raise(5);
    return std::string(static_cast<std::size_t>(count), static_cast<char>(character));
}

std::string String(std::int32_t count, std::string_view character) {
    if (character.empty()) Raise(5);
    // Only the first character is repeated: a count of 3 with "ab" gives aaa.
    return String(count, static_cast<unsigned char>(character[0]));
}

std::string Chr(std::int32_t code) {
    if (code < 0 || code > 255) Raise(5);
    return std::string(1, static_cast<char>(code));
}

std::int32_t Asc(std::string_view s) {
    if (s.empty()) Raise(5);
    // The cast keeps the result within 0 to 255, so it can be passed back to Chr.
    return static_cast<unsigned char>(s[0]);
}

std::string StrReverse(std::string_view s) {
    return std::string(s.rbegin(), s.rend());
}

std::string LSet(std::string_view s, std::int32_t width) {
    if (width < 0) Raise(5);
    std::string out(s.substr(0, static_cast<std::size_t>(width)));
    // Cuts or pads to exactly width characters, with the text at the left.
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

std::string RSet(std::string_view s, std::int32_t width) {
    if (width < 0) Raise(5);
    std::size_t w = static_cast<std::size_t>(width);
    // Text that is too long loses its right end, just as in LSet: "abcdef" at width 4 gives abcd.
    // Only shorter text is moved to the right.
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), ' ') + std::string(s);
}

namespace {

// One pattern element (a character, "?", "#" or a "[list]") against c; next
// receives the index after the element.
bool ElementMatches(unsigned char c, std::string_view p, std::size_t pi, std::size_t& next,
                    int compare) {
    char pc = p[pi];
    next = pi + 1;
    if (pc == '?') return true;
    if (pc == '#') return c >= '0' && c <= '9';
    if (pc != '[') return CharsEqual(c, static_cast<unsigned char>(pc), compare);
    // The first "]" closes the list, so a list cannot contain that character. A list without one
    // raises error 93, but only if matching gets that far.
    std::size_t close = p.find(']', pi + 1);
    if (close == std::string_view::npos) Raise(93);
    next = close + 1;
    std::string_view set = p.substr(pi + 1, close - pi - 1);
    bool negate = !set.empty() && set[0] == '!';
    if (negate) set.remove_prefix(1);
    bool found = false;
    for (std::size_t k = 0; k < set.size(); ++k) {
        unsigned char lo = static_cast<unsigned char>(set[k]), hi = lo;
        // A hyphen makes a range only with a character on both sides; in "[a-]" it stands for
        // itself.
        if (k + 2 < set.size() && set[k + 1] == '-') {
            hi = static_cast<unsigned char>(set[k + 2]);
            k += 2;
        }
        unsigned char x = c;
        if (compare == vbTextCompare) {
            // Both bounds are folded along with the character, so in text mode "[A-Z]" accepts
            // small letters too.
            x = Fold(x);
            lo = Fold(lo);
            hi = Fold(hi);
        }
        if (x >= lo && x <= hi) found = true;
    }
    // An empty list matches no character, and "[!]" matches any one character.
    return found != negate;
}

// Every element but "*" takes exactly one character, so on a mismatch it is
// enough to let the last "*" take one more character: linear in practice and
// never exponential, whatever the number of "*" in the pattern.
bool LikeMatch(std::string_view s, std::string_view p, int compare) {
    std::size_t si = 0, pi = 0;
    std::size_t starPattern = std::string_view::npos, starText = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            while (pi < p.size() && p[pi] == '*')
                ++pi;
            // A final "*" accepts whatever text is left, so the rest need not be read.
            if (pi == p.size()) return true;
            // Remembers the element after the star and the text position where the star began,
            // taking nothing at first. A later star replaces this point, and earlier ones need not
            // be tried again.
            starPattern = pi;
            starText = si;
            continue;
        }
        std::size_t next;
        if (pi < p.size() &&
            ElementMatches(static_cast<unsigned char>(s[si]), p, pi, next, compare)) {
            ++si;
            pi = next;
            continue;
        }
        if (starPattern == std::string_view::npos) return false;
        // Gives the star one more character and retries. For "abcbd" against "a*bd", bd fails at
        // the first b and at c, then matches at the second b.
        si = ++starText;
        pi = starPattern;
    }
    // Once the text is used up, only stars may remain, since they alone match nothing. So ""
    // matches "" and "*" but not "?".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

} // namespace

bool Like(std::string_view s, std::string_view pattern, int compare) {
    CheckCompare(compare);
    return LikeMatch(s, pattern, compare);
}

} // namespace vb
