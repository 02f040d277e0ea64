#pragma once
// What the maintenance console and its jobs share with the shell: the path
// of the database file the jobs work on, the check that the station's
// profile may run jobs that purge or delete, and the log of their use.

#include <string>

#include "common/Hook.h"

namespace kora {

// `CurrentDbPath`: set by the shell before the console opens; the repair,
// the configuration load and the load of another database replace it, and
// the shell reopens what it names when the console closes.
std::string& CurrentDbPath();

// A job that empties tables or deletes records asks here first: refused,
// it shows why and answers false; granted, the use goes to the database log.
// The login's answer is the jobs' own (MaintenanceOperatorHook).
bool MaintenanceGranted(const std::string& job);

} // namespace kora
