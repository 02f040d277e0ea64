#pragma once
// Files opened with Windows share modes. What an open allows others (read,
// write, both or nothing) is kept in advisory locks on reserved bytes of the
// file (LockRanges.h), taken on the open file description, so every process
// of the system sees them, and so does a second open in the same process.
// An open that an earlier open's share mode denies, or whose own share mode
// denies what an earlier open does, fails with ERROR_SHARING_VIOLATION (the
// runtime's error 70), exactly as two CreateFile calls would.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/WinError.h"

namespace win {

enum class FileAccess { Read, Write, ReadWrite };

// What other opens may do while this one lasts.
enum class FileShare { DenyNone, DenyRead, DenyWrite, DenyReadWrite };

enum class FileCreation {
    OpenExisting,     // fails when missing
    OpenAlways,       // created when missing
    CreateNew,        // fails when present (exclusive creation)
    CreateAlways,     // created, or emptied when present
    TruncateExisting, // emptied; fails when missing
};

class SharedFile {
public:
    SharedFile() = default;
    ~SharedFile();
    SharedFile(SharedFile&& other) noexcept;
    SharedFile& operator=(SharedFile&& other) noexcept;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    // Opens the program path (found without regard to case). Windows error
    // code, ERROR_SUCCESS when open; a file already open is closed first.
    // A denied open changes nothing: a file to be emptied is emptied only
    // once the share check has passed.
    DWORD Open(const std::string& path, FileAccess access, FileShare share, FileCreation creation);
    // The same, raising vb::Error with the runtime's number (53, 58, 70, 75, 76, ...).
    void OpenOrRaise(const std::string& path, FileAccess access, FileShare share,
                     FileCreation creation);

    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // The operating-system handle, for callers that read and write directly.
    int Handle() const { return m_fd; }
    // The file-system path (UTF-8) actually opened.
    const std::string& NativePath() const { return m_nativePath; }

    // Return false with GetLastError set on failure.
    bool Read(void* buffer, std::size_t size, std::size_t* bytesRead);
    bool Write(const void* data, std::size_t size);
    bool Seek(std::int64_t position);
    bool SeekToEnd();
    std::int64_t Position() const;
    std::int64_t Size() const;
    bool SetSize(std::int64_t size);
    bool Flush();

private:
    int m_fd = -1;
    unsigned long long m_device = 0, m_inode = 0;
    int m_lockFd = -1; // a readable description of the same file when m_fd is not
    std::string m_nativePath;
};

// Deletes a file; ERROR_SHARING_VIOLATION while any process holds it open
// through SharedFile, as Windows refuses to delete an open file.
DWORD DeleteFile(const std::string& path);

// True while this process holds the file open through a SharedFile: the
// runtime refuses a second sequential open of a file it has open (error 55).
bool IsOpenInThisProcess(const std::string& path);

// True when the program path names an existing file (not a folder), in any case.
bool FileExists(const std::string& path);

// Creates a new, empty file in the folder under a name no other file has:
// eight random letters and digits, then "." and the extension when one is
// given. Exclusive creation, so no name that someone else planted is ever
// taken over. `path` receives the program path.
DWORD CreateTempFile(const std::string& folder, const std::string& extension, SharedFile& file,
                     std::string& path, FileShare share = FileShare::DenyNone);

} // namespace win
