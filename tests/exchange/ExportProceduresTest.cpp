// Export procedures stored in the database INI and read back by the export
// dialog: field names for mask indexes, holdings fields in slots 5 and 6.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "common/ErrorConvention.h"
#include "exchange/ExportProcedures.h"
#include "platform/vb/Clock.h"
#include "platform/vb/Error.h"
#include "platform/win/LockRanges.h"
#include "platform/win/Profile.h"
#include "support/ScratchDir.h"

namespace kora {
namespace {

// Gives each test an INI in a scratch directory and two small masks. Both number their fields 1
// and 2, so an index alone is ambiguous: the slot it stands in decides which mask it refers to.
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
        f->Index = index;
        fields.Add(f, vb::Variant(name));
    }
    static ProcParms Proc(const std::string& name, const std::string& archive) {
        ProcParms p;
        p.Name = name;
        p.ArchiveFile = archive;
        // -1 is the Visual Basic True, and the tests expect exactly this value back.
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
    ProcFilter row;
    // Both slots hold 2, yet the second one means AUTORE of the record and the fifth COLLOCAZIONE
    // of the holdings.
    row.FieldIdx[1] = 2;
    row.FieldIdx[4] = 2;
    row.Compare = CompareGreaterEqual;
    // Leading blanks, a comma and inner quotes test the reader: the quotes are stored unescaped,
    // so only the outermost pair may be stripped.
    row.Value = "  Manzoni, \"Alessandro\"*";
    list[1].Filters = {row};
    list[1].NoPosse = -1;
    list[1].Isbd = -1;
    SaveExportProcedures(list, m_record, &m_holdings, m_ini);
    // Saving writes the assigned key back into the caller's list; its number is the position
    // counted from 1.
    EXPECT_EQ(list[1].Key, "ExportProc2");
    // The row's stored form names the fields.
    const std::string stored = ReadIni("ExportProc2 Filters", "Flt1", "", m_ini);
    // Compares the text up to the first NUL, or all of it when there is none, because find then
    // returns npos.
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
    // Saved without rows, so the reload shows that a removed filter does not come back.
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
    // Takes the list by value because a save writes keys into it. Returns the error number, or 0
    // when the save went through.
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
    // Slept adds up the waits on the substituted clock, so 0 means the refusal came before any
    // retry. The bad name is second in the list, and the load at the end shows that the first one
    // was not written either.
    EXPECT_EQ(clock.Slept(), 0u) << "no wait for a busy file";

    // A file another writer holds: after the 3 s of tries, nothing was written.
    const int held = ::open(win::ProfileFilePath(m_ini.Path.c_str()).c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    // The empty braces matter: an open-file-description lock requires l_pid to be 0. Such a lock
    // belongs to this open file and not to the process, so it can block the save below; an
    // ordinary F_SETLK lock does not conflict within its own process.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = win::locks::kIniWriter;
    lock.l_len = 1;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
    EXPECT_EQ(errorOf({Proc("Nuova", "N.DAT")}), 32010);
    EXPECT_GE(clock.Slept(), 3000u);
    ::close(held);

    // Closing the descriptor has released the lock. After two failed saves the file still holds
    // the first list.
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
    // The last argument is filled as procedures are read, so Buona outlives the exception raised
    // for the second one, whose EDITORE is not in m_record.
    EXPECT_THROW(LoadExportProcedures(m_record, &m_holdings, m_ini, &loaded), vb::Error);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].Name, "Buona");
}

TEST_F(ExportProceduresTest, ANumberOutOfRangeFailsTheLoadOfItsProcedure) {
    // Numbers that do not fit must fail instead of being cut down: -40000 is below the 16-bit
    // minimum of -32768, 99999 above the maximum of 32767, and the twenty-digit value exceeds even
    // 64 bits. Error 6 is the Visual Basic overflow.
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
        // Starts from no file, or the bad value of the previous case would still be there.
        std::remove(m_ini.Path.c_str());
        WriteIni("ExportParms", "ExportProc1", vb::Variant("Buona"), m_ini);
        WriteIni("ExportProc1 Files", "NOFLT", vb::Variant("-1"), m_ini);
        WriteIni("ExportParms", "ExportProc2", vb::Variant("Guasta"), m_ini);
        WriteIni(c.section, c.key, vb::Variant(c.value), m_ini);
        std::vector<ProcParms> loaded;
        try {
            LoadExportProcedures(m_record, &m_holdings, m_ini, &loaded);
            ADD_FAILURE() << "loaded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number(), 6);
        }
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].Name, "Buona");
        // The flag comes from the procedure's own Files section, so the good procedure arrived
        // with its settings and not just its name.
        EXPECT_EQ(loaded[0].NoFilter, -1);
    }
}

} // namespace
} // namespace kora
