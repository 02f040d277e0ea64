#pragma once
// `DbDelSingle`: the catalogue records that have no holdings and that no
// other link holds, deleted table by table along the table plan and each
// one listed in the removal list "<database>.LOG", the file of the database
// log: started afresh by a fresh run, appended to by a resumed one. A link
// whose query cannot be built or opened, or whose
// linked records cannot be looked at, keeps the record. Resumes from its
// checkpoint section "DELSINGLE".

#include <string>

#include "maintenance/JobArgs.h"
#include "maintenance/JobRun.h"

namespace kora {

// table "" = every table of the plan. Deletes records: needs a profile that
// grants maintenance.
JobResult DbDelSingle(const std::string& dbPath, JobArgs args = {}, std::string table = {});

std::string RemovedListPath(const std::string& dbPath);

} // namespace kora
