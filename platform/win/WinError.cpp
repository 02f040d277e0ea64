/*
 * Translates failures in two steps, from errno to a Windows code and from that to the runtime's
 * error number, which RaiseFileError throws. ENOENT, for example, becomes 2 and then 53. Both
 * tables send what they don't list to a general access error, so a failure never comes out as
 * success. The last error is a separate per-thread value that the translations neither read nor
 * set.
 */
#include "platform/win/WinError.h"

#include <cerrno>

#include "platform/vb/Error.h"

namespace win {
namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD code) {
    t_lastError = code;
}

DWORD WinErrorOfErrno(int e) {
    switch (e) {
    case 0:
        return ERROR_SUCCESS;
    // errno doesn't tell a missing file from a missing folder on the way to it, so both give file
    // not found here.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_NAME;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    // A non-blocking lock held by another open fails with EAGAIN, which thus ends as runtime error
    // 70.
    case EAGAIN:
        return ERROR_SHARING_VIOLATION;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EIO:
        return ERROR_READ_FAULT;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

std::int32_t RuntimeErrorOf(DWORD winError) {
    switch (winError) {
    // 0 is no error to raise; RaiseFileError expects a failure code.
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
        return 53;
    case ERROR_PATH_NOT_FOUND:
        return 76;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return 70;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_DIRECTORY:
        return 75;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return 58;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return 61;
    case ERROR_TOO_MANY_OPEN_FILES:
        return 67;
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return 52;
    case ERROR_NOT_ENOUGH_MEMORY:
        return 7;
    case ERROR_INVALID_PARAMETER:
        return 5;
    case ERROR_INVALID_HANDLE:
        return 52;
    case ERROR_READ_FAULT:
        return 57;
    default:
        return 75;
    }
}

void RaiseFileError(DWORD winError, const std::string& source) {
    vb::Raise(RuntimeErrorOf(winError), source);
}

} // namespace win
