/*
 * Resolves a profile's INI path and folders, then reads, writes and lists entries in that file
 * through the platform's profile functions. InitIni has to run on a profile first, since the other
 * calls take nothing but Path from it. Reads raise no error of their own, while writes retry a
 * busy file against a deadline and then raise ErrIniWrite. AppProfile and DbIni hand out
 * references to two profiles shared by the whole process.
 */
#include "common/IniProfile.h"

#include "common/ErrorConvention.h"
#include "common/Neighbours.h"
#include "common/Paths.h"
#include "common/TextUtilities.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"

#include <unistd.h>

namespace kora {

namespace {

IniProfile g_appProfile;
IniProfile g_dbIni;

bool EndsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

std::string WithSeparator(const std::string& folder) {
    return EndsWithSeparator(folder) ? folder : WithBackslash(folder);
}

} // namespace

IniProfile& AppProfile() {
    return g_appProfile;
}
IniProfile& DbIni() {
    return g_dbIni;
}

void InitIni(IniProfile& profile, const std::string& name, std::int32_t flags) {
    const std::string programFolder = win::ProgramFolder();
    if (::chdir(win::ResolvePathNoCase(programFolder).c_str()) != 0) {
        // The current folder stays where it was.
    }
    profile.Path = vb::UCase(name);
    profile.AppPath = vb::UCase(WithSeparator(programFolder));
    profile.WinDir = vb::UCase(WithSeparator(win::GetWindowsDirectory()));
    profile.SysDir = vb::UCase(WithSeparator(win::GetSystemDirectory()));
    if (!name.empty()) {
        // With the flag, the name's own folder gives way to WinDir. Otherwise a bare name goes to
        // the program folder, so "data.ini" under C:\KORA becomes C:\KORA\DATA.INI, while a name
        // with a slash or a drive, such as "D:X.INI", stays as given in upper case.
        if (flags & IniInWindowsFolder)
            profile.Path = profile.WinDir + vb::UCase(FileNameOf(name));
        else if (name.find_first_of("\\/") == std::string::npos &&
                 !(name.size() >= 2 && name[1] == ':'))
            profile.Path = profile.AppPath + profile.Path;
    } else {
        profile.Path = ((flags & IniInWindowsFolder) ? profile.WinDir : profile.AppPath) +
                       vb::UCase(ProgramFileName()) + ".INI";
    }
    // Path must be final by now, because the profile's own _Tmp_ entry can override the temp
    // folder; the system's is the default.
    std::string systemTemp = CutAtNul(win::GetTempPath());
    std::string temp =
        CutAtNul(win::ProfileString("_Tmp_", "Path", systemTemp, profile.Path).substr(0, 255));
    profile.TempPath = vb::UCase(WithSeparator(temp));
}

std::string ReadIni(const std::optional<std::string>& section,
                    const std::optional<std::string>& key,
                    const std::optional<std::string>& defaultValue, const IniProfile& profile) {
    std::string buffer(8192, '\0');
    // An empty section or key counts as missing and is passed as a null pointer, which asks for a
    // list of names instead of a value.
    const char* sectionText = section && !section->empty() ? section->c_str() : nullptr;
    const char* keyText = key && !key->empty() ? key->c_str() : nullptr;
    std::string fallback = defaultValue.value_or(std::string());
    win::DWORD length =
        win::GetPrivateProfileString(sectionText, keyText, fallback.c_str(), buffer.data(),
                                     static_cast<win::DWORD>(buffer.size()), profile.Path.c_str());
    // Cut to the returned length, not at the first NUL, so a name list keeps its inner NULs.
    buffer.resize(length);
    return buffer;
}

void WriteIni(const std::string& section, const std::string& key, const vb::Variant& value,
              const IniProfile& profile) {
    // Null becomes an empty text; a null pointer would delete the key instead.
    const std::string text = value.IsNull() ? std::string() : value.ToString();
    std::optional<RetryDeadline> deadline;
    for (;;) {
        if (win::WritePrivateProfileString(section.c_str(), key.c_str(), text.c_str(),
                                           profile.Path.c_str()))
            return;
        // A failed write of an empty text returns quietly, without retry or error.
        if (text.empty()) return;
        // A value that can never be written is no busy file: no retry.
        if (win::GetLastError() == win::ERROR_INVALID_PARAMETER)
            vb::Err().Raise(ErrIniWrite, "WriteIni",
                            "Valore non scrivibile in " + profile.Path + ": " + section + " " +
                                key);
        // The 3 s count from the first failed attempt, not from the call.
        if (!deadline) deadline.emplace();
        if (deadline->Expired(3000)) break;
        ShortPause();
    }
    vb::Err().Raise(ErrIniWrite, "WriteIni", "Impossibile aggiornare " + profile.Path);
}

// Unlike in WriteIni, empty values get no exemption: a failure here is retried or raised.
void WriteIniSections(const std::vector<win::ProfileSectionText>& sections,
                      const IniProfile& profile) {
    std::optional<RetryDeadline> deadline;
    for (;;) {
        if (win::WriteProfileSections(sections, profile.Path)) return;
        if (win::GetLastError() == win::ERROR_INVALID_PARAMETER)
            vb::Err().Raise(ErrIniWrite, "WriteIni", "Valore non scrivibile in " + profile.Path);
        if (!deadline) deadline.emplace();
        if (deadline->Expired(3000)) break;
        ShortPause();
    }
    vb::Err().Raise(ErrIniWrite, "WriteIni", "Impossibile aggiornare " + profile.Path);
}

void ReadIniKeys(const std::string& section, BoundedArray<std::string>& keys,
                 const IniProfile& profile) {
    keys.lowerBound = 0;
    // Element 0 holds the place of the count, which is filled in last; a section without entries
    // leaves just "0".
    keys.items.assign(1, "0");
    std::string buffer(8193, '\0');
    win::DWORD length =
        win::GetPrivateProfileSection(section.c_str(), buffer.data(), 8192, profile.Path.c_str());
    buffer.resize(length);
    std::size_t from = 0;
    while (from < buffer.size()) {
        auto end = buffer.find('\0', from);
        std::string line =
            buffer.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (line.empty()) break;
        // A line without "=" is kept whole. The block "A=1" NUL "B=2" NUL ends up as the elements
        // "2", "A", "B".
        keys.items.push_back(line.substr(0, line.find('=')));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    keys.items[0] = std::to_string(keys.items.size() - 1);
}

void FlushIni(const IniProfile& profile) {
    // The profile layer writes every change through at once; the flush
    // request (no section, key or value) only makes sure of it, and never
    // leaves an empty section or key behind in the file.
    win::WritePrivateProfileString(nullptr, nullptr, nullptr, profile.Path.c_str());
}

} // namespace kora
