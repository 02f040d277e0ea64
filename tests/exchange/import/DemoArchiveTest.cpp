// The legacy archive the demo ships (examples/archivio): the writer makes it
// from the books below, so a changed file is caught here. With
// KORA_WRITE_DEMO_ARCHIVE set the test writes the files afresh.
#include "support/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "common/TextUtilities.h"
#include "platform/vb/Strings.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

namespace fs = std::filesystem;

const struct {
    const char* bid;
    const char* author;
    const char* title;
    const char* year;
    const char* publisher;
    const char* place;
    const char* inventory;
    const char* shelf;
} Books[] = {
    {"DEMO000001", "Silone, Ignazio", "Fontamara", "1933", "Mondadori", "Milano", "ARC000001",
     "N 853 SIL"},
    {"DEMO000002", "Svevo, Italo", "Senilita", "1898", "Vram", "Trieste", "ARC000002", "N 853 SVE"},
    {"DEMO000003", "Montale, Eugenio", "Ossi di seppia", "1925", "Gobetti", "Torino", "ARC000003",
     "P 851 MON"},
    {"DEMO000004", "Calvino, Italo", "Marcovaldo", "1963", "Einaudi", "Torino", "ARC000004",
     "N 853 CAL"},
    {"DEMO000005", "Calvino, Italo", "Palomar", "1983", "Einaudi", "Torino", "ARC000005",
     "N 853 CAL"},
    {"DEMO000006", "Deledda, Grazia", "Canne al vento", "1913", "Treves", "Milano", "ARC000006",
     "N 853 DEL"},
    {"DEMO000007", "Ginzburg, Natalia", "Lessico famigliare", "1963", "Einaudi", "Torino",
     "ARC000007", "N 853 GIN"},
};

// The key the record window's lookup seeks: authors, title and year at
// their widths.
std::string LookupKey(const std::string& author, const std::string& title,
                      const std::string& year) {
    return FitLeft(author, 25) + " " + FitLeft(vb::UCase(title), 40) + " " + FitLeft(year, 4);
}

void WriteDemoArchive(const std::string& base) {
    test::ArchiveWriter w;
    std::map<std::string, std::vector<std::int32_t>> keys;
    std::int32_t n = 0;
    for (const auto& b : Books) {
        test::ArchiveRecord r;
        r.tags = {{1, b.bid},  {17, b.author},     {5, b.title},
                  {3, b.year}, {112, b.publisher}, {111, b.place}};
        n = w.AddRecord(r);
        keys[LookupKey(b.author, b.title, b.year)] = {n};
        w.AddHoldings(b.bid, {b.bid, b.inventory, b.shelf, "DEMO"});
    }
    // The lookup's index pair stands where the loader counts the records:
    // its first value is the number of keys, one per record.
    w.AddIndex(0, 2, keys);
    w.Write(base);
}

// The comparison archive of the merge walk: near-duplicates of the books
// the walk catalogues (the article missing, an accent), one of another
// year and one the catalogue lacks, with holdings and the search keys of
// author (6), title words (1) and year (15); the publication areas give
// publisher and place.
void WriteMergeArchive(const std::string& base) {
    test::ArchiveWriter w;
    w.AddRecord({{{1, "ARC0000001"},
                  {5, "Nome della rosa"},
                  {17, "Eco"},
                  {3, "1980"},
                  {11, "Milano : Bompiani, 1980"}}});
    w.AddRecord({{{1, "ARC0000002"},
                  {5, "I promessi sp\xF2si"},
                  {17, "Manzoni"},
                  {3, "1840"},
                  {11, "Milano : Ferrario, 1840"}}});
    w.AddRecord({{{1, "ARC0000003"}, {5, "Cuore"}, {17, "De Amicis"}, {3, "1900"}}});
    w.AddRecord({{{1, "ARC0000004"}, {5, "Il gattopardo"}, {17, "Tomasi"}, {3, "1958"}}});
    w.SetHoldingsFieldCount(3);
    w.AddHoldings("ARC0000001", {"ARC0000001", "INV000101", "NAR 101 A"});
    w.AddHoldings("ARC0000002", {"ARC0000002", "INV000102", "NAR 102 B"});
    w.AddHoldings("ARC0000003", {"ARC0000003", "INV000103", "NAR 103 C"});
    w.AddIndex(0, 2,
               {{LookupKey("Eco", "Nome della rosa", "1980"), {1}},
                {LookupKey("Manzoni", "I promessi sposi", "1840"), {2}},
                {LookupKey("De Amicis", "Cuore", "1900"), {3}},
                {LookupKey("Tomasi", "Il gattopardo", "1958"), {4}}});
    w.AddIndex(6, 2, {{"DE AMICIS", {3}}, {"ECO", {1}}, {"MANZONI", {2}}, {"TOMASI", {4}}});
    w.AddIndex(1, 2,
               {{"CUORE", {3}},
                {"DELLA", {1}},
                {"GATTOPARDO", {4}},
                {"NOME", {1}},
                {"PROMESSI", {2}},
                {"ROSA", {1}},
                {"SP\xD2SI", {2}}});
    w.AddIndex(15, 2, {{"1840", {2}}, {"1900", {3}}, {"1958", {4}}, {"1980", {1}}});
    w.Write(base);
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The archives kept in the tree, each with the writer that makes it and the
// files it has.
const struct {
    const char* name;
    fs::path kept;
    void (*write)(const std::string&);
    std::vector<const char*> suffixes;
} KeptArchives[] = {
    {"DEMO",
     fs::path(test::ExampleFile("archivio")) / "DEMO",
     WriteDemoArchive,
     {".DBI", ".DBR", ".DBG", ".FLR", "_I.000", "_L.000", "_I.996", "_L.996"}},
    {"FONDO",
     fs::path(KORA_SOURCE_DIR) / "tests/walks/fondo/FONDO",
     WriteMergeArchive,
     {".DBI", ".DBR", ".DBG", ".FLR", "_I.000", "_L.000", "_I.996", "_L.996", "_I.001", "_L.001",
      "_I.006", "_L.006", "_I.015", "_L.015"}},
};

TEST(DemoArchive, TheArchivesKeptInTheTreeAreTheOnesTheWriterMakes) {
    for (const auto& archive : KeptArchives) {
        SCOPED_TRACE(archive.name);
        if (std::getenv("KORA_WRITE_DEMO_ARCHIVE")) {
            fs::create_directories(archive.kept.parent_path());
            archive.write(archive.kept.string());
        }
        test::ScratchDir dir;
        archive.write(dir.file(archive.name));
        for (const char* suffix : archive.suffixes) {
            SCOPED_TRACE(suffix);
            const std::string made = Bytes(dir.file(std::string(archive.name) + suffix));
            ASSERT_FALSE(made.empty());
            EXPECT_EQ(Bytes(archive.kept.string() + suffix), made);
        }
    }
}

} // namespace
} // namespace kora
