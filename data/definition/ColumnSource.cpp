#include "data/definition/ColumnSource.h"

#include "platform/dao/Dao.h"

namespace kora {

const ColumnInfo* ColumnSource::Find(std::string_view name) const {
    for (const ColumnInfo& column : Columns)
        if (dao::SameName(column.Name, name)) return &column;
    return nullptr;
}

ColumnSource ColumnSource::FromRecordset(const dao::Recordset& rs) {
    ColumnSource source;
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
    switch (type) {
    case dao::dbBoolean:
    case dao::dbByte:
        return 1;
    case dao::dbInteger:
        return 6;
    case dao::dbLong:
        return 11;
    case dao::dbCurrency:
    case dao::dbDouble:
        return 22;
    case dao::dbSingle:
        return 13;
    case dao::dbDate:
        return 19;
    case dao::dbText:
        return static_cast<std::int16_t>(size);
    default:
        return 255;
    }
}

} // namespace kora
