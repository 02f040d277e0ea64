#pragma once
// Dump layout 3.0: a ".DAT" of records, 98 lines each (line k = tag k), and
// a ".NRE" of holdings lines of quoted values, both OEM text with CR LF line
// ends. Writers compose whole records and lines; the readers load them into
// the tag buffers or into work lists for the mapping onto masks.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "maintenance/formats/ArchiveReaders.h"

namespace kora {

inline constexpr int DatRecordLines = 98;

// A value as a dump line holds it: OEM, with every CR and every LF removed,
// so that no value can break the 98-line framing of a record.
std::string DumpLineValue(const std::string& ansi);

// The 98 lines of a record; lineValue(k) gives the program text of line k.
std::string FormatDatRecord(const std::function<std::string(int line)>& lineValue);
// The record in the record tag buffer, occurrence 1 of each tag.
std::string FormatDatRecordFromTags();
// One holdings line; "" when there are no values.
std::string FormatNreLine(const std::vector<std::string>& values);
// The holdings record in the holdings tag buffer, slots 1 to the top.
std::string FormatNreLineFromTags();

// Reads a text file line by line, keeping the byte offset of the next line.
// A line ends with LF; a CR before it is dropped.
class DumpLineReader {
public:
    bool Open(const std::string& path);
    static DumpLineReader FromBytes(std::string bytes);
    // Moves to a byte offset (0-based).
    void Seek(std::int64_t offset);
    std::int64_t Offset() const { return m_offset; }
    std::int64_t Size() const { return m_file.Size(); }
    bool AtEnd() const { return m_offset >= m_file.Size(); }
    // False at the end of the file.
    bool ReadLine(std::string& line);

private:
    ArchiveFile m_file;
    std::int64_t m_offset = 0;
};

// One record of 98 lines into the record tag buffer (slots 0 to 98) or a
// work list (1 to 98). A file that ends before the 98th line is reported
// under "LoadDat" and gives -1.
std::int16_t LoadDat(DumpLineReader& file);
std::int16_t LoadDatWorkList(DumpLineReader& file, TagWorkList& workList);

// One holdings line. count: the number of values expected, 0 for any; comes
// back as the number read. More values than a non-zero count: -1.
std::int16_t LoadNre(DumpLineReader& file, std::int16_t& count);
std::int16_t LoadNreWorkList(DumpLineReader& file, std::int16_t& count, TagWorkList& workList);

} // namespace kora
