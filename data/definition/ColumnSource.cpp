/*
 * Copies name, type and size of each column out of a recordset or table definition, so the result
 * no longer depends on the object it was read from.
 */
#include "data/definition/ColumnSource.h"

#include "data/definition/FieldValues.h"
#include "platform/dao/Dao.h"

#include <memory>

namespace kora {

// The pointer leads into Columns and is valid only until that vector changes; with equal names the
// first column is returned.
const ColumnInfo* ColumnSource::Find(std::string_view name) const {
    for (const ColumnInfo& column : Columns)
        if (dao::SameName(column.Name, name)) return &column;
    return nullptr;
}

ColumnSource ColumnSource::FromRecordset(const dao::Recordset& rs) {
    ColumnSource source;
    // The cast only gives access to the accessors; the set is read, not moved or changed.
    auto& set = const_cast<dao::Recordset&>(rs);
    source.Name = set.Name();
    for (const dao::FieldPtr& field : set.Fields())
        source.Columns.push_back(
            {field->Name(), static_cast<std::int16_t>(field->Type()), field->Size()});
    return source;
}

ColumnSource ColumnSource::FromTableDef(const dao::TableDef& tdf) {
    ColumnSource source;
    auto& def = const_cast<dao::TableDef&>(tdf);
    source.Name = def.Name();
    for (const dao::FieldPtr& field : def.Fields())
        source.Columns.push_back(
            {field->Name(), static_cast<std::int16_t>(field->Type()), field->Size()});
    return source;
}

std::int16_t ColumnDisplayLen(std::int16_t type, std::int32_t size) {
    // One rule for every display width: the field routine's, on a detached
    // description of the column.
    dao::FieldInfo info;
    // Only type and size are filled in; the other members of info keep their defaults.
    info.type = type;
    info.size = static_cast<int>(size);
    return FieldDisplayLen(std::make_shared<dao::Field>(info), type);
}

} // namespace kora
