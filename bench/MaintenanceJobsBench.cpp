// The maintenance jobs' two performance ratios, on catalogues made from the
// example definition, measured in one run:
//   the key regeneration of every table over 10^5 catalogue records
//     >= 0.25 x the rate of raw SQLite writing the same key rows and sort
//     key, one transaction per record as the job commits
//   the check of duplicate holdings over 10^5 records within 12 x its time
//     over 10^4 (linear)
// Run by hand: build/bin/maintenance_bench (KORA_BENCH_ROWS sets the large
// size).

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "maintenance/IntegrityChecks.h"
#include "maintenance/KeyRegeneration.h"
#include "platform/dao/sql/JetSql.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

std::string MakeCatalogue(const std::filesystem::path& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(std::filesystem::path(KORA_SOURCE_DIR) / "examples" / f,
                                   folder / f, std::filesystem::copy_options::overwrite_existing);
    auto db = std::make_shared<kora::DbObj>();
    db->CreateDataBase((folder / "CATALOGO.Fld").string());
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
        std::exit(1);
    }
    db->ShutDown();
    kora::DbIni().Path = (folder / "CATALOGO.INI").string();
    return (folder / "CATALOGO.MDB").string();
}

sqlite3* Raw(const std::string& path) {
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    dao::sql::RegisterJet(raw);
    sqlite3_busy_timeout(raw, 5000);
    return raw;
}

void Exec(sqlite3* raw, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(raw, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
        std::exit(1);
    }
}

std::string Title(long i) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Titolo %09ld", i);
    return buffer;
}

// Catalogue records with an author and a subject, and one holdings each;
// every hundredth inventory number occurs twice.
void Fill(const std::string& path, long rows, bool holdings) {
    sqlite3* raw = Raw(path);
    Exec(raw, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO CATALOGO(TITOLO, AUTORE, SOGGETTO) VALUES(?, ?, ?)", -1,
                       &st, nullptr);
    sqlite3_stmt* h = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO POSSEDUTO(INV, UNKLNK, MAINUNK) VALUES(?, ?, ?)", -1, &h,
                       nullptr);
    for (long i = 1; i <= rows; ++i) {
        const std::string title = Title(i * 7919 % rows);
        const std::string author = "Autore " + std::to_string(i % 997);
        const std::string subject = "Soggetto " + std::to_string(i % 50);
        sqlite3_bind_text(st, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, author.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, subject.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
        if (!holdings) continue;
        char inv[24];
        std::snprintf(inv, sizeof inv, "INV%06ld", i % 100 == 0 ? i - 1 : i);
        sqlite3_bind_text(h, 1, inv, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(h, 2, i);
        sqlite3_bind_int64(h, 3, i);
        sqlite3_step(h);
        sqlite3_reset(h);
    }
    sqlite3_finalize(st);
    sqlite3_finalize(h);
    Exec(raw, "COMMIT");
    sqlite3_close(raw);
}

// The key rows of every record and its sort key written as the job writes
// them: the record's old rows removed, the new ones inserted, one
// transaction per record.
double SecondsOfRawKeys(const std::string& path, long rows) {
    sqlite3* raw = Raw(path);
    sqlite3_stmt *read = nullptr, *drop = nullptr, *key = nullptr, *sort = nullptr;
    sqlite3_prepare_v2(raw, "SELECT UNK, TITOLO, AUTORE, SOGGETTO FROM CATALOGO WHERE UNK = ?", -1,
                       &read, nullptr);
    const auto start = Clock::now();
    for (const char* table : {"K_AUTORI", "K_SOGGETTI", "K_EDITORI", "K_COLLANE"})
        Exec(raw, ("DELETE FROM " + std::string(table)).c_str());
    sqlite3_prepare_v2(raw, "DELETE FROM K_AUTORI WHERE UNKLNK = ? AND TABLELNK = 'CATALOGO'", -1,
                       &drop, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO K_AUTORI(VALUE, TABLELNK, UNKLNK, FLDLNK) "
                       "VALUES(?, 'CATALOGO', ?, ?)",
                       -1, &key, nullptr);
    sqlite3_stmt* subject = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO K_SOGGETTI(VALUE, TABLELNK, UNKLNK, FLDLNK) "
                       "VALUES(?, 'CATALOGO', ?, ?)",
                       -1, &subject, nullptr);
    sqlite3_prepare_v2(raw, "UPDATE CATALOGO SET TITOLOSORT = UPPER(TITOLO) WHERE UNK = ?", -1,
                       &sort, nullptr);
    for (long unk = 1; unk <= rows; ++unk) {
        Exec(raw, "BEGIN");
        sqlite3_bind_int64(read, 1, unk);
        if (sqlite3_step(read) == SQLITE_ROW) {
            const std::string author = reinterpret_cast<const char*>(sqlite3_column_text(read, 2));
            const std::string topic = reinterpret_cast<const char*>(sqlite3_column_text(read, 3));
            sqlite3_bind_int64(drop, 1, unk);
            sqlite3_step(drop);
            sqlite3_reset(drop);
            sqlite3_bind_text(key, 1, author.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(key, 2, unk);
            sqlite3_bind_text(key, 3, "AUTORE", -1, SQLITE_STATIC);
            sqlite3_step(key);
            sqlite3_reset(key);
            sqlite3_bind_text(subject, 1, topic.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(subject, 2, unk);
            sqlite3_bind_text(subject, 3, "SOGGETTO", -1, SQLITE_STATIC);
            sqlite3_step(subject);
            sqlite3_reset(subject);
            sqlite3_bind_int64(sort, 1, unk);
            sqlite3_step(sort);
            sqlite3_reset(sort);
        }
        sqlite3_reset(read);
        Exec(raw, "COMMIT");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (sqlite3_stmt* st : {read, drop, key, subject, sort})
        sqlite3_finalize(st);
    sqlite3_close(raw);
    return seconds;
}

template <class Job> double SecondsOf(Job job) {
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main() {
    const long large = EnvLong("KORA_BENCH_ROWS", 100000);
    const long small = large / 10;
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("kora-maintenance-bench-" + std::to_string(getpid()));
    kora::MaintenanceOperatorHook().Install([] {
        return kora::MaintenanceOperator{"BENCH", true};
    });

    const std::string keys = MakeCatalogue(root / "keys");
    Fill(keys, large, false);
    const double raw = SecondsOfRawKeys(keys, large);
    const double job = SecondsOf([&] { kora::DbMakeKey(keys, {true}); });
    std::printf("key regeneration, %ld records: job %.2f s, raw SQLite %.2f s, ratio %.2f "
                "(target >= 0.25)\n",
                large, job, raw, raw / job);

    const std::string few = MakeCatalogue(root / "few");
    Fill(few, small, true);
    const double tSmall = SecondsOf([&] { kora::DbVerify(few, {true}); });
    const std::string many = MakeCatalogue(root / "many");
    Fill(many, large, true);
    const double tLarge = SecondsOf([&] { kora::DbVerify(many, {true}); });
    std::printf("duplicate holdings check: %ld records %.2f s, %ld records %.2f s, ratio %.2f "
                "(target <= 12)\n",
                small, tSmall, large, tLarge, tLarge / tSmall);
    std::filesystem::remove_all(root);
    return 0;
}
