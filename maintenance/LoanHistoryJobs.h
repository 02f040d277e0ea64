#pragma once
// The two jobs of a loan database. `DbMakeStoria` moves the movements that
// are over (the circulation engine's rule) and that were delivered, or
// made, before 1 January of a limit year into the history table Q_STORIA.
// `DbMakeLoanTotals` recomputes the loan totals of the patrons and of the
// loan books and the library counters from the movements, counting each
// delivered loan or reading with its renewals as the desk counts it.
// Both resume from their checkpoint sections ("MAKESTORIA",
// "MAKELOANTOTALS").

#include <string>

#include "maintenance/JobArgs.h"
#include "maintenance/JobRun.h"

namespace kora {

// beforeYear 0: the current year. Deletes movements: needs a profile that
// grants maintenance.
JobResult DbMakeStoria(const std::string& dbPath, JobArgs args = {}, int beforeYear = 0);
// Empties COUNTERS: needs a profile that grants maintenance.
JobResult DbMakeLoanTotals(const std::string& dbPath, JobArgs args = {});

} // namespace kora
