#pragma once
// The circulation record sets the engine keeps open (patrons, movements,
// shelf-mark ranges, circulation codes, inventory control, libraries,
// movement types, new inventories, provisional books, counters, loan
// statistics), each a read-only table set of the record access layer on its
// index, under the engine's form id, with the set's mask collection.

#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"

#include <memory>
#include <string>

namespace kora {

struct CirculationSet {
    std::string Logical;
    std::string Table;
    std::string Handle;
    dao::RecordsetPtr Rs;
    std::shared_ptr<MaskCollection> Mask;
    bool IsOpen() const { return !Handle.empty(); }
};

// The set of a logical name ("USERS", "MOVIM", "COLL", ...).
CirculationSet& LoanSet(const std::string& logical);
// Opens the set on the table the circulation map names, when it exists and
// the set is not open yet. An index of "" keeps the table's own order.
void OpenLoanSet(DbObj& db, const std::string& logical, const std::string& index);
// Closes the sets in the engine's order and drops their masks; raises nothing.
void CloseLoanSets();
// Seeks the key with "=" and, when found, loads the row into the set's mask.
bool SeekLoanSet(CirculationSet& set, const vb::Variant& key);
void LoadRecord(CirculationSet& set);
// The loaded value of a mask field, Empty when the mask has no such field.
vb::Variant MaskValue(const CirculationSet& set, const std::string& field);
MaskField* MaskFieldOf(const CirculationSet& set, const std::string& field);

} // namespace kora
