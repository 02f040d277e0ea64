#pragma once
// The local database of a loan database, built in two resumable steps:
// `DbMakeLocal` extracts a library's records from the legacy archive and
// appends the newly inserted books to the same dump; `DbMakeLocal40` dumps
// the books and converts the dump into layout 4.0. Each keeps its own
// checkpoint ("MAKELOCAL", "MAKELOCAL40") and steers its sub-jobs'.

#include <functional>

#include "maintenance/JobArgs.h"

namespace kora {

// The sub-jobs, each taking the protocol of JobArgs (a parameters-only
// call, a silent run inside a larger job) and leaving 3 in the shared
// numeric result when it succeeded.
struct LocalSubJobs {
    std::function<void(JobArgs)> Extr2Dat;
    std::function<void(JobArgs)> BooksDump;
    std::function<void(JobArgs)> Dat2Tag;
};
// The program's own: the books dump over its own connection to the file
// named by CurrentDbPath.
LocalSubJobs ProgramLocalSubJobs();

void DbMakeLocal(bool mute, const LocalSubJobs& jobs);
void DbMakeLocal40(bool mute, const LocalSubJobs& jobs);

} // namespace kora
