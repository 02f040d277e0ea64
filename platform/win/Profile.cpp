/*
 * Reads and writes INI files on disk, leaving the text work to the ini functions. Reads open the
 * file anew, take no lock and keep no cache. A write takes WriterLock, reads through the locked
 * descriptor, edits in memory and renames a finished new file over the old one, so a reader gets
 * either the old text or the new. The buffer forms deliver through CopyValue or CopyList, the
 * string forms return their results directly, and failures are reported through SetLastError.
 */
#include "platform/win/Profile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/vb/Clock.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"
#include "platform/win/IniText.h"
#include "platform/win/LockRanges.h"

namespace win {
namespace {

// How long a writer waits for another process's write to the same file.
constexpr std::uint32_t kWriterWaitMs = 2000;

bool HasFolder(std::string_view name) {
    return name.find_first_of("/\\") != std::string_view::npos;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/x/a.ini" gives "/x", so the result can always be
// opened as a folder name.
std::string ParentOf(const std::string& nativePath) {
    auto slash = nativePath.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return nativePath.substr(0, slash);
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadWhole(int fd) {
    std::string text;
    char chunk[16384];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal arrived before any data was read; the read is simply repeated.
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

// Nothing means the file could not be read, with the reason in the last error; an empty file gives
// an empty string instead. Callers rely on that difference.
std::optional<std::string> ReadProfileFile(const char* fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    std::string path = ProfileFilePath(fileName);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(WinErrorOfErrno(errno));
        return std::nullopt;
    }
    auto text = ReadWhole(fd);
    close(fd);
    if (!text) SetLastError(ERROR_READ_FAULT);
    return text;
}

DWORD CopyValue(const std::string& value, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    // One byte is kept for the NUL: "abcde" with size 4 copies "abc", returns 3 and sets
    // ERROR_MORE_DATA.
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(value.size(), size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    if (n < value.size()) SetLastError(ERROR_MORE_DATA);
    return n;
}

// Each item ends in a NUL and one more NUL ends the list. {"a", "bc"} takes 5 bytes plus the final
// one: size 6 returns 5, while size 5 keeps "a", NUL, "b", adds two NULs and returns 3.
DWORD CopyList(const std::vector<std::string>& items, char* buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string list;
    for (const auto& item : items) {
        list += item;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        // An empty list also gets two NULs where there is room, so a caller walking the list finds
        // its end.
        if (list.empty() && size > 1) buffer[1] = '\0';
        return static_cast<DWORD>(list.size());
    }
    // One byte cannot hold the double NUL, and size - 2 below would wrap round, being unsigned.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    SetLastError(ERROR_MORE_DATA);
    return size - 2;
}

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The writers' lock on the file as it stands under its name: taken on the
// open file, then checked against the name, since a writer that held it
// before may have renamed a new file into place meanwhile.
class WriterLock {
public:
    // Closing the descriptor gives up the lock, so the object must live until the new file has
    // been renamed into place.
    ~WriterLock() {
        if (m_fd >= 0) close(m_fd);
    }
    DWORD Acquire(const std::string& path) {
        // The wait runs on the program's clock, so a test's manual clock ends it.
        const std::uint32_t start = vb::CurrentClock().Ticks();
        for (;;) {
            // O_CREAT makes a missing file, empty, so that there is something to lock. O_CLOEXEC
            // keeps a started program from inheriting the descriptor and with it the lock.
            m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (m_fd < 0) {
                int e = errno;
                // A missing file would have been created, so ENOENT points at the path leading to
                // it.
                if (e == ENOENT) return ERROR_PATH_NOT_FOUND;
                return WinErrorOfErrno(e);
            }
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = locks::kIniWriter;
            lock.l_len = 1;
            // The lock belongs to this open file, not to the process, so two threads that each
            // open the file exclude one another too. The call does not wait. It needs l_pid to be
            // 0, which the empty braces above provide.
            if (fcntl(m_fd, F_OFD_SETLK, &lock) == 0) {
                // Example: another writer holds inode 10 and renames inode 11 into place. The lock
                // then won on inode 10 guards a file the name no longer reaches, and editing its
                // text would undo that writer's change. The mismatch sends the loop round to open
                // inode 11.
                struct stat held, named;
                if (fstat(m_fd, &held) == 0 && stat(path.c_str(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino)
                    return ERROR_SUCCESS;
            } else if (errno != EAGAIN && errno != EACCES) {
                // EAGAIN and EACCES mean that someone else holds the lock and are worth another
                // try; other errors end the attempt.
                return WinErrorOfErrno(errno);
            }
            close(m_fd);
            m_fd = -1;
            // The time is checked after an attempt, so the lock is tried at least once.
            if (vb::TicksElapsed(start, vb::CurrentClock().Ticks()) >= kWriterWaitMs)
                return ERROR_SHARING_VIOLATION;
            vb::Sleep(5);
        }
    }
    int Fd() const { return m_fd; }

private:
    // -1 while no file is open; the destructor relies on it.
    int m_fd = -1;
};

// The new text grows in ".<name>.XXXXXX.tmp" beside the file. A writer
// killed before its rename leaves one; the next writer, holding the writers'
// lock, knows no other write is under way and removes them.
constexpr const char* kTempSuffix = ".tmp";

// Call this only while holding the writers' lock, or it could delete the file another writer is
// still filling.
void RemoveDeadTemps(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string head = "." + name + ".";
    // For "a.ini" the length is 7 + 6 + 4 = 17. The exact length spares the temporaries of
    // "a.ini.old", which start and end the same way but are 21 long.
    const std::size_t length = head.size() + 6 + std::strlen(kTempSuffix);
    // Names are gathered first and removed after closedir, so the folder does not change while it
    // is being read.
    std::vector<std::string> dead;
    while (dirent* entry = readdir(dir)) {
        const std::string leaf = entry->d_name;
        if (leaf.size() == length && leaf.compare(0, head.size(), head) == 0 &&
            leaf.ends_with(kTempSuffix))
            dead.push_back(folder + "/" + leaf);
    }
    closedir(dir);
    for (const std::string& file : dead)
        unlink(file.c_str());
}

// Expects the writers' lock to be held on heldFd. The first error is kept in result and skips the
// later steps, but the descriptor is closed in every case.
DWORD ReplaceAtomically(const std::string& path, int heldFd, const std::string& text) {
    struct stat st {};
    if (fstat(heldFd, &st) != 0) return WinErrorOfErrno(errno);
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    RemoveDeadTemps(ParentOf(path), name);
    std::string temp = ParentOf(path) + "/." + name + ".XXXXXX" + kTempSuffix;
    // Fills in the X's within temp itself; the suffix length tells it where they end. The file
    // lies in the target's folder because rename cannot cross file systems.
    int fd = mkostemps(temp.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
    if (fd < 0) return WinErrorOfErrno(errno);
    DWORD result = ERROR_SUCCESS;
    std::size_t done = 0;
    while (done < text.size() && result == ERROR_SUCCESS) {
        // A write may take fewer bytes than asked, so the loop goes on from done. After EINTR
        // result is still ERROR_SUCCESS and the same bytes are tried again.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno != EINTR) result = WinErrorOfErrno(errno);
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    // mkostemps creates the file for its owner alone; this gives it the permissions of the file it
    // replaces.
    if (result == ERROR_SUCCESS && fchmod(fd, st.st_mode & 07777) != 0)
        result = WinErrorOfErrno(errno);
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (result == ERROR_SUCCESS && fsync(fd) != 0) result = WinErrorOfErrno(errno);
    if (close(fd) != 0 && result == ERROR_SUCCESS) result = WinErrorOfErrno(errno);
    if (result == ERROR_SUCCESS && rename(temp.c_str(), path.c_str()) != 0)
        result = WinErrorOfErrno(errno);
    if (result != ERROR_SUCCESS) unlink(temp.c_str());
    return result;
}

bool Fail(DWORD code) {
    SetLastError(code);
    return false;
}

} // namespace

std::string ProfileFilePath(const char* fileName) {
    std::string name = fileName ? fileName : "";
    // As in Windows, a bare name such as "a.ini" means a file in the Windows folder, not in the
    // current one.
    if (!HasFolder(name)) name = GetWindowsDirectory() + "/" + name;
    std::string native = ResolvePathNoCase(name);
    // Replace the file a link points to, not the link.
    char real[PATH_MAX];
    // realpath fails for a file that does not exist yet; the resolved name is then used as it
    // stands.
    if (realpath(native.c_str(), real)) return real;
    return native;
}

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName) {
    if (!buffer && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    // An unreadable file does not stop the call: the lists come out empty, a value falls back to
    // the default, and the error set by the read remains for the caller.
    auto text = ReadProfileFile(fileName);
    if (!section)
        return CopyList(text ? ini::SectionNames(*text) : std::vector<std::string>{}, buffer, size);
    if (!key)
        return CopyList(text ? ini::KeyNames(*text, section) : std::vector<std::string>{}, buffer,
                        size);
    std::optional<std::string> value;
    if (text) value = ini::FindValue(*text, section, key);
    // The default stands in for a missing file, section or key. A key that is present but empty
    // returns "".
    if (!value) value = TrimTrailingBlanks(defaultValue ? defaultValue : "");
    return CopyValue(*value, buffer, size);
}

std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const char* fileName) {
    if (!section || !key) return defaultValue;
    auto text = ReadProfileFile(fileName);
    std::optional<std::string> value;
    if (text) value = ini::FindValue(*text, section, key);
    // An empty value gives the default, but text without leading digits gives 0, and "12abc" gives
    // 12.
    if (!value || value->empty()) return defaultValue;
    std::size_t i = 0;
    // Blanks can still lead here when the value was quoted, as in " 12", since quotes come off
    // after trimming.
    while (i < value->size() && ((*value)[i] == ' ' || (*value)[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < value->size() && ((*value)[i] == '-' || (*value)[i] == '+'))
        negative = (*value)[i++] == '-';
    std::int64_t number = 0;
    for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
        number = number * 10 + ((*value)[i] - '0');
        // Held at 2147483648 after each digit, so a long number cannot overflow. "-9999999999"
        // ends as -2147483648, and the positive form is lowered to 2147483647 below.
        if (number > 0x80000000LL) number = 0x80000000LL;
    }
    if (negative) number = -number;
    if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
    return static_cast<std::int32_t>(number);
}

DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size,
                               const char* fileName) {
    if (!section || (!buffer && size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    auto text = ReadProfileFile(fileName);
    return CopyList(text ? ini::SectionLines(*text, section) : std::vector<std::string>{}, buffer,
                    size);
}

DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, const char* fileName) {
    // A null section selects the list of section names.
    return GetPrivateProfileString(nullptr, nullptr, nullptr, buffer, size, fileName);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    if (!fileName) return Fail(ERROR_INVALID_PARAMETER);
    if (!section && !key && !value) return true;
    if (!section) return Fail(ERROR_INVALID_PARAMETER);
    // Checked before the file is touched, so a refused call neither creates nor changes it.
    if (!ini::ValidSectionName(section) || (key && !ini::ValidKeyName(key)) ||
        (value && !ini::ValidValue(value)))
        return Fail(ERROR_INVALID_PARAMETER);

    const std::string path = ProfileFilePath(fileName);
    const bool deleting = !key || !value;
    struct stat st;
    // With no file there is nothing to delete. This has to come before Acquire, which would create
    // the file.
    if (deleting && stat(path.c_str(), &st) != 0 && errno == ENOENT) return true;

    WriterLock lock;
    if (DWORD code = lock.Acquire(path); code != ERROR_SUCCESS) return Fail(code);
    if (lseek(lock.Fd(), 0, SEEK_SET) < 0) return Fail(WinErrorOfErrno(errno));
    // Read through the locked descriptor, not by name, so the edit starts from the very file the
    // lock covers.
    auto text = ReadWhole(lock.Fd());
    if (!text) return Fail(ERROR_READ_FAULT);

    // A null key removes the section whatever value holds; a null value removes the key.
    std::string updated = !key     ? ini::DeleteSection(*text, section)
                          : !value ? ini::DeleteKey(*text, section, key)
                                   : ini::SetValue(*text, section, key, value);
    // Deleting an absent key or setting the same text leaves the file in place without a rewrite.
    if (updated == *text) return true;
    if (DWORD code = ReplaceAtomically(path, lock.Fd(), updated); code != ERROR_SUCCESS)
        return Fail(code);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool WriteProfileSections(const std::vector<ProfileSectionText>& sections,
                          const std::string& fileName) {
    // All sections are checked before the first is applied, so one bad name or value refuses the
    // whole batch.
    for (const ProfileSectionText& section : sections) {
        if (!ini::ValidSectionName(section.Name)) return Fail(ERROR_INVALID_PARAMETER);
        for (const auto& [key, value] : section.Entries)
            if (!ini::ValidKeyName(key) || !ini::ValidValue(value))
                return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::string path = ProfileFilePath(fileName.c_str());
    WriterLock lock;
    if (DWORD code = lock.Acquire(path); code != ERROR_SUCCESS) return Fail(code);
    if (lseek(lock.Fd(), 0, SEEK_SET) < 0) return Fail(WinErrorOfErrno(errno));
    auto text = ReadWhole(lock.Fd());
    if (!text) return Fail(ERROR_READ_FAULT);
    std::string updated = *text;
    for (const ProfileSectionText& section : sections) {
        // The old section goes completely, including its comments, and the first SetValue starts
        // it again at the end of the text. A section without entries is therefore just removed. If
        // a name comes twice in the list, the later one replaces the earlier.
        updated = ini::DeleteSection(updated, section.Name);
        for (const auto& [key, value] : section.Entries)
            updated = ini::SetValue(updated, section.Name, key, value);
    }
    // One replacement carries the whole batch, so readers never meet a part of it.
    if (updated != *text)
        if (DWORD code = ReplaceAtomically(path, lock.Fd(), updated); code != ERROR_SUCCESS)
            return Fail(code);
    SetLastError(ERROR_SUCCESS);
    return true;
}

// Unlike the buffer form it has no size limit, so a long value arrives uncut.
std::string ProfileString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, const std::string& fileName) {
    auto text = ReadProfileFile(fileName.c_str());
    if (text)
        if (auto value = ini::FindValue(*text, section, key)) return *value;
    return TrimTrailingBlanks(std::string(defaultValue));
}

// A missing file, a missing section and a section without keys all give an empty list.
std::vector<std::string> ProfileKeys(std::string_view section, const std::string& fileName) {
    auto text = ReadProfileFile(fileName.c_str());
    return text ? ini::KeyNames(*text, section) : std::vector<std::string>{};
}

std::vector<std::string> ProfileSection(std::string_view section, const std::string& fileName) {
    auto text = ReadProfileFile(fileName.c_str());
    return text ? ini::SectionLines(*text, section) : std::vector<std::string>{};
}

// A name that heads several sections is listed once for each header.
std::vector<std::string> ProfileSectionNames(const std::string& fileName) {
    auto text = ReadProfileFile(fileName.c_str());
    return text ? ini::SectionNames(*text) : std::vector<std::string>{};
}

} // namespace win
