// Update files taken from the change journal of a demo catalogue on a
// server, which keeps the journal in its tables, and replayed into a file
// copy of the demo.
#include "maintenance/DemoJobSupport.h"

#include "data/access/Journal.h"
#include "data/definition/DbOptions.h"
#include "data/definition/StationStore.h"
#include "maintenance/UpdateFiles.h"
#include "platform/vb/Strings.h"
#include "shell/DemoCatalogue.h"
#include "support/PgTestServer.h"

using namespace kora;
using namespace kora::test;

namespace {

namespace fs = std::filesystem;

// Moves the change journal of a catalogue on a PostgreSQL server into an update file with
// DbSaveAggio and replays it into a file copy with DbLoadAggio. The fixture prepares two demos,
// one on a new database of the test server and one in a file, both with the journal option
// inserted into their definition text. The tests compare the update file byte for byte with the
// journal read beforehand, then check that the server's journal is empty. A save keeps its
// progress in the INI section SAVEAGGIO, and the second test writes that state by hand to imitate
// saves cut short.
void JournalOn(std::string& text) {
    const std::string from = "BEGIN GENERAL\r\n/PERSON=DEMO\r\n";
    const std::size_t at = text.find(from);
    // A fatal assertion returns from this helper alone, leaving the text unedited. The search
    // includes the CRLF line ends, so a definition with other line ends would fail here.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), from + "QLOG=S\r\n");
}

class UpdateFilesServerTest : public DemoJobTest {
protected:
    std::string Prepare() override {
        const std::string folder = m_install.HomeFile("esempi");
        fs::create_directories(folder);
        // The examples are copied into the test's own folder first, so that the edit below does
        // not touch the originals.
        fs::copy(Examples(), folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string fld = folder + "/CATALOGO.Fld";
        std::string text = test::ReadFile(fld);
        JournalOn(text);
        test::WriteFile(fld, text);
        // Reads m_connect, which must therefore be filled before the catalogue is prepared.
        return shell::PrepareDemoCatalogue(m_install.Home(), folder, m_connect);
    }
    void SetUp() override {
        // Comes first, so that without a server m_connect stays empty, which TearDown takes as the
        // sign that the base fixture was not set up.
        KORA_NEED_SERVER();
        auto& server = PgTestServer::Instance();
        const auto address = server.Address(server.NewDatabase());
        m_connect = "ODBC;DRIVER=PostgreSQL;SERVER=" + address.host + ";PORT=" + address.port +
                    ";DATABASE=" + address.database + ";UID=" + address.user +
                    ";PWD=" + address.password + ";SCHEMA=CATALOGO";
        DemoJobTest::SetUp();
        // For these tests m_mdb is a name by which the engine finds the server's catalogue, with
        // no file behind it.
        ASSERT_FALSE(fs::exists(m_mdb)) << "the tables are on the server";
        // The copy the update files are replayed into: the same demo in a file.
        fs::create_directories(m_install.HomeFile("upd"));
        ASSERT_EQ(PrepareEditedDemo(m_install.HomeFile("copia"), m_install.HomeFile("esempi2"),
                                    JournalOn),
                  "");
        m_copy = m_install.HomeFile("copia/CATALOGO.MDB");
        ASSERT_TRUE(fs::exists(m_copy));
        // A second demo has just been prepared, so the INI file and the current path are set to
        // the server's catalogue explicitly; the saves work on whatever CurrentDbPath() names.
        InitIni(DbIni(), m_install.HomeFile("CATALOGO.INI"));
        CurrentDbPath() = m_mdb;
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp skipped the test, so the base class is torn
        // down only if its set-up was reached.
        if (!m_connect.empty()) DemoJobTest::TearDown();
        dao::engine().SetServerCatalogue(m_mdb, "");
    }
    // The server's journal as it stands now, emptied when `take`.
    std::string ServerJournal(bool take = false) {
        std::string bytes = JournalText(Open(), take);
        Close();
        return bytes;
    }
    // exists is the answer to the question about an update file already there. Leave it 0 when no
    // such question is expected: an extra answer would shift the ones after it.
    void Save(int exists = 0) {
        ErrClear(true);
        ClearNextAnswers();
        SetNextFileName(m_install.HomeFile("upd/CAMBI.AGG"));
        if (exists) SetNextAnswer(exists); // " già presente: elimino?"
        SetNextAnswer(mb::IdOk);
        DbSaveAggio();
        EXPECT_EQ(ErrState().Number, 0) << ErrState().Description;
    }
    // What a save left in the program folder beside the catalogue's files.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> names;
        for (const char* folder : {"", "upd"})
            for (const auto& entry : fs::directory_iterator(m_install.HomeFile(folder))) {
                // The extension is compared in upper case, and the search does not descend into
                // subfolders, so the demo copies and examples are left out.
                const std::string ext = vb::UCase(entry.path().extension().string());
                if (ext == ".TMP" || ext == ".TAK") names.push_back(entry.path().string());
            }
        return names;
    }
    std::string Titles(const std::string& path) {
        return Scalar(path, "SELECT group_concat(TITOLO, '|') FROM "
                            "(SELECT TITOLO FROM CATALOGO ORDER BY TITOLO)");
    }

    std::string m_connect;
    std::string m_copy;
};

TEST_F(UpdateFilesServerTest, EachChangeOnTheServerIsDeliveredOnceAndReplaysIntoAFileCopy) {
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    const int before = std::stoi(Scalar(m_copy, "SELECT COUNT(*) FROM CATALOGO"));
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {});
    // Read without taking, so the changes are still on the server for the save that follows.
    const std::string j1 = ServerJournal();
    ASSERT_FALSE(j1.empty()) << "the server journals the change";
    Save();
    EXPECT_EQ(test::ReadFile(update), j1);
    EXPECT_EQ(ServerJournal(), "") << "taken away";

    AddTitle(m_mdb, "I Malavoglia", "Verga, Giovanni", {});
    AddTitle(m_mdb, "Senilita", "Svevo, Italo", {});
    const std::string j2 = ServerJournal();
    ASSERT_FALSE(j2.empty());
    Save(mb::IdNo); // appended
    EXPECT_EQ(test::ReadFile(update), j1 + j2) << "every change once, in order";
    EXPECT_EQ(ServerJournal(), "");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    // These entries describe a save in progress. Any left behind would make the next save look for
    // work to finish.
    for (const char* key : {"TAKEN", "TAKING", "STAGED", "DELIVER"})
        EXPECT_EQ(Ini("SAVEAGGIO", key), "") << key;

    // With nothing journalled since the last save, the existing update file must keep its bytes.
    Save();
    EXPECT_EQ(LastShownMessage().text, "Nessun aggiornamento da scaricare");
    EXPECT_EQ(test::ReadFile(update), j1 + j2);

    // The replay goes into the catalogue CurrentDbPath() names, so it is switched from the server
    // to the copy first.
    CurrentDbPath() = m_copy;
    ErrClear(true);
    SetNextFileName(update);
    SetNextAnswer(mb::IdOk);
    DbLoadAggio();
    ASSERT_EQ(ErrState().Number, 0) << ErrState().Description;
    EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
    EXPECT_FALSE(fs::exists(update)) << "replayed whole";
    for (const char* t : {"promessi sposi", "Malavoglia", "Senilita"})
        EXPECT_NE(Titles(m_copy).find(t), std::string::npos) << t;
    // One title came from the first save and two from the appended one. An entry applied twice
    // would raise the count above before + 3.
    EXPECT_EQ(Scalar(m_copy, "SELECT COUNT(*) FROM CATALOGO"), std::to_string(before + 3))
        << "each title once";
    EXPECT_EQ(IntegrityCheck(m_copy), "ok");
}

// A save cut short while it takes the server's journal, at each point of
// the take, leaves the changes either on the server or in its taken file:
// the next save delivers each of them once.
TEST_F(UpdateFilesServerTest, ATakeCutShortIsDeliveredOnceByTheNextSave) {
    const std::string update = m_install.HomeFile("upd/CAMBI.AGG");
    AddTitle(m_mdb, "I promessi sposi", "Manzoni, Alessandro", {});
    Save();
    // j0 is what the update file holds at the start of each case; it is written back at the end of
    // the loop.
    const std::string j0 = test::ReadFile(update);

    enum class Cut { BeforeTheServersCommit, AfterTheCommit, AfterTheRename };
    struct Case {
        const char* where;
        Cut cut;
    };
    const Case cases[] = {
        {"the staging file half-written, the server's transaction not committed",
         Cut::BeforeTheServersCommit},
        {"the server's transaction committed, the staging file not yet renamed",
         Cut::AfterTheCommit},
        {"the taken file in place, the server's record of the take not forgotten",
         Cut::AfterTheRename},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        AddTitle(m_mdb, "Novella " + std::to_string(++n), "Verga, Giovanni", {});
        const std::string j1 = ServerJournal();
        ASSERT_FALSE(j1.empty());
        // The killed save's state: its taken name recorded, then the take.
        const std::string taken = m_install.HomeFile("4321.TMP");
        const std::string staging = m_install.HomeFile("4321.TAK");
        // Both entries hold the final name, 4321.TMP, although the bytes are first written to
        // 4321.TAK. The rename between the two is one of the points tested.
        WriteIni("SAVEAGGIO", "TAKEN", taken, DbIni());
        WriteIni("SAVEAGGIO", "TAKING", taken, DbIni());
        if (c.cut == Cut::BeforeTheServersCommit) {
            // Half the journal is on disk while the server still holds the whole. The next save
            // has to drop this half, or part of the changes would be delivered twice.
            test::WriteFile(staging, j1.substr(0, j1.size() / 2));
        } else {
            // Here the take is really carried out through the store, with the semaphore held
            // around it. The callback gets the bytes and writes them to the staging file, while
            // the server is given the final name.
            dao::DatabasePtr db = dao::engine().OpenDatabase(m_mdb);
            auto store = StationStore::For(db);
            ASSERT_TRUE(store->OnServer());
            ASSERT_TRUE(store->HoldSemaphore());
            ASSERT_TRUE(store->TakeJournal(
                taken, [&](const std::string& bytes) { test::WriteFile(staging, bytes); }));
            store->ReleaseSemaphore();
            // The store was obtained for this database, so it is let go before the database is
            // closed.
            store.reset();
            db->Close();
            if (c.cut == Cut::AfterTheRename) fs::rename(staging, taken);
        }
        // A change made after the cut must follow the taken ones in the update file.
        AddTitle(m_mdb, "Racconto " + std::to_string(n), "Verga, Giovanni", {});
        // Still on the server: the new change, and the taken one unless
        // the take was committed.
        const std::string onServer = ServerJournal();
        Save(mb::IdNo);
        EXPECT_EQ(LastShownMessage().text, "Elaborazione conclusa");
        // Before the commit, onServer still holds j1 and the Racconto entry, so j0 + onServer is
        // complete. After it, onServer holds just the Racconto entry and j1 must come from the
        // taken file, giving j0 + j1 + onServer.
        const std::string expected =
            j0 + (c.cut == Cut::BeforeTheServersCommit ? "" : j1) + onServer;
        EXPECT_EQ(test::ReadFile(update), expected) << "every change once, in the order taken";
        EXPECT_EQ(ServerJournal(), "");
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
        EXPECT_EQ(Ini("SAVEAGGIO", "TAKING"), "");
        // Puts the update file back to j0, so that the expected bytes of the next case do not
        // depend on this one.
        test::WriteFile(update, j0);
    }
}

} // namespace
