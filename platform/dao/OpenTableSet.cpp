// Opening a table set: the rows of one local table in the order of its
// current index, found by key as the set moves, never read all at once.
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/RecordsetOpening.h"

namespace dao {

void Recordset::OpenTable(const TableInfo& table) {
    auto database = OwnerDatabase();
    m_baseTable = table.name;
    m_columns = TableColumns(table);
    ForgetTexts();
    m_counterColumn = kCounterUnknown;
    m_updatable = database->Updatable() && !(m_options & dbReadOnly);
    m_setId = NewSetId();
    m_keyColumns.clear();
    m_keyDescending.clear();
    m_stored.assign(m_columns.size(), vb::Variant::Null());
    m_values = m_stored;
    m_position = Position::Bof;
    m_firstPending = true;
}

} // namespace dao
