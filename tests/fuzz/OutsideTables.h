#pragma once
// The path every installable driver takes in the program: its tables listed,
// each loaded into an SQLite table of its columns, written back when the
// source can be written, and read again.

#include "FuzzSupport.h"
#include "platform/dao/drivers/ExternalSource.h"

#include <sqlite3.h>

namespace kora::fuzz {

inline void LoadEveryTable(dao::drivers::ExternalSource& source) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    int n = 0;
    for (const dao::drivers::ExternalTable& table : source.Tables()) {
        const std::string sqliteTable = "t" + std::to_string(++n);
        std::string create = "CREATE TABLE " + sqliteTable + " (";
        for (std::size_t i = 0; i < table.fields.size(); ++i) {
            std::string quoted = "\"";
            for (char c : table.fields[i].name)
                quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
            create += (i ? ", " : "") + quoted + "\"";
        }
        create += ")";
        if (table.fields.empty() ||
            sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            continue;
        Quietly([&] {
            source.LoadInto(db, table.name, sqliteTable);
            if (source.ReadOnly()) return;
            source.SaveFrom(db, table.name, sqliteTable);
            sqlite3_exec(db, ("DELETE FROM " + sqliteTable).c_str(), nullptr, nullptr, nullptr);
            source.LoadInto(db, table.name, sqliteTable);
        });
    }
    sqlite3_close(db);
}

// An empty folder of its own for each case.
inline std::filesystem::path FreshFolder(const char* name) {
    const std::filesystem::path folder = ScratchFolder() / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace kora::fuzz
