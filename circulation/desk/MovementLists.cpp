#include "circulation/desk/MovementLists.h"

#include "circulation/engine/LoanQueries.h"
#include "circulation/engine/LoanState.h"

namespace kora::desk {

std::string MovementListSql(const std::string& queryName, const std::string& keyText) {
    DbObjRef& db = LoanDb();
    if (!db) return {};
    // A chain given whole wraps the stored query it names.
    const std::string definition =
        queryName.rfind("#QUERYDEF#", 0) == 0 ? queryName : db->MyQuerySql(queryName);
    if (definition.empty()) return {};
    return MakeQueryDefChain(*db, definition, keyText, true);
}

} // namespace kora::desk
