#pragma once
// One libpq connection of one workspace to a catalogue on a PostgreSQL
// server: statements prepared once per text, values bound as parameters,
// nested BeginTrans as savepoints, the server's answers turned into Jet's
// error numbers. A lost server answers with a busy error (the record layer
// retries those) naming the server; the next statement outside a
// transaction connects again.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dao/ServerConnect.h"
#include "platform/vb/Variant.h"

struct pg_conn;
struct pg_result;

namespace dao::pg {

// The Jet number for a server's SQLSTATE (five characters); 0: none of ours.
int JetNumberForState(std::string_view sqlstate);

// Rows of one statement, values as the program's texts and numbers.
// The rows every session of this process has had from its servers: what a
// statement costs in rows carried, for the tests and benchmarks.
std::uint64_t RowsReceived();

class Rows {
public:
    explicit Rows(pg_result* result);
    Rows(Rows&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows();

    int Count() const;
    int Columns() const;
    std::string ColumnName(int column) const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const; // program 1252 text
    std::int64_t Int(int row, int column) const;
    double Real(int row, int column) const;
    // Rows changed by an INSERT, UPDATE or DELETE.
    std::int64_t Affected() const;
    // The value as the server sent it (UTF-8 text form) and its length.
    const char* Raw(int row, int column) const;
    int Length(int row, int column) const;

private:
    pg_result* m_result;
};

class Session {
public:
    // Connects; 3151 when the server cannot be reached, 3029 for a refused
    // account or password, 3151 too for a server that asked no password
    // where the connect text does not say TRUSTED=YES.
    explicit Session(ServerAddress address);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const ServerAddress& Address() const { return m_address; }

    // Runs one statement with its parameters ($1, $2, ...), prepared once per
    // text; Variants go by their own type (Booleans -1/0, dates as OLE days).
    Rows Run(const std::string& sql, const std::vector<vb::Variant>& params = {});
    // Runs one or more statements without parameters or results.
    void Exec(const std::string& sql);
    // Runs a setting of the session (search path, read-only) now and again
    // after every new connection.
    void Keep(const std::string& sql);

    // Named savepoints inside the transaction, for callers that keep their own stack.
    void Savepoint(const std::string& name);
    void Release(const std::string& name);
    void RollbackTo(const std::string& name);

    // Savepoint stack: depth 0 = no transaction.
    int Depth() const { return m_depth; }
    void Begin();
    void Commit();
    void Rollback();
    void RollbackAll();

    // The catalogue's writer lock, as a file database has one writer at a
    // time: taken at the first write of a transaction, held to its end, so
    // that what a transaction read before writing stays true until it
    // commits (the busy error after the lock wait, as for any lock).
    void HoldWriter();

    // What the session heard of definition changes (any station's, sent at
    // their commit) since it last asked: none, so the definitions it holds
    // are current; a change, so they are read again; or unknown (a new
    // connection, or a transaction, inside which the news is held back),
    // so the schema version is asked.
    enum class SchemaNews { None, Changed, Unknown };
    SchemaNews TakeSchemaNews();
    static constexpr const char* kSchemaChannel = "kora_schema_version";

    // How long a statement waits on another station's lock before the busy error.
    static constexpr int kLockMilliseconds = 300;

private:
    ServerAddress m_address;
    pg_conn* m_conn = nullptr;
    int m_depth = 0;
    int m_writerDepth = 0; // the depth the writer lock was taken at; 0: not held
    bool m_lost = false;   // the server went away inside a transaction
    std::unordered_map<std::string, std::string> m_prepared; // text -> statement name
    int m_names = 0;
    bool m_listening = false; // the schema news of this connection were asked once
    std::vector<std::string> m_kept;
    void Connect();
    void EnsureConnected();
    [[noreturn]] void Fail(pg_result* result, std::string_view sql);
    [[noreturn]] void Lost(std::string_view why);
    Rows Checked(pg_result* result, std::string_view sql);
    Rows RunBare(const std::string& sql, const std::vector<vb::Variant>& params);
    Rows RunGuarded(const std::string& sql, const std::vector<vb::Variant>& params);
};

} // namespace dao::pg
