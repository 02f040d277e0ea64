// The catalogue dump 4.0 of the demo catalogue, byte for byte: each file
// is compared with the one kept under tests/maintenance/pinned. How the
// records are read may change; what is written may not, unless on purpose.
// KORA_REPIN=1 writes the kept files again from this build (then review
// the difference before committing it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DemoDumpSupport.h"
#include "maintenance/DbObjCatalogueDump40.h"

namespace kora {
namespace {

// The demo with volumes below the catalogue, holdings and a see-also link
// to the other records of the same year, and its list of changes.
class PinnedDump40Test : public test::DemoDumpTest {
protected:
    std::string Definition(const std::string& text) override {
        std::string edited = test::Edited(test::WithVolumes(text), "/PERSON=DEMO\r\n",
                                          "/PERSON=DEMO\r\nEXPORT330=S\r\n");
        return test::Edited(
            edited, "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,",
            "\t\tCATALOGO/LINKS/L=Stesso anno,SELECT * FROM CATALOGO WHERE "
            "CATALOGO.ANNO='$ANNO$' AND CATALOGO.UNK<>$UNK$ ORDER BY CATALOGO.UNK#\r\n"
            "\t\tPOSSEDUTO/ISPOSSE/L=Posseduto,");
    }
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        AddTitles({{"Il nome della rosa", "1980"},
                   {"Cuore", "1886"},
                   {"Pinocchio", "1883"},
                   {"I promessi sposi", "1840"},
                   {"Fermo e Lucia", "1840"},
                   {"Storia della colonna infame", "1840"}});
        AddHoldings({3, 1, 1, 4, 6});
        AddVolume("Volume primo", 2);
        AddVolume("Volume secondo", 2);
    }
    std::string Dump(const std::string& name, bool isbd, bool full,
                     std::vector<ProcFilter> filters = {}) {
        DbObj& db = Open();
        ChosenProc() = Procedure(db, m_dir.file(name), std::move(filters));
        ChosenProc().Isbd = isbd ? -1 : 0;
        ChosenProc().Full = full ? -1 : 0;
        SetNextAnswer(mb::IdNo); // no code conversion
        {
            DbObjCatalogueDump40 source(db);
            DbScarica330(source);
        }
        Close();
        return test::ReadBytes(m_dir.file(name));
    }
    void Changed(int unk, const std::string& reason) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        db->Execute("INSERT INTO TBEXPORT (UNK, MOTIVO) VALUES (" + std::to_string(unk) + ", '" +
                    reason + "')");
        db->Close();
    }
    // Compares with the kept file, or keeps this one under KORA_REPIN.
    static void ExpectPinned(const std::string& name, const std::string& bytes) {
        const std::filesystem::path kept =
            std::filesystem::path(KORA_SOURCE_DIR) / "tests/maintenance/pinned" / name;
        const char* repin = std::getenv("KORA_REPIN");
        if (repin && std::string(repin) == "1") {
            std::filesystem::create_directories(kept.parent_path());
            std::ofstream(kept, std::ios::binary) << bytes;
            return;
        }
        ASSERT_TRUE(std::filesystem::exists(kept)) << kept;
        const std::string expected = test::ReadBytes(kept.string());
        if (bytes == expected) return;
        std::size_t at = 0;
        while (at < bytes.size() && at < expected.size() && bytes[at] == expected[at])
            ++at;
        const std::size_t from = at > 80 ? at - 80 : 0;
        ADD_FAILURE() << name << " differs at byte " << at << " (" << bytes.size()
                      << " bytes, kept " << expected.size()
                      << ")\nwritten: " << bytes.substr(from, 200)
                      << "\nkept:    " << expected.substr(from, 200);
    }
};

TEST_F(PinnedDump40Test, TheDemoCatalogueDumpsAsKept) {
    DbObj& db = Open();
    ProcFilter years;
    years.FieldIdx[0] = IndexOf(db, "CATALOGO", "ANNO");
    years.Compare = CompareGreaterEqual;
    years.Value = "1884";
    ProcFilter inventory;
    inventory.FieldIdx[4] = IndexOf(db, "POSSEDUTO", "INV");
    inventory.Compare = CompareDifferent;
    inventory.Value = "INV000003";
    Close();
    struct Case {
        const char* name;
        bool isbd;
        bool full;
        std::vector<ProcFilter> filters;
    };
    const std::vector<Case> cases = {
        {"ISBD.TAG", true, true, {}},
        {"PLAIN.TAG", false, true, {}},
        {"FILTERED.TAG", true, true, {years, inventory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectPinned(c.name, Dump(c.name, c.isbd, c.full, c.filters));
    }
    Changed(2, "M");
    Changed(4, "M");
    Changed(7, "D");
    ExpectPinned("CHANGES.TAG", Dump("CHANGES.TAG", true, false));
}

// The block's values by tag: "00200:x" is the first value of tag 200.
std::map<int, std::vector<std::string>> BlockValues(const std::string& block) {
    std::map<int, std::vector<std::string>> values;
    std::size_t at = 0;
    while (at < block.size()) {
        std::size_t end = block.find("\r\n", at);
        if (end == std::string::npos) end = block.size();
        const std::string line = block.substr(at, end - at);
        if (line.size() > 6 && line[5] == ':')
            values[std::stoi(line.substr(0, 5))].push_back(line.substr(6));
        at = end + 2;
    }
    return values;
}

// The card of a block with its field references read back from the block's
// lines; a reference that names no written value fails the test.
std::string ResolvedCard(const std::string& block) {
    const std::map<int, std::vector<std::string>> values = BlockValues(block);
    const auto card = values.find(1002);
    if (card == values.end()) return {};
    const std::string& text = card->second.front();
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('\x01', at);
        const std::size_t close =
            open == std::string::npos ? std::string::npos : text.find('\x01', open + 1);
        if (close == std::string::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        const std::string reference = text.substr(open + 1, close - open - 1);
        const std::size_t colon = reference.find(':');
        const int tag = std::stoi(reference.substr(0, colon));
        const std::size_t number = std::stoul(reference.substr(colon + 1));
        const auto written = values.find(tag);
        if (written == values.end() || number < 1 || number > written->second.size())
            ADD_FAILURE() << "the card refers to " << reference << " not written in its block:\n"
                          << block;
        else
            out += written->second[number - 1];
        at = close + 1;
    }
    return out;
}

// The cards refer to the values their blocks write: read back, each record's
// card opens with its title, as the record card window shows it.
TEST_F(PinnedDump40Test, TheDemoCardsReadBackWithTheirTitlesFirst) {
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "whole catalogue" : "list of changes");
        if (!full) Changed(2, "M");
        const std::string dump = Dump(full ? "FULL.TAG" : "LIST.TAG", true, full);
        int cards = 0;
        std::size_t at = 0;
        while (at < dump.size()) {
            std::size_t end = dump.find('\f', at);
            if (end == std::string::npos) end = dump.size();
            const std::string block = dump.substr(at, end - at);
            at = end + 1;
            const std::map<int, std::vector<std::string>> values = BlockValues(block);
            if (!values.count(1002)) continue;
            ++cards;
            ASSERT_TRUE(values.count(200)) << block;
            const std::string indent = "\x1bs\x1bs\x1bs\x1bs\x1bs";
            EXPECT_EQ(ResolvedCard(block).rfind(indent + values.at(200).front() + ".", 0), 0u)
                << ResolvedCard(block);
        }
        EXPECT_GT(cards, 0);
    }
}

} // namespace
} // namespace kora
