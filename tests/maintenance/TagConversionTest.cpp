// The conversion of a 3.0 dump into layout 4.0: family order, holdings,
// records without their father, and runs killed at a checkpoint of each
// phase that resume to the same file as a run without interruption.

#include "maintenance/TagConversion.h"
#include "maintenance/KillConsoles.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/FileAccess.h"
#include "common/IniProfile.h"
#include "common/StringUtilities.h"
#include "maintenance/JobFrame.h"
#include "maintenance/formats/Dump30.h"
#include "support/ArchiveWriter.h"
#include "support/ScopedEnv.h"

namespace kora {
namespace {

using KillingConsole = test::KillAtCheckpoint;

// A tag that is not listed gives an empty text, so a record names only the tags it fills. If a tag
// were listed twice, the first pair would win.
std::string Record(std::initializer_list<std::pair<int, std::string>> tags) {
    return FormatDatRecord([&](int line) {
        for (const auto& [tag, text] : tags)
            if (tag == line) return text;
        return std::string();
    });
}

class TagConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // DbIni() hands out one shared profile, so the whole profile is kept here and put back in
        // TearDown. In between, the settings the job reads and writes stay in the scratch
        // directory.
        m_saved = DbIni();
        DbIni().Path = m_dir.file("DEMO.INI");
        TakeDialogResult(); // what an earlier test's job left untaken
        // The child comes before its father; CAT0000009 has no father in the dump.
        std::string dat = Record({{1, "CAT0000002"}, {5, "Volume primo"}, {60, "CAT0000001"}}) +
                          Record({{1, "CAT0000001"},
                                  {5, "Opera : in due volumi / Rossi"},
                                  {17, "Rossi, Mario"},
                                  {11, "Milano : Einaudi, 1950"},
                                  {3, "1950"},
                                  {15, "Prima nota"}}) +
                          Record({{1, "CAT0000003"}, {5, "Citt\xe0 nuova"}, {13, "Collana ; 4"}}) +
                          Record({{1, "CAT0000009"}, {5, "Orfano"}, {60, "CAT0000099"}}) +
                          Record({{1, "CAT0000004"}, {5, "Nipote"}, {60, "CAT0000002"}});
        // Eleven more records without a father, CAT0000010 to CAT0000020. With the five above they
        // make 16 records in the dump.
        for (int n = 10; n <= 20; ++n)
            dat +=
                Record({{1, "CAT00000" + std::to_string(n)}, {5, "Titolo " + std::to_string(n)}});
        test::WriteBytes(m_dir.file("DUMP.DAT"), dat);
        // The two lines of CAT0000001 have a line of CAT0000003 between them, so the conversion
        // cannot count on the holdings of one record standing together. Three lines here and
        // eleven below make 14.
        std::string nre = FormatNreLine({"CAT0000001", "BIB0001", "MAG 12.3 A", "BIB", "1"}) +
                          FormatNreLine({"CAT0000003", "BIB0003", "S", "BIB"}) +
                          FormatNreLine({"CAT0000001", "BIB0002", "MAG 12.4", "BIB"});
        for (int n = 10; n <= 20; ++n)
            nre += FormatNreLine({"CAT00000" + std::to_string(n), "INV" + std::to_string(n)});
        test::WriteBytes(m_dir.file("DUMP.NRE"), nre);
        ClearNextAnswers();
        ErrClear(true);
    }
    void TearDown() override {
        JobConsoleHook().Reset();
        DbIni() = m_saved;
    }
    // Sets up a fresh run: INTERRUPTED at 0 means there is nothing to resume. To resume a killed
    // run, call DbDat2Tag without calling this again, because it would wipe the -1 that the killed
    // run left.
    void Names(const std::string& target) {
        WriteIni("DAT2TAG", "DATNAME", m_dir.file("DUMP.DAT"), DbIni());
        WriteIni("DAT2TAG", "FILENAME", m_dir.file(target), DbIni());
        WriteIni("DAT2TAG", "INTERRUPTED", 0, DbIni());
    }
    // Cuts the value at its first NUL character. Without a NUL, find gives npos and substr keeps
    // the whole value.
    std::string Ini(const std::string& key) {
        std::string value = ReadIni("DAT2TAG", key, std::string(), DbIni());
        return value.substr(0, value.find('\0'));
    }
    // Runs the job once from the start without a kill and returns the bytes of the target. The
    // kill tests use this result as their reference.
    std::string Convert(const std::string& target) {
        Names(target);
        JobArgs mute;
        mute.Mute = true;
        DbDat2Tag(mute);
        // A completed run leaves 3 as the dialog result, while the refused sources in SourceChecks
        // leave 0. Taking it here also keeps it from being read as the result of a later run.
        EXPECT_EQ(TakeDialogResult(), 3);
        return test::ReadBytes(m_dir.file(target));
    }

    test::ScratchDir m_dir;
    IniProfile m_saved;
};

TEST_F(TagConversionTest, FamiliesFollowTheirFatherAndOrphansAreReported) {
    std::string tag = Convert("FULL.TAG");
    std::size_t father = tag.find("01000:CAT0000001\r\n01001:C\r\n");
    // The child stands before its father in the dump but must come after it here. Its 01004 line
    // repeats the father's title up to the " : ", so "Opera : in due volumi / Rossi" gives
    // "Opera".
    std::size_t child =
        tag.find("01000:CAT0000002\r\n01001:C\r\n01003:CAT0000001\r\n01004:Opera\r\n");
    std::size_t grandchild =
        tag.find("01000:CAT0000004\r\n01001:C\r\n01003:CAT0000002\r\n01004:Volume primo\r\n");
    std::size_t next = tag.find("01000:CAT0000003");
    // These stop the test before the offsets are compared. npos is the largest size_t, so a
    // missing child would otherwise pass as standing after its father.
    ASSERT_NE(father, std::string::npos);
    ASSERT_NE(child, std::string::npos);
    ASSERT_NE(grandchild, std::string::npos);
    EXPECT_LT(father, child);
    EXPECT_LT(child, grandchild);
    EXPECT_LT(grandchild, next);
    // This record names CAT0000099 as its father, which the dump does not hold. It is left out of
    // the file and reported, which makes 16 - 1 = 15 records converted.
    EXPECT_EQ(tag.find("CAT0000009"), std::string::npos);
    EXPECT_NE(LastShownMessage().text.find(
                  "Records senza padre nello scarico, non scaricati: 1 (CAT0000009)"),
              std::string::npos);
    EXPECT_NE(LastShownMessage().text.find("Records scaricati: 15"), std::string::npos);
    // The father's block: its fields, one holdings record after another, its child.
    std::string block = tag.substr(father, tag.find("\x0c\r\n", father) - father);
    EXPECT_NE(block.find("00007:Opera\r\n"), std::string::npos);
    EXPECT_NE(block.find("10005:*\r\n00005:Rossi, Mario\r\n"), std::string::npos);
    // The one imprint text "Milano : Einaudi, 1950" is split into publisher, place and year, each
    // on its own line.
    EXPECT_NE(block.find("10015:*\r\n00015:Einaudi\r\n00016:Milano\r\n00017:1950\r\n"),
              std::string::npos)
        << block;
    EXPECT_NE(block.find("10000:*\r\n02043:BIB0001\r\n"), std::string::npos);
    EXPECT_NE(block.find("02045:12.3"), std::string::npos);
    EXPECT_NE(block.find("02043:BIB0002"), std::string::npos);
    EXPECT_NE(block.find("01005:CAT0000002\r\n01006:Volume primo\r\n"), std::string::npos);
    EXPECT_NE(tag.find("Citt\xe0 nuova"), std::string::npos)
        << "layout 4.0 is in the ANSI code page";
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    // The file must end on the form feed line that closes a block. The size test comes first
    // because size() - 3 would wrap round on a shorter file and substr would throw.
    EXPECT_EQ(tag.size() >= 3 ? tag.substr(tag.size() - 3) : "", "\x0c\r\n");
}

TEST_F(TagConversionTest, KilledInEachPhaseAndResumedGivesTheSameFile) {
    std::string reference = Convert("FULL.TAG");
    // 16 records to index, 14 holdings lines, then the top-level records.
    for (int stopAt : {3, 16, 20, 31, 36}) {
        // Counting one checkpoint for each item, 3 and 16 stop among the records being indexed, 20
        // at the fourth holdings line, and 31 and 36 in the writing of the top-level records.
        SCOPED_TRACE(stopAt);
        Names("PART.TAG");
        // The job runs in a forked child so that SIGKILL ends it with no destructor or buffer
        // flush, as a real kill would. What the parent can then see is what the child had put on
        // disk.
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            KillingConsole console;
            console.stopAtCall = stopAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            JobArgs mute;
            mute.Mute = true;
            // The _exit below is reached only if the kill did not happen. It ends the child
            // without running destructors or the rest of the test program, and the WIFSIGNALED
            // check in the parent then fails.
            try {
                DbDat2Tag(mute);
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        // The killed run noted the path of its scratch database in the profile. It is read before
        // the resume so that the file can be checked both before and after.
        std::string scratch = Ini("BIDNAME");
        EXPECT_TRUE(FileReadable(scratch));
        // Half a block that a later failed attempt left behind goes too.
        test::WriteBytes(m_dir.file("PART.TAG"),
                         test::ReadBytes(m_dir.file("PART.TAG")) + "01000:CAT00");
        // Names is not called here: INTERRUPTED must still be -1 for this run to go on from the
        // checkpoint.
        JobArgs mute;
        mute.Mute = true;
        DbDat2Tag(mute);
        EXPECT_EQ(TakeDialogResult(), 3);
        EXPECT_TRUE(test::ReadBytes(m_dir.file("PART.TAG")) == reference);
        EXPECT_FALSE(FileReadable(scratch)) << "the scratch database goes at the normal end";
    }
}

TEST_F(TagConversionTest, KilledAtAnyMomentAndRunAgainGivesTheSameFile) {
    const std::string reference = Convert("FULL.TAG");
    // Leaves the profile alone, so the same call starts a fresh run or resumes a killed one,
    // depending on what INTERRUPTED holds.
    const auto job = [&] {
        JobArgs mute;
        mute.Mute = true;
        DbDat2Tag(mute);
    };
    // The time of one undisturbed run, handed to RunKillPlan together with each plan.
    const auto span = test::RunTime([&] {
        Names("PART.TAG");
        job();
    });
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Stop, 18}, {K::Moment}, {K::Moment}},
    };
    // The start value is fixed and goes up by one for each plan, giving 81, 82 and 83. The trace
    // below shows which one a failure belongs to.
    unsigned seed = 81;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        WriteIni("DAT2TAG", "INTERRUPTED", 0, DbIni());
        Names("PART.TAG");
        test::RunKillPlan(plan, job, span, seed++);
        // The last run is not killed. Whether it resumes or starts again, the file must equal the
        // reference.
        job();
        EXPECT_TRUE(test::ReadBytes(m_dir.file("PART.TAG")) == reference);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

TEST_F(TagConversionTest, SourceChecks) {
    test::WriteBytes(m_dir.file("LONGO.DAT"), "x\r\n");
    test::WriteBytes(m_dir.file("VUOT.DAT"), "");
    // Each source has its own reason to be refused: LONGO has five letters, DUMP.TXT has the wrong
    // extension, MANC.DAT is never written and VUOT.DAT holds no bytes.
    struct Case {
        const char* source;
        std::string message;
    } cases[] = {{"LONGO.DAT", "Nome LONGO non valido: richiesti 4 caratteri."},
                 {"DUMP.TXT", "L'estensione richiesta \xe8 DAT."},
                 {"MANC.DAT", m_dir.file("MANC.DAT") + " non esiste."},
                 {"VUOT.DAT", m_dir.file("VUOT.DAT") + " lunghezza zero."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        WriteIni("DAT2TAG", "DATNAME", m_dir.file(c.source), DbIni());
        WriteIni("DAT2TAG", "FILENAME", m_dir.file("OUT.TAG"), DbIni());
        SetNextAnswer(mb::IdOk);
        JobArgs mute;
        mute.Mute = true;
        DbDat2Tag(mute);
        EXPECT_EQ(TakeDialogResult(), 0);
        // A refused source must not leave an output file, not even an empty one.
        EXPECT_FALSE(FileReadable(m_dir.file("OUT.TAG")));
    }
}

} // namespace
} // namespace kora
