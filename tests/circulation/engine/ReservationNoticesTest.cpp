/*
 * Hands a returned item on to the patrons who reserved it. SetPrenoD starts from the movement
 * loaded by ReadMovim and looks for the first reservation of the same item, either marking it at
 * once or asking through ReservationPromptHook; SetPrenoA records an answer on a reservation given
 * by its key; CtrlPreno looks for notices that have lapsed. The outcome is read back as M_FLAG and
 * M_SOLLE together: 8N waiting, 8D to be notified, 8A notified, 9N cancelled while waiting.
 */
#include "circulation/engine/ReservationNotices.h"
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/RequestSlips.h"
#include "common/IniProfile.h"
#include "common/Neighbours.h"
#include "data/definition/SupportRoutines.h"

#include <fstream>

namespace kora::test {
namespace {

class ReservationNoticesTest : public MovementFixture {
protected:
    // The prompt hook is global and the tests install lambdas that capture their locals, so it is
    // cleared here even when a test stops early.
    void TearDown() override {
        ReservationPromptHook().Reset();
        MovementFixture::TearDown();
    }
    // A null library code reads as an empty string.
    std::string Bibcon(int unk) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT M_BIBCON FROM Q_MOVIM WHERE UNK = " + std::to_string(unk), dao::dbOpenSnapshot);
        const vb::Variant v = rs->Value("M_BIBCON");
        rs->Close();
        return v.IsNull() ? std::string() : v.ToString();
    }
    // Joins flag and notice state into one value, so flag 8 with 'D' reads "8D".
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
    // Older than the other reservations but on another inventory: it must not be chosen, which
    // shows that the item is matched before the date.
    Add({.unk = 4, .cod = "00000002", .flag = "8", .inv = "INV000002", .data = -15, .solle = "N"});
    User& user = Patron("00000001");
    // The answer is STOP because the movement is already returned, yet it is loaded and SetPrenoD
    // can work from it.
    ASSERT_EQ(user.ReadMovim(1).substr(0, 5), "STOP#");
    // With true the reservation is marked without a prompt. Of 2 and 3, both for the returned
    // item, the earlier one is taken.
    EXPECT_EQ(user.SetPrenoD(true), "OK#MSG#Utente da avvisare#");
    EXPECT_EQ(Solle(2), "8D");
    EXPECT_EQ(Solle(3), "8N");
    EXPECT_EQ(Solle(4), "8N");
    // Already notified, and not lapsed yet: left alone.
    LoanParms().P_GGLEVPR = 10;
    m_db->WorkDb()->Execute("UPDATE Q_MOVIM SET M_SOLLE = 'A' WHERE UNK = 2");
    user.ReadMovim(1);
    EXPECT_EQ(user.SetPrenoD(true), "OK#MSG##");
    // With reservations switched off the answer is empty, not an OK without a message.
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
    ReservationPromptHook().Install([&](bool, bool, const vb::Variant&) {
        firstLines.push_back(GetInfoLine(1));
        // The confirmation is asked after the prompt has returned its key, so the answer is queued
        // from inside the prompt. Key 120 cancels and 113 records the notice.
        if (shown++ == 0) SetNextAnswer(mb::IdYes);
        return shown == 1 ? 120 : 113;
    });
    EXPECT_EQ(user.SetPrenoD(), "OK#MSG#Utente avvisato#");
    ReservationPromptHook().Reset();
    ASSERT_EQ(firstLines.size(), 2u);
    EXPECT_EQ(firstLines[0], "E' PRESENTE UNA PRENOTAZIONE PER QUEST'OPERA");
    // The second prompt says "another" because the first reservation has just been cancelled in
    // the same call.
    EXPECT_EQ(firstLines[1], "E' PRESENTE UN'ALTRA PRENOTAZIONE PER QUEST'OPERA");
    EXPECT_EQ(Solle(2), "9N");
    EXPECT_EQ(Solle(3), "8A");
    EXPECT_EQ(GetInfoLine(8), "Anno      : ");
    // The lines still describe the reservation shown last, number 3 of patron 00000001.
    EXPECT_EQ(GetInfoLine(10), "Cod.Utente: 00000001");
}

TEST_F(ReservationNoticesTest, AFailureAfterACancellationKeepsTheReservation) {
    Add({.unk = 1, .cod = "00000001", .flag = "0", .data = -20});
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -10, .solle = "N"});
    Add({.unk = 3, .cod = "00000001", .flag = "8", .data = -5, .solle = "N"});
    User& user = Patron("00000001");
    user.ReadMovim(1);
    int shown = 0;
    ReservationPromptHook().Install([&](bool, bool, const vb::Variant&) {
        if (shown++ == 0) {
            SetNextAnswer(mb::IdYes);
            return 120;
        }
        // Fails while the second prompt is up, when reservation 2 has already been cancelled
        // inside the open transaction.
        vb::Raise(ErrGeneral, {}, "Finestra non disponibile");
        return 0;
    });
    EXPECT_NE(ErrorOf([&] { user.SetPrenoD(); }).find("FINESTRA NON DISPONIBILE"),
              std::string::npos);
    EXPECT_EQ(Solle(2), "8N") << "the cancellation is rolled back with the rest";
    EXPECT_EQ(Solle(3), "8N");
    // No transaction may stay open after the error, or later writes on this form would join it.
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

TEST_F(ReservationNoticesTest, LapsedNoticesAreFoundWithAnEmptyLevelAndOneRulesRow) {
    Add({.unk = 1, .cod = "00000001", .flag = "8", .data = -30, .solle = "A"});
    // Ten days since the notice, with a limit of five set below: the turn of patron 1 has lapsed
    // and passes to reservation 2.
    Exec("UPDATE Q_MOVIM SET M_DATASOLL = " + DayValue(-10) + " WHERE UNK = 1");
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -20, .solle = "N"});
    // A second row of rules must not count the reservations twice.
    Exec("INSERT INTO Q_PARPRE (GIOPRE, P_GGLEVPR) VALUES (15, 99)");
    Exec("UPDATE Q_PARPRE SET P_FLLEVPR = NULL");
    User& user = Patron("00000001");
    // The level is empty in memory as well as null in the table; neither may keep the lapsed
    // notice from being found.
    LoanParms().P_FLLEVPR.clear();
    LoanParms().P_GGLEVPR = 5;
    user.CtrlPreno();
    EXPECT_EQ(Solle(2), "8D");
}

// Keys as used here: 113 notified, 27 left, 116 print, 120 cancel. The two DOAGAIN answers mean
// that nothing was decided and the prompt is to be shown again.
TEST_F(ReservationNoticesTest, AnswersRecordedOnTheLoadedReservation) {
    struct Case {
        const char* what;
        int key;
        int confirm; // answer to the cancel question, 0 for none asked
        const char* answer;
        const char* first;  // M_FLAG and M_SOLLE of the reservation after
        const char* second; // and of the one after it
    } cases[] = {
        {"notified", 113, 0, "OK#MSG#Utente avvisato#", "8A", "8N"},
        {"not notified: nothing stored", 27, 0, "STOP#MSG##", "8N", "8N"},
        {"print without a text printer", 116, 0, "DOAGAIN#MSG##", "8N", "8N"},
        {"cancel refused", 120, mb::IdNo, "DOAGAIN#MSG##", "8N", "8N"},
        {"cancelled: the next one is to be notified", 120, mb::IdYes,
         "OK#MSG#Prenotazione annullata#", "9N", "8D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same keys, 2 and 3, are added in every round, so the rows of the last one go first.
        Exec("DELETE FROM Q_MOVIM");
        Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -10, .solle = "N"});
        Add({.unk = 3, .cod = "00000001", .flag = "8", .data = -5, .solle = "N"});
        User& user = Patron("00000001");
        user.ReadMovim(2);
        // Queued only where the question is asked, so that no unused answer is left for a later
        // message.
        if (c.confirm) SetNextAnswer(c.confirm);
        EXPECT_EQ(user.SetPrenoA(2, 0, vb::Variant(std::to_string(c.key))), c.answer);
        EXPECT_EQ(Solle(2), c.first);
        EXPECT_EQ(Solle(3), c.second);
        if (c.key == 113) {
            // A notice also records which library gave it.
            EXPECT_EQ(Bibcon(2), LoanParms().IDBIB);
        }
        // The context goes before the database it works on, so each round starts with neither.
        m_loans.reset();
        m_db->ShutDown();
        m_db.reset();
    }
}

TEST_F(ReservationNoticesTest, TheDeskShowsTheNoticeThenCollectsTheKey) {
    Add({.unk = 2, .cod = "00000001", .flag = "8", .data = -10, .solle = "D"});
    // The date shown in the prompt is the one the reservation was set to be notified, two days
    // ago, and not the day of the reservation.
    Exec("UPDATE Q_MOVIM SET M_DATASOLL = " + DayValue(-2) + " WHERE UNK = 2");
    Add({.unk = 3, .cod = "00000002", .flag = "8", .data = -5, .solle = "N"});
    User& user = Patron("00000001");
    std::vector<std::string> calls;
    ReservationPromptHook().Install([&](bool show, bool cancel, const vb::Variant& owner) {
        calls.push_back(std::string(show ? "show" : "close") + (cancel ? "+F9" : "") +
                        (owner.IsObject() ? "+owner" : ""));
        return 0;
    });
    struct Window : vb::Object {};
    const vb::Variant owner(vb::ObjectRef(std::make_shared<Window>()));
    // The desk works in two steps. With 12 the third argument is the owner window: the prompt is
    // shown and the call returns at once with an empty answer. With 13 it is the key pressed: the
    // prompt is closed and the answer recorded.
    EXPECT_EQ(user.SetPrenoA(2, 12, owner), "");
    EXPECT_EQ(GetInfoLine(1), "L'UTENTE E' DA AVVISARE DAL 09/03/2026");
    EXPECT_EQ(Solle(2), "8D") << "nothing stored while the prompt is up";
    EXPECT_EQ(user.SetPrenoA(2, 13, vb::Variant("113")), "OK#MSG#Utente avvisato#");
    EXPECT_EQ(calls, (std::vector<std::string>{"show+F9+owner", "close+F9"}));
    EXPECT_EQ(Solle(2), "8A");

    // With reservations not managed the key is still recorded, and a
    // cancellation hands nothing on.
    LoanParms().TIPO_PREN = false;
    SetNextAnswer(mb::IdYes);
    EXPECT_EQ(user.SetPrenoA(2, 13, vb::Variant("120")), "OK#MSG#Prenotazione annullata#");
    EXPECT_EQ(Solle(2), "9N");
    // With reservations managed, cancelling number 2 would have made this one 8D, as in the table
    // of the test before.
    EXPECT_EQ(Solle(3), "8N");
}

TEST_F(ReservationNoticesTest, PrintingFromThePromptNeedsTheTextPrinter) {
    Add({.unk = 1, .cod = "00000001", .flag = "0", .data = -20});
    Add({.unk = 2, .cod = "00000002", .flag = "8", .data = -10, .solle = "N"});
    User& user = Patron("00000001");
    user.ReadMovim(1);
    std::vector<std::string> printed;
    SlipPrinterHook().Install(
        [&](const std::string&, const std::string& port) { printed.push_back(port); });
    std::ofstream(LoanParms().FSCHEDA, std::ios::binary) << "$$TI$";
    int shown = 0;
    // Asks to print twice, then confirms the notice: printing brings the prompt back, so it is
    // shown three times.
    ReservationPromptHook().Install(
        [&](bool, bool, const vb::Variant&) { return ++shown <= 2 ? 116 : 113; });
    // First without a text printer (a warning), then with one.
    WriteIni("SETTINGS", "TEXTPRINTER", vb::Variant(""), DbIni());
    std::vector<std::string> warnings;
    ScopedHook box(LoanMessageHook(), [&](std::string& text, int, const std::string&) {
        warnings.push_back(text);
        // The printer is set up while the first warning is on screen, so the second attempt finds
        // it and gives no warning.
        if (warnings.size() == 1)
            WriteIni("SETTINGS", "TEXTPRINTER", vb::Variant(",,,,0,STAMPA"), DbIni());
        return mb::IdOk;
    });
    EXPECT_EQ(user.SetPrenoD(), "OK#MSG#Utente avvisato#");
    SlipPrinterHook().Reset();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Stampante locale non configurata"}));
    // One slip for two attempts: the first ended in the warning and sent nothing.
    EXPECT_EQ(printed, (std::vector<std::string>{"STAMPA"}));
    EXPECT_EQ(Solle(2), "8A");
}

} // namespace
} // namespace kora::test
