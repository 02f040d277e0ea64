#pragma once
// Automatic insertion of linked records: every value of a linked mask field
// is made to exist as a record of its linked table.

#include "data/definition/MaskField.h"
#include "data/definition/Strings.h"

#include <cstdint>
#include <string>

namespace kora {

class DbObj;

// Adds the records of the linked table that the field at fieldIndex
// (1-based) of mask names and that do not exist yet. sets caches the linked
// sets of a run by table name (Stringa the handle).
void DoAutoInser(DbObj& db, const std::string& formId, MaskCollection& mask,
                 std::int16_t fieldIndex, StringsCollection& sets);

} // namespace kora
