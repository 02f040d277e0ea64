/*
 * Checks how a closure and a midday break of the reading room change a patron's request. One test
 * runs SerChiuso over several closure periods, then reads the answer string and the request date
 * left in the user; it also depends on the global LoanHostMode, set ahead of the calls. The other
 * gives a room a break and moves the fixture's clock around its two ends for TestPausa.
 */
#include "circulation/engine/RoomHours.h"
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "common/TaggedStrings.h"

namespace kora::test {
namespace {

class RoomHoursTest : public MovementFixture {};

TEST_F(RoomHoursTest, ClosuresOfServicesAndRooms) {
    User& user = Patron("00000001");
    struct Case {
        const char* from;
        const char* to;
        // An explicit reopening date, which wins over the computed one: closed until Friday 13/03,
        // the request goes to 20/03 and not to Monday 16/03.
        const char* next;
        std::string answer;
        std::string dataFmt;
    } cases[] = {
        {"", "", "", "OK#MSG##", "11/03/2026"},
        {"12/03/2026", "20/03/2026", "", "OK#MSG##", "11/03/2026"},
        {"01/03/2026", "10/03/2026", "", "OK#MSG##", "11/03/2026"},
        // Closed through today: the request is for the next open day.
        {"01/03/2026", "11/03/2026", "",
         "STOP#MSG#SERVIZIO LETTURA SOSPESO DAL 01/03/2026 AL 11/03/2026#", "12/03/2026"},
        {"01/03/2026", "13/03/2026", "",
         "STOP#MSG#SERVIZIO LETTURA SOSPESO DAL 01/03/2026 AL 13/03/2026#", "16/03/2026"},
        {"01/03/2026", "13/03/2026", "20/03/2026",
         "STOP#MSG#SERVIZIO LETTURA SOSPESO DAL 01/03/2026 AL 13/03/2026#", "20/03/2026"},
        {"01/03/2026", "", "",
         "STOP#MSG#SERVIZIO LETTURA SOSPESO DAL 01/03/2026 A TEMPO "
         "INDETERMINATO#",
         "11/03/2026"},
    };
    LoanHostMode() = HostOutside;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        // One user serves all the rows and SerChiuso moves its request date, so the state left by
        // the previous row is cleared first.
        user.ClearLoans();
        bool force = true;
        EXPECT_EQ(
            user.SerChiuso(c.from, c.to, "", "SERVIZIO LETTURA SOSPESO ", c.next, false, force),
            c.answer);
        EXPECT_EQ(user.DataFmt(), c.dataFmt);
    }
    // Without the prompt the refusal comes back with the flag turned on.
    LoanHostMode() = HostMain;
    bool force = false;
    EXPECT_EQ(GetParam(user.SerChiuso("01/03/2026", "", "", "SALA X CHIUSA ", "", false, force),
                       "ACTION"),
              "STOP");
    EXPECT_TRUE(force);
    // Ignored at the desk: open, the request moved to the reopening.
    user.ClearLoans();
    SetNextAnswer(mb::IdYes);
    EXPECT_EQ(user.SerChiuso("01/03/2026", "13/03/2026", "", "X ", "", true, force), "OK#MSG##");
    // Here the request moves to the day right after the closure, Saturday 14/03, while the refusal
    // above skipped to Monday 16/03.
    EXPECT_EQ(user.DataFmt(), "14/03/2026");
    SetNextAnswer(mb::IdNo);
    EXPECT_EQ(user.SerChiuso("01/03/2026", "13/03/2026", "", "X ", "", true, force), "STOP#MSG##");
}

TEST_F(RoomHoursTest, LunchBreakOfTheDistribution) {
    User& user = Patron("00000001", "LOAN0");
    const int weekday = vb::Weekday(vb::Today());
    auto room = ParmSaleCollection().Item("1");
    // Room hours are kept per weekday, so the break must go on the weekday of the clock's today.
    room->ParSet(weekday, "ORAIN_P", "13.00");
    room->ParSet(weekday, "ORAFI_P", "14.00");
    user.Sala = "1";
    const std::string closed = "OK#MSG#Il servizio distribuzione libri \xE8 chiuso dalle 13.00 "
                               "alle 14.00\r\nLa richiesta sar\xE0 evasa dalle 14.00#NOME#";
    struct Case {
        double hour;
        std::string answer;
    } cases[] = {{12.99, "OK#MSG##NOME#"},
                 {13.0, closed},
                 {14.0, closed},
                 {14.0 + 1.0 / 60, "OK#MSG##NOME#"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        // The extra 1e-7 of a day, about 9 ms, keeps the rounding of hour / 24 from falling just
        // before the full minute. Both ends belong to the break: 13.00 and 14.00 are closed, 14.01
        // is not.
        m_clock.SetNow(Day() + c.hour / 24 + 1e-7);
        EXPECT_EQ(user.TestPausa(), c.answer);
    }
    // Only a patron's own request is told.
    user.LoanOption = "LOAN2";
    m_clock.SetNow(Day() + 13.5 / 24);
    EXPECT_EQ(user.TestPausa(), "OK#MSG##NOME#");
    EXPECT_TRUE(TimeBefore("09.59", "10:00"));
    EXPECT_FALSE(TimeBefore("10.00.59", "10.00"));
}

} // namespace
} // namespace kora::test
