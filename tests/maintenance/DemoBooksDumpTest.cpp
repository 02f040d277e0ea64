// The dump of newly inserted books over the demo catalogue's table of
// provisional books opened through the record layer, straight through and
// killed at its checkpoint and resumed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DemoDumpSupport.h"
#include "maintenance/DbObjBooksDump.h"
#include "maintenance/TagConversion.h"

#include <map>

namespace kora {
namespace {

class DemoBooksDumpTest : public test::DemoDumpTest {
protected:
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_folder.Mdb());
        dao::RecordsetPtr rs = db->OpenRecordset("Q_LIBRI", dao::dbOpenTable);
        for (int i = 3; i <= 5; ++i) {
            rs->AddNew();
            rs->SetValue("M_NATURA", vb::Variant("M"));
            rs->SetValue("M_TIT", vb::Variant("Libro nuovo " + std::to_string(i)));
            rs->SetValue("M_SEGNAT", vb::Variant("B.2." + std::to_string(i)));
            // The last has no inventory: no holdings line, not written.
            if (i < 5) rs->SetValue("M_NINVENT", vb::Variant("INV00000" + std::to_string(i)));
            rs->Update();
        }
        rs->Close();
        db->Close();
    }
    void Dump(const std::string& name) {
        DbObj& db = Open(); // the job's settings are those of the database
        WriteIni("EXPORTLIBRI", "FILENAME", m_dir.file(name), DbIni());
        DbObjBooksDump source(db);
        JobArgs args;
        args.Mute = true;
        args.External = true;
        DbScaricaLibri(source, args);
    }
    std::string Ini(const std::string& key) { return DemoDumpTest::Ini("EXPORTLIBRI", key); }
};

TEST_F(DemoBooksDumpTest, TheDefinitionsHoldingsTagsReachTheBooksMask) {
    DbObj& db = Open();
    DbObjBooksDump source(db);
    std::map<std::string, std::string> tags;
    for (const MaskFieldRef& f : source.Fields())
        if (!f->QPTag.empty()) tags[f->Fieldname] = f->QPTag;
    EXPECT_EQ(tags, (std::map<std::string, std::string>{{"M_NINVENT", "2"}, {"M_SEGNAT", "3"}}));
}

TEST_F(DemoBooksDumpTest, TheProvisionalBooksOfTheDemo) {
    Dump("LIBR.DAT");
    Close();
    const std::string files = Files("LIBR");
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    // The demo's two books and two of the three new ones.
    EXPECT_EQ(Ini("ADDED"), "4") << files;
    EXPECT_NE(files.find("KOR0000001"), std::string::npos) << files;
    EXPECT_NE(files.find("Libro nuovo 4"), std::string::npos) << files;
    EXPECT_EQ(files.find("Libro nuovo 5"), std::string::npos) << files;
    // The books' holdings tags come from the definition's QPTAG options.
    EXPECT_NE(files.find("\"KOR0000004\",\"INV000004\",\"B.2.4\"\r\n"), std::string::npos) << files;
    EXPECT_EQ(std::count(files.begin(), files.end(), '\n'), 98 * 4 + 4);
}

// The demo composes its descriptions by its own ISBD definition: each record
// still begins with its identifier, which its holdings lines repeat, so the
// conversion into layout 4.0 gives every book with its holdings.
TEST_F(DemoBooksDumpTest, RecordsBeginWithTheirIdentifierAndConvertWithTheirHoldings) {
    Dump("LIBR.DAT");
    Close();
    const std::string dat = test::ReadBytes(m_dir.file("LIBR.DAT"));
    const std::string nre = test::ReadBytes(m_dir.file("LIBR.NRE"));
    std::vector<std::string> ids;
    std::size_t pos = 0;
    for (int line = 0; pos < dat.size(); ++line) {
        const std::size_t end = dat.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        if (line % 98 == 0) ids.push_back(dat.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(ids.size(), 4u) << dat;
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(id.rfind("KOR", 0), 0u);
        EXPECT_NE(nre.find("\"" + id + "\","), std::string::npos) << nre;
    }

    WriteIni("DAT2TAG", "DATNAME", m_dir.file("LIBR.DAT"), DbIni());
    WriteIni("DAT2TAG", "FILENAME", m_dir.file("LIBR.TAG"), DbIni());
    JobArgs mute;
    mute.Mute = true;
    DbDat2Tag(mute);
    EXPECT_EQ(TakeDialogResult(), 3);
    const std::string tag = test::ReadBytes(m_dir.file("LIBR.TAG"));
    EXPECT_EQ(std::count(tag.begin(), tag.end(), '\x0c'), 4) << tag;
    for (const std::string& id : ids)
        EXPECT_NE(tag.find("01000:" + id + "\r\n"), std::string::npos) << tag;
    EXPECT_NE(tag.find("INV000004"), std::string::npos) << "the holdings joined their book";
}

TEST_F(DemoBooksDumpTest, KilledAtItsCheckpointAndResumedGivesTheSameFiles) {
    Dump("FULL.DAT");
    Close();
    const std::string full = Files("FULL");
    for (int stopAt : {2, 4}) {
        SCOPED_TRACE(stopAt);
        WriteIni("EXPORTLIBRI", "INTERRUPTED", 0, DbIni());
        test::WriteBytes(m_dir.file("PART.DAT"), "");
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            test::KillAtCheckpoint console;
            console.stopAtCall = stopAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            try {
                Dump("PART.DAT");
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        Dump("PART.DAT");
        Close();
        EXPECT_TRUE(Files("PART") == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

TEST_F(DemoBooksDumpTest, KilledAtAnyMomentAndRunAgainGivesTheSameFiles) {
    Dump("FULL.DAT");
    Close();
    const std::string full = Files("FULL");
    const auto job = [&] { Dump("PART.DAT"); };
    const auto span = test::RunTime(job);
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Step, 2}, {K::Moment}},
        {{K::Stop, 2}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 31;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        WriteIni("EXPORTLIBRI", "INTERRUPTED", 0, DbIni());
        std::filesystem::remove(m_dir.file("PART.DAT"));
        std::filesystem::remove(m_dir.file("PART.NRE"));
        test::RunKillPlan(plan, job, span, seed++);
        // A mute run appends to the file it finds: a run cut short is taken
        // up again, one cut short before it wrote anything starts afresh.
        if (Ini("INTERRUPTED") == "-1" || test::ReadBytes(m_dir.file("PART.DAT")).empty())
            Dump("PART.DAT");
        Close();
        EXPECT_EQ(Files("PART"), full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

} // namespace
} // namespace kora
