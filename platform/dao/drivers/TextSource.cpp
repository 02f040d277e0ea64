// A folder of delimited text files (.txt, .csv, .tab, .asc) as an external
// database, one table per file; the first line holds the column names;
// files are ANSI (1252) text.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "platform/dao/drivers/DriverSupport.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

namespace dao::drivers {

namespace {

namespace fs = std::filesystem;

// With the leading dot, as fs::path::extension returns it.
const char* const kExtensions[] = {".txt", ".csv", ".tab", ".asc"};

bool IsTextFile(const std::string& file) {
    const std::string ext = fs::path(file).extension().string();
    for (const char* e : kExtensions)
        if (SameNoCase(ext, e)) return true;
    return false;
}

// A file's table is named by its base name, as the program asks for it;
// where two files share a base name, Jet's "NAME#EXT" tells them apart.
std::string TableName(const std::string& file, const std::vector<std::string>& files) {
    const fs::path p(file);
    // The file counts itself, so 1 means its base name is unique. CLIENTI.TXT beside CLIENTI.CSV
    // gives 2, and they become "CLIENTI#TXT" and "CLIENTI#CSV"; FileOf turns such names back into
    // file names.
    int sharing = 0;
    for (const auto& other : files)
        if (SameFileName(fs::path(other).stem().string(), p.stem().string())) ++sharing;
    if (sharing <= 1) return vb::Utf8ToAnsi(p.stem().string());
    // substr(1) drops the dot. It needs a non-empty extension, which holds because Tables passes
    // in files that IsTextFile accepted.
    return vb::Utf8ToAnsi(p.stem().string() + "#" + p.extension().string().substr(1));
}

// The extension alone decides: .tab means tabs, the other three mean commas. Reading and writing
// both ask here, so a saved file keeps its delimiter.
char DelimiterOf(const std::string& file) {
    return SameNoCase(fs::path(file).extension().string(), ".tab") ? '\t' : ',';
}

// Splits delimited text into records of fields; quoted fields may hold the
// delimiter, doubled quotes and line breaks. `quoted` tells which fields
// were written in quotes (they stay text).
struct Parsed {
    // Both lists have the same shape: quoted[r][i] belongs to records[r][i], and endRecord adds to
    // them together.
    std::vector<std::vector<std::string>> records;
    std::vector<std::vector<bool>> quoted;
};

// Runs through the text once, character by character, with `inQuotes` as the state. Inside quotes
// delimiters and line breaks are plain data; outside they close a field or a record.
Parsed Split(std::string_view text, char delimiter) {
    Parsed out;
    std::vector<std::string> record;
    std::vector<bool> quotedRecord;
    std::string field;
    // `any` notes that something was read since the last record ended, so a last line without a
    // line break isn't lost.
    bool inQuotes = false, wasQuoted = false, any = false;
    auto endField = [&] {
        record.push_back(field);
        quotedRecord.push_back(wasQuoted);
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        // Blank lines vanish here, also above the header, so the first record is the first line
        // with content. A line holding just "" stays, because its one field was quoted.
        if (!(record.size() == 1 && record[0].empty() && !quotedRecord[0])) {
            out.records.push_back(record);
            out.quoted.push_back(quotedRecord);
        }
        record.clear();
        quotedRecord.clear();
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" reads as a"b. The extra step of `i` skips
                // the second quote, which would otherwise end the field.
                if (i + 1 < text.size() && text[i + 1] == '"')
                    field += '"', ++i;
                else
                    inQuotes = false;
            } else {
                field += c;
            }
            continue;
        }
        any = true;
        // A quote opens a quoted field just when nothing has been collected yet; in 5"x it is an
        // ordinary character. Carriage returns outside quotes are dropped, so CRLF and LF files
        // read alike.
        if (c == '"' && field.empty())
            inQuotes = wasQuoted = true;
        else if (c == delimiter)
            endField();
        else if (c == '\n')
            endRecord();
        else if (c == '\r')
            continue;
        else if (c == '\x1A' && i + 1 == text.size())
            continue;
        else
            field += c;
    }
    // Ends the last record when the text has no final line break. A closing 0x1A after a line
    // break also gets here, but it yields a single empty field, which endRecord throws away.
    if (any || !field.empty() || !record.empty()) endRecord();
    return out;
}

struct TextTable {
    // Every row ParseText builds has exactly one cell per field, in the same order.
    std::vector<ExternalField> fields;
    std::vector<Row> rows;
};

bool IsWhole(std::string_view s, long long& value) {
    // Eleven characters hold the longest 32-bit value, -2147483648, and keep std::stoll from
    // overflowing. 3000000000 passes this test but fails the range check below, so it isn't a
    // Long.
    if (s.empty() || s.size() > 11) return false;
    std::size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i == s.size()) return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    value = std::stoll(std::string(s));
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Works in two passes: the first settles each column's type from all its values, the second builds
// the cells. One late value can change the type, so no cell can be made earlier.
TextTable ParseText(std::string_view bytes, char delimiter) {
    const Parsed p = Split(bytes, delimiter);
    TextTable t;
    if (p.records.empty()) return t;
    const auto& names = p.records[0];
    for (std::size_t i = 0; i < names.size(); ++i) {
        ExternalField f;
        f.name = vb::Trim(names[i]);
        // A blank heading in the second column becomes "F2", and a second "NOME" there becomes
        // "NOME_2". SQLite columns are matched by these names without regard to case, so they need
        // to differ.
        if (f.name.empty()) f.name = "F" + std::to_string(i + 1);
        for (const auto& other : t.fields)
            if (SameNoCase(other.name, f.name)) f.name += "_" + std::to_string(i + 1);
        t.fields.push_back(f);
    }
    // Column types from the values: whole numbers, numbers, else text.
    const std::size_t n = t.fields.size();
    // A type can just widen, from 4 to 7 to 10. A column with 12, then a number that isn't whole,
    // then a word ends as Text; once it is 10 no later value narrows it.
    std::vector<int> kind(n, 4); // 4 Long, 7 Double, 10 Text
    std::vector<std::size_t> longest(n, 0);
    for (std::size_t r = 1; r < p.records.size(); ++r) {
        // Values beyond the header's columns are ignored; missing ones become Null in the second
        // pass.
        for (std::size_t i = 0; i < n && i < p.records[r].size(); ++i) {
            const std::string& v = p.records[r][i];
            longest[i] = std::max(longest[i], v.size());
            // Empty values leave the type alone, even quoted ones, so gaps don't turn a number
            // column into text.
            if (v.empty()) continue;
            long long whole = 0;
            double real = 0;
            // Quotes mark text whatever they hold, so "00123" in quotes keeps its zeros. WriteText
            // relies on this when it quotes each text value.
            if (p.quoted[r][i])
                kind[i] = 10;
            else if (kind[i] == 4 && !IsWhole(v, whole))
                kind[i] = vb::ParseNumber(v, real) ? 7 : 10;
            else if (kind[i] == 7 && !vb::ParseNumber(v, real))
                kind[i] = 10;
        }
    }
    bool anyRow = p.records.size() > 1;
    for (std::size_t i = 0; i < n; ++i) {
        // A file with just a header gives no values to judge by, so its columns become Text of
        // size 255.
        t.fields[i].type = anyRow ? kind[i] : 10;
        t.fields[i].size = t.fields[i].type == 10 ? 255 : (t.fields[i].type == 4 ? 4 : 8);
        // Text longer than 255 characters turns the column into a Memo, which carries size 0. The
        // file is still in ANSI here, so bytes and characters count the same.
        if (t.fields[i].type == 10 && longest[i] > 255) t.fields[i].type = 12, t.fields[i].size = 0;
    }
    for (std::size_t r = 1; r < p.records.size(); ++r) {
        Row row;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string v = i < p.records[r].size() ? p.records[r][i] : std::string();
            // An empty field becomes Null, with or without quotes.
            if (v.empty()) {
                row.push_back(Cell{});
            } else if (t.fields[i].type == 4) {
                long long whole = 0;
                // The result needs no check: the column would not still be Long if any of its
                // values had failed this test in the first pass. The same holds for ParseNumber
                // below.
                IsWhole(v, whole);
                row.push_back(Cell::Int(whole));
            } else if (t.fields[i].type == 7) {
                double real = 0;
                vb::ParseNumber(v, real);
                row.push_back(Cell::Real(real));
            } else {
                // Cells hold UTF-8 while the file is ANSI; WriteText converts the other way. Field
                // names stay in ANSI.
                row.push_back(Cell::Text(vb::AnsiToUtf8(v)));
            }
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

// The reverse of what Split does: 5" is written as "5""" and reads back as 5".
std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string WriteText(const std::vector<ExternalField>& fields, const std::vector<Row>& rows,
                      char delimiter) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i)
        out += (i ? std::string(1, delimiter) : "") + Quote(fields[i].name);
    // The header is written even when there are no rows; it is all that CreateTable puts into a
    // new file.
    out += "\r\n";
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out += delimiter;
            // Null, or a cell missing from a short row, leaves nothing between the delimiters.
            // Numbers go out bare and text in quotes, which is how ParseText tells them apart on
            // the next read.
            const Cell& c = i < row.size() ? row[i] : Cell{};
            switch (c.kind) {
            case Cell::Kind::Null:
                break;
            case Cell::Kind::Integer:
                out += std::to_string(c.integer);
                break;
            case Cell::Kind::Real: {
                // Whole values are written without point or exponent, 3.0 as 3. The limit keeps
                // the cast within long long; other values get 15 significant digits, so 0.1 + 0.2
                // is written as 0.3.
                if (c.real == std::floor(c.real) && std::fabs(c.real) < 1e15) {
                    out += std::to_string(static_cast<long long>(c.real));
                } else {
                    char buffer[64];
                    std::snprintf(buffer, sizeof buffer, "%.15g", c.real);
                    out += buffer;
                }
                break;
            }
            case Cell::Kind::Text:
                out += Quote(vb::Utf8ToAnsi(c.text));
                break;
            }
        }
        out += "\r\n";
    }
    return out;
}

// Keeps just the folder and the read-only flag and caches no tables. Each call reads the files
// again, so it works with what is on disk at that moment. Table names arrive as program text and
// go through FileOf before a file is touched.
class TextSource : public ExternalSource {
public:
    TextSource(std::string folder, bool readOnly)
        : m_folder(std::move(folder)), m_readOnly(readOnly) {}

    bool ReadOnly() const override { return m_readOnly; }

    std::vector<ExternalTable> Tables() const override {
        std::vector<ExternalTable> tables;
        std::vector<std::string> files;
        // The list is filtered before any naming, because TableName must see all the text files to
        // find shared base names.
        for (const auto& file : FolderFiles(m_folder))
            if (IsTextFile(file)) files.push_back(file);
        for (const auto& file : files) {
            ExternalTable t;
            t.name = TableName(file, files);
            // The whole file is parsed even though just its fields are kept, since column types
            // depend on every value.
            t.fields = ParseText(ReadWholeFile(Path(file)), DelimiterOf(file)).fields;
            tables.push_back(std::move(t));
        }
        return tables;
    }

    void LoadInto(sqlite3* db, std::string_view table, std::string_view sqliteTable) override {
        const std::string file = FileOf(table, false);
        const TextTable t = ParseText(ReadWholeFile(Path(file)), DelimiterOf(file));
        InsertRows(db, sqliteTable, t.fields, t.rows);
    }

    void SaveFrom(sqlite3* db, std::string_view table, std::string_view sqliteTable) override {
        if (m_readOnly) Raise(3027, "Database", table);
        const std::string file = FileOf(table, false);
        // The file is read once more for its column names and their order, which the new file
        // keeps. The SQLite table needs a column for each of them; if the select fails, the old
        // file is still in place.
        const TextTable current = ParseText(ReadWholeFile(Path(file)), DelimiterOf(file));
        const auto rows = SelectRows(db, sqliteTable, current.fields);
        WriteFileAtomically(Path(file), WriteText(current.fields, rows, DelimiterOf(file)));
    }

    void CreateTable(std::string_view table, const std::vector<ExternalField>& fields) override {
        if (m_readOnly) Raise(3027, "Database", table);
        if (fields.empty()) Raise(3259, "Field", table);
        const std::string file = FileOf(table, true);
        // The check ignores case but includes the extension: an existing clienti.txt blocks
        // "CLIENTI", while CLIENTI.CSV doesn't.
        if (!FindInFolder(m_folder, file).empty()) Raise(3010, "Database", table);
        // Just the field names reach the file. Types and sizes aren't stored, so the columns read
        // back as Text until rows are saved.
        WriteFileAtomically(Path(file), WriteText(fields, {}, DelimiterOf(file)));
    }

private:
    std::string Path(const std::string& file) const { return (fs::path(m_folder) / file).string(); }

    // "CLIENTI#TXT", "CLIENTI.TXT" or the base name "CLIENTI" to the file's name.
    std::string FileOf(std::string_view table, bool creating) const {
        std::string name = vb::AnsiToUtf8(table);
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
            name == "..")
            Raise(3125, "Database", table);
        // The last "#" stands for the dot: "A#B#CSV" means A#B.CSV.
        const auto hash = name.rfind('#');
        if (hash != std::string::npos) name[hash] = '.';
        if (!IsTextFile(name)) {
            // "CLIENTI#DBF" asks for an extension this driver doesn't handle and is refused. A dot
            // typed as such may belong to the base name, so "ORDINI.98" goes on and is created as
            // ORDINI.98.txt.
            if (!fs::path(name).extension().empty() && hash != std::string::npos)
                Raise(3125, "Database", table);
            if (!creating) {
                // A bare base name takes the first match in sorted order, so CLIENTI.CSV comes
                // before CLIENTI.TXT.
                for (const auto& file : FolderFiles(m_folder))
                    if (IsTextFile(file) && SameFileName(fs::path(file).stem().string(), name))
                        return file;
                Raise(3078, "Database", table);
            }
            name += ".txt";
        }
        // A new table's name is returned without a look at the disk; CreateTable makes that check
        // itself.
        if (creating) return name;
        // Gives the spelling found on disk, which Path needs where file names are case-sensitive.
        const std::string found = FindInFolder(m_folder, name);
        if (found.empty()) Raise(3078, "Database", table);
        return found;
    }

    // Native path as resolved by OpenTextFolder, not the program's spelling.
    std::string m_folder;
    bool m_readOnly;
};

} // namespace

std::unique_ptr<ExternalSource> OpenTextFolder(const std::string& folder, bool readOnly) {
    // The folder is looked up without regard to case, and an empty result means there is none. The
    // error names the folder as the caller wrote it.
    const std::string native = win::ResolvePathNoCase(folder);
    std::error_code ec;
    if (native.empty() || !fs::is_directory(native, ec)) Raise(3044, "Workspace", folder);
    return std::make_unique<TextSource>(native, readOnly);
}

} // namespace dao::drivers
