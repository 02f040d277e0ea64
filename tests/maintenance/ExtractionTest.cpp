// The extraction of a derived base from an archive made by the test writer:
// family order, the children option, a stop answered with a suspension,
// a process killed at its checkpoint, a read error, and resumed runs that
// end with the same files as a run without interruption.

#include "maintenance/ArchiveExtraction.h"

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
#include "maintenance/KillConsoles.h"
#include "platform/vb/Error.h"
#include "support/ArchiveWriter.h"
#include "support/ScopedEnv.h"

namespace kora {
namespace {

using test::ArchiveRecord;
using test::ArchiveWriter;

// Fixed-width identifier for a record number: Id(12) gives "CAT0000012". With numbers up to 30,
// the ten characters and the terminator fit the 16 bytes.
std::string Id(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "CAT%07d", n);
    return text;
}

// Stops the job at one step, answering the suspend question with Yes, and
// optionally kills the process once the checkpoint is in the INI.
class StoppingConsole : public JobConsole {
public:
    // Compared with the count that each step reports. The resume test sets it from 1 upwards; left
    // at 0, it stops the job only if a step reports 0.
    std::int64_t stopAt = 0;
    bool killAtCheckpoint = false;
    int checkpoints = 0;
    void OnStep(std::int64_t done) override {
        if (done == stopAt) {
            // Clearing the flag asks the job to stop. The answer is queued at the same moment
            // because the suspend question comes up inside the job, where the test has no other
            // chance to reply.
            JobRunning = false;
            SetNextAnswer(mb::IdYes);
        }
    }
    void OnCheckpoint(const std::string&) override {
        ++checkpoints;
        // SIGKILL cannot be caught, so no destructor, handler or buffered write of the process
        // runs after it. The resumed run finds just what had already reached the files, as after a
        // real crash.
        if (killAtCheckpoint) ::raise(SIGKILL);
    }
};

// Gives each test a fresh scratch folder holding an INI, a list of articles and a 30-record
// archive with its library filter. Tests put the job's parameters into the INI, queue replies to
// its dialogs, run DbExtr2Dat and then compare the output files and the INI state.
class ExtractionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = std::make_unique<test::ScopedEnv>("KORA62_HOME", m_dir.str());
        // DbIni() is state shared by the whole process, so the test's path replaces it here and
        // TearDown puts the saved copy back for whatever test runs next.
        m_savedIni = DbIni();
        DbIni().Path = m_dir.file("DEMO.INI");
        test::WriteBytes(m_dir.file("StopArt.LST"), "IL\r\nLA\r\n");
        MakeArchive();
        ClearNextAnswers();
        ErrClear(true);
    }
    void TearDown() override {
        // The hook and the queued answers also outlive a test. An answer left over would be taken
        // as the reply to the first question of a later test.
        JobConsoleHook().Reset();
        ClearNextAnswers();
        DbIni() = m_savedIni;
    }

    // Library members: 2 (child of 1), 4, 5 (child of 1), 7 (child of 6)
    // and 9..30. Record 3 (child of 1, not in the library) has holdings.
    void MakeArchive(bool damageRecord12 = false, bool withHoldings = true) {
        // Writes the archive afresh over any earlier one, so a test can damage it and later repair
        // it by calling this again. Records are added in the order 1 to 30 with no gaps, which
        // makes n both the position in the archive and the number that father links use.
        ArchiveWriter w;
        auto add = [&](int n, int father, const std::string& title) {
            ArchiveRecord r;
            r.tags = {{1, Id(n)}, {5, title}, {17, "Autore " + std::to_string(n)}};
            // A child carries its link twice, as tag 60 with the father's identifier and as the
            // father's record number. Father 0 means a record that stands alone or heads a family,
            // and then no tag 60 is written.
            if (father) r.tags.push_back({60, Id(father)});
            r.father = father;
            w.AddRecord(r);
        };
        add(1, 0, "La storia d'Italia");
        add(2, 1, "Volume primo (Vol. 1)");
        add(3, 1, "Volume secondo (Vol. 2)");
        add(4, 0, "Citt\xe0 e campagna");
        add(5, 1, "Volume terzo (Vol. 3)");
        add(6, 0, "Opera in parti");
        add(7, 6, "Parte prima");
        add(8, 7, "Sezione A");
        for (int n = 9; n <= 30; ++n)
            add(n, 0, "Titolo numero " + std::to_string(n) + "\r\ncon a capo");
        if (withHoldings) {
            w.AddHoldings(Id(1), {Id(1), "BIB0001", "COLL 1", "BIB"});
            w.AddHoldings(Id(3), {Id(3), "ALT0003", "COLL 3", "ALT"});
            w.AddHoldings(Id(4), {Id(4), "BIB0004", "COLL \"4\"", "BIB"});
            for (int n = 9; n <= 30; ++n)
                w.AddHoldings(Id(n), {Id(n), "BIB00" + std::to_string(n), "S", "BIB"});
            w.AddHoldings(Id(7), {Id(7), "BIB0007", "P", "BIB"});
        }
        w.Write(m_dir.file("ARCH"));
        if (!withHoldings) {
            // As an archive that never had holdings leaves them: empty files.
            for (const char* name : {"ARCH.DBG", "ARCH_I.996", "ARCH_L.996"})
                test::WriteBytes(m_dir.file(name), "");
        }
        if (damageRecord12) {
            // Record 12's directory entry points past the end of the records.
            std::string dbi = test::ReadBytes(m_dir.file("ARCH.DBI"));
            // Directory entries are 4 bytes wide, so record 12's entry starts at byte 12 * 4 = 48.
            // The replacement has the same length and leaves the other entries where they were.
            dbi.replace(48, 4, test::I32(0x7ffffff0));
            test::WriteBytes(m_dir.file("ARCH.DBI"), dbi);
        }
        std::vector<int> members = {2, 4, 5, 7};
        for (int n = 9; n <= 30; ++n)
            members.push_back(n);
        // One bit per record, rounded up to whole bytes: (30 + 7) / 8 = 4. Record m is bit (m - 1)
        // % 8 of byte (m - 1) / 8, lowest bit first, so record 7 is bit 6 of byte 0 and record 9
        // is bit 0 of byte 1. Members 2, 4, 5 and 7 make the first byte 0x5A. The file puts the
        // record count before the bitmap.
        std::string bitmap((30 + 7) / 8, '\0');
        for (int m : members)
            bitmap[static_cast<std::size_t>((m - 1) / 8)] |= static_cast<char>(1 << ((m - 1) % 8));
        test::WriteBytes(m_dir.file("ARCH_BIB.FLT"), test::I32(30) + bitmap);
    }

    // Writes the four parameters but leaves INTERRUPTED alone. A test that needs a fresh start
    // after an earlier checkpoint must also set that key to 0, or the job would find a run to
    // resume.
    void StoreParameters(const std::string& target, bool onlyMyChildren) {
        WriteIni("EXTR2DAT", "DBRNAME", m_dir.file("ARCH.DBR"), DbIni());
        WriteIni("EXTR2DAT", "FILTERNAME", m_dir.file("ARCH_BIB.FLT"), DbIni());
        WriteIni("EXTR2DAT", "FILENAME", m_dir.file(target), DbIni());
        WriteIni("EXTR2DAT", "ONLYMYCHILDS", onlyMyChildren ? "-1" : "0", DbIni());
    }

    std::string Ini(const std::string& key) {
        std::string value = ReadIni("EXTR2DAT", key, std::string(), DbIni());
        // Cuts the value at the first NUL. When there is none, find returns npos and substr keeps
        // the whole text.
        return value.substr(0, value.find('\0'));
    }

    // Identifiers of the records of a .DAT, in file order.
    static std::vector<std::string> Records(const std::string& dat) {
        std::vector<std::string> ids;
        std::size_t pos = 0;
        int line = 0;
        while (pos < dat.size()) {
            std::size_t end = dat.find("\r\n", pos);
            if (end == std::string::npos) break;
            if (line % 98 == 0) ids.push_back(dat.substr(pos, end - pos));
            ++line;
            pos = end + 2;
        }
        EXPECT_EQ(line % 98, 0) << "whole records only";
        return ids;
    }

    // Runs the job without interruption and returns both output files joined by "|", the form the
    // resume tests compare with. It needs an intact archive, so call it before damaging one. It
    // also leaves FULL.DAT as the stored destination, so the caller must store its own parameters
    // afterwards.
    std::string Reference() {
        StoreParameters("FULL.DAT", false);
        JobArgs mute;
        mute.Mute = true;
        DbExtr2Dat(mute);
        EXPECT_EQ(TakeDialogResult(), 3);
        return test::ReadBytes(m_dir.file("FULL.DAT")) + "|" +
               test::ReadBytes(m_dir.file("FULL.NRE"));
    }

    // Declared first and so destroyed last: the environment override that names this folder is
    // released before the folder object goes.
    test::ScratchDir m_dir;
    std::unique_ptr<test::ScopedEnv> m_home;
    IniProfile m_savedIni;
};

// Families are pulled in by any member. Record 1 is not in the library's filter, but its child 2
// is, so 1 comes out first with its children behind it; record 8 comes with 7 in the same way. All
// 30 records end up in the file, once each.
TEST_F(ExtractionTest, FamiliesComeWholeWithTheFatherFirst) {
    StoreParameters("FULL.DAT", false);
    JobArgs mute;
    mute.Mute = true;
    DbExtr2Dat(mute);
    EXPECT_EQ(TakeDialogResult(), 3);
    std::string dat = test::ReadBytes(m_dir.file("FULL.DAT"));
    std::string nre = test::ReadBytes(m_dir.file("FULL.NRE"));
    std::vector<std::string> ids = Records(dat);
    // 1 with 2, 3, 5; then 4; 5 is passed over; 6 with 7 and grandchild 8; 9..30.
    std::vector<std::string> expected = {Id(1), Id(2), Id(3), Id(5), Id(4), Id(6), Id(7), Id(8)};
    for (int n = 9; n <= 30; ++n)
        expected.push_back(Id(n));
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(Ini("ADDED"), std::to_string(expected.size()));
    // A child has holdings: the father's are not written; the grandchild's never.
    EXPECT_EQ(nre.find(Id(1) + "\",\"BIB0001"), std::string::npos);
    // The father's line for BIB0001 is absent while child 3's is present, although 3 belongs to
    // another library: this run does not restrict children to the library's own.
    EXPECT_NE(nre.find("\"" + Id(3) + "\",\"ALT0003\",\"COLL 3\",\"ALT\""), std::string::npos);
    EXPECT_NE(nre.find("\"COLL 4\""), std::string::npos) << "double quotes removed";
    EXPECT_NE(nre.find(Id(7)), std::string::npos);
    // Leading article masked, accented text in OEM, no line break in a value.
    EXPECT_NE(dat.find("\\La \\\\storia d'Italia\r\n"), std::string::npos);
    // The archive holds the accented a as byte 0xE0 and the output must hold it as 0x85, its code
    // in the OEM character set.
    EXPECT_NE(dat.find("Citt\x85 e campagna"), std::string::npos);
    EXPECT_NE(dat.find("Titolo numero 9con a capo\r\n"), std::string::npos);
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
}

TEST_F(ExtractionTest, AnArchiveWithoutHoldingsGivesItsRecordsAndNoHoldingsLines) {
    MakeArchive(false, false);
    StoreParameters("BARE.DAT", true);
    JobArgs mute;
    mute.Mute = true;
    DbExtr2Dat(mute);
    EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(TakeDialogResult(), 3);
    // Without holdings no child counts as having them: every child is written
    // (also 3, not in the library), and so is the grandchild.
    std::vector<std::string> expected = {Id(1), Id(2), Id(3), Id(5), Id(4), Id(6), Id(7), Id(8)};
    for (int n = 9; n <= 30; ++n)
        expected.push_back(Id(n));
    EXPECT_EQ(Records(test::ReadBytes(m_dir.file("BARE.DAT"))), expected);
    EXPECT_EQ(test::ReadBytes(m_dir.file("BARE.NRE")), "");
    EXPECT_EQ(Ini("ADDED"), std::to_string(expected.size()));
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
}

TEST_F(ExtractionTest, OnlyMyChildrenLeavesOutOtherLibrariesChildrenWithHoldings) {
    StoreParameters("MINE.DAT", true);
    // A silent fresh run ignores the stored option: ask for it here.
    SetNextFileName(m_dir.file("ARCH.DBR"));
    // The file names are queued in the order in which the job asks for them: archive, filter,
    // destination.
    SetNextFileName(m_dir.file("ARCH_BIB.FLT"));
    SetNextFileName(m_dir.file("MINE.DAT"));
    SetNextAnswer(mb::IdNo); // not a complete extraction
    DbExtr2Dat();
    std::vector<std::string> ids = Records(test::ReadBytes(m_dir.file("MINE.DAT")));
    ASSERT_GE(ids.size(), 4u);
    // Record 3 is missing from the family because it is outside the filter and has holdings of
    // ALT. Children 2 and 5 stay, and 4 follows as the next family.
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
              (std::vector<std::string>{Id(1), Id(2), Id(5), Id(4)}));
    EXPECT_EQ(LastShownMessage().text,
              "Elaborazione conclusa\r\nRecords estratti: " + std::to_string(ids.size()));
}

TEST_F(ExtractionTest, ParametersOnlyAskBeforeDeletingTheDestination) {
    test::WriteBytes(m_dir.file("KEEP.DAT"), "precious\r\n");
    // The order of the answers matters. No must leave the content in place, and Yes then empties
    // or removes the file; with Yes first, the No round would start without the content it checks
    // for. Both rounds end with result 3 and store the file name.
    for (int answer : {mb::IdNo, mb::IdYes}) {
        SetNextFileName(m_dir.file("ARCH.DBR"));
        SetNextFileName(m_dir.file("ARCH_BIB.FLT"));
        SetNextFileName(m_dir.file("KEEP.DAT"));
        SetNextAnswer(mb::IdYes);
        SetNextAnswer(answer);
        JobArgs parms;
        parms.GetParms = true;
        DbExtr2Dat(parms);
        EXPECT_EQ(TakeDialogResult(), 3);
        EXPECT_EQ(Ini("FILENAME"), m_dir.file("KEEP.DAT"));
        EXPECT_EQ(test::ReadBytes(m_dir.file("KEEP.DAT")).empty(), answer == mb::IdYes);
    }
}

TEST_F(ExtractionTest, KilledAtItsCheckpointAndResumedGivesTheSameFiles) {
    std::string reference = Reference();
    for (std::int64_t stopAt : {1, 3, 7, 26}) {
        SCOPED_TRACE(stopAt);
        StoreParameters("PART.DAT", false);
        WriteIni("EXTR2DAT", "INTERRUPTED", 0, DbIni());
        // The job runs in a child process so that the kill spares the test program. The console,
        // the hook and the queued answer exist in the child alone; the parent sees the outcome
        // through the files and the INI.
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            StoppingConsole console;
            console.stopAt = stopAt;
            console.killAtCheckpoint = true;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            JobArgs mute;
            mute.Mute = true;
            // An exception must not leave this block, or the child would go on as a second copy of
            // the test program. Exit code 3 means the kill did not happen, and the parent's
            // WIFSIGNALED check then fails.
            try {
                DbExtr2Dat(mute);
            } catch (...) {
            }
            ::_exit(3); // never reached when the checkpoint is made
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        // A later failed attempt left half a record behind the checkpoint.
        test::WriteBytes(m_dir.file("PART.DAT"),
                         test::ReadBytes(m_dir.file("PART.DAT")) + "CAT9999999\r\nmezzo");
        // No console is installed in the parent, so this run goes through to the end. It has to
        // drop the half record added above, or the comparison with the reference fails.
        JobArgs mute;
        mute.Mute = true;
        DbExtr2Dat(mute);
        EXPECT_EQ(TakeDialogResult(), 3);
        EXPECT_TRUE(test::ReadBytes(m_dir.file("PART.DAT")) + "|" +
                        test::ReadBytes(m_dir.file("PART.NRE")) ==
                    reference);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
        EXPECT_FALSE(FileReadable(Ini("TMPFILTER"))) << "the job's own done-set file is gone";
    }
}

TEST_F(ExtractionTest, KilledAtAnyMomentAndRunAgainGivesTheSameFiles) {
    const std::string reference = Reference();
    const auto job = [&] {
        JobArgs mute;
        mute.Mute = true;
        DbExtr2Dat(mute);
    };
    // Times one complete run, parameters included, and hands the result to RunKillPlan as the
    // length of an undisturbed job.
    const auto span = test::RunTime([&] {
        StoreParameters("PART.DAT", false);
        job();
    });
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Moment}, {K::Moment}},
        {{K::Stop, 5}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 91;
    for (const auto& plan : plans) {
        // Prints the seed that this round passes on, since seed++ yields the old value: 91, 92 and
        // 93 for the three plans. A failure can so be traced to its plan.
        SCOPED_TRACE(seed);
        StoreParameters("PART.DAT", false);
        WriteIni("EXTR2DAT", "INTERRUPTED", 0, DbIni());
        test::RunKillPlan(plan, job, span, seed++);
        // A last run that nobody kills. Whether the plan left a checkpoint to resume or none at
        // all, the files must match the reference.
        job();
        EXPECT_TRUE(test::ReadBytes(m_dir.file("PART.DAT")) + "|" +
                        test::ReadBytes(m_dir.file("PART.NRE")) ==
                    reference);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

TEST_F(ExtractionTest, ReadErrorMakesACheckpointAndTheResumeWritesNothingTwice) {
    std::string reference = Reference();
    MakeArchive(true);
    StoreParameters("ERRS.DAT", false);
    JobArgs mute;
    mute.Mute = true;
    DbExtr2Dat(mute); // the reader reports the error itself
    EXPECT_EQ(TakeDialogResult(), 0);
    EXPECT_EQ(Ini("INTERRUPTED"), "-1");
    // Record 12 is the one that could not be read, so it is not yet in the output and the resume
    // has to take it up again. Skipping it or repeating record 11 would both break the comparison
    // below.
    EXPECT_EQ(Ini("LASTREC"), "12");
    ErrClear(true);
    // Repairs the archive for the resume. The parameters are not stored again, so the second run
    // works from what the INI holds.
    MakeArchive(false);
    DbExtr2Dat(mute);
    EXPECT_EQ(TakeDialogResult(), 3);
    EXPECT_TRUE(test::ReadBytes(m_dir.file("ERRS.DAT")) + "|" +
                    test::ReadBytes(m_dir.file("ERRS.NRE")) ==
                reference);
}

TEST_F(ExtractionTest, CircularLinksEndWithAnErrorAndACheckpoint) {
    ArchiveWriter w;
    ArchiveRecord head;
    head.tags = {{1, Id(1)}, {5, "Testa"}};
    w.AddRecord(head);
    for (int n = 2; n <= 3; ++n) {
        ArchiveRecord child;
        child.tags = {{1, Id(n)}, {60, Id(1)}};
        child.father = 1;
        // Only record 2 is in the filter, as 0x02 sets bit 1. It leads to father 1, whose chain of
        // children then runs from 2 to 3 and back to 2 without an end.
        if (n == 3) child.nextSibling = 2; // 2 -> 3 -> 2 -> ...
        w.AddRecord(child);
    }
    w.Write(m_dir.file("LOOP"));
    test::WriteBytes(m_dir.file("LOOP_BIB.FLT"), test::I32(3) + std::string(1, '\x02'));
    WriteIni("EXTR2DAT", "DBRNAME", m_dir.file("LOOP.DBR"), DbIni());
    WriteIni("EXTR2DAT", "FILTERNAME", m_dir.file("LOOP_BIB.FLT"), DbIni());
    WriteIni("EXTR2DAT", "FILENAME", m_dir.file("LOOP.DAT"), DbIni());
    JobArgs mute;
    mute.Mute = true;
    // Unlike the read error, which the job reports with result 0, the endless chain comes out as
    // an exception. A checkpoint is still left behind.
    EXPECT_THROW(DbExtr2Dat(mute), vb::Error);
    EXPECT_EQ(Ini("INTERRUPTED"), "-1");
    EXPECT_EQ(test::ReadBytes(m_dir.file("LOOP.DAT")), "") << "no part of the family is written";
}

TEST_F(ExtractionTest, DeclinedResumeAndFilesTheJobDidNotMake) {
    // A checkpoint naming a file of the operator's: declining the resume
    // clears the checkpoint and leaves that file where it is.
    test::WriteBytes(m_dir.file("mine.Flt"), "not ours");
    WriteIni("EXTR2DAT", "INTERRUPTED", -1, DbIni());
    WriteIni("EXTR2DAT", "TMPFILTER", m_dir.file("mine.Flt"), DbIni());
    SetNextAnswer(mb::IdNo);
    DbExtr2Dat();
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    EXPECT_TRUE(FileReadable(m_dir.file("mine.Flt")));
    // Destination checks.
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {{"ARCHX.DAT", "Nome ARCHX non valido: richiesti 4 caratteri."},
                 {"ARCH.TXT", "L'estensione richiesta \xe8 DAT."}};
    for (const Case& c : cases) {
        StoreParameters(c.name, false);
        JobArgs mute;
        mute.Mute = true;
        DbExtr2Dat(mute);
        // Both names are refused before any output exists: ARCHX has five characters, and ARCH.TXT
        // has the right length but the wrong extension. The job ends with result 0 and a count of
        // 0 instead of raising an error.
        EXPECT_EQ(TakeDialogResult(), 0);
        EXPECT_FALSE(FileReadable(m_dir.file(c.name)));
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa\r\nRecords estratti: 0");
    }
    // A missing archive file is an error raised after the clean-up.
    StoreParameters("MISS.DAT", false);
    WriteIni("EXTR2DAT", "DBRNAME", m_dir.file("NONE.DBR"), DbIni());
    JobArgs mute;
    mute.Mute = true;
    EXPECT_THROW(DbExtr2Dat(mute), vb::Error);
    EXPECT_EQ(Ini("INTERRUPTED"), "0") << "nothing started, nothing to resume";
}

} // namespace
} // namespace kora
