#pragma once
// The text of a list row and of its columns for the current record.

#include "data/access/Recs.h"

#include <cstdint>
#include <string>

namespace kora {

class DbObj;

// Window rows carry the referral mark and the canonical date text; printed
// lines align by the recordset field's type only.
enum class ColumnUse { Window, Print };

std::string ListColumnText(DbObj& db, Recs& set, std::int16_t k, ColumnUse use);
// The selection mark (127 when selected, else a blank) and the columns
// separated by "|".
std::string ListRowText(DbObj& db, Recs& set, bool selected);

} // namespace kora
