// The catalogue dump 3.0 over the demo catalogue opened through the record
// layer: records and holdings in the files, and a run killed at its
// checkpoint and resumed giving the same files as a run straight through.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DemoDumpSupport.h"
#include "maintenance/DbObjCatalogueDump30.h"

namespace kora {
namespace {

class DemoCatalogueDump30Test : public test::DemoDumpTest {
protected:
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        AddTitles({{"Il nome della rosa", "1980"}, {"Cuore", "1886"}, {"Pinocchio", "1883"}});
        AddHoldings({1, 1, 3});
    }
    void Dump(const std::string& name) {
        DbObj& db = Open();
        DbObjCatalogueDump30 source(db, "DEMO", m_dir.file(name + ".DAT"));
        DbScarica30(source);
    }
    std::string Ini(const std::string& key) { return DemoDumpTest::Ini("EXPORT", key); }
};

TEST_F(DemoCatalogueDump30Test, RecordsAndHoldingsOfTheDemoCatalogue) {
    Dump("FULL");
    const std::string dat = test::ReadBytes(m_dir.file("FULL.DAT"));
    const std::string nre = test::ReadBytes(m_dir.file("FULL.NRE"));
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), 98 * 3);
    std::size_t first = dat.find("CAT0000001\r\n");
    std::size_t second = dat.find("CAT0000002\r\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second) << "records in the order of their keys";
    EXPECT_NE(dat.substr(first, second - first).find("Il nome della rosa"), std::string::npos);
    EXPECT_NE(dat.find("Pinocchio"), std::string::npos);
    // Two holdings of the first record, one of the third, none of the second.
    EXPECT_EQ(std::count(nre.begin(), nre.end(), '\n'), 3) << nre;
    EXPECT_NE(nre.find("CAT0000001"), std::string::npos) << nre;
    EXPECT_NE(nre.find("CAT0000003"), std::string::npos) << nre;
    EXPECT_EQ(nre.find("CAT0000002"), std::string::npos) << nre;
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
}

TEST_F(DemoCatalogueDump30Test, KilledAtACheckpointAndResumedGivesTheSameFiles) {
    Dump("FULL");
    m_db->ShutDown();
    m_db.reset();
    const std::string full = Files("FULL");
    // In the main table, and in the holdings table.
    for (int stopAt : {2, 5}) {
        SCOPED_TRACE(stopAt);
        WriteIni("EXPORT", "INTERRUPTED", 0, DbIni());
        pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            test::KillAtCheckpoint console;
            console.stopAtCall = stopAt;
            JobConsoleHook().Install(ServiceOf<JobConsole>(console));
            SetNextAnswer(mb::IdYes); // replace an existing dump
            try {
                Dump("PART");
            } catch (...) {
            }
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ASSERT_EQ(Ini("INTERRUPTED"), "-1");
        SetNextAnswer(mb::IdYes); // resume
        Dump("PART");
        m_db->ShutDown();
        m_db.reset();
        EXPECT_TRUE(Files("PART") == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

} // namespace
} // namespace kora
