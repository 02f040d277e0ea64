#pragma once
// `DbDat2Tag`: a dump in layout 3.0 (".DAT" and ".NRE") turned into a file
// of layout 4.0, each record followed by its descendants. Three resumable
// phases: index the records, index the holdings lines (both in a scratch
// database beside the dump), write the families. Checkpoint "DAT2TAG".
// Leaves 3 in the shared numeric result after a complete run.

#include "maintenance/JobArgs.h"

namespace kora {

void DbDat2Tag(JobArgs args = {});

} // namespace kora
