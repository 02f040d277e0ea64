/*
 * Collects records, holdings and index keys in memory and lays them out as a set of binary files
 * sharing one base name; nothing reaches the disk before Write. Positions stored in the files are
 * 1-based and come from the length of the string being built, so each is noted before its entry is
 * appended. Each index goes through WritePair, which sorts by the form FormatKey gives but stores
 * the key text itself. Write works out the child and sibling links afresh on each call and changes
 * no member.
 */
#include "support/ArchiveWriter.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/win/CodePage.h"

namespace kora::test {

// The cast to unsigned keeps the sign bit from spreading in the shift: 258 gives the bytes 02 01,
// and -1 gives FF FF.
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
    // Text mode could expand a 0A byte on Windows and shift every position after it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

} // namespace

// The number is the count after appending. A father may name a record added later, since links are
// resolved only in Write.
std::int32_t ArchiveWriter::AddRecord(ArchiveRecord record) {
    m_records.push_back(std::move(record));
    return static_cast<std::int32_t>(m_records.size());
}

void ArchiveWriter::AddHoldings(const std::string& recordId, std::vector<std::string> fields) {
    m_holdings.emplace_back(recordId, std::move(fields));
}

// A second call with the same number replaces the earlier index. These pairs are written last, so
// number 0 or 996 overwrites the pair Write makes by itself.
void ArchiveWriter::AddIndex(int number, std::int16_t flags,
                             std::map<std::string, std::vector<std::int32_t>> keys) {
    m_indexes[number] = {flags, std::move(keys)};
}

std::string ArchiveWriter::KeyTable() {
    std::string table(256, ' ');
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<char>(c);
    // FormatKey drops characters that the table maps to 0; with a space here it drops none.
    table[0] = ' ';
    return table;
}

namespace {

// The index order of the archive format, computed here on its own: sort-only
// groups out, then the sort-key steps of the flag word. Fixtures must not be
// sorted by the routine the readers use, or a fault of it would go unseen.
std::string WithoutSortOnlyGroups(const std::string& key) {
    std::string out;
    std::size_t at = 0;
    while (at < key.size()) {
        std::size_t open = key.find("\\\\", at);
        if (open == std::string::npos) break;
        std::size_t close = key.find('\\', open + 2);
        // A closing backslash followed by another opens a group of its own.
        while (close != std::string::npos && close + 1 < key.size() && key[close + 1] == '\\') {
            open = close;
            close = key.find('\\', open + 2);
        }
        if (close == std::string::npos) break;
        out += key.substr(at, open - at);
        at = close + 1;
    }
    return out + key.substr(at);
}

// Every masked segment "\display\sort\" in its sort form, from the start again each time.
std::string MaskSortForm(std::string text) {
    for (;;) {
        std::size_t a = text.find('\\');
        if (a == std::string::npos) return text;
        std::size_t b = text.find('\\', a + 1);
        if (b == std::string::npos) return text;
        std::size_t c = text.find('\\', b + 1);
        if (c == std::string::npos) return text;
        text = text.substr(0, a) + text.substr(b + 1, c - b - 1) + text.substr(c + 1);
    }
}

std::string FormatKey(const std::string& stored, std::int16_t flags, const std::string& table) {
    if (flags & ~0x67) throw std::invalid_argument("key flags the test writer does not know");
    std::string key = WithoutSortOnlyGroups(stored);
    // Measured before masks are resolved, so a mask that shortens the key does not shrink the
    // limit for padding below.
    const std::size_t room = std::min<std::size_t>(512, key.size() + 256);
    if (flags & 0x20) key = MaskSortForm(key);
    // Only the letters of ASCII change case; accented letters keep theirs.
    if (flags & 0x02)
        for (char& ch : key)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    // Runs after the upper-case step, so lower case wins when both flags are set.
    if (flags & 0x01)
        for (char& ch : key)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // Without 0x04 neither the table nor the number padding applies; 0x40 matters only together
    // with it.
    if (!(flags & 0x04)) return key;
    std::string translated;
    for (char ch : key) {
        char to = table[static_cast<unsigned char>(ch)];
        if (to != '\0') translated += to;
    }
    if (flags & 0x40) return translated;
    // Numbers of 1 to 11 digits right-aligned in 12 places; a 0 never starts one.
    std::string padded;
    std::size_t p = 0;
    while (p < translated.size()) {
        if (translated[p] < '1' || translated[p] > '9') {
            padded += translated[p++];
            continue;
        }
        std::size_t end = p;
        while (end < translated.size() && translated[end] >= '0' && translated[end] <= '9')
            ++end;
        // A12 becomes A, ten spaces and 12, and so sorts after A9 with its eleven spaces. A run of
        // 12 or more digits, or padding that would pass room, leaves the whole rest of the key
        // unpadded, later numbers included.
        if (end - p >= 12 || padded.size() + (translated.size() - p) + 12 - (end - p) > room)
            return padded + translated.substr(p);
        padded += std::string(12 - (end - p), ' ') + translated.substr(p, end - p);
        p = end;
    }
    return padded;
}

// One index pair from keys given as stored OEM texts.
void WritePair(const std::string& base, int number, std::int16_t flags,
               const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& storedKeys) {
    std::string table = ArchiveWriter::KeyTable();
    std::vector<std::pair<std::string, std::size_t>> order;
    for (std::size_t i = 0; i < storedKeys.size(); ++i)
        order.emplace_back(FormatKey(storedKeys[i].first, flags, table), i);
    // Equal sort forms fall back to the index in the pair, so such keys keep the order given.
    // Bytes compare as unsigned, which puts those above 127 after ASCII.
    std::stable_sort(order.begin(), order.end());
    std::string l;
    std::string i = I32(static_cast<std::int32_t>(order.size())) + I16(flags);
    for (const auto& [key, index] : order) {
        // An entry for AB with one posting takes 2 + 2 + 4 + 4 = 12 bytes, so after a first entry
        // at position 1 the next is at 13.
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
        // A father outside 1..n gets no links, but its number is still written with the record.
        if (f <= 0 || f > n) continue;
        ++childCount[static_cast<std::size_t>(f)];
        if (firstChild[static_cast<std::size_t>(f)] == 0)
            firstChild[static_cast<std::size_t>(f)] = r;
        else
            nextSibling[static_cast<std::size_t>(lastChild[static_cast<std::size_t>(f)])] = r;
        // With records 2 and 3 under father 1, firstChild[1] is 2, nextSibling[2] is 3 and
        // childCount[1] is 2.
        lastChild[static_cast<std::size_t>(f)] = r;
    }
    // This leading entry puts the entry of record r at byte offset 4 * r.
    std::string dbi = I32(0);
    std::string dbr = "K"; // position 1 is never a record: 0 means none
    std::vector<std::pair<std::string, std::vector<std::int32_t>>> mainKeys;
    for (std::int32_t r = 1; r <= n; ++r) {
        const ArchiveRecord& rec = m_records[static_cast<std::size_t>(r - 1)];
        char key[16];
        std::snprintf(key, sizeof key, "R%08d", r);
        mainKeys.push_back({key, {r}});
        // A deleted record keeps its number and its key in pair 000, but gets no bytes in .DBR.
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
        // The default nextSibling of -1 takes the computed link; 0 or more replaces it, so 0 cuts
        // the chain here.
        dbr += I32(rec.father) + I16(static_cast<std::int16_t>(childCount[u])) +
               I32(firstChild[u]) + I32(0) +
               I32(rec.nextSibling >= 0 ? rec.nextSibling : nextSibling[u]);
    }
    WriteAll(base + ".DBI", dbi);
    WriteAll(base + ".DBR", dbr);
    WriteAll(base + ".FLR", KeyTable());
    WritePair(base, 0, m_keyFlags, mainKeys);

    std::string dbg;
    // The header takes two bytes or one, so the first holding is at position 3 or 2.
    if (m_holdingsFields != 4)
        dbg += std::string{'\0', static_cast<char>(m_holdingsFields)};
    else
        dbg += "\x01"; // any first byte but 0: four fields, no header
    std::map<std::string, std::vector<std::int32_t>> byRecord;
    for (const auto& [id, fields] : m_holdings) {
        // Several holdings of one record gather as postings under a single key, in the order
        // added.
        byRecord[win::CharToOem(id)].push_back(static_cast<std::int32_t>(dbg.size()) + 1);
        for (int f = 0; f < m_holdingsFields; ++f) {
            // Missing fields become empty texts and surplus ones are left out, so each holding has
            // exactly m_holdingsFields entries.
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
