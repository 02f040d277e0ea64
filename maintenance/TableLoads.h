#pragma once
// The console's loads from outside: the rows of one or all tables of
// another database (or of a dBase file) into the tables of the same names,
// and a database built or brought in line from its definition text.

#include <string>

#include "platform/dao/DaoTypes.h"

namespace kora {

// `DbLoadDb`: asks the source, the tables, a filter and whether to empty
// the targets; each table in a transaction of its own.
void DbLoadDb();
// `DbLoadCfg`: with mute the ".Fld" beside the database, authorities kept.
void DbLoadCfg(bool mute = false);

// The schema's own spelling of a table of db, "" when it has none.
std::string SchemaTable(const dao::DatabasePtr& db, const std::string& name);
// `CopyTableRows`: every row of source (a table or a query text of from)
// into the table target of to, field by field for the names both have;
// 0 when every row was copied. The rows get the target's own numbers (UNK).
int CopyTableRows(const dao::DatabasePtr& from, const std::string& source,
                  const dao::DatabasePtr& to, const std::string& target);

} // namespace kora
