#include "native/kitlib32/LocalPath.h"

#include "platform/vb/Ansi.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kitlib {

std::string LocalPath(const char* path) {
    if (!path) return {};
    std::string local(path);
    if (local.size() >= 2 && local[1] == ':') local.erase(0, 2);
    for (char& c : local)
        if (c == '\\') c = '/';
    return vb::AnsiToUtf8(local);
}

std::string ProgramText(const std::string& fileSystemText) {
    return vb::Utf8ToAnsi(fileSystemText);
}

std::string WindowsFolder() {
    std::filesystem::path folder;
    if (const char* windir = std::getenv("KORA62_WINDIR"); windir && *windir) {
        folder = windir;
    } else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        folder = std::filesystem::path(config) / "kora62";
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::filesystem::path(home) / ".config" / "kora62";
    } else {
        return {};
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) return {};
    return folder.string();
}

} // namespace kitlib
