#pragma once
// Derived key fields: a hidden field filled from its source fields as a sort
// key (a title without its leading article, say), so that an index on it
// files the records as a librarian reads them.

#include "data/definition/MaskField.h"

#include <string>

namespace kora {

class DbObj;

// What the save writes into the derived field target from the mask's values:
// the first occurrence of its one source (leading article set aside when the
// source says so), or its sources joined, as a key with target's Sort flags,
// cut to target's length.
std::string DerivedKey(DbObj& db, MaskCollection& mask, MaskField& source, MaskField& target);

// Gives every record of the table the derived keys the save would give it,
// for rows written without the record layer (seed records of the definition,
// rows copied in whole). Errors are raised.
void FillDerivedKeys(DbObj& db, const std::string& formId, const std::string& table);

} // namespace kora
