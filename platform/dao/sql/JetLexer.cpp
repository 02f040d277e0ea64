/*
 * Cuts a SQL text into tokens in one left-to-right pass, picking the branch by the first byte at
 * the current position. Names, numbers and symbols keep their spelling, while brackets, quotes and
 * date marks are stripped and survive only as the token kind. Errors go through one lambda that
 * raises 3075 with a snippet of the text, and the code after each call relies on it not returning.
 * The list closes with an End token, on which the parser's lookahead depends.
 */
#include "platform/dao/sql/JetLexer.h"

#include <cctype>

#include "platform/dao/sql/DaoError.h"

namespace dao::sql {

namespace {

// Bytes from 0x80 up count as letters, so accented names need no brackets. The parameter is
// unsigned because isalpha is undefined for negative values.
bool NameStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool NamePart(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}

} // namespace

std::vector<Token> Tokenize(std::string_view sql) {
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    auto fail = [&](std::string_view what) { Raise(3075, "Database", what); };
    while (i < n) {
        const auto c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        Token t;
        t.offset = i;
        if (NameStart(c)) {
            std::size_t j = i;
            while (j < n && NamePart(static_cast<unsigned char>(sql[j])))
                ++j;
            // The string forms of VB functions: Left$(, Mid$(, Format$( ...
            if (j + 1 < n && sql[j] == '$' && sql[j + 1] == '(') ++j;
            // The '$' stays in the text here; ParseNameOrCall drops it before it looks the
            // function up.
            t.kind = TokenKind::Name;
            t.text = std::string(sql.substr(i, j - i));
            i = j;
        } else if (c == '[') {
            // There is no escape inside brackets: the first ']' closes the name, and [Order Date]
            // yields Order Date.
            const auto close = sql.find(']', i + 1);
            if (close == std::string_view::npos) fail("[" + std::string(sql.substr(i + 1, 20)));
            t.kind = TokenKind::Bracket;
            t.text = std::string(sql.substr(i + 1, close - i - 1));
            if (t.text.empty()) fail("[]");
            i = close + 1;
        } else if (c == '\'' || c == '"') {
            std::size_t j = i + 1;
            std::string value;
            for (;;) {
                if (j >= n) fail(std::string(sql.substr(i, 30)));
                if (sql[j] == static_cast<char>(c)) {
                    // A doubled delimiter stands for one character, so 'it''s' gives it's. The
                    // other kind of quote is ordinary text.
                    if (j + 1 < n && sql[j + 1] == static_cast<char>(c)) {
                        value += sql[j];
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += sql[j++];
            }
            t.kind = TokenKind::String;
            t.text = std::move(value);
            i = j + 1;
        } else if (c == '#') {
            const auto close = sql.find('#', i + 1);
            if (close == std::string_view::npos) fail(std::string(sql.substr(i, 30)));
            t.kind = TokenKind::Date;
            t.text = std::string(sql.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n &&
                                       std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            std::size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
                ++j;
            if (j < n && sql[j] == '.') {
                ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
                    ++j;
            }
            if (j < n && (sql[j] == 'E' || sql[j] == 'e')) {
                // k scans ahead and j moves only once a digit is found after the E. 1E+5 is thus
                // one number, while in 1E+ j stays on the E and the check below refuses it, just
                // as it refuses 2abc.
                std::size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
                    while (k < n && std::isdigit(static_cast<unsigned char>(sql[k])))
                        ++k;
                    j = k;
                }
            }
            if (j < n && NameStart(static_cast<unsigned char>(sql[j])))
                fail(std::string(sql.substr(i, j - i + 1)));
            t.kind = TokenKind::Number;
            t.text = std::string(sql.substr(i, j - i));
            i = j;
        } else {
            static const char* const kTwo[] = {"<=", ">=", "<>", "!="};
            t.kind = TokenKind::Symbol;
            bool two = false;
            // Pairs are tried before single characters; otherwise <= would come out as < followed
            // by =.
            for (const char* s : kTwo) {
                if (i + 1 < n && sql[i] == s[0] && sql[i + 1] == s[1]) {
                    t.text = s;
                    i += 2;
                    two = true;
                    break;
                }
            }
            if (!two) {
                if (std::string_view("=<>+-*/\\&^(),.;!?").find(static_cast<char>(c)) ==
                    std::string_view::npos)
                    fail(std::string(1, static_cast<char>(c)));
                t.text = std::string(1, static_cast<char>(c));
                ++i;
            }
            // Matched as a pair only to be refused: '!' and '=' are both valid alone and would
            // otherwise pass as two tokens.
            if (t.text == "!=") fail("!=");
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.offset = n;
    out.push_back(end);
    return out;
}

} // namespace dao::sql
