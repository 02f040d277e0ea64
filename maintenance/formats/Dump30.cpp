/*
 * Converts records and holdings to dump text and back. The writers build strings in memory and
 * leave the file output to their caller. The readers pull lines through DumpLineReader, which
 * keeps its own byte offset, so a second load on the same reader goes on where the first one
 * stopped. Both record and holdings loads exist in two forms, one that fills a shared tag buffer
 * and one that fills the caller's work list. Errors raised while a line is read or split are
 * caught in the load, shown, and returned as -1.
 */
#include "maintenance/formats/Dump30.h"

#include <algorithm>

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/TextKeys.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/CodePage.h"

namespace kora {

namespace {

constexpr const char* LineEnd = "\r\n";

void ReportLoad(const char* where) {
    ErrSaveCurrent(std::string(where));
    ShowError(true);
}

// The steps run in this order: the DisplayMasked call for lines with a backslash, the change from
// OEM, then the removal of asterisks. A line that holds just "*" therefore loads as an empty
// value.
std::string DatLineText(std::string line) {
    if (line.find('\\') != std::string::npos) DisplayMasked(line);
    line = win::OemToChar(line);
    line.erase(std::remove(line.begin(), line.end(), '*'), line.end());
    return line;
}

// The values of a holdings line, split on the quote-comma-quote separator.
std::vector<std::string> SplitNre(const std::string& line) {
    std::vector<std::string> values;
    // Text before the first quote is ignored, and a line without a quote gives no values.
    std::size_t quote = line.find('"');
    if (quote == std::string::npos) return values;
    std::string rest = line.substr(quote);
    while (!rest.empty()) {
        std::size_t separator = rest.find("\",\"");
        std::string taken = separator == std::string::npos ? rest : rest.substr(0, separator);
        taken.erase(0, 1); // the opening quote
        if (separator == std::string::npos && !taken.empty() && taken.back() == '"')
            taken.pop_back();
        values.push_back(vb::Trim(win::OemToChar(taken)));
        if (separator == std::string::npos) break;
        // Drops the closing quote and the comma but keeps the next opening quote, so that each
        // round starts on a quote. For "a","b" the separator is at 2; erasing 4 characters leaves
        // "b" with both its quotes.
        rest.erase(0, separator + 2);
    }
    return values;
}

// False means too many values and nothing else; the end of the file raises 62 instead. With count
// 3, four values fail and two pass; a count of 0 or less accepts any number. An empty line sets
// empty and leaves values as they were.
bool ReadNreValues(DumpLineReader& file, std::int16_t& count, std::vector<std::string>& values,
                   bool& empty) {
    std::string line;
    if (!file.ReadLine(line)) vb::Raise(62);
    empty = line.empty();
    if (empty) return true;
    values = SplitNre(line);
    if (count > 0 && static_cast<int>(values.size()) > count) return false;
    return true;
}

} // namespace

std::string DumpLineValue(const std::string& ansi) {
    std::string oem = win::CharToOem(ansi);
    // Done after the conversion, so the test runs on the very bytes that go into the dump.
    oem.erase(std::remove_if(oem.begin(), oem.end(), [](char c) { return c == '\r' || c == '\n'; }),
              oem.end());
    return oem;
}

std::string FormatDatRecord(const std::function<std::string(int line)>& lineValue) {
    std::string out;
    // An empty value still gets its line, because a value's tag is known only from its position in
    // the record.
    for (int k = 1; k <= DatRecordLines; ++k) {
        out += DumpLineValue(lineValue(k));
        out += LineEnd;
    }
    return out;
}

std::string FormatDatRecordFromTags() {
    return FormatDatRecord([](int k) { return GetTagText(k); });
}

std::string FormatNreLine(const std::vector<std::string>& values) {
    if (values.empty()) return {};
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string value = values[i];
        // The line format has no escape for a quote, so quotes inside a value are dropped: a"b is
        // written as "ab".
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        if (i > 0) line += ',';
        line += '"' + value + '"';
    }
    // The line end is added after DumpLineValue, which would strip it.
    return DumpLineValue(line) + LineEnd;
}

std::string FormatNreLineFromTags() {
    std::vector<std::string> values;
    for (int slot = 1; slot <= PosseTags().Top(); ++slot)
        values.push_back(GetPosseTagText(slot));
    return FormatNreLine(values);
}

bool DumpLineReader::Open(const std::string& path) {
    m_offset = 0;
    return m_file.Open(path);
}

DumpLineReader DumpLineReader::FromBytes(std::string bytes) {
    DumpLineReader reader;
    reader.m_file = ArchiveFile::FromBytes(std::move(bytes));
    return reader;
}

void DumpLineReader::Seek(std::int64_t offset) {
    // A negative offset becomes 0. One past the end is kept, and the next ReadLine then returns
    // false.
    m_offset = std::max<std::int64_t>(offset, 0);
}

// Raises 52 when no file is open. A last line without LF is still returned. For "ab", CR, LF, "cd"
// the first call gives "ab" and offset 4, the second "cd" and offset 6, the third false.
bool DumpLineReader::ReadLine(std::string& line) {
    line.clear();
    if (!m_file.IsOpen()) vb::Raise(52);
    if (AtEnd()) return false;
    // One seek is enough for the whole line, since ReadByte and m_offset then move on together.
    m_file.Seek(m_offset);
    while (m_offset < m_file.Size()) {
        char c = static_cast<char>(m_file.ReadByte());
        ++m_offset;
        if (c == '\n') break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::int16_t LoadDat(DumpLineReader& file) {
    TagBuffer& tags = RecordTags();
    tags.Reset(DatRecordLines);
    try {
        std::string line;
        for (int k = 1; k <= DatRecordLines; ++k) {
            // The raise lands in the catch below, so a short record ends as -1 and not as an
            // exception. Slots filled before it keep their new values.
            if (!file.ReadLine(line)) vb::Raise(62);
            tags.Slots()[static_cast<std::size_t>(k)] = std::vector<std::string>{DatLineText(line)};
        }
        return 0;
    } catch (...) {
        ReportLoad("LoadDat");
        return -1;
    }
}

std::int16_t LoadDatWorkList(DumpLineReader& file, TagWorkList& workList) {
    // Index 0 is an unused blank, so that the index of an entry equals its tag number.
    workList.assign(DatRecordLines + 1, std::string());
    try {
        std::string line;
        for (int k = 1; k <= DatRecordLines; ++k) {
            if (!file.ReadLine(line)) vb::Raise(62);
            workList[static_cast<std::size_t>(k)] = DatLineText(line);
        }
        return 0;
    } catch (...) {
        ReportLoad("LoadDat");
        return -1;
    }
}

std::int16_t LoadNre(DumpLineReader& file, std::int16_t& count) {
    // The buffer is reset before the line is read, so an empty or failing line leaves none of the
    // previous holdings record's values in use.
    PosseTags().Reset(std::max<int>(count, 0));
    try {
        std::vector<std::string> values;
        bool empty = false;
        if (!ReadNreValues(file, count, values, empty)) {
            ShowMessage("Troppi valori nella riga del posseduto", 16);
            return -1;
        }
        // An empty line is a success without values; count keeps what the caller passed.
        if (empty) return 0;
        for (std::size_t i = 0; i < values.size(); ++i)
            SetPosseTag(TagText(static_cast<int>(i) + 1), values[i]);
        count = static_cast<std::int16_t>(values.size());
        return 0;
    } catch (...) {
        ErrSaveCurrent();
        ShowError(true);
        return -1;
    }
}

std::int16_t LoadNreWorkList(DumpLineReader& file, std::int16_t& count, TagWorkList& workList) {
    // The blank at index 0 makes the first value land at index 1. After an empty line it is the
    // sole entry.
    workList.assign(1, std::string());
    try {
        std::vector<std::string> values;
        bool empty = false;
        if (!ReadNreValues(file, count, values, empty)) {
            ShowMessage("Troppi valori nella riga del posseduto", 16);
            return -1;
        }
        if (empty) return 0;
        workList.insert(workList.end(), values.begin(), values.end());
        count = static_cast<std::int16_t>(values.size());
        return 0;
    } catch (...) {
        ErrSaveCurrent();
        ShowError(true);
        return -1;
    }
}

} // namespace kora
