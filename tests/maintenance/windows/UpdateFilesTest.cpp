// Update files taken from the change journal of one demo catalogue and
// replayed into a copy of it.
#include "DemoJobSupport.h"

#include "data/access/Journal.h"
#include "data/definition/DbOptions.h"
#include "maintenance/UpdateFiles.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

class UpdateFilesTest : public DemoJobTest {
protected:
    std::string Prepare() override {
        return PrepareEditedDemo(m_install.Home(), m_install.HomeFile("esempi"),
                                 [](std::string& text) {
                                     text = Edited(text, "BEGIN GENERAL\r\n/PERSON=DEMO\r\n",
                                                   "BEGIN GENERAL\r\n/PERSON=DEMO\r\nQLOG=S\r\n");
                                 });
    }
    void SetUp() override {
        DemoJobTest::SetUp();
        fs::create_directories(m_install.HomeFile("copia"));
        fs::create_directories(m_install.HomeFile("upd"));
        m_copy = m_install.HomeFile("copia/CATALOGO.MDB");
        fs::copy_file(m_mdb, m_copy);
        AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {});
        InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
        ASSERT_TRUE(fs::exists(JournalOfFile(m_mdb))) << "the demo journals its changes";
    }
    static std::string Edited(std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    std::string m_copy;
};

TEST_F(UpdateFilesTest, TheJournalGoesToTheUpdateFileAndOnlyTheChosenOneIsReplayed) {
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    const std::string foreign = m_install.HomeFile("upd/ALTRO.AGG");
    test::WriteFile(foreign, "update file of another database");
    const std::string journal = test::ReadFile(JournalOfFile(m_mdb));
    SetNextFileName(update);
    SetNextAnswer(mb::IdOk);
    DbSaveAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(test::ReadFile(update), journal);
    EXPECT_FALSE(fs::exists(JournalOfFile(m_mdb))) << "taken away";
    EXPECT_EQ(Ini("SETTINGS", "UPDATEOUTFILE"), update);

    const Snapshot before = Rows(m_copy);
    CurrentDbPath() = m_copy;
    SetNextFileName(update);
    SetNextAnswer(mb::IdOk);
    DbLoadAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_EQ(Scalar(m_copy, "SELECT TITOLO FROM CATALOGO"), "\\I \\\\promessi sposi");
    EXPECT_EQ(Scalar(m_copy, "SELECT COUNT(*) FROM K_AUTORI"), "1") << "with its search key";
    for (const std::string& t : Changed(before, Rows(m_copy)))
        EXPECT_TRUE(t == "CATALOGO" || t == "K_AUTORI" || t == "sqlite_sequence") << t;
    EXPECT_FALSE(fs::exists(update)) << "replayed whole";
    EXPECT_EQ(test::ReadFile(foreign), "update file of another database");
    EXPECT_EQ(IntegrityCheck(m_copy), "ok");
}

TEST_F(UpdateFilesTest, AnExistingUpdateFileIsReplacedOrAppendedTo) {
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    const std::string journal = test::ReadFile(JournalOfFile(m_mdb));
    for (int answer : {mb::IdNo, mb::IdYes}) {
        test::WriteFile(update, "before|");
        fs::copy_file(m_mdb, m_mdb + ".bak", fs::copy_options::overwrite_existing);
        test::WriteFile(JournalOfFile(m_mdb), journal);
        SetNextFileName(update);
        SetNextAnswer(answer); // " già presente: elimino?"
        SetNextAnswer(mb::IdOk);
        DbSaveAggio();
        EXPECT_EQ(test::ReadFile(update), answer == mb::IdYes ? journal : "before|" + journal);
    }
}

TEST_F(UpdateFilesTest, WithoutTheJournalOptionNothingMoves) {
    const std::int16_t saved = DbOptions().QLog;
    DbOptions().QLog = 0;
    SetNextFileName(m_install.HomeFile("upd/CAMBI.AGG"));
    DbSaveAggio();
    DbLoadAggio();
    DbOptions().QLog = saved;
    EXPECT_TRUE(fs::exists(JournalOfFile(m_mdb)));
    EXPECT_FALSE(fs::exists(m_install.HomeFile("upd/CAMBI.AGG")));
}

TEST_F(UpdateFilesTest, AReplayKilledMidWayAndRunAgainEndsAsAnUninterruptedOne) {
    AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {});
    AddTitle(m_mdb, "Senilita", "Svevo, Italo", {});
    AddTitle(m_mdb, "La coscienza di Zeno", "Svevo, Italo", {});
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    SetNextFileName(update);
    SetNextAnswer(mb::IdOk);
    DbSaveAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    const std::string bytes = test::ReadFile(update);
    const std::string empty = m_install.HomeFile("copia/VUOTO.MDB");
    fs::copy_file(m_copy, empty);
    auto load = [&] {
        SetNextFileName(update);
        SetNextAnswer(mb::IdOk);
        DbLoadAggio();
    };

    const std::string whole = m_install.HomeFile("copia/INTERO.MDB");
    fs::copy_file(m_copy, whole);
    CurrentDbPath() = whole;
    int entries = 0;
    JournalReplayProbe().Install([&](DbObj&, int applied) { entries = applied; });
    load();
    JournalReplayProbe().Reset();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    ASSERT_GE(entries, 4);
    ASSERT_EQ(Scalar(whole, "SELECT COUNT(*) FROM CATALOGO"), "4");
    const Snapshot replayed = Rows(whole, false);

    CurrentDbPath() = m_copy;
    for (int killAt : {1, 2, entries - 1}) {
        SCOPED_TRACE(killAt);
        fs::copy_file(empty, m_copy, fs::copy_options::overwrite_existing);
        test::WriteFile(update, bytes);
        ErrClear(true);
        ClearNextAnswers();
        JobConsole console;
        ASSERT_TRUE(KilledIn(
            [&] {
                JournalReplayProbe().Install([killAt](DbObj&, int applied) {
                    if (applied == killAt) ::raise(SIGKILL);
                });
                load();
            },
            console));
        EXPECT_TRUE(fs::exists(update)) << "kept for the next run";
        fs::remove(m_install.HomeFile("copia/CATALOGO.LDB"));
        ClearNextAnswers();
        load();
        ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        EXPECT_FALSE(fs::exists(update));
        EXPECT_EQ(Changed(Rows(m_copy, false), replayed), std::vector<std::string>{})
            << "nothing skipped, nothing applied twice";
        EXPECT_EQ(IntegrityCheck(m_copy), "ok");
    }
}

} // namespace
