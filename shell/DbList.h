#pragma once
// The database list ("[DATABASES] ACTIVEDB" of the application INI) and the
// comparison-archive list ("[NOVERUM] ACTIVEDB" of the database INI): entries
// ended by ";", fields separated by ",". Server passwords are stored
// enciphered (platform/outside/CatalogueSecret.h).

#include <string>
#include <vector>

namespace kora::shell {

struct DbListEntry {
    std::string Name; // capitalised on reading
    std::string Path;
    std::string Registry;
    std::string User;
    std::string Password; // as stored: enciphered
    std::string Database;
    std::string Reserved;
    std::string Stored; // the entry as it was read
};

struct DbListReading {
    std::vector<DbListEntry> Entries;
    // Entries left out because they lack a path, as stored.
    std::vector<std::string> Rejected;
};

// Reads a stored value; entries without a name and a path are rejected.
DbListReading ParseDbList(const std::string& value);
// The stored value: every entry as it was read, but the one at position
// rebuilt (1-based; 0 none) from its seven fields.
std::string FormatDbList(const std::vector<DbListEntry>& entries, int rebuilt = 0);
// Position (1-based) of the last entry whose path is the given one, 0 none.
int FindDbEntry(const std::vector<DbListEntry>& entries, const std::string& path);
// The stored value without the first entry of that name and path; the
// value unchanged when none matches.
std::string RemoveDbEntry(const std::string& value, const std::string& name,
                          const std::string& path);

struct ArchiveEntry {
    std::string Name;
    std::string Folder;
    std::string BaseName;
    std::string Version = "3.0";
    std::string User;
    std::string Password;
    std::string Database;
    std::string Stored;
    std::string KeyTable;
    // False when the archive could not be reached at the last reading; it
    // stays in the stored list.
    bool Available = true;
};

std::vector<ArchiveEntry> ParseArchiveList(const std::string& value);
std::string RemoveArchiveEntry(const std::string& value, const ArchiveEntry& entry);

} // namespace kora::shell
