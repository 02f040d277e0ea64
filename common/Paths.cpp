#include "common/Paths.h"

#include "common/NativeLibraries.h"
#include "common/TextUtilities.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"
#include "platform/vb/Variant.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kora {

namespace {

using SplitPathFunction = void (*)(const char*, char*, char*, char*, char*);

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsNameCharacterAllowed(unsigned char c) {
    if (c < 32) return false;
    switch (c) {
    case 34:
    case 42:
    case 43:
    case 44:
    case 46:
    case 47:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63:
    case 124:
        return false;
    default:
        return true;
    }
}

// DOS wildcards, case ignored: "*" any run, "?" one character; "*.*" is everything.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
    if (pattern == "*.*" || pattern == "*") return true;
    return vb::Like(vb::UCase(name), vb::UCase(pattern));
}

double g_lastTimer = -1;

} // namespace

void PathSplit(const std::string& path, std::string& drive, std::string& folder, std::string& name,
               std::string& extension) {
    drive.clear();
    folder.clear();
    name.clear();
    extension.clear();
    if (path.empty()) return;
    static auto splitPath = NativeFunction<SplitPathFunction>("kitlib32", "SplitPath");
    char d[256] = {0};
    char f[256] = {0};
    char n[256] = {0};
    char e[256] = {0};
    splitPath(path.c_str(), d, f, n, e);
    drive = CutAtNul(std::string(d, sizeof d));
    folder = CutAtNul(std::string(f, sizeof f));
    name = CutAtNul(std::string(n, sizeof n));
    extension = CutAtNul(std::string(e, sizeof e));
}

PathParts SplitPathParts(const std::string& path) {
    PathParts parts;
    PathSplit(path, parts.drive, parts.folder, parts.name, parts.extension);
    return parts;
}

std::string DriveOf(const std::string& path) {
    return SplitPathParts(path).drive;
}
std::string FileExtOf(const std::string& path) {
    return SplitPathParts(path).extension;
}
std::string FileBaseName(const std::string& path) {
    return SplitPathParts(path).name;
}

std::string FileNameOf(const std::string& path) {
    PathParts parts = SplitPathParts(path);
    return parts.name + parts.extension;
}

std::string FolderOf(const std::string& path) {
    PathParts parts = SplitPathParts(path);
    return parts.drive + (parts.folder.empty() ? std::string() : WithBackslash(parts.folder));
}

std::string PathNoExt(const std::string& path) {
    return FolderOf(path) + FileBaseName(path);
}

std::string WithBackslash(const std::string& text) {
    if (!text.empty() && IsSeparator(text.back())) return text;
    return text + (text.find('\\') != std::string::npos ? '\\' : '/');
}

std::string CurrentDrive() {
    std::error_code ec;
    std::string current = win::ProgramPath(std::filesystem::current_path(ec).string());
    auto colon = current.find(':');
    return colon == std::string::npos ? std::string() : current.substr(0, colon + 1);
}

std::string TempFolder() {
    return CutAtNul(win::GetTempPath());
}

std::string TempFileName(const std::optional<std::string>& folder, const std::string& extension) {
    try {
        std::string base = folder ? *folder : TempFolder();
        std::string suffix;
        if (!extension.empty()) suffix = (extension[0] == '.' ? "" : ".") + extension;
        for (int attempt = 0; attempt < 1000; ++attempt) {
            std::string name = base + std::to_string(UniqueTick()) + suffix;
            // Created here, exclusively: a name that exists (or that another
            // process takes first) is passed over, never reused.
            int fd = ::open(win::ResolvePathNoCase(name).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                ::close(fd);
                return name;
            }
            if (errno != EEXIST) return {};
        }
    } catch (...) {
    }
    return {};
}

bool FolderExists(const std::string& folder) {
    std::string trimmed = vb::Trim(folder);
    if (trimmed.empty()) return false;
    std::error_code ec;
    std::filesystem::path native = win::ResolvePathNoCase(trimmed);
    if (!std::filesystem::is_directory(native, ec)) return false;
    // Any entry at all, as a search for "*.*" would find "." in a folder.
    return true;
}

namespace {

void FindIn(const std::string& folder, const std::string& pattern, int attributes,
            BoundedArray<std::string>& list, int maximum) {
    std::error_code ec;
    std::filesystem::path native = win::ResolvePathNoCase(folder);
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(native, ec), end; !ec && it != end;
         it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const auto& entry : entries) {
        if (static_cast<int>(list.items.size()) - 1 >= maximum) return;
        std::string name = win::ProgramPath(entry.path().filename().string());
        if (name.empty() || name[0] == '.') continue;
        bool isFolder = entry.is_directory(ec);
        int own = isFolder ? 16 : 32;
        if (!(own & attributes)) continue;
        if (!MatchesPattern(name, pattern)) continue;
        list.items.push_back(folder + vb::UCase(name));
    }
    for (const auto& entry : entries) {
        if (static_cast<int>(list.items.size()) - 1 >= maximum) return;
        std::string name = win::ProgramPath(entry.path().filename().string());
        if (name.empty() || name[0] == '.' || !entry.is_directory(ec)) continue;
        FindIn(WithBackslash(folder + vb::UCase(name)), pattern, attributes, list, maximum);
    }
}

} // namespace

int FindFiles(const std::string& folder, const std::string& pattern, int attributes,
              BoundedArray<std::string>& list, int maximum) {
    list.lowerBound = 0;
    list.items.assign(1, std::string());
    if (maximum <= 0) return 0;
    FindIn(WithBackslash(vb::UCase(folder)), pattern, attributes, list, maximum);
    return static_cast<int>(list.items.size()) - 1;
}

int CheckDrivePart(const std::string& drive) {
    if (drive.empty()) return pathfault::NoDrive;
    std::string upper = vb::UCase(drive);
    int faults = 0;
    if (upper.size() != 2) faults |= pathfault::DriveLength;
    if (!(upper[0] >= 'A' && upper[0] <= 'Z') || upper.back() != ':')
        faults |= pathfault::DriveLetter;
    return faults;
}

int CheckNamePart(const std::string& name) {
    if (name.empty()) return pathfault::EmptyName;
    for (char c : name)
        if (!IsNameCharacterAllowed(static_cast<unsigned char>(c))) return pathfault::BadCharacter;
    return 0;
}

int CheckExtPart(const std::string& extension) {
    if (extension.empty()) return 0;
    return CheckNamePart(extension[0] == '.' ? extension.substr(1) : extension);
}

int CheckFolderPart(const std::string& folder) {
    if (folder.empty()) return pathfault::NoFolder;
    int faults = 0;
    std::string rest = folder;
    if (IsSeparator(rest[0]))
        rest = rest.substr(1);
    else
        faults |= pathfault::FolderEnds;
    if (!rest.empty() && IsSeparator(rest.back()))
        rest.pop_back();
    else if (!rest.empty())
        faults |= pathfault::FolderEnds;
    // A bare root has no components; an empty one between two separators is a fault.
    if (rest.empty()) return faults;
    std::size_t from = 0;
    for (;;) {
        std::size_t end = rest.find_first_of("\\/", from);
        std::string component =
            rest.substr(from, end == std::string::npos ? std::string::npos : end - from);
        auto dot = component.find('.');
        if (dot != std::string::npos) {
            faults |= CheckExtPart(component.substr(dot));
            faults |= pathfault::FolderExtension;
            component = component.substr(0, dot);
        }
        faults |= CheckNamePart(component);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return faults;
}

int CheckPath(const std::string& path) {
    PathParts parts = SplitPathParts(path);
    int drive = parts.drive.empty() && !parts.folder.empty() && parts.folder[0] == '/'
                    ? 0
                    : CheckDrivePart(parts.drive);
    return drive | CheckNamePart(parts.name) | CheckExtPart(parts.extension) |
           CheckFolderPart(parts.folder);
}

int CheckPathText(const std::string& text) {
    int faults = 0;
    std::string compact = vb::Replace(text, " ", "");
    if (compact != text) faults |= pathfault::Blanks;
    PathParts parts = SplitPathParts(compact);
    int drive = parts.drive.empty() && !parts.folder.empty() && parts.folder[0] == '/'
                    ? 0
                    : CheckDrivePart(parts.drive);
    std::string folder = parts.folder;
    if (!parts.name.empty() && (folder.empty() || !IsSeparator(folder.back()))) folder += '\\';
    return faults | drive | CheckFolderPart(folder + parts.name + parts.extension);
}

int DosDateDay(std::int16_t packed) {
    return static_cast<std::uint16_t>(packed) & 0x1F;
}
int DosDateMonth(std::int16_t packed) {
    return (static_cast<std::uint16_t>(packed) >> 5) & 0x0F;
}
int DosDateYear(std::int16_t packed) {
    return ((static_cast<std::uint16_t>(packed) >> 9) & 0x7F) + 1980;
}

bool CanConvertText(const std::string& text, int fieldType) {
    try {
        vb::Variant value(text);
        switch (fieldType) {
        case 1:
            vb::CBool(value);
            break;
        case 2:
            vb::CByte(value);
            break;
        case 3:
            vb::CInt(value);
            break;
        case 4:
            vb::CLng(value);
            break;
        case 5:
            vb::CCur(value);
            break;
        case 6:
            vb::CSng(value);
            break;
        case 7:
            vb::CDbl(value);
            break;
        case 8:
            vb::CDate(value);
            break;
        default:
            break;
        }
        return true;
    } catch (...) {
        return false;
    }
}

std::string WithNul(const std::string& text) {
    if (text.find('\0') != std::string::npos) return text;
    return text + std::string(1, '\0');
}

std::string TimeStampKey() {
    double today = vb::Today();
    char head[8];
    std::snprintf(head, sizeof head, "%02d%02d", vb::Month(today) % 100, vb::Day(today) % 100);
    float timer = static_cast<float>(vb::Timer());
    for (int attempt = 0; timer == static_cast<float>(g_lastTimer) && attempt < 50; ++attempt) {
        vb::Sleep(1);
        timer = static_cast<float>(vb::Timer());
    }
    // A timer that does not move (a test's clock) still gives a new stamp.
    if (timer == static_cast<float>(g_lastTimer)) timer = std::nextafter(timer, 1e9f);
    g_lastTimer = timer;
    long long millis = std::llround(static_cast<double>(timer) * 1000) % 100000000LL;
    char tail[16];
    std::snprintf(tail, sizeof tail, "%08lld", millis);
    return std::string(head) + tail;
}

} // namespace kora
