// The maintenance jobs' two performance ratios, on catalogues made from the
// example definition, measured in one run:
//   the key regeneration of every table over 10^5 catalogue records
//     >= 0.25 x the rate of raw SQLite writing the same key rows and sort
//     key, one transaction per record as the job commits; the two sides run
//     on twin catalogues and must leave the same rows, or the run fails
//   the check of duplicate holdings over 10^5 records within 12 x its time
//     over 10^4 (linear)
// and, for the key regeneration and the unique-key regeneration (the jobs
// that commit per record), records per second and CPU ms per record.
// Run by hand: build/bin/maintenance_bench (KORA_BENCH_ROWS sets the large
// size).

#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "data/access/DbObj.h"
#include "maintenance/IntegrityChecks.h"
#include "maintenance/KeyRegeneration.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Strings.h"
#include "tests/support/SortKeys.h"

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// A field of the catalogue filed in a search-key table.
struct Filed {
    std::string field;
    std::string keyTable;
};

// The catalogue's filed fields as the record layer sees them.
std::vector<Filed> FiledFields(const std::string& path) {
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase(path);
    std::string set = db->OpenRecordset("BENCH", "CATALOGO", 1, "PRIMARY");
    std::vector<Filed> filed;
    for (const kora::MaskFieldRef& f : *db->MFIELDS(set))
        if (f && db->DoKTable(set, f->Fieldname))
            filed.push_back({f->Fieldname, "K_" + vb::UCase(f->Table)});
    db->CloseRecordset(set);
    db->ShutDown();
    return filed;
}

// The key rows of every record and its sort key written as the job writes
// them: every key table emptied first, then per record each filed field's
// old rows removed and its values inserted, and the title's sort key made by
// the save's own routine, one transaction per record.
double SecondsOfRawKeys(const std::string& path, long rows) {
    const std::vector<Filed> filed = FiledFields(path);
    kora::test::SortKeyMaker sortKey(path, "CATALOGO", "TITOLO");
    sqlite3* raw = Raw(path);
    std::string columns;
    for (const Filed& f : filed)
        columns += ", " + f.field;
    sqlite3_stmt *read = nullptr, *sort = nullptr;
    sqlite3_prepare_v2(raw, ("SELECT TITOLO" + columns + " FROM CATALOGO WHERE UNK = ?").c_str(),
                       -1, &read, nullptr);
    std::vector<sqlite3_stmt*> drops, inserts;
    const auto start = Clock::now();
    std::vector<std::string> purged;
    for (const Filed& f : filed) {
        if (std::find(purged.begin(), purged.end(), f.keyTable) == purged.end()) {
            Exec(raw, ("DELETE FROM " + f.keyTable).c_str());
            purged.push_back(f.keyTable);
        }
        sqlite3_stmt *drop = nullptr, *insert = nullptr;
        sqlite3_prepare_v2(raw,
                           ("DELETE FROM " + f.keyTable +
                            " WHERE UNKLNK = ? AND TABLELNK = 'CATALOGO' AND FLDLNK = ?")
                               .c_str(),
                           -1, &drop, nullptr);
        sqlite3_prepare_v2(raw,
                           ("INSERT INTO " + f.keyTable +
                            "(VALUE, TABLELNK, UNKLNK, FLDLNK) VALUES(?, 'CATALOGO', ?, ?)")
                               .c_str(),
                           -1, &insert, nullptr);
        drops.push_back(drop);
        inserts.push_back(insert);
    }
    const std::string update = "UPDATE CATALOGO SET " + sortKey.Column() + " = ? WHERE UNK = ?";
    sqlite3_prepare_v2(raw, update.c_str(), -1, &sort, nullptr);
    auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(read, column);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
    };
    auto step = [&](sqlite3_stmt* st) {
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "raw keys: %s\n", sqlite3_errmsg(raw));
            std::exit(1);
        }
        sqlite3_reset(st);
    };
    for (long unk = 1; unk <= rows; ++unk) {
        Exec(raw, "BEGIN");
        sqlite3_bind_int64(read, 1, unk);
        if (sqlite3_step(read) == SQLITE_ROW) {
            const std::string key = sortKey(text(0));
            for (std::size_t i = 0; i < filed.size(); ++i) {
                const std::string value = vb::Trim(text(static_cast<int>(i) + 1));
                sqlite3_bind_int64(drops[i], 1, unk);
                sqlite3_bind_text(drops[i], 2, filed[i].field.c_str(), -1, SQLITE_STATIC);
                step(drops[i]);
                if (value.empty()) continue;
                sqlite3_bind_text(inserts[i], 1, value.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(inserts[i], 2, unk);
                sqlite3_bind_text(inserts[i], 3, filed[i].field.c_str(), -1, SQLITE_STATIC);
                step(inserts[i]);
            }
            sqlite3_bind_text(sort, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(sort, 2, unk);
            step(sort);
        }
        sqlite3_reset(read);
        Exec(raw, "COMMIT");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (sqlite3_stmt* st : drops)
        sqlite3_finalize(st);
    for (sqlite3_stmt* st : inserts)
        sqlite3_finalize(st);
    sqlite3_finalize(read);
    sqlite3_finalize(sort);
    sqlite3_close(raw);
    return seconds;
}

// The key rows and sort keys a catalogue holds, one text: the raw side and
// the job must leave the same.
std::string KeysWritten(const std::string& path) {
    sqlite3* raw = Raw(path);
    std::string all;
    std::vector<std::string> tables;
    for (const Filed& f : FiledFields(path))
        if (std::find(tables.begin(), tables.end(), f.keyTable) == tables.end())
            tables.push_back(f.keyTable);
    tables.push_back("");
    for (const std::string& table : tables) {
        const std::string sql = table.empty()
                                    ? "SELECT UNK, TITOLOSORT FROM CATALOGO ORDER BY UNK"
                                    : "SELECT UNKLNK, TABLELNK, FLDLNK, VALUE FROM " + table +
                                          " ORDER BY UNKLNK, TABLELNK, FLDLNK, VALUE";
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
        all += table + "\n";
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                all += t ? reinterpret_cast<const char*>(t) : "<Null>";
                all += '|';
            }
            all += '\n';
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return all;
}

template <class Job> double SecondsOf(Job job) {
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's CPU seconds, user and system.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Wall and CPU seconds of a job over `records` records, printed as rate
// and CPU per record.
template <class Job> double Report(const char* what, long records, Job job) {
    const double cpu0 = CpuSeconds();
    const double wall = SecondsOf(job);
    const double cpu = CpuSeconds() - cpu0;
    std::printf("%s, %ld records: %.2f s, %.0f records/s, CPU %.3f ms per record\n", what, records,
                wall, static_cast<double>(records) / wall,
                cpu * 1000.0 / static_cast<double>(records));
    return wall;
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

    // The two sides on twin catalogues, so that what each wrote can be compared.
    const std::string rawKeys = MakeCatalogue(root / "rawkeys");
    Fill(rawKeys, large, false);
    const double raw = SecondsOfRawKeys(rawKeys, large);
    const std::string keys = MakeCatalogue(root / "keys");
    Fill(keys, large, false);
    const double job =
        Report("key regeneration (DbMakeKey)", large, [&] { kora::DbMakeKey(keys, {true}); });
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "key regeneration failed: %s\n", kora::ErrState().Description.c_str());
        return 1;
    }
    if (KeysWritten(rawKeys) != KeysWritten(keys)) {
        std::fprintf(stderr, "the raw side did not write the key rows the job wrote\n");
        return 1;
    }
    std::printf("key regeneration, %ld records: job %.2f s, raw SQLite %.2f s, ratio %.2f "
                "(target >= 0.25)\n",
                large, job, raw, raw / job);

    // The other console job that commits per record, on the regenerated catalogue.
    Report("unique keys (DbMakeUniqueKeys)", large, [&] { kora::DbMakeUniqueKeys(keys, {true}); });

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
