// The layer's four performance ratios, each measured against the statements
// the layer itself runs, prepared raw on the same file in the same run (the
// raw connection opened with the layer's flags); repetitions interleaved,
// medians compared:
//   seek + field read          >= 0.8 x the rate of the prepared SELECT
//   AddNew/Update (one trans.) >= 0.8 x the rate of the prepared INSERT
//   open table set, MoveFirst, Seek, 100 x MoveNext: the same on 10^4 and 10^6 rows
//   opening a dynaset          <= 3 x the time of the same SELECT rowid ... ORDER BY rowid

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/dao/Connection.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"

namespace {

long Rows() {
    const char* text = std::getenv("KORA_BENCH_ROWS");
    return text && *text ? std::atol(text) : 1000000;
}

constexpr long kSmallRows = 10000;

std::string g_path;
std::string g_folder;
dao::WorkspacePtr g_ws;
dao::DatabasePtr g_db;
sqlite3* g_raw = nullptr;

std::string Code(long i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "C%09ld", i);
    return buffer;
}

void MakeTable(const std::string& name, long rows) {
    auto table = g_db->CreateTableDef(name);
    auto unk = table->CreateField("UNK", dao::dbLong);
    unk->SetAttributes(dao::dbAutoIncrField | dao::dbFixedField);
    table->Fields().Append(unk);
    table->Fields().Append(table->CreateField("CODE", dao::dbText, 20));
    table->Fields().Append(table->CreateField("VAL", dao::dbLong));
    auto index = table->CreateIndex("CODE");
    index->SetFieldsText("CODE");
    table->Indexes().Append(index);
    g_db->TableDefs().Append(table);
    sqlite3_exec(g_raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string sql = "INSERT INTO \"" + name + "\"(CODE, VAL) VALUES(?, ?)";
    sqlite3_prepare_v2(g_raw, sql.c_str(), -1, &st, nullptr);
    for (long i = 0; i < rows; ++i) {
        std::string code = Code(i * 7919 % rows); // keys not in insertion order
        sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(g_raw, "COMMIT", nullptr, nullptr, nullptr);
}

void Setup() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dao_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    g_folder = pattern;
    g_path = g_folder + "/bench.mdb";
    g_ws = dao::engine().CreateWorkspace("bench", "admin", "");
    g_db = g_ws->CreateDatabase(g_path);
    // As the layer opens its connections.
    sqlite3_open_v2(g_path.c_str(), &g_raw,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    sqlite3_extended_result_codes(g_raw, 1);
    sqlite3_busy_timeout(g_raw, dao::Connection::kBusyMilliseconds);
    dao::sql::RegisterJet(g_raw);
    MakeTable("BIG", Rows());
    MakeTable("SMALL", kSmallRows);
    g_db->TableDefs().Refresh();
}

void Teardown() {
    sqlite3_close(g_raw);
    g_ws->Close();
    std::filesystem::remove_all(g_folder);
}

void BM_SeekDao(benchmark::State& state) {
    auto rs = g_db->OpenRecordset("BIG", dao::dbOpenTable);
    rs->SetIndex("CODE");
    std::mt19937 random(1);
    long sum = 0;
    for (auto _ : state) {
        rs->Seek("=", {vb::Variant(
                          Code(static_cast<long>(random() % static_cast<unsigned long>(Rows()))))});
        sum += rs->Value("VAL").ToLong();
    }
    benchmark::DoNotOptimize(sum);
}

void BM_SeekRaw(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    // The layer's own seek on the CODE index.
    sqlite3_prepare_v2(g_raw,
                       "SELECT rowid,\"UNK\",\"CODE\",\"VAL\" FROM \"BIG\" WHERE \"CODE\" = ? "
                       "ORDER BY \"CODE\",rowid LIMIT 1",
                       -1, &st, nullptr);
    std::mt19937 random(1);
    long sum = 0;
    for (auto _ : state) {
        std::string code = Code(static_cast<long>(random() % static_cast<unsigned long>(Rows())));
        sqlite3_bind_text(st, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_int64(st, 3);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
}

void BM_AddNewDao(benchmark::State& state) {
    auto rs = g_db->OpenRecordset("SMALL", dao::dbOpenTable);
    g_ws->BeginTrans();
    long i = 0;
    for (auto _ : state) {
        rs->AddNew();
        rs->SetValue("CODE", "NEW");
        rs->SetValue("VAL", static_cast<int>(++i));
        rs->Update();
    }
    g_ws->Rollback();
}

void BM_AddNewRaw(benchmark::State& state) {
    sqlite3_exec(g_raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(g_raw, "INSERT INTO \"SMALL\"(\"CODE\",\"VAL\") VALUES(?,?)", -1, &st,
                       nullptr);
    long i = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, "NEW", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, ++i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(g_raw, "ROLLBACK", nullptr, nullptr, nullptr);
}

void OpenSeekWalk(benchmark::State& state, const char* table, long rows) {
    for (auto _ : state) {
        auto rs = g_db->OpenRecordset(table, dao::dbOpenTable);
        rs->SetIndex("CODE");
        rs->MoveFirst();
        rs->Seek(">=", {vb::Variant(Code(rows / 2))});
        for (int i = 0; i < 100 && !rs->Eof(); ++i)
            rs->MoveNext();
        benchmark::DoNotOptimize(rs->Eof());
        rs->Close();
    }
}
void BM_TableWalkSmall(benchmark::State& state) {
    OpenSeekWalk(state, "SMALL", kSmallRows);
}
void BM_TableWalkBig(benchmark::State& state) {
    OpenSeekWalk(state, "BIG", Rows());
}

void BM_DynasetDao(benchmark::State& state) {
    for (auto _ : state) {
        auto rs = g_db->OpenRecordset("BIG", dao::dbOpenDynaset);
        benchmark::DoNotOptimize(rs->RecordCount());
        rs->Close();
    }
}

void BM_DynasetRaw(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    // The statement the layer runs to fix a dynaset's rows: without ORDER BY
    // SQLite would walk the smaller CODE index instead of the table.
    sqlite3_prepare_v2(g_raw, "SELECT rowid FROM \"BIG\" ORDER BY rowid", -1, &st, nullptr);
    for (auto _ : state) {
        long count = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            count += sqlite3_column_int64(st, 0) != 0;
        sqlite3_reset(st);
        benchmark::DoNotOptimize(count);
    }
    sqlite3_finalize(st);
}

BENCHMARK(BM_SeekDao);
BENCHMARK(BM_SeekRaw);
BENCHMARK(BM_AddNewDao);
BENCHMARK(BM_AddNewRaw);
BENCHMARK(BM_TableWalkSmall);
BENCHMARK(BM_TableWalkBig);
BENCHMARK(BM_DynasetDao)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynasetRaw)->Unit(benchmark::kMillisecond);

// Keeps the CPU time per iteration of every run for the ratios (steadier
// than wall time on a shared machine).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.iterations > 0)
                perIteration[run.benchmark_name()] =
                    run.GetAdjustedCPUTime(); // in the benchmark's unit
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;
};

} // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved at random unless the command line says
    // otherwise: a shared machine's load falls on both sides alike.
    std::vector<char*> args(argv, argv + argc);
    bool chosen = false;
    for (int i = 1; i < argc; ++i)
        chosen = chosen || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    std::string repetitions = "--benchmark_repetitions=15";
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    if (!chosen) {
        args.push_back(repetitions.data());
        args.push_back(interleaving.data());
        args.push_back(aggregates.data());
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Setup();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.perIteration;
    // With repetitions the medians count.
    auto Time = [&](const std::string& name) {
        if (t.count(name + "_median")) return t[name + "_median"];
        return t.count(name) ? t[name] : 0.0;
    };
    auto Ratio = [&](const char* a, const char* b) {
        return Time(b) > 0 ? Time(a) / Time(b) : 0.0;
    };
    std::printf("\nRows: %ld\n", Rows());
    std::printf("Seek + field read, rate of layer / raw:       %.2f (target >= 0.8)\n",
                Ratio("BM_SeekRaw", "BM_SeekDao"));
    std::printf("AddNew/Update, rate of layer / raw INSERT:    %.2f (target >= 0.8)\n",
                Ratio("BM_AddNewRaw", "BM_AddNewDao"));
    std::printf("Open+Seek+100 MoveNext, %ld rows / %ld rows: %.2f (target about 1)\n", Rows(),
                kSmallRows, Ratio("BM_TableWalkBig", "BM_TableWalkSmall"));
    std::printf("Dynaset open, time of layer / SELECT rowid:   %.2f (target <= 3)\n",
                Ratio("BM_DynasetDao", "BM_DynasetRaw"));
    Teardown();
    benchmark::Shutdown();
    return 0;
}
