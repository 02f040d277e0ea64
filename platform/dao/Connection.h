#pragma once
// One SQLite connection of one workspace to one database: prepared statements
// cached by text, SQLite results turned into Jet's error numbers, and the
// savepoint stack that carries nested BeginTrans.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/vb/Variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dao::pg {
class Session;
enum class CatalogueMade;
struct ServerAddress;
} // namespace dao::pg

namespace dao {

class Connection;

// A statement of the connection's cache, or one of its own where the cached
// one is already in use.
struct CachedStatement {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    bool inUse = false;
};

// A cached prepared statement in use; reset and unbound when it goes out of
// scope (an uncached one is finalized).
class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* stmt, CachedStatement* entry)
        : m_connection(&connection), m_stmt(stmt), m_entry(entry) {}
    Statement(Statement&& other) noexcept
        : m_connection(other.m_connection), m_stmt(other.m_stmt), m_entry(other.m_entry) {
        other.m_stmt = nullptr;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds 1-based: Null, integers, reals, text (program 1252 text, stored UTF-8), blobs.
    Statement& BindNull(int index);
    Statement& BindInt(int index, std::int64_t value);
    Statement& BindReal(int index, double value);
    Statement& BindText(int index, std::string_view ansi);
    // Text already UTF-8 (a file-system path), bound as it is.
    Statement& BindUtf8(int index, std::string_view utf8);
    Statement& BindBlob(int index, const std::vector<std::uint8_t>& bytes);
    // A Variant by its own type (Booleans as -1/0, dates as OLE numbers).
    Statement& Bind(int index, const vb::Variant& value);

    // Steps once: true when a row is there; raises the Jet error of a failure.
    bool Step();
    // Steps to the end.
    void Run();

    int ColumnCount() const;
    bool IsNull(int column) const;
    int ColumnType(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const; // as program 1252 text
    std::vector<std::uint8_t> Blob(int column) const;
    // The stored value by its SQLite storage class.
    vb::Variant Value(int column) const;
    sqlite3_stmt* Handle() const { return m_stmt; }

private:
    Connection* m_connection;
    sqlite3_stmt* m_stmt;
    CachedStatement* m_entry; // null: the statement is this object's own
};

class Connection {
public:
    // Opens (or creates with `create`) the file at the file-system (UTF-8)
    // path; registers the Jet collation and functions; WAL and a short busy
    // timeout. ":memory:" opens a private in-memory database.
    Connection(const std::string& path, bool readOnly, bool create);
    // A catalogue on a server (ServerTables.h): a private in-memory
    // database whose tables are the schema's on the server; `create` makes
    // the schema (3204 when it holds a catalogue), else it must be there (3024).
    // Transactions and write guards reach the server as its own.
    Connection(const pg::ServerAddress& address, const std::string& schema, bool create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* Handle() const { return m_db; }
    // The server's session of a catalogue on a server, else null.
    pg::Session* Server() const { return m_server.get(); }
    // The schema of the catalogue on the server; empty for a file.
    const std::string& ServerSchema() const { return m_serverSchema; }
    // A creation that failed: the schema it made goes (a schema that was
    // there before it stays).
    void DropMadeSchema();
    // What of its schema a creation made (none for an opened catalogue),
    // handed on to the connection the new catalogue is opened with.
    std::optional<pg::CatalogueMade> Made() const { return m_made; }
    void SetMade(std::optional<pg::CatalogueMade> made) { m_made = made; }
    bool ReadOnly() const { return m_readOnly; }

    // A batch job's connection: its commits do not wait for the disk
    // (synchronous NORMAL under WAL; the log stays in the system's cache
    // through a kill of the program). The other connections keep FULL;
    // `on` false gives this one FULL back.
    void CommitWithoutSync(bool on = true);
    bool CommitsWithoutSync() const { return m_noSync; }
    // The log pages after which such a connection checkpoints by itself.
    static constexpr int kJobCheckpointPages = 10000;
    // Puts on the disk what was committed to the file so far: the log is
    // synced, then checkpointed as far as the readers allow.
    void Sync();

    // A cached statement for this (UTF-8) text; the object names the source of errors.
    // The cache keeps the most recently used texts, up to kCachedStatements.
    Statement Prepare(const std::string& sql);
    // Finalizes the cached statements whose text holds `part` (the name of a
    // table about to go), unless in use.
    void ForgetStatements(std::string_view part);
    std::size_t CachedStatements() const { return m_cache.size(); }
    // No transaction, no statement running or held by a caller: nothing of
    // a former user that a later one could meet.
    bool Quiet() const;
    static constexpr std::size_t kCachedStatements = 300;
    // What moves whenever this or another connection may have changed the
    // file, as far as the statements run so far saw it: no statement runs.
    std::uint64_t ChangeStamp() const;
    // Runs one or more statements without results.
    void Exec(const std::string& sql);
    std::int64_t Changes() const;
    std::int64_t LastRowid() const;
    void ClearCache();

    // Attaches another database file, given as program text and found
    // without regard to case, under `schema`; 3024 when it is not there.
    void Attach(const std::string& ansiPath, const std::string& schema);

    // A file-system path as SQLite takes it where URIs are on (VACUUM INTO,
    // the main file): one that starts like a URI stays a path.
    static std::string PlainPath(const std::string& nativePath);

    // Raises the Jet error for an SQLite result code.
    [[noreturn]] void Fail(int rc, std::string_view detail = {}) const;

    // Savepoint stack: depth 0 = no transaction. The levels reach SQLite at
    // the first write (BEGIN IMMEDIATE for depth 1, a savepoint above).
    int Depth() const { return m_depth; }
    void Begin();
    void Commit();
    void Rollback();
    void RollbackAll();

    // The last value passed through the SQL function dao_captured(x), which
    // returns x: how a write reports the value it stored without a second
    // statement that another connection's write could precede.
    std::int64_t Captured() const { return m_captured; }

    // The number of rows of a table, counted again only when this or
    // another connection may have changed the file since the last count:
    // a table set's RecordCount stays exact without reading every row each
    // time a set is opened.
    std::int64_t TableRowCount(const std::string& table);

    // How long a write waits on another connection's write transaction.
    static constexpr int kBusyMilliseconds = 300;

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<pg::Session> m_server;
    std::string m_serverSchema;
    std::optional<pg::CatalogueMade> m_made;
    // The server's side of each open SQLite level (transaction, savepoint, guard).
    struct ServerLevel {
        std::string name;
        bool owns = false; // the level began the server's transaction
    };
    std::vector<ServerLevel> m_serverLevels;
    void ServerOpen(const std::string& name);
    void ServerClose(bool commit);
    bool m_readOnly = false;
    bool m_noSync = false;
    int m_depth = 0; // levels begun
    int m_open = 0;  // levels SQLite holds
    struct RowCount {
        std::int64_t rows = 0;
        std::int64_t dataVersion = 0;
        std::int64_t totalChanges = 0;
    };
    std::map<std::string, RowCount> m_rowCounts; // by table name as given
    void Materialize();
    void RawExec(const std::string& sql);
    int m_guards = 0;
    std::int64_t m_captured = 0;
    // Most recently used first; the map points into the list.
    std::list<CachedStatement> m_lru;
    std::unordered_map<std::string_view, std::list<CachedStatement>::iterator> m_cache;
    void Evict();
    friend class Statement;
    friend class WriteGuard;
};

// Keeps a group of writes atomic: a savepoint released at Commit, rolled
// back when the guard goes out of scope first.
class WriteGuard {
public:
    explicit WriteGuard(Connection& connection);
    ~WriteGuard();
    void Commit();

private:
    Connection& m_connection;
    std::string m_name;
    bool m_done = false;
};

// The text as an SQLite identifier, UTF-8, in double quotes.
std::string Quote(std::string_view ansiName);

} // namespace dao
