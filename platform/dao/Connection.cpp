#include "platform/dao/Connection.h"

#include <chrono>

#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/ServerTables.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/win/FilePath.h"

namespace dao {

namespace {

int JetNumberOf(int rc, int extended) {
    switch (rc) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return 3260;
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
            return 3022;
        if (extended == SQLITE_CONSTRAINT_NOTNULL) return 3314;
        return 3022;
    case SQLITE_READONLY:
        return 3027;
    case SQLITE_CANTOPEN:
        return 3044;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return 3343;
    case SQLITE_FULL:
        return 3026;
    case SQLITE_NOMEM:
        return 3035;
    case SQLITE_TOOBIG:
        return 3163;
    case SQLITE_ERROR:
        return 3075;
    default:
        return 3000;
    }
}

// The file-system path as an SQLite file URI (every byte outside the plain
// set escaped, so the file name stays byte for byte the UTF-8 path).
std::string FileUri(std::string_view path, bool readOnly) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    uri += readOnly ? "?mode=ro" : "?mode=rw";
    return uri;
}

} // namespace

std::string Quote(std::string_view ansiName) {
    return sql::QuoteName(ansiName);
}

Statement::~Statement() {
    if (!m_stmt) return;
    if (!m_entry) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_entry->inUse = false;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(m_stmt, index);
    return *this;
}
Statement& Statement::BindInt(int index, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}
Statement& Statement::BindReal(int index, double value) {
    sqlite3_bind_double(m_stmt, index, value);
    return *this;
}
Statement& Statement::BindText(int index, std::string_view ansi) {
    // Plain ASCII is the same in both.
    bool plain = true;
    for (char c : ansi)
        plain = plain && static_cast<unsigned char>(c) < 0x80;
    if (plain) {
        // An empty view may have no data: still a text, not a Null.
        sqlite3_bind_text(m_stmt, index, ansi.data() ? ansi.data() : "",
                          static_cast<int>(ansi.size()), SQLITE_TRANSIENT);
        return *this;
    }
    std::string utf8 = vb::AnsiToUtf8(ansi);
    sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}
Statement& Statement::BindUtf8(int index, std::string_view utf8) {
    sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}
Statement& Statement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    sqlite3_bind_blob(m_stmt, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::Bind(int index, const vb::Variant& value) {
    using vb::VarType;
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return BindNull(index);
    case VarType::Boolean:
        return BindInt(index, value.ToBool() ? -1 : 0);
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return BindInt(index, value.ToLong());
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return BindReal(index, value.ToDouble());
    case VarType::Date:
        return BindReal(index, value.ToDate());
    case VarType::ByteArray:
        return BindBlob(index, value.ToBytes());
    default:
        return BindText(index, value.ToString());
    }
}

bool Statement::Step() {
    if (m_connection->m_open < m_connection->m_depth && !sqlite3_stmt_readonly(m_stmt))
        m_connection->Materialize();
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string message = sqlite3_errmsg(m_connection->m_db);
    m_connection->Fail(rc, vb::Utf8ToAnsi(message));
}

void Statement::Run() {
    while (Step()) {
    }
}

int Statement::ColumnCount() const {
    return sqlite3_column_count(m_stmt);
}
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
int Statement::ColumnType(int column) const {
    return sqlite3_column_type(m_stmt, column);
}
std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}
double Statement::Real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}
std::string Statement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    if (!text) return {};
    return vb::Utf8ToAnsi(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)));
}
std::vector<std::uint8_t> Statement::Blob(int column) const {
    const void* data = sqlite3_column_blob(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    if (!data || size <= 0) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

vb::Variant Statement::Value(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: {
        std::int64_t value = Int(column);
        return vb::Variant(static_cast<long long>(value));
    }
    case SQLITE_FLOAT:
        return vb::Variant(Real(column));
    case SQLITE_TEXT:
        return vb::Variant(Text(column));
    case SQLITE_BLOB:
        return vb::Variant(Blob(column));
    default:
        return vb::Variant::Null();
    }
}

Connection::Connection(const std::string& path, bool readOnly, bool create) : m_readOnly(readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create) flags |= SQLITE_OPEN_CREATE;
    // URIs are on for the files of IN 'file'; a main path that looks like one stays a path.
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
    const std::string file = PlainPath(path);
    int rc = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        Raise(rc == SQLITE_CANTOPEN ? 3024 : JetNumberOf(rc, rc), "Workspace",
              vb::Utf8ToAnsi(path));
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyMilliseconds);
    sql::RegisterJet(m_db);
    sqlite3_create_function(
        m_db, "dao_captured", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
        [](sqlite3_context* ctx, int, sqlite3_value** argv) {
            static_cast<Connection*>(sqlite3_user_data(ctx))->m_captured =
                sqlite3_value_int64(argv[0]);
            sqlite3_result_value(ctx, argv[0]);
        },
        nullptr, nullptr);
    // A file that is no database shows itself at the first read. An empty
    // file (or one with no tables at all) reads as a database too, but only
    // creation makes a database: opening one would write our tables into it.
    sqlite3_stmt* count = nullptr;
    rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &count, nullptr);
    std::int64_t objects = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(count);
        if (rc == SQLITE_ROW) {
            objects = sqlite3_column_int64(count, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(count);
    if (rc == SQLITE_OK && objects == 0 && !create && path != ":memory:") rc = SQLITE_NOTADB;
    if (rc != SQLITE_OK) {
        int number = JetNumberOf(rc & 0xff, rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        Raise(number == 3075 ? 3343 : number, "Workspace", vb::Utf8ToAnsi(path));
    }
    if (!readOnly && path != ":memory:")
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

void Connection::CommitWithoutSync(bool on) {
    // A server's catalogue and a read-only file commit nothing here.
    if (!m_db || m_server || m_readOnly || on == m_noSync) return;
    RawExec(on ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    // Each automatic checkpoint syncs the file; the job syncs before its own
    // checkpoints anyway, so the log may grow further before one (bounded).
    RawExec(on ? "PRAGMA wal_autocheckpoint=" + std::to_string(kJobCheckpointPages)
               : std::string("PRAGMA wal_autocheckpoint=1000"));
    m_noSync = on;
}

void Connection::Sync() {
    if (!m_db || m_server || m_readOnly) return;
    // The log's own sync: a checkpoint held back by a reader syncs nothing.
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
        log && log->pMethods) {
        const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK) Fail(rc, "sync");
    }
    const int rc =
        sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) Fail(rc);
}

Connection::Connection(const pg::ServerAddress& address, const std::string& schema, bool create)
    : Connection(":memory:", false, true) {
    m_server = std::make_unique<pg::Session>(address);
    m_serverSchema = schema;
    if (create)
        m_made = pg::CreateCatalogue(*m_server, schema);
    else
        pg::OpenCatalogue(*m_server, schema);
    pg::RegisterServerModule(m_db, *m_server);
    pg::DeclareServerTables(m_db, *m_server);
}

void Connection::DropMadeSchema() {
    if (!m_server || !m_made) return;
    m_serverLevels.clear();
    pg::DropCatalogue(*m_server, m_serverSchema, *m_made);
    m_made.reset();
}

void Connection::ServerOpen(const std::string& name) {
    if (!m_server) return;
    const bool owns = m_server->Depth() == 0;
    if (owns)
        m_server->Begin();
    else
        m_server->Savepoint(name);
    m_serverLevels.push_back({name, owns});
}

void Connection::ServerClose(bool commit) {
    if (!m_server || m_serverLevels.empty()) return;
    const ServerLevel level = m_serverLevels.back();
    if (level.owns) {
        if (commit)
            m_server->Commit();
        else
            m_server->Rollback();
    } else if (commit) {
        m_server->Release(level.name);
    } else {
        m_server->RollbackTo(level.name);
    }
    m_serverLevels.pop_back();
}

Connection::~Connection() {
    if (m_server) {
        try {
            m_server->RollbackAll();
        } catch (...) {
        }
    }
    if (!m_db) return;
    if (m_open > 0) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    for (auto& entry : m_lru)
        sqlite3_finalize(entry.stmt);
    sqlite3_close_v2(m_db);
}

Statement Connection::Prepare(const std::string& sql) {
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->second->inUse) {
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        it->second->inUse = true;
        return Statement(*this, it->second->stmt, &*it->second);
    }
    sqlite3_stmt* stmt = nullptr;
    // A statement outside the cache is used once: not persistent.
    const bool cached = it == m_cache.end();
    int rc = sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()),
                                cached ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = sqlite3_errmsg(m_db);
        Fail(rc, vb::Utf8ToAnsi(message));
    }
    if (!cached) {
        // The cached one is in use by an outer caller (a nested read).
        return Statement(*this, stmt, nullptr);
    }
    m_lru.push_front(CachedStatement{sql, stmt, true});
    m_cache.emplace(std::string_view(m_lru.front().sql), m_lru.begin());
    Evict();
    return Statement(*this, stmt, &m_lru.front());
}

void Connection::Evict() {
    auto it = m_lru.end();
    while (m_cache.size() > kCachedStatements && it != m_lru.begin()) {
        --it;
        if (it->inUse) continue;
        sqlite3_finalize(it->stmt);
        m_cache.erase(std::string_view(it->sql));
        it = m_lru.erase(it);
    }
}

bool Connection::Quiet() const {
    if (!m_db || m_depth > 0 || m_guards > 0 || !sqlite3_get_autocommit(m_db)) return false;
    for (const CachedStatement& entry : m_lru)
        if (entry.inUse) return false;
    for (sqlite3_stmt* st = sqlite3_next_stmt(m_db, nullptr); st; st = sqlite3_next_stmt(m_db, st))
        if (sqlite3_stmt_busy(st)) return false;
    return true;
}

void Connection::ForgetStatements(std::string_view part) {
    for (auto it = m_lru.begin(); it != m_lru.end();) {
        if (it->inUse || it->sql.find(part) == std::string::npos) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->stmt);
        m_cache.erase(std::string_view(it->sql));
        it = m_lru.erase(it);
    }
}

std::uint64_t Connection::ChangeStamp() const {
    // Another station's changes on the server tell nothing here: the stamp
    // moves every tenth of a second (Jet itself refreshed far less often)
    // and at each write of this connection.
    if (m_server) {
        const auto tenths = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count() /
                            100;
        return (static_cast<std::uint64_t>(tenths) << 40) ^
               static_cast<std::uint64_t>(sqlite3_total_changes64(m_db));
    }
    // The pager's data version moves at the first read after another
    // connection's commit; the total of changes at each write of this one.
    unsigned int version = 0;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return (static_cast<std::uint64_t>(version) << 40) ^
           static_cast<std::uint64_t>(sqlite3_total_changes64(m_db));
}

void Connection::Exec(const std::string& sql) {
    if (m_open < m_depth) Materialize();
    RawExec(sql);
}

void Connection::RawExec(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : "";
        sqlite3_free(message);
        Fail(rc, vb::Utf8ToAnsi(text));
    }
}

std::int64_t Connection::Changes() const {
    return sqlite3_changes64(m_db);
}
std::int64_t Connection::LastRowid() const {
    return sqlite3_last_insert_rowid(m_db);
}

void Connection::ClearCache() {
    for (auto it = m_lru.begin(); it != m_lru.end();) {
        if (it->inUse) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->stmt);
        m_cache.erase(std::string_view(it->sql));
        it = m_lru.erase(it);
    }
}

std::string Connection::PlainPath(const std::string& nativePath) {
    const bool uriLike =
        nativePath.size() >= 5 && sqlite3_strnicmp(nativePath.c_str(), "file:", 5) == 0;
    return uriLike ? "./" + nativePath : nativePath;
}

void Connection::Attach(const std::string& ansiPath, const std::string& schema) {
    // mode=rw (ro on a read-only open): a mistyped path fails instead of creating an empty file.
    auto st = Prepare("ATTACH DATABASE ? AS " + Quote(schema));
    st.BindUtf8(1, FileUri(win::ResolvePathNoCase(ansiPath), m_readOnly));
    try {
        st.Run();
    } catch (const dao::Error& error) {
        if (error.Number() == 3044 || error.Number() == 3075) Raise(3024, "Database", ansiPath);
        throw;
    }
}

void Connection::Fail(int rc, std::string_view detail) const {
    if (auto server = pg::TakeServerError()) throw *server;
    int extended = m_db ? sqlite3_extended_errcode(m_db) : rc;
    // The layer's own rule triggers name their number and field: "jet:3163:NOME".
    if (detail.starts_with("jet:") && detail.size() > 9 && detail[8] == ':')
        Raise(std::atoi(std::string(detail.substr(4, 4)).c_str()), "Database", detail.substr(9));
    int number = JetNumberOf(rc & 0xff, extended);
    if (number == 3022 || number == 3260 || number == 3027) Raise(number, "Database");
    Raise(number, "Database", detail);
}

// Levels are counted at BeginTrans and reach SQLite at the first write:
// until then reads see what others commit, as under Jet, and a stale read
// snapshot cannot make the first write fail for good.
void Connection::Begin() {
    ++m_depth;
}

void Connection::Materialize() {
    if (m_open == 0) {
        // The write lock is taken now (waiting the busy time), so later writes
        // of this transaction never meet a snapshot another commit made stale.
        ServerOpen("jet0");
        try {
            RawExec("BEGIN IMMEDIATE");
        } catch (...) {
            ServerClose(false);
            throw;
        }
        m_open = 1;
    }
    for (; m_open < m_depth; ++m_open) {
        ServerOpen("jet" + std::to_string(m_open));
        RawExec("SAVEPOINT jet" + std::to_string(m_open));
    }
}

void Connection::Commit() {
    if (m_depth == 0) return;
    if (m_open == m_depth) {
        // The server first: a commit it refuses leaves the level open here too.
        ServerClose(true);
        if (m_depth == 1)
            RawExec("COMMIT");
        else
            RawExec("RELEASE jet" + std::to_string(m_depth - 1));
        --m_open;
    }
    --m_depth;
}

void Connection::Rollback() {
    if (m_depth == 0) return;
    if (m_open == m_depth) {
        ServerClose(false);
        if (m_depth == 1) {
            if (!sqlite3_get_autocommit(m_db)) RawExec("ROLLBACK");
        } else {
            std::string name = "jet" + std::to_string(m_depth - 1);
            RawExec("ROLLBACK TO " + name + "; RELEASE " + name);
        }
        --m_open;
    }
    --m_depth;
}

void Connection::RollbackAll() {
    if (m_server) {
        m_server->RollbackAll();
        m_serverLevels.clear();
    }
    if (m_open > 0 && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    m_open = 0;
}

WriteGuard::WriteGuard(Connection& connection) : m_connection(connection) {
    // Guards nest; each level has its own name, so the statements stay cached.
    if (m_connection.m_open < m_connection.m_depth) m_connection.Materialize();
    m_name = "guard" + std::to_string(m_connection.m_guards++);
    try {
        m_connection.ServerOpen(m_name);
    } catch (...) {
        --m_connection.m_guards;
        throw;
    }
    try {
        if (m_connection.m_server) m_connection.m_server->HoldWriter();
        m_connection.Prepare("SAVEPOINT " + m_name).Run();
    } catch (...) {
        m_connection.ServerClose(false);
        --m_connection.m_guards;
        throw;
    }
}

WriteGuard::~WriteGuard() {
    if (!m_done) {
        try {
            m_connection.ServerClose(false);
        } catch (...) {
        }
        sqlite3_exec(m_connection.Handle(),
                     ("ROLLBACK TO " + m_name + "; RELEASE " + m_name).c_str(), nullptr, nullptr,
                     nullptr);
    }
    --m_connection.m_guards;
}

void WriteGuard::Commit() {
    m_connection.ServerClose(true);
    m_connection.Prepare("RELEASE " + m_name).Run();
    m_done = true;
}

std::int64_t Connection::TableRowCount(const std::string& table) {
    // Only outside a transaction: a rollback to a savepoint undoes rows
    // without any counter telling.
    const bool cacheable = sqlite3_get_autocommit(m_db) != 0 && !m_server;
    std::int64_t dataVersion = 0;
    if (cacheable) {
        // Another connection's commit moves data_version; a table dropped and
        // made again moves schema_version and changes no row counter.
        auto version = Prepare("PRAGMA data_version");
        dataVersion = version.Step() ? version.Int(0) : 0;
        auto schema = Prepare("PRAGMA schema_version");
        dataVersion = dataVersion * 1000003 + (schema.Step() ? schema.Int(0) : 0);
        auto found = m_rowCounts.find(table);
        if (found != m_rowCounts.end() && found->second.dataVersion == dataVersion &&
            found->second.totalChanges == sqlite3_total_changes64(m_db))
            return found->second.rows;
    }
    auto st = Prepare("SELECT count(*) FROM " + Quote(table));
    const std::int64_t rows = st.Step() ? st.Int(0) : 0;
    if (cacheable) m_rowCounts[table] = RowCount{rows, dataVersion, sqlite3_total_changes64(m_db)};
    return rows;
}

} // namespace dao
