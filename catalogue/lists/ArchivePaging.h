#pragma once
// The list's source when it pages a legacy archive's key index or the
// outside catalogue server's current result instead of a set: each row is
// one entry, numbered from 1, and the list keeps which entry each row shows.

#include "catalogue/lists/ListSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kora::lists {

// The entries a lookup list pages through.
class ArchiveEntries {
public:
    enum class Read { Row, Exhausted, Stopped };
    virtual ~ArchiveEntries() = default;
    // The number of entries, read again at every load.
    virtual std::int32_t Count() = 0;
    // Called once before the rows of a load are read from entry start on.
    virtual void Start(std::int32_t start) { (void)start; }
    // The row text of entry; Exhausted when the source ends before it,
    // Stopped when the source refused it (already reported): the load ends
    // with the rows read so far.
    virtual Read Row(std::int32_t entry, std::string& row) = 0;
    // Between two rows of one load.
    virtual void Next() {}
};

class ArchiveListSource : public ListSource {
public:
    // startEntry below 1 counts as 1.
    ArchiveListSource(ArchiveEntries& entries, std::string header, std::int32_t startEntry);

    bool LoadRows(std::string& bufList, std::int16_t& rows, std::int16_t& action) override;
    std::string ListHeader() override { return m_header; }
    std::int32_t RecordCount() override { return m_count; }
    // No selections, no set to move, no order: the entries are the index's.
    bool SelectItem(std::int16_t) override { return false; }
    void SelectGroup(std::int16_t) override {}
    void InitSelections() override {}
    std::int32_t SelElements() override { return 0; }
    void BookMarkLSet(std::int16_t) override {}
    std::string Order() override { return {}; }
    void SetOrder(const std::string&) override {}
    std::string ListFieldName(int) override { return {}; }

    // The entry shown in row, 0 when the row shows none.
    std::int32_t EntryOfRow(int row) const;
    const std::vector<std::int32_t>& PageEntries() const { return m_entries; }
    std::int32_t CurrentEntry() const { return m_currentEntry; }
    // The find's answer: the list is cleared and the next load starts at entry.
    void SeekEntry(std::int32_t entry);

private:
    ArchiveEntries& m_source;
    std::string m_header;
    std::vector<std::int32_t> m_entries;
    std::vector<std::string> m_rows;
    std::int32_t m_currentEntry = 1;
    std::int32_t m_count = 0;
    bool m_cleared = false;
};

} // namespace kora::lists
