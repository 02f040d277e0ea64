// Timing program for the merge's matching, ratios measured in one run:
//   10^4 incoming records against an archive of N: within 12 x the time of
//   10^3 incoming (linear in the incoming count)
//   the time per incoming record against an archive of N within 2 x that
//   against N/10 (the bitmap index, not a scan)
// Each incoming record is sought by author (whole key) and title words;
// every key is filed under a few dozen records at both sizes, so that the
// figures show the index and the sets, not how common the words are.
// Built by CI, run by hand: build/bin/merge_bench [N] (default 100000).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/Neighbours.h"
#include "common/WordSplit.h"
#include "exchange/merge/MergeMatch.h"
#include "support/ArchiveWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Author(int i) {
    return "AUTORE" + std::to_string(i / 20) + ", NOME";
}
std::string Title(int i) {
    return "Titolo" + std::to_string(i) + " parola" + std::to_string(i / 20) + " storia" +
           std::to_string(i / 50);
}

void MakeArchive(const std::string& base, int records) {
    kora::test::ArchiveWriter writer;
    std::map<std::string, std::vector<std::int32_t>> authors;
    std::map<std::string, std::vector<std::int32_t>> words;
    for (int r = 1; r <= records; ++r) {
        writer.AddRecord({{{1, "CAT" + std::to_string(r)}, {5, Title(r)}, {17, Author(r)}}});
        authors[Author(r)].push_back(r);
        words["TITOLO" + std::to_string(r)].push_back(r);
        words["PAROLA" + std::to_string(r / 20)].push_back(r);
        words["STORIA" + std::to_string(r / 50)].push_back(r);
    }
    writer.AddIndex(17, 2, authors);
    writer.AddIndex(5, 2, words);
    writer.Write(base);
}

kora::MaskCollection Record() {
    kora::MaskCollection mask;
    const char* names[] = {"AUT", "TIT"};
    for (int i = 0; i < 2; ++i) {
        auto field = std::make_shared<kora::MaskField>();
        field->Fieldname = names[i];
        field->Index = static_cast<std::int16_t>(i + 1);
        mask.Add(field, vb::Variant(std::string(names[i])));
    }
    return mask;
}

double Match(const std::string& base, int incoming, int archiveSize) {
    kora::ProcParms procedure;
    procedure.ArchiveFile = base;
    kora::ProcValid author;
    author.IndexNo = 17;
    author.FieldIdx[0] = 1;
    kora::ProcValid title;
    title.IndexNo = 5;
    title.FieldIdx[0] = 2;
    title.Words = 1;
    title.Range = {3, 6, 6};
    title.Percent = {100, 75, 50};
    procedure.Valids = {author, title};
    kora::MergeArchive archive;
    kora::OpenMergeArchive(procedure, false, archive);
    kora::MaskCollection record = Record();
    long found = 0;
    const auto start = Clock::now();
    for (int i = 0; i < incoming; ++i) {
        // Spread over the archive; every other one has no duplicate.
        const int r = 1 + static_cast<int>((static_cast<long long>(i) * 7919) % archiveSize);
        record.Item(1)->FieldValue = vb::Variant(Author(r));
        record.Item(2)->FieldValue =
            vb::Variant(i % 2 == 0 ? Title(r) : "Altro" + std::to_string(i) + " testo");
        kora::bitidx::HeldSet candidates;
        found += kora::FindCandidates(procedure, record, archive, candidates) > 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("  %d incoming against %d: %.3f s (%ld with candidates)\n", incoming, archiveSize,
                seconds, found);
    // Half the incoming records have a duplicate: a match that finds none
    // measured nothing.
    if (found < incoming / 2) {
        std::fprintf(stderr, "only %ld of %d incoming records found their duplicate\n", found,
                     incoming);
        std::exit(1);
    }
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    const auto dir =
        std::filesystem::temp_directory_path() / ("merge_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream((dir / "STOPWORD.LST").string(), std::ios::binary) << "IL\r\nLA\r\n";
    std::ofstream((dir / "ENDWORD.LST").string(), std::ios::binary) << "32\r\n44\r\n";
    kora::SetDbPath((dir / "DEMO.MDB").string());
    kora::ResetWordLists();
    const std::string big = (dir / "BIG").string();
    const std::string small = (dir / "SMALL").string();
    MakeArchive(big, n);
    MakeArchive(small, n / 10);
    // The median of five runs each: the machine is shared.
    auto best = [](auto run) {
        std::vector<double> times;
        for (int i = 0; i < 5; ++i)
            times.push_back(run());
        std::sort(times.begin(), times.end());
        return times[2];
    };
    const double large = best([&] { return Match(big, 10000, n); });
    const double few = best([&] { return Match(big, 1000, n); });
    const double smaller = best([&] { return Match(small, 10000, n / 10); });
    std::printf("incoming 10^4 / 10^3 against %d: %.2f x (target within 12 x)\n", n, large / few);
    std::printf("per record against %d / against %d: %.2f x (target within 2 x)\n", n, n / 10,
                large / smaller);
    std::filesystem::remove_all(dir);
    return 0;
}
