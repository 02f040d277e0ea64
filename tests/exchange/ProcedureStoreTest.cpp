// Export procedures stored in the database INI and read back by the export
// dialog: field names for mask indexes, holdings fields in slots 5 and 6.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "common/ErrorConvention.h"
#include "exchange/ProcedureStore.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Error.h"
#include "platform/win/LockRanges.h"
#include "platform/win/Profile.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

// Runs the export kind alone, with a record mask and a holdings mask. Their indexes overlap, so a
// filter can be resolved only by slot and index together: 2 is AUTORE in a record slot and
// COLLOCAZIONE in a holdings slot.
class ExportProceduresTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ini.Path = m_dir.file("DEMO.INI");
        Add(m_record, 1, "TITOLO");
        Add(m_record, 2, "AUTORE");
        Add(m_holdings, 1, "INV");
        Add(m_holdings, 2, "COLLOCAZIONE");
    }
    static void Add(MaskCollection& fields, std::int16_t index, const std::string& name) {
        auto f = std::make_shared<MaskField>();
        f->Fieldname = name;
        // Filters refer to fields by this number in memory and by name in the file, so a save and
        // a load translate between the two.
        f->Index = index;
        fields.Add(f, vb::Variant(name));
    }
    static ProcParms Proc(const std::string& name, const std::string& archive) {
        ProcParms p;
        p.Name = name;
        p.ArchiveFile = archive;
        p.Full = -1;
        return p;
    }
    std::vector<ProcParms> Load() { return LoadExportProcedures(m_record, &m_holdings, m_ini); }
    test::ScratchDir m_dir;
    IniProfile m_ini;
    MaskCollection m_record;
    MaskCollection m_holdings;
};

TEST_F(ExportProceduresTest, ProceduresAndTheirFiltersReadBackUnchanged) {
    std::vector<ProcParms> list = {Proc("Tutto", "C:\\DUMP\\TUTT.DAT"),
                                   Proc("Manzoni", "MANZ.TAG")};
    // Slots left alone stay 0 and are stored as empty names between the commas.
    ProcFilter row;
    row.FieldIdx[1] = 2;
    row.FieldIdx[4] = 2;
    row.Compare = CompareGreaterEqual;
    // The value holds the row's own separator and quote character. It reads back whole only if the
    // reader takes everything between the first and the last quote.
    row.Value = "  Manzoni, \"Alessandro\"*";
    list[1].Filters = {row};
    list[1].NoPosse = -1;
    list[1].Isbd = -1;
    SaveExportProcedures(list, m_record, &m_holdings, m_ini);
    // The save has filled in the key, numbered by position, so the second procedure gets 2.
    EXPECT_EQ(list[1].Key, "ExportProc2");
    // The row's stored form names the fields.
    const std::string stored = ReadIni("ExportProc2 Filters", "Flt1", "", m_ini);
    // Six field slots come first, then 3 for the comparison, another number, and the quoted value.
    // Cutting at a NUL is harmless when there is none: find returns npos and substr takes the
    // whole text.
    EXPECT_EQ(stored.substr(0, stored.find('\0')),
              ",AUTORE,,,COLLOCAZIONE,,3,0,\"  Manzoni, \"Alessandro\"*\"");

    std::vector<ProcParms> read = Load();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Name, "Tutto");
    EXPECT_EQ(read[0].Key, "ExportProc1");
    EXPECT_EQ(read[0].ArchiveFile, "C:\\DUMP\\TUTT.DAT");
    EXPECT_EQ(read[0].Full, -1);
    EXPECT_TRUE(read[0].Filters.empty());
    EXPECT_EQ(read[1].NoPosse, -1);
    EXPECT_EQ(read[1].Isbd, -1);
    ASSERT_EQ(read[1].Filters.size(), 1u);
    EXPECT_EQ(read[1].Filters[0].FieldIdx, row.FieldIdx);
    EXPECT_EQ(read[1].Filters[0].Compare, CompareGreaterEqual);
    EXPECT_EQ(read[1].Filters[0].Value, row.Value);

    // Deleting the first: the second takes key 1, the old key 2 stays empty.
    read.erase(read.begin());
    // The procedure had one row under its old key; without it, the reload must find none under the
    // new key.
    read[0].Filters.clear();
    SaveExportProcedures(read, m_record, &m_holdings, m_ini);
    read = Load();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Name, "Manzoni");
    EXPECT_EQ(read[0].Key, "ExportProc1");
    EXPECT_TRUE(read[0].Filters.empty());
}

TEST_F(ExportProceduresTest,
       ASaveThatCannotBeWrittenLosesNothingAndAnUnwritableValueWaitsForNothing) {
    std::vector<ProcParms> saved = {Proc("Tutto", "TUTT.DAT"), Proc("Manzoni", "MANZ.TAG")};
    SaveExportProcedures(saved, m_record, &m_holdings, m_ini);
    vb::ManualClock clock;
    vb::ScopedClock useClock(clock);
    // Gets its own copy of the list, since a save changes the keys in it. A result of 0 stands for
    // a save without error.
    auto errorOf = [&](std::vector<ProcParms> list) {
        try {
            SaveExportProcedures(list, m_record, &m_holdings, m_ini);
        } catch (const vb::Error& e) {
            ErrClear(true);
            return e.Number();
        }
        return 0;
    };

    // A name the file cannot hold on one line is refused at once.
    EXPECT_EQ(errorOf({Proc("Nuova", "N.DAT"), Proc("Due\r\nrighe", "X.DAT")}), 32010);
    // Nothing was slept on the manual clock, so a value that cannot be stored is found before the
    // retries for a busy file begin.
    EXPECT_EQ(clock.Slept(), 0u) << "no wait for a busy file";

    // A file another writer holds: after the 3 s of tries, nothing was written.
    const int held = ::open(win::ProfileFilePath(m_ini.Path.c_str()).c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    // Zero initialisation is required here, as F_OFD_SETLK fails when l_pid is not 0. This kind of
    // lock is tied to the open file description and therefore works against a save in the same
    // process, which a lock owned by the process would not.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = win::locks::kIniWriter;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(errorOf({Proc("Nuova", "N.DAT")}), 32010);
    // The retries have to use up the full three seconds before giving up with the same number as
    // above, 32010.
    EXPECT_GE(clock.Slept(), 3000u);
    ::close(held);

    // Reads after the descriptor is closed and the lock with it. Neither refused list may have
    // replaced a name or an archive.
    std::vector<ProcParms> read = Load();
    ASSERT_EQ(read.size(), 2u) << "the list as it was";
    EXPECT_EQ(read[0].Name, "Tutto");
    EXPECT_EQ(read[1].Name, "Manzoni");
    EXPECT_EQ(read[1].ArchiveFile, "MANZ.TAG");
}

TEST_F(ExportProceduresTest, AFilterOnAFieldTheMaskLacksFailsTheLoad) {
    WriteIni("ExportParms", "ExportProc1", vb::Variant("Buona"), m_ini);
    WriteIni("ExportParms", "ExportProc2", vb::Variant("Guasta"), m_ini);
    WriteIni("ExportProc2 Filters", "Flt1", vb::Variant("EDITORE,,,,,,2,0,\"X\""), m_ini);
    std::vector<ProcParms> loaded;
    // Loading stops at the procedure whose field is unknown. Those read before it are already in
    // the caller's vector, which is why Buona can still be checked.
    EXPECT_THROW(LoadExportProcedures(m_record, &m_holdings, m_ini, &loaded), vb::Error);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Name, "Buona");
}

TEST_F(ExportProceduresTest, ANumberOutOfRangeFailsTheLoadOfItsProcedure) {
    // Each value goes into the second procedure and breaks a different number: two flags, the
    // comparison and the number after it. -40000 and 99999 lie outside -32768 to 32767, so a
    // silent conversion to 16 bits would give a wrong but plausible setting.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } const cases[] = {
        {"ExportProc2 Files", "NOFLT", "55555555555555555555"},
        {"ExportProc2 Files", "ISBD", "-40000"},
        {"ExportProc2 Filters", "Flt1", "TITOLO,,,,,,99999,0,\"X\""},
        {"ExportProc2 Filters", "Flt1", "TITOLO,,,,,,2,1e30,\"X\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // The cases share one path, so the file is removed to keep one bad number from failing the
        // next case.
        std::remove(m_ini.Path.c_str());
        WriteIni("ExportParms", "ExportProc1", vb::Variant("Buona"), m_ini);
        WriteIni("ExportProc1 Files", "NOFLT", vb::Variant("-1"), m_ini);
        WriteIni("ExportParms", "ExportProc2", vb::Variant("Guasta"), m_ini);
        WriteIni(c.section, c.key, vb::Variant(c.value), m_ini);
        std::vector<ProcParms> loaded;
        try {
            // If this returns, the next line reports the failure; without it a load that accepts
            // the number would pass the try block unnoticed.
            LoadExportProcedures(m_record, &m_holdings, m_ini, &loaded);
            ADD_FAILURE() << "loaded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 6);
        }
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].Name, "Buona");
        // Read from ExportProc1 Files, which shows that the first procedure was complete before
        // the second one failed.
        EXPECT_EQ(loaded[0].NoFilter, -1);
    }
}

} // namespace
} // namespace kora

namespace kora {
namespace {

// The three kinds over one INI: long lists, keys the program does not
// know, and merge procedures of other tables.
class ProcedureKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_ini.Path = m_dir.file("DEMO.INI");
        // Only the first pair spells out its type; the others are bare braces that take it from
        // there.
        for (auto [i, n] :
             {std::pair<std::int16_t, const char*>{1, "TITOLO"}, {2, "AUTORE"}, {3, "ANNO"}}) {
            auto f = std::make_shared<MaskField>();
            f->Fieldname = n;
            f->Index = i;
            m_mask.Add(f, vb::Variant(std::string(n)));
        }
    }
    // Passes a pointer to m_mask, so the result must not outlive the fixture. There is no holdings
    // mask, and the table name tells a merge load which procedures are its own.
    ProcDictionary Dictionary(const std::string& table = "LIBRI_MAIN") {
        return {&m_mask, nullptr, table};
    }
    std::string Raw(const std::string& section, const std::string& key) {
        return win::ProfileString(section, key, "<none>", m_ini.Path);
    }
    test::ScratchDir m_dir;
    IniProfile m_ini;
    MaskCollection m_mask;
};

TEST_F(ProcedureKindsTest, ListsBeyondAnyBufferReadBackWholeAndUnknownKeysSurviveASave) {
    // Forty import procedures of long filter rows: far more than 8192 characters.
    std::vector<ProcParms> list;
    // The filter values alone come to 40 x 3 x 125 = 15000 characters, each being 120 letters and
    // the five of the tail.
    for (int i = 1; i <= 40; ++i) {
        ProcParms p = DefaultProcedure(ProcKind::Import);
        p.Name = "Procedura " + std::to_string(i);
        p.ArchiveFile = "/archivi/ARCH" + std::to_string(i) + ".DBR";
        p.Fields = {2, 3};
        for (int r = 0; r < 3; ++r) {
            ProcFilter row;
            row.FieldIdx[0] = 1;
            // Every value ends in a quote, so the stored row ends in two, and just the outer one
            // may be removed.
            row.Value = std::string(120, static_cast<char>('A' + r)) + ", \"x\"";
            p.Filters.push_back(row);
        }
        list.push_back(p);
    }
    SaveProcedures(ProcKind::Import, list, Dictionary(), m_ini);
    // Keys of other programs in the sections of a procedure and in its rows.
    WriteIni("ImportProc40 Files", "LOADERNOTE", vb::Variant("ultimo carico 12/03"), m_ini);
    // Sits among the filter rows without being one: the load must skip it and the save must keep
    // it.
    WriteIni("ImportProc40 Filters", "Commento", vb::Variant("\"non toccare\""), m_ini);
    // Guards the test itself: a smaller file would not show that long lists are read whole.
    ASSERT_GT(std::filesystem::file_size(win::ProfileFilePath(m_ini.Path.c_str())), 16000u);

    std::vector<ProcParms> read = LoadProcedures(ProcKind::Import, Dictionary(), m_ini);
    ASSERT_EQ(read.size(), 40u);
    EXPECT_EQ(read[39].Name, "Procedura 40");
    EXPECT_EQ(read[39].ArchiveFile, "/archivi/ARCH40.DBR");
    ASSERT_EQ(read[39].Filters.size(), 3u);
    // The third row of the last procedure is the one a cut-off read would lose first.
    EXPECT_EQ(read[39].Filters[2].Value, list[39].Filters[2].Value);
    EXPECT_EQ(read[39].Fields, (std::vector<std::int16_t>{2, 3}));

    // Dropping the first moves every other up a key; what the program does
    // not know travels with its procedure.
    read.erase(read.begin());
    // Procedure 40 moves to key 39 with two rows, where procedure 39 had three. A leftover Flt3 of
    // the old owner would show up as a third row.
    read[38].Filters.pop_back();
    SaveProcedures(ProcKind::Import, read, Dictionary(), m_ini);
    // The note was written under ImportProc40 and has followed its procedure to the new key.
    EXPECT_EQ(Raw("ImportProc39 Files", "LOADERNOTE"), "ultimo carico 12/03");
    // Comes back without the quotes it was written with, since reading a profile value strips a
    // pair that encloses all of it.
    EXPECT_EQ(Raw("ImportProc39 Filters", "Commento"), "non toccare");
    // The vacated key still exists with an empty value, and the load after this must not count it
    // as a procedure.
    EXPECT_EQ(Raw("ImportParms", "ImportProc40"), "");
    std::vector<ProcParms> again = LoadProcedures(ProcKind::Import, Dictionary(), m_ini);
    ASSERT_EQ(again.size(), 39u);
    EXPECT_EQ(again[0].Name, "Procedura 2");
    EXPECT_EQ(again[38].Name, "Procedura 40");
    EXPECT_EQ(again[38].Filters.size(), 2u);
}

TEST_F(ProcedureKindsTest, MergeProceduresOfOtherTablesAreKeptAsStored) {
    // Another table's procedure names a field this mask lacks.
    WriteIni("MergeParms", "Merge-PERIODICI_MAIN1", vb::Variant("Periodici"), m_ini);
    WriteIni("Merge-PERIODICI_MAIN1 Files", "TABLENAME", vb::Variant("PERIODICI_MAIN"), m_ini);
    // Present but empty, unlike the LIBRI_MAIN procedure below, which has no THRES at all; the two
    // read differently.
    WriteIni("Merge-PERIODICI_MAIN1 Files", "THRES", vb::Variant(""), m_ini);
    WriteIni("Merge-PERIODICI_MAIN1 Filters", "Flt1", vb::Variant("ISSN,,,,,,2,0,\"12*\""), m_ini);
    WriteIni("Merge-PERIODICI_MAIN1 Valids", "Val1", vb::Variant("ISSN,,,,,,10,0,0,0,0,0,0,0,0,0,"),
             m_ini);
    WriteIni("Merge-PERIODICI_MAIN1 Fields", "Fld1", vb::Variant("ISSN"), m_ini);
    // This table's: numbers as indexes, no MODE or THRES.
    WriteIni("MergeParms", "Merge-LIBRI_MAIN2", vb::Variant("Libri"), m_ini);
    WriteIni("Merge-LIBRI_MAIN2 Files", "TABLENAME", vb::Variant("LIBRI_MAIN"), m_ini);
    // The first slot holds the index 2 in place of a name, which the load accepts as well.
    WriteIni("Merge-LIBRI_MAIN2 Filters", "Flt1", vb::Variant("2,,,,,,2,0,\"Manzoni\""), m_ini);
    // After the six slots and four numbers come three pairs of range and percentage: 3 with 100, 6
    // with 75, 6 with 50.
    WriteIni("Merge-LIBRI_MAIN2 Valids", "Val1",
             vb::Variant("TITOLO,,,,,,1,0,1,0,3,100,6,75,6,50,"), m_ini);

    std::vector<ProcParms> read = LoadProcedures(ProcKind::Merge, Dictionary(), m_ini);
    ASSERT_EQ(read.size(), 2u);
    // The table name differs from the dictionary's, so the rows are not matched against this mask.
    // ISSN is missing from it and would otherwise make the load fail.
    EXPECT_FALSE(read[0].Resolved);
    EXPECT_EQ(read[0].Threshold, 0) << "a THRES present but empty reads 0";
    EXPECT_TRUE(read[1].Resolved);
    // Missing keys take defaults: -1 for the mode and 5 for the threshold.
    EXPECT_EQ(read[1].Mode, -1);
    EXPECT_EQ(read[1].Threshold, 5);
    ASSERT_EQ(read[1].Filters.size(), 1u);
    EXPECT_EQ(read[1].Filters[0].FieldIdx[0], 2);
    ASSERT_EQ(read[1].Valids.size(), 1u);
    EXPECT_EQ(read[1].Valids[0].Range, (std::array<std::int16_t, 3>{3, 6, 6}));
    EXPECT_EQ(read[1].Valids[0].Percent, (std::array<std::int16_t, 3>{100, 75, 50}));

    // Both procedures go back in the order read, so numbers 1 and 2 at the end of their keys stay
    // the same.
    SaveProcedures(ProcKind::Merge, read, Dictionary(), m_ini);
    // The quotes survive a raw read because they enclose only the end of the row and not the whole
    // value.
    EXPECT_EQ(Raw("Merge-PERIODICI_MAIN1 Filters", "Flt1"), "ISSN,,,,,,2,0,\"12*\"");
    EXPECT_EQ(Raw("Merge-PERIODICI_MAIN1 Fields", "Fld1"), "ISSN");
    EXPECT_EQ(Raw("Merge-PERIODICI_MAIN1 Valids", "Val1"), "ISSN,,,,,,10,0,0,0,0,0,0,0,0,0,");
    // The index has been turned into the field's name: 2 became AUTORE. From then on the row no
    // longer depends on how the mask is numbered.
    EXPECT_EQ(Raw("Merge-LIBRI_MAIN2 Filters", "Flt1"), "AUTORE,,,,,,2,0,\"Manzoni\"");
    EXPECT_EQ(Raw("Merge-LIBRI_MAIN2 Valids", "Val1"), "TITOLO,,,,,,1,0,1,0,3,100,6,75,6,50,");
    read = LoadProcedures(ProcKind::Merge, Dictionary(), m_ini);
    ASSERT_EQ(read.size(), 2u);
    // An unresolved procedure carries its rows as text, which is what the save wrote back.
    EXPECT_EQ(read[0].StoredFilters, (std::vector<std::string>{"ISSN,,,,,,2,0,\"12*\""}));
}

TEST_F(ProcedureKindsTest, WordRangesThatLeaveACountUncoveredAreRefused) {
    // In both accepted cases the third range repeats the second. A zero range with a zero
    // percentage may come first, as in 0, 5, 5. 3, 2, 0 is refused because it falls, and 2, 4, 6
    // although it rises.
    struct Case {
        std::array<std::int16_t, 3> range, percent;
        const char* message; // empty: accepted
        // Tells which input is at fault: 0 to 2 are the ranges, 3 and up the percentages. In 100,
        // 101, 50 the second percentage is wrong, which gives 3 + 1 = 4.
        int box;
    } const cases[] = {
        {{3, 6, 6}, {100, 75, 50}, "", 0},
        {{0, 5, 5}, {0, 80, 60}, "", 0},
        {{3, 2, 0}, {80, 70, 0}, "Range di parole non valido.", 1},
        {{5, 0, 0}, {0, 0, 0}, "Percentuale non valida.", 3},
        {{0, 0, 0}, {0, 0, 0}, "Dev'essere specificato almeno un intervallo e una percentuale.", 0},
        {{3, 0, 0}, {80, 0, 0}, "Range di parole non valido: ogni", 2},
        {{2, 4, 6}, {90, 80, 50}, "Range di parole non valido: ogni", 1},
        {{3, 6, 6}, {100, 101, 50}, "Percentuale non valida.", 4},
        {{-1, 6, 6}, {100, 75, 50}, "Range di parole non valido.", 0},
    };
    for (const Case& c : cases) {
        ProcValid v;
        v.Words = 1;
        v.Range = c.range;
        v.Percent = c.percent;
        std::optional<RangeProblem> problem = CheckValidRanges(v);
        SCOPED_TRACE(std::to_string(c.range[0]) + "," + std::to_string(c.range[1]) + "," +
                     std::to_string(c.range[2]));
        // An empty message marks a case that must be accepted, so there is no problem to look at
        // further.
        if (!*c.message) {
            // The message is evaluated only when the expectation fails, that is when problem holds
            // a value; on success the empty optional is not touched.
            EXPECT_FALSE(problem) << problem->Message;
            continue;
        }
        ASSERT_TRUE(problem);
        // rfind with position 0 matches only at the start, so the table can give just the
        // beginning. The full stop matters: it separates the plain range message from the one that
        // goes on with a colon.
        EXPECT_EQ(problem->Message.rfind(c.message, 0), 0u) << problem->Message;
        EXPECT_EQ(problem->Box, c.box);
    }
    // Nor does a save store one.
    ProcParms p = DefaultProcedure(ProcKind::Merge, "LIBRI_MAIN");
    p.Name = "Lacune";
    ProcValid gap;
    gap.FieldIdx[0] = 1;
    gap.Words = 1;
    // The same numbers as the refused case 3, 0, 0 with 80, this time inside a whole procedure.
    gap.Range = {3, 0, 0};
    gap.Percent = {80, 0, 0};
    p.Valids = {gap};
    std::vector<ProcParms> list = {p};
    EXPECT_THROW(SaveProcedures(ProcKind::Merge, list, Dictionary(), m_ini), vb::Error);
    ErrClear(true);
    // Not even an empty key was created, so the ranges are checked before the list is written.
    EXPECT_EQ(Raw("MergeParms", "Merge-LIBRI_MAIN1"), "<none>");
}

} // namespace
} // namespace kora
