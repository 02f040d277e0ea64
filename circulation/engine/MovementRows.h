#pragma once
// What the writers of movement rows share: a row writer that skips columns
// the table lacks, the row's stamps, and the delivery totals.

#include "platform/dao/Dao.h"
#include "platform/vb/Variant.h"

#include <cstdint>
#include <set>
#include <string>

namespace kora {

class User;

// Writes a value when the table has the column.
class RowWriter {
public:
    explicit RowWriter(dao::RecordsetPtr rs);
    bool Has(const std::string& name) const { return m_columns.count(name) != 0; }
    // An empty text is stored as no value: text columns take no empty strings.
    void Set(const std::string& name, const vb::Variant& value);
    dao::RecordsetPtr& Rs() { return m_rs; }

private:
    dao::RecordsetPtr m_rs;
    std::set<std::string> m_columns;
};

vb::Variant DateOf(double day);
std::int32_t AsLong(const vb::Variant& v);
// The last-update stamp and station of a row being written; a new row also
// gets its creation stamp.
void StampRow(RowWriter& row, bool created);
// The transaction's write lock on the movement table, taken now rather than
// at its first write: what is read after it cannot be changed by another
// station before this transaction ends.
void TakeWriteLock(dao::Database& db, const std::string& table);

} // namespace kora
