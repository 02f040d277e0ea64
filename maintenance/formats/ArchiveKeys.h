#pragma once
// The one normalisation of archive keys: index searches and the matching of
// catalogue records against an archive compare keys only in this form.

#include <cstdint>
#include <string>

namespace kora {

// Removes every sort-only group ("\\sort\") of an OEM key.
std::string RemoveSortOnlyGroups(std::string key);
// An index entry's key (OEM, as stored): sort-only groups removed, then the
// archive's sort key with the index's flags and translation table.
std::string ArchiveEntryKey(const std::string& oemKey, std::int16_t flags,
                            const std::string& keyTable);
// A key the program searches for (Windows-1252): to OEM, then the sort key.
std::string ArchiveSearchKey(const std::string& ansiKey, std::int16_t flags,
                             const std::string& keyTable);

// The merge compares keys in the form its own key routine gives them
// (KeySort: upper case first, accented letters too, then the translation
// table), never in the lookup's form above.
std::string MergeEntryKey(const std::string& oemKey, std::int16_t flags,
                          const std::string& keyTable);
std::string MergeSearchKey(const std::string& ansiKey, std::int16_t flags,
                           const std::string& keyTable);

} // namespace kora
