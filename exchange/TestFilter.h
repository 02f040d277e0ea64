#pragma once
// `TestFilter`: whether a record meets the filter rows of a procedure. Rows
// are combined with AND; inside a row its fields, their occurrences and the
// value's alternatives with OR.

#include "data/definition/MaskField.h"
#include "exchange/ProcParms.h"

namespace kora {

// True when the record whose values are in fields passes. Only the slots
// first to last of every row are tested. Without other only the rows that
// compare with their value are tested; with other (the comparison record,
// same mask indexes) only those that compare with its fields. Errors are
// saved under "TestFilter" and raised.
bool TestFilter(const ProcParms& procedure, MaskCollection& fields, int first = 1, int last = 6,
                MaskCollection* other = nullptr);

} // namespace kora
