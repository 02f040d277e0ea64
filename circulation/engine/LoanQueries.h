#pragma once
// Loan query templates: chains of stored query definitions turned into
// temporary stored queries and a final statement, and the expansion of each
// template from a tagged parameter string and the movement flag letters.

#include "common/Hook.h"
#include "data/access/DbObj.h"

#include <functional>
#include <string>

namespace kora {

// Expands one "@" filter of a template (the list engine's prompt filter).
// Answers true when the expansion must stop; on false text holds the
// expanded filter, empty when the operator left a prompt empty.
// The list engine installs its own; the built-in one asks each "$prompt$"
// in the prompt box (title "QUERY") and writes an upper-cased text literal.
Hook<bool(std::string& text, std::string& lastAnswer)>& QueryFilterHook();
bool DefaultQueryFilterExpander(std::string& text, std::string& lastAnswer);

// The expanded SQL, or "" when refused (the reason was shown).
std::string ExpandLoanQuery(const std::string& templateText, std::string parameters,
                            bool keepRestrictions = false);
// The final SQL of a definition, its chain made into temporary stored
// queries of db; "" when refused. A refusal leaves no temporary query.
std::string MakeQueryDefChain(DbObj& db, const std::string& definition,
                              const std::string& parameters, bool keepRestrictions = false);
// Removes the temporary queries that stations no longer running (their
// instance id is not registered) and this instance left behind.
void RemoveStaleTemporaryQueries(DbObj& db);
// Name of the n-th temporary query of db's instance.
std::string TemporaryQueryName(const DbObj& db, int n);

// Repeated sections stop after this many repetitions.
inline constexpr int MaxSectionRepetitions = 1000;
// Chains longer than this are refused.
inline constexpr int MaxQueryChain = 32;

// The engine's built-in loan query texts; installed as DefaultLoanQuery.
std::string BuiltInLoanQuery(const std::string& name);
void InstallBuiltInLoanQueries();

} // namespace kora
