/*
 * Carries statements from the program to a PostgreSQL server through libpq and brings rows or Jet
 * error numbers back. A statement is prepared at its first use on a connection and afterwards run
 * by name: on its own outside a transaction, under a savepoint of its own inside one. Results pass
 * into Rows, which own and free them, or into Fail, which reads the SQLSTATE and throws. The depth
 * counter ties nested transactions to savepoints and also decides what a lost connection means: at
 * depth 0 the next statement reconnects, deeper down the transaction is refused until it has been
 * rolled back.
 */
#include "platform/dao/ServerSession.h"

#include <algorithm>
#include <atomic>

#include <libpq-fe.h>

#include <charconv>
#include <cstdlib>
#include <optional>

#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Ansi.h"

namespace dao::pg {

namespace {

// Busy answer of a server that went away: the record layer retries it, then
// shows this text.
constexpr int kLostNumber = 3260;

// Class 08 covers connection exceptions; the three 57P codes are a server shutting down, crashing
// or not yet accepting connections. An empty state is not matched here, so Fail tests for it
// separately.
bool IsLostState(std::string_view state) {
    return state.substr(0, 2) == "08" || state == "57P01" || state == "57P02" || state == "57P03";
}

// to_chars writes the shortest digits that read back as the same double, with a point whatever the
// locale: 0.1 gives "0.1". The longest such text is 24 characters, so 32 are enough.
std::string Real(double value) {
    char buffer[32];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, done.ptr);
}

// The bytea input form: the bytes 0A FF become \x0aff, high half of each byte first.
std::string Hex(const vb::Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    for (auto b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// A parameter as the server's text form; nothing for Null.
std::optional<std::string> ParamText(const vb::Variant& value) {
    using vb::VarType;
    // Empty and Null both become SQL NULL. True goes as -1, and a date as its number of days, so
    // both compare as numbers on the server.
    switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
        return std::nullopt;
    case VarType::Boolean:
        return value.ToBool() ? "-1" : "0";
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
        return std::to_string(value.ToLong());
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        return Real(value.ToDouble());
    case VarType::Date:
        return Real(value.ToDate());
    case VarType::ByteArray:
        return Hex(value.ToBytes());
    default:
        return vb::AnsiToUtf8(value.ToString());
    }
}

// libpq ends its messages with a newline, which would break the sentences built around this text.
// Null gives an empty text.
std::string ServerText(const char* utf8) {
    std::string text = vb::Utf8ToAnsi(utf8 ? utf8 : "");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

// Exact codes are tried first, then the lost-server states, which share 3260 with lock timeouts
// and deadlocks so that callers can retry them alike. For 0 Fail substitutes 3146.
int JetNumberForState(std::string_view state) {
    struct Entry {
        const char* state;
        int number;
    };
    static constexpr Entry kStates[] = {
        {"23505", 3022}, // unique violation
        {"23502", 3314}, // not null
        {"23503", 3201}, // foreign key: related record required
        {"23514", 3317}, // check: validation rule
        {"22001", 3163}, // text longer than the column
        {"22003", 3421}, // number out of range
        {"22P02", 3421}, // text that is no number
        {"42P01", 3078}, // no such table
        {"42P07", 3010}, // table already there
        {"42703", 3070}, // no such column
        {"42601", 3075}, // syntax
        {"42883", 3075}, // no such function
        {"42501", 3027}, // no right to write
        {"25006", 3027}, // read-only transaction
        {"55P03", 3260}, // lock not available (lock_timeout)
        {"40001", 3260}, // serialization failure
        {"40P01", 3260}, // deadlock
        {"57014", 3260}, // statement cancelled by its timeout
        {"28P01", 3029}, // password refused
        {"28000", 3029}, // account refused
        {"3D000", 3151}, // no such database
    };
    for (const auto& entry : kStates)
        if (state == entry.state) return entry.number;
    if (IsLostState(state)) return kLostNumber;
    return 0;
}

namespace {
std::atomic<std::uint64_t> g_rowsReceived{0};
} // namespace

std::uint64_t RowsReceived() {
    // Relaxed order is enough: the counter is a tally and no other data is published through it.
    return g_rowsReceived.load(std::memory_order_relaxed);
}

// Takes ownership of the result. Rows are counted here and not in the move constructor, so handing
// a Rows on does not count them twice.
Rows::Rows(pg_result* result) : m_result(result) {
    if (result)
        g_rowsReceived.fetch_add(static_cast<std::uint64_t>(PQntuples(result)),
                                 std::memory_order_relaxed);
}
Rows::~Rows() {
    // A moved-from Rows holds null and frees nothing.
    if (m_result) PQclear(m_result);
}
int Rows::Count() const {
    return PQntuples(m_result);
}
int Rows::Columns() const {
    return PQnfields(m_result);
}
std::string Rows::ColumnName(int column) const {
    return vb::Utf8ToAnsi(PQfname(m_result, column));
}
bool Rows::IsNull(int row, int column) const {
    return PQgetisnull(m_result, row, column) != 0;
}
std::string Rows::Text(int row, int column) const {
    return vb::Utf8ToAnsi(PQgetvalue(m_result, row, column));
}
std::int64_t Rows::Int(int row, int column) const {
    // A Null field arrives as an empty text and reads as 0 here, so a caller that must tell Null
    // from zero asks IsNull first.
    return std::strtoll(PQgetvalue(m_result, row, column), nullptr, 10);
}
double Rows::Real(int row, int column) const {
    return std::strtod(PQgetvalue(m_result, row, column), nullptr);
}
std::int64_t Rows::Affected() const {
    const char* text = PQcmdTuples(m_result);
    // PQcmdTuples gives an empty text for commands that have no row count; that answers 0.
    return text && *text ? std::strtoll(text, nullptr, 10) : 0;
}

const char* Rows::Raw(int row, int column) const {
    // The pointer belongs to the result and is valid only while this Rows lives.
    return PQgetvalue(m_result, row, column);
}
int Rows::Length(int row, int column) const {
    return PQgetlength(m_result, row, column);
}

void Session::Savepoint(const std::string& name) {
    // Exec checks the connection alone; this call also refuses a transaction already marked lost,
    // before anything is sent.
    EnsureConnected();
    Exec("SAVEPOINT " + name);
}
void Session::Release(const std::string& name) {
    EnsureConnected();
    Exec("RELEASE SAVEPOINT " + name);
}
void Session::HoldWriter() {
    // Outside a transaction the lock would end with its own statement, so nothing is taken. Once
    // held it is not asked for again.
    if (m_depth == 0 || m_writerDepth > 0) return;
    // The key is derived from the current schema, so writers of different catalogues normally do
    // not wait for each other. The server frees the lock at the transaction's end; there is no
    // unlock to call.
    Run("SELECT pg_advisory_xact_lock(hashtext(current_schema()), 9)");
    m_writerDepth = m_depth;
}

void Session::RollbackTo(const std::string& name) {
    // A lock taken after the savepoint goes with it: taken again if needed.
    m_writerDepth = 0;
    // With the connection gone the server has already undone the whole transaction, savepoint
    // included, so there is nothing to send.
    if (m_lost || !m_conn || PQstatus(m_conn) != CONNECTION_OK) return;
    Exec("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name);
}

Session::Session(ServerAddress address) : m_address(std::move(address)) {
    Connect();
}

Session::~Session() {
    if (m_conn) PQfinish(m_conn);
}

void Session::Connect() {
    // Also used to reconnect: locks and prepared statements belonged to the old connection, so
    // their records are dropped with it. A remembered name would otherwise point to a statement
    // the new connection does not have.
    if (m_conn) PQfinish(m_conn);
    m_writerDepth = 0;
    m_prepared.clear();
    const char* keys[] = {"host",
                          "port",
                          "dbname",
                          "user",
                          "password",
                          "connect_timeout",
                          "application_name",
                          "client_encoding",
                          "sslmode",
                          nullptr};
    // Matched to keys by position, so the two arrays must change together. A null value makes
    // libpq use its own default, as for an empty port or sslmode. The timeout is in seconds.
    const char* values[] = {m_address.host.c_str(),
                            m_address.port.empty() ? nullptr : m_address.port.c_str(),
                            m_address.database.c_str(),
                            m_address.user.c_str(),
                            m_address.password.empty() ? nullptr : m_address.password.c_str(),
                            "5",
                            "kora62",
                            "UTF8",
                            m_address.sslMode.empty() ? nullptr : m_address.sslMode.c_str(),
                            nullptr};
    // A password-less server is refused below, so never read one from ~/.pgpass.
    m_conn = PQconnectdbParams(keys, values, 0);
    if (!m_conn) Raise(3035, "Database");
    if (PQstatus(m_conn) != CONNECTION_OK) {
        // The message lives in the connection, so it is copied before PQfinish frees it.
        const std::string why = ServerText(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        // A failed connection offers no result to take an SQLSTATE from, so a refused login is
        // recognised by the words of the message.
        const bool refused = why.find("password") != std::string::npos ||
                             why.find("authentication") != std::string::npos;
        if (refused) Raise(3029, "Database", Describe(m_address));
        Raise(3151, "Database", Describe(m_address) + ": " + why);
    }
    if (!m_address.trusted && !PQconnectionUsedPassword(m_conn)) {
        PQfinish(m_conn);
        m_conn = nullptr;
        Raise(3151, "Database",
              Describe(m_address) + vb::Ansi(": il server non chiede la password (TRUSTED=YES nel "
                                             "testo di connessione per accettarlo)"));
    }
    // A statement is planned once per connection: the engine's statements
    // are index ranges whatever their values, and planning the text keys'
    // function costs more than most of them take to run.
    Exec("SET lock_timeout = " + std::to_string(kLockMilliseconds) +
         "; SET standard_conforming_strings = on; SET client_min_messages = warning; SET "
         "plan_cache_mode = force_generic_plan; LISTEN " +
         kSchemaChannel);
    m_listening = false;
    // Replayed in the order they were given, so a later setting of the same kind wins again. Exec
    // finds the connection open and does not come back into Connect.
    for (const auto& setting : m_kept)
        Exec(setting);
}

Session::SchemaNews Session::TakeSchemaNews() {
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || !PQconsumeInput(m_conn))
        return SchemaNews::Unknown;
    bool changed = false;
    // Takes all waiting notices off the queue; several changes count as one, since the definitions
    // are read again once.
    while (PGnotify* news = PQnotifies(m_conn)) {
        changed = true;
        PQfreemem(news);
    }
    // The first question on a connection cannot answer None: changes made before its LISTEN were
    // not heard. Connect clears the flag, so a reconnection starts from Unknown again.
    const bool heard = m_listening;
    m_listening = true;
    if (changed) return SchemaNews::Changed;
    return heard && m_depth == 0 ? SchemaNews::None : SchemaNews::Unknown;
}

void Session::EnsureConnected() {
    // Reconnecting here would let the rest of a transaction run without its beginning. The refusal
    // lasts until Rollback has brought the depth back to 0.
    if (m_lost && m_depth > 0) Lost(vb::Ansi("la transazione in corso è andata perduta"));
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) return;
    m_lost = false;
    try {
        Connect();
    } catch (const dao::Error& error) {
        // An unreachable server becomes the retryable busy error, while a refused password (3029)
        // passes through, since trying again would not help.
        if (error.Number() == 3151) Lost(error.Description());
        throw;
    }
}

void Session::Lost(std::string_view why) {
    // Marks the loss only inside a transaction; at depth 0 there is nothing to protect and the
    // next statement may simply reconnect.
    if (m_depth > 0) m_lost = true;
    throw dao::Error(kLostNumber, "DAO.Database",
                     vb::Ansi("Il server del database non risponde (") + Describe(m_address) +
                         "): " + std::string(why) +
                         vb::Ansi(". Nulla è stato salvato a metà: riprovare quando il server è "
                                  "di nuovo raggiungibile."));
}

void Session::Fail(pg_result* result, std::string_view sql) {
    // Takes ownership of the result. State and message are copied out first, because PQclear frees
    // the memory they point into.
    const char* stateText = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string state = stateText ? stateText : "";
    const std::string why =
        ServerText(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    if (result) PQclear(result);
    // Failures that libpq reports itself, such as a broken socket, carry no SQLSTATE, so an empty
    // state counts as a lost server.
    if (state.empty() || IsLostState(state) || PQstatus(m_conn) != CONNECTION_OK) Lost(why);
    int number = JetNumberForState(state);
    if (number == 0) number = 3146;
    // Syntax errors, unknown columns and unmapped states get the statement's text added, as the
    // message alone may not show which statement was wrong.
    if (number == 3075 || number == 3070 || number == 3146)
        Raise(number, "Database", why + " [" + vb::Utf8ToAnsi(sql) + "]");
    if (number == 3260) Raise(number, "Database");
    Raise(number, "Database", why);
}

// Ownership passes on either way: to the Rows on success, to Fail otherwise. A null result counts
// as a failure.
Rows Session::Checked(pg_result* result, std::string_view sql) {
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Rows(result);
    Fail(result, sql);
}

Rows Session::Run(const std::string& sql, const std::vector<vb::Variant>& params) {
    EnsureConnected();
    if (m_depth == 0) return RunBare(sql, params);
    return RunGuarded(sql, params);
}

// The server drops a whole transaction at a failed statement, SQLite only
// the statement: inside a transaction each statement runs under a savepoint
// of its own, sent with it in one pipeline (one round trip), and a failure
// rolls back to it.
Rows Session::RunGuarded(const std::string& sql, const std::vector<vb::Variant>& params) {
    const auto known = m_prepared.find(sql);
    const bool fresh = known == m_prepared.end();
    const std::string name = fresh ? "k" + std::to_string(++m_names) : known->second;
    std::vector<std::optional<std::string>> texts;
    // The reserve is a necessity: values keeps pointers into these strings, and a growing vector
    // would move them, leaving the pointers of short texts dangling.
    texts.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params) {
        texts.push_back(ParamText(param));
        values.push_back(texts.back() ? texts.back()->c_str() : nullptr);
    }
    if (!PQenterPipelineMode(m_conn)) Fail(nullptr, sql);
    bool sent = PQsendQueryParams(m_conn, "SAVEPOINT k_statement", 0, nullptr, nullptr, nullptr,
                                  nullptr, 0) != 0;
    if (fresh) sent = sent && PQsendPrepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr) != 0;
    sent = sent && PQsendQueryPrepared(m_conn, name.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0) != 0;
    sent = sent && PQsendQueryParams(m_conn, "RELEASE SAVEPOINT k_statement", 0, nullptr, nullptr,
                                     nullptr, nullptr, 0) != 0;
    sent = sent && PQpipelineSync(m_conn) != 0;
    // With a new text the commands are savepoint, prepare, execute, release (0 to 3); with a known
    // one the prepare is missing (0 to 2). The execution is therefore always at commands - 2: 2 or
    // 1.
    const int commands = fresh ? 4 : 3;
    pg_result* failure = nullptr;
    pg_result* rows = nullptr;
    bool prepared = false; // prepared statements outlive a rollback to the savepoint
    if (sent) {
        for (int command = 0; command < commands; ++command) {
            // PQgetResult returns null at the end of each command's results, which moves the outer
            // loop on. The first fatal result is kept for Fail; the commands after it come back as
            // aborted and are cleared.
            while (pg_result* result = PQgetResult(m_conn)) {
                const auto status = PQresultStatus(result);
                if (fresh && command == 1 && status == PGRES_COMMAND_OK) prepared = true;
                if (status == PGRES_FATAL_ERROR && !failure)
                    failure = result;
                else if (command == commands - 2 && !rows &&
                         (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK))
                    rows = result;
                else
                    PQclear(result);
            }
            if (PQstatus(m_conn) != CONNECTION_OK) break;
        }
        // The sync's own result must be read too, as libpq refuses to leave pipeline mode while
        // results are pending.
        if (PQstatus(m_conn) == CONNECTION_OK)
            while (pg_result* result = PQgetResult(m_conn)) {
                const bool synced = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
                PQclear(result);
                if (synced) break;
            }
    }
    PQexitPipelineMode(m_conn);
    // Recorded even if the execution failed: the name exists on the server, and the next run of
    // this text can use it.
    if (prepared) m_prepared.emplace(sql, name);
    if (!sent || failure || !rows) {
        if (rows) PQclear(rows);
        // The rollback comes before Fail throws, so the caller finds the transaction usable and
        // may go on with other statements.
        if (PQstatus(m_conn) == CONNECTION_OK)
            PQclear(
                PQexec(m_conn, "ROLLBACK TO SAVEPOINT k_statement; RELEASE SAVEPOINT k_statement"));
        Fail(failure, sql);
    }
    return Rows(rows);
}

Rows Session::RunBare(const std::string& sql, const std::vector<vb::Variant>& params) {
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end()) {
        const std::string name = "k" + std::to_string(++m_names);
        // Checked throws on a bad statement, so a name enters the map only once the server has
        // accepted it.
        Checked(PQprepare(m_conn, name.c_str(), sql.c_str(), 0, nullptr), sql);
        found = m_prepared.emplace(sql, name).first;
    }
    std::vector<std::optional<std::string>> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params) {
        texts.push_back(ParamText(param));
        values.push_back(texts.back() ? texts.back()->c_str() : nullptr);
    }
    return Checked(PQexecPrepared(m_conn, found->second.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0),
                   sql);
}

// Goes without a savepoint of its own: a statement failing here inside a transaction leaves the
// server refusing further ones until a rollback.
void Session::Exec(const std::string& sql) {
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) EnsureConnected();
    Checked(PQexec(m_conn, sql.c_str()), sql);
}

void Session::Keep(const std::string& sql) {
    // Run first, so a setting the server refuses is not kept for later connections.
    Exec(sql);
    m_kept.push_back(sql);
}

void Session::Begin() {
    EnsureConnected();
    // The first level is a real transaction, deeper ones are savepoints named by the depth before
    // the call: the second Begin makes s1, the third s2. The depth grows only after the server has
    // agreed.
    Exec(m_depth == 0 ? std::string("BEGIN") : "SAVEPOINT s" + std::to_string(m_depth));
    ++m_depth;
}

void Session::Commit() {
    if (m_depth == 0) Raise(3034, "Workspace");
    EnsureConnected();
    // At depth 2 this releases s1. If the server fails the depth stays as it was, and the caller
    // still has to roll back.
    Exec(m_depth == 1 ? std::string("COMMIT")
                      : "RELEASE SAVEPOINT s" + std::to_string(m_depth - 1));
    --m_depth;
    // A lock taken at depth 2 survives the inner commit and now belongs to depth 1.
    m_writerDepth = std::min(m_writerDepth, m_depth);
}

void Session::Rollback() {
    if (m_depth == 0) Raise(3034, "Workspace");
    // Lowered before anything is sent, so the level is closed even if the server then fails.
    --m_depth;
    // The server frees a lock taken inside the level being undone; one taken further out stays
    // held.
    if (m_writerDepth > m_depth) m_writerDepth = 0;
    // A transaction the server lost is already undone there.
    if (m_lost || !m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        if (m_depth == 0) m_lost = false;
        return;
    }
    Exec(m_depth == 0 ? std::string("ROLLBACK")
                      : "ROLLBACK TO SAVEPOINT s" + std::to_string(m_depth));
    // Rolling back to a savepoint leaves it in place, so it is released as well.
    if (m_depth > 0) Exec("RELEASE SAVEPOINT s" + std::to_string(m_depth));
}

void Session::RollbackAll() {
    while (m_depth > 0) {
        try {
            Rollback();
        } catch (const dao::Error&) {
            // A failed rollback ends the unwinding at once, so this never throws a dao::Error and
            // the loop cannot run on.
            m_depth = 0;
            m_lost = false;
        }
    }
}

} // namespace dao::pg
