#pragma once
// A catalogue on the server is one schema: the users' tables, their indexes,
// and the same hidden description tables (MSysFields, MSysIndexes,
// MSysQueries, MSysProperties, MSysInfo) the embedded file keeps, with the
// same columns, so a catalogue reads alike on both back ends.
//
// Names are case-blind as Jet's: the server's identifier of a table or field
// is its name in capitals (1252), quoted; the description keeps the name as
// defined. A table whose AutoNumber field is its key has that field as its
// row identity; any other table gets a hidden identity column "ROWID".
// Texts are ordered and compared through jet_key() (ServerTextKey.h): an index on
// a text field is an index on its key. Nulls come first ascending, last
// descending, as on the embedded file.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/Schema.h"
#include "platform/dao/ServerSession.h"

namespace dao::pg {

// The quoted server identifier of a name (UTF-8, capitals).
std::string ServerName(std::string_view ansiName);

// The schema name of a catalogue given by its database path or name: the
// file name without folder and extension, in capitals ("C:\\KORA\\BIBLIO.MDB"
// gives BIBLIO).
std::string CatalogueSchema(std::string_view pathOrName);

// True when the catalogue's schema holds the description tables.
bool CatalogueExists(Session& session, const std::string& schema);

// Makes the schema with its key function and description tables (3204 when
// it already holds a catalogue), or opens it (3024 when missing); either
// way the session's search path is the schema from now on. Answers what of
// the schema is the creation's own: all of it, all it holds (an empty
// schema made beforehand, kept with its grants), or only what it makes
// beside other objects.
enum class CatalogueMade { Schema, Contents, Beside };
CatalogueMade CreateCatalogue(Session& session, const std::string& schema);
void OpenCatalogue(Session& session, const std::string& schema);
// Undoes a creation that failed: drops what was its own.
void DropCatalogue(Session& session, const std::string& schema, CatalogueMade made);

// Every station's definitions change with the schema's version: each change
// of a table or index moves it and, at its commit, tells the listening
// stations, which read the definitions again.
void SchemaChanged(Session& session);
std::int64_t SchemaVersion(Session& session);

// The server's column declaration of a field.
std::string ServerColumn(const FieldInfo& field);

// The row identity column of a table: its AutoNumber key, else ROWID.
std::string RowKeyColumn(const TableInfo& table);

// The expression an index or an order uses for a field: its key for texts.
std::string OrderExpression(const FieldInfo& field);

// Makes the table alone (the engine adds indexes and the description).
void CreateServerTableColumns(Session& session, const TableInfo& table);
// Makes a table with its indexes and writes its description, atomically.
void CreateServerTable(Session& session, const TableInfo& table);
void CreateServerIndex(Session& session, const TableInfo& table, const IndexInfo& index);

// The next number of a table's AutoNumber, handed out once (outside any
// transaction's undo, as a counter must be).
std::int64_t NextCounter(Session& session, const TableInfo& table);

// The description as the server holds it (tables in definition order).
std::vector<TableInfo> LoadServerTables(Session& session);

} // namespace dao::pg
