#pragma once
// Checks on SQL texts that callers hand to the record layer. Values typed by
// the operator or read from records reach SQL only through SqlLiteral or as
// parameters; these checks refuse what such a value could have turned a
// text into: a second statement, or a sub-query inside a criteria.

#include <string>

namespace kora {

// The text outside its quoted literals (each literal becomes one blank);
// false when a literal is left open.
bool OutsideLiterals(const std::string& sql, std::string& outside);
// One statement: no ";" outside literals.
bool SingleStatement(const std::string& sql);
// One condition or expression: a single statement with no SELECT, INSERT,
// UPDATE, DELETE or DROP word outside literals.
bool PlainCriteria(const std::string& expr);
// A table name of the database as a bare name: letters, digits and "_".
bool PlainName(const std::string& name);
// Raises 3075 under source when the check fails.
void RequireSingleStatement(const std::string& sql, const char* source);
void RequirePlainCriteria(const std::string& expr, const char* source);
void RequirePlainName(const std::string& name, const char* source);

} // namespace kora
