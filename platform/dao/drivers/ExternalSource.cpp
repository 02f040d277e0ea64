// Connect texts to drivers, and the file and SQLite helpers they share.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/dao/drivers/DriverSupport.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

namespace dao::drivers {

namespace fs = std::filesystem;

// Equality by the runtime's text comparison, where 0 means equal. Driver names, file extensions
// and field names go through this one rule, so "text;" and "Text;" pick the same driver.
bool SameNoCase(std::string_view a, std::string_view b) {
    return vb::StrComp(a, b, vb::vbTextCompare) == 0;
}

// Both sides pass through ProgramPath before the compare, so callers hand in native file names;
// TextSource converts a table name with AnsiToUtf8 first.
bool SameFileName(std::string_view a, std::string_view b) {
    return win::EqualsNoCase(win::ProgramPath(a), win::ProgramPath(b));
}

namespace {

std::string DriverName(std::string_view connect) {
    // "dBASE IV;x=1" gives "dBASE IV". Without a semicolon find returns npos and substr takes the
    // whole text; a text that starts with ";" gives an empty name.
    const auto semi = connect.find(';');
    return vb::Trim(connect.substr(0, semi));
}

// Statement holder that finalizes on every path.
struct Statement {
    // Starts null because finalizing a null statement does nothing, so a failed prepare needs no
    // special case. Don't copy a Statement: both copies would finalize the same handle.
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// Call this straight after the failing SQLite call, since sqlite3_errmsg reports the connection's
// latest error. The message is UTF-8 and is turned into ANSI like the other error details.
[[noreturn]] void SqliteFailure(sqlite3* db, std::string_view what) {
    Raise(3274, "Recordset", std::string(what) + ": " + vb::Utf8ToAnsi(sqlite3_errmsg(db)));
}

} // namespace

bool IsExternalConnect(std::string_view connect) {
    const std::string name = DriverName(connect);
    // An empty driver name counts as not external, so a connect text that begins with ";" is
    // refused here as well as the empty text.
    return !name.empty() && !SameNoCase(name, "ODBC");
}

std::unique_ptr<ExternalSource> OpenExternal(std::string_view connect, const std::string& path,
                                             bool readOnly) {
    // What follows the first ";" plays no part in the choice; the location comes from `path`. The
    // three FoxPro versions share one flavor, and a workbook is opened without the readOnly flag.
    const std::string name = DriverName(connect);
    if (SameNoCase(name, "dBASE III")) return OpenDbfFolder(path, DbfFlavor::DBase3, readOnly);
    if (SameNoCase(name, "dBASE IV")) return OpenDbfFolder(path, DbfFlavor::DBase4, readOnly);
    if (SameNoCase(name, "FoxPro 2.0") || SameNoCase(name, "FoxPro 2.5") ||
        SameNoCase(name, "FoxPro 2.6"))
        return OpenDbfFolder(path, DbfFlavor::FoxPro, readOnly);
    if (SameNoCase(name, "Text")) return OpenTextFolder(path, readOnly);
    if (SameNoCase(name, "Excel 5.0")) return OpenExcelWorkbook(path);
    // Paradox, Btrieve and anything else have no driver on this platform.
    Raise(3170, "Workspace", std::string(connect));
}

void InsertRows(sqlite3* db, std::string_view sqliteTable, const std::vector<ExternalField>& fields,
                const std::vector<Row>& rows) {
    // Two fields a and b give a column list of both quoted names and "VALUES (?, ?)". Columns are
    // matched by name, but values by position, so each row must hold its cells in the order of
    // `fields`.
    std::string sql = "INSERT INTO " + sql::QuoteName(sqliteTable) + " (";
    std::string marks;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += (i ? ", " : "") + sql::QuoteName(fields[i].name);
        marks += i ? ", ?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    // Autocommit is off while a transaction is open, and SQLite refuses a nested BEGIN. In that
    // case the rows join the caller's transaction, and after a failure the caller decides what
    // becomes of the rows already inserted.
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    try {
        // Declared inside the try block so that the statement is finalized before the COMMIT or
        // ROLLBACK below runs.
        Statement s;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.st, nullptr) != SQLITE_OK)
            SqliteFailure(db, sqliteTable);
        for (const auto& row : rows) {
            for (std::size_t i = 0; i < fields.size(); ++i) {
                // SQLite numbers bind parameters from 1, the fields count from 0.
                const int index = static_cast<int>(i + 1);
                // A row shorter than `fields` is filled up with Null. The conditional yields a
                // temporary Cell, which the reference keeps alive until the end of this iteration.
                const Cell& c = i < row.size() ? row[i] : Cell{};
                switch (c.kind) {
                case Cell::Kind::Null:
                    sqlite3_bind_null(s.st, index);
                    break;
                case Cell::Kind::Integer:
                    sqlite3_bind_int64(s.st, index, c.integer);
                    break;
                case Cell::Kind::Real:
                    sqlite3_bind_double(s.st, index, c.real);
                    break;
                case Cell::Kind::Text:
                    // SQLITE_TRANSIENT makes SQLite copy the bytes. It is needed because `c` is
                    // gone by the time sqlite3_step runs after the loop.
                    sqlite3_bind_text(s.st, index, c.text.data(), static_cast<int>(c.text.size()),
                                      SQLITE_TRANSIENT);
                    break;
                }
            }
            if (sqlite3_step(s.st) != SQLITE_DONE) SqliteFailure(db, sqliteTable);
            // A stepped statement must be reset before it can be bound again. Reset keeps the old
            // bindings, but every parameter is bound anew for the next row, so no value carries
            // over.
            sqlite3_reset(s.st);
        }
    } catch (...) {
        // The exception already holds its own copy of the SQLite message, so the rollback can't
        // overwrite it.
        if (own) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (own) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

std::vector<Row> SelectRows(sqlite3* db, std::string_view sqliteTable,
                            const std::vector<ExternalField>& fields) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < fields.size(); ++i)
        sql += (i ? ", " : "") + sql::QuoteName(fields[i].name);
    // Rowid order gives the rows back in the order InsertRows added them, as long as rowids rise
    // with insertion, so loading and saving doesn't shuffle a file.
    sql += " FROM " + sql::QuoteName(sqliteTable) + " ORDER BY rowid";
    Statement s;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.st, nullptr) != SQLITE_OK)
        SqliteFailure(db, sqliteTable);
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(s.st)) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
            // The choice follows the type of the stored value, not the column's declared type,
            // because SQLite may hold different types in one column.
            switch (sqlite3_column_type(s.st, i)) {
            case SQLITE_NULL:
                row.push_back(Cell{});
                break;
            case SQLITE_INTEGER:
                row.push_back(Cell::Int(sqlite3_column_int64(s.st, i)));
                break;
            case SQLITE_FLOAT:
                row.push_back(Cell::Real(sqlite3_column_double(s.st, i)));
                break;
            default: {
                // Fetch the text before asking for its byte count: sqlite3_column_text may convert
                // the value, and the count must describe the converted form.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.st, i));
                row.push_back(Cell::Text(std::string(text, sqlite3_column_bytes(s.st, i))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    // The loop ends on any code but SQLITE_ROW. Without this check an error halfway would pass for
    // the end of the table, and SaveFrom would write a shortened file.
    if (rc != SQLITE_DONE) SqliteFailure(db, sqliteTable);
    return rows;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Raise(3024, "Database", win::ProgramPath(path));
    // An empty file sets the fail bit on `buffer`, not on `in`, so it comes back as an empty
    // string without an error.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) Raise(3024, "Database", win::ProgramPath(path));
    return buffer.str();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const fs::path target(path);
    // The temporary file lies in the target's own folder because rename can't cross file systems.
    // For CLIENTI.TXT the pattern is ".CLIENTI.TXT.XXXXXX"; mkstemp fills in the X's in place, so
    // `pattern` then holds the real name.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) Raise(3027, "Database", win::ProgramPath(path));
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop goes on from `done`. An interrupted
        // call is repeated, and a result of 0 counts as failure, which keeps the loop from
        // spinning forever.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs even when `ok` is already false; the other way round a
    // failed write would leak the descriptor.
    ok = (::close(fd) == 0) && ok;
    if (ok) {
        // Keep the permissions of the file being replaced.
        std::error_code ec;
        // mkstemp creates the file for its owner alone, so without this step a replaced table
        // would become unreadable to other users. A failure to set permissions doesn't stop the
        // save.
        const auto status = fs::status(target, ec);
        if (!ec && fs::exists(status))
            fs::permissions(pattern, status.permissions(), ec);
        else
            fs::permissions(pattern,
                            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read,
                            ec);
        ok = ::rename(pattern.c_str(), path.c_str()) == 0;
    }
    // Until the rename succeeds the old file is untouched, so cleaning up means removing the
    // temporary one.
    if (!ok) {
        ::unlink(pattern.c_str());
        Raise(3027, "Database", win::ProgramPath(path));
    }
}

std::string FindInFolder(const std::string& folder, std::string_view name) {
    // A table name never reaches outside its folder.
    if (name.empty() || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name == "." || name == "..")
        return {};
    std::error_code ec;
    // An exact match wins over names that differ in case. Otherwise the folder is scanned and the
    // name is returned as spelled on disk; an empty result means not found.
    if (fs::exists(fs::path(folder) / std::string(name), ec)) return std::string(name);
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (SameFileName(entry.path().filename().string(), name))
            return entry.path().filename().string();
    return {};
}

std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting gives Tables a steady order and makes the first
    // match in TextSource::FileOf predictable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace dao::drivers
