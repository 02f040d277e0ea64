#pragma once
// Opening, closing and walking data engine objects the same way everywhere:
// every recordset with the same options and locking, every close innermost
// first with a line in the database log, every move leaving a current record.

#include "common/DaoObjects.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <string>

namespace kora {

// A non-zero readOnly becomes 4 (the caller sees the change).
dao::RecordsetPtr Open_Recordset(const dao::DatabasePtr& db, const std::string& source,
                                 std::int16_t kind, std::int16_t& readOnly);
dao::RecordsetPtr Open_Recordset(const dao::DatabasePtr& db, const std::string& source,
                                 std::int16_t kind, bool readOnly = false);

// True when the set is empty or the move could not change the position.
bool RsMoveFirst(const dao::RecordsetPtr& rs);
bool RsMoveLast(const dao::RecordsetPtr& rs);
bool RsMoveNext(const dao::RecordsetPtr& rs);
bool RsMovePrevious(const dao::RecordsetPtr& rs);

// True when the set has no readable record; records deleted by other users
// are skipped. A positioning error other than a deleted record is raised:
// it is no proof that the set is empty.
bool RsIsEmpty(const dao::RecordsetPtr& rs);
// Records in the set; 0 when empty, -1 on failure.
std::int32_t RsCount(const dao::RecordsetPtr& rs);
// True when there is no valid position to go to. Without a bookmark the set
// is re-positioned on its current record.
bool RsSetBookmark(const dao::RecordsetPtr& rs, vb::Variant* bookmark = nullptr);
// True when the file exists and cannot be opened exclusively.
bool DbInUse(const std::string& path);

} // namespace kora
