// The demo catalogue at a small library's size on both back ends: the same
// rows (KORA_BENCH_ROWS records, 100000 by default, each with two author
// key rows and a holding) in a file and in a schema of a private cluster,
// and the operations the program runs on it timed on each, the sides
// interleaved in rounds and medians compared. Each operation on the server
// must stay within 5 x the file and under 50 ms; a station's first save
// under 50 ms. Exits 1 when a target is missed or nothing could be measured.
// Run by hand: build/bin/server_scale_bench.

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchCluster.h"
#include "bench/Rounds.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/dao/PrivateCluster.h"
#include "platform/dao/sql/JetSql.h"

namespace fs = std::filesystem;

namespace {

using kora::bench::Median;
using Clock = std::chrono::steady_clock;

// An unset or empty variable gives the fallback. Text that doesn't start with a number gives 0,
// because atol reports no error.
long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

// Times one call on the steady clock, which a change of the system time can't disturb. When the
// body throws, the exception passes through and no time comes back, so a failed run never enters
// the medians.
template <typename F> double Seconds(F&& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Every failed step of the benchmark ends here. The exception reaches the catch in main, which
// prints the text and makes the exit code 1.
[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error(why);
}

// The rows of both sides, written by one statement each so that the file and
// the server hold the same: titles "Titolo N", two authors a record (one of
// 2000 shared names and the record's own), a holding "INV" + N.
const char* const kFileFill[] = {
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @N) "
    "INSERT INTO CATALOGO (UNK, TITOLO, TITOLOSORT, AUTORE, ANNO, DATECREATION) "
    "SELECT i, 'Titolo ' || printf('%07d', i), 'TITOLO ' || printf('%07d', i), "
    "'Autore ' || printf('%04d', i % 2000), CAST(1900 + i % 120 AS TEXT), 46000 + i % 700 "
    "FROM n",
    "INSERT INTO K_AUTORI (VALUE, TABLELNK, UNKLNK, FLDLNK) SELECT 'AUTORE ' || "
    "printf('%04d', UNK % 2000), 'CATALOGO', UNK, 'AUTORE' FROM CATALOGO",
    "INSERT INTO K_AUTORI (VALUE, TABLELNK, UNKLNK, FLDLNK) SELECT 'PROPRIO ' || "
    "printf('%07d', UNK), 'CATALOGO', UNK, 'AUTORE' FROM CATALOGO",
    "INSERT INTO POSSEDUTO (INV, MAINUNK) SELECT 'INV' || printf('%06d', UNK), UNK FROM "
    "CATALOGO",
};

// Each insert mirrors the one at the same place in the file's fill, so both sides hold equal rows.
// The UNK numbers are written explicitly, which doesn't advance the column's sequence. The setval
// moves it to N so that the next record saved through the program gets N + 1 and not a number
// already taken. The closing ANALYZE gives the planner statistics on the new rows.
const char* const kServerFill[] = {
    "INSERT INTO \"CATALOGO\" (\"UNK\", \"TITOLO\", \"TITOLOSORT\", \"AUTORE\", \"ANNO\", "
    "\"DATECREATION\") SELECT i, 'Titolo ' || lpad(i::text, 7, '0'), 'TITOLO ' || "
    "lpad(i::text, 7, '0'), 'Autore ' || lpad((i % 2000)::text, 4, '0'), (1900 + i % "
    "120)::text, 46000 + i % 700 FROM generate_series(1, @N) i",
    "SELECT setval(pg_get_serial_sequence('\"CATALOGO\"', 'UNK'), @N)",
    "INSERT INTO \"K_AUTORI\" (\"VALUE\", \"TABLELNK\", \"UNKLNK\", \"FLDLNK\") SELECT 'AUTORE ' "
    "|| lpad((\"UNK\" % 2000)::text, 4, '0'), 'CATALOGO', \"UNK\", 'AUTORE' FROM \"CATALOGO\"",
    "INSERT INTO \"K_AUTORI\" (\"VALUE\", \"TABLELNK\", \"UNKLNK\", \"FLDLNK\") SELECT "
    "'PROPRIO ' || lpad(\"UNK\"::text, 7, '0'), 'CATALOGO', \"UNK\", 'AUTORE' FROM \"CATALOGO\"",
    "INSERT INTO \"POSSEDUTO\" (\"INV\", \"MAINUNK\") SELECT 'INV' || lpad(\"UNK\"::text, 6, "
    "'0'), \"UNK\" FROM \"CATALOGO\"",
    "ANALYZE",
};

// Replaces the first @N only, which is enough because no statement holds two. With 100000 rows
// "generate_series(1, @N)" becomes "generate_series(1, 100000)", and a statement without the mark
// comes back unchanged.
std::string WithRows(std::string sql, long rows) {
    const auto at = sql.find("@N");
    if (at != std::string::npos) sql.replace(at, 2, std::to_string(rows));
    return sql;
}

// Writes through SQLite directly, not through the data engine, to keep the fill quick. The tables
// must already exist, so the catalogue has to be created first.
void FillFile(const fs::path& file, long rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) Fail("file: cannot open");
    // This connection is opened by hand and not by the engine, so the registration has to be made
    // here, before the first statement runs on it.
    dao::sql::RegisterJet(db);
    auto exec = [&](const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite and has to be freed by the caller, so its text is
            // copied first. The connection is closed here as well, because Fail throws and nothing
            // after it in the function would run.
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            sqlite3_close(db);
            Fail("file fill: " + text + " in " + sql);
        }
    };
    // One transaction spans all the inserts, which spares a commit for each. If one of them fails,
    // closing the connection rolls the earlier ones back.
    exec("BEGIN");
    for (const char* sql : kFileFill)
        exec(WithRows(sql, rows));
    exec("COMMIT");
    // Collects planner statistics once the rows are in, as the last statement of the server's fill
    // does, so that neither side plans its queries blind.
    exec("ANALYZE");
    sqlite3_close(db);
}

// Runs the server's statements over a plain libpq connection. There is no surrounding transaction,
// so each statement commits on its own. The schema and its tables must have been created
// beforehand.
void FillServer(const std::string& conninfo, long rows) {
    PGconn* raw = PQconnectdb(conninfo.c_str());
    if (PQstatus(raw) != CONNECTION_OK) Fail(std::string("raw: ") + PQerrorMessage(raw));
    auto exec = [&](const std::string& sql) {
        PGresult* result = PQexec(raw, sql.c_str());
        // The status is read before PQclear releases the result. The error text belongs to the
        // connection and not to the result, so it can still be fetched below, but only before
        // PQfinish.
        const auto status = PQresultStatus(result);
        PQclear(result);
        // Both statuses mean success: an INSERT answers PGRES_COMMAND_OK, while the SELECT of
        // setval returns a row and answers PGRES_TUPLES_OK.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string why = PQerrorMessage(raw);
            PQfinish(raw);
            Fail("server fill: " + why + " in " + sql);
        }
    };
    // The fill names its tables without a schema, so the search path must lead to the one the
    // catalogue was created in. The quotes keep the name in capitals, which PostgreSQL would
    // otherwise fold to lower case.
    exec("SET search_path TO \"CATALOGO\"");
    for (const char* sql : kServerFill)
        exec(WithRows(sql, rows));
    PQfinish(raw);
}

// One operation of the program, as it runs it through the data engine.
struct Operation {
    const char* name;
    // The round picks the key to look for, so successive rounds touch different records while both
    // sides get the same one. A wrong answer throws, and its time is not recorded.
    std::function<void(dao::Database&, int round)> run;
};

// Walks from the current record to the end, so that the measured time covers fetching the rows and
// not just opening the set. The count lets the caller check the answer.
long ReadAll(dao::Recordset& set) {
    long count = 0;
    while (!set.Eof()) {
        ++count;
        set.MoveNext();
    }
    return count;
}

// Guards against timing a query that found nothing, which would look fast and prove nothing.
void Expect(bool ok, const char* what) {
    if (!ok) Fail(std::string("nothing measured: ") + what);
}

// The closures copy rows and author, because they run after this function has returned. The author
// numbers stay between 1000 and 1899, so they need no padding to match the four digits of the
// fill: round 3 gives 1000 + 111, "AUTORE 1111". With 100000 records each such name has 50 of
// them.
std::vector<Operation> Operations(long rows) {
    // A shared author name, of about rows / 2000 records.
    auto author = [](int round) { return "AUTORE " + std::to_string(1000 + (round * 37) % 900); };
    return {
        {"table set open + SetIndex + Seek on K_AUTORI",
         [author](dao::Database& db, int round) {
             auto set = db.OpenRecordset("K_AUTORI", dao::dbOpenTable);
             set->SetIndex("VALUE");
             // Lands on the first key at or after the name. The PROPRIO keys sort after all the
             // AUTORE ones, so a filled table has a match even when it is too small to hold this
             // name.
             set->Seek(">=", {vb::Variant(author(round))});
             Expect(!set->NoMatch(), "seek");
             (void)set->Value("UNKLNK");
             set->Close();
         }},
        {"table set open + Seek on CATALOGO by title",
         [rows](dao::Database& db, int round) {
             auto set = db.OpenRecordset("CATALOGO", dao::dbOpenTable);
             set->SetIndex("TITOLO");
             char key[32];
             // The stride spreads the rounds over the table and the added 1 keeps the number
             // within 1 to rows. Round 2 on 100000 rows gives 1 + 15838, the key "TITOLO 0015839",
             // in capitals as the fill writes TITOLOSORT.
             std::snprintf(key, sizeof key, "TITOLO %07ld", 1 + (round * 7919L) % rows);
             set->Seek("=", {vb::Variant(std::string(key))});
             Expect(!set->NoMatch(), "title seek");
             set->Close();
         }},
        {"join on the other table's key (100 titles with their authors)",
         [rows](dao::Database& db, int round) {
             // Leaves room for 100 consecutive titles before the end of the table, and the maximum
             // with 1 avoids a remainder by zero on small tables. Round 1 on 100000 rows starts at
             // 1010 and ends at 1109.
             const long from = 1 + (round * 1009L) % std::max(1L, rows - 100);
             char sql[400];
             std::snprintf(sql, sizeof sql,
                           "SELECT CATALOGO.UNK, K_AUTORI.VALUE FROM CATALOGO INNER JOIN K_AUTORI "
                           "ON K_AUTORI.UNKLNK = CATALOGO.UNK WHERE CATALOGO.TITOLOSORT BETWEEN "
                           "'TITOLO %07ld' AND 'TITOLO %07ld'",
                           from, from + 99);
             auto set = db.OpenRecordset(sql, dao::dbOpenSnapshot);
             // 100 titles with two author rows each make 200. A table of fewer than 100 records
             // can't reach that and stops the benchmark.
             Expect(ReadAll(*set) == 200, "join rows");
             set->Close();
         }},
        {"search by an author (the search tables' join)",
         [author](dao::Database& db, int round) {
             const std::string sql =
                 "SELECT DISTINCTROW CATALOGO.* FROM CATALOGO INNER JOIN K_AUTORI ON "
                 "CATALOGO.UNK=K_AUTORI.UNKLNK WHERE (K_AUTORI.VALUE='" +
                 author(round) + "') AND K_AUTORI.TABLELNK='CATALOGO' ORDER BY K_AUTORI.VALUE";
             auto set = db.OpenRecordset(sql, dao::dbOpenSnapshot);
             // The number of hits depends on the table's size, about rows / 2000, so only an empty
             // answer is refused.
             Expect(ReadAll(*set) > 0, "author search");
             set->Close();
         }},
        {"list page: first 20 titles in title order",
         [](dao::Database& db, int) {
             // The round plays no part here: the same first page is read each time. At least 20
             // records are needed to pass the check.
             auto set = db.OpenRecordset(
                 "SELECT TOP 20 UNK, TITOLO, AUTORE, ANNO FROM CATALOGO ORDER BY TITOLOSORT",
                 dao::dbOpenSnapshot);
             Expect(ReadAll(*set) == 20, "first page");
             set->Close();
         }},
        {"list page: the page at a title",
         [rows](dao::Database& db, int round) {
             char sql[300];
             std::snprintf(sql, sizeof sql,
                           "SELECT TOP 20 UNK, TITOLO, AUTORE, ANNO FROM CATALOGO WHERE "
                           "TITOLOSORT >= 'TITOLO %07ld' ORDER BY TITOLOSORT",
                           1 + (round * 4999L) % rows);
             auto set = db.OpenRecordset(sql, dao::dbOpenSnapshot);
             // A page that starts near the last title holds fewer than 20 rows, so one row is
             // enough.
             Expect(ReadAll(*set) > 0, "page at a title");
             set->Close();
         }},
        {"holdings of a record (linked table)",
         [rows](dao::Database& db, int round) {
             const std::string sql = "SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=" +
                                     std::to_string(1 + (round * 613L) % rows);
             auto set = db.OpenRecordset(sql, dao::dbOpenDynaset);
             // The fill gives each record exactly one holding, so any other count means that the
             // two tables don't match.
             Expect(ReadAll(*set) == 1, "holdings");
             set->Close();
         }},
        {"copy by inventory (the loan desk's lookup)",
         [rows](dao::Database& db, int round) {
             char sql[200];
             // The six digits must agree with the padding of the fill, or the equality finds
             // nothing. Round 5 looks for 1 + 1055, "INV001056".
             std::snprintf(sql, sizeof sql,
                           "SELECT POSSEDUTO.*, CATALOGO.TITOLO FROM POSSEDUTO INNER JOIN "
                           "CATALOGO ON CATALOGO.UNK = POSSEDUTO.MAINUNK WHERE POSSEDUTO.INV = "
                           "'INV%06ld'",
                           1 + (round * 211L) % rows);
             auto set = db.OpenRecordset(sql, dao::dbOpenSnapshot);
             Expect(ReadAll(*set) == 1, "inventory");
             set->Close();
         }},
        {"authority list with counts (one author's page)",
         [author](dao::Database& db, int round) {
             // The list starts at the author of the round and runs on through the names that
             // follow, one row for each name with its number of records.
             const std::string sql =
                 "SELECT TOP 20 VALUE, COUNT(*) AS N FROM K_AUTORI WHERE VALUE >= '" +
                 author(round) + "' GROUP BY VALUE ORDER BY VALUE";
             auto set = db.OpenRecordset(sql, dao::dbOpenSnapshot);
             Expect(ReadAll(*set) > 0, "authority page");
             set->Close();
         }},
        {"latest records (Ultimi inseriti)",
         [](dao::Database& db, int) {
             auto set = db.OpenRecordset(
                 "SELECT TOP 20 UNK, TITOLO FROM CATALOGO ORDER BY UNK DESC", dao::dbOpenSnapshot);
             // Reads the key index from its high end, so the answer comes from the last records of
             // the fill.
             Expect(ReadAll(*set) == 20, "latest");
             set->Close();
         }},
    };
}

// The first save of a station that has just opened the catalogue.
double FirstSave(const fs::path& mdb, long i) {
    // A new object for each call, so that every measured save is the first one on its connection
    // to the catalogue.
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase(mdb.string());
    if (kora::ErrState().SavedNumber != 0) Fail("open: " + kora::ErrState().Description);
    // The save's outcome is read from the same error state further down, so it is cleared between
    // the opening and the save.
    kora::ErrClear(true);
    // The number makes the name of the set different in each round.
    std::string set = db->OpenRecordset("BENCH" + std::to_string(i), "CATALOGO", 1, "TITOLO");
    std::shared_ptr<kora::MaskCollection> mask = db->MFIELDS(set);
    // Only the filling of the mask and the save are timed. Opening the catalogue and reading the
    // mask stay outside the measure.
    const double seconds = Seconds([&] {
        // Every field is emptied first, so the new record carries the title and author set below
        // and nothing left in the mask.
        for (const kora::MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        mask->Item(vb::Variant("TITOLO"))->FieldValue =
            vb::Variant("Nuovo titolo " + std::to_string(i));
        mask->Item(vb::Variant("AUTORE"))->FieldValue =
            vb::Variant("Autore nuovo " + std::to_string(i));
        db->RecUpdate(set, *mask, true);
    });
    if (kora::ErrState().SavedNumber != 0) Fail("save: " + kora::ErrState().Description);
    db->CloseRecordset(set);
    db->ShutDown();
    return seconds;
}

} // namespace

int main() {
    // Without a server there is nothing to compare, and that counts as a failure and not as a
    // pass.
    if (const auto why = dao::pg::ClusterUnavailableReason(); !why.empty()) {
        std::printf("No server benchmark: %s\n", why.c_str());
        return 1;
    }
    int rc = 0;
    try {
        // The cluster lives inside the try block, so its destructor runs before the catch prints
        // the message, whichever step throws.
        kora::bench::BenchCluster cluster("kora-server-scale-bench", true);
        const fs::path& folder = cluster.Folder();
        cluster.Start();
        const std::string port = std::to_string(cluster.Port());
        const long rows = EnvLong("KORA_BENCH_ROWS", 100000);
        const int rounds = static_cast<int>(EnvLong("KORA_BENCH_ROUNDS", 7));
        const fs::path fileHome = folder / "file";
        const fs::path serverHome = folder / "server";
        for (const fs::path& home : {fileHome, serverHome}) {
            fs::create_directories(home);
            for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
                fs::copy_file(fs::path(KORA_SOURCE_DIR) / "examples" / f, home / f);
        }
        // Both homes start from the same example files. Only this added section sends the second
        // catalogue to the server, with the schema that FillServer selects.
        std::ofstream(serverHome / "CATALOGO.INI", std::ios::app)
            << "\r\n[SERVER]\r\nCONNECT=ODBC;DRIVER=PostgreSQL;SERVER=127.0.0.1;PORT=" << port
            << ";DATABASE=postgres;UID=kora;PWD=bench-62;SCHEMA=CATALOGO\r\n";
        for (const fs::path& home : {fileHome, serverHome}) {
            // The variable is process-wide and is switched before each creation, so each catalogue
            // is made with its own home in force.
            setenv("KORA62_HOME", home.c_str(), 1);
            auto db = std::make_shared<kora::DbObj>();
            db->CreateDataBase((home / "CATALOGO.Fld").string());
            if (kora::ErrState().SavedNumber != 0)
                Fail("creation failed: " + kora::ErrState().Description);
            db->ShutDown();
        }
        // The fills come after both creations, because they only insert into tables that are
        // already there.
        FillFile(fileHome / "CATALOGO.MDB", rows);
        FillServer("host=127.0.0.1 port=" + port + " dbname=postgres user=kora password=bench-62",
                   rows);

        auto ws = dao::engine().CreateWorkspace("bench", "admin", "");
        auto fileDb = ws->OpenDatabase((fileHome / "CATALOGO.MDB").string());
        auto serverDb = ws->OpenDatabase((serverHome / "CATALOGO.MDB").string());
        const auto operations = Operations(rows);
        // One list of times for each operation, at the same index as the operation itself.
        std::vector<std::vector<double>> onFile(operations.size()), onServer(operations.size());
        std::vector<double> firstFile, firstServer;
        for (int round = 0; round < rounds; ++round) {
            for (std::size_t i = 0; i < operations.size(); ++i) {
                // Both sides run the same operation with the same round number, one straight after
                // the other, so they look for the same key under the same load.
                onFile[i].push_back(Seconds([&] { operations[i].run(*fileDb, round); }));
                onServer[i].push_back(Seconds([&] { operations[i].run(*serverDb, round); }));
            }
        }
        ws->Close();
        // A station's shutdown closes the engine's databases: the saves come last.
        for (int round = 0; round < rounds; ++round) {
            // The round also numbers the new record, so both sides save the same title and author.
            firstFile.push_back(FirstSave(fileHome / "CATALOGO.MDB", round));
            firstServer.push_back(FirstSave(serverHome / "CATALOGO.MDB", round));
        }
        std::printf("Rows: %ld records, %ld author keys; medians of %d rounds\n", rows, 2 * rows,
                    rounds);
        std::printf("%-66s %9s %9s %7s\n", "operation", "file ms", "server ms", "ratio");
        // Prints one line and sets the exit code when a target is missed. With 4 ms on the file,
        // 18 ms on the server passes at a ratio of 4.5, while 22 ms is missed at 5.5 although it
        // is under 50 ms.
        auto report = [&](const char* name, double file, double server, bool ratioCounts) {
            // The floor of a microsecond avoids a division by zero when the file's time is too
            // short to measure.
            const double ratio = server / std::max(file, 1e-6);
            const bool ok = server < 0.050 && (!ratioCounts || ratio <= 5.0);
            std::printf("%-66s %9.2f %9.2f %7.2f%s\n", name, file * 1e3, server * 1e3, ratio,
                        ok ? "" : "  MISSED");
            if (!ok) rc = 1;
        };
        for (std::size_t i = 0; i < operations.size(); ++i)
            report(operations[i].name, Median(onFile[i]), Median(onServer[i]), true);
        // The ratio is printed for information only: the first save is held to the 50 ms limit
        // alone.
        report("a station's first save after opening (under 50 ms)", Median(firstFile),
               Median(firstServer), false);
        std::printf("targets: server within 5 x the file and under 50 ms\n");
    } catch (const std::exception& e) {
        // A failure in the set-up or a wrong answer ends here, and the run counts as failed even
        // if some operations had been timed.
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    return rc;
}
