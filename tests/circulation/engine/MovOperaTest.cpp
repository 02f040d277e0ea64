/*
 * Drives MovOpera through the life of a loan on a demo database, from request through delivery,
 * renewal, reminders and return to restore or cancellation, and compares the answer strings with
 * the rows left in Q_MOVIM, Q_UTENTI, Q_LIBRI and COUNTERS. Request registers a movement and sets
 * the handle m_h, Read copies the row's update stamp into that handle's context, and MovOpera then
 * acts on the movement. Change plays another station and moves the stamp, so Read has to run again
 * after it unless the conflict itself is under test. Hooks stand in for checks, prompts and slip
 * printing while they are in scope, and dialogs take the replies queued beforehand.
 */
#include "LoanTestSupport.h"
#include "circulation/engine/LoanQueries.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/MovementReading.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/ReservationNotices.h"
#include "common/DateTexts.h"
#include "common/IniProfile.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <optional>
#include <vector>

namespace kora::test {
namespace {

// Keeps every wait message shown.
class WaitRecorder : public DefaultDialogBackend {
public:
    // An absent message is not recorded but is still forwarded, so the default backend keeps its
    // own state and WaitCaption can be asserted after the operation.
    void ShowWaitMessage(const std::optional<std::string>& msg, int interval,
                         bool keepPointer) override {
        if (msg) shown.push_back(*msg);
        DefaultDialogBackend::ShowWaitMessage(msg, interval, keepPointer);
    }
    std::vector<std::string> shown;
};

// Gives the day that lies offset days from today in the same normalized text that Field returns
// for date columns, so the two compare as strings.
std::string Day(double offset) {
    return NormDate(vb::Variant(vb::Date{vb::Today() + offset}));
}

// Holds one current handle, m_h, which each Request replaces. Tests use m_loans directly, so
// Request has to come first: it is what starts the service when there is none yet.
class MovOperaTest : public DemoDatabase {
protected:
    // A loan request of patron 00000001, registered; answers its key.
    std::int32_t Request(const std::string& option = "LOAN1", std::int16_t action = 6) {
        // A second Request in the same test reuses the running service and only opens another
        // context in it.
        Loans& loans = m_loans ? *m_loans : MainService();
        m_h = loans.InitLoans();
        loans.ClearLoans(m_h);
        loans.LoanOption(m_h, option);
        loans.TestUteCod(m_h, std::string("00000001"));
        loans.DatiRic(m_h, "#COD#00000001#NAT#M#TIT#Il nome della rosa#AUT#Eco#ANNO#1980#COLL#"
                           "A.12#INV#INV000001#GIORNI#15#\r\n");
        loans.CommitRequest(m_h, action);
        // The new key is taken as the highest UNK, which holds as long as no other row is added
        // between the commit and this query.
        return static_cast<std::int32_t>(Value("SELECT MAX(UNK) FROM Q_MOVIM").ToLong());
    }
    // What the movement reading leaves in the context.
    void Read(std::int32_t unk) {
        // MovOpera compares this stamp with the row's and answers STOP when they differ. Skipping
        // Read after a Change, or after an operation that wrote the row, therefore makes the next
        // call fail as a conflict.
        User& user = m_loans->Context(m_h);
        user.MovLastUpdate =
            Value("SELECT DATELASTUPDATE FROM Q_MOVIM WHERE UNK=" + std::to_string(unk));
        user.Giorni = static_cast<std::int16_t>(
            Value("SELECT M_GIORNI FROM Q_MOVIM WHERE UNK=" + std::to_string(unk)).ToLong());
    }
    // Another station's change of the row.
    void Change(std::int32_t unk, const std::string& field, const vb::Variant& value) {
        // Seek works only on a table-type recordset with a current index, hence dbOpenTable and
        // the SetIndex before it. The row must exist, because Edit follows without a test for a
        // match.
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset("Q_MOVIM", dao::dbOpenTable);
        rs->SetIndex("PRIMARY");
        rs->Seek("=", {vb::Variant(unk)});
        rs->Edit();
        rs->SetValue(field, value);
        // Each change is stamped one minute further ahead (1/1440 of a day) than the clock: the
        // first by one minute, the second by two. Changes made within the same second still get
        // different stamps, so the conflict check cannot miss them.
        rs->SetValue("DATELASTUPDATE", vb::Variant(vb::Date{vb::Now() + ++m_bump / 1440.0}));
        rs->Update();
        rs->Close();
    }
    // Answers the first column of the first row. No row gives an Empty variant and a null column
    // gives Null, so a test can tell a missing row from an unset field.
    vb::Variant Value(const std::string& sql) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        return v;
    }
    // Null and Empty both become an empty string, dates are normalized as in Day, and other values
    // are trimmed, so column padding does not matter.
    std::string Field(std::int32_t unk, const std::string& field) {
        const vb::Variant v =
            Value("SELECT " + field + " FROM Q_MOVIM WHERE UNK=" + std::to_string(unk));
        if (v.IsNull() || v.IsEmpty()) return {};
        return v.IsDate() ? NormDate(v) : vb::Trim(v.ToString());
    }
    // Handle of the context made by the latest Request; Read and the MovOpera calls work on it.
    std::string m_h;
    // Minutes added to the stamp so far; it only grows within a test.
    int m_bump = 0;
};

// The desk's day with one copy: request, delivery, renewal, two reminders,
// another patron's reservation, the late return with its fine and the
// notice of that reservation, then the return undone.
TEST_F(MovOperaTest, RequestToReturnWithRemindersAndTheNextReservation) {
    // The checks pass; the notice of the next reservation is the engine's.
    ScopedHook checks(MovementCheckHook(), [](User& user, const std::string& name, std::int32_t unk,
                                              std::int16_t) {
        // SetPrenoD is let through to the real method because the reservation notice expected on
        // the return depends on it; every other check answers OK.
        return name == "SetPrenoD" ? user.SetPrenoD(false, false, unk) : std::string("OK#MSG##");
    });
    // Counts how often the reservation prompt is raised; the return further down expects exactly
    // one.
    std::vector<int> prompts;
    ScopedHook prompt(ReservationPromptHook(), [&](bool, bool, const vb::Variant&) {
        prompts.push_back(1);
        return 113;
    });
    const std::int32_t unk = Request();
    // M_FLAG carries the movement's state: 2 for a request, 4 for a loan that is out, 8 for a
    // reservation, 0 for a return and 9 for a cancellation. M_OLDFLAG keeps the state before the
    // last operation.
    ASSERT_EQ(Field(unk, "M_FLAG"), "2");
    Read(unk);
    std::string answer = m_loans->MovOpera(m_h, 1, unk);
    // Answers are lists separated by #, starting with the verdict and followed by name and value
    // pairs. In OK#MSG#text# the first token is OK, the third is the text, and GetParam finds the
    // text by its name MSG.
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK");
    EXPECT_EQ(GetParam(answer, "MSG"), "Consegna registrata\r\nRestituire entro il " + Day(15));
    EXPECT_EQ(Field(unk, "M_FLAG"), "4");
    EXPECT_EQ(Field(unk, "M_OLDFLAG"), "2");
    EXPECT_EQ(Field(unk, "M_DATACON"), Day(0));
    EXPECT_EQ(Field(unk, "M_DATARES"), Day(15));
    EXPECT_EQ(Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 1);
    EXPECT_EQ(Value("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV'").ToLong(), 1);

    // Delivered twenty days ago, due three days ago: renewed for ten days.
    Change(unk, "M_DATACON", vb::Variant(vb::Date{vb::Today() - 18}));
    Change(unk, "M_DATARES", vb::Variant(vb::Date{vb::Today() - 3}));
    Read(unk);
    SetNextInput(mb::IdOk, "10");
    // The No goes to the question whether to block further renewals, which is why M_NORIN is
    // expected to be N.
    SetNextAnswer(mb::IdNo);
    answer = m_loans->MovOpera(m_h, 4, unk);
    // The new due date counts the 10 days from today, not from the old due date, which would give
    // Day(7).
    EXPECT_EQ(GetParam(answer, "MSG"), "Prestito rinnovato\r\nRestituire entro il " + Day(10));
    EXPECT_EQ(Field(unk, "M_DATARES"), Day(10));
    // The loan's length is recounted from the delivery date: 18 days since M_DATACON plus the 10
    // typed in make 28.
    EXPECT_EQ(Field(unk, "M_GIORNI"), "28");
    EXPECT_EQ(Field(unk, "M_RINNO"), "1");
    EXPECT_EQ(Field(unk, "M_NORIN"), "N");
    EXPECT_EQ(Field(unk, "M_TOTRIN"), "1");
    EXPECT_NE(Field(unk, "M_FLAGS").find('D'), std::string::npos);
    EXPECT_NE(Field(unk, "M_FLAGS").find('G'), std::string::npos);
    // A renewal counts as a further loan period for both the patron and the inventory counter, so
    // each total goes from 1 to 2.
    EXPECT_EQ(Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 2);
    EXPECT_EQ(Value("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV'").ToLong(), 2);

    // Not back eight days after the new due date: the reminder list finds
    // it, a first reminder, then (the next one due at once) a second.
    Change(unk, "M_DATARES", vb::Variant(vb::Date{vb::Today() - 8}));
    m_db->WorkDb()->Execute("UPDATE Q_PARPRE SET GIOPRS=0");
    const std::string reminders = m_db->MyQuerySql("SQLSOLLECITI");
    // The list is queried anew on each call, so the second reminder works on the row as the first
    // one left it.
    auto remind = [&] {
        const std::string sql = MakeQueryDefChain(*m_db, reminders, "", true);
        const std::string list = m_db->OpenRecordset(LoanFormId(), sql, -4, "", true);
        return m_loans->Sollecita(m_h, 0, list, 8);
    };
    EXPECT_EQ(remind(), "OK#MSG#Primo sollecito effettuato#");
    EXPECT_EQ(Field(unk, "M_SOLLE"), "1");
    EXPECT_EQ(Field(unk, "M_DATASOLL"), Day(0));
    // The first reminder after a renewal replaces G with H. ReadMovim mentions reminders in its
    // status text when H is there, and leaves them out when G stands alone.
    EXPECT_EQ(Field(unk, "M_FLAGS").find('G'), std::string::npos);
    EXPECT_NE(Field(unk, "M_FLAGS").find('H'), std::string::npos);
    EXPECT_EQ(remind(), "OK#MSG#Secondo sollecito effettuato#");
    EXPECT_EQ(Field(unk, "M_SOLLE"), "2");
    // Two reminders for the same loan raise the patron's total only once.
    EXPECT_EQ(Value("SELECT U_TOTSOLL FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 1);

    // Another patron reserves the copy meanwhile.
    std::string other = m_loans->InitLoans();
    m_loans->ClearLoans(other);
    m_loans->LoanOption(other, "LOAN1");
    m_loans->TestUteCod(other, std::string("00000002"));
    m_loans->DatiRic(other, "#COD#00000002#NAT#M#TIT#Il nome della rosa#AUT#Eco#ANNO#1980#COLL#"
                            "A.12#INV#INV000001#GIORNI#15#\r\n");
    // Set before the commit, this turns the same action 6 that Request uses into a reservation:
    // the row gets flag 8 instead of 2.
    m_loans->Context(other).ReservationFlag(true);
    answer = m_loans->CommitRequest(other, 6);
    EXPECT_NE(GetParam(answer, "MSG").find("Prenotazione inoltrata con successo"),
              std::string::npos)
        << answer;
    const auto reservation =
        static_cast<std::int32_t>(Value("SELECT MAX(UNK) FROM Q_MOVIM").ToLong());
    EXPECT_EQ(Field(reservation, "M_FLAG"), "8");
    // N means the patron has not been notified yet; the return below turns it into A and dates the
    // notice today.
    EXPECT_EQ(Field(reservation, "M_SOLLE"), "N");

    // Back three days late, a fine per day: the warning, the fine, the two
    // reminders, and the reservation notified.
    Change(unk, "M_DATARES", vb::Variant(vb::Date{vb::Today() - 3}));
    // Type G charges M_MULTA for each day late: 3 days at 0.5 give 1.5. The assertion on the
    // warning matches only up to the 1, so it does not depend on the decimal separator.
    Change(unk, "M_TIPOMUL", vb::Variant(std::string("G")));
    Change(unk, "M_MULTA", vb::Variant(0.5));
    Read(unk);
    answer = m_loans->MovOpera(m_h, 2, unk);
    EXPECT_EQ(GetParam(answer, "MSG"), "Opera restituita\r\nUtente avvisato");
    const std::string warning = GetParam(answer, "WARNING");
    EXPECT_EQ(TokenAt(warning, "\r\n", 1),
              "ATTENZIONE: L'OPERA E' STATA RESTITUITA CON 3 GIORNI DI RITARDO (INVECE DEL " +
                  Day(-3) + ")");
    EXPECT_NE(warning.find("\r\n\r\nMULTA DA PAGARE EURO: 1"), std::string::npos) << warning;
    EXPECT_NE(warning.find("\r\n\r\n2 SOLLECITI"), std::string::npos) << warning;
    EXPECT_EQ(FineDueMark(), "S");
    EXPECT_EQ(Field(unk, "M_FLAG"), "0");
    // The state before the return is kept here, and the restore at the end brings M_FLAG back to
    // it.
    EXPECT_EQ(Field(unk, "M_OLDFLAG"), "4");
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Field(reservation, "M_SOLLE"), "A");
    EXPECT_EQ(Field(reservation, "M_DATASOLL"), Day(0));
    // The fine is shown, never stored; a return counts no loan.
    EXPECT_EQ(Value("SELECT M_MULTA FROM Q_MOVIM WHERE UNK=" + std::to_string(unk)).ToDouble(),
              0.5);
    EXPECT_EQ(Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 2);
    EXPECT_EQ(Value("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV'").ToLong(), 2);

    // Restore puts the loan back.
    Read(unk);
    answer = m_loans->MovOpera(m_h, 10, unk);
    EXPECT_EQ(Field(unk, "M_FLAG"), "4");
    EXPECT_EQ(Field(unk, "M_OLDFLAG"), "4");
    EXPECT_EQ(TokenAt(GetParam(answer, "MSG"), "\r\n", 1), "Opera ripristinata: In prestito");
}

TEST_F(MovOperaTest, TheWorkIsAnnouncedAndTheSlipOfferedWhenItsDataChanged) {
    const std::int32_t unk = Request();
    WriteIni("SETTINGS", "TEXTPRINTER", vb::Variant(std::string("Testo,LPT2")), DbIni());
    LoanParms().P_STPRIC = true;
    // Declared before the hook that refers to it, so it outlives the hook when the scope unwinds.
    WaitRecorder waits;
    ScopedHook backend(DialogBackendHook(), ServiceOf<DialogBackend>(waits));
    std::vector<std::string> slips;
    // Instead of printing, records the latest wait message starting with Registrazione. Each entry
    // in slips thus shows that a slip was requested and which operation had been announced by
    // then.
    ScopedHook slip(RequestSlipHook(), [&](User&, const std::string&) {
        std::string work;
        for (const std::string& shown : waits.shown)
            if (shown.starts_with("Registrazione")) work = shown;
        slips.push_back(work);
        return 0;
    });
    // Delivered as asked: nothing changed on the slip.
    Read(unk);
    std::string answer = m_loans->MovOpera(m_h, 6, unk);
    EXPECT_EQ(GetParam(answer, "MSG"), "Consegna registrata\r\nRestituire entro il " + Day(15));
    EXPECT_TRUE(slips.empty());
    // The labels hold author, title and shelf mark in this order, filled from the request's data.
    EXPECT_EQ(LabelTexts()[0], "Eco");
    EXPECT_EQ(LabelTexts()[1], "Il nome della rosa");
    EXPECT_EQ(LabelTexts()[2], "A.12");
    EXPECT_FALSE(WaitCaption().has_value()) << "the wait message goes with the operation";

    // Put back to a loan request and delivered for reading: the kind changed.
    Change(unk, "M_FLAG", vb::Variant(std::string("2")));
    Read(unk);
    SetNextAnswer(mb::IdYes);
    answer = m_loans->MovOpera(m_h, 5, unk);
    EXPECT_EQ(LastShownMessage().text, "TIPO DI CONSEGNA VARIATO: VUOI RISTAMPARE LA SCHEDA?");
    EXPECT_EQ(LastShownMessage().title, "Rinnovo");
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0], "Registrazione consegna opera in lettura in corso...");
    // Delivery for reading reports no due date; the second line confirms the slip instead.
    EXPECT_EQ(GetParam(answer, "MSG"), "Consegna registrata\r\nStampa effettuata");

    // A due date other than the slip's: asked again; No prints nothing.
    Change(unk, "M_FLAG", vb::Variant(std::string("2")));
    // Delivery works out 15 days from today again, and that differs from the 40 stored here, which
    // triggers the question.
    Change(unk, "M_DATARES", vb::Variant(vb::Date{vb::Today() + 40}));
    Read(unk);
    SetNextAnswer(mb::IdNo);
    answer = m_loans->MovOpera(m_h, 6, unk);
    EXPECT_EQ(LastShownMessage().text, "SCADENZA VARIATA: VUOI RISTAMPARE LA SCHEDA?");
    EXPECT_EQ(slips.size(), 1u);
    EXPECT_EQ(GetParam(answer, "MSG"), "Consegna registrata\r\nRestituire entro il " + Day(15));

    // A renewal always asks.
    Read(unk);
    // Replies are used in the order they are queued, so the block question must be answered before
    // the slip question.
    SetNextInput(mb::IdOk, "5");
    SetNextAnswer(mb::IdNo);  // no block on further renewals
    SetNextAnswer(mb::IdYes); // the slip again
    answer = m_loans->MovOpera(m_h, 4, unk);
    EXPECT_EQ(LastShownMessage().text, "VUOI RISTAMPARE LA SCHEDA?");
    EXPECT_EQ(slips.size(), 2u);
    EXPECT_EQ(slips[1], "Registrazione rinnovo prestito in corso...");
}

// The copy's loan-book row takes the movement's state and counts the loan
// periods: deliveries and renewals, never returns or cancellations.
TEST_F(MovOperaTest, TheCopysRowFollowsTheOperations) {
    ScopedHook checks(MovementCheckHook(), [](User&, const std::string&, std::int32_t,
                                              std::int16_t) { return std::string("OK#MSG##"); });
    // Reads one field of the copy's row in Q_LIBRI, with the same text rules as Field.
    auto book = [&](const std::string& field) {
        const vb::Variant v =
            Value("SELECT " + field + " FROM Q_LIBRI WHERE M_NINVENT='INV000001'");
        if (v.IsNull() || v.IsEmpty()) return std::string();
        return v.IsDate() ? NormDate(v) : vb::Trim(v.ToString());
    };
    const std::int32_t unk = Request();
    // The copy starts with no loan periods: the request itself does not count as one.
    ASSERT_EQ(book("TOTPRE"), "0");
    struct Step {
        const char* name;
        std::int16_t action;
        std::string flag, total;
    } steps[] = {
        {"delivery", 1, "4", "1"},
        {"renewal", 4, "4", "2"},
        {"return", 2, "0", "2"},
    };
    // The steps depend on each other: each starts from the state the previous one left, and the
    // totals add up. Delivery gives 1, renewal 2, and the return leaves 2.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        Read(unk);
        if (step.action == 4) {
            SetNextInput(mb::IdOk, "5");
            SetNextAnswer(mb::IdNo);
        }
        EXPECT_EQ(TokenAt(m_loans->MovOpera(m_h, step.action, unk), "#", 1), "OK");
        EXPECT_EQ(book("M_FLAG"), step.flag);
        EXPECT_EQ(book("TOTPRE"), step.total);
        EXPECT_EQ(book("LASTPRE"), Day(0));
    }
    // The operations update the copy's existing row and never add a second one.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Q_LIBRI WHERE M_NINVENT='INV000001'").ToLong(), 1);

    // A request of the copy cancelled leaves the copy's state as it was.
    const std::int32_t other = Request();
    Read(other);
    EXPECT_EQ(GetParam(m_loans->MovOpera(m_h, 3, other), "MSG"), "Richiesta di prestito annullata");
    EXPECT_EQ(book("M_FLAG"), "0");
    EXPECT_EQ(book("TOTPRE"), "2");
    // The form's transaction flag is back at 0 once the operations have ended.
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

TEST_F(MovOperaTest, ReturnOnTimeHasNoWarning) {
    // With LOAN2 the movement can be returned or renewed right after registration, without a
    // delivery call, unlike the LOAN1 requests that start at flag 2.
    const std::int32_t unk = Request("LOAN2");
    Read(unk);
    const std::string answer = m_loans->MovOpera(m_h, 2, unk);
    EXPECT_EQ(GetParam(answer, "WARNING"), "");
    EXPECT_EQ(FineDueMark(), "N");
}

TEST_F(MovOperaTest, RowChangedByAnotherStationIsNeverOverwritten) {
    const std::int32_t unk = Request();
    Read(unk);
    // The stamp moves after Read, so the context is out of date before MovOpera begins, and the
    // operation is refused with the copy's inventory number in the answer.
    Change(unk, "M_NOTE", vb::Variant(std::string("altra postazione")));
    std::string answer = m_loans->MovOpera(m_h, 1, unk);
    EXPECT_EQ(answer, "STOP#MSG#IL RECORD RISULTA VARIATO: IMPOSSIBILE COMPLETARE "
                      "L'OPERAZIONE#WARNING##INV#INV000001#");
    EXPECT_EQ(Field(unk, "M_FLAG"), "2");

    // The change lands while the checks run: caught just before the write.
    Read(unk);
    // The first comparison succeeds here because Read has just run. The hook changes the row
    // during TestMaxNumRic, so only a second comparison, made after the checks, can notice it.
    ScopedHook checks(MovementCheckHook(),
                      [&](User&, const std::string& name, std::int32_t, std::int16_t) {
                          if (name == "TestMaxNumRic")
                              Change(unk, "M_NOTE", vb::Variant(std::string("nel frattempo")));
                          return std::string("OK#MSG##");
                      });
    answer = m_loans->MovOpera(m_h, 1, unk);
    EXPECT_EQ(TokenAt(answer, "#", 1), "STOP");
    EXPECT_EQ(Field(unk, "M_FLAG"), "2");
    // The other station's note survives, and the patron's total stays null, so the refused
    // delivery left no partial update behind.
    EXPECT_EQ(Field(unk, "M_NOTE"), "nel frattempo");
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
    EXPECT_TRUE(Value("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").IsNull());
}

TEST_F(MovOperaTest, FailedCheckStopsTheDeliveryWithItsMessage) {
    const std::int32_t unk = Request();
    Read(unk);
    ScopedHook checks(MovementCheckHook(),
                      [](User&, const std::string& name, std::int32_t, std::int16_t) {
                          // Only the availability check refuses. Its text comes back in capitals
                          // as the third token of the answer.
                          return name == "TestDispo" ? std::string("STOP#MSG#Opera in prestito#")
                                                     : std::string("OK#MSG##");
                      });
    EXPECT_EQ(TokenAt(m_loans->MovOpera(m_h, 6, unk), "#", 3), "OPERA IN PRESTITO");
    EXPECT_EQ(Field(unk, "M_FLAG"), "2");
}

TEST_F(MovOperaTest, CancellationKeepsTheStoredFineRules) {
    const std::int32_t unk = Request();
    // A fine and type are stored first so that the test can show that cancelling changes the state
    // to 9 and leaves both values alone.
    Change(unk, "M_MULTA", vb::Variant(2.0));
    Change(unk, "M_TIPOMUL", vb::Variant(std::string("F")));
    Read(unk);
    const std::string answer = m_loans->MovOpera(m_h, 3, unk);
    EXPECT_EQ(GetParam(answer, "MSG"), "Richiesta di prestito annullata");
    EXPECT_EQ(Field(unk, "M_FLAG"), "9");
    EXPECT_EQ(Field(unk, "M_TIPOMUL"), "F");
    EXPECT_EQ(Value("SELECT M_MULTA FROM Q_MOVIM WHERE UNK=" + std::to_string(unk)).ToDouble(),
              2.0);
}

TEST_F(MovOperaTest, RenewalRefusalsAndGivingUp) {
    const std::int32_t unk = Request("LOAN2");
    // S in M_NORIN blocks renewal before any number of days is asked for, so no reply is queued.
    Change(unk, "M_NORIN", vb::Variant(std::string("S")));
    Read(unk);
    EXPECT_EQ(TokenAt(m_loans->MovOpera(m_h, 4, unk), "#", 3), "PRESTITO NON RINNOVABILE");
    Change(unk, "M_NORIN", vb::Variant(std::string("N")));
    Read(unk);
    // An empty entry counts as giving up and answers UNDO. Neither this nor the refusal of 99
    // days, above the limit of 30, writes the row, so the calls that follow need no new Read.
    SetNextInput(mb::IdOk, "");
    std::string answer = m_loans->MovOpera(m_h, 4, unk);
    EXPECT_EQ(TokenAt(answer, "#", 1), "UNDO");
    SetNextInput(mb::IdOk, "99");
    answer = m_loans->MovOpera(m_h, 4, unk);
    EXPECT_EQ(TokenAt(answer, "#", 3), "MASSIMO NUMERO DI GIORNI RINNOVO PRESTITO: 30");
    // Refused by availability: the operator returns the copy instead.
    ScopedHook checks(MovementCheckHook(),
                      [](User&, const std::string& name, std::int32_t, std::int16_t) {
                          return name == "TestDispo" ? std::string("PRENOTA#MSG#Prenotata#")
                                                     : std::string("OK#MSG##");
                      });
    SetNextInput(mb::IdOk, "5");
    // Yes accepts the offer to return the copy, so a call made with the renewal action ends with
    // flag 0.
    SetNextAnswer(mb::IdYes);
    answer = m_loans->MovOpera(m_h, 4, unk);
    EXPECT_EQ(GetParam(answer, "MSG"), "Opera restituita");
    EXPECT_EQ(Field(unk, "M_FLAG"), "0");
    // Key 0 is rejected with an error rather than a STOP answer, and the error text names the bad
    // value.
    const std::string error = ErrorOf([&] { m_loans->MovOpera(m_h, 4, 0); });
    EXPECT_NE(vb::UCase(error).find("UNK=0"), std::string::npos) << error;
}

} // namespace
} // namespace kora::test
