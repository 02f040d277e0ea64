#pragma once
// The change journal's files: where the temporary journals of a database
// live, and the reader's seam for tests.

#include "common/Hook.h"

#include <functional>
#include <string>

namespace kora {

class DbObj;

// The folder of the temporary journals: "[LOGDB] TEMPPATH" of the program's
// INI, else the folder "TempRVT" of the program folder; ends with "/".
std::string JournalTempFolder();
// The journal of a database ("<database>.R&V") and the marker left beside it
// while committed changes are still missing from it ("<database>.R&V.ERR").
std::string JournalPath(const DbObj& db);
std::string JournalBehindMarker(const DbObj& db);
// The journal's whole content as its file holds it, read under its
// semaphore from wherever the database keeps it; emptied when `take`.
std::string JournalText(DbObj& db, bool take = false);

// Called by the replay after each record it applied, with the count so far.
Hook<void(DbObj&, int)>& JournalReplayProbe();

} // namespace kora
