#pragma once
// Pieces the installable drivers share: files written aside and renamed,
// code pages of DBF files, rows into and out of SQLite tables.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/drivers/ExternalSource.h"
#include "platform/win/CodePage.h"

struct sqlite3;

namespace dao::drivers {

// Code page of text inside an outside file: the pages platform/win has.
enum class CodePage { Ansi1252 = 1252, Oem437 = 437, Oem850 = 850 };

// Bytes of a file in the code page to UTF-8, and back ('?' for characters
// the code page lacks).
inline std::string ToUtf8(std::string_view bytes, CodePage page) {
    return win::CodePageToUtf8(bytes, static_cast<int>(page));
}
inline std::string FromUtf8(std::string_view utf8, CodePage page) {
    return win::Utf8ToCodePage(utf8, static_cast<int>(page));
}

// One value on its way between a file and SQLite.
struct Cell {
    enum class Kind { Null, Integer, Real, Text } kind = Kind::Null;
    long long integer = 0;
    double real = 0;
    std::string text; // UTF-8

    static Cell Int(long long v) {
        Cell c;
        c.kind = Kind::Integer;
        c.integer = v;
        return c;
    }
    static Cell Real(double v) {
        Cell c;
        c.kind = Kind::Real;
        c.real = v;
        return c;
    }
    static Cell Text(std::string v) {
        Cell c;
        c.kind = Kind::Text;
        c.text = std::move(v);
        return c;
    }
};

using Row = std::vector<Cell>;

// Inserts rows into sqliteTable, one column per field name, in one transaction
// of its own unless one is open already.
void InsertRows(sqlite3* db, std::string_view sqliteTable, const std::vector<ExternalField>& fields,
                const std::vector<Row>& rows);
// The rows of sqliteTable in rowid order, the columns named by the fields.
std::vector<Row> SelectRows(sqlite3* db, std::string_view sqliteTable,
                            const std::vector<ExternalField>& fields);

// Inside the drivers, folders and file names are file-system (UTF-8) text;
// table names and error texts are program (1252) text.

// Whole file contents; raises 3024 when it cannot be read.
std::string ReadWholeFile(const std::string& path);
// Writes a file aside (exclusive creation in the same folder), flushes it and
// renames it over path, so that path holds either the old or the new bytes.
void WriteFileAtomically(const std::string& path, std::string_view bytes);
// The entry of folder whose name equals name without regard to case (as
// Windows compares file names); "" when none.
std::string FindInFolder(const std::string& folder, std::string_view name);
// Names of the folder's files, sorted.
std::vector<std::string> FolderFiles(const std::string& folder);
// Two file names (UTF-8) equal without regard to case.
bool SameFileName(std::string_view a, std::string_view b);

bool SameNoCase(std::string_view a, std::string_view b);

enum class DbfFlavor { DBase3, DBase4, FoxPro };

// Folders and the workbook as the program names them (1252, any case).
std::unique_ptr<ExternalSource> OpenDbfFolder(const std::string& folder, DbfFlavor flavor,
                                              bool readOnly);
std::unique_ptr<ExternalSource> OpenTextFolder(const std::string& folder, bool readOnly);
std::unique_ptr<ExternalSource> OpenExcelWorkbook(const std::string& path);

} // namespace dao::drivers
