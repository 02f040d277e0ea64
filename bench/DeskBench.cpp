// The loans desk without its window, through its step dispatcher, on
// catalogues made from the example definition: from a card scan to the
// patron shown (the inventory panel up), and from an item scan to the loan
// registered and the desk ready for the next card; on 10^3 patrons and 10^4
// movements against 10^5 patrons and 10^6 movements, measured in one run,
// the two sizes in alternating rounds, each figure a median.
// Run by hand: build/bin/desk_bench (KORA_BENCH_SCALE=10 divides the large
// catalogue's size by ten for a quick look).

#include "bench/Rounds.h"
#include "circulation/desk/LoanDesk.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "data/definition/DbOptions.h"
#include "platform/dao/sql/JetSql.h"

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
namespace fs = std::filesystem;

std::string MakeCatalogue(const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        fs::copy_file(fs::path(KORA_SOURCE_DIR) / "examples" / f, folder / f,
                      fs::copy_options::overwrite_existing);
    auto creator = std::make_shared<kora::DbObj>();
    creator->CreateDataBase((folder / "CATALOGO.Fld").string());
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
        std::exit(1);
    }
    creator->ShutDown();
    return (folder / "CATALOGO.MDB").string();
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return st;
}

std::string Card(long n) {
    char text[24];
    std::snprintf(text, sizeof text, "%08ld", n);
    return text;
}

// Patrons beyond the demo's four, and returned loans spread over them (one
// patron in a hundred with a copy still out, not yet due), written straight to the file.
void Fill(const std::string& path, long patrons, long movements) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    dao::sql::RegisterJet(db); // the text columns name the layer's collation
    Exec(db, "BEGIN");
    sqlite3_stmt* p = Prepare(db, "INSERT INTO Q_UTENTI (U_CODICE, U_NOME, U_AUTORIZ, U_TESSERA, "
                                  "U_DATINI, U_DATSCA, U_GIOSOSP) VALUES (?, ?, 'A', 1, 43831, "
                                  "73050, 0)");
    for (long i = 10; i < patrons + 10; ++i) {
        const std::string code = Card(i), name = "Lettore " + code;
        sqlite3_bind_text(p, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_stmt* m = Prepare(db, "INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, "
                                  "M_NATURA, M_DATA, M_DATARES, M_SOLLE, M_FLAGS) VALUES (?, ?, "
                                  "?, 'Titolo', 'M', 46000, ?, 'N', 'N')");
    for (long i = 0; i < movements; ++i) {
        const long patron = 10 + i % patrons;
        const std::string code = Card(patron), inv = "INV" + std::to_string(100000 + i % 800000);
        const bool out = i < patrons && patron % 100 == 0;
        sqlite3_bind_text(m, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m, 2, out ? "4" : "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(m, 3, inv.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m, 4, out ? 73000 : 46015); // the copies out are not yet due
        sqlite3_step(m);
        sqlite3_reset(m);
    }
    sqlite3_finalize(m);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The desk asks nothing of a window here: panels are only noted.
class NoView : public kora::desk::DeskView {
public:
    void ShowPatronPanel(const std::string&, const std::string&, int) override { panel = "COD"; }
    void ShowInventoryPanel(const std::vector<kora::desk::InventoryBox>&) override {
        panel = "INV";
    }
    void ShowCollocationPanel(const std::string&, const std::string&,
                              const std::vector<kora::desk::InventoryBox>&) override {
        panel = "INV";
    }
    void ShowGuideList(const std::string&, const std::vector<std::string>&, int) override {
        panel = "GUIDE";
    }
    void ShowSlip(const std::vector<kora::desk::DeskButton>&) override { panel = "SCHEDA"; }
    void HidePanels() override {}
    void ShowButtonBar(const std::vector<kora::desk::DeskButton>&,
                       const kora::desk::DeskButton&) override {}
    void ShowMessages(const kora::desk::DeskMessages&, int) override {}
    void SetCaption(const std::string&) override {}
    kora::desk::ListAnswer ShowList(const kora::desk::DeskList&) override { return {2, -1}; }
    bool ShowListRecord(const kora::desk::DeskList&, int) override { return false; }
    std::string ListRecordValue(const std::string&) override { return {}; }
    void CloseList() override {}
    bool ListOpen() const override { return false; }
    void CloseDesk() override {}
    std::string panel;
};

// Every question answered with its default, nothing shown.
class QuietDialogs : public kora::DefaultDialogBackend {
public:
    int ShowMessage(const std::string& text, int flags,
                    const std::optional<std::string>& title) override {
        last = text;
        return kora::DefaultDialogBackend::ShowMessage(text, flags, title);
    }
    std::string last;
};

struct Timing {
    double card = 0, item = 0;
};

Timing Desk(const std::string& path, long patrons, int runs) {
    kora::LoanHostMode() = kora::HostMain;
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDataBase(path);
    kora::Loans::ShareDatabase(db);
    auto loans = std::make_unique<kora::Loans>();
    loans->OpenDatabase();
    QuietDialogs dialogs;
    kora::DialogBackendHook().Install(kora::ServiceOf<kora::DialogBackend>(dialogs));
    NoView view;
    static int copy = 900000;
    static long scan = 0;
    Timing t;
    for (int r = -2; r < runs; ++r) { // two scans to warm up
        kora::desk::LoanDesk desk(*loans, view);
        desk.LoanOption = "LOAN2";
        desk.MyCaption = kora::desk::LoanDesk::CaptionOf("LOAN2");
        desk.Init();
        desk.Activate();
        const std::string card = Card(10 + scan++ * 7919 % patrons);
        const auto c0 = Clock::now();
        desk.TypeCard(card);
        const auto c1 = Clock::now();
        if (view.panel != "INV") {
            std::fprintf(stderr, "card %s not taken: %s\n", card.c_str(), dialogs.last.c_str());
            std::exit(1);
        }
        // A scanned copy not lent before: the whole number, then the title typed.
        const std::string inv = "INV" + std::to_string(copy++);
        const auto i0 = Clock::now();
        desk.TypeInventory(0, inv);
        desk.KeyDown(kora::desk::KeyEnter);
        desk.KeyUp(kora::desk::KeyEnter, 0);
        if (view.panel != "SCHEDA") {
            std::fprintf(stderr, "copy %s not taken: %s\n", inv.c_str(), dialogs.last.c_str());
            std::exit(1);
        }
        desk.TypeSlipField("TIT", "Il nome della rosa");
        desk.KeyDown(115);
        desk.KeyUp(115, 0); // F4: the loan
        const auto i1 = Clock::now();
        if (view.panel != "COD") {
            std::fprintf(stderr, "loan of %s not registered: %s\n", inv.c_str(),
                         dialogs.last.c_str());
            std::exit(1);
        }
        if (r >= 0) {
            t.card += std::chrono::duration<double>(c1 - c0).count() / runs;
            t.item += std::chrono::duration<double>(i1 - i0).count() / runs;
        }
    }
    kora::DialogBackendHook().Reset();
    loans.reset();
    db->ShutDown();
    kora::Loans::ShareDatabase(nullptr);
    return t;
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* scaleText = std::getenv("KORA_BENCH_SCALE");
    const long scale = scaleText ? std::max(1L, std::atol(scaleText)) : 1;
    const fs::path base = fs::temp_directory_path() / ("desk_bench_" + std::to_string(getpid()));
    const std::string small = MakeCatalogue(base / "small");
    Fill(small, 1000, 10000);
    const std::string large = MakeCatalogue(base / "large");
    const auto f0 = Clock::now();
    Fill(large, 100000 / scale, 1000000 / scale);
    std::printf("large catalogue filled in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - f0).count());
    // The two sizes in alternating rounds, the desk opened afresh for each.
    auto side = [](const std::string& path, long patrons) {
        return [=] {
            const Timing t = Desk(path, patrons, 20);
            return std::vector<double>{t.card, t.item};
        };
    };
    const auto medians =
        kora::bench::Interleaved(5, {side(small, 1000), side(large, 100000 / scale)});
    const Timing a{medians[0][0], medians[0][1]};
    const Timing b{medians[1][0], medians[1][1]};
    std::printf("card scan to patron shown:     %.3f ms (10^3/10^4)  %.3f ms (%ld/%ld)  "
                "%.2f x, target <= 1.5 x\n",
                a.card * 1e3, b.card * 1e3, 100000 / scale, 1000000 / scale, b.card / a.card);
    std::printf("item scan to loan, desk ready: %.3f ms (10^3/10^4)  %.3f ms (%ld/%ld)  "
                "%.2f x, target <= 1.5 x\n",
                a.item * 1e3, b.item * 1e3, 100000 / scale, 1000000 / scale, b.item / a.item);
    fs::remove_all(base);
    return 0;
}
