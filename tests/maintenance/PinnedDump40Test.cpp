// The catalogue dump 4.0 of the demo catalogue, byte for byte: each file
// is compared with the one kept under tests/maintenance/pinned. How the
// records are read may change; what is written may not, unless on purpose.
// KORA_REPIN=1 writes the kept files again from this build (then review
// the difference before committing it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

} // namespace
} // namespace kora
