#include "platform/dao/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dao/sql/DaoError.h"
#include "platform/win/FilePath.h"

namespace dao {

std::string LockFile::PathFor(const std::string& databasePath) {
    std::size_t slash = databasePath.find_last_of('/');
    std::size_t dot = databasePath.find_last_of('.');
    std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                           ? databasePath.substr(0, dot)
                           : databasePath;
    return stem + ".LDB";
}

LockFile::LockFile(const std::string& databasePath, bool exclusive)
    : m_path(PathFor(databasePath)) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            Raise(exclusive ? 3045 : 3356, "Workspace", win::ProgramPath(databasePath));
        }
        // The last user removes the file; a lock on a file removed meanwhile
        // protects nothing, so take it again on the file now there.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            m_fd = fd;
            return;
        }
        ::close(fd);
    }
}

LockFile::~LockFile() {
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) ::unlink(m_path.c_str());
    ::close(m_fd);
}

} // namespace dao
