// The record layer's two performance ratios, on catalogues made from the
// example definition, measured in one run:
//   saving a catalogue record with its search keys through RecUpdate
//     >= 0.3 x the rate of raw SQLite inserts of the same rows, one
//     transaction per record as RecUpdate commits
//   open a named set, RsSeek, LoadRecord: the time at 10^6 records within
//     2 x the time at 10^3
// and, for reading, how much of that the record count and the opening and
// closing of the set in its form take.
// Run by hand: build/bin/access_bench (KORA_BENCH_ROWS sets the large size,
// KORA_BENCH_SAVES the number of saves).

#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"
#include "tests/support/SortKeys.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

std::string Title(long i) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Titolo %09ld", i);
    return buffer;
}

// A catalogue made from the example definition in a scratch folder.
std::string MakeCatalogue(const std::filesystem::path& folder) {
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

// Rows straight into the catalogue table, for the seek measurement, with
// the title's sort key the save would give them: the title index lies on it.
void Fill(const std::string& path, long rows) {
    kora::test::SortKeyMaker sortKey(path, "CATALOGO", "TITOLO");
    sqlite3* raw = Raw(path);
    Exec(raw, "BEGIN");
    sqlite3_stmt* st = nullptr;
    const std::string insert =
        "INSERT INTO CATALOGO(TITOLO, " + sortKey.Column() + ", ANNO, AUTORE) VALUES(?, ?, ?, ?)";
    sqlite3_prepare_v2(raw, insert.c_str(), -1, &st, nullptr);
    for (long i = 0; i < rows; ++i) {
        const std::string title = Title(i * 7919 % rows);
        const std::string key = sortKey(title);
        sqlite3_bind_text(st, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, "1999", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, "Rossi, Mario", -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(raw));
            std::exit(1);
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec(raw, "COMMIT");
    sqlite3_close(raw);
}

double SecondsOfSaves(kora::DbObj& db, long saves) {
    std::string set = db.OpenRecordset("BENCH", "CATALOGO", 1, "TITOLO");
    std::shared_ptr<kora::MaskCollection> mask = db.MFIELDS(set);
    const auto start = Clock::now();
    for (long i = 0; i < saves; ++i) {
        for (const kora::MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant("Salvato " + Title(i));
        mask->Item(vb::Variant("AUTORE"))->FieldValue =
            vb::Variant("Autore " + std::to_string(i) + " ; Secondo autore");
        mask->Item(vb::Variant("SOGGETTO"))->FieldValue =
            vb::Variant("Soggetto " + std::to_string(i % 50));
        mask->Item(vb::Variant("ANNO"))->FieldValue = vb::Variant("2001");
        db.RecUpdate(set, *mask, true);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    db.CloseRecordset(set);
    return seconds;
}

// The same rows with raw statements: the record with its stamps, then its
// search-key rows, one transaction per record.
double SecondsOfRawSaves(const std::string& path, long saves) {
    sqlite3* raw = Raw(path);
    sqlite3_stmt* record = nullptr;
    sqlite3_stmt* key = nullptr;
    sqlite3_prepare_v2(
        raw,
        "INSERT INTO CATALOGO(TITOLO, AUTORE, SOGGETTO, ANNO, DATECREATION, IDCREATOR, "
        "DATELASTUPDATE, IDLASTUPDATE) VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &record, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO K_AUTORI(VALUE, TABLELNK, UNKLNK, FLDLNK) VALUES(?, ?, ?, ?)",
                       -1, &key, nullptr);
    sqlite3_stmt* subject = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO K_SOGGETTI(VALUE, TABLELNK, UNKLNK, FLDLNK) VALUES(?, ?, ?, ?)",
                       -1, &subject, nullptr);
    const auto start = Clock::now();
    for (long i = 0; i < saves; ++i) {
        Exec(raw, "BEGIN");
        const std::string title = "Grezzo " + Title(i);
        const std::string first = "Autore " + std::to_string(i);
        const std::string authors = first + " ; Secondo autore";
        const std::string topic = "Soggetto " + std::to_string(i % 50);
        sqlite3_bind_text(record, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 2, authors.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 3, topic.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(record, 4, "2001", -1, SQLITE_STATIC);
        sqlite3_bind_double(record, 5, 46000.5);
        sqlite3_bind_text(record, 6, "BENCH", -1, SQLITE_STATIC);
        sqlite3_bind_double(record, 7, 46000.5);
        sqlite3_bind_text(record, 8, "BENCH", -1, SQLITE_STATIC);
        sqlite3_step(record);
        sqlite3_reset(record);
        const sqlite3_int64 unk = sqlite3_last_insert_rowid(raw);
        auto addKey = [&](sqlite3_stmt* st, const std::string& value, const char* field) {
            sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, "CATALOGO", -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 3, unk);
            sqlite3_bind_text(st, 4, field, -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        };
        addKey(key, first, "AUTORE");
        addKey(key, "Secondo autore", "AUTORE");
        addKey(subject, topic, "SOGGETTO");
        Exec(raw, "COMMIT");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    sqlite3_finalize(record);
    sqlite3_finalize(key);
    sqlite3_finalize(subject);
    sqlite3_close(raw);
    return seconds;
}

// Mean seconds of one open, seek and load on a catalogue of rows records.
double SecondsOfOpenSeekLoad(kora::DbObj& db, const std::string& path, long rows, int rounds) {
    std::mt19937 random(42);
    std::uniform_int_distribution<long> pick(0, rows - 1);
    // The keys sought are made before the clock starts.
    std::vector<std::string> keys;
    {
        kora::test::SortKeyMaker sortKey(path, "CATALOGO", "TITOLO");
        for (int r = 0; r < rounds; ++r)
            keys.push_back(sortKey(Title(pick(random))));
    }
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::string set = db.OpenRecordset("SEEK", "CATALOGO", 1, "TITOLO");
        std::shared_ptr<kora::MaskCollection> mask = db.MFIELDS(set);
        if (db.RsSeek(set, {keys[r]}, "=")) {
            std::fprintf(stderr, "seek found nothing\n");
            std::exit(1);
        }
        db.LoadRecord(set, *mask, 0);
        db.CloseRecordset(set);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

// Mean seconds of opening and closing the set alone: the form's own
// workspace on the file and the set's mask, list and links.
double SecondsOfOpenClose(kora::DbObj& db, int rounds) {
    const auto start = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::string set = db.OpenRecordset("OPEN", "CATALOGO", 1, "TITOLO");
        db.CloseRecordset(set);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

// Mean seconds of the record count alone, which the load's status text
// carries: the engine counts a table's rows one by one.
double SecondsOfRecordCount(kora::DbObj& db, int rounds) {
    std::string set = db.OpenRecordset("COUNT", "CATALOGO", 1, "TITOLO");
    const auto start = Clock::now();
    long total = 0;
    for (int r = 0; r < rounds; ++r)
        total += db.RecordCount(set);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / rounds;
    db.CloseRecordset(set);
    return total > 0 ? seconds : 0;
}

} // namespace

int main() {
    const long bigRows = EnvLong("KORA_BENCH_ROWS", 1000000);
    const long saves = EnvLong("KORA_BENCH_SAVES", 2000);
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("access_bench_" + std::to_string(getpid()));

    const std::string small = MakeCatalogue(root / "small");
    const std::string big = MakeCatalogue(root / "big");
    Fill(small, 1000);
    Fill(big, bigRows);

    double layerSave = 0;
    double layerSeekSmall = 0;
    double layerSeekBig = 0;
    double countSmall = 0;
    double countBig = 0;
    double openBig = 0;
    {
        auto db = std::make_shared<kora::DbObj>();
        db->OpenDatabase(small);
        layerSave = SecondsOfSaves(*db, saves);
        SecondsOfOpenSeekLoad(*db, small, 1000, 20); // warm up
        layerSeekSmall = SecondsOfOpenSeekLoad(*db, small, 1000, 300);
        countSmall = SecondsOfRecordCount(*db, 50);
        db->ShutDown();
    }
    const double rawSave = SecondsOfRawSaves(small, saves);
    {
        auto db = std::make_shared<kora::DbObj>();
        db->OpenDatabase(big);
        SecondsOfOpenSeekLoad(*db, big, bigRows, 20);
        layerSeekBig = SecondsOfOpenSeekLoad(*db, big, bigRows, 300);
        countBig = SecondsOfRecordCount(*db, 50);
        openBig = SecondsOfOpenClose(*db, 300);
        db->ShutDown();
    }

    std::printf("Saves: %ld, RecUpdate %.3f s, raw inserts %.3f s\n", saves, layerSave, rawSave);
    std::printf("RecUpdate save rate / raw insert rate:          %.2f (target >= 0.3)\n",
                rawSave / layerSave);
    std::printf("Open+RsSeek+LoadRecord: %.1f us at 1000 rows, %.1f us at %ld rows\n",
                layerSeekSmall * 1e6, layerSeekBig * 1e6, bigRows);
    std::printf("Open+RsSeek+LoadRecord time, %ld rows / 1000 rows: %.2f (target <= 2)\n", bigRows,
                layerSeekBig / layerSeekSmall);
    std::printf("of which the record count: %.1f us at 1000 rows, %.1f us at %ld rows\n",
                countSmall * 1e6, countBig * 1e6, bigRows);
    std::printf("of which opening and closing the set in its form: %.1f us at %ld rows\n",
                openBig * 1e6, bigRows);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
