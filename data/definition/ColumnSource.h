#pragma once
// The columns a mask or list is built over: those of a recordset or of a
// table definition, by name, type and size.

#include "platform/dao/DaoTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kora {

struct ColumnInfo {
    std::string Name;
    std::int16_t Type = 0;
    std::int32_t Size = 0;
};

class ColumnSource {
public:
    // The source's own name (table, query or recordset).
    std::string Name;
    std::vector<ColumnInfo> Columns;

    // The column of this name (letter case ignored, as the engine does), or nullptr.
    const ColumnInfo* Find(std::string_view name) const;

    static ColumnSource FromRecordset(const dao::Recordset& rs);
    static ColumnSource FromTableDef(const dao::TableDef& tdf);
};

// Display width of a column type: Boolean and Byte 1, Integer 6, Long 11,
// Currency and Double 22, Single 13, Date 19, Text its size, others 255.
std::int16_t ColumnDisplayLen(std::int16_t type, std::int32_t size);

} // namespace kora
