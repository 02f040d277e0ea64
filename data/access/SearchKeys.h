#pragma once
// Join names of the search-key tables named by a K search set.

#include <string>
#include <vector>

namespace kora {

// Entries from index 1 (entry 0 unused), as the SQL builders number them.
struct KJoinNames {
    std::vector<std::string> Tables{std::string()};
    std::vector<std::string> FldLnk{std::string()};
    std::vector<std::string> Value{std::string()};
    int Count() const { return static_cast<int>(Tables.size()) - 1; }
};

// From a "/"-separated list of "K_" table names: bare column names when one
// table (or the same table twice) takes part, qualified otherwise.
KJoinNames MakeKJoinNames(const std::string& kName);

} // namespace kora
