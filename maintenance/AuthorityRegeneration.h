#pragma once
// `DbMakeAuth`: every record of every table read again so that each value
// of a field drawn from an authority table has its authority record and
// its rows in that authority's search-key table; optionally the authority
// tables are emptied first (those marked "/NOPURGE" never are), and the
// records stored again. Resumes from its checkpoint section "MAKEAUTH".

#include <string>

#include "maintenance/JobArgs.h"
#include "maintenance/JobRun.h"

namespace kora {

// authName "" = every authority. A fresh run asks whether to store the
// records again (with Mute they are). Emptying (flagPurge) needs a profile
// that grants maintenance.
JobResult DbMakeAuth(const std::string& dbPath, JobArgs args = {}, bool flagPurge = false,
                     std::string authName = {});

} // namespace kora
