#include "ArchiveWriter.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "maintenance/ArchiveKeys.h"
#include "platform/win/CodePage.h"

namespace kora::test {

std::string I16(std::int16_t value) {
    auto u = static_cast<std::uint16_t>(value);
    return std::string{static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
}

std::string I32(std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    return std::string{static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff),
                       static_cast<char>((u >> 16) & 0xff), static_cast<char>(u >> 24)};
}

namespace {

// A fixture that could not be written fails its test at once.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace

std::int32_t ArchiveWriter::AddRecord(ArchiveRecord record) {
    m_records.push_back(std::move(record));
    return static_cast<std::int32_t>(m_records.size());
}

void ArchiveWriter::AddHoldings(const std::string& recordId, std::vector<std::string> fields) {
    m_holdings.emplace_back(recordId, std::move(fields));
}

void ArchiveWriter::AddIndex(int number, std::int16_t flags,
                             std::map<std::string, std::vector<std::int32_t>> keys) {
    m_indexes[number] = {flags, std::move(keys)};
}

std::string ArchiveWriter::KeyTable() {
    std::string table(256, ' ');
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    table[0] = ' ';
    return table;
}

namespace {

// One index pair from keys given as stored OEM texts.
void WritePair(const std::string& base, int number, std::int16_t flags,
               const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& storedKeys) {
    std::string table = ArchiveWriter::KeyTable();
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < storedKeys.size(); ++i)
        order.emplace_back(ArchiveEntryKey(storedKeys[i].first, flags, table), i);
    std::stable_sort(order.begin(), order.end());
    std::string l;
    std::string i = I32(static_cast<std::int32_t>(order.size())) + I16(flags);
    for (const auto& [key, index] : order) {
        i += I32(static_cast<std::int32_t>(l.size()) + 1);
        const auto& [text, postings] = storedKeys[index];
        l += I16(static_cast<std::int16_t>(text.size())) + text +
             I32(static_cast<std::int32_t>(postings.size()));
        for (std::int32_t p : postings)
            l += I32(p);
    }
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    WriteAll(base + "_I" + suffix, i);
    WriteAll(base + "_L" + suffix, l);
}

} // namespace

void ArchiveWriter::Write(const std::string& base) const {
    const auto n = static_cast<std::int32_t>(m_records.size());
    std::vector<std::int32_t> childCount(static_cast<std::size_t>(n) + 1, 0),
        firstChild(childCount), nextSibling(childCount), lastChild(childCount);
    for (std::int32_t r = 1; r <= n; ++r) {
        std::int32_t f = m_records[static_cast<std::size_t>(r - 1)].father;
        if (f <= 0 || f > n) continue;
        ++childCount[static_cast<std::size_t>(f)];
        if (firstChild[static_cast<std::size_t>(f)] == 0)
            firstChild[static_cast<std::size_t>(f)] = r;
        else
            nextSibling[static_cast<std::size_t>(lastChild[static_cast<std::size_t>(f)])] = r;
        lastChild[static_cast<std::size_t>(f)] = r;
    }
    std::string dbi = I32(0);
    std::string dbr = "K"; // position 1 is never a record: 0 means none
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> mainKeys;
    for (std::int32_t r = 1; r <= n; ++r) {
        const ArchiveRecord& rec = m_records[static_cast<std::size_t>(r - 1)];
        char key[16];
        std::snprintf(key, sizeof key, "R%08d", r);
        mainKeys.push_back({key, {r}});
        if (rec.deleted) {
            dbi += I32(0);
            continue;
        }
        dbi += I32(static_cast<std::int32_t>(dbr.size()) + 1);
        dbr += I16(static_cast<std::int16_t>(rec.tags.size()));
        for (const auto& [tag, text] : rec.tags) {
            std::string stored = rec.rawTexts ? text : win::CharToOem(text);
            dbr += I16(static_cast<std::int16_t>(tag)) +
                   I16(static_cast<std::int16_t>(stored.size())) + stored;
        }
        auto u = static_cast<std::size_t>(r);
        dbr += I32(rec.father) + I16(static_cast<std::int16_t>(childCount[u])) +
               I32(firstChild[u]) + I32(0) +
               I32(rec.nextSibling >= 0 ? rec.nextSibling : nextSibling[u]);
    }
    WriteAll(base + ".DBI", dbi);
    WriteAll(base + ".DBR", dbr);
    WriteAll(base + ".FLR", KeyTable());
    WritePair(base, 0, m_keyFlags, mainKeys);

    std::string dbg;
    if (m_holdingsFields != 4)
        dbg += std::string{'\0', static_cast<char>(m_holdingsFields)};
    else
        dbg += "\x01"; // any first byte but 0: four fields, no header
    std::map<std::string, std::vector<std::int32_t>> byRecord;
    for (const auto& [id, fields] : m_holdings) {
        byRecord[win::CharToOem(id)].push_back(static_cast<std::int32_t>(dbg.size()) + 1);
        for (int f = 0; f < m_holdingsFields; ++f) {
            std::string text = f < static_cast<int>(fields.size())
                                   ? win::CharToOem(fields[static_cast<std::size_t>(f)])
                                   : "";
            dbg += I16(static_cast<std::int16_t>(text.size())) + text;
        }
    }
    WriteAll(base + ".DBG", dbg);
    WritePair(base, 996, m_keyFlags, {byRecord.begin(), byRecord.end()});
    for (const auto& [number, index] : m_indexes) {
        std::vector<std::pair<std::string, std::vector<std::int32_t>>> keys;
        for (const auto& [key, postings] : index.second)
            keys.push_back({win::CharToOem(key), postings});
        WritePair(base, number, index.first, keys);
    }
}

} // namespace kora::test
