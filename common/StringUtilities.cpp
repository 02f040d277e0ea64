/*
 * Tests, cuts and cleans short texts, searches and shrinks arrays that carry their own lower
 * bound, and reads files. The text routines give back a new text; CutLeft and the array removals
 * change their argument instead. Text positions from InStrBack and InStrNth count from 1 with 0
 * for "not found", while the array searches use -1 for that. The only state kept between calls is
 * the dialog result, which SetDialogResult leaves for DialogResult or TakeDialogResult. GetFile
 * keeps the line ends as stored, which TextLines relies on to split at CR LF.
 */
#include "common/StringUtilities.h"

#include "common/ErrorConvention.h"
#include "common/TextKeys.h"
#include "platform/vb/CharClass.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

#include <fstream>
#include <sstream>

namespace kora {

namespace {

// One slot for the whole program: a second SetDialogResult overwrites a code that nobody has read
// yet.
std::int16_t g_dialogResult = 0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class T> void RemoveAt(BoundedArray<T>& array, int index) {
    // An index below the lower bound wraps to a huge unsigned number, so the one test against the
    // size catches both ends, and an empty array too.
    std::size_t at = static_cast<std::size_t>(index - array.lowerBound);
    if (at >= array.items.size()) vb::Raise(9);
    // The last remaining element is reset, not erased, so a removal never leaves the array without
    // elements. Callers can't take a size of 1 as proof that a real value is left.
    if (array.items.size() == 1) {
        array.items[0] = T{};
        return;
    }
    array.items.erase(array.items.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace

bool IsYes(const std::string& value) {
    return vb::UCase(value) == "S";
}

std::string YesNo(bool value) {
    return value ? "S" : "N";
}

std::string BoolText(std::int16_t value) {
    return value != 0 ? "True" : "False";
}

bool SameTextTrimmed(const std::string& a, const std::string& b) {
    return vb::SameText(vb::RTrim(a), vb::RTrim(b));
}

bool ContainsText(const std::string& haystack, const std::string& needle) {
    // An empty needle would be found at position 0 of any text, so it is ruled out first and
    // counts as not contained.
    return !needle.empty() && vb::UCase(haystack).find(vb::UCase(needle)) != std::string::npos;
}

bool IsNumberText(const std::string& value) {
    if (value.empty()) return false;
    std::size_t skip = 0;
    // Stops before the last character, so "000" becomes "0" and not an empty text; rest[0] below
    // depends on that.
    while (skip + 1 < value.size() && value[skip] == '0')
        ++skip;
    std::string rest = value.substr(skip);
    // What remains must be the number's own decimal text: an optional "-",
    // no leading zero, at most 15 digits (beyond them the text switches to
    // the exponent form).
    std::size_t digits = 0;
    std::size_t i = 0;
    if (rest[0] == '-') i = 1;
    if (i >= rest.size()) return false;
    if (rest == "0") return true;
    // Reached only with a zero after a minus sign or before further characters, so "-0" and "-05"
    // are refused while "0" has already passed.
    if (rest[i] == '0') return false;
    for (; i < rest.size(); ++i) {
        if (!IsDigit(rest[i])) return false;
        ++digits;
    }
    return digits >= 1 && digits <= 15;
}

void SetDialogResult(std::int16_t code) {
    g_dialogResult = code;
}

// Reads the code and clears it, so a second call gives 0. DialogResult reads it and leaves it in
// place.
std::int16_t TakeDialogResult() {
    std::int16_t code = g_dialogResult;
    g_dialogResult = 0;
    return code;
}

std::int16_t DialogResult() {
    return g_dialogResult;
}

std::string CutLeft(std::string& text, int n) {
    if (n <= 0) return {};
    // The count is limited to the text's length: CutLeft on "abcdef" with 2 returns "ab" and
    // leaves "cdef"; with 10 it returns everything and leaves an empty text.
    std::string head = text.substr(0, std::min<std::size_t>(n, text.size()));
    text = text.substr(head.size());
    return head;
}

std::string Capitalize(const std::string& text) {
    if (text.empty()) return text;
    return vb::UCase(text.substr(0, 1)) + vb::LCase(text.substr(1));
}

std::string StripAmpersand(const std::string& text) {
    return vb::Replace(text, "&", "");
}

// Only the first comma goes: "1,234,567" becomes "1234,567".
std::string DropComma(const std::string& text) {
    auto comma = text.find(',');
    if (comma == std::string::npos) return text;
    return text.substr(0, comma) + text.substr(comma + 1);
}

std::string AccessKeyWord(const std::string& text) {
    auto amp = text.find('&');
    if (amp == std::string::npos) return text;
    // Looks back and then forward from the ampersand for blanks, so "Save &As file" gives "&As",
    // with the ampersand still in it. Without an ampersand the whole text comes back.
    auto begin = text.rfind(' ', amp);
    begin = begin == std::string::npos ? 0 : begin + 1;
    auto end = text.find(' ', amp);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string ParentFolder(const std::string& path) {
    // Linux paths divide their folders with "/" as well.
    auto cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return {};
    return path.substr(0, cut);
}

std::string BareFieldName(const std::string& name) {
    std::string result = name.substr(0, name.find('/'));
    // Each round drops one "[" and whatever stands before it, so the loop ends. A closed pair also
    // loses what follows it: "x[Code]y" gives "Code", and the unclosed "[Code" gives "Code" as
    // well.
    for (;;) {
        auto open = result.find('[');
        if (open == std::string::npos) break;
        auto close = result.find(']', open + 1);
        result = close == std::string::npos ? result.substr(open + 1)
                                            : result.substr(open + 1, close - open - 1);
    }
    return result;
}

// Digits are collected across gaps: "a1b23" with n 2 gives "12". With n 0 or below there is no
// limit.
std::string FirstDigits(const std::string& text, int n) {
    std::string digits;
    for (char c : text) {
        if (!IsDigit(c)) continue;
        if (n > 0 && static_cast<int>(digits.size()) >= n) break;
        digits += c;
    }
    return digits;
}

std::string RemoveText(const std::string& text, const std::string& find) {
    if (find.empty()) return text;
    std::string result = text;
    // The search restarts at the beginning after each removal, so matches formed by closing the
    // gap go too: removing "ab" from "aabb" leaves nothing.
    for (auto at = result.find(find); at != std::string::npos; at = result.find(find))
        result.erase(at, find.size());
    return result;
}

std::string CutWord(const std::string& text, const std::string& find) {
    if (find.empty()) return text;
    auto at = text.find(find);
    if (at == std::string::npos) return text;
    // Both sides are trimmed back to a letter or digit and rejoined with a single blank: cutting
    // "Blue" from "Red, Blue, Green" gives "Red Green".
    std::string before = text.substr(0, at);
    while (!before.empty() && !win::IsCharAlphaNumeric(before.back()))
        before.pop_back();
    std::size_t from = at + find.size() + 1;
    std::string after = from < text.size() ? text.substr(from) : std::string();
    std::size_t lead = 0;
    while (lead < after.size() && !win::IsCharAlphaNumeric(after[lead]))
        ++lead;
    after = after.substr(lead);
    if (!before.empty() && !after.empty()) return before + " " + after;
    return before + after;
}

std::int16_t InStrBack(const std::string& text, const std::string& ch, std::int16_t start) {
    if (ch.size() != 1) return 0;
    // A start of 0 or below means the end of the text, and a start past the end is pulled back to
    // it. In "a.b.c" the last "." is at 4; searching back from 3 finds the one at 2.
    int from = start <= 0 ? static_cast<int>(text.size())
                          : std::min<int>(start, static_cast<int>(text.size()));
    for (int i = from; i >= 1; --i)
        if (text[static_cast<std::size_t>(i - 1)] == ch[0]) return static_cast<std::int16_t>(i);
    return 0;
}

std::int32_t InStrNth(const std::string& text, const std::string& find, int n) {
    if (n <= 0 || find.empty()) return 0;
    std::size_t from = 0;
    for (int count = 1;; ++count) {
        auto at = text.find(find, from);
        if (at == std::string::npos) return 0;
        if (count == n) return static_cast<std::int32_t>(at + 1);
        // Continues behind the whole match, so occurrences don't overlap: "aaa" holds "aa" once,
        // and asking for the second gives 0.
        from = at + find.size();
    }
}

std::string DisplayPart(const std::string& text) {
    return MaskDisplayText(text);
}

std::string SortPart(const std::string& text) {
    std::string sort = vb::UCase(text);
    MaskSortText(sort);
    return sort;
}

std::string CutAtMarks(const std::string& text) {
    std::string result = vb::Replace(text, "\\", "");
    // The second mark is looked for in what the first cut left, so the result ends before
    // whichever mark comes first. The backslashes are already gone by then and can't split a mark.
    for (char first : {static_cast<char>(29), static_cast<char>(28)}) {
        // The braces build a text of these two characters; parentheses would select the
        // constructor that takes a count and a character.
        std::string mark{first, static_cast<char>(252)};
        auto at = result.find(mark);
        if (at != std::string::npos) result = result.substr(0, at);
    }
    return result;
}

std::string PrintableText(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        unsigned char u = static_cast<unsigned char>(c);
        // Accented letters lie above 126 and turn into blanks as well, so PlainLetters has to run
        // first where their base letters should survive. The length stays the same.
        if (u < 32 || u > 126) c = ' ';
    }
    return result;
}

std::string PlainLetters(const std::string& text) {
    std::string result = text;
    for (char& c : result) {
        unsigned char u = static_cast<unsigned char>(c);
        // Capitals are moved 32 up so that one set of ranges serves both cases, and the base
        // letter is moved back down at the end: 200 becomes 232, gives 'e' and is stored as 'E'.
        // Codes without a base letter stay as they are.
        bool upper = u >= 192 && u <= 222;
        unsigned char lower = upper ? static_cast<unsigned char>(u + 32) : u;
        char base = 0;
        if (lower >= 224 && lower <= 230)
            base = 'a';
        else if (lower == 231)
            base = 'c';
        else if (lower >= 232 && lower <= 235)
            base = 'e';
        else if (lower >= 236 && lower <= 239)
            base = 'i';
        else if (lower == 240)
            base = 'd';
        else if (lower == 241)
            base = 'n';
        else if (lower >= 242 && lower <= 246)
            base = 'o';
        else if (lower >= 249 && lower <= 252)
            base = 'u';
        else if (lower == 253)
            base = 'y';
        // 215 (multiplication sign) has no lower partner and no base letter.
        if (base && u != 215) c = upper ? static_cast<char>(base - 32) : base;
    }
    return result;
}

// The answer is an index in the array's own numbering, so -1 means "not found" only for arrays
// whose lower bound is 0 or more. The comparison is exact, case included.
int IndexOfText(const BoundedArray<std::string>& array, const std::string& text) {
    for (std::size_t i = 0; i < array.items.size(); ++i)
        if (array.items[i] == text) return array.lowerBound + static_cast<int>(i);
    return -1;
}

int IndexOfInt(const BoundedArray<std::int16_t>& array, std::int16_t value) {
    for (std::size_t i = 0; i < array.items.size(); ++i)
        if (array.items[i] == value) return array.lowerBound + static_cast<int>(i);
    return -1;
}

void RemoveAtText(BoundedArray<std::string>& array, int index) {
    RemoveAt(array, index);
}
void RemoveAtLong(BoundedArray<std::int32_t>& array, int index) {
    RemoveAt(array, index);
}
void RemoveAtInt(BoundedArray<std::int16_t>& array, int index) {
    RemoveAt(array, index);
}

// Removes the first match only and does nothing when there is none. If the value was the sole
// element, the array keeps one element holding 0.
void RemoveInt(BoundedArray<std::int16_t>& array, std::int16_t value) {
    int index = IndexOfInt(array, value);
    if (index != -1) RemoveAt(array, index);
}

int FindRecord(const BoundedArray<NumberTextId>& records, int start, int field,
               const vb::Variant& value) {
    if (field < 1 || field > 3) return -1;
    for (int i = start; i <= records.UpperBound(); ++i) {
        // A start below the lower bound is allowed. The skipped positions still count in the
        // offset, so start 0 with a match at index 2 answers 2.
        if (i < records.lowerBound) continue;
        const NumberTextId& record = records[i];
        bool equal = false;
        if (field == 2) {
            equal = value.IsString() ? value.ToString() == record.text
                                     : vb::Variant(record.text) == value;
        } else {
            vb::Variant own(field == 1 ? record.number : record.id);
            equal = own == value;
        }
        if (equal) return i - start;
    }
    return -1;
}

std::string GetFile(const std::string& path) {
    try {
        std::ifstream in(win::ResolvePathNoCase(path), std::ios::binary);
        if (!in) vb::Raise(53);
        std::ostringstream content;
        // An empty file sets the fail state on content and not on in, so it comes back as an empty
        // text without an error.
        content << in.rdbuf();
        if (in.bad()) vb::Raise(57);
        return content.str();
    } catch (...) {
        ErrSaveCurrent("GetFile");
    }
    ErrRaise();
    return {};
}

std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    // Testing the position against the size keeps a final CR LF from opening another line, while
    // empty lines inside are kept: "a\r\n\r\nb\r\n" gives "a", "" and "b". An empty text gives no
    // lines.
    while (from < text.size()) {
        const std::size_t at = text.find("\r\n", from);
        out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 2;
    }
    return out;
}

} // namespace kora
