// The catalogue dump 3.0 over the demo catalogue opened through the record
// layer: records and holdings in the files, and a run killed at its
// checkpoint and resumed giving the same files as a run straight through.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DemoDumpSupport.h"
#include "maintenance/DbObjCatalogueDump30.h"
#include "platform/vb/Strings.h"

namespace kora {
namespace {

class DemoCatalogueDump30Test : public test::DemoDumpTest {
protected:
    void SetUp() override {
        test::DemoDumpTest::SetUp();
        AddTitles({{"Il nome della rosa", "1980"}, {"Cuore", "1886"}, {"Pinocchio", "1883"}});
        AddHoldings({1, 1, 3});
    }
    void Dump(const std::string& name, std::vector<ProcFilter> filters = {}) {
        DbObj& db = Open();
        ChosenProc() = Procedure(db, m_dir.file(name + ".DAT"), std::move(filters));
        DbObjCatalogueDump30 source(db);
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
    // The demo's ISBD definition composes the description into the legacy tags.
    const std::vector<std::string> lines = vb::Split(dat.substr(first, second - first), "\r\n");
    EXPECT_EQ(lines.at(4), "Il nome della rosa");
    EXPECT_EQ(lines.at(10), ", 1980");
    // The holdings fields are the holdings tags: owner, inventory, shelf mark,
    // library (from the inventory), the holdings identifier, the two flags,
    // status, section, number and SPECIFICAZIONE.
    EXPECT_NE(nre.find("\"CAT0000001\",\"INV000001\",\"NAR 1\",\"INV\",\"\",\"POS0000001\","
                       "\"N\",\"S\",\"D\",\"\",\"\",\"\"\r\n"),
              std::string::npos)
        << nre;
    EXPECT_EQ(Ini("INTERRUPTED"), "0");
    EXPECT_EQ(Ini("PROCID"), "") << "no checkpoint";
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
}

TEST_F(DemoCatalogueDump30Test, TheProceduresFiltersChooseRecordsAndHoldings) {
    DbObj& db = Open();
    ProcFilter titles;
    titles.FieldIdx[0] = IndexOf(db, "CATALOGO", "TITOLO");
    titles.Compare = CompareEqual;
    titles.Value = "cuore#PINOCCHIO";
    // A row on holdings fields holds back holdings only, never their records.
    ProcFilter status;
    status.FieldIdx[4] = IndexOf(db, "POSSEDUTO", "STATUS");
    status.Compare = CompareDifferent;
    status.Value = "C";
    Close();
    Dump("PART", {titles, status});
    const std::string dat = test::ReadBytes(m_dir.file("PART.DAT"));
    const std::string nre = test::ReadBytes(m_dir.file("PART.NRE"));
    EXPECT_EQ(std::count(dat.begin(), dat.end(), '\n'), 98 * 2);
    EXPECT_EQ(dat.find("Il nome della rosa"), std::string::npos);
    EXPECT_NE(dat.find("CAT0000002"), std::string::npos);
    // The second holdings of the first record has status C.
    EXPECT_EQ(std::count(nre.begin(), nre.end(), '\n'), 2) << nre;
    EXPECT_EQ(nre.find("INV000002"), std::string::npos) << nre;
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

TEST_F(DemoCatalogueDump30Test, KilledAtAnyMomentAndRunAgainGivesTheSameFiles) {
    Dump("FULL");
    m_db->ShutDown();
    m_db.reset();
    const std::string full = Files("FULL");
    // Yes to replacing an existing dump, or to resuming.
    const auto job = [&] {
        ClearNextAnswers();
        SetNextAnswer(mb::IdYes);
        Dump("PART");
    };
    const auto span = test::RunTime(job);
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Moment}},
        {{K::Step, 3}, {K::Moment}},
        {{K::Stop, 2}, {K::Moment}, {K::Moment}},
    };
    unsigned seed = 51;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        WriteIni("EXPORT", "INTERRUPTED", 0, DbIni());
        test::RunKillPlan(plan, job, span, seed++);
        job();
        m_db->ShutDown();
        m_db.reset();
        ClearNextAnswers();
        EXPECT_TRUE(Files("PART") == full);
        EXPECT_EQ(Ini("INTERRUPTED"), "0");
    }
}

// The demo with a table of volumes below the catalogue.
class VolumesDump30Test : public DemoCatalogueDump30Test {
protected:
    std::string Definition(const std::string& text) override { return test::WithVolumes(text); }
};

TEST_F(VolumesDump30Test, AChildRecordNamesItsFatherAndTakesTheTitleKind) {
    AddVolume("Volume primo", 2);
    Dump("VOLS");
    const std::string dat = test::ReadBytes(m_dir.file("VOLS.DAT"));
    const std::vector<std::string> lines = vb::Split(dat, "\r\n");
    ASSERT_EQ(lines.size(), 98u * 4 + 1) << "the fathers' table first, then the volumes";
    const std::size_t volume = 98 * 3;
    EXPECT_EQ(lines[volume + 0], "VOL0000001");
    EXPECT_EQ(lines[volume + 4], "Volume primo");
    EXPECT_EQ(lines[volume + 59], "CAT0000002") << "line 60: the father";
    EXPECT_EQ(lines[volume + 6], "V") << "line 7: the default of TIT_PAR";
    EXPECT_EQ(lines[59], "") << "a top-level record has no father";
}

TEST_F(DemoCatalogueDump30Test, HoldingsOwnedThroughMainUnkOnlyAreWritten) {
    // The demo links its holdings to the record by MAINUNK; a copy whose
    // UNKLNK was never filled still belongs to that record.
    {
        dao::DatabasePtr raw = dao::engine().OpenDatabase(m_folder.Mdb());
        raw->Execute("UPDATE POSSEDUTO SET UNKLNK = NULL WHERE INV <> 'INV000003'");
        raw->Close();
    }
    Dump("MAIN");
    const std::string nre = test::ReadBytes(m_dir.file("MAIN.NRE"));
    EXPECT_EQ(std::count(nre.begin(), nre.end(), '\n'), 3) << nre;
    EXPECT_NE(nre.find("\"CAT0000001\",\"INV000002\""), std::string::npos) << nre;
    EXPECT_NE(nre.find("\"CAT0000003\",\"INV000003\""), std::string::npos) << nre;
}

// The demo whose holdings fields carry their tags of the exchange format
// as well.
class Tags330Dump30Test : public DemoCatalogueDump30Test {
protected:
    std::string Definition(const std::string& text) override {
        std::string t = text;
        for (const auto& [field, tag] :
             {std::pair{"INV/L=Inventario/", "2"}, std::pair{"SEZIONE/L=Sezione/", "10"},
              std::pair{"COLLOCAZIONE/L=Collocazione/", "3"}, std::pair{"STATUS/L=Stato/", "9"}})
            t = test::Edited(t, std::string("\t\t") + field,
                             std::string("\t\t") + field + "330=" + tag + "/");
        return t;
    }
};

TEST_F(Tags330Dump30Test, TheHoldingsAreWrittenAsWithoutThem) {
    Dump("FULL");
    const std::string nre = test::ReadBytes(m_dir.file("FULL.NRE"));
    EXPECT_EQ(std::count(nre.begin(), nre.end(), '\n'), 3) << nre;
    EXPECT_NE(nre.find("\"CAT0000001\",\"INV000001\",\"NAR 1\",\"INV\",\"\",\"POS0000001\","
                       "\"N\",\"S\",\"D\",\"\",\"\",\"\"\r\n"),
              std::string::npos)
        << nre;
}

} // namespace
} // namespace kora
