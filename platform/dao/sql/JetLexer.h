#pragma once
// Tokens of Jet SQL texts (program text, Windows-1252).

#include <string>
#include <string_view>
#include <vector>

namespace dao::sql {

enum class TokenKind { End, Name, Bracket, String, Number, Date, Symbol };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // name, bracket content, string value, number text, date text, symbol
    std::size_t offset = 0;
};

// Splits a Jet SQL text; raises 3075 on an unterminated string, bracket or
// date literal, or a character Jet SQL has no use for.
std::vector<Token> Tokenize(std::string_view sql);

} // namespace dao::sql
