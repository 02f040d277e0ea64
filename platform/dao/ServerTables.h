#pragma once
// The engine over a catalogue on the server: the connection's SQLite
// database is private and in memory, and every table of the catalogue is a
// virtual table of it ("kora_server") whose rows live on the server. SQLite
// evaluates every expression as it does on a file, so the Jet functions,
// the collation and the translator answer alike on both back ends; what
// the server can do from its indexes (comparisons, the order, LIMIT) is
// passed down to it, texts through their keys. A write is checked against
// the values the statement read, so a row another station changed since
// answers 3197.

#include <optional>
#include <string>

#include "platform/dao/Schema.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/sql/DaoError.h"

struct sqlite3;

namespace dao::pg {

// Registers the module on the connection; the session outlives it.
void RegisterServerModule(sqlite3* db, Session& session);

// Declares each table of the catalogue (and its description tables) as a
// virtual table of the connection; tables declared already stay as they are.
void DeclareServerTables(sqlite3* db, Session& session);

// Declares one table whose columns changed on the server again.
void RedeclareServerTable(sqlite3* db, Session& session, const TableInfo& table);

// Forgets the declaration of a table gone or renamed.
void ForgetServerTable(sqlite3* db, const std::string& name);

// Declares one table just made on the server.
void DeclareServerTable(sqlite3* db, Session& session, const TableInfo& table);

// The server's answer behind the last failed SQLite call on this thread,
// taken once: the engine raises it as it is (number and text).
std::optional<dao::Error> TakeServerError();

} // namespace dao::pg
