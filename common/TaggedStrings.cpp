/*
 * Takes apart and rebuilds texts that hold several values: separated fields, tagged values, lists,
 * SELECT statements, keys and personal names. GetToken is the base: TokenAt runs it on a copy,
 * GetParam uses TokenAt for the first field, and SplitSql empties its table list with it. InList
 * and AppendItem work as a pair in AddTable, which keeps a list free of duplicates. GetToken,
 * TakeParam, InList, AppendItem and PadKeyNumber can change the caller's text, so the order of
 * calls on one text matters.
 */
#include "common/TaggedStrings.h"

#include "common/StringUtilities.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Steps over the separator at position at: one occurrence, or the whole run
// of blanks when the separator is a single blank.
std::size_t StepOver(const std::string& text, std::size_t at, const std::string& sep) {
    std::size_t next = at + sep.size();
    // Only a blank separator swallows its repeats: "A  B" has two fields, while "A;;B" has an
    // empty one between its two separators.
    if (sep == " ")
        while (next < text.size() && text[next] == ' ')
            ++next;
    return next;
}

std::string FirstWord(const std::string& text) {
    std::string trimmed = vb::Trim(text);
    auto blank = trimmed.find(' ');
    return blank == std::string::npos ? trimmed : trimmed.substr(0, blank);
}

void AddTable(std::string& tables, const std::string& name) {
    if (name.empty()) return;
    // InList ignores case, so a table named again in another spelling keeps its first one.
    if (InList(tables, name, ",")) return;
    AppendItem(tables, name, ",");
}

} // namespace

std::string GetToken(std::string& text, const std::string& sep, std::int16_t& n,
                     const std::optional<bool>& pop) {
    bool popping = pop.value_or(false);
    // The caller's n becomes 1, so a second call with the same variable no longer pops by itself.
    // A loop that takes field after field must set n back to 0 each time.
    if (n == 0) {
        n = 1;
        popping = true;
    }
    if (sep.empty() || n < 0) return {};
    std::size_t start = 0;
    int count = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        ++count;
        if (count == n) {
            std::string field =
                at == std::string::npos ? text.substr(start) : text.substr(start, at - start);
            // Popping also drops the fields before the n-th: "a,b,c" with n 2 returns "b" and
            // leaves "c". When the field doesn't exist the text stays untouched.
            if (popping)
                text =
                    at == std::string::npos ? std::string() : text.substr(StepOver(text, at, sep));
            return field;
        }
        if (at == std::string::npos) return {};
        start = StepOver(text, at, sep);
        // A separator at the very end opens no further field.
        if (start >= text.size()) return {};
    }
}

std::string TokenAt(const std::string& text, const std::string& sep, int n) {
    // The copy takes any change, so even n 0, which forces a pop, leaves the caller's text alone
    // and gives the first field.
    std::string copy = text;
    std::int16_t index = static_cast<std::int16_t>(n);
    return GetToken(copy, sep, index, false);
}

std::string GetParam(const std::string& text, const std::string& key) {
    std::string upperKey = vb::UCase(key);
    if (upperKey == "ACTION") return TokenAt(text, "#", 1);
    // The value runs to the next "#" or the end of the text: in "OPEN#ID#12#X#3" the key "id"
    // gives "12".
    std::string tag = "#" + upperKey + "#";
    auto at = text.find(tag);
    if (at == std::string::npos) return {};
    std::size_t from = at + tag.size();
    auto end = text.find('#', from);
    return end == std::string::npos ? text.substr(from) : text.substr(from, end - from);
}

std::string TakeParam(std::string& text, const std::string& key) {
    std::string tag = "#" + vb::UCase(key) + "#";
    // The position found in the upper-cased copy is used on the original, which holds only while
    // UCase keeps the length.
    auto at = vb::UCase(text).find(tag);
    if (at == std::string::npos) return {};
    std::string head = text.substr(0, at);
    std::string rest = text.substr(at + tag.size());
    std::string value;
    auto end = rest.find('#');
    if (end == std::string::npos) {
        value = rest;
        rest.clear();
    } else {
        value = rest.substr(0, end);
        rest = rest.substr(end + 1);
    }
    text = head;
    if (!rest.empty()) {
        // Puts back the "#" that was consumed with the pair: taking "ID" from "OPEN#ID#12#X#3"
        // returns "12" and leaves "OPEN#X#3".
        if (!head.empty()) text += "#";
        text += rest;
    }
    return value;
}

// Tries the item in the middle, at the front, as the whole list and at the end, in that order, and
// stops at the first hit, so a removal takes out one occurrence. The separators are part of the
// search, so "AB" isn't found in "ABC,D". With an empty separator only a list equal to the item
// matches.
bool InList(std::string& list, const std::string& item, const std::string& sep, bool remove) {
    std::string upperList = vb::UCase(list);
    std::string upperItem = vb::UCase(item);
    auto middle = upperList.find(sep + upperItem + sep);
    if (!sep.empty() && middle != std::string::npos) {
        if (remove)
            list = list.substr(0, middle + 1) + list.substr(middle + sep.size() + item.size() + 1);
        return true;
    }
    std::string trimmedList = vb::RTrim(upperList);
    std::string trimmedItem = vb::RTrim(upperItem);
    std::string head = trimmedItem + sep;
    if (trimmedList.compare(0, head.size(), head) == 0 && trimmedList.size() >= head.size() &&
        !sep.empty()) {
        if (remove) list = list.substr(head.size());
        return true;
    }
    if (trimmedList == trimmedItem) {
        if (remove) list.clear();
        return true;
    }
    std::string tail = sep + trimmedItem;
    if (!sep.empty() && trimmedList.size() >= tail.size() &&
        trimmedList.compare(trimmedList.size() - tail.size(), tail.size(), tail) == 0) {
        if (remove) list = list.substr(0, trimmedList.size() - tail.size());
        return true;
    }
    return false;
}

// Changes the text and returns a copy of it. An empty item is skipped unless forced; forced onto
// "A" with "," it gives "A,".
std::string AppendItem(std::string& text, const std::string& item, const std::string& sep,
                       bool force) {
    if (item.empty() && !force) return text;
    if (!text.empty()) text += sep;
    text += item;
    return text;
}

SqlParts SplitSql(const std::string& sql) {
    SqlParts parts;
    std::string text = sql;
    // Each cut leaves only what stands before its keyword, so the clauses must be cut from the
    // last to the first. Keywords match in upper case with a blank on both sides.
    auto cutAt = [&text](const std::string& keyword, std::string& out, bool firstWordOnly) {
        auto at = text.find(keyword);
        if (at == std::string::npos) return;
        std::string after = vb::Trim(text.substr(at + keyword.size()));
        out = firstWordOnly ? FirstWord(after) : after;
        text = vb::Trim(text.substr(0, at));
    };
    cutAt(" ORDER BY ", parts.orderBy, true);
    cutAt(" WHERE ", parts.wherePart, false);
    cutAt(" FROM ", parts.fromPart, false);
    auto select = text.find("SELECT ");
    if (select != std::string::npos) parts.selectList = vb::Trim(text.substr(select + 7));

    std::string tables;
    std::string rest = parts.fromPart;
    std::string join;
    for (const char* keyword : {" LEFT JOIN ", " INNER JOIN ", " RIGHT JOIN "}) {
        if (rest.find(keyword) != std::string::npos) {
            join = keyword;
            break;
        }
    }
    bool joined = false;
    if (!join.empty()) {
        // Each round notes the table before a join and moves behind the keyword. "T1 LEFT JOIN (T2
        // LEFT JOIN T3 ON ..." adds T1, drops the bracket, adds T2, and then meets " ON " and adds
        // T3.
        for (;;) {
            auto at = rest.find(join);
            if (at == std::string::npos) break;
            AddTable(tables, FirstWord(rest));
            joined = true;
            rest = vb::Trim(rest.substr(at + join.size()));
            if (!rest.empty() && rest[0] == '(') {
                rest = rest.substr(1);
                continue;
            }
            if (rest.find(" ON ") != std::string::npos) {
                AddTable(tables, FirstWord(rest));
                break;
            }
        }
    }
    // Without this cut the grouping fields after a comma would be listed as tables. Only the
    // working copy is shortened; fromPart keeps the clause.
    auto group = rest.find(" GROUP BY ");
    if (group != std::string::npos) rest = rest.substr(0, group);
    if (joined) {
        AddTable(tables, FirstWord(rest));
        // The joined tables are already listed, so only what follows the first comma is still to
        // be read. Without a comma the first word comes round again and AddTable ignores it.
        auto comma = rest.find(',');
        rest = comma == std::string::npos ? rest : rest.substr(comma + 1);
    }
    std::string items = rest;
    while (!items.empty()) {
        // Declared inside the loop so that it is 0 for each call, which makes GetToken pop one
        // item per round until nothing is left.
        std::int16_t n = 0;
        std::string item = GetToken(items, ",", n);
        std::string name = FirstWord(item);
        auto dot = name.find('.');
        if (dot != std::string::npos) name = name.substr(0, dot);
        AddTable(tables, name);
    }
    if (!parts.selectList.empty()) {
        parts.tables = tables;
    } else {
        // A text without a select list is taken as a bare sort order: "NAME" gives orderBy "NAME"
        // and no tables.
        parts.orderBy = text;
    }
    return parts;
}

void PadKeyNumber(std::string& key, int length, std::int16_t& start,
                  const std::optional<std::string>& mask) {
    std::string pattern = mask.value_or(std::string(length > 0 ? length : 0, '0'));
    if (key.empty()) return;
    std::string head;
    std::string tail;
    // Positions count from 1; a lower start is set to 1 for the caller too, and the whole key then
    // counts as tail.
    if (start < 2) {
        start = 1;
        tail = key;
    } else {
        head = key.substr(0, std::min<std::size_t>(start - 1, key.size()));
        tail = start - 1 < static_cast<int>(key.size()) ? key.substr(start - 1) : std::string();
    }
    if (IsNumberText(tail)) {
        // The digits without leading zeros; 0 and below give nothing.
        bool negative = !tail.empty() && tail[0] == '-';
        std::size_t first = tail.find_first_not_of('0');
        if (negative || first == std::string::npos)
            tail.clear();
        else
            tail = tail.substr(first);
    } else {
        tail = vb::Trim(tail);
    }
    if (!tail.empty()) {
        // The count is fixed before head grows. "AB12" with length 8 and start 3 has 8 - 2 - 2 = 4
        // places to fill and becomes "AB000012". A key already long enough is neither padded nor
        // cut.
        int count = length - static_cast<int>(tail.size()) - static_cast<int>(head.size());
        for (int i = 0; i < count; ++i) {
            // The mask is read by position in the whole key, not in the tail, and a mask that is
            // too short ends the padding early.
            std::size_t position = static_cast<std::size_t>(start - 1 + i);
            if (position >= pattern.size()) break;
            char m = pattern[position];
            head += m == '9' ? '0' : (m == '!' || m == '?') ? ' ' : m;
        }
        key = head + tail;
    } else {
        key = head;
    }
    key = vb::UCase(key);
}

std::string EscapeQuotes(const std::string& text) {
    // Every apostrophe is doubled, runs included: a value that already holds
    // two apostrophes in a row could otherwise close the literal early.
    return vb::Replace(text, "'", "''");
}

bool IsNameOfBody(const std::string& name) {
    // The added blank lets the first word match. Each word needs a blank behind it too, and the
    // search is in upper case, as SplitNameParticle supplies it.
    std::string text = " " + name;
    for (const char* word : {" SCUOLA ", " BIBLIOTECA ", " ISTITUTO ", " MUSEO ", " ENTE "})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

void SplitNameParticle(const std::string& name, std::string& firstName, std::string& surname) {
    std::string text = vb::UCase(vb::Trim(name));
    firstName.clear();
    surname.clear();
    if (IsNameOfBody(text)) {
        surname = text;
        return;
    }
    static const char* particles[] = {"AL",  "DA",    "DAL",   "DALLA", "DALLE", "DI", "DE",
                                      "DEL", "DELLA", "DELLE", "LA",    "LE",    "LO"};
    // Tries each blank as the border and skips it while the part before it is just a particle or
    // ends in an apostrophe: "DE AAA BBB" gives surname "DE AAA" and first name "BBB". If no
    // border is accepted, the whole text is the surname.
    for (std::size_t blank = text.find(' '); blank != std::string::npos;
         blank = text.find(' ', blank + 1)) {
        std::string before = text.substr(0, blank);
        bool particle = !before.empty() && before.back() == '\'';
        for (const char* p : particles)
            if (before == p) particle = true;
        if (particle) continue;
        surname = before;
        firstName = text.substr(blank + 1);
        return;
    }
    surname = text;
}

std::string KeyName(int keyCode) {
    switch (keyCode) {
    case 13:
        return "[Invio]";
    case 27:
        return "[Esc]";
    case 45:
        return "[Ins]";
    case 46:
        return "[Canc]";
    default:
        // The number follows from the code: 115 - 111 gives "[F4]". Codes from 121 up give an
        // empty text.
        if (keyCode >= 112 && keyCode <= 120) return "[F" + std::to_string(keyCode - 111) + "]";
        return {};
    }
}

} // namespace kora
