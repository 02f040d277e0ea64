// The database list and the comparison-archive list of the INIs: read,
// written back and read again, entries removed; what was read must come
// back the same.

#include "FuzzSupport.h"
#include "shell/DbList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kora::shell;
    const std::string value(kora::fuzz::Text(data, size));
    kora::fuzz::Quietly([&] {
        const DbListReading reading = ParseDbList(value);
        const std::string stored = FormatDbList(reading.Entries);
        const DbListReading again = ParseDbList(stored);
        if (again.Entries.size() != reading.Entries.size()) __builtin_trap();
        for (std::size_t i = 0; i < reading.Entries.size(); ++i) {
            if (again.Entries[i].Path != reading.Entries[i].Path) __builtin_trap();
            (void)FormatDbList(reading.Entries, static_cast<int>(i + 1));
        }
        if (!reading.Entries.empty()) {
            const auto& first = reading.Entries.front();
            (void)FindDbEntry(reading.Entries, first.Path);
            (void)RemoveDbEntry(value, first.Name, first.Path);
        }
    });
    kora::fuzz::Quietly([&] {
        const std::vector<ArchiveEntry> archives = ParseArchiveList(value);
        for (const auto& entry : archives)
            (void)RemoveArchiveEntry(value, entry);
    });
    return 0;
}
