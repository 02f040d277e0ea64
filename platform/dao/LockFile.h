#pragma once
// The "<database>.LDB" lock file beside a database: every open holds it
// shared, an exclusive open holds it alone. Locks are taken on the file's own
// open description, so they keep out other opens in this process as well as
// in other processes.

#include <string>

namespace dao {

class LockFile {
public:
    // `databasePath` is the file-system (UTF-8) path of the database.
    // Raises 3045 when an exclusive open meets another open, 3356 when an
    // open meets an exclusive one. A folder where no lock file can be made
    // (read-only media) gives no lock: nothing else could write there either.
    LockFile(const std::string& databasePath, bool exclusive);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    static std::string PathFor(const std::string& databasePath);

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace dao
