/*
 * Finds files on a case-sensitive file system for callers that spell paths in Windows style and
 * Windows-1252. A path is first turned into native UTF-8 form, tried as spelled, then looked up
 * among earlier answers, and only then matched folder by folder. Path resolution returns native
 * paths, while the file search converts its answer back to 1252. The remembered answers are shared
 * between threads under one mutex.
 */
#include "platform/win/FilePath.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "platform/vb/CharClass.h"
#include "platform/win/CodePage.h"

namespace win {
namespace {

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& nativePath) {
    struct stat st;
    return lstat(nativePath.c_str(), &st) == 0;
}

// Names of a folder equal to `name` ignoring case, smallest first.
std::optional<std::string> MatchInFolder(const std::string& nativeFolder,
                                         std::string_view nativeName) {
    DIR* dir = opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    if (!dir) return std::nullopt;
    const std::string wanted = CharUpper(Utf8ToAnsi(nativeName));
    std::vector<std::string> hits;
    while (dirent* entry = readdir(dir)) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..") continue;
        if (CharUpper(Utf8ToAnsi(entryName)) == wanted) hits.emplace_back(entryName);
    }
    closedir(dir);
    if (hits.empty()) return std::nullopt;
    // readdir gives no fixed order, so taking the smallest name keeps the answer stable: of
    // "app.ini" and "APP.INI" the latter wins, as capitals have lower byte values.
    return *std::min_element(hits.begin(), hits.end());
}

std::string Join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

} // namespace

// "C:\Data\a.ini" gives "/Data/a.ini", and "C:a.ini" the relative "a.ini". Backslashes can be
// replaced after the conversion because no multi-byte UTF-8 sequence contains that byte.
std::string NativePath(std::string_view programPath) {
    std::string_view p = programPath;
    if (p.size() >= 2 && p[1] == ':' &&
        ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')))
        p.remove_prefix(2);
    std::string out = AnsiToUtf8(p);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Only the encoding changes: slashes stay forward and no drive letter returns.
std::string ProgramPath(std::string_view nativePath) {
    return Utf8ToAnsi(nativePath);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (CharUpper(a[i]) != CharUpper(b[i])) return false;
    return true;
}

namespace {
// Paths found earlier under another case. The program asks for the same
// upper-cased profile and side-file paths over and over; an entry is used
// only while the file it names still exists.
std::mutex g_resolvedMutex;
std::unordered_map<std::string, std::string> g_resolved;
} // namespace

std::string ResolvePathNoCase(std::string_view programPath) {
    const std::string native = NativePath(programPath);
    if (native.empty() || Exists(native)) return native;
    {
        std::lock_guard lock(g_resolvedMutex);
        if (auto hit = g_resolved.find(native); hit != g_resolved.end()) {
            if (Exists(hit->second)) return hit->second;
            g_resolved.erase(hit);
        }
    }

    std::vector<std::string_view> components;
    for (std::size_t pos = 0; pos < native.size();) {
        std::size_t slash = native.find('/', pos);
        if (slash == std::string::npos) slash = native.size();
        if (slash > pos) components.emplace_back(native.data() + pos, slash - pos);
        pos = slash + 1;
    }
    // With "/data/app.ini" on disk, "/DATA/App.ini" grows from "/" to "/data" and then
    // "/data/app.ini". If no name matches App.ini, the result is "/data/App.ini", so the unmatched
    // rest keeps the caller's spelling.
    std::string resolved = native[0] == '/' ? "/" : "";
    bool lookingUp = true;
    for (std::string_view component : components) {
        std::string candidate = Join(resolved, component);
        if (lookingUp && component != "." && component != ".." && !Exists(candidate)) {
            if (auto match = MatchInFolder(resolved, component))
                candidate = Join(resolved, *match);
            else
                lookingUp = false; // nothing below a missing folder can exist
        }
        resolved = std::move(candidate);
    }
    // The split drops empty components, and with them a trailing slash; the root already ends in
    // one.
    if (native.back() == '/' && resolved.back() != '/') resolved += '/';
    // Paths not found are not remembered, since the file may appear later under another case.
    if (lookingUp && Exists(resolved)) {
        std::lock_guard lock(g_resolvedMutex);
        if (g_resolved.size() > 4096) g_resolved.clear();
        g_resolved[native] = resolved;
    }
    return resolved;
}

std::optional<std::string> FindFileNoCase(std::string_view folder, std::string_view name) {
    std::string nativeFolder = ResolvePathNoCase(folder);
    std::string nativeName = NativePath(name);
    // The name must be a single component; one with a separator gives no result.
    if (nativeName.empty() || nativeName.find('/') != std::string::npos) return std::nullopt;
    std::string exact = Join(nativeFolder, nativeName);
    if (Exists(exact)) return ProgramPath(exact);
    if (auto match = MatchInFolder(nativeFolder, nativeName))
        return ProgramPath(Join(nativeFolder, *match));
    return std::nullopt;
}

} // namespace win
