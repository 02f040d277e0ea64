#pragma once
// The "<database>.LDB" lock file beside a database: every open holds it
// shared, an exclusive open holds it alone. Locks are taken on the file's own
// open description, so they keep out other opens in this process as well as
// in other processes.

#include <memory>
#include <string>

namespace dao {

struct HoldEntry;

class LockFile {
public:
    // `databasePath` is the file-system (UTF-8) path of the database.
    // Raises 3045 when an exclusive open meets another open, 3356 when an
    // open meets an exclusive one. A folder where no lock file can be made
    // (read-only media) gives no lock: nothing else could write there either.
    // Inside an ExclusiveHold of this process on the same file the open
    // shares the hold and takes no lock of its own.
    LockFile(const std::string& databasePath, bool exclusive);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    static std::string PathFor(const std::string& databasePath);

private:
    std::string m_path;
    int m_fd = -1;
    std::shared_ptr<HoldEntry> m_hold;
};

// While it lives this process alone has the database: an open of any other
// process fails as it would against an exclusive open, while the opens of
// this process share the hold (a job's record layer opens the file again
// for every form of the job). Raises 3045 when the database is open
// anywhere else, in this process too. `databasePath` is the file-system
// (UTF-8) path, as for LockFile.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const std::string& databasePath);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    std::shared_ptr<HoldEntry> m_entry;
    bool m_owner = false;
};

} // namespace dao
