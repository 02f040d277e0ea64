#pragma once
// `DbMakeKey` and `DbMakeUniqueKeys`: every record of one table or of every
// table stored again through the record layer, which rewrites its rows in
// the search-key tables and its derived copy fields, or given a new
// UNIQUEKEY. Both resume from their checkpoint sections ("MAKEKEY",
// "MAKEUNIQUEKEYS") of the database INI.

#include <string>

#include "maintenance/JobArgs.h"
#include "maintenance/JobRun.h"

namespace kora {

// dbPath: the database file the console works on; table "" = every table.
// In the every-table mode the search-key tables are emptied first, so the
// run needs a profile that grants maintenance. Errors are raised after the
// job's own end steps, its checkpoint written.
JobResult DbMakeKey(const std::string& dbPath, JobArgs args = {}, std::string table = {});
JobResult DbMakeUniqueKeys(const std::string& dbPath, JobArgs args = {}, std::string table = {});

} // namespace kora
