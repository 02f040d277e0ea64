// The Jet collation and functions as a loadable SQLite extension, so that the
// sqlite3 shell and other tools can query the program's databases:
//     sqlite3 archivio.mdb ".load build/lib/libjetsql"
// Every VB function is there as jet_<name> (jet_round, jet_format, ...) and,
// where SQLite has no built-in of that name, also as <name> (nz, dateadd);
// LIKE takes Jet's wildcards.
#include <sqlite3ext.h>

#include "platform/dao/sql/JetSql.h"

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int
sqlite3_jetsql_init(sqlite3* db, char** errorMessage, const sqlite3_api_routines* api) {
    SQLITE_EXTENSION_INIT2(api);
    (void)errorMessage;
    // The registration code is linked against the same libsqlite3 the host
    // process uses, so it calls the library directly.
    dao::sql::RegisterJet(db);
    return SQLITE_OK;
}
