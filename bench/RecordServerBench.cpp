// A record save through the record layer on a catalogue on a server against
// raw libpq running the same rows' statements (prepared, one transaction
// per record as RecUpdate commits), over the loopback to a private cluster
// of its own; target at least 0.3 x raw. The two sides run in alternating
// rounds; each figure is a median.
// Run by hand: build/bin/record_server_bench (KORA_BENCH_SAVES the number of saves).

#include "bench/BenchCluster.h"
#include "bench/Rounds.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/dao/PrivateCluster.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// An unset or empty variable gives the fallback. Text that is not a number becomes 0 through atol,
// which main then raises to one save per round.
long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

// Pads to nine digits, so 42 gives "Titolo 000000042"; the buffer has room for the longest long.
std::string Title(long i) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "Titolo %09ld", i);
    return buffer;
}

// Times only the filling of the mask and the saves; opening and closing the set stay outside the
// clock. The caller moves first on from round to round, so no title is saved twice.
double SecondsOfSaves(kora::DbObj& db, long first, long saves) {
    std::string set = db.OpenRecordset("BENCH", "CATALOGO", 1, "TITOLO");
    std::shared_ptr<kora::MaskCollection> mask = db.MFIELDS(set);
    const auto start = Clock::now();
    for (long i = first; i < first + saves; ++i) {
        // The same mask serves every save, so all fields are blanked first; otherwise a value from
        // the previous record could stay in a field not set below.
        for (const kora::MaskFieldRef& f : *mask)
            f->FieldValue = vb::Variant(std::string());
        mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant("Salvato " + Title(i));
        mask->Item(vb::Variant("AUTORE"))->FieldValue =
            vb::Variant("Autore " + std::to_string(i) + " ; Secondo autore");
        // Only fifty topics exist, so their keys repeat: records 7 and 57 both get "Soggetto 7".
        // The raw side uses the same rule.
        mask->Item(vb::Variant("SOGGETTO"))->FieldValue =
            vb::Variant("Soggetto " + std::to_string(i % 50));
        mask->Item(vb::Variant("ANNO"))->FieldValue = vb::Variant("2001");
        db.RecUpdate(set, *mask, true);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    db.CloseRecordset(set);
    return seconds;
}

// Hands the result back so that calls can be nested in PQclear; the caller still owns it and must
// clear it. Both success codes are needed: BEGIN ends in COMMAND_OK, the insert with RETURNING in
// TUPLES_OK.
PGresult* Check(PGconn* raw, PGresult* result) {
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "raw: %s\n", PQerrorMessage(raw));
        std::exit(1);
    }
    return result;
}

// The same rows with raw statements: the record with its stamps, then its
// search-key rows, one transaction per record.
void PrepareRawSaves(PGconn* raw) {
    // No parameter types are given, so the server infers them from the columns and every value can
    // be sent as text. RETURNING brings back the UNK that the key rows must refer to.
    PQclear(Check(raw, PQprepare(raw, "record",
                                 "INSERT INTO \"CATALOGO\"(\"TITOLO\", \"AUTORE\", \"SOGGETTO\", "
                                 "\"ANNO\", \"DATECREATION\", \"IDCREATOR\", \"DATELASTUPDATE\", "
                                 "\"IDLASTUPDATE\") VALUES($1, $2, $3, $4, $5, $6, $7, $8) "
                                 "RETURNING \"UNK\"",
                                 0, nullptr)));
    // Each statement is named after its table, and addKey uses that name to choose it.
    for (const char* table : {"K_AUTORI", "K_SOGGETTI"})
        PQclear(Check(raw, PQprepare(raw, table,
                                     ("INSERT INTO \"" + std::string(table) +
                                      "\"(\"VALUE\", \"TABLELNK\", \"UNKLNK\", \"FLDLNK\") "
                                      "VALUES($1, $2, $3, $4)")
                                         .c_str(),
                                     0, nullptr)));
}

// One record costs six round trips: BEGIN, the record, two author keys, one topic key and COMMIT.
double SecondsOfRawSaves(PGconn* raw, long first, long saves) {
    const auto start = Clock::now();
    for (long i = first; i < first + saves; ++i) {
        PQclear(Check(raw, PQexec(raw, "BEGIN")));
        const std::string title = "Grezzo " + Title(i);
        // Within the body this name hides the parameter; the loop's own condition still reads the
        // starting number.
        const std::string first = "Autore " + std::to_string(i);
        const std::string authors = first + " ; Secondo autore";
        const std::string topic = "Soggetto " + std::to_string(i % 50);
        // The order must follow $1 to $8 of the prepared insert. The pointers borrow from the
        // strings above, which live until the end of the pass.
        const char* values[] = {title.c_str(), authors.c_str(), topic.c_str(), "2001",
                                "46000.5",     "BENCH",         "46000.5",     "BENCH"};
        PGresult* added = Check(raw, PQexecPrepared(raw, "record", 8, values, nullptr, nullptr, 0));
        // Copied into a string before PQclear, because PQgetvalue points into memory that the
        // result owns.
        const std::string unk = PQgetvalue(added, 0, 0);
        PQclear(added);
        auto addKey = [&](const char* statement, const std::string& value, const char* field) {
            const char* keyValues[] = {value.c_str(), "CATALOGO", unk.c_str(), field};
            PQclear(Check(raw, PQexecPrepared(raw, statement, 4, keyValues, nullptr, nullptr, 0)));
        };
        addKey("K_AUTORI", first, "AUTORE");
        addKey("K_AUTORI", "Secondo autore", "AUTORE");
        addKey("K_SOGGETTI", topic, "SOGGETTO");
        PQclear(Check(raw, PQexec(raw, "COMMIT")));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main() {
    // Where no cluster can be started, the reason is printed and the exit code stays 0, so the run
    // counts as skipped and not as failed.
    if (const auto why = dao::pg::ClusterUnavailableReason(); !why.empty()) {
        std::printf("No server benchmark: %s\n", why.c_str());
        return 0;
    }
    int rc = 0;
    try {
        // Declared ahead of the catalogue objects that connect to it, so it is destroyed after
        // them.
        kora::bench::BenchCluster cluster("kora-record-server-bench");
        const fs::path& folder = cluster.Folder();
        cluster.Start();
        const std::string port = std::to_string(cluster.Port());
        const fs::path home = folder / "home";
        fs::create_directories(home);
        setenv("KORA62_HOME", home.c_str(), 1);
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(fs::path(KORA_SOURCE_DIR) / "examples" / f, home / f);
        // Appended to the copy, never to the example itself, and before the catalogue is created.
        // The schema named here is the one the raw side selects below.
        std::ofstream(home / "CATALOGO.INI", std::ios::app)
            << "\r\n[SERVER]\r\nCONNECT=ODBC;DRIVER=PostgreSQL;SERVER=127.0.0.1;PORT=" << port
            << ";DATABASE=postgres;UID=kora;PWD=bench-62;SCHEMA=CATALOGO\r\n";
        {
            auto db = std::make_shared<kora::DbObj>();
            db->CreateDataBase((home / "CATALOGO.Fld").string());
            if (kora::ErrState().SavedNumber != 0) {
                std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
                return 1;
            }
            db->ShutDown();
        }
        long saves = EnvLong("KORA_BENCH_SAVES", 1000);
        auto db = std::make_shared<kora::DbObj>();
        db->OpenDatabase((home / "CATALOGO.MDB").string());
        const std::string conninfo =
            "host=127.0.0.1 port=" + port + " dbname=postgres user=kora password=bench-62";
        PGconn* raw = PQconnectdb(conninfo.c_str());
        if (PQstatus(raw) != CONNECTION_OK) {
            std::fprintf(stderr, "raw: %s\n", PQerrorMessage(raw));
            return 1;
        }
        // The raw statements name their tables without a schema, so the path must be set before
        // they are prepared.
        PQclear(Check(raw, PQexec(raw, "SET search_path TO \"CATALOGO\"")));
        PrepareRawSaves(raw);
        // The two sides in alternating rounds; the totals are the medians of
        // the rounds scaled to every save.
        constexpr long rounds = 10;
        // Integer division drops the remainder: 1005 saves give 100 a round, 1000 in all, and 5
        // saves become 1 a round, 10 in all. The count is recomputed below so that the report
        // shows the saves really made.
        const long perRound = std::max(1L, saves / rounds);
        // Each side keeps its own counter, so every round writes new records whichever side goes
        // first.
        long layerNext = 0, rawNext = 0;
        const auto medians = kora::bench::Interleaved(
            rounds, {[&] {
                         const double t = SecondsOfSaves(*db, layerNext, perRound);
                         layerNext += perRound;
                         return std::vector<double>{t};
                     },
                     [&] {
                         const double t = SecondsOfRawSaves(raw, rawNext, perRound);
                         rawNext += perRound;
                         return std::vector<double>{t};
                     }});
        PQfinish(raw);
        db->ShutDown();
        // A median round of 0.2 s is reported as 2 s for the ten rounds.
        const double layer = medians[0][0] * rounds;
        const double rawSeconds = medians[1][0] * rounds;
        saves = perRound * rounds;
        // The ratio is raw time over layer time: 0.5 s against 1 s prints 0.50, and a higher
        // figure means a faster layer.
        std::printf("record saves on the server: %ld through the record layer %.3f s, raw libpq "
                    "%.3f s, ratio %.2f (target >= 0.3)\n",
                    saves, layer, rawSeconds, rawSeconds / layer);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    return rc;
}
