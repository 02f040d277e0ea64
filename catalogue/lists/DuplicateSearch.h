#pragma once
// The duplicate search along a table list's current index: finding the
// next pair of records with equal values, and removing the values of the
// duplicates.

#include <cstdint>
#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

struct DuplicateRequest {
    std::string MySet;
    std::string MyID;
    std::string Indice;
    bool Remove = false;
};

// Without Remove the set stops on the first record of the first pair after
// the current one (on the last record when there is none); true when a pair
// was found. With Remove the compared fields are emptied in every duplicate
// but the first of its group, all in one transaction: an error or a stop
// leaves every record as it was. Messages as the command shows them.
bool FindDuplicates(DbObj& db, const DuplicateRequest& request, std::int32_t* removed = nullptr);

} // namespace kora::lists
