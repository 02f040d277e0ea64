#include "platform/dao/LockFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/dao/sql/DaoError.h"
#include "platform/win/FilePath.h"

namespace dao {

// The lock file a hold has to itself, and the opens of the holding process
// that share it.
struct HoldEntry {
    std::string path;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    // The holding process: a child made by fork inherits the memory, not
    // the right to share.
    pid_t pid = 0;
    int joiners = 0;
    bool held = true;
};

namespace {

std::mutex& HoldsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<HoldEntry>>& Holds() {
    static std::vector<std::shared_ptr<HoldEntry>> holds;
    return holds;
}

// An open description of the lock file locked as asked; -1 where no lock
// file can be made. Raises as LockFile says.
int TakeLock(const std::string& path, bool exclusive, const std::string& databasePath) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            ::close(fd);
            Raise(exclusive ? 3045 : 3356, "Workspace", win::ProgramPath(databasePath));
        }
        // The last user removes the file; a lock on a file removed meanwhile
        // protects nothing, so take it again on the file now there.
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// The hold of this process on the lock file at path, now shared by one more
// open; null when there is none.
std::shared_ptr<HoldEntry> JoinHold(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return nullptr;
    std::lock_guard lock(HoldsMutex());
    for (const std::shared_ptr<HoldEntry>& entry : Holds())
        if (entry->held && entry->fd >= 0 && entry->pid == ::getpid() &&
            entry->dev == named.st_dev && entry->ino == named.st_ino) {
            ++entry->joiners;
            return entry;
        }
    return nullptr;
}

// With the mutex held: the last user of a released hold removes the file,
// as the last LockFile does.
void FinishHold(const std::shared_ptr<HoldEntry>& entry) {
    if (entry->held || entry->joiners > 0) return;
    auto& holds = Holds();
    holds.erase(std::remove(holds.begin(), holds.end(), entry), holds.end());
    if (entry->fd < 0) return;
    // A child's copy shares the parent's lock: it must not change it.
    if (entry->pid == ::getpid() && ::flock(entry->fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(entry->path.c_str());
    ::close(entry->fd);
    entry->fd = -1;
}

void LeaveHold(const std::shared_ptr<HoldEntry>& entry) {
    std::lock_guard lock(HoldsMutex());
    --entry->joiners;
    FinishHold(entry);
}

} // namespace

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
    m_hold = JoinHold(m_path);
    if (!m_hold) m_fd = TakeLock(m_path, exclusive, databasePath);
}

LockFile::~LockFile() {
    if (m_hold) {
        LeaveHold(m_hold);
        return;
    }
    if (m_fd < 0) return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) ::unlink(m_path.c_str());
    ::close(m_fd);
}

ExclusiveHold::ExclusiveHold(const std::string& databasePath) {
    const std::string path = LockFile::PathFor(databasePath);
    // A hold inside a hold of this process shares it.
    m_entry = JoinHold(path);
    if (m_entry) return;
    const int fd = TakeLock(path, true, databasePath);
    if (fd < 0) return;
    struct stat held {};
    ::fstat(fd, &held);
    auto entry = std::make_shared<HoldEntry>();
    entry->path = path;
    entry->fd = fd;
    entry->dev = held.st_dev;
    entry->ino = held.st_ino;
    entry->pid = ::getpid();
    std::lock_guard lock(HoldsMutex());
    Holds().push_back(entry);
    m_entry = entry;
    m_owner = true;
}

ExclusiveHold::~ExclusiveHold() {
    if (!m_entry) return;
    if (!m_owner) {
        LeaveHold(m_entry);
        return;
    }
    std::lock_guard lock(HoldsMutex());
    m_entry->held = false;
    // Opens of this process still alive keep their shared right; others may
    // now open the database beside them.
    if (m_entry->joiners > 0 && m_entry->pid == ::getpid() && m_entry->fd >= 0)
        ::flock(m_entry->fd, LOCK_SH | LOCK_NB);
    FinishHold(m_entry);
}

} // namespace dao
