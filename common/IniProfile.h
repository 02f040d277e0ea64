#pragma once
// INI profiles: which file a profile reads and writes, and the folders the
// program needs beside it. All texts upper case, folders ending with a
// separator. The profile functions themselves are platform/win's.

#include <cstdint>
#include <optional>
#include <string>

#include "common/StringUtilities.h"
#include "platform/vb/Variant.h"
#include "platform/win/Profile.h"

namespace kora {

struct IniProfile {
    std::string Path;
    std::string WinDir;
    std::string SysDir;
    std::string AppPath;
    std::string TempPath;
};

// Flag of InitIni: the file lies in the Windows folder.
inline constexpr std::int32_t IniInWindowsFolder = 1;

// The application INI (KORLIBRI.INI in the program folder) and the database
// INI of the database opened last; the shell and the database open set them up.
IniProfile& AppProfile();
IniProfile& DbIni();

// `InitIni` (profile, name, flags).
void InitIni(IniProfile& profile, const std::string& name, std::int32_t flags = 0);
// `ReadIni` (section, key, default, profile): a missing section gives the
// section names, a missing key the key names, each followed by a NUL.
std::string ReadIni(const std::optional<std::string>& section,
                    const std::optional<std::string>& key,
                    const std::optional<std::string>& defaultValue, const IniProfile& profile);
// `WriteIni` (section, key, value, profile): retried for 3 s, then 32010.
void WriteIni(const std::string& section, const std::string& key, const vb::Variant& value,
              const IniProfile& profile);
// `ReadIniKeys` (section, keys, profile): element 0 the count as text, then the key names.
// `WriteIniSections` (sections, profile): every section replaced by its
// entries in one write, or none is. A busy file is retried for 3 s, then
// 32010; a name or value that can never be written is refused at once (32010).
void WriteIniSections(const std::vector<win::ProfileSectionText>& sections,
                      const IniProfile& profile);
void ReadIniKeys(const std::string& section, BoundedArray<std::string>& keys,
                 const IniProfile& profile);
// `FlushIni` (profile): the file's content is on disk when it returns.
void FlushIni(const IniProfile& profile);

} // namespace kora
