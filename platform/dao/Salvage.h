#pragma once
// Copies what can still be read of a damaged SQLite database into an empty
// one, row by row, stepping over the stretches of a table that cannot be
// read.

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace dao {

// The rows of one table a repair could not save: rows is the count of row
// numbers in the stretches that could not be read, -1 when the table's end
// (or the whole table) was unreadable and no count is known.
struct RepairLoss {
    std::string table; // program text
    std::int64_t rows = 0;
};

// Makes the schema of from in to, copies every readable row and then the
// indexes, views and triggers. Raises 3343 when not even the list of tables
// can be read.
std::vector<RepairLoss> SalvageRows(sqlite3* from, sqlite3* to);

} // namespace dao
