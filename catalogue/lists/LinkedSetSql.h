#pragma once
// The SQL of a link that shows the linked records of every listed record:
// the link's own statement joined with the list's own source. The statements
// are cut only at keywords outside text literals, and the conditions are
// handled as whole terms, so a value holding " ON ", " INNER JOIN " or "()"
// cannot change the statement.

#include <cstddef>
#include <string>
#include <vector>

namespace kora::lists {

// The position of keyword (any case) outside apostrophe or quote literals
// and at parenthesis depth 0; npos when absent.
std::size_t FindKeyword(const std::string& text, const std::string& keyword, std::size_t from = 0);

struct LinkSqlParts {
    std::string Select;
    std::string From;
    std::string Where;
    // The first word of the ORDER BY.
    std::string Order;
};
LinkSqlParts SplitLinkSql(const std::string& sql);

// Whether text holds word (any case) outside literals, at any depth.
bool ContainsOutsideLiterals(const std::string& text, const std::string& word);

// The top-level AND terms of a condition, each without enclosing parentheses.
std::vector<std::string> AndTerms(const std::string& condition);

// A link whose statement already joins its table with the listing table
// (Special): the list's own source takes the place of the listing table.
std::string JoinAllSpecial(const std::string& expanded, const std::string& ownOrigine);
// A link whose value slots were filled with the list's columns: conditions
// are the terms built from them (" AND " between), moved into the join.
std::string JoinAllBySlots(const std::string& expanded, const std::string& conditions,
                           const std::string& ownOrigine);

} // namespace kora::lists
