/*
 * Opens, reads, writes and deletes files with Windows share modes kept on Linux through advisory
 * locks on single bytes, one byte for each kind of access or denial. An open resolves the path
 * without regard to case, gets a descriptor, announces its access and denials as locks, checks
 * those of other opens, and truncates after that. The locks live as long as the descriptor that
 * carries them, so closing the file is what releases its share mode. A process-wide table guarded
 * by a mutex counts the open files by device and inode. Opening and deleting return a Windows
 * error code, while the I/O methods return false and set the last error.
 */
#include "platform/win/SharedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/FilePath.h"
#include "platform/win/LockRanges.h"

namespace win {
namespace {

bool FolderExists(const std::string& nativePath) {
    // The parent is cut at the last slash: "/data/x.ini" gives "/data", "/x.ini" gives "/" and a
    // bare "x.ini" gives ".".
    auto slash = nativePath.rfind('/');
    std::string parent = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : nativePath.substr(0, slash);
    struct stat st;
    return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT means the file or a folder on its way is missing; Windows tells them apart.
DWORD MissingError(const std::string& nativePath) {
    return FolderExists(nativePath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The empty initializer matters: the F_OFD commands demand l_pid 0. SEEK_SET makes start absolute,
// so the file position has no influence on the range.
struct flock ByteRange(short type, off_t start, off_t length) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    return range;
}

// True when a description other than fd's holds a lock in the range.
bool HeldByOthers(int fd, off_t start, off_t length) {
    // The probe asks for a write lock because that conflicts with read locks and write locks
    // alike; a read-lock probe would miss the shared locks TakeShareLocks sets. F_OFD_GETLK places
    // nothing, and sets l_type to F_UNLCK when the range is free. A failing call counts as not
    // held.
    struct flock probe = ByteRange(F_WRLCK, start, length);
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
    return probe.l_type != F_UNLCK;
}

// File systems without byte-range locks cannot keep share modes; the file
// is then opened as Windows would open it on a share that ignores them.
bool LocksUnsupported(int e) {
    return e == ENOLCK || e == EINVAL || e == EOPNOTSUPP;
}

// Announces this open's access and denials, then looks for a conflict with
// the others. Announcing before looking means that of two opens racing each
// other at least one sees the other; at worst both are refused and retry.
DWORD TakeShareLocks(int fd, FileAccess access, FileShare share) {
    const bool read = access != FileAccess::Write;
    const bool write = access != FileAccess::Read;
    const bool denyRead = share == FileShare::DenyRead || share == FileShare::DenyReadWrite;
    const bool denyWrite = share == FileShare::DenyWrite || share == FileShare::DenyReadWrite;
    // Example: A opens to read with DenyWrite and locks kAccessRead and kDenyWrite. B then opens
    // to write, locks kAccessWrite, finds A's kDenyWrite and gets ERROR_SHARING_VIOLATION.
    const std::pair<bool, off_t> mine[] = {{read, locks::kAccessRead},
                                           {write, locks::kAccessWrite},
                                           {denyRead, locks::kDenyRead},
                                           {denyWrite, locks::kDenyWrite}};
    for (auto [wanted, byte] : mine) {
        if (!wanted) continue;
        // Read locks can overlap, so many opens may announce the same access or denial at once;
        // conflicts are found by the probes below, not by setting the lock.
        struct flock range = ByteRange(F_RDLCK, byte, 1);
        if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
            if (LocksUnsupported(errno)) return ERROR_SUCCESS;
            return errno == EAGAIN || errno == EACCES ? ERROR_SHARING_VIOLATION
                                                      : WinErrorOfErrno(errno);
        }
    }
    // Both directions are checked: our access against the others' denials, and our denials against
    // access they already have. On a refusal the locks just taken stay until the caller closes the
    // descriptor.
    if ((read && HeldByOthers(fd, locks::kDenyRead, 1)) ||
        (write && HeldByOthers(fd, locks::kDenyWrite, 1)) ||
        (denyRead && HeldByOthers(fd, locks::kAccessRead, 1)) ||
        (denyWrite && HeldByOthers(fd, locks::kAccessWrite, 1)))
        return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
}

// The files this process holds open, by device and inode, with their counts.
std::mutex g_openMutex;
// An entry exists only while its count is above zero, which lets IsOpenInThisProcess test for mere
// presence.
std::map<std::pair<unsigned long long, unsigned long long>, int> g_openFiles;

void NoteOpen(unsigned long long device, unsigned long long inode, int delta) {
    std::lock_guard lock(g_openMutex);
    auto key = std::make_pair(device, inode);
    // A new key starts at 0. Two opens of one file give 2; the first close leaves 1 and the second
    // erases the entry.
    if ((g_openFiles[key] += delta) <= 0) g_openFiles.erase(key);
}

std::string JoinFolder(const std::string& nativeFolder, const std::string& name) {
    if (nativeFolder.empty()) return name;
    return nativeFolder.back() == '/' ? nativeFolder + name : nativeFolder + "/" + name;
}

} // namespace

SharedFile::~SharedFile() {
    Close();
}

SharedFile::SharedFile(SharedFile&& other) noexcept
    : m_fd(other.m_fd), m_device(other.m_device), m_inode(other.m_inode), m_lockFd(other.m_lockFd),
      m_nativePath(std::move(other.m_nativePath)) {
    // The source gives up both descriptors, so its destructor closes nothing. The open count is
    // left alone, since the same open merely changes owner.
    other.m_fd = other.m_lockFd = -1;
}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed first, or its descriptors, locks and open count would
        // leak.
        Close();
        m_fd = other.m_fd;
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_lockFd = other.m_lockFd;
        m_nativePath = std::move(other.m_nativePath);
        other.m_fd = other.m_lockFd = -1;
    }
    return *this;
}

void SharedFile::Close() {
    // The lock descriptor is usually m_fd itself and must then be closed once only; a second close
    // could hit a descriptor another thread has just been given. With both at -1 the method does
    // nothing harmful, so it may be called repeatedly.
    if (m_lockFd >= 0 && m_lockFd != m_fd) close(m_lockFd);
    if (m_fd >= 0) {
        close(m_fd);
        NoteOpen(m_device, m_inode, -1);
    }
    m_fd = m_lockFd = -1;
    m_nativePath.clear();
}

DWORD SharedFile::Open(const std::string& path, FileAccess access, FileShare share,
                       FileCreation creation) {
    // Whatever was open is closed first, so after a failure the object is closed and does not
    // still hold the earlier file.
    Close();
    const std::string native = ResolvePathNoCase(path);
    if (native.empty()) return ERROR_INVALID_NAME;

    int flags = O_CLOEXEC;
    // O_TRUNC is left out on purpose of the flags for CreateAlways: the content must survive if
    // the share check refuses the open. The ftruncate further down does that work.
    if (creation == FileCreation::OpenAlways || creation == FileCreation::CreateAlways)
        flags |= O_CREAT;
    if (creation == FileCreation::CreateNew) flags |= O_CREAT | O_EXCL;
    const int mode = access == FileAccess::Read    ? O_RDONLY
                     : access == FileAccess::Write ? O_WRONLY
                                                   : O_RDWR;

    // A write-only open is made readable when it may be, so the share locks
    // (read locks) can sit on it.
    int fd = -1;
    bool readable = mode != O_WRONLY;
    if (mode == O_WRONLY) {
        // If read and write together are refused, the second open below tries write-only, and its
        // error is the one reported.
        fd = open(native.c_str(), flags | O_RDWR, 0666);
        readable = fd >= 0;
    }
    if (fd < 0) fd = open(native.c_str(), flags | mode, 0666);
    if (fd < 0) {
        const int e = errno;
        return e == ENOENT ? MissingError(native) : WinErrorOfErrno(e);
    }
    struct stat st;
    // The check is made on the descriptor, so it concerns the very file opened, and st also
    // supplies the device and inode for the open count. A folder can be opened read-only on Linux,
    // hence the explicit refusal.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return ERROR_ACCESS_DENIED;
    }
    // For a descriptor that can only write, the file is opened again for reading through /proc.
    // That is a separate open file description with its own locks, so it must stay open as long as
    // m_fd.
    int lockFd = fd;
    if (!readable)
        lockFd = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);

    if (lockFd >= 0) {
        if (DWORD code = TakeShareLocks(lockFd, access, share); code != ERROR_SUCCESS) {
            if (lockFd != fd) close(lockFd);
            close(fd);
            return code;
        }
    }
    if (creation == FileCreation::CreateAlways || creation == FileCreation::TruncateExisting) {
        // This comes after the share locks, so a file another open protects is not emptied.
        if (ftruncate(fd, 0) != 0) {
            const int e = errno;
            if (lockFd >= 0 && lockFd != fd) close(lockFd);
            close(fd);
            return WinErrorOfErrno(e);
        }
    }
    // Members are set only once nothing can fail any more; the earlier exits close the local
    // descriptors themselves. NoteOpen here is matched by the -1 in Close.
    m_fd = fd;
    m_lockFd = lockFd;
    m_nativePath = native;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    NoteOpen(m_device, m_inode, +1);
    return ERROR_SUCCESS;
}

void SharedFile::OpenOrRaise(const std::string& path, FileAccess access, FileShare share,
                             FileCreation creation) {
    if (DWORD code = Open(path, access, share, creation); code != ERROR_SUCCESS)
        RaiseFileError(code);
}

bool SharedFile::Read(void* buffer, std::size_t size, std::size_t* bytesRead) {
    if (bytesRead) *bytesRead = 0;
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // One read may give less than asked, so the loop goes on to the full size or the end of file.
    // Asking 10 bytes with 4 left returns true and sets bytesRead to 4; callers must compare the
    // count to notice the end.
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = read(m_fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(WinErrorOfErrno(errno));
            if (bytesRead) *bytesRead = done;
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (bytesRead) *bytesRead = done;
    return true;
}

bool SharedFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Continues after partial writes. On failure some bytes may already be in the file, and the
    // position has moved past them.
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(m_fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(WinErrorOfErrno(errno));
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SharedFile::Seek(std::int64_t position) {
    // A position beyond the end is accepted; a later write there leaves a gap that reads as zeros.
    if (m_fd < 0 || position < 0 || lseek(m_fd, position, SEEK_SET) < 0) {
        SetLastError(m_fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

bool SharedFile::SeekToEnd() {
    if (m_fd < 0 || lseek(m_fd, 0, SEEK_END) < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return true;
}

std::int64_t SharedFile::Position() const {
    return m_fd < 0 ? -1 : lseek(m_fd, 0, SEEK_CUR);
}

std::int64_t SharedFile::Size() const {
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return -1;
    return st.st_size;
}

bool SharedFile::SetSize(std::int64_t size) {
    // The file position does not move: after shrinking it may lie beyond the new end. Growing
    // fills with zeros.
    if (m_fd < 0 || size < 0 || ftruncate(m_fd, size) != 0) {
        SetLastError(m_fd < 0 ? ERROR_INVALID_HANDLE : WinErrorOfErrno(errno));
        return false;
    }
    return true;
}

bool SharedFile::Flush() {
    // fdatasync waits for the data and the metadata needed to read it back, such as the size, but
    // not for timestamps.
    if (m_fd < 0 || fdatasync(m_fd) != 0) {
        SetLastError(m_fd < 0 ? ERROR_INVALID_HANDLE : WinErrorOfErrno(errno));
        return false;
    }
    return true;
}

DWORD DeleteFile(const std::string& path) {
    const std::string native = ResolvePathNoCase(path);
    if (native.empty()) return ERROR_INVALID_NAME;
    struct stat st;
    // lstat looks at a symbolic link itself, as unlink removes the link and not its target.
    if (lstat(native.c_str(), &st) != 0)
        return errno == ENOENT ? MissingError(native) : WinErrorOfErrno(errno);
    if (S_ISDIR(st.st_mode)) return ERROR_ACCESS_DENIED;
    if (int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); fd >= 0) {
        // unlink would succeed on an open file, so the share locks are probed first, four bytes
        // from kAccessRead on. The fresh descriptor has its own description, so files this process
        // holds open count as in use too.
        const bool inUse = HeldByOthers(fd, locks::kAccessRead, 4);
        close(fd);
        if (inUse) return ERROR_SHARING_VIOLATION;
    }
    if (unlink(native.c_str()) != 0) return WinErrorOfErrno(errno);
    return ERROR_SUCCESS;
}

// Compares device and inode, not names, so a file opened under another spelling or through a link
// is found as well.
bool IsOpenInThisProcess(const std::string& path) {
    struct stat st;
    if (stat(ResolvePathNoCase(path).c_str(), &st) != 0) return false;
    std::lock_guard lock(g_openMutex);
    return g_openFiles.count({st.st_dev, st.st_ino}) > 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(ResolvePathNoCase(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Draws names of eight characters until CreateNew succeeds; O_EXCL makes the test and the creation
// one step, so two processes cannot get the same file. Only ERROR_FILE_EXISTS leads to another
// try, at most 100 in all. On failure path is left unchanged.
DWORD CreateTempFile(const std::string& folder, const std::string& extension, SharedFile& file,
                     std::string& path, FileShare share) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device entropy;
    std::mt19937_64 generator((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                              static_cast<std::uint64_t>(getpid()));
    // Both bounds are included: 0 to 35 covers the 26 letters and 10 digits and never the closing
    // NUL.
    std::uniform_int_distribution<int> pick(0, 35);
    const std::string nativeFolder = ResolvePathNoCase(folder);
    std::string suffix;
    // "tmp" and ".tmp" both give ".tmp"; an empty extension adds no dot.
    if (!extension.empty()) suffix = (extension.front() == '.' ? "" : ".") + extension;
    DWORD code = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        std::string name;
        for (int i = 0; i < 8; ++i)
            name += kLetters[pick(generator)];
        std::string candidate = JoinFolder(nativeFolder, name + NativePath(suffix));
        code = file.Open(ProgramPath(candidate), FileAccess::ReadWrite, share,
                         FileCreation::CreateNew);
        if (code == ERROR_SUCCESS) path = ProgramPath(file.NativePath());
    }
    return code;
}

} // namespace win
