/*
 * Checks SQL texts by replacing literals and bracketed names with single characters and testing
 * what is left. OutsideLiterals does the scan; SingleStatement and PlainCriteria look for a
 * semicolon or a statement word in its result, while PlainName tests its characters directly. The
 * Require functions turn a false answer into error 3075 with the refused text in the message. No
 * state is kept between calls.
 */
#include "data/access/SqlGuard.h"

#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <cctype>
#include <cstring>

namespace kora {

bool OutsideLiterals(const std::string& sql, std::string& outside) {
    outside.clear();
    char quote = 0;
    bool bracket = false;
    for (char c : sql) {
        if (quote) {
            // A doubled quote needs no case of its own: in 'it''s' the second mark closes, the
            // third reopens, and outside gets two blanks.
            if (c == quote) quote = 0;
            continue;
        }
        // A bracketed name is a name whatever it holds: an apostrophe in it
        // starts no literal that could hide the text after it.
        if (bracket) {
            if (c == ']') bracket = false;
            continue;
        }
        if (c == '[') {
            bracket = true;
            outside += 'N';
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            outside += ' ';
            continue;
        }
        outside += c;
    }
    return quote == 0 && !bracket;
}

bool SingleStatement(const std::string& sql) {
    std::string outside;
    if (!OutsideLiterals(sql, outside)) return false;
    // A final ";" is allowed; anything after one is a second statement.
    const std::size_t semicolon = outside.find(';');
    if (semicolon == std::string::npos) return true;
    // "A;  " passes; "A;;" does not, since ";" is left after the first semicolon.
    return vb::Trim(outside.substr(semicolon + 1)).empty();
}

bool PlainCriteria(const std::string& expr) {
    std::string outside;
    if (!OutsideLiterals(expr, outside) || outside.find(';') != std::string::npos) return false;
    // The added blanks give a word at either end a neighbour, so the indexes before and after a
    // match stay inside the string.
    const std::string upper = " " + vb::UCase(outside) + " ";
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "DROP"}) {
        for (std::size_t at = upper.find(word); at != std::string::npos;
             at = upper.find(word, at + 1)) {
            const unsigned char before = static_cast<unsigned char>(upper[at - 1]);
            const unsigned char after = static_cast<unsigned char>(upper[at + std::strlen(word)]);
            // A match inside a longer name is passed over, as in SELECTED or DROP_DATE.
            if (!std::isalnum(before) && before != '_' && !std::isalnum(after) && after != '_')
                return false;
        }
    }
    return true;
}

bool PlainName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

void RequireSingleStatement(const std::string& sql, const char* source) {
    if (!SingleStatement(sql)) vb::Raise(3075, source, "Istruzione SQL non valida: " + sql);
}
void RequirePlainCriteria(const std::string& expr, const char* source) {
    if (!PlainCriteria(expr)) vb::Raise(3075, source, "Criterio di ricerca non valido: " + expr);
}
void RequirePlainName(const std::string& name, const char* source) {
    if (!PlainName(name)) vb::Raise(3075, source, "Nome di tabella non valido: " + name);
}

} // namespace kora
