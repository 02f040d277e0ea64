#pragma once
// Test-only writer of legacy archive sets, laid out as the readers expect:
// ".DBI", ".DBR", ".DBG", ".FLR", index pair 000 (one key per record) and
// pair 996 (holdings by record identifier), plus further pairs on request.
// Texts are given in the program's code page and stored in OEM.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/Fixtures.h"

namespace kora::test {

struct ArchiveRecord {
    std::vector<std::pair<int, std::string>> tags; // tag items in stored order
    std::int32_t father = 0;                       // record number, 0 none
    bool deleted = false;                          // directory entry 0
    bool rawTexts = false;                         // texts already OEM, not converted
    std::int32_t nextSibling = -1;                 // a damaged link instead of the computed one
};

class ArchiveWriter {
public:
    // Appends a record; its number (1-based).
    std::int32_t AddRecord(ArchiveRecord record);
    // Holdings fields 1..F of the record with identifier id (tag 1).
    void AddHoldings(const std::string& recordId, std::vector<std::string> fields);
    // A further index pair: keys (program texts) and their postings.
    void AddIndex(int number, std::int16_t flags,
                  std::map<std::string, std::vector<std::int32_t>> keys);
    void SetHoldingsFieldCount(int count) { m_holdingsFields = count; }
    void SetKeyFlags(std::int16_t flags) { m_keyFlags = flags; }

    // Writes the set under base (folder and name without extension).
    void Write(const std::string& base) const;

    // The 256-character key table written into ".FLR": every character
    // stands for itself, so keys sort as the sort-key flags make them.
    static std::string KeyTable();

private:
    std::vector<ArchiveRecord> m_records;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_holdings;
    std::map<int, std::pair<std::int16_t, std::map<std::string, std::vector<std::int32_t>>>>
        m_indexes;
    int m_holdingsFields = 4;
    std::int16_t m_keyFlags = 2; // upper case
};

// Little-endian pieces for hand-made damaged files.
std::string I16(std::int16_t value);
std::string I32(std::int32_t value);

} // namespace kora::test
