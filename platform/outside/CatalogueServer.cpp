/*
 * Serves a read-only SQLite catalogue to callers that reach its methods by name. OpenDatabase
 * reads the settings, checks the user and leaves a handle in m_db; Query turns search lines into
 * one SELECT and keeps the record numbers found in m_found; the Move methods shift m_position
 * within them, and FieldValue reads a field of the record there. A database must be open before
 * Query, and a current record must exist before FieldValue. Failures are kept in m_number and
 * m_description, which LastError hands out.
 */
#include "platform/outside/CatalogueServer.h"

#include "platform/outside/CatalogueSecret.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"
#include "platform/win/Folders.h"
#include "platform/win/Profile.h"

#include <cstdio>
#include <sstream>

namespace outside {

namespace {

// A separator at the very end adds no empty part: "a,b," split on a comma gives two parts, not
// three.
std::vector<std::string> SplitOn(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

// Owns one prepared statement for the length of a scope, so early returns still finalize it.
// Copying is barred because two owners would finalize it twice.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        // SQL that does not compile leaves a null statement, which callers test through get();
        // finalizing null does nothing.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// A snapshot of one error: the getters capture copies, so an object already handed out keeps its
// values when a later call clears or replaces the error.
class ErrorObject : public com::DispatchObject {
public:
    ErrorObject(int number, std::string description, std::string source) {
        Define("Number", com::PropertyGet,
               [number](std::vector<vb::Variant*>&) { return vb::Variant(number); });
        Define("Description", com::PropertyGet,
               [description](std::vector<vb::Variant*>&) { return vb::Variant(description); });
        Define("Source", com::PropertyGet,
               [source](std::vector<vb::Variant*>&) { return vb::Variant(source); });
    }
};

// A position past the end, a null pointer and an omitted argument all read as "".
std::string Arg(std::vector<vb::Variant*>& args, std::size_t i) {
    return i < args.size() && args[i] && !args[i]->IsMissing() ? args[i]->ToString()
                                                               : std::string();
}

} // namespace

CatalogueServer::CatalogueServer() {
    Define("OpenDatabase", com::Method, [this](std::vector<vb::Variant*>& a) {
        // The result is 0 or -1, and -1 in 16 bits is also the runtime's True.
        return vb::Variant(static_cast<std::int16_t>(OpenDatabase(Arg(a, 0))));
    });
    Define("CloseDatabase", com::Method, [this](std::vector<vb::Variant*>&) {
        CloseDatabase();
        return vb::Variant();
    });
    Define("Query", com::Method, [this](std::vector<vb::Variant*>& a) {
        return vb::Variant(static_cast<std::int32_t>(Query(Arg(a, 0), Arg(a, 1))));
    });
    Define("RecordCount", com::PropertyGet | com::Method, [this](std::vector<vb::Variant*>&) {
        return vb::Variant(static_cast<std::int32_t>(RecordCount()));
    });
    Define("MoveFirst", com::Method, [this](std::vector<vb::Variant*>&) {
        MoveFirst();
        return vb::Variant();
    });
    Define("MoveNext", com::Method, [this](std::vector<vb::Variant*>&) {
        MoveNext();
        return vb::Variant();
    });
    Define("MoveLast", com::Method, [this](std::vector<vb::Variant*>&) {
        MoveLast();
        return vb::Variant();
    });
    Define("EOF", com::PropertyGet | com::Method,
           [this](std::vector<vb::Variant*>&) { return vb::Variant(Eof()); });
    Define("FieldValue", com::Method | com::PropertyGet, [this](std::vector<vb::Variant*>& a) {
        vb::Variant key = !a.empty() && a[0] ? *a[0] : vb::Variant();
        // A second argument that is not empty wins over the first: ("200", "TITLE") looks up
        // TITLE, while ("200", "") looks up 200.
        if (a.size() > 1 && a[1] && !a[1]->IsMissing() && !a[1]->ToString().empty()) key = *a[1];
        return vb::Variant(FieldValue(key));
    });
    Define("LastError", com::PropertyGet, [this](std::vector<vb::Variant*>&) {
        return vb::Variant(
            vb::ObjectRef(std::make_shared<ErrorObject>(m_number, m_description, m_source)));
    });
}

CatalogueServer::~CatalogueServer() {
    CloseDatabase();
}

void CatalogueServer::ClearError() {
    m_number = 0;
    m_description.clear();
}

// Returns -1 so that a method can record the error and leave in one statement.
int CatalogueServer::Fail(int number, const std::string& description) {
    m_number = number;
    m_description = description;
    return -1;
}

int CatalogueServer::OpenDatabase(const std::string& section) {
    ClearError();
    // The old database goes before any check, so a failed open leaves none open and no records
    // found.
    CloseDatabase();
    const std::string ini = win::GetWindowsDirectory() + "/NOVERUM.INI";
    std::string registry = win::ProfileString("QREGISTRY", "File", "", ini);
    std::string user = win::ProfileString(section, "UserName", "", ini);
    std::string password = win::ProfileString(section, "Password", "", ini);
    std::string database = win::ProfileString(section, "Database", "", ini);
    if (registry.empty()) return Fail(1, "Registry non impostato");
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0: the folder is then empty
    // and the whole text is the file name.
    if (!win::FindFileNoCase(registry.substr(0, registry.find_last_of("\\/") + 1),
                             registry.substr(registry.find_last_of("\\/") + 1)))
        return Fail(2, "Registry non trovato: " + registry);
    // A password not in the protected form is taken as clear text and compared as it stands.
    if (IsProtectedSecret(password)) {
        auto clear = RevealSecret(password);
        if (!clear) return Fail(3, "Password non leggibile");
        password = *clear;
    }
    std::string stored = win::ProfileString("USERS", user, "", registry);
    if (user.empty() || !PasswordMatches(stored, password))
        return Fail(3, "Utente o password non validi");
    std::string file = win::ProfileString("DATABASES", database, "", registry);
    if (database.empty() || file.empty()) return Fail(4, "Database sconosciuto: " + database);
    std::string folder = registry.substr(0, registry.find_last_of("\\/") + 1);
    // A path starting with "/" is used as is; otherwise "books.db" beside "/srv/cat/reg.ini"
    // becomes "/srv/cat/books.db".
    std::string path = win::ResolvePathNoCase(file.front() == '/' ? file : folder + file);
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it still has to be
        // closed.
        CloseDatabase();
        return Fail(5, "Impossibile aprire il database " + database);
    }
    // Preparing is enough to prove that both tables exist; the statement is never stepped, so
    // empty tables pass too.
    Statement check(m_db, "SELECT COUNT(*) FROM FIELDS, (SELECT 1 FROM FIELDVALUES LIMIT 1)");
    if (!check.get()) {
        CloseDatabase();
        return Fail(5, "Database non valido: " + database);
    }
    return 0;
}

void CatalogueServer::CloseDatabase() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_found.clear();
    m_position = 0;
}

// Returns the field's number and fills alias, or returns 0 when no database is open or no field
// matches. A key made only of digits is looked up by number, never by alias.
int CatalogueServer::FieldNumber(const vb::Variant& tagOrAlias, std::string& alias) {
    if (!m_db) return 0;
    std::string key = tagOrAlias.ToString();
    bool numeric = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
    Statement s(m_db, numeric ? "SELECT NUM, ALIAS FROM FIELDS WHERE NUM = ?"
                              : "SELECT NUM, ALIAS FROM FIELDS WHERE UPPER(ALIAS) = UPPER(?)");
    if (!s.get()) return 0;
    // Nine digits at most reach stoi, since 999999999 still fits an int and a longer run could
    // throw.
    if (numeric)
        sqlite3_bind_int(s.get(), 1, std::stoi(key.substr(0, 9)));
    else {
        std::string utf8 = vb::AnsiToUtf8(key);
        // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone before the statement is
        // stepped.
        sqlite3_bind_text(s.get(), 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (sqlite3_step(s.get()) != SQLITE_ROW) return 0;
    const unsigned char* a = sqlite3_column_text(s.get(), 1);
    // The column's text belongs to the statement, so it is copied out before s is finalized.
    alias = a ? vb::Utf8ToAnsi(reinterpret_cast<const char*>(a)) : std::string();
    return sqlite3_column_int(s.get(), 0);
}

int CatalogueServer::Query(const std::string& setName, const std::string& lines) {
    ClearError();
    (void)setName;
    // Old results are dropped before anything can fail: after a failed query RecordCount is 0 and
    // Eof is true.
    m_found.clear();
    m_position = 0;
    if (!m_db) return Fail(10, "Database non aperto");
    // Conditions combine strictly from left to right, whatever SQL's own precedence: lines A, OR
    // B, AND C build "((A) OR B) AND C".
    std::string where;
    struct Bind {
        int field;
        std::string value;
        bool prefix;
    };
    std::vector<Bind> binds;
    std::string line;
    std::istringstream in(lines);
    int count = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (vb::Trim(line).empty()) continue;
        std::vector<std::string> parts = SplitOn(line, '\t');
        // A line is operator, field, "=" and value, parted by tabs. One that ends right after the
        // third tab yields three parts and is refused.
        if (parts.size() < 4) return Fail(11, "Riga di ricerca non valida: " + line);
        std::string op = vb::UCase(vb::Trim(parts[0]));
        // The operator goes into the SQL as text, so only these two words may pass. The first line
        // has nothing to join to, and its operator is ignored.
        if (count > 0 && op != "AND" && op != "OR")
            return Fail(11, "Operatore non valido: " + parts[0]);
        if (vb::Trim(parts[2]) != "=") return Fail(11, "Confronto non valido: " + parts[2]);
        std::string alias;
        int field = FieldNumber(vb::Variant(vb::Trim(parts[1])), alias);
        if (field == 0) return Fail(12, "Campo sconosciuto: " + parts[1]);
        std::string value = parts[3];
        // "ROM*" matches values that begin with ROM in either case; "*" alone leaves an empty
        // prefix, which every non-null value of the field matches.
        bool prefix = !value.empty() && value.back() == '*';
        if (prefix) value.pop_back();
        // Each line narrows or widens what the lines before it found.
        std::string clause = prefix ? "REC IN (SELECT REC FROM FIELDVALUES WHERE FIELD = ? AND "
                                      "UPPER(substr(VALUE, 1, length(?))) = UPPER(?))"
                                    : "REC IN (SELECT REC FROM FIELDVALUES WHERE FIELD = ? AND "
                                      "UPPER(VALUE) = UPPER(?))";
        where = count == 0 ? clause : "(" + where + ") " + op + " " + clause;
        binds.push_back({field, value, prefix});
        ++count;
    }
    if (count == 0) return Fail(11, "Ricerca vuota");
    Statement s(m_db, "SELECT DISTINCT REC FROM FIELDVALUES WHERE " + where + " ORDER BY REC");
    if (!s.get()) return Fail(13, sqlite3_errmsg(m_db));
    int at = 1;
    for (const Bind& b : binds) {
        std::string utf8 = vb::AnsiToUtf8(b.value);
        sqlite3_bind_int(s.get(), at++, b.field);
        if (b.prefix) sqlite3_bind_text(s.get(), at++, utf8.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s.get(), at++, utf8.c_str(), -1, SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
        m_found.push_back(sqlite3_column_int64(s.get(), 0));
    // Stepping that ends in an error discards the records gathered so far, so a partial result is
    // not taken for a whole one.
    if (rc != SQLITE_DONE) {
        m_found.clear();
        return Fail(13, sqlite3_errmsg(m_db));
    }
    return RecordCount();
}

// An unknown field, or a record without that field, gives "" and records no error; only the lack
// of a current record does.
std::string CatalogueServer::FieldValue(const vb::Variant& tagOrAlias) {
    ClearError();
    if (!m_db || Eof()) {
        Fail(20, "Nessun record corrente");
        return {};
    }
    std::string alias;
    int field = FieldNumber(tagOrAlias, alias);
    if (field == 0) return {};
    // When a record holds the field more than once, the row with the lowest rowid is the one
    // returned.
    Statement s(m_db, "SELECT VALUE FROM FIELDVALUES WHERE REC = ? AND FIELD = ? ORDER BY rowid");
    if (!s.get()) return {};
    sqlite3_bind_int64(s.get(), 1, m_found[m_position]);
    sqlite3_bind_int(s.get(), 2, field);
    if (sqlite3_step(s.get()) != SQLITE_ROW) return {};
    const unsigned char* v = sqlite3_column_text(s.get(), 0);
    return std::to_string(field) + "\t" + alias + "\t" +
           (v ? vb::Utf8ToAnsi(reinterpret_cast<const char*>(v)) : "");
}

} // namespace outside
