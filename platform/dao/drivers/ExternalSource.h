#pragma once
// Installable drivers: databases that are folders of dBase/FoxPro files or
// delimited text files, or the sheets of an Excel 5 workbook. The object
// model opens one by loading its tables into SQLite tables, and writes the
// changed ones back through SaveFrom.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace dao::drivers {

struct ExternalField {
    std::string name; // program (1252) text
    int type = 10;    // DAO type number: 1 Boolean, 4 Long, 7 Double, 8 Date, 10 Text, 12 Memo, ...
    int size = 0;     // characters for Text, bytes otherwise
    int decimals = 0; // numeric fields of DBF files
};

struct ExternalTable {
    std::string name; // table name as Jet shows it (DBF: the file name without extension)
    std::vector<ExternalField> fields;
};

class ExternalSource {
public:
    virtual ~ExternalSource() = default;

    virtual bool ReadOnly() const = 0;
    virtual std::vector<ExternalTable> Tables() const = 0;

    // Inserts the table's rows into an existing SQLite table that has a
    // column of the same name for every field (values as the layer stores
    // them: UTF-8 text, -1/0 Booleans, OLE date numbers). Rows deleted in
    // the file are left out.
    virtual void LoadInto(sqlite3* db, std::string_view table, std::string_view sqliteTable) = 0;

    // Replaces the table's file with the rows of the SQLite table, in rowid
    // order; the file is written aside and renamed, never half-written.
    // Raises 3027 when the source is read-only.
    virtual void SaveFrom(sqlite3* db, std::string_view table, std::string_view sqliteTable) = 0;

    // Creates an empty table file with these fields (3027 when read-only,
    // 3010 when the table exists).
    virtual void CreateTable(std::string_view table, const std::vector<ExternalField>& fields) = 0;
};

// True when a connect text names an installable driver (known or not):
// anything but the empty text or "ODBC;...".
bool IsExternalConnect(std::string_view connect);

// Opens the source of a connect text ("dBASE III;", "dBASE IV;", "FoxPro 2.0;",
// "FoxPro 2.5;", "FoxPro 2.6;", "Text;", "Excel 5.0;"; the driver name is the
// text up to the first ";", compared without regard to case). `path` is the
// folder (DBF, Text) or the workbook file (Excel). Paradox, Btrieve and every
// unknown driver raise 3170; a missing folder or file raises 3044/3024.
std::unique_ptr<ExternalSource> OpenExternal(std::string_view connect, const std::string& path,
                                             bool readOnly);

} // namespace dao::drivers
