// The catalogue dump in layout 3.0 over a small catalogue behind the job's
// source seam: table order, identifiers of fathers and owners, tables whose
// names contain one another, and a run killed at its checkpoint and resumed.

#include "maintenance/CatalogueDump30.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/TagBuffers.h"
#include "support/ArchiveWriter.h"

namespace kora {
namespace {

struct Row {
    std::int32_t unk;
    std::int32_t unkLnk;
    std::string title;
};

class FakeCatalogue : public CatalogueDumpSource {
public:
    FakeCatalogue() {
        // The child table's name is part of the main table's name.
        m_plan = {{"LIBRIANTICHI", "LIB", false, 2, 1},
                  {"LIBRI", "LIB", false, 0, 0},
                  {"POSSEDUTO", "POS", true, 0, 0}};
        for (int i = 1; i <= 6; ++i)
            m_rows[0].push_back({i * 10, 0, "Opera " + std::to_string(i)});
        for (int i = 1; i <= 5; ++i)
            m_rows[1].push_back({i, 10 * i, "Volume " + std::to_string(i)});
        for (int i = 1; i <= 4; ++i)
            m_rows[2].push_back({100 + i, 10 * i, ""});
        m_position = {{0, 0}, {1, 0}, {2, 0}};
    }
    std::string destination;
    std::int32_t failAt = -1; // BuildIsbd of this main-table UNK fails

    const std::vector<DumpPlanEntry>& Plan() override { return m_plan; }
    std::string ProcedureKey() override { return "PROC1"; }
    std::string ArchiveFile() override { return destination; }
    std::int64_t RecordCount(int e) override { return static_cast<std::int64_t>(m_rows[e].size()); }
    void MoveFirst(int e) override { m_position[e] = 0; }
    bool SeekAtLeast(int e, std::int32_t unk) override {
        for (std::size_t i = 0; i < m_rows[e].size(); ++i)
            if (m_rows[e][i].unk >= unk) {
                m_position[e] = i;
                return true;
            }
        m_position[e] = m_rows[e].size();
        return false;
    }
    bool AtEnd(int e) override { return m_position[e] >= m_rows[e].size(); }
    void MoveNext(int e) override { ++m_position[e]; }
    std::int32_t Unk(int e) override { return Current(e).unk; }
    std::int32_t UnkLnk(int e) override { return Current(e).unkLnk; }
    std::string TableLnk(int) override { return {}; }
    std::string LoadRecord(int e) override { return std::to_string(m_rows[e].size()); }
    bool PassesFilters(int e) override { return !(e == 1 && Current(e).unk == 3); }
    bool BuildIsbd(int e, const std::string& id) override {
        if (e == 0 && Current(e).unk == failAt) return false;
        RecordTags().Reset(98);
        SetTag("1", "ignored " + id);
        SetTag("5", Current(e).title + "\r\nseguito");
        SetTag("60", "composto");
        SetTag("7", "proprio");
        return true;
    }
    bool HoldingsLine(int e, const std::string& owner, std::string& line) override {
        line = "\"" + owner + "\",\"INV" + std::to_string(Current(e).unk) + "\"";
        return true;
    }
    std::string FieldDefault(int, const std::string& name) override {
        return name == "TIT_PAR" ? "Parte" : "1";
    }

private:
    const Row& Current(int e) { return m_rows[e].at(m_position[e]); }
    std::vector<DumpPlanEntry> m_plan;
    std::map<int, std::vector<Row>> m_rows;
    std::map<int, std::size_t> m_position;
};

class StopConsole : public JobConsole {
public:
    int stopAtCall = 0;
    int calls = 0;
    bool kill = false;
    void OnStep(std::int64_t) override {
        if (++calls == stopAtCall) {
            JobRunning = false;
            SetNextAnswer(mb::IdYes);
        }
    }
    void OnCheckpoint(const std::string&) override {
        if (kill) ::raise(SIGKILL);
    }
};

class CatalogueDump30Test : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = DbIni();
        DbIni().Path = m_dir.file("DEMO.INI");
        ClearNextAnswers();
        ErrClear(true);
    }
    void TearDown() override {
        JobConsoleHook().Reset();
        ClearNextAnswers();
        DbIni() = m_saved;
    }
    std::string Files(const std::string& name) {
        return test::ReadBytes(m_dir.file(name + ".DAT")) + "|" +
               test::ReadBytes(m_dir.file(name + ".NRE"));
    }
    std::string Ini(const std::string& key) {
        std::string value = ReadIni("EXPORT", key, std::string(), DbIni());
        return value.substr(0, value.find('\0'));
    }
    test::ScratchDir m_dir;
    IniProfile m_saved;
};

TEST_F(CatalogueDump30Test, TablesInPlanOrderWithFatherAndOwnerIdentifiers) {
    FakeCatalogue source;
    source.destination = m_dir.file("FULL.DAT");
    DbScarica30(source);
    std::string dat = test::ReadBytes(m_dir.file("FULL.DAT"));
    std::string nre = test::ReadBytes(m_dir.file("FULL.NRE"));
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'),
              98 * (6 + 4)); // one child fails the filters
    // A main-table record: its identifier, the composed line 60 and 7, the author type default.
    std::size_t top = dat.find("LIB0000010\r\n");
    ASSERT_NE(top, std::string::npos);
    EXPECT_NE(dat.find("LIB0000010\r\n\r\n\r\n\r\nOpera 1seguito\r\n\r\nproprio\r\n"),
              std::string::npos);
    // A child: line 60 names its father, line 7 the default of TIT_PAR.
    std::size_t child = dat.find("LIB0000001\r\n");
    ASSERT_NE(child, std::string::npos);
    EXPECT_GT(child, dat.find("LIB0000060\r\n")) << "fathers' tables first";
    std::string record = dat.substr(child, dat.find("LIB0000002\r\n") - child);
    EXPECT_NE(record.find("\r\nParte\r\n"), std::string::npos);
    EXPECT_NE(record.find("\r\nLIB0000010\r\n"), std::string::npos);
    EXPECT_EQ(dat.find("LIB0000003\r\n"), std::string::npos);
    EXPECT_EQ(nre.substr(0, 23), "\"LIB0000010\",\"INV101\"\r\n");
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_TRUE(NameListHas("#LIBRIANTICHI##POSSEDUTO#", "POSSEDUTO"));
    EXPECT_FALSE(NameListHas("#LIBRIANTICHI#", "LIBRI"));
    EXPECT_TRUE(NameListHas("LIBRI#POSSEDUTO#", "LIBRI")); // the older form
    EXPECT_EQ(MakeRecordId(42, "KOR"), "KOR0000042");
}

TEST_F(CatalogueDump30Test, KilledAtCheckpointsAndResumedGivesTheSameFiles) {
    FakeCatalogue reference;
    reference.destination = m_dir.file("FULL.DAT");
    DbScarica30(reference);
    const std::string full = Files("FULL");
    // Stops in the main table, in the child table whose name is part of the
    // main table's, and in the holdings table.
    for (int stopAt : {2, 8, 10, 14}) {
        SCOPED_TRACE(stopAt);
        WriteIni("EXPORT", "INTERRUPTED", 0, DbIni());
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            StopConsole console;
            console.stopAtCall = stopAt;
            console.kill = true;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            FakeCatalogue source;
            source.destination = m_dir.file("PART.DAT");
            SetNextAnswer(mb::IdYes); // replace an existing dump
            try {
                DbScarica30(source);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        test::WriteBytes(m_dir.file("PART.DAT"),
                         test::ReadBytes(m_dir.file("PART.DAT")) + "LIB00000");
        FakeCatalogue source;
        source.destination = m_dir.file("PART.DAT");
        SetNextAnswer(mb::IdYes); // resume
        DbScarica30(source);
        EXPECT_TRUE(Files("PART") == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

TEST_F(CatalogueDump30Test, AFailedCompositionCheckpointsAndAnotherProcedureKeepsIt) {
    FakeCatalogue failing;
    failing.destination = m_dir.file("FAIL.DAT");
    failing.failAt = 40;
    DbScarica30(failing);
    EXPECT_EQ(Ini("INTERRUPTED"), "-1");
    EXPECT_EQ(Ini("LASTREC"), "40");
    EXPECT_EQ(Ini("PROCID"), "PROC1");
    // Another procedure, No to starting afresh: the checkpoint stays.
    WriteIni("EXPORT", "PROCID", "ALTRA", DbIni());
    SetNextAnswer(mb::IdNo);
    FakeCatalogue other;
    other.destination = m_dir.file("FAIL.DAT");
    DbScarica30(other);
    EXPECT_EQ(Ini("INTERRUPTED"), "-1");
    WriteIni("EXPORT", "PROCID", "proc1  ", DbIni()); // case and trailing blanks ignored
    SetNextAnswer(mb::IdYes);
    FakeCatalogue fixed;
    fixed.destination = m_dir.file("FAIL.DAT");
    DbScarica30(fixed);
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    FakeCatalogue reference;
    reference.destination = m_dir.file("FULL.DAT");
    DbScarica30(reference);
    EXPECT_TRUE(Files("FAIL") == Files("FULL"));
}

} // namespace
} // namespace kora
