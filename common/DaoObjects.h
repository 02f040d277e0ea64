#pragma once
// The data engine objects handed out last and the one way to close them:
// innermost first, with a line in the database log, never raising.

#include "platform/dao/Dao.h"

#include <cstdint>

namespace kora {

// What DbDefinition.GetRs, GetDb and GetWs handed out last; the close routines
// empty them when they close that very object.
dao::RecordsetPtr& CurrentRecordset();
dao::DatabasePtr& CurrentDatabase();
dao::WorkspacePtr& CurrentWorkspace();

// 0 when closed (or nothing to close), -1 when closing failed; never raise.
std::int16_t CloseRs(dao::RecordsetPtr& rs);
std::int16_t CloseDb(dao::DatabasePtr& db);
std::int16_t CloseWs(dao::WorkspacePtr& ws);

} // namespace kora
