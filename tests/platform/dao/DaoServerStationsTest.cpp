// Stations as separate processes on one catalogue on the server: AutoNumbers
// never collide, a station killed in the middle of a save leaves the data
// whole, and a station that loses the server says so, writes nothing half,
// and goes on once the server is back.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "DaoTestSupport.h"
#include "platform/dao/Database.h"
#include "platform/dao/ServerConnect.h"
#include "platform/dao/sql/DaoError.h"
#include "support/PgTestServer.h"

namespace {

using kora::test::PgTestServer;

// Gives 0 when the action ends without a dao::Error, so 0 means success in the checks below. An
// exception of any other type passes through and fails the test.
int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const dao::Error& error) {
        return error.Number();
    }
    return 0;
}

class ServerStations : public ::testing::Test {
protected:
    void SetUp() override {
        KORA_NEED_SERVER();
        auto& server = PgTestServer::Instance();
        auto address = server.Address(server.NewDatabase());
        address.schema = "BANCO";
        // Clear password: the children need no key file of their own.
        connect = "ODBC;DRIVER=PostgreSQL;SERVER=" + address.host + ";PORT=" + address.port +
                  ";DATABASE=" + address.database + ";UID=" + address.user +
                  ";PWD=" + address.password + ";SCHEMA=BANCO";
        ws = dao::engine().CreateWorkspace("stazione", "admin", "");
        // The stations later open "BANCO" with this same connect text, so parent and children work
        // on one catalogue.
        db = ws->CreateDatabase(connect);
        kora::test::MakeTable(db, "PRESTITI",
                              {{"STAZIONE", dao::dbText, 20}, {"N", dao::dbLong, 0}});
    }
    void TearDown() override {
        // gtest calls TearDown even when SetUp was skipped or failed half way, and then ws can
        // still be null.
        if (ws) ws->Close();
    }

    // Runs body in a process of its own (a station), which ends without
    // running this process's destructors; the exit code says how it went.
    pid_t Station(const std::function<int()>& body) {
        // The child inherits copies of ws and db with their server connection. Each body makes a
        // workspace of its own, because two processes talking over one connection would mix their
        // traffic.
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 1;
            try {
                code = body();
            } catch (...) {
                // An exception must not leave the child, or it would unwind into the copied test
                // runner and carry on there as a second run.
                code = 2;
            }
            // Normal destructors could log off the connection that the parent still uses.
            _exit(code);
        }
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal has no exit code and reads as -1, which is how the kill test
        // tells it from a body that returned.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    long Count(const std::string& where = "") {
        // The where text is joined straight to the table name, so it must begin with a space, as
        // in " WHERE N = 2".
        auto rs =
            db->OpenRecordset("SELECT Count(*) AS C FROM PRESTITI" + where, dao::dbOpenSnapshot);
        return rs->Value("C").ToLong();
    }

    std::string connect;
    dao::WorkspacePtr ws;
    dao::DatabasePtr db;
};

TEST_F(ServerStations, AutoNumbersOfTwoStationsAddingAtOnceNeverCollide) {
    constexpr int kRows = 150;
    auto adder = [&](const char* name) {
        // The inner function is the body of the child. A failed gtest check would stay in the
        // child's memory, so it reports through its return code alone.
        return [this, name] {
            auto own = dao::engine().CreateWorkspace(name, "admin", "");
            auto shared = own->OpenDatabase("BANCO", false, false, connect);
            auto rs = shared->OpenRecordset("PRESTITI", dao::dbOpenDynaset);
            for (int i = 0; i < kRows; ++i) {
                // One short transaction for each row lets the two stations add in between each
                // other's rows.
                own->BeginTrans();
                rs->AddNew();
                // The number shown before Update is the one stored.
                const long unk = rs->Value("UNK").ToLong();
                rs->SetValue("STAZIONE", vb::Variant(std::string(name)));
                // N keeps the number seen before Update, so the parent can compare it with the UNK
                // that was stored.
                rs->SetValue("N", vb::Variant(static_cast<int>(unk)));
                rs->Update();
                own->CommitTrans();
            }
            own->Close();
            return 0;
        };
    };
    // Both children start before either is waited for. Waiting after the first would make them run
    // in turn and no collision could show.
    const pid_t one = Station(adder("uno"));
    const pid_t two = Station(adder("due"));
    EXPECT_EQ(Wait(one), 0);
    EXPECT_EQ(Wait(two), 0);
    auto rs = db->OpenRecordset("SELECT UNK, N FROM PRESTITI", dao::dbOpenSnapshot);
    std::set<long> seen;
    for (; !rs->Eof(); rs->MoveNext()) {
        EXPECT_EQ(rs->Value("UNK").ToLong(), rs->Value("N").ToLong());
        seen.insert(rs->Value("UNK").ToLong());
    }
    // The set drops duplicates, so 300 rows must give 300 distinct numbers; one collision would
    // leave 299.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kRows));
}

TEST_F(ServerStations, AStationKilledInTheMiddleOfASaveLeavesTheDataWhole) {
    {
        // This row leaves N Null, and that is the state the killed station's UPDATE must be rolled
        // back to.
        auto rs = db->OpenRecordset("PRESTITI", dao::dbOpenTable);
        rs->AddNew();
        rs->SetValue("STAZIONE", vb::Variant("prima"));
        rs->Update();
    }
    int ready[2];
    // The pipe has to exist before the fork so that both processes share it.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t victim = Station([&] {
        auto own = dao::engine().CreateWorkspace("vittima", "admin", "");
        auto shared = own->OpenDatabase("BANCO", false, false, connect);
        own->BeginTrans();
        shared->Execute("UPDATE PRESTITI SET N = 1");
        auto rs = shared->OpenRecordset("PRESTITI", dao::dbOpenTable);
        for (int i = 0; i < 50; ++i) {
            rs->AddNew();
            rs->SetValue("STAZIONE", vb::Variant("mezza"));
            rs->Update();
        }
        // The byte goes out only after the UPDATE and all 50 rows, so the kill lands inside an
        // open transaction with work pending.
        const char signal = 1;
        (void)!write(ready[1], &signal, 1);
        pause();
        return 0;
    });
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    // SIGKILL cannot be caught, so the victim gets no chance to roll back; the server has to undo
    // the work when the connection drops.
    kill(victim, SIGKILL);
    EXPECT_EQ(Wait(victim), -1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(Count(), 1) << "nothing of the killed station's save";
    EXPECT_EQ(Count(" WHERE N Is Null"), 1);
    // Its lock went with it: the row takes a write at once.
    EXPECT_EQ(ErrorOf([&] { db->Execute("UPDATE PRESTITI SET N = 2"); }), 0);
    EXPECT_EQ(Count(" WHERE N = 2"), 1);
}

TEST_F(ServerStations, AServerStoppedUnderARunningStationIsReportedAndTheStationGoesOn) {
    auto& cluster = PgTestServer::Instance().Cluster();
    if (PgTestServer::Instance().Shared()) GTEST_SKIP() << "the run's shared server";
    ws->BeginTrans();
    auto rs = db->OpenRecordset("PRESTITI", dao::dbOpenDynaset);
    rs->AddNew();
    rs->SetValue("STAZIONE", vb::Variant("in corso"));
    rs->Update();
    cluster.Stop();
    // Starts the server again however the test ends, by an early return or an exception too. On
    // the normal path it is already running, hence the check.
    struct Restart {
        dao::pg::PrivateCluster& cluster;
        ~Restart() {
            if (!cluster.Running()) cluster.Start();
        }
    } restart{cluster};
    int number = 0;
    std::string text;
    try {
        // Caught by hand because the text is needed as well, and ErrorOf keeps only the number.
        ws->CommitTrans();
    } catch (const dao::Error& error) {
        number = error.Number();
        text = error.Description();
    }
    EXPECT_TRUE(dao::IsBusyError(number)) << number << " " << text;
    EXPECT_NE(text.find("non risponde"), std::string::npos) << text;
    ws->Rollback();
    // Still down: every try answers the same, the station stays up.
    EXPECT_TRUE(dao::IsBusyError(ErrorOf([&] { Count(); })));
    // The same ws and db are used from here on without being reopened, so the broken connection
    // has to be renewed beneath them.
    cluster.Start();
    EXPECT_EQ(Count(), 0) << "the transaction the server lost wrote nothing";
    auto again = db->OpenRecordset("PRESTITI", dao::dbOpenDynaset);
    again->AddNew();
    again->SetValue("STAZIONE", vb::Variant("dopo"));
    again->Update();
    EXPECT_EQ(Count(), 1);
}

} // namespace
