#pragma once
// dBase III/IV and FoxPro 2.x table files (.DBF) with their memo files
// (.DBT, .FPT), as bytes in and bytes out, so that parsing stays a small
// function of the file's contents.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/drivers/DriverSupport.h"

namespace dao::drivers {

enum class MemoKind { None, DBase3, DBase4, FoxPro };

struct DbfField {
    std::string name; // program (1252) text
    char type = 'C';  // C N F L D M
    int length = 0;
    int decimals = 0;
};

struct DbfTable {
    std::uint8_t version = 0x03;
    std::uint8_t language = 0x57;
    std::vector<DbfField> fields;
    std::vector<Row> rows; // live rows only, values as SQLite takes them
};

// The code page a language byte names (none: the OEM page 850 of the
// Italian systems the files come from); 0 for a byte no driver uses.
int CodePageOfLanguage(std::uint8_t language);
// The same as a page this layer reads and writes; raises 3274 naming the
// table and the page when it has no such page, rather than read it as 1252.
CodePage PageOfLanguage(std::uint8_t language, std::string_view tableName);
// The memo layout a version byte implies (None when it does not say).
MemoKind MemoKindOfVersion(std::uint8_t version);

// Header and fields only; raises 3274 when the bytes are no DBF table.
DbfTable ParseDbfHeader(std::string_view bytes, std::string_view tableName);
// The whole table, memo texts read from memo (empty when the table has no
// memo file). Rows marked deleted are left out.
DbfTable ParseDbf(std::string_view bytes, std::string_view memo, MemoKind memoKind,
                  std::string_view tableName);

struct DbfBytes {
    std::string dbf;
    std::string memo; // empty when the table has no memo field
};
// The files of a table; raises 3163 when a value does not fit its field and
// 3421 when it is of the wrong kind.
DbfBytes WriteDbf(const DbfTable& table, MemoKind memoKind, double today);

ExternalField ToExternalField(const DbfField& field);

} // namespace dao::drivers
