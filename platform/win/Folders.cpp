/*
 * Works out the folders from environment variables and gives them out as 1252 program text. Folder
 * builds the path in UTF-8, creates it, and converts it with ProgramPath as its last step. The
 * buffer forms call the string forms and pass the result to CopyOut. TempFolderOf asks the INI
 * reader first and falls back to GetTempPath.
 */
#include "platform/win/Folders.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/FilePath.h"
#include "platform/win/Profile.h"

namespace win {
namespace {

// An unset variable and one set to nothing both give "", so callers treat them alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The home folder of the account, for a process started without HOME.
std::string AccountHome() {
    const passwd* account = ::getpwuid(::geteuid());
    return account && account->pw_dir ? std::string(account->pw_dir) : std::string();
}

// A lone "/" survives, so the root never turns into an empty path: "/data//" gives "/data", "/"
// stays "/".
std::string StripSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A folder from an override variable, else from an XDG variable and its
// default under the home folder; created when missing.
std::string Folder(const char* overrideVar, const char* xdgVar, const char* homeDefault) {
    std::string native = Env(overrideVar);
    if (native.empty()) {
        std::string base = Env(xdgVar);
        if (base.empty()) {
            std::string home = Env("HOME");
            if (home.empty()) home = AccountHome();
            if (home.empty()) {
                // No home at all: a folder of this user alone, never the
                // shared temporary folder itself.
                native = "/tmp/kora62-" + std::to_string(::geteuid());
                ::mkdir(native.c_str(), S_IRWXU);
                return ProgramPath(native);
            }
            base = home + "/" + homeDefault;
        }
        // The subfolder is added to an XDG base or its default, while an override is taken as the
        // complete path.
        native = StripSlash(base) + "/kora62";
    }
    native = StripSlash(native);
    // With an error_code the call reports failure without throwing, and the path is returned
    // either way.
    std::error_code ec;
    std::filesystem::create_directories(native, ec);
    return ProgramPath(native);
}

std::uint32_t CopyOut(const std::string& text, char* buffer, std::uint32_t size) {
    // The size must cover the NUL: "/tmp/" has 5 bytes, so size 5 copies nothing and returns 6,
    // while size 6 copies and returns 5.
    if (!buffer || size < text.size() + 1) return static_cast<std::uint32_t>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<std::uint32_t>(text.size());
}

} // namespace

std::string ProgramFolder() {
    return Folder("KORA62_HOME", "XDG_DATA_HOME", ".local/share");
}

std::string GetWindowsDirectory() {
    return Folder("KORA62_WINDIR", "XDG_CONFIG_HOME", ".config");
}

std::string GetSystemDirectory() {
    std::string system = GetWindowsDirectory() + "/system";
    std::error_code ec;
    std::filesystem::create_directories(NativePath(system), ec);
    return system;
}

std::string GetTempPath() {
    std::string native = Env("TMPDIR");
    if (native.empty()) native = "/tmp";
    native = StripSlash(native);
    // After StripSlash only the root still ends in "/", and it must not become "//".
    if (native.back() != '/') native += '/';
    return ProgramPath(native);
}

std::uint32_t GetWindowsDirectory(char* buffer, std::uint32_t size) {
    return CopyOut(GetWindowsDirectory(), buffer, size);
}

std::uint32_t GetSystemDirectory(char* buffer, std::uint32_t size) {
    return CopyOut(GetSystemDirectory(), buffer, size);
}

std::uint32_t GetTempPath(std::uint32_t size, char* buffer) {
    return CopyOut(GetTempPath(), buffer, size);
}

std::string TempFolderOf(const std::string& iniPath) {
    std::string folder = ProfileString("_Tmp_", "Path", GetTempPath(), iniPath);
    // A Path key that is present but empty comes back as "", not as the default. The fallback also
    // keeps back() below off an empty string.
    if (folder.empty()) folder = GetTempPath();
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder;
}

} // namespace win
