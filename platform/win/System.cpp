/*
 * Takes ticks from the replaceable clock and the name from the host, and hands beeps to one
 * handler that all threads share under a mutex.
 */
#include "platform/win/System.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

#include "platform/vb/CharClass.h"
#include "platform/vb/Clock.h"
#include "platform/win/CodePage.h"

namespace win {
namespace {
std::mutex g_beepMutex;
BeepHandler g_beepHandler;
} // namespace

std::uint32_t GetTickCount() {
    return vb::CurrentClock().Ticks();
}

std::string GetComputerName() {
    char host[256] = {};
    // gethostname may cut a long name without a NUL; the zeroed last byte, left out of the size
    // passed, still ends it.
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "LOCALHOST";
    std::string name(host, strnlen(host, sizeof host));
    // "pc7.local" becomes "PC7"; a dot in first place is not cut, as nothing would remain.
    if (auto dot = name.find('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return CharUpper(Utf8ToAnsi(name));
}

bool GetComputerName(char* buffer, DWORD* size) {
    if (!size || (!buffer && *size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string name = GetComputerName();
    // "PC7" needs 4 bytes, but success reports 3, without the NUL.
    if (*size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return true;
}

bool MessageBeep(std::uint32_t type) {
    BeepHandler handler;
    {
        // The handler is called on a copy after unlocking, so it may itself call SetBeepHandler
        // without deadlock.
        std::lock_guard lock(g_beepMutex);
        handler = g_beepHandler;
    }
    if (handler) {
        handler(type);
    } else if (isatty(STDERR_FILENO)) {
        ssize_t written = write(STDERR_FILENO, "\a", 1);
        (void)written;
    }
    return true;
}

void SetBeepHandler(BeepHandler handler) {
    std::lock_guard lock(g_beepMutex);
    g_beepHandler = std::move(handler);
}

} // namespace win
