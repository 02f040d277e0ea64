/*
 * Appends events to a log file that sits beside the current database and takes its name. WriteLog
 * filters first by the force flag and LogEnabled, then by an empty path or text, and only then
 * builds the entry from program, time and computer name. The file is opened and closed for each
 * entry, so no handle is kept between calls.
 */
#include "common/DatabaseLog.h"

#include "common/IgnoreErrors.h"
#include "common/Neighbours.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Variant.h"
#include "platform/win/FilePath.h"
#include "platform/win/System.h"

#include <fcntl.h>
#include <unistd.h>

namespace kora {

namespace {

// The database path with its extension replaced by ".LOG".
std::string LogPathOf(const std::string& dbPath) {
    // A dot counts as the start of an extension only after the last separator: "C:\a.b\data"
    // becomes "C:\a.b\data.LOG", not "C:\a.LOG".
    auto folderEnd = dbPath.find_last_of("\\/");
    auto dot = dbPath.rfind('.');
    std::string stem =
        dot != std::string::npos && (folderEnd == std::string::npos || dot > folderEnd)
            ? dbPath.substr(0, dot)
            : dbPath;
    return stem + ".LOG";
}

} // namespace

std::string ComputerName() {
    std::string name = win::GetComputerName();
    // The name ends at the first NUL if there is one, else after at most 255 characters.
    auto nul = name.find('\0');
    return nul == std::string::npos ? name.substr(0, 255) : name.substr(0, nul);
}

void WriteLog(const std::string& text, bool force) {
    if (!force && !LogEnabled) return;
    const std::string dbPath = DbPath();
    if (dbPath.empty() || text.empty()) return;
    // The log never makes its caller fail.
    IgnoreErrors([&] {
        std::string computer = ComputerName();
        // An entry without a station name is not written at all.
        if (computer.empty()) return;
        ProgramIdentity program = Program();
        std::string entry = "[" + program.name + " " + std::to_string(program.major) + "." +
                            std::to_string(program.minor) + "." + std::to_string(program.revision) +
                            "]\r\n" + vb::Variant(vb::Date{vb::Now()}).ToString() + "\t" +
                            computer + ": " + text + "\r\n";
        std::string path = win::ResolvePathNoCase(LogPathOf(dbPath));
        // One write in append mode, so that entries of several stations never interleave.
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return;
        ssize_t written = ::write(fd, entry.data(), entry.size());
        (void)written;
        ::close(fd);
        vb::Err().Clear();
    });
}

} // namespace kora
