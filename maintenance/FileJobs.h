#pragma once
// The console's jobs on the database file as a whole, on the file named by
// CurrentDbPath while the shell keeps it closed: compaction, repair, the
// safety copy, the release of the record locks and the conversion of an
// older format. None keeps a checkpoint.

#include <string>

namespace kora {

// `DbCompact`: the file rewritten compacted; the original stays in place
// until the compacted copy is whole and takes its name in one rename.
void DbCompact(bool mute = false, bool tempPath = false);
// `DbRepair`: with mute the file chosen when the job was scheduled.
void DbRepair(bool mute = false, const std::string& scheduledFile = {});
// `DbSave`: "<name>_BAK.MDB" (and "_BAK.LDB") beside the database or, with
// localSave, in the program folder. True when no copy was made.
bool DbSave(bool mute = false, bool localSave = false);
// `DbFreeLocks`: empties the record-lock files through the record layer;
// while another station has the database open it deletes them instead.
void DbFreeLocks();
// `DbConvert`: a database of a format older than 3.0 rebuilt in place.
void DbConvert(bool mute = false);

// The engine lock file of a database: its file name with ".LDB" for its
// extension, in its own folder.
std::string EngineLockFile(const std::string& databasePath);
// Versions compared by their numbers ("10.0" after "3.0").
bool VersionBelow(const std::string& version, const std::string& than);

} // namespace kora
