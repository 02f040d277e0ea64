// The shelf-mark guide lookup: Verify of a shelf mark on a guide of 10^5
// ranges within 2 x the time on a guide of 10^2 ranges, measured in one run
// on catalogues made from the example definition.
// Run by hand: build/bin/segna_bench (KORA_BENCH_RANGES sets the large size,
// KORA_BENCH_LOOKUPS the lookups per size). The target decides the exit
// code on a guide of 10^5 ranges only: the small guide CI runs says nothing
// of it.

#include "catalogue/editor/SegnaGuide.h"
#include "common/ErrorConvention.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atol(text) : fallback;
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A catalogue of the example definition with the guide table.
std::string MakeCatalogue(const std::filesystem::path& folder) {
    const std::filesystem::path source(KORA_SOURCE_DIR);
    std::filesystem::create_directories(folder);
    for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
        std::filesystem::copy_file(source / "examples" / f, folder / f,
                                   std::filesystem::copy_options::overwrite_existing);
    std::string text = ReadText(folder / "CATALOGO.Fld");
    if (text.find("BEGIN TABLE Q_SEGNAT") == std::string::npos) {
        const std::string table = ReadText(source / "tests/data/guide/Q_SEGNAT.Fld");
        const std::string before = "BEGIN QUERYDEF QTITOLI";
        const std::size_t at = text.find(before);
        text.insert(at == std::string::npos ? text.size() : at, table + "\n\n");
        std::ofstream(folder / "CATALOGO.Fld", std::ios::binary) << text;
    }
    auto db = std::make_shared<kora::DbObj>();
    db->CreateDataBase((folder / "CATALOGO.Fld").string());
    if (kora::ErrState().SavedNumber != 0) {
        std::fprintf(stderr, "creation failed: %s\n", kora::ErrState().Description.c_str());
        std::exit(1);
    }
    return (folder / "CATALOGO.MDB").string();
}

std::string Prefix(long i) {
    return "MAG." + std::to_string(i / 100) + "." + std::to_string(i % 100) + ".";
}

// Ranges MAG.a.b. from 1 to 100, each with its start and end row.
void Fill(const std::string& path, long ranges) {
    dao::WorkspacePtr ws = dao::engine().CreateWorkspace("segnabench", "admin", "");
    dao::DatabasePtr db = ws->OpenDatabase(path);
    dao::RecordsetPtr rs = db->OpenRecordset("Q_SEGNAT", dao::dbOpenTable);
    ws->BeginTrans();
    for (long i = 0; i < ranges; ++i) {
        const std::string prefix = Prefix(i);
        for (bool start : {true, false}) {
            const std::string disp = prefix + (start ? "1" : "100");
            rs->AddNew();
            rs->SetValue("DISPROW", vb::Variant(disp));
            rs->SetValue("FIRST", vb::Variant(std::string("1")));
            rs->SetValue("LAST", vb::Variant(std::string("100")));
            rs->SetValue("KEYROW", vb::Variant(vb::RTrim(kora::SegnaKey(disp))));
            rs->SetValue("ISBEGIN", vb::Variant(start));
            rs->SetValue("FATHER", vb::Variant(prefix + "1"));
            rs->SetValue("COMPLETA", vb::Variant(std::string("S")));
            rs->Update();
        }
    }
    ws->CommitTrans();
    rs->Close();
    db->Close();
    ws->Close();
}

// Microseconds per Verify of shelf marks spread over the guide, one in ten
// outside every range.
double MicrosPerLookup(const std::string& path, long ranges, long lookups) {
    auto db = std::make_shared<kora::DbObj>();
    db->OpenDatabase(path);
    std::string set = db->OpenRecordset("SEGNA", "Q_SEGNAT", 1, "SEGNATURA");
    std::shared_ptr<kora::MaskCollection> mask = db->MFIELDS(set);
    kora::BindSegna(*db, set, *mask);
    std::mt19937 random(42);
    std::uniform_int_distribution<long> range(0, ranges - 1);
    std::uniform_int_distribution<int> item(1, 100);
    int covered = 0;
    const auto start = Clock::now();
    for (long n = 0; n < lookups; ++n) {
        std::string mark = Prefix(range(random)) + std::to_string(item(random));
        if (n % 10 == 9) mark = "SALA." + std::to_string(n);
        if (kora::Verify(mark) == kora::SegnaComplete) ++covered;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kora::ReleaseSegna();
    db->CloseRecordset(set);
    db->ShutDown();
    if (covered != lookups - lookups / 10) {
        std::fprintf(stderr, "unexpected answers: %d covered of %ld\n", covered, lookups);
        std::exit(1);
    }
    return seconds * 1e6 / static_cast<double>(lookups);
}

} // namespace

int main() {
    const long large = EnvLong("KORA_BENCH_RANGES", 100000);
    const long lookups = EnvLong("KORA_BENCH_LOOKUPS", 5000);
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("segna_bench_" + std::to_string(getpid()));
    const std::string small = MakeCatalogue(root / "small");
    const std::string big = MakeCatalogue(root / "large");
    Fill(small, 100);
    Fill(big, large);
    // A first pass warms the engine and the file cache for both.
    MicrosPerLookup(small, 100, lookups / 10);
    MicrosPerLookup(big, large, lookups / 10);
    const double smallMicros = MicrosPerLookup(small, 100, lookups);
    const double largeMicros = MicrosPerLookup(big, large, lookups);
    std::printf("Verify on 100 ranges: %.1f us per lookup\n", smallMicros);
    std::printf("Verify on %ld ranges: %.1f us per lookup\n", large, largeMicros);
    std::printf("ratio large/small: %.2f (target <= 2)\n", largeMicros / smallMicros);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return large < 100000 || largeMicros <= 2 * smallMicros ? 0 : 2;
}
