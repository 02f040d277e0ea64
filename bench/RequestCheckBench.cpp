// The whole request check (request data, then the count limits) for a
// patron with 500 open movements against the same for a patron with none,
// on a catalogue made from the example definition, measured in one run as
// the best of alternating rounds.
// Target: within 1.5 x. Run by hand: build/bin/request_check_bench
// (KORA_BENCH_ROWS sets the open movements, KORA_BENCH_CALLS the checks).
// The target decides the exit code at 500 open movements only: the smaller
// count CI runs says nothing of it.

#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/Dao.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/DateTime.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

std::string MakeCatalogue(const std::filesystem::path& folder, long movements) {
    std::filesystem::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(std::filesystem::path(KORA_SOURCE_DIR) / "examples" / f,
                                   folder / f, std::filesystem::copy_options::overwrite_existing);
    auto creator = std::make_shared<kora::DbObj>();
    creator->CreateDataBase((folder / "CATALOGO.Fld").string());
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
        std::exit(1);
    }
    const std::string path = (folder / "CATALOGO.MDB").string();
    dao::DatabasePtr db = dao::engine().OpenDatabase(path);
    dao::WorkspacePtr ws = dao::engine().Workspaces(0);
    ws->BeginTrans();
    dao::RecordsetPtr rs = db->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
    const double today = std::floor(vb::Today());
    // Open loans and reading requests of today, none over or overdue; a
    // few patrons around the busy one so its rows sit inside the index.
    const char* patrons[] = {"BUSY0000", "BUSY0001", "BUSY0002"};
    for (const char* patron : patrons) {
        const long rows = std::string(patron) == "BUSY0001" ? movements : 50;
        for (long i = 0; i < rows; ++i) {
            const bool loan = i % 2 == 0;
            rs->AddNew();
            rs->SetValue("M_NUMRIC", vb::Variant(static_cast<std::int32_t>(i + 1)));
            rs->SetValue("M_CODICE", vb::Variant(std::string(patron)));
            rs->SetValue("M_FLAG", vb::Variant(loan ? "4" : "1"));
            rs->SetValue("M_SOLLE", vb::Variant("0"));
            rs->SetValue("M_DATA", vb::Variant(vb::Date{today - (loan ? 3 : 0)}));
            if (loan) rs->SetValue("M_DATARES", vb::Variant(vb::Date{today + 20}));
            rs->SetValue("M_GIORNI", vb::Variant(static_cast<std::int16_t>(30)));
            rs->SetValue("M_TIT", vb::Variant("Titolo " + std::to_string(i)));
            rs->Update();
        }
    }
    ws->CommitTrans();
    rs->Close();
    db->Close();
    return path;
}

double Measure(kora::Loans& loans, std::string& handle, const std::string& patron, long calls) {
    kora::User& user = loans.Context(handle);
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) {
        user.ClearLoans();
        user.Cod = patron;
        user.UteTessera = "3";
        user.UteAutoriz = "A";
        user.tipo = "2";
        user.Bid = "BID0000001";
        user.Natura = "M";
        // An inventory of the demo's mask ("INV" and its digits).
        user.Inv("INV" +
                 std::string(static_cast<std::size_t>(kora::DbOptions().InventoryLen) - 3, '1'));
        user.Control = "D";
        const std::string data = user.TestDatiRic();
        bool prenoObb = false;
        std::int16_t permissive = 0;
        const std::string limits = user.TestMaxNumRic(prenoObb, 0, permissive);
        if (data.rfind("OK#", 0) != 0 || limits.empty()) {
            std::fprintf(stderr, "unexpected answer %s / %s\n", data.c_str(), limits.c_str());
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

// The engine's count of a patron's open movements (a loan request's flags,
// the example definition's switches), straight on the file: what reading
// those index entries costs SQLite itself.
double MeasureRaw(sqlite3* raw, const std::string& patron, long calls) {
    const std::string t = std::to_string(static_cast<long>(std::floor(vb::Today())));
    const std::string x = std::to_string(static_cast<long>(std::floor(vb::Today())) - 6);
    const std::string notLapsed = "(M_SOLLE IS NULL OR M_SOLLE <> 'A' OR (M_DATASOLL IS NOT NULL "
                                  "AND M_DATASOLL >= " +
                                  x +
                                  ") OR (M_DATASOLL IS NULL AND (M_DATA "
                                  "IS NULL OR M_DATA >= " +
                                  x + ")))";
    const std::string sql =
        "SELECT M_FLAG, SUM((M_DATARES IS NULL OR M_DATARES < " + t +
        ")) AS LATE, COUNT(*) AS N FROM Q_MOVIM WHERE M_CODICE = ? AND M_FLAG IN ('4', '2', '8') "
        "AND (M_FLAG = '4' OR M_FLAG = '2' AND (M_DATA >= " +
        t + " AND " + notLapsed + ") OR M_FLAG = '8' AND (" + notLapsed + ")) GROUP BY M_FLAG";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "raw prepare failed: %s\n", sqlite3_errmsg(raw));
        std::exit(1);
    }
    long rows = 0;
    const auto start = Clock::now();
    for (long i = 0; i < calls; ++i) {
        sqlite3_bind_text(st, 1, patron.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            rows += sqlite3_column_int(st, 2);
        sqlite3_reset(st);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    sqlite3_finalize(st);
    if (patron.rfind("BUSY", 0) == 0 && rows == 0) {
        std::fprintf(stderr, "raw count found no movements\n");
        std::exit(1);
    }
    return us / calls;
}

} // namespace

int main() {
    const long movements = EnvLong("KORA_BENCH_ROWS", 500);
    const long calls = EnvLong("KORA_BENCH_CALLS", 2000);
    char pattern[] = "/tmp/request-check-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path root = pattern;
    const std::string path = MakeCatalogue(root, movements);
    kora::LoanHostMode() = kora::HostOutside;
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDataBase(path);
    kora::Loans::ShareDatabase(db);
    double idle = 0, busy = 0;
    {
        kora::Loans loans;
        std::string handle = loans.InitLoans();
        kora::LoanParms().LETTURA = kora::LoanParms().PRESTITO = true;
        Measure(loans, handle, "IDLE0001", 100); // warm the caches
        Measure(loans, handle, "BUSY0001", 100);
        // Alternating rounds, the best of each patron: a burst of load on a
        // shared machine then spoils one round, not the ratio.
        constexpr int rounds = 5;
        idle = busy = 1e300;
        for (int r = 0; r < rounds; ++r) {
            idle = std::min(idle, Measure(loans, handle, "IDLE0001", calls / rounds));
            busy = std::min(busy, Measure(loans, handle, "BUSY0001", calls / rounds));
        }
        loans.ShutDown();
    }
    kora::Loans::ShareDatabase(nullptr);
    db->ShutDown();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    dao::sql::RegisterJet(raw); // the text columns name the layer's collation
    double rawIdle = 1e300, rawBusy = 1e300;
    MeasureRaw(raw, "BUSY0001", 100);
    for (int r = 0; r < 5; ++r) {
        rawIdle = std::min(rawIdle, MeasureRaw(raw, "IDLE0001", calls / 5));
        rawBusy = std::min(rawBusy, MeasureRaw(raw, "BUSY0001", calls / 5));
    }
    sqlite3_close(raw);
    std::printf("request check, no open movements: %.1f us; %ld open movements: %.1f us; ratio "
                "%.2f (target <= 1.5)\n",
                idle, movements, busy, busy / idle);
    // The check's extra cost for the busy patron against SQLite's own cost
    // of reading that patron's counted entries.
    std::printf("raw SQLite, the count query alone: no open movements %.1f us, %ld open "
                "movements %.1f us; extra %.1f us (the check's extra %.1f us)\n",
                rawIdle, movements, rawBusy, rawBusy - rawIdle, busy - idle);
    std::filesystem::remove_all(root);
    return movements < 500 || busy / idle <= 1.5 ? 0 : 2;
}
