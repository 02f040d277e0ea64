#include "catalogue/lists/LinkedSetSql.h"

#include <algorithm>
#include <cctype>

namespace kora::lists {

namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Drops parentheses that enclose the whole text.
std::string Unwrapped(std::string text) {
    for (;;) {
        text = Trim(text);
        if (text.size() < 2 || text.front() != '(' || text.back() != ')') return text;
        int depth = 0;
        char quote = 0;
        bool wholeText = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (quote) {
                if (c == quote) quote = 0;
                continue;
            }
            if (c == '\'' || c == '"')
                quote = c;
            else if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0 && i + 1 < text.size()) {
                wholeText = false;
                break;
            }
        }
        if (!wholeText) return text;
        text = text.substr(1, text.size() - 2);
    }
}

std::string JoinTerms(const std::vector<std::string>& terms) {
    std::string text;
    for (const std::string& t : terms) {
        if (t.empty()) continue;
        if (!text.empty()) text += " AND ";
        text += "(" + t + ")";
    }
    return text;
}

struct OwnSource {
    std::string From;
    std::string Where;
};

OwnSource OwnParts(const std::string& origine) {
    const std::string text = Trim(origine);
    if (text.size() < 7 || !SameNoCase(text.substr(0, 7), "SELECT ")) return {text, {}};
    const LinkSqlParts parts = SplitLinkSql(text);
    return {parts.From, parts.Where};
}

std::string Statement(const std::string& select, const std::string& from,
                      const std::vector<std::string>& whereTerms, const std::string& order) {
    std::string sql = "SELECT " + select + " FROM " + from;
    const std::string where = JoinTerms(whereTerms);
    if (!where.empty()) sql += " WHERE " + where;
    if (!order.empty()) sql += " ORDER BY " + order;
    return sql;
}

} // namespace

namespace {

// The first place of `word` at or after `from` outside quoted literals; with
// `topLevel` outside parentheses too.
std::size_t FindOutsideLiterals(const std::string& text, const std::string& word, std::size_t from,
                                bool topLevel) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (i < from || (topLevel && depth != 0) || i + word.size() > text.size()) continue;
        if (SameNoCase(text.substr(i, word.size()), word)) return i;
    }
    return std::string::npos;
}

} // namespace

std::size_t FindKeyword(const std::string& text, const std::string& keyword, std::size_t from) {
    return FindOutsideLiterals(text, keyword, from, true);
}

bool ContainsOutsideLiterals(const std::string& text, const std::string& word) {
    return FindOutsideLiterals(text, word, 0, false) != std::string::npos;
}

LinkSqlParts SplitLinkSql(const std::string& sql) {
    LinkSqlParts parts;
    std::string text = " " + Trim(sql);
    auto cut = [&text](const std::string& keyword) {
        const std::size_t at = FindKeyword(text, keyword);
        if (at == std::string::npos) return std::string();
        std::string after = Trim(text.substr(at + keyword.size()));
        text = text.substr(0, at);
        return after;
    };
    const std::string order = cut(" ORDER BY ");
    parts.Order = order.substr(0, order.find_first_of(" ,"));
    parts.Where = cut(" WHERE ");
    parts.From = cut(" FROM ");
    parts.Select = cut(" SELECT ");
    return parts;
}

std::vector<std::string> AndTerms(const std::string& condition) {
    std::vector<std::string> terms;
    std::string rest = Unwrapped(condition);
    for (;;) {
        const std::size_t at = FindKeyword(rest, " AND ");
        const std::string term = Unwrapped(rest.substr(0, at));
        if (!term.empty()) terms.push_back(term);
        if (at == std::string::npos) return terms;
        rest = rest.substr(at + 5);
    }
}

std::string JoinAllSpecial(const std::string& expanded, const std::string& ownOrigine) {
    const LinkSqlParts link = SplitLinkSql(expanded);
    const OwnSource own = OwnParts(ownOrigine);
    const std::size_t on = FindKeyword(link.From, " ON ");
    const std::string head = Trim(link.From.substr(0, on));
    const std::string join =
        on == std::string::npos ? std::string() : Trim(link.From.substr(on + 4));
    const std::size_t inner = FindKeyword(head, " INNER JOIN ");
    const std::string t1 = Trim(head.substr(0, inner));
    if (join.empty()) return expanded;
    std::vector<std::string> where = AndTerms(own.Where);
    for (const std::string& t : AndTerms(link.Where))
        where.push_back(t);
    return Statement(link.Select, t1 + " INNER JOIN (" + own.From + ") ON " + join, where,
                     link.Order);
}

std::string JoinAllBySlots(const std::string& expanded, const std::string& conditions,
                           const std::string& ownOrigine) {
    const LinkSqlParts link = SplitLinkSql(expanded);
    const OwnSource own = OwnParts(ownOrigine);
    const std::vector<std::string> moved = AndTerms(conditions);
    // The conditions on the listed records go into the join; the link's
    // other conditions stay in the WHERE.
    std::vector<std::string> where = AndTerms(own.Where);
    for (const std::string& t : AndTerms(link.Where)) {
        const bool isMoved = std::any_of(moved.begin(), moved.end(),
                                         [&t](const std::string& m) { return Trim(m) == Trim(t); });
        if (!isMoved) where.push_back(t);
    }
    const std::string on = JoinTerms(moved);
    const std::size_t onAt = FindKeyword(link.From, " ON ");
    if (onAt == std::string::npos) {
        // A link over its table alone: the listing source joins it directly.
        return Statement(link.Select, Trim(link.From) + " INNER JOIN (" + own.From + ") ON " + on,
                         where, link.Order);
    }
    const std::string head = Trim(link.From.substr(0, onAt));
    const std::string join = Trim(link.From.substr(onAt + 4));
    const std::size_t inner = FindKeyword(head, " INNER JOIN ");
    const std::string t1 = Trim(head.substr(0, inner));
    const std::string t2 =
        inner == std::string::npos ? std::string() : Trim(head.substr(inner + 12));
    return Statement(link.Select,
                     t1 + " INNER JOIN (" + t2 + " INNER JOIN (" + own.From + ") ON " + on +
                         ") ON " + join,
                     where, link.Order);
}

} // namespace kora::lists
