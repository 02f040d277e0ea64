#pragma once
// The authority loader of the record editor: every record of a legacy
// archive read into the editor's mask, and every value of a field linked to
// an authority table made to exist in that table. The catalogue records
// themselves are never written. [LOADAUTH] of the database INI keeps the
// archive and the last record handled, so that the next run resumes.

#include <cstdint>
#include <string>

#include "exchange/import/RecordLoader.h"

namespace kora {

struct AuthorityLoadReport {
    // What was written as [LOADAUTH] "LASTREC"; -1 when nothing was written.
    std::int32_t LastRec = -1;
    std::int32_t RecordCount = 0;
    std::int32_t Records = 0; // archive records handled
    bool Started = false;
    std::string Error;
};

// `LoadAuthorities` after the access code: asks the archive (the file
// dialog), the truncation policy and the start record, then runs. Errors
// are shown, never raised.
AuthorityLoadReport LoadAuthorities(const RecordLoadSource& source, RecordLoadHost& host);

// Whether a table carries the option "AUTHORITY"; 32000 for a table the
// database does not define.
bool IsAuthorityTable(DbObj& db, const std::string& table);

} // namespace kora
