// The table list window over catalogues of the example definition, measured
// in one run on the offscreen platform:
//   opening the database, a list window on it and its first page: the time
//   at 10^6 records within 1.3 x the time at 10^3;
//   jumping to its last page: within 2 x.
// The two sizes run in alternating rounds; each figure is a median.
// Run by hand: build/bin/listwindow_bench (KORA_BENCH_ROWS sets the large size).

#include "bench/Rounds.h"
#include "catalogue/windows/TList.h"
#include "data/access/DbObj.h"
#include "platform/forms/Application.h"
#include "tests/catalogue/windows/ListCatalogue.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

struct Figures {
    double open = 0;
    double last = 0;
};

// One opening of the database, a list window and its first page, then the
// jump to its last page.
Figures Once(const std::string& path) {
    Figures figures;
    const auto start = Clock::now();
    kora::DbObj db;
    db.OpenDatabase(path);
    auto window = std::make_unique<kora::lists::TList>(&db);
    window->Origine = "CATALOGO";
    window->tipo = 1;
    window->Indice = "TITOLO";
    window->Load();
    window->Show();
    window->DoActivate();
    forms::DoEvents();
    const auto shown = Clock::now();
    int end = 35;
    window->Form_KeyDown(end, 0);
    forms::DoEvents();
    const auto last = Clock::now();
    if (window->List1.ListCount() == 0) {
        std::fprintf(stderr, "the list of %s showed no rows\n", path.c_str());
        std::exit(1);
    }
    figures.open = std::chrono::duration<double>(shown - start).count();
    figures.last = std::chrono::duration<double>(last - shown).count();
    window->ForceUnload();
    db.ShutDown();
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const long bigRows = EnvLong("KORA_BENCH_ROWS", 1000000);
    char pattern[] = "/tmp/listwindow_bench_XXXXXX";
    const std::filesystem::path root = mkdtemp(pattern);
    setenv("KORA62_HOME", root.c_str(), 1);
    setenv("KORA62_WINDIR", root.c_str(), 1);
    forms::Application app(argc, argv);
    const std::string examples = std::string(KORA_SOURCE_DIR) + "/examples";
    const std::string small = kora::lists::test::MakeCatalogue(root / "small", examples);
    const std::string big = kora::lists::test::MakeCatalogue(root / "big", examples);
    kora::lists::test::FillCatalogue(small, 1000);
    kora::lists::test::FillCatalogue(big, bigRows);
    Once(small); // warm up
    Once(big);
    // The two sizes in alternating rounds.
    auto side = [](const std::string& path) {
        return [path] {
            const Figures f = Once(path);
            return std::vector<double>{f.open, f.last};
        };
    };
    const auto medians = kora::bench::Interleaved(20, {side(small), side(big)});
    const Figures s{medians[0][0], medians[0][1]};
    const Figures b{medians[1][0], medians[1][1]};
    std::printf(
        "Open and first page: %.2f ms at 1000, %.2f ms at %ld: ratio %.2f (target <= 1.3)\n",
        s.open * 1e3, b.open * 1e3, bigRows, b.open / s.open);
    std::printf(
        "Jump to the last page: %.2f ms at 1000, %.2f ms at %ld: ratio %.2f (target <= 2)\n",
        s.last * 1e3, b.last * 1e3, bigRows, b.last / s.last);
    std::filesystem::remove_all(root);
    return 0;
}
