// Path splitting and joining, file tests, dates, versions and disk space.

#include "native/kitlib32/LocalPath.h"
#include "native/kitlib32/kitlib32.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

using kitlib::LocalPath;

namespace {

constexpr std::size_t PartRoom = 255;
constexpr std::size_t MakePathRoom = 259;

void CopyPart(char* out, const char* begin, std::size_t length, std::size_t room) {
    if (!out) return;
    if (length > room) length = room;
    std::memcpy(out, begin, length);
    out[length] = '\0';
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Appends within the room MakePath has; a longer path is cut.
void Append(std::string& path, const char* text, std::size_t length) {
    std::size_t left = path.size() < MakePathRoom ? MakePathRoom - path.size() : 0;
    path.append(text, length < left ? length : left);
}

// "." and ".." steps resolved on the text, as the C library does on Windows:
// the path need not exist.
std::string Normalise(const std::string& absolute) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= absolute.size()) {
        std::size_t next = absolute.find('/', i);
        if (next == std::string::npos) next = absolute.size();
        std::string part = absolute.substr(i, next - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = next + 1;
    }
    std::string result;
    for (const auto& part : parts)
        result += "/" + part;
    if (result.empty()) result = "/";
    // A path that named a folder with a closing separator keeps it.
    if (absolute.size() > 1 && absolute.back() == '/' && result.back() != '/') result += '/';
    return result;
}

} // namespace

extern "C" {

void SplitPath(const char* path, char* drive, char* folder, char* name, char* extension) {
    if (drive) drive[0] = '\0';
    if (folder) folder[0] = '\0';
    if (name) name[0] = '\0';
    if (extension) extension[0] = '\0';
    if (!path) return;
    const char* rest = path;
    if (path[0] != '\0' && path[1] == ':') {
        CopyPart(drive, path, 2, 2);
        rest = path + 2;
    }
    const char* lastSeparator = nullptr;
    for (const char* p = rest; *p; ++p)
        if (IsSeparator(*p)) lastSeparator = p;
    const char* file = rest;
    if (lastSeparator) {
        CopyPart(folder, rest, static_cast<std::size_t>(lastSeparator + 1 - rest), PartRoom);
        file = lastSeparator + 1;
    }
    const char* dot = std::strrchr(file, '.');
    std::size_t fileLength = std::strlen(file);
    if (dot) {
        CopyPart(name, file, static_cast<std::size_t>(dot - file), PartRoom);
        CopyPart(extension, dot, std::strlen(dot), PartRoom);
    } else {
        CopyPart(name, file, fileLength, PartRoom);
    }
}

void MakePath(char* path, const char* drive, const char* folder, const char* name,
              const char* extension) {
    if (!path) return;
    try {
        std::string out;
        if (drive && drive[0]) {
            out += drive[0];
            out += ':';
        }
        if (folder && folder[0]) {
            std::size_t n = std::strlen(folder);
            Append(out, folder, n);
            if (!IsSeparator(folder[n - 1])) Append(out, "\\", 1);
        }
        if (name) Append(out, name, std::strlen(name));
        if (extension && extension[0]) {
            if (extension[0] != '.') Append(out, ".", 1);
            Append(out, extension, std::strlen(extension));
        }
        std::memcpy(path, out.c_str(), out.size() + 1);
    } catch (...) {
        path[0] = '\0';
    }
}

int32_t FullPath(char* out, const char* path, int32_t room) {
    if (out && room > 0) out[0] = '\0';
    if (!out || !path || room <= 0) return 1;
    try {
        std::string local = LocalPath(path);
        if (local.empty() || local[0] != '/') {
            std::vector<char> cwd(4096);
            if (!getcwd(cwd.data(), cwd.size())) return 1;
            local = std::string(cwd.data()) + "/" + local;
        }
        std::string full = kitlib::ProgramText(Normalise(local));
        if (full.size() + 1 > static_cast<std::size_t>(room)) return 1;
        std::memcpy(out, full.c_str(), full.size() + 1);
        return 0;
    } catch (...) {
        out[0] = '\0';
        return 1;
    }
}

int32_t Access(const char* path, int32_t mode) {
    if (!path) return ENOENT;
    int how = F_OK;
    if (mode & 2) how |= W_OK;
    if (mode & 4) how |= R_OK;
    try {
        if (access(LocalPath(path).c_str(), how) == 0) return 0;
        return errno;
    } catch (...) {
        return ENOMEM;
    }
}

int32_t Commit(int32_t handle) {
    return fsync(handle) == 0 ? 0 : -1;
}

int32_t FileDate(const char* path, KitDateTime* date) {
    if (!path || !date) return 1;
    try {
        int fd = open(LocalPath(path).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 1;
        struct stat info {};
        int statResult = fstat(fd, &info);
        close(fd);
        if (statResult != 0) return 2;
        // A folder is no file to be opened for reading.
        if (S_ISDIR(info.st_mode)) return 1;
        struct tm local {};
        if (!localtime_r(&info.st_mtim.tv_sec, &local)) return 3;
        if (local.tm_year + 1900 < 1601 || local.tm_year + 1900 > 30827) return 4;
        date->year = static_cast<uint16_t>(local.tm_year + 1900);
        date->month = static_cast<uint16_t>(local.tm_mon + 1);
        date->dayOfWeek = static_cast<uint16_t>(local.tm_wday);
        date->day = static_cast<uint16_t>(local.tm_mday);
        date->hour = static_cast<uint16_t>(local.tm_hour);
        date->minute = static_cast<uint16_t>(local.tm_min);
        date->second = static_cast<uint16_t>(local.tm_sec);
        date->millisecond = static_cast<uint16_t>(info.st_mtim.tv_nsec / 1000000);
        return 0;
    } catch (...) {
        return 1;
    }
}

int32_t FileVersion(const char* path, uint32_t* high, uint32_t* low) {
    if (high) *high = 0;
    if (low) *low = 0;
    if (!path) return 0;
    try {
        // Linux files carry no version resource. A Windows executable does,
        // but reading it is not offered here: that is the unreadable case.
        std::FILE* file = std::fopen(LocalPath(path).c_str(), "rb");
        if (!file) return 0;
        char magic[2] = {};
        std::size_t got = std::fread(magic, 1, 2, file);
        std::fclose(file);
        return (got == 2 && magic[0] == 'M' && magic[1] == 'Z') ? 2 : 0;
    } catch (...) {
        return 2;
    }
}

int32_t GetDiskSpace(const char* rootPath, int32_t kind, double* bytes) {
    try {
        std::string local = LocalPath(rootPath);
        if (local.empty()) local = ".";
        struct statvfs info {};
        if (statvfs(local.c_str(), &info) != 0) return errno ? errno : 1;
        unsigned long long blocks = kind == 1   ? info.f_bavail
                                    : kind == 2 ? info.f_blocks
                                                : info.f_bfree;
        if (bytes) *bytes = static_cast<double>(blocks) * static_cast<double>(info.f_frsize);
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

} // extern "C"
