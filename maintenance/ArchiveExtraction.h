#pragma once
// `DbExtr2Dat`: the records of one library of a legacy archive, chosen by
// the library's filter file, copied with their families into a dump in
// layout 3.0. Resumes from its checkpoint section "EXTR2DAT". Leaves 3 in
// the shared numeric result when it stored the parameters or finished.

#include "maintenance/JobArgs.h"

namespace kora {

void DbExtr2Dat(JobArgs args = {});

} // namespace kora
