// Two stations on one catalogue on a server, each a program of its own with
// its own program folder (the catalogue's INI and side files in each, the
// tables on the server): counters, record locks, the same copy lent by both
// at once, a station killed while it saves.

#include "support/Fixtures.h"
#include "support/PgTestServer.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

#include "common/ErrorConvention.h"
#include "common/IniProfile.h"
#include "common/TaggedStrings.h"
#include "data/access/DbObj.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kora::test {
namespace {

namespace fs = std::filesystem;

// A file that is not there reads as empty text, so a station that wrote no answer fails the
// comparison instead of stopping the test here.
std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reading ends at the first thing that is not a number; a missing file gives an empty list.
std::vector<long> Numbers(const std::string& path) {
    std::vector<long> numbers;
    std::ifstream in(path);
    for (long n = 0; in >> n;)
        numbers.push_back(n);
    return numbers;
}

// Waits up to a minute, 6000 turns of 10 milliseconds, and returns without a word when the time
// runs out. The callers therefore assert that the file exists right afterwards.
void WaitFor(const std::string& path) {
    for (int i = 0; i < 6000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The stations are separate processes and share nothing in memory with the test. They meet it
// through the tables on the server and through small files in the scratch folder: "ready" and
// "started" come from a station, "go" goes to one, and the .txt files carry the answers back.
class ServerStationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KORA_NEED_SERVER();
        auto& server = PgTestServer::Instance();
        // SetUp runs before each test, so each one starts in a new database. The absolute figures
        // below, such as counters 1 to 40 or a single loan, rest on that.
        const auto address = server.Address(server.NewDatabase());
        // In clear: each installation enciphers with its own key.
        m_connect = "ODBC;DRIVER=PostgreSQL;SERVER=" + address.host + ";PORT=" + address.port +
                    ";DATABASE=" + address.database + ";UID=" + address.user +
                    ";PWD=" + address.password + ";SCHEMA=CATALOGO";
        for (const char* station : {"A", "B"})
            fs::create_directories(m_dir.path() / station / "win");
        // Only A gets the definition, since A's folder creates the tables. B receives its files
        // after the creation and opens the same tables.
        for (const char* f : {"CATALOGO.Fld", "CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(ExampleFile(f), Folder("A") + "/" + f);
        // CONNECT must be in the INI before CreateDataBase runs: it is what sends the tables to
        // the server instead of a local file. The unnamed stream closes at the end of the
        // statement, so the text is on disk by then.
        std::ofstream(Folder("A") + "/CATALOGO.INI", std::ios::app)
            << "\r\n[SERVER]\r\nCONNECT=" << m_connect << "\r\n";
        // The assertion after CreateDataBase reads the error state, which an error left from
        // before would spoil.
        ErrClear(true);
        auto db = std::make_shared<DbObj>();
        db->CreateDataBase(Folder("A") + "/CATALOGO.Fld");
        ASSERT_EQ(ErrState().SavedNumber, 0) << ErrState().Description;
        db->ShutDown();
        ASSERT_FALSE(fs::exists(Mdb("A"))) << "the tables are on the server";
        for (const char* f : {"CATALOGO.INI", "CATALOGO.FLR", "StopArt.LST"})
            fs::copy_file(Folder("A") + "/" + f, Folder("B") + "/" + f);
        // One record for the stations to edit.
        db = std::make_shared<DbObj>();
        db->OpenDatabase(Mdb("A"));
        std::string set = db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
        std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
        mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(std::string("Cuore"));
        // With true as its last argument RecUpdate adds the mask's values as a new record; the
        // count below goes to 1.
        db->RecUpdate(set, *mask, true);
        db->CloseRecordset(set);
        db->ShutDown();
        ASSERT_EQ(Number("SELECT COUNT(*) FROM CATALOGO"), 1);
        // The opens above kept the password under this process's key: each
        // station gets it in clear, to keep it under its own.
        for (const char* station : {"A", "B"}) {
            IniProfile ini;
            ini.Path = Folder(station) + "/CATALOGO.INI";
            WriteIni("SERVER", "CONNECT", m_connect, ini);
        }
    }

    std::string Folder(const std::string& station) const {
        return (m_dir.path() / station).string();
    }
    // No file stands at this path, as SetUp asserts. It still names the catalogue, whose INI
    // beside it leads to the server.
    std::string Mdb(const std::string& station) const { return Folder(station) + "/CATALOGO.MDB"; }
    std::string File(const std::string& name) const { return (m_dir.path() / name).string(); }

    // The station program, in its own program folder.
    pid_t Station(const std::string& station, const std::vector<std::string>& args) {
        const std::string program = KORA_BINARY_DIR "/tests/kora_test_station";
        const pid_t pid = fork();
        // The variables are set in the child alone, so the two stations get different folders and
        // the test's own environment stays as it was. The parent returns at once without waiting,
        // which lets two stations run together; the caller must collect the pid later, with ExitOf
        // or waitpid.
        if (pid == 0) {
            setenv("KORA62_HOME", Folder(station).c_str(), 1);
            setenv("KORA62_WINDIR", (Folder(station) + "/win").c_str(), 1);
            std::vector<std::string> all{program};
            all.insert(all.end(), args.begin(), args.end());
            // execv wants writable pointers closed by a null one. They point into the strings of
            // all, so that vector must be complete before the first pointer is taken: a later
            // insertion could move the strings.
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit leaves without running the exit handlers or
            // flushing the buffers copied from the test process, and ExitOf then reports 127.
            _exit(127);
        }
        return pid;
    }
    int ExitOf(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A station ended by a signal has no exit code; -1 keeps a crash from passing for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    long Number(const std::string& sql) {
        // Each call opens a read-only connection of its own and closes it again, so the figure
        // comes from what the server holds and not from a station's memory.
        dao::DatabasePtr db = dao::engine().OpenDatabase(Mdb("A"), false, true, m_connect);
        dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        const vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        db->Close();
        // No row, Null and Empty count as 0, so a SUM or MAX over no records can be compared as a
        // number.
        return v.IsNull() || v.IsEmpty() ? 0 : v.ToLong();
    }

    ScratchDir m_dir;
    std::string m_connect;
};

TEST_F(ServerStationsTest, CountersDrawnByTwoStationsAtOnceNeverCollide) {
    const pid_t a = Station("A", {"draw", Mdb("A"), "20", File("a.txt")});
    const pid_t b = Station("B", {"draw", Mdb("B"), "20", File("b.txt")});
    ASSERT_EQ(ExitOf(a), 0);
    ASSERT_EQ(ExitOf(b), 0);
    std::vector<long> all = Numbers(File("a.txt"));
    for (long n : Numbers(File("b.txt")))
        all.push_back(n);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), 40u);
    // Sorted, the value at position i must be i + 1. Had both stations drawn 7, position 7 would
    // hold 7 instead of 8; a skipped number shows in the same way.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i], static_cast<long>(i) + 1) << "numbers 1 to 40, each once";
    // The counter's row keeps the last number given out, here 20 + 20.
    EXPECT_EQ(Number("SELECT MAX(LASTVALUE) FROM AUTOINCR WHERE FIELDNAME='NUMCOLL'"), 40);
}

TEST_F(ServerStationsTest, ARecordOneStationEditsIsRefusedToTheOther) {
    const pid_t a = Station("A", {"hold", Mdb("A"), File("ready"), File("go")});
    // The order matters: B may start only once A holds the record, and "go" is written only after
    // B has ended. Otherwise B could find the record free and nothing would be refused.
    WaitFor(File("ready"));
    ASSERT_TRUE(fs::exists(File("ready")));
    // The refused station still exits with 0; the refusal itself is in its file.
    ASSERT_EQ(ExitOf(Station("B", {"edit", Mdb("B"), File("refused.txt")})), 0);
    { std::ofstream(File("go")) << "1"; }
    ASSERT_EQ(ExitOf(a), 0);
    const std::string refused = Text(File("refused.txt"));
    // The first line of the answer is the error number, the rest its message. The message is
    // compared in capitals below, so its case does not matter, and up to the points where the date
    // and the record's code begin.
    EXPECT_EQ(refused.substr(0, refused.find('\n')), std::to_string(ErrRecordLock)) << refused;
    EXPECT_NE(vb::UCase(refused).find("BLOCCATO DA UN ALTRO UTENTE IL "), std::string::npos)
        << refused;
    EXPECT_NE(vb::UCase(refused).find("(TABELLA CATALOGO - CODICE "), std::string::npos) << refused;
    // Given back: the other station edits it now.
    ASSERT_EQ(ExitOf(Station("B", {"edit", Mdb("B"), File("again.txt")})), 0);
    EXPECT_EQ(Text(File("again.txt")), "OK");
}

TEST_F(ServerStationsTest, SameCopyLentByBothStationsAtOnceGoesToOne) {
    // Both stations are given the same "go" file, so one write releases them together. They lend
    // the same copy to two different patrons.
    const pid_t a = Station("A", {"lend", Mdb("A"), "00000001", File("go"), File("a.txt")});
    const pid_t b = Station("B", {"lend", Mdb("B"), "00000002", File("go"), File("b.txt")});
    // Both open and ready before they are let go together.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    { std::ofstream(File("go")) << "1"; }
    ASSERT_EQ(ExitOf(a), 0);
    ASSERT_EQ(ExitOf(b), 0);
    const std::string mine = Text(File("a.txt")), theirs = Text(File("b.txt"));
    // The answer is a list parted by '#', with its first token at position 1.
    const bool aWon = TokenAt(mine, "#", 1) == "OK";
    const bool bWon = TokenAt(theirs, "#", 1) == "OK";
    // Two different truth values mean exactly one winner: the test fails if both lent the copy and
    // also if neither did.
    EXPECT_NE(aWon, bWon) << mine << " / " << theirs;
    // Takes the loser's answer; rfind from position 0 tests that the text begins with the refusal.
    EXPECT_EQ((aWon ? theirs : mine).rfind("STOP#MSG#IN PRESTITO", 0), 0u)
        << mine << " / " << theirs;
    // The three figures check that the refused loan left no trace: one movement, one loan counted
    // on the copy, and one over all patrons together, whichever of them won.
    EXPECT_EQ(Number("SELECT COUNT(*) FROM Q_MOVIM"), 1);
    EXPECT_EQ(Number("SELECT TOTPRE FROM Q_LIBRI WHERE M_NINVENT='INV000001'"), 1);
    EXPECT_EQ(Number("SELECT SUM(U_TOTPRE) FROM Q_UTENTI"), 1);
}

TEST_F(ServerStationsTest, StationKilledWhileSavingLeavesTheServersDataWhole) {
    // The figures before the start are the base for the sums below, as SetUp has already saved a
    // record.
    const long before = Number("SELECT COUNT(*) FROM CATALOGO");
    const long keys = Number("SELECT COUNT(*) FROM K_AUTORI");
    const pid_t a = Station("A", {"save", Mdb("A"), File("started")});
    WaitFor(File("started"));
    ASSERT_TRUE(fs::exists(File("started")));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // SIGKILL cannot be caught, so the station gets no chance to finish or undo its work. The
    // plain waitpid only collects the process, since its exit status says nothing here.
    kill(a, SIGKILL);
    waitpid(a, nullptr, 0);

    const long saved = Number("SELECT COUNT(*) FROM CATALOGO WHERE TITOLO LIKE 'Salvato*'");
    // At least three saves must have got through, or the sums below would hold without testing
    // anything.
    EXPECT_GE(saved, 3);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM CATALOGO"), before + saved);
    // Every record saved has both of its search keys, and no key row is
    // left without its record.
    EXPECT_EQ(Number("SELECT COUNT(*) FROM K_AUTORI"), keys + 2 * saved);
    // The join finds key rows whose record is missing, which the sum alone could hide if another
    // record lacked as many.
    EXPECT_EQ(Number("SELECT COUNT(*) FROM K_AUTORI LEFT JOIN CATALOGO ON K_AUTORI.UNKLNK = "
                     "CATALOGO.UNK WHERE CATALOGO.UNK IS NULL"),
              0);
    // The other station goes on: it edits and draws as before.
    ASSERT_EQ(ExitOf(Station("B", {"edit", Mdb("B"), File("edit.txt")})), 0);
    EXPECT_EQ(Text(File("edit.txt")), "OK");
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

// The server demo's command, without the program's windows: it makes the
// cluster under the program folder and the demo catalogue in it.
TEST(ServerDemoTest, PrepareMakesAUsableCatalogueOnAClusterUnderTheProgramFolder) {
    KORA_NEED_SERVER();
    ScratchDir dir;
    const std::string home = (dir.path() / "home").string();
    const std::string demo = KORA_BINARY_DIR "/bin/kora62-serverdemo";
    // Runs the command as a process of its own with one verb, waits for it and gives its exit
    // code, or -1 if a signal ended it. The folders are set in the child only.
    auto run = [&](const std::string& verb) {
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("KORA62_HOME", home.c_str(), 1);
            setenv("KORA62_WINDIR", (dir.path() / "windows").c_str(), 1);
            execl(demo.c_str(), demo.c_str(), verb.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    ASSERT_EQ(run("--prepare"), 0);
    // The destructor stops the server on every way out from here, also when an ASSERT below
    // returns early. It is declared after the folder and the strings that run refers to, so it is
    // destroyed before them, while they still exist.
    struct Stop {
        std::function<int(const std::string&)> run;
        ~Stop() { run("--stop"); }
    } stop{run};

    EXPECT_TRUE(fs::exists(home + "/pgserver/data/PG_VERSION")) << "the cluster is the folder's";
    EXPECT_FALSE(fs::exists(home + "/CATALOGO.MDB")) << "the tables are on the server";
    const std::string ini = Text(home + "/CATALOGO.INI");
    EXPECT_NE(ini.find("CONNECT=ODBC;DRIVER=PostgreSQL;"), std::string::npos);
    EXPECT_NE(ini.find("PWD=ENC1:"), std::string::npos) << "the password only enciphered";
    EXPECT_NE(Text(home + "/KORLIBRI.INI").find("CATALOGO.MDB"), std::string::npos);

    // Opened as the program opens it, with its installation's key: its
    // patrons are there, a record saves.
    ScopedEnv windows("KORA62_WINDIR", (dir.path() / "windows").string());
    auto db = std::make_shared<DbObj>();
    db->OpenDatabase(home + "/CATALOGO.MDB");
    // Without this the checks below could pass on a local catalogue.
    ASSERT_TRUE(db->WorkDb()->OnServer());
    dao::RecordsetPtr users =
        db->WorkDb()->OpenRecordset("SELECT COUNT(*) FROM Q_UTENTI", dao::dbOpenSnapshot);
    EXPECT_GT(users->Fields(0)->Value().ToLong(), 0);
    users->Close();
    std::string set = db->OpenRecordset("F1", "CATALOGO", 1, "TITOLO");
    std::shared_ptr<MaskCollection> mask = db->MFIELDS(set);
    mask->Item(vb::Variant("TITOLO"))->FieldValue = vb::Variant(std::string("Il barone rampante"));
    db->RecUpdate(set, *mask, true);
    // RsSeek answers false when it finds the record, here the title saved just above.
    EXPECT_FALSE(db->RsSeek(set, {"Il barone rampante"}, "="));
    db->CloseRecordset(set);
    db->ShutDown();
}

} // namespace
} // namespace kora::test
