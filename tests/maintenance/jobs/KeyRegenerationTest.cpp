// The search keys and unique keys of the demo catalogue regenerated: the
// damage made with raw SQL is gone and nothing else changed, also after a
// run killed at its checkpoint and resumed.

#include "maintenance/KeyRegeneration.h"
#include "maintenance/DemoJobSupport.h"

namespace kora {
namespace {

class KeyRegenerationTest : public test::DemoJobTest {
protected:
    KeyRegenerationTest() : DemoJobTest(true) {}
    void SetUp() override {
        test::DemoJobTest::SetUp();
        struct Title {
            const char *title, *author, *subject, *publisher;
        } titles[] = {{"Il nome della rosa", "Eco, Umberto", "Romanzi", "Bompiani"},
                      {"La coscienza di Zeno", "Svevo, Italo", "Romanzi", "Cappelli"},
                      {"Il fu Mattia Pascal", "Pirandello, Luigi", "Romanzi", "Treves"},
                      {"Le citta invisibili", "Calvino, Italo", "Racconti", "Einaudi"},
                      {"Il barone rampante", "Calvino, Italo", "Romanzi", "Einaudi"}};
        for (const Title& t : titles)
            Store("CATALOGO", {{"TITOLO", t.title},
                               {"AUTORE", t.author},
                               {"SOGGETTO", t.subject},
                               {"EDITORE", t.publisher}});
        Close();
        m_sound = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
        ASSERT_GT(m_sound["K_AUTORI"].size(), 0u);
    }
    // Missing search keys of two records and a sort key out of step.
    void Damage() {
        test::Exec(m_mdb, "DELETE FROM K_AUTORI WHERE UNKLNK IN (2, 4)");
        test::Exec(m_mdb, "DELETE FROM K_SOGGETTI WHERE UNKLNK = 5");
        test::Exec(m_mdb, "UPDATE CATALOGO SET TITOLOSORT = 'ZZZ' WHERE UNK = 3");
    }
    test::Snapshot m_sound;
};

TEST_F(KeyRegenerationTest, EveryTableRegeneratedGivesBackTheSoundCatalogue) {
    Damage();
    ASSERT_NE(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    const JobResult result = DbMakeKey(m_mdb, {true});
    EXPECT_EQ(result.End, JobEnd::Finished);
    EXPECT_EQ(result.Message, "Elaborazione conclusa");
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

TEST_F(KeyRegenerationTest, OneTableRegeneratedRewritesItsRowsWithoutEmptyingTheKeyTables) {
    Damage();
    // A row of a record that no longer exists stays in one-table mode.
    test::Exec(m_mdb, "INSERT INTO K_AUTORI (VALUE, TABLELNK, UNKLNK, FLDLNK) "
                      "VALUES ('NESSUNO', 'CATALOGO', 99, 'AUTORE')");
    DbMakeKey(m_mdb, {true}, "catalogo");
    EXPECT_EQ(test::Count(m_mdb, "SELECT COUNT(*) FROM K_AUTORI WHERE UNKLNK = 99"), 1);
    test::Exec(m_mdb, "DELETE FROM K_AUTORI WHERE UNKLNK = 99");
    EXPECT_EQ(test::Differences(m_sound, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
}

TEST_F(KeyRegenerationTest, KilledAtACheckpointAndResumedEndsAsARunStraightThrough) {
    Damage();
    const std::string damaged = CopyOf("DAMAGED.MDB");
    DbMakeKey(m_mdb, {true});
    const test::Snapshot straight = test::TakeSnapshot(m_mdb, {"K_*.UNK", test::KilledSession});
    for (int stopAt : {1, 3, 5}) {
        SCOPED_TRACE(stopAt);
        Restore(damaged);
        KillAtCheckpointIn([&] { DbMakeKey(m_mdb, {true}); }, stopAt);
        ASSERT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "-1");
        EXPECT_EQ(Ini("MAKEKEY", "LASTTABLE"), "CATALOGO");
        // A scheduled start resumes without a question.
        const JobResult result = DbMakeKey(m_mdb, {true});
        EXPECT_EQ(result.End, JobEnd::Finished);
        EXPECT_EQ(test::Differences(straight,
                                    test::TakeSnapshot(m_mdb, {"K_*.UNK", test::KilledSession})),
                  "");
        EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
        EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
    }
}

TEST_F(KeyRegenerationTest, AnsweringNoSaysWhatHappened) {
    struct Case {
        bool pending;
        const char* message;
    } cases[] = {
        {false, "Elaborazione annullata: nessun record elaborato."},
        {true, "Ripresa rifiutata: il punto di ripresa \xe8 stato cancellato, nessun record "
               "elaborato."},
    };
    Damage();
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WriteIni("MAKEKEY", "INTERRUPTED", c.pending ? -1 : 0, DbIni());
        SetNextAnswer(mb::IdNo);
        const JobResult result = DbMakeKey(m_mdb);
        EXPECT_EQ(result.End, JobEnd::Declined);
        EXPECT_EQ(result.Message, c.message);
        EXPECT_EQ(LastShownMessage().text, c.message);
        EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
        EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    }
}

TEST_F(KeyRegenerationTest, AResumePastTheLastRecordSaysSo) {
    WriteIni("MAKEKEY", "INTERRUPTED", -1, DbIni());
    WriteIni("MAKEKEY", "TBNAME", "CATALOGO", DbIni());
    WriteIni("MAKEKEY", "LASTTABLE", "CATALOGO", DbIni());
    WriteIni("MAKEKEY", "LASTREC", 99, DbIni());
    WriteIni("MAKEKEY", "RECSDONE", 9, DbIni());
    const JobResult result = DbMakeKey(m_mdb, {true});
    EXPECT_EQ(result.Message,
              "Elaborazione conclusa\r\nNessun record dal punto di ripresa in poi in:\r\nCATALOGO");
    EXPECT_EQ(Ini("MAKEKEY", "INTERRUPTED"), "0");
}

TEST_F(KeyRegenerationTest, EmptyingEveryKeyTableNeedsAMaintenanceProfile) {
    Damage();
    const test::Snapshot damaged = test::TakeSnapshot(m_mdb, {"K_*.UNK"});
    MaintenanceOperatorHook().Install([] { return MaintenanceOperator{"DEFAULT", false}; });
    EXPECT_EQ(DbMakeKey(m_mdb, {true}).End, JobEnd::Refused);
    EXPECT_EQ(test::Differences(damaged, test::TakeSnapshot(m_mdb, {"K_*.UNK"})), "");
    const std::string log = test::ReadFile(m_install.HomeFile("CATALOGO.LOG"));
    EXPECT_NE(log.find("DbMakeKey: rifiutato al profilo DEFAULT"), std::string::npos) << log;
}

// The demo with the change journal on, whose records carry UNIQUEKEY.
class UniqueKeysTest : public KeyRegenerationTest {
protected:
    std::string Prepare() override {
        return test::PrepareEditedDemo(
            m_install.Home(), m_install.Home() + "/qlog-examples", [](std::string& text) {
                const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
                const std::size_t at = text.find("RETRYSECONDS=5");
                text.insert(at, "QLOG=S" + eol);
            });
    }
    std::set<std::string> Keys() {
        std::set<std::string> keys;
        const test::Snapshot snap = test::TakeSnapshot(m_mdb);
        for (const std::string& row : snap.at("CATALOGO")) {
            const std::size_t at = row.find("UNIQUEKEY=");
            if (at == std::string::npos) continue;
            keys.insert(row.substr(at, row.find('|', at) - at));
        }
        return keys;
    }
};

TEST_F(UniqueKeysTest, EveryRecordGetsANewDistinctKeyAndNothingElseChanges) {
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY"});
    const std::set<std::string> oldKeys = Keys();
    ASSERT_EQ(oldKeys.size(), 5u);
    EXPECT_EQ(DbMakeUniqueKeys(m_mdb, {true}, "CATALOGO").End, JobEnd::Finished);
    EXPECT_EQ(test::Differences(before, test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY"})), "");
    const std::set<std::string> newKeys = Keys();
    EXPECT_EQ(newKeys.size(), 5u) << "records stored within one tick still differ";
    for (const std::string& key : newKeys)
        EXPECT_FALSE(oldKeys.count(key)) << key;
}

TEST_F(UniqueKeysTest, KilledAtACheckpointAndResumedGivesEveryRecordANewKey) {
    const test::Snapshot before = test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY", test::KilledSession});
    const std::set<std::string> oldKeys = Keys();
    KillAtCheckpointIn([&] { DbMakeUniqueKeys(m_mdb, {true}, "CATALOGO"); }, 3);
    ASSERT_EQ(Ini("MAKEUNIQUEKEYS", "INTERRUPTED"), "-1");
    EXPECT_EQ(DbMakeUniqueKeys(m_mdb, {true}).End, JobEnd::Finished);
    EXPECT_EQ(
        test::Differences(before, test::TakeSnapshot(m_mdb, {"*.UNIQUEKEY", test::KilledSession})),
        "");
    const std::set<std::string> newKeys = Keys();
    EXPECT_EQ(newKeys.size(), 5u);
    for (const std::string& key : newKeys)
        EXPECT_FALSE(oldKeys.count(key)) << key;
    EXPECT_EQ(test::IntegrityCheck(m_mdb), "ok");
}

} // namespace
} // namespace kora
