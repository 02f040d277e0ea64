// The server back end against raw libpq on the same private cluster in the
// same run, over the loopback: the raw side prepares the very statements
// the layer runs (same text, same parameters, same transaction shape:
// one transaction for the adds, none for the seeks); repetitions
// interleaved, medians compared:
//   seek + field read          >= 0.7 x the rate of the raw prepared SELECT
//   AddNew/Update (one trans.) >= 0.7 x the rate of the raw prepared INSERT
// Rows: KORA_BENCH_ROWS (100000). Where no server can run it says why.

#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCluster.h"
#include "platform/dao/Dao.h"
#include "platform/dao/PrivateCluster.h"
#include "platform/dao/Schema.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/ServerTable.h"
#include "platform/dao/ServerTextKey.h"
#include "platform/vb/Variant.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Plain decimal digits are expected, since atol stops at the first other character: "5e4" gives 5,
// not 50000. An unset or empty variable selects the default.
long Rows() {
    const char* text = std::getenv("KORA_BENCH_ROWS");
    return text && *text ? std::atol(text) : 100000;
}

// The zero padding makes text order equal numeric order: Code(42) is "C000000042" and sorts before
// Code(100). For numbers of up to nine digits this is the same text the SQL fills build with lpad,
// so a code computed here finds the row filled there.
std::string Code(long i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "C%09ld", i);
    return buffer;
}

// Writes bytes in PostgreSQL's hex text form for bytea, two digits a byte: the bytes 0x43 0x0A
// become \x430a. The raw statements pass their parameters as null-terminated text, which could not
// carry a key holding a zero byte. The loop variable must be unsigned, or a byte above 127 would
// give a negative index into kDigits.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out = "\\x";
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Takes its own copy, so sorting leaves the caller's rounds in the order they ran. The list must
// not be empty. With five rounds it returns element 2, the true middle; an even count would give
// the upper of the two middle values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The steady clock never steps back, so a change of the system time during a round cannot distort
// the result.
template <typename F> double Seconds(F&& body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Passes a good result through, so that a call can be wrapped in place; the caller still owns it
// and must PQclear it. Anything but rows or a completed command ends the process, because timings
// of failed statements would mean nothing.
PGresult* Check(PGconn* conn, PGresult* result) {
    const auto status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "raw: %s\n", PQerrorMessage(conn));
        std::exit(1);
    }
    return result;
}

} // namespace

int main() {
    if (const auto why = dao::pg::ClusterUnavailableReason(); !why.empty()) {
        std::printf("No server benchmark: %s\n", why.c_str());
        // The exit code is 0 here: a machine without a usable server counts as skipped, not as
        // failed.
        return 0;
    }
    int rc = 0;
    try {
        // Declared before every session and table set, so it is destroyed after them, and the
        // server outlives the objects that talk to it. This also holds when an exception leaves
        // the block.
        kora::bench::BenchCluster cluster("kora-server-bench");
        cluster.Start();
        dao::pg::ServerAddress address;
        address.host = "127.0.0.1";
        address.port = std::to_string(cluster.Port());
        address.database = "postgres";
        address.user = "kora";
        address.password = "bench-62";
        dao::pg::Session session(address);
        dao::pg::CreateCatalogue(session, "BENCH");

        dao::TableInfo info;
        info.name = "T";
        dao::FieldInfo unk;
        unk.name = "UNK";
        unk.type = 4;
        unk.attributes = 17;
        dao::FieldInfo code;
        code.name = "CODE";
        code.type = 10;
        code.size = 20;
        dao::FieldInfo val;
        val.name = "VAL";
        val.type = 4;
        info.fields = {unk, code, val};
        dao::IndexInfo primary;
        primary.name = "PRIMARY";
        primary.primary = primary.unique = true;
        primary.fields = {{"UNK", false}};
        dao::IndexInfo byCode;
        byCode.name = "CODE";
        byCode.fields = {{"CODE", false}};
        info.indexes = {primary, byCode};
        dao::pg::CreateServerTable(session, info);
        const long rows = Rows();
        // generate_series includes both ends, hence rows - 1: 100000 rows run from C000000000 to
        // C000099999, and VAL equals the number inside the code. ANALYZE gives the planner
        // statistics on the fresh table before anything is timed.
        session.Exec("INSERT INTO \"T\" (\"CODE\", \"VAL\") SELECT 'C' || lpad(i::text, 9, '0'), i "
                     "FROM generate_series(0, " +
                     std::to_string(rows - 1) + ") i; ANALYZE \"T\"");

        // The raw connection, to the same schema.
        const std::string conninfo =
            "host=127.0.0.1 port=" + address.port + " dbname=postgres user=kora password=bench-62";
        PGconn* raw = PQconnectdb(conninfo.c_str());
        if (PQstatus(raw) != CONNECTION_OK) {
            std::fprintf(stderr, "raw: %s\n", PQerrorMessage(raw));
            return 1;
        }
        // The statements name "T" without a schema, so the path must be set before they are
        // prepared.
        PQclear(Check(raw, PQexec(raw, "SET search_path TO \"BENCH\"")));
        // The statements the layer runs for a Seek "=" on CODE and for an add.
        PQclear(
            Check(raw, PQprepare(raw, "seek",
                                 "SELECT \"UNK\", jet_key(\"CODE\"), \"UNK\", \"CODE\", \"VAL\" "
                                 "FROM \"T\" WHERE jet_key(\"CODE\") = $1 ORDER BY "
                                 "jet_key(\"CODE\") NULLS FIRST, \"UNK\" LIMIT 1",
                                 0, nullptr)));
        PQclear(Check(raw, PQprepare(raw, "add",
                                     "INSERT INTO \"T\" (\"CODE\", \"VAL\") VALUES ($1, $2) "
                                     "RETURNING \"UNK\"",
                                     0, nullptr)));

        dao::pg::ServerTable table(session, info);
        table.SetIndex("CODE");
        // A fixed seed makes each run with the same row count look up the same codes.
        std::mt19937 random(62);
        constexpr int kSeeks = 5000;
        constexpr int kAdds = 3000;
        constexpr int kRounds = 5;
        std::vector<double> layerSeek, rawSeek, layerAdd, rawAdd;
        long sum = 0;
        // The next unused code number, shared by all the add loops. It starts just past the filled
        // rows, so added codes never repeat a filled one. With 100000 rows the first round's layer
        // adds take 100000 to 102999 and the raw adds 103000 to 105999.
        long added = rows;
        for (int round = 0; round < kRounds; ++round) {
            // Drawn outside the timed parts and used by both sides, so they look up identical
            // codes. Picks stay below rows, so each one names a row from the fill.
            std::vector<long> picks(kSeeks);
            for (auto& pick : picks)
                pick = static_cast<long>(random() % static_cast<unsigned long>(rows));
            layerSeek.push_back(Seconds([&] {
                for (long pick : picks) {
                    table.Seek("=", {vb::Variant(Code(pick))});
                    sum += table.Value("VAL").ToLong();
                }
            }));
            rawSeek.push_back(Seconds([&] {
                for (long pick : picks) {
                    // The key is computed inside the timed part, once per lookup.
                    const std::string key = Hex(dao::pg::TextKey(Code(pick)));
                    const char* values[] = {key.c_str()};
                    PGresult* result =
                        Check(raw, PQexecPrepared(raw, "seek", 1, values, nullptr, nullptr, 0));
                    // Column 4 is VAL in the select list of "seek", counted from 0. Changing that
                    // list means changing this index.
                    sum += std::atol(PQgetvalue(result, 0, 4));
                    PQclear(result);
                }
            }));
            // Begin and Commit are timed too, so one commit is spread over the 3000 adds, as on
            // the raw side.
            layerAdd.push_back(Seconds([&] {
                session.Begin();
                for (int i = 0; i < kAdds; ++i) {
                    table.AddNew();
                    table.SetValue("CODE", vb::Variant(Code(added++)));
                    table.SetValue("VAL", vb::Variant(i));
                    table.Update();
                }
                session.Commit();
            }));
            rawAdd.push_back(Seconds([&] {
                PQclear(Check(raw, PQexec(raw, "BEGIN")));
                for (int i = 0; i < kAdds; ++i) {
                    const std::string codeText = Code(added++);
                    const std::string valText = std::to_string(i);
                    // The array only points into the two strings, which must stay alive until the
                    // statement has run.
                    const char* values[] = {codeText.c_str(), valText.c_str()};
                    PQclear(Check(raw, PQexecPrepared(raw, "add", 2, values, nullptr, nullptr, 0)));
                }
                PQclear(Check(raw, PQexec(raw, "COMMIT")));
            }));
        }

        // The same through the engine's own objects, as the layers above use it.
        const std::string connect = "ODBC;DRIVER=PostgreSQL;SERVER=127.0.0.1;PORT=" + address.port +
                                    ";DATABASE=postgres;UID=kora;PWD=bench-62;SCHEMA=DAOB";
        auto ws = dao::engine().CreateWorkspace("bench", "admin", "");
        auto db = ws->CreateDatabase(connect);
        {
            auto def = db->CreateTableDef("T");
            auto counter = def->CreateField("UNK", dao::dbLong);
            counter->SetAttributes(dao::dbAutoIncrField | dao::dbFixedField);
            def->Fields().Append(counter);
            def->Fields().Append(def->CreateField("CODE", dao::dbText, 20));
            def->Fields().Append(def->CreateField("VAL", dao::dbLong));
            auto index = def->CreateIndex("CODE");
            index->SetFieldsText("CODE");
            def->Indexes().Append(index);
            db->TableDefs().Append(def);
        }
        // The session moves to DAOB only for this fill and then returns to BENCH, the schema its
        // own table set was opened in.
        session.Exec("SET search_path TO \"DAOB\"; INSERT INTO \"T\" (\"CODE\", \"VAL\") SELECT "
                     "'C' || lpad(i::text, 9, '0'), i FROM generate_series(0, " +
                     std::to_string(rows - 1) + ") i; ANALYZE \"T\"; SET search_path TO \"BENCH\"");
        // From here "T" on the raw connection means the engine's table. The "seek" and "add"
        // statements have done their work by now.
        PQclear(Check(raw, PQexec(raw, "SET search_path TO \"DAOB\"")));
        // What the engine's Seek "=" becomes on the server, and its add.
        PQclear(Check(raw, PQprepare(raw, "daoseek",
                                     "SELECT \"UNK\", \"UNK\", \"CODE\", \"VAL\" FROM \"T\" WHERE "
                                     "jet_key(\"CODE\") = $1 ORDER BY jet_key(\"CODE\") NULLS "
                                     "FIRST, \"UNK\" NULLS FIRST LIMIT $2",
                                     0, nullptr)));
        PQclear(Check(raw, PQprepare(raw, "daoadd",
                                     "INSERT INTO \"T\" (\"UNK\", \"CODE\", \"VAL\") VALUES "
                                     "(nextval(pg_get_serial_sequence('\"T\"', 'UNK')), $1, $2) "
                                     "RETURNING \"UNK\"",
                                     0, nullptr)));
        // Opened once, outside the timing, so the seek rounds measure lookups alone.
        auto set = db->OpenRecordset("T", dao::dbOpenTable);
        set->SetIndex("CODE");
        std::vector<double> engineSeek, rawEngineSeek, engineAdd, rawEngineAdd;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<long> picks(kSeeks);
            for (auto& pick : picks)
                pick = static_cast<long>(random() % static_cast<unsigned long>(rows));
            engineSeek.push_back(Seconds([&] {
                for (long pick : picks) {
                    set->Seek("=", {vb::Variant(Code(pick))});
                    sum += set->Value("VAL").ToLong();
                }
            }));
            rawEngineSeek.push_back(Seconds([&] {
                for (long pick : picks) {
                    const std::string key = Hex(dao::pg::TextKey(Code(pick)));
                    // The second value is the LIMIT, which this statement takes as a parameter
                    // instead of as fixed text.
                    const char* values[] = {key.c_str(), "1"};
                    PGresult* result =
                        Check(raw, PQexecPrepared(raw, "daoseek", 2, values, nullptr, nullptr, 0));
                    // VAL is column 3 here, not 4, because "daoseek" does not return the key.
                    sum += std::atol(PQgetvalue(result, 0, 3));
                    PQclear(result);
                }
            }));
            engineAdd.push_back(Seconds([&] {
                ws->BeginTrans();
                // The adds use a table set of their own, opened inside the transaction and the
                // timing; its cost is spread over the 3000 adds.
                auto adds = db->OpenRecordset("T", dao::dbOpenTable);
                for (int i = 0; i < kAdds; ++i) {
                    adds->AddNew();
                    adds->SetValue("CODE", vb::Variant(Code(added++)));
                    adds->SetValue("VAL", vb::Variant(i));
                    adds->Update();
                }
                ws->CommitTrans();
            }));
            rawEngineAdd.push_back(Seconds([&] {
                PQclear(Check(raw, PQexec(raw, "BEGIN")));
                for (int i = 0; i < kAdds; ++i) {
                    const std::string codeText = Code(added++);
                    const std::string valText = std::to_string(i);
                    const char* values[] = {codeText.c_str(), valText.c_str()};
                    PQclear(
                        Check(raw, PQexecPrepared(raw, "daoadd", 2, values, nullptr, nullptr, 0)));
                }
                PQclear(Check(raw, PQexec(raw, "COMMIT")));
            }));
        }
        ws->Close();
        PQfinish(raw);
        // Printing a value derived from sum keeps the field reads in use, so the compiler cannot
        // drop them.
        std::printf("Rows: %ld (checksum %ld)\n", rows, sum % 7);
        // Both sides do the same number of operations, so the ratio of rates is the inverse ratio
        // of times, raw over layer: 0.8 s raw against 1.0 s through the layer prints 0.80. Higher
        // is better for the layer.
        std::printf(
            "Engine table set: Seek + field read, layer / raw libpq: %.2f (target >= 0.7)\n",
            Median(rawEngineSeek) / Median(engineSeek));
        std::printf(
            "Engine table set: AddNew/Update, layer / raw libpq:     %.2f (target >= 0.7)\n",
            Median(rawEngineAdd) / Median(engineAdd));
        std::printf("Server table set: Seek + field read, layer / raw:     %.2f (target >= 0.7)\n",
                    Median(rawSeek) / Median(layerSeek));
        std::printf("Server table set: AddNew/Update, layer / raw INSERT:  %.2f (target >= 0.7)\n",
                    Median(rawAdd) / Median(layerAdd));
    } catch (const std::exception& error) {
        // By now the try block has been unwound, so the cluster's destructor has already run.
        std::fprintf(stderr, "%s\n", error.what());
        rc = 1;
    }
    return rc;
}
