#pragma once
// A catalogue of the example definition with many numbered titles, each
// with one author filed in K_AUTORI, written straight through SQLite so that
// large sets are made in seconds, each with the title's sort key of the
// record layer. Shared by the list tests and benchmark.

#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/dao/sql/JetSql.h"
#include "tests/support/SortKeys.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace kora::lists::test {

inline std::string Numbered(const char* prefix, long i) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s %09ld", prefix, i);
    return buffer;
}

// Creates CATALOGO.MDB in folder from the example definition; its path.
inline std::string MakeCatalogue(const std::filesystem::path& folder, const std::string& examples) {
    std::filesystem::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(std::filesystem::path(examples) / f, folder / f,
                                   std::filesystem::copy_options::overwrite_existing);
    auto db = std::make_shared<DbObj>();
    db->CreateDataBase((folder / "CATALOGO.Fld").string());
    if (ErrState().SavedNumber != 0)
        throw std::runtime_error("creation failed: " + ErrState().Description);
    db->ShutDown();
    return (folder / "CATALOGO.MDB").string();
}

inline void Exec(sqlite3* raw, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(raw, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "";
        sqlite3_free(message);
        throw std::runtime_error(std::string(sql) + ": " + text);
    }
}

// Titles "Titolo 000000001".. in record order, authors "Autore ..." shared
// by ten titles each.
inline void FillCatalogue(const std::string& path, long rows) {
    kora::test::SortKeyMaker sortKey(path, "CATALOGO", "TITOLO");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    dao::sql::RegisterJet(raw);
    Exec(raw, "BEGIN");
    sqlite3_stmt* title = nullptr;
    sqlite3_stmt* key = nullptr;
    const std::string insert =
        "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE, " + sortKey.Column() + ") VALUES(?, ?, ?, ?)";
    sqlite3_prepare_v2(raw, insert.c_str(), -1, &title, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO K_AUTORI(VALUE, TABLELNK, UNKLNK, FLDLNK) "
                       "VALUES(?, 'CATALOGO', ?, 'AUTORE')",
                       -1, &key, nullptr);
    for (long i = 1; i <= rows; ++i) {
        const std::string t = Numbered("Titolo", i);
        const std::string a = Numbered("Autore", i / 10);
        sqlite3_bind_int64(title, 1, i);
        sqlite3_bind_text(title, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(title, 3, a.c_str(), -1, SQLITE_TRANSIENT);
        const std::string k = sortKey(t);
        sqlite3_bind_text(title, 4, k.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(title);
        sqlite3_reset(title);
        sqlite3_bind_text(key, 1, a.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(key, 2, i);
        sqlite3_step(key);
        sqlite3_reset(key);
    }
    sqlite3_finalize(title);
    sqlite3_finalize(key);
    Exec(raw, "COMMIT");
    sqlite3_close(raw);
}

inline long CountRows(const std::string& path, const std::string& sql) {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    dao::sql::RegisterJet(raw);
    sqlite3_stmt* st = nullptr;
    long n = -1;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = static_cast<long>(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return n;
}

} // namespace kora::lists::test
