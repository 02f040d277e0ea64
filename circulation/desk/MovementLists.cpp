#include "circulation/desk/MovementLists.h"

#include "circulation/engine/LoanQueries.h"
#include "circulation/engine/LoanState.h"

namespace kora::desk {

std::string MovementListSql(const std::string& queryName, const std::string& keyText) {
    DbObjRef& db = LoanDb();
    if (!db) return {};
    const std::string definition = db->MyQuerySql(queryName);
    if (definition.empty()) return {};
    return MakeQueryDefChain(*db, definition, keyText, true);
}

} // namespace kora::desk
