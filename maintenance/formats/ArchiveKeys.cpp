/*
 * Brings stored keys and searched keys into one comparable form. Stored keys are already OEM and
 * lose their sort-only groups; searched keys are converted from ANSI to OEM and are not stripped.
 * Both then pass through the same key routine, SortKey for lookups or KeySort for the merge, so an
 * entry key may be compared only with a search key of the same family.
 */
#include "maintenance/formats/ArchiveKeys.h"

#include "common/TextKeys.h"
#include "platform/win/CodePage.h"

namespace kora {

namespace {
std::string Sorted(std::string key, std::int16_t flags, const std::string& keyTable) {
    std::string table = keyTable;
    SortKey(key, flags, table);
    return key;
}
std::string MergeKey(std::string key, std::int16_t flags, const std::string& keyTable) {
    std::string table = keyTable;
    KeySort(key, flags, table);
    return key;
}
} // namespace

std::string RemoveSortOnlyGroups(std::string key) {
    std::size_t start = key.find("\\\\");
    while (start != std::string::npos) {
        std::size_t close = key.find('\\', start + 2);
        if (close == std::string::npos) break;
        if (close + 1 < key.size() && key[close + 1] == '\\') {
            start = close; // that backslash opens a group of its own
            continue;
        }
        // For ab\\xy\cd, start is 2 and close is 6, so five characters go and abcd remains. The
        // search resumes at start, where the text behind the group now stands.
        key.erase(start, close - start + 1);
        start = key.find("\\\\", start);
    }
    return key;
}

std::string ArchiveEntryKey(const std::string& oemKey, std::int16_t flags,
                            const std::string& keyTable) {
    return Sorted(RemoveSortOnlyGroups(oemKey), flags, keyTable);
}

std::string ArchiveSearchKey(const std::string& ansiKey, std::int16_t flags,
                             const std::string& keyTable) {
    return Sorted(win::CharToOem(ansiKey), flags, keyTable);
}

std::string MergeEntryKey(const std::string& oemKey, std::int16_t flags,
                          const std::string& keyTable) {
    return MergeKey(RemoveSortOnlyGroups(oemKey), flags, keyTable);
}

std::string MergeSearchKey(const std::string& ansiKey, std::int16_t flags,
                           const std::string& keyTable) {
    return MergeKey(win::CharToOem(ansiKey), flags, keyTable);
}

} // namespace kora
