// List pages and word searches of the record layer, on catalogues made from
// the example definition, measured in one run:
//   LoadRows of the first page and of a page in the middle of a list ordered
//     by a key: the time at 10^6 records within 2 x the time at 10^3, and
//     under 1/20 of reading the whole ordered table
//   a search by word through the "K_" table: the time at 10^6 records within
//     3 x the time at 10^4
// Run by hand: build/bin/listrows_bench (KORA_BENCH_ROWS sets the large size).

#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/FieldValues.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"
#include "tests/support/SortKeys.h"

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A variable set to the empty string counts as unset and gives the fallback.
long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

// The number is padded to nine digits so that text order is number order: "Titolo 000000099" sorts
// before "Titolo 000000100", where unpadded "99" would come after "100". Measure relies on this
// when it takes title 0 as the smallest and rows / 2 as the middle.
std::string Numbered(const char* prefix, long i) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s %09ld", prefix, i);
    return buffer;
}

// Failure of the creation is read from the shared error state after the call, and ends the
// program, so a caller always gets the path of a catalogue that was created.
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

void Exec(sqlite3* raw, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(raw, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
        std::exit(1);
    }
}

// Catalogue rows, each with one author filed in K_AUTORI and the title's
// sort key the save would give it: the title index lies on that key.
void Fill(const std::string& path, long rows) {
    kora::test::SortKeyMaker sortKey(path, "CATALOGO", "TITOLO");
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    // Has to come before the statements below: SQLite refuses to work on a column whose collation
    // the connection does not know.
    dao::sql::RegisterJet(raw);
    // One transaction for the whole fill; without it SQLite would commit every insert on its own.
    Exec(raw, "BEGIN");
    sqlite3_stmt* title = nullptr;
    sqlite3_stmt* key = nullptr;
    // A column name cannot be a bound parameter, so the sort key's column is joined into the text.
    const std::string insert =
        "INSERT INTO CATALOGO(UNK, TITOLO, AUTORE, " + sortKey.Column() + ") VALUES(?, ?, ?, ?)";
    sqlite3_prepare_v2(raw, insert.c_str(), -1, &title, nullptr);
    sqlite3_prepare_v2(raw,
                       "INSERT INTO K_AUTORI(VALUE, TABLELNK, UNKLNK, FLDLNK) "
                       "VALUES(?, 'CATALOGO', ?, 'AUTORE')",
                       -1, &key, nullptr);
    for (long i = 1; i <= rows; ++i) {
        // Scatters the titles so that insertion order is not key order. 7919 is prime, so as long
        // as rows is not a multiple of it each number from 0 to rows - 1 comes up exactly once:
        // with 1000 rows, i = 1 gives 919, i = 2 gives 838 and i = 1000 gives 0. Measure seeks
        // titles by number and needs them all present.
        const std::string t = Numbered("Titolo", i * 7919 % rows);
        // The number of authors grows with the table, so each has nine or ten rows at the sizes
        // main fixes: 1000 rows share 101 names, 10000 share 1001. A word search thus finds about
        // as many records at either size, and the ratio shows the cost of the lookup, not of a
        // longer result.
        const std::string a = Numbered("Autore", i % (rows / 10 + 1));
        sqlite3_bind_int64(title, 1, i);
        sqlite3_bind_text(title, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(title, 3, a.c_str(), -1, SQLITE_TRANSIENT);
        const std::string k = sortKey(t);
        sqlite3_bind_text(title, 4, k.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(title) != SQLITE_DONE) {
            std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(raw));
            std::exit(1);
        }
        // A stepped statement must be reset before it can be bound again for the next row.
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

// Seconds per operation. wholeTable stays 0 unless Measure is asked for the full read.
struct Figures {
    double firstPage = 0;
    double middlePage = 0;
    double wholeTable = 0;
    double wordSearch = 0;
};

// The work receives the round's index, so that a caller can seek another key each time; the result
// is the mean in seconds.
template <class F> double Average(int rounds, F&& f) {
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        f(i);
    return std::chrono::duration<double>(Clock::now() - start).count() / rounds;
}

// Needs at least 400 rows: the middle keys run from rows / 2 to rows / 2 + 199, which is 500 to
// 699 for 1000 rows, and each must name an existing title. The keys are made beforehand, in their
// own block, so that their cost stays out of the timings.
Figures Measure(const std::string& path, long rows, bool whole) {
    Figures figures;
    std::string firstKey, sortColumn;
    std::vector<std::string> middleKeys;
    {
        kora::test::SortKeyMaker sortKey(path, "CATALOGO", "TITOLO");
        sortColumn = sortKey.Column();
        firstKey = sortKey(Numbered("Titolo", 0));
        for (int i = 0; i < 200; ++i)
            middleKeys.push_back(sortKey(Numbered("Titolo", rows / 2 + i)));
    }
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase(path);
    std::string set = db->OpenRecordset("LIST", "CATALOGO", 1, "TITOLO");
    std::string buf;
    auto page = [&](std::int16_t action) {
        // Fresh variables for each call, so nothing LoadRows may leave in them reaches the next
        // round; buf is cleared for the same reason, or an old page would hide an empty one.
        std::int16_t r = 20;
        std::int16_t a = action;
        buf.clear();
        db->LoadRows(set, buf, r, a);
        if (buf.empty()) {
            std::fprintf(stderr, "a page of %ld rows came back empty\n", rows);
            std::exit(1);
        }
    };
    // A page measured is a page of titles in key order: the first row's key
    // is the smallest title's, the middle one starts where it was sought.
    auto current = [&](const char* what, const std::string& expected) {
        const std::string key = kora::VarText(db->GetRs(set)->Value(sortColumn));
        if (key != expected) {
            std::fprintf(stderr, "%s at %ld rows: key \"%s\", expected \"%s\"\n", what, rows,
                         key.c_str(), expected.c_str());
            std::exit(1);
        }
    };
    // The position is checked once, outside the timed rounds.
    db->MoveFirst(set);
    current("first row", firstKey);
    figures.firstPage = Average(200, [&](int) {
        db->MoveFirst(set);
        page(8);
    });
    // RsSeek answers true when nothing matches. Since ">=" would also accept a later key, the
    // check after it asks for the exact one.
    if (db->RsSeek(set, {middleKeys[0]}, ">=")) {
        std::fprintf(stderr, "the middle of %ld rows not found\n", rows);
        std::exit(1);
    }
    current("middle row", middleKeys[0]);
    figures.middlePage = Average(200, [&](int i) {
        db->RsSeek(set, {middleKeys[i]}, ">=");
        page(8);
    });
    if (whole)
        figures.wholeTable = Average(1, [&](int) {
            // MoveFirst and MoveNext answer true at the end, so an empty table skips the loop.
            for (bool end = db->MoveFirst(set); !end; end = db->MoveNext(set))
                (void)db->GetRs(set)->Value("TITOLO");
        });
    db->CloseRecordset(set);
    figures.wordSearch = Average(200, [&](int i) {
        // The remainder stays below the number of authors, so each word exists. At 10000 rows the
        // 200 words are all different: i = 27 gives 999, i = 28 wraps to 36.
        const std::string word = Numbered("Autore", (i * 37) % (rows / 10));
        std::string k = db->OpenRecordset(
            "FIND",
            "SELECT CATALOGO.* FROM CATALOGO WHERE CATALOGO.UNK IN (SELECT UNKLNK FROM "
            "K_AUTORI WHERE VALUE=" +
                kora::SqlLiteral(word, dao::dbText) + " AND TABLELNK='CATALOGO')",
            2);
        // Opening, moving to the first match and closing are all part of the measured time.
        db->MoveFirst(k);
        db->CloseRecordset(k);
    });
    db->ShutDown();
    return figures;
}

} // namespace

int main() {
    const long bigRows = EnvLong("KORA_BENCH_ROWS", 1000000);
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/listrows_bench_XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    // Set before the first DbObj is made, replacing any value from the caller's environment.
    setenv("KORA62_HOME", root.c_str(), 1);
    setenv("KORA62_WINDIR", root.c_str(), 1);
    const std::string small = MakeCatalogue(root / "small");
    const std::string medium = MakeCatalogue(root / "medium");
    const std::string big = MakeCatalogue(root / "big");
    Fill(small, 1000);
    Fill(medium, 10000);
    Fill(big, bigRows);
    const Figures s = Measure(small, 1000, false);
    const Figures m = Measure(medium, 10000, false);
    const Figures b = Measure(big, bigRows, true);
    std::printf("LoadRows first page: %.1f us at 1000, %.1f us at %ld: ratio %.2f (target <= 2)\n",
                s.firstPage * 1e6, b.firstPage * 1e6, bigRows, b.firstPage / s.firstPage);
    std::printf("LoadRows middle page: %.1f us at 1000, %.1f us at %ld: ratio %.2f (target <= 2)\n",
                s.middlePage * 1e6, b.middlePage * 1e6, bigRows, b.middlePage / s.middlePage);
    std::printf("Whole ordered table read: %.3f s; first page / whole %.5f, middle page / whole "
                "%.5f (target < 0.05)\n",
                b.wholeTable, b.firstPage / b.wholeTable, b.middlePage / b.wholeTable);
    std::printf("Word search through K_AUTORI: %.1f us at 10000, %.1f us at %ld: ratio %.2f "
                "(target <= 3)\n",
                m.wordSearch * 1e6, b.wordSearch * 1e6, bigRows, b.wordSearch / m.wordSearch);
    std::filesystem::remove_all(root);
    // The targets are only printed: a missed one leaves the exit code at 0, and 1 comes from a
    // step that failed.
    return 0;
}
