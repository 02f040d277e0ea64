#pragma once
// The VB functions registered by RegisterJet, as the translator sees them.

#include <string_view>

namespace dao::sql {

// True when name (any letter case) is a VB function callable from Jet SQL;
// gives the number of arguments it takes.
bool FunctionArity(std::string_view name, int& minArgs, int& maxArgs);

} // namespace dao::sql
