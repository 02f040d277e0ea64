// Two stations on one catalogue file, each a process of its own with its
// own engine and connection: the same copy lent by both at once, and a
// station killed while it registers requests.

#include "LoanTestSupport.h"
#include "common/DateTexts.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace kora::test {
namespace {

// One end of a pipe between the test and its second station.
struct Channel {
    int fds[2] = {-1, -1};
    Channel() {
        if (pipe(fds) != 0) fds[0] = fds[1] = -1;
    }
    ~Channel() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    // Each process keeps only the end it uses, so that a reader sees the end
    // of the pipe when the writer is gone.
    void KeepReadEnd() { CloseEnd(1); }
    void KeepWriteEnd() { CloseEnd(0); }
    void CloseEnd(int end) {
        if (fds[end] >= 0) close(fds[end]);
        fds[end] = -1;
    }
    void Send(const std::string& text) const {
        const std::string line = text + "\n";
        [[maybe_unused]] ssize_t n = write(fds[1], line.data(), line.size());
    }
    std::string Receive() const {
        std::string text;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }
};

class StationsTest : public DemoDatabase {
protected:
    // The request of a patron for a copy, ready to be registered.
    std::string Prepare(Loans& loans, const std::string& patron, const std::string& option,
                        const std::string& buffer) {
        std::string h = loans.InitLoans();
        loans.ClearLoans(h);
        loans.LoanOption(h, option);
        loans.TestUteCod(h, patron);
        loans.DatiRic(h, "#COD#" + patron + buffer);
        return h;
    }
    long Number(const std::string& sql) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        const vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        return v.IsNull() || v.IsEmpty() ? 0 : v.ToLong();
    }
    // Runs body in a second station; it never returns into the test.
    template <class Body> pid_t Station(Body&& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 0;
            try {
                body();
            } catch (const vb::Error& e) {
                std::fprintf(stderr, "station: %s\n", e.Description().c_str());
                code = 3;
            } catch (...) {
                code = 3;
            }
            _exit(code);
        }
        return pid;
    }
};

constexpr const char* kMonograph =
    "#NAT#M#TIT#Guida alla biblioteca#COLL#A.1.1#INV#INV000001#GIORNI#15#\r\n";

TEST_F(StationsTest, SameCopyLentByTwoStationsAtOnceGoesToOne) {
    Channel ready, go, result;
    const pid_t pid = Station([&] {
        ready.KeepWriteEnd();
        go.KeepReadEnd();
        result.KeepWriteEnd();
        Loans& loans = MainService();
        std::string h = Prepare(loans, "00000002", "LOAN2", kMonograph);
        ready.Send("ready");
        go.Receive();
        result.Send(loans.CommitRequest(h, 6));
    });
    ASSERT_GT(pid, 0);
    ready.KeepReadEnd();
    go.KeepWriteEnd();
    result.KeepReadEnd();
    Loans& loans = MainService();
    std::string h = Prepare(loans, "00000001", "LOAN2", kMonograph);
    ASSERT_EQ(ready.Receive(), "ready");
    go.Send("go");
    const std::string mine = loans.CommitRequest(h, 6);
    const std::string theirs = result.Receive();
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // Free again the day after it is due back.
    const std::string free = NormDate(vb::Variant(vb::Date{vb::Today() + 16}));
    const std::string refusal = "STOP#MSG#IN PRESTITO: PRESUMIBILMENTE DISPONIBILE DAL " + free;
    const bool mineWon = TokenAt(mine, "#", 1) == "OK";
    EXPECT_NE(mineWon, TokenAt(theirs, "#", 1) == "OK") << mine << " / " << theirs;
    EXPECT_EQ((mineWon ? theirs : mine).rfind(refusal, 0), 0u) << mine << " / " << theirs;
    EXPECT_EQ(Number("SELECT COUNT(*) FROM Q_MOVIM"), 1);
    EXPECT_EQ(Number("SELECT COUNT(*) FROM Q_MOVIM WHERE M_CODICE='" +
                     std::string(mineWon ? "00000001" : "00000002") + "'"),
              1);
    EXPECT_EQ(Number("SELECT SUM(TOTPRE) FROM COUNTERS"), 1);
    EXPECT_EQ(Number("SELECT TOTPRE FROM Q_LIBRI WHERE M_NINVENT='INV000001'"), 1);
    EXPECT_EQ(Number("SELECT SUM(U_TOTPRE) FROM Q_UTENTI"), 1);
}

TEST_F(StationsTest, LoanRenewedByAnotherStationMeanwhileIsNotRenewedAgain) {
    Loans& loans = MainService();
    std::string h = Prepare(loans, "00000001", "LOAN2", kMonograph);
    ASSERT_EQ(TokenAt(loans.CommitRequest(h, 6), "#", 1), "OK");
    const std::int32_t unk =
        static_cast<std::int32_t>(Number("SELECT MAX(UNK) FROM Q_MOVIM WHERE M_FLAG='4'"));
    ASSERT_GT(unk, 0);

    // The other station writes the loan's row and holds its transaction
    // open while this one renews: briefly, and longer than the engine's
    // own wait for a lock.
    int days = 40;
    for (int hold : {150, 900}) {
        SCOPED_TRACE(hold);
        ASSERT_EQ(TokenAt(loans.ReadMovim(h, unk), "#", 1), "OK");
        ++days;
        Channel ready;
        const std::string mdb = Mdb();
        const pid_t pid = Station([&] {
            ready.KeepWriteEnd();
            dao::WorkspacePtr ws = dao::engine().CreateWorkspace("other", "admin", "");
            dao::DatabasePtr db = ws->OpenDatabase(mdb);
            ws->BeginTrans();
            dao::RecordsetPtr rs = db->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
            rs->SetIndex("PRIMARY");
            rs->Seek("=", {vb::Variant(unk)});
            rs->Edit();
            rs->SetValue("M_GIORNI", vb::Variant(days));
            rs->SetValue("DATELASTUPDATE", vb::Variant(vb::Date{vb::Now() + days}));
            rs->Update();
            rs->Close();
            ready.Send("ready");
            usleep(static_cast<useconds_t>(hold) * 1000);
            ws->CommitTrans();
            db->Close();
        });
        ASSERT_GT(pid, 0);
        ready.KeepReadEnd();
        ASSERT_EQ(ready.Receive(), "ready");
        SetNextInput(mb::IdOk, "10");
        SetNextAnswer(mb::IdNo);
        std::string answer, error;
        try {
            answer = loans.MovOpera(h, 4, unk);
        } catch (const vb::Error& e) {
            error = e.Description();
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(error, "");
        EXPECT_EQ(answer.rfind("STOP#MSG#IL RECORD RISULTA VARIATO: IMPOSSIBILE COMPLETARE "
                               "L'OPERAZIONE#",
                               0),
                  0u)
            << answer;
        EXPECT_EQ(Number("SELECT M_GIORNI FROM Q_MOVIM WHERE UNK=" + std::to_string(unk)), days)
            << "the other station's renewal stays";
        ClearNextAnswers();
    }
}

TEST_F(StationsTest, StationKilledWhileRegisteringLeavesNoHalfRequest) {
    // Readings of three issues delivered at once: each request is three
    // rows, three readings in the patron's and the library's totals and one
    // in the copy's row, all or nothing.
    const std::string serial = "#NAT#S#TIT#Rivista#COLL#A.1.2#INV#INV000002#\r\n"
                               "2020\tvol. 1\t\r\n2021\tvol. 2\t\r\n2022\tvol. 3\t\r\n";
    for (int delay : {150, 260, 370}) {
        SCOPED_TRACE(delay);
        Channel ready;
        const pid_t pid = Station([&] {
            ready.KeepWriteEnd();
            Loans& loans = MainService();
            std::string h = Prepare(loans, "00000001", "LOAN2", serial);
            ready.Send("ready");
            for (;;)
                loans.CommitRequest(h, 5);
        });
        ASSERT_GT(pid, 0);
        ready.KeepReadEnd();
        ASSERT_EQ(ready.Receive(), "ready");
        usleep(static_cast<useconds_t>(delay) * 1000);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
    }

    Loans& loans = MainService();
    const long rows = Number("SELECT COUNT(*) FROM Q_MOVIM");
    EXPECT_GT(rows, 0);
    EXPECT_EQ(rows % 3, 0);
    EXPECT_EQ(Number("SELECT U_TOTLET FROM Q_UTENTI WHERE U_CODICE='00000001'"), rows);
    EXPECT_EQ(Number("SELECT SUM(TOTLET) FROM COUNTERS"), rows);
    EXPECT_EQ(Number("SELECT TOTLET FROM Q_LIBRI WHERE M_NINVENT='INV000002'"), rows / 3);
    // Nothing the killed station held stops the next registration.
    std::string h = Prepare(loans, "00000001", "LOAN2", serial);
    EXPECT_EQ(TokenAt(loans.CommitRequest(h, 5), "#", 1), "OK");
    EXPECT_EQ(Number("SELECT COUNT(*) FROM Q_MOVIM"), rows + 3);
}

} // namespace
} // namespace kora::test
