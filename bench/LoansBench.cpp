// Patron identification by the loan service on catalogues made from the
// example definition, measured in one run: the time of one identification
// (card seek, patron load, card checks) with 10^5 patrons within 2 x the
// time with 10^3, and the share of the password comparison (a salted hash
// on purpose slow) in an identification with a password. The two sizes run
// in alternating rounds; each figure is a median. The target decides the
// exit code at 10^5 patrons only: the small size CI runs says nothing of it.
// Run by hand: build/bin/loans_bench (KORA_BENCH_ROWS sets the large size).

#include "bench/Rounds.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/ErrorConvention.h"
#include "common/PasswordHash.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"

#include <unistd.h>

#include <algorithm>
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

std::string Card(long i) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08ld", i);
    return buffer;
}

std::string MakeCatalogue(const std::filesystem::path& folder, long patrons) {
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
    dao::RecordsetPtr rs = db->OpenRecordset("Q_UTENTI", dao::dbOpenTable);
    // One salted hash for every card: making 10^5 of them would take the
    // time they are meant to take.
    const std::string hash = kora::HashPassword("ABCD");
    for (long i = 100; i < patrons + 100; ++i) {
        rs->AddNew();
        rs->SetValue("U_CODICE", vb::Variant(Card(i)));
        rs->SetValue("U_NOME", vb::Variant("Utente " + Card(i)));
        rs->SetValue("U_AUTORIZ", vb::Variant("A"));
        rs->SetValue("U_PASS", vb::Variant(hash));
        rs->SetValue("U_TESSERA", vb::Variant(static_cast<std::int16_t>(1 + i % 3)));
        rs->SetValue("U_DATINI", vb::Variant(vb::Date{43831.0}));
        rs->SetValue("U_DATSCA", vb::Variant(vb::Date{73051.0}));
        rs->Update();
    }
    ws->CommitTrans();
    rs->Close();
    db->Close();
    return path;
}

struct Figures {
    double plain = 0;    // microseconds per identification without password
    double password = 0; // with the password compared
};

Figures Measure(const std::string& path, long patrons, long calls) {
    kora::LoanHostMode() = kora::HostMain;
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDataBase(path);
    kora::Loans::ShareDatabase(db);
    Figures figures;
    {
        kora::Loans loans;
        std::string handle = loans.InitLoans();
        std::mt19937 random(7);
        std::uniform_int_distribution<long> pick(100, patrons + 99);
        auto run = [&](bool withPassword, long count) {
            const auto start = Clock::now();
            for (long i = 0; i < count; ++i) {
                const std::string card = Card(pick(random));
                const std::string answer = withPassword
                                               ? loans.TestUteCod(handle, card, std::string("abcd"))
                                               : loans.TestUteCod(handle, card);
                if (answer.rfind("OK#", 0) != 0) {
                    std::fprintf(stderr, "unexpected answer %s\n", answer.c_str());
                    std::exit(1);
                }
            }
            return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
        };
        run(false, 20); // warm the caches
        figures.plain = run(false, calls);
        figures.password = run(true, 4);
        loans.ShutDown();
    }
    kora::Loans::ShareDatabase(nullptr);
    db->ShutDown();
    return figures;
}

} // namespace

int main() {
    const long large = EnvLong("KORA_BENCH_ROWS", 100000);
    const long calls = EnvLong("KORA_BENCH_CALLS", 5000);
    char pattern[] = "/tmp/loans-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path root = pattern;
    const std::string smallPath = MakeCatalogue(root / "small", 1000);
    const std::string largePath = MakeCatalogue(root / "large", large);
    // The two sizes in alternating rounds, the service opened afresh for each.
    constexpr int rounds = 5;
    auto side = [calls](const std::string& path, long patrons) {
        return [=] {
            const Figures f = Measure(path, patrons, std::max(1L, calls / rounds));
            return std::vector<double>{f.plain, f.password};
        };
    };
    const auto medians =
        kora::bench::Interleaved(rounds, {side(smallPath, 1000), side(largePath, large)});
    const Figures small{medians[0][0], medians[0][1]};
    const Figures big{medians[1][0], medians[1][1]};
    std::printf(
        "identification, 10^3 patrons: %.1f us; %ld patrons: %.1f us; ratio %.2f (target <= 2)\n",
        small.plain, large, big.plain, big.plain / small.plain);
    std::printf("identification with password: %.1f us (%.1f x without)\n", big.password,
                big.password / big.plain);
    std::filesystem::remove_all(root);
    return large < 100000 || big.plain / small.plain <= 2.0 ? 0 : 2;
}
