#pragma once
// `BuildTablePlan`: for the open set of a main table, the tree of tables
// whose records belong to each main record (child tables and, when asked,
// holdings), each with a set of its own, so that an export can walk a
// record with all its dependants.

#include <memory>
#include <string>
#include <vector>

#include "data/definition/LinkedTbl.h"
#include "data/definition/MaskField.h"

namespace kora {
class DbObj;
}

namespace kora::lists {

struct PlanEntry {
    std::string Set;
    std::shared_ptr<MaskCollection> Fields;
    std::shared_ptr<LinkCollection> Links;
    std::string TableName; // upper case
    int Parent = 0;
    int ChildCount = 0;
    int FirstChild = 0; // the children are consecutive
    bool Holdings = false;
    // On an entry: its holdings entry, -1 when a holdings link was not
    // followed, 0 when none. On a holdings entry: its link in the parent's links.
    int HoldingsEntry = 0;
    int Link = 0;       // this entry's link in the parent's links
    int LinkedLink = 0; // a link marked Linked that was not followed
    int LinksLink = 0;  // a link marked Links (see also) that was not followed
    std::string SQL;
    std::string TestField;
    std::string TestValue;
    std::string TestNoValue;
};

// plan holds entry 0 (set, fields and links of the main table) on entry;
// the entries below it are appended depth first, their sets opened under
// formId as table sets in the order of "PRIMARY". The index of the last
// holdings entry made, -1 when none. Errors go to the caller; the sets
// opened so far stay in plan.
int BuildTablePlan(const std::string& formId, DbObj& db, std::vector<PlanEntry>& plan,
                   bool withHoldings = false);

// Closes every set of the plan but entry 0's.
void CloseTablePlan(DbObj& db, std::vector<PlanEntry>& plan);

// The whole plan of the database's main table, entry 0 opened on it in the
// order of "PRIMARY"; on a failure every set opened is closed again and the
// error goes to the caller.
void OpenMainTablePlan(const std::string& formId, DbObj& db, std::vector<PlanEntry>& plan,
                       bool withHoldings);
// Closes every set of the plan, entry 0's too.
void CloseMainTablePlan(DbObj& db, std::vector<PlanEntry>& plan);

} // namespace kora::lists
