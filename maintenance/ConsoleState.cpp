/*
 * Holds the one path string behind a shared mutable reference and passes permission questions on.
 */
#include "maintenance/ConsoleState.h"

#include "maintenance/JobRun.h"

namespace kora {

std::string& CurrentDbPath() {
    static std::string path;
    return path;
}

bool MaintenanceGranted(const std::string& job) {
    return MayRunPurgingJob(job);
}

} // namespace kora
