#pragma once
// The console's update files ("*.AGG"): the change journal of the database
// taken away and appended to an update file, and an update file replayed
// into the working database. Both act only with the database option
// "/QLOG=" on.

#include <string>

namespace kora {

// `DbSaveAggio`.
void DbSaveAggio();
// `DbLoadAggio`: replays every update file of the chosen file's folder.
void DbLoadAggio();

// The journal of a database file: its path with ".R&V" for its extension.
std::string JournalOfFile(const std::string& databasePath);

} // namespace kora
