#include "circulation/engine/ReservationNotices.h"
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "data/definition/SupportRoutines.h"

namespace kora::test {
namespace {

class ReservationNoticesTest : public MovementFixture {
protected:
    std::string Solle(int unk) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT M_SOLLE, M_FLAG FROM Q_MOVIM WHERE UNK = " + std::to_string(unk),
            dao::dbOpenSnapshot);
        const std::string value = rs->Value("M_FLAG").ToString() + rs->Value("M_SOLLE").ToString();
        rs->Close();
        return value;
    }
};

TEST_F(ReservationNoticesTest, AReturnedItemPassesToItsFirstReservation) {
    Add({.unk = 1, .cod = "00000001", .flag = "0", .data = -20});
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -10, .solle = "N"});
    Add({.unk = 3, .cod = "00000001", .flag = "8", .data = -5, .solle = "N"});
    Add({.unk = 4, .cod = "00000002", .flag = "8", .inv = "INV000002", .data = -15, .solle = "N"});
    User& user = Patron("00000001");
    ASSERT_EQ(user.ReadMovim(1).substr(0, 5), "STOP#");
    EXPECT_EQ(user.SetPrenoD(true), "OK#MSG#Utente da avvisare#");
    EXPECT_EQ(Solle(2), "8D");
    EXPECT_EQ(Solle(3), "8N");
    EXPECT_EQ(Solle(4), "8N");
    // Already notified, and not lapsed yet: left alone.
    LoanParms().P_GGLEVPR = 10;
    m_db->WorkDb()->Execute("UPDATE Q_MOVIM SET M_SOLLE = 'A' WHERE UNK = 2");
    user.ReadMovim(1);
    EXPECT_EQ(user.SetPrenoD(true), "OK#MSG##");
    LoanParms().TIPO_PREN = false;
    EXPECT_EQ(user.SetPrenoD(true), "");
}

TEST_F(ReservationNoticesTest, CancellingAtThePromptShowsTheNextOne) {
    Add({.unk = 1, .cod = "00000001", .flag = "0", .data = -20});
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -10, .solle = "N"});
    Add({.unk = 3, .cod = "00000001", .flag = "8", .data = -5, .solle = "N"});
    User& user = Patron("00000001");
    user.ReadMovim(1);
    std::vector<std::string> firstLines;
    int shown = 0;
    ReservationPromptHook().Install([&] {
        firstLines.push_back(GetInfoLine(1));
        if (shown++ == 0) SetNextAnswer(mb::IdYes);
        return shown == 1 ? 120 : 113;
    });
    EXPECT_EQ(user.SetPrenoD(), "OK#MSG#Utente avvisato#");
    ReservationPromptHook().Reset();
    ASSERT_EQ(firstLines.size(), 2u);
    EXPECT_EQ(firstLines[0], "E' PRESENTE UNA PRENOTAZIONE PER QUEST'OPERA");
    EXPECT_EQ(firstLines[1], "E' PRESENTE UN'ALTRA PRENOTAZIONE PER QUEST'OPERA");
    EXPECT_EQ(Solle(2), "9N");
    EXPECT_EQ(Solle(3), "8A");
    EXPECT_EQ(GetInfoLine(8), "Anno      : ");
    EXPECT_EQ(GetInfoLine(10), "Cod.Utente: 00000001");
}

TEST_F(ReservationNoticesTest, LapsedNoticesAreFoundWithAnEmptyLevelAndOneRulesRow) {
    Add({.unk = 1, .cod = "00000001", .flag = "8", .data = -30, .solle = "A"});
    Exec("UPDATE Q_MOVIM SET M_DATASOLL = " + DayValue(-10) + " WHERE UNK = 1");
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -20, .solle = "N"});
    // A second row of rules must not count the reservations twice.
    Exec("INSERT INTO Q_PARPRE (GIOPRE, P_GGLEVPR) VALUES (15, 99)");
    Exec("UPDATE Q_PARPRE SET P_FLLEVPR = NULL");
    User& user = Patron("00000001");
    LoanParms().P_FLLEVPR.clear();
    LoanParms().P_GGLEVPR = 5;
    user.CtrlPreno();
    EXPECT_EQ(Solle(2), "8D");
}

} // namespace
} // namespace kora::test
