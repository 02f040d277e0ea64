#pragma once
// Windows error codes the layer reports, the calling thread's last error,
// and how the runtime turns them into its own file error numbers.

#include <cstdint>
#include <string>

namespace win {

using DWORD = std::uint32_t;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_WRITE_PROTECT = 19;
inline constexpr DWORD ERROR_READ_FAULT = 30;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_LOCK_VIOLATION = 33;
inline constexpr DWORD ERROR_HANDLE_DISK_FULL = 39;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr DWORD ERROR_MORE_DATA = 234;
inline constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
inline constexpr DWORD ERROR_DIRECTORY = 267;

// Per thread, as on Windows.
DWORD GetLastError();
void SetLastError(DWORD code);

// Windows error for an errno value of a failed POSIX call.
DWORD WinErrorOfErrno(int errnoValue);

// The runtime's error number for a failed file operation: 53 file not
// found, 76 path not found, 70 permission denied (another process holds the
// file), 75 path/file access error, 58 file already exists, 61 disk full,
// 67 too many files, 52 bad file name, 57 device I/O error.
std::int32_t RuntimeErrorOf(DWORD winError);

// Raises vb::Error with the runtime number of winError and its Italian text.
[[noreturn]] void RaiseFileError(DWORD winError, const std::string& source = {});

} // namespace win
