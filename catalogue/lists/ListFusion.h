#pragma once
// Fusing the selected records of a table into the current one: child
// records move to it, the links' update statements run with its values,
// the records that used the others' values take its value, and the others
// go; all in one transaction of the window's form id.

#include "data/definition/LinkedTbl.h"

#include <string>

namespace kora {
class DbObj;
}

namespace kora::lists {

struct FusionRequest {
    std::string MySet;
    std::string MyID;
    std::string SetName;
    std::string Tag;
    bool NoEditable = false;
    bool NoDelete = false;
    // The page row of the reference record (the current row); -1 for none.
    int CurrentRow = -1;
};

enum class FusionOutcome { Refused, Declined, Fused, Failed };

// Asks, fuses and reports (refusals and errors through the message box).
FusionOutcome Fusion(DbObj& db, const FusionRequest& request, const LinkCollection& links);

} // namespace kora::lists
