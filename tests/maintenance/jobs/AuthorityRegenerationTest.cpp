// The authorities of the demo catalogue regenerated from its records:
// missing authority records and search keys come back, emptying spares the
// authorities marked not to be emptied, and a killed run resumes to the
// same end.

#include "maintenance/AuthorityRegeneration.h"
#include "maintenance/DemoJobSupport.h"
#include "maintenance/FileJobs.h"

namespace kora {
namespace {

// An authority record made again has a new number and new stamps.
const std::set<std::string> Remade = {"K_*.UNK",
                                      "SOGGETTI.UNK",
                                      "SOGGETTI.DATECREATION",
                                      "SOGGETTI.DATELASTUPDATE",
                                      "SOGGETTI.IDCREATOR",
                                      "SOGGETTI.IDLASTUPDATE"};

class AuthorityRegenerationTest : public test::DemoJobTest {
protected:
    AuthorityRegenerationTest() : DemoJobTest(true) {}
    void SetUp() override {
        test::DemoJobTest::SetUp();
        struct Title {
            const char *title, *author, *subject;
        } titles[] = {{"Il nome della rosa", "Eco, Umberto", "Romanzi"},
                      {"Le citta invisibili", "Calvino, Italo", "Racconti"},
                      {"Il barone rampante", "Calvino, Italo", "Romanzi"},
                      {"Marcovaldo", "Calvino, Italo", "Racconti"}};
        for (const Title& t : titles)
            Store("CATALOGO", {{"TITOLO", t.title}, {"AUTORE", t.author}, {"SOGGETTO", t.subject}});
        Close();
        // The record layer's save files no authority: the editor's lookup
        // does. A first run makes the catalogue as the editor leaves it.
        DbMakeAuth(m_mdb, {true});
        m_sound = test::TakeSnapshot(m_mdb, Remade);
        ASSERT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM SOGGETTI"), 2);
    }
    void Damage() {
        test::Exec(m_mdb, "DELETE FROM SOGGETTI WHERE SOGGETTO = 'Racconti'");
        test::Exec(m_mdb, "DELETE FROM K_SOGGETTI WHERE UNKLNK = 3");
        test::Exec(m_mdb, "DELETE FROM K_AUTORI WHERE UNKLNK = 4");
    }
    test::Snapshot m_sound;
};

TEST_F(AuthorityRegenerationTest, MissingAuthoritiesAndTheirKeysComeBack) {
    Damage();
    const JobResult result = DbMakeAuth(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished);
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, Remade)), "");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(AuthorityRegenerationTest, EmptyingFirstKeepsOnlyTheValuesInUseAndSparesNoPurge) {
    test::Exec(m_mdb, "INSERT INTO SOGGETTI (SOGGETTO) VALUES ('Poesia')");
    test::Exec(m_mdb, "INSERT INTO AUTORI (NOME) VALUES ('Montale, Eugenio')");
    const JobResult result = DbMakeAuth(m_mdb, {true}, true);
    EXPECT_EQ(result.End, JobEnd::Finished);
    EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM SOGGETTI WHERE SOGGETTO = 'Poesia'"), 0);
    EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM SOGGETTI"), 2);
    EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM AUTORI WHERE NOME = 'Montale, Eugenio'"), 1)
        << "AUTORI is marked /NOPURGE";
    std::set<std::string> ignored = Remade;
    ignored.insert("AUTORI.*");
    test::Snapshot sound = m_sound;
    sound.erase("AUTORI");
    EXPECT_EQ(test::Differences(sound, test::TakeSnapshot(m_mdb, ignored)), "");
}

TEST_F(AuthorityRegenerationTest, KilledAtACheckpointAndResumedEndsAsARunStraightThrough) {
    Damage();
    const std::string damaged = CopyOf("DAMAGED.MDB");
    std::set<std::string> ignored = Remade;
    ignored.insert(test::KilledSession);
    DbMakeAuth(m_mdb, {true}, true);
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, ignored);
    for (int stopAt : {2, 4}) {
        SCOPED_TRACE(stopAt);
        Restore(damaged);
        KillAtCheckpointIn([&] { DbMakeAuth(m_mdb, {true}, true); }, stopAt);
        ASSERT_EQ(Ini("MAKEAUTH", "INTERRUPTED"), "-1");
        EXPECT_NE(Ini("MAKEAUTH", "TABLESPURGED").find("#SOGGETTI#"), std::string::npos);
        EXPECT_EQ(Ini("MAKEAUTH", "TABLESPURGED").find("#AUTORI#"), std::string::npos);
        EXPECT_EQ(DbMakeAuth(m_mdb, {true}).End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, ignored)), "");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(AuthorityRegenerationTest,
       AnEmptyingRunKilledAtAnyMomentAndResumedEndsAsARunStraightThrough) {
    for (int i = 0; i < 20; ++i)
        Store("CATALOGO", {{"TITOLO", "Titolo " + std::to_string(i)},
                           {"AUTORE", "Autore " + std::to_string(i % 6)},
                           {"SOGGETTO", "Soggetto " + std::to_string(i % 4)}});
    Close();
    Damage();
    const std::string damaged = CopyOf("DAMAGED.MDB");
    std::set<std::string> ignored = Remade;
    ignored.insert(test::KilledSession);
    // The new authors are made by each run, at its own time.
    for (const char* stamp : {"AUTORI.DATECREATION", "AUTORI.DATELASTUPDATE"})
        ignored.insert(stamp);
    const auto job = [&] { DbMakeAuth(m_mdb, {true}, true); };
    const auto span = test::RunTime(job);
    Restore(damaged);
    WriteIni("MAKEAUTH", "INTERRUPTED", 0, DbIni());
    job();
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, ignored);
    using K = test::KillRun;
    const std::vector<std::vector<K>> plans{
        {{K::Step, 3}},
        {{K::Moment}},
        {{K::Stop, 2}, {K::Moment}, {K::Moment}},
        {{K::Moment}, {K::Moment}, {K::Moment}},
    };
    int killed = 0;
    unsigned seed = 23;
    for (const auto& plan : plans) {
        SCOPED_TRACE(seed);
        Restore(damaged);
        WriteIni("MAKEAUTH", "INTERRUPTED", 0, DbIni());
        // A station killed while it held a record keeps its lock: freed as
        // the operator frees it after a crash.
        killed += test::RunKillPlan(plan, job, span, seed++, [] { DbFreeLocks(); });
        // A run that was never cut short has nothing to resume: the last
        // one starts afresh, as the operator's would.
        EXPECT_EQ(DbMakeAuth(m_mdb, {true}, true).End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight, test::TakeSnapshot(m_mdb, ignored)), "");
        EXPECT_EQ(Ini("MAKEAUTH", "INTERRUPTED"), "0");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
    EXPECT_GT(killed, 0) << "no run was cut short";
}

} // namespace
} // namespace kora
