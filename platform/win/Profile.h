#pragma once
// The Windows profile (INI) functions over our own INI code (IniText.h).
// Every call reads the file afresh, since other processes write it too.
// Writes take an advisory lock for the whole read-modify-write, so two
// processes writing the same file lose nothing, and replace the file
// atomically (a temporary file in the same folder, then a rename), so a
// reader never sees half a file. Files are found without regard to the case
// of their names; a name without a folder lies in the Windows folder.
//
// Texts are 1252. A null pointer is Windows' NULL, which differs from "".

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/WinError.h"

namespace win {

// section null: the section names, each followed by a NUL, and one more NUL;
// key null: the key names of the section, the same way;
// otherwise the key's value, or the default (trailing blanks dropped; null
// is "") when the key, its section or the file is missing.
// Returns the number of characters copied without the final NUL. A value
// too long is cut to size - 1 (returning size - 1); a list too long is cut
// and closed with two NULs (returning size - 2).
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName);

// The key's value as a decimal integer (leading blanks and a sign allowed,
// reading stops at the first non-digit, no digits give 0); the default when
// the key is missing or empty.
std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const char* fileName);

// The section's entries "key=value", each followed by a NUL, and one more
// NUL; the same length rules as the lists above.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName);

// The section names, as GetPrivateProfileString with a null section.
DWORD GetPrivateProfileSectionNames(char* buffer, DWORD size, const char* fileName);

// Writes "key=value" into the section, creating the file and the section
// as needed; value null deletes the key; key null deletes the section;
// all three null only flushes (every write is already on disk).
// False with GetLastError set when the file cannot be written, or when a
// name or value holds a line break (or "]" in a section, "=" in a key),
// which would change other lines of the file.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

// Replaces whole sections in one write of the file: each named section
// then holds exactly its entries, in order (no entries: the section goes).
// Nothing is written when any name or value could not be written (false,
// ERROR_INVALID_PARAMETER) or the file cannot be (false, its error).
struct ProfileSectionText {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
};
bool WriteProfileSections(const std::vector<ProfileSectionText>& sections,
                          const std::string& fileName);

// Convenience forms on std::string without length limits.
std::string ProfileString(std::string_view section, std::string_view key,
                          std::string_view defaultValue, const std::string& fileName);
std::vector<std::string> ProfileKeys(std::string_view section, const std::string& fileName);
std::vector<std::string> ProfileSection(std::string_view section, const std::string& fileName);
std::vector<std::string> ProfileSectionNames(const std::string& fileName);

// The file-system path (UTF-8) a profile file name stands for.
std::string ProfileFilePath(const char* fileName);

} // namespace win
