/*
 * Drives CommitRequest from a prepared context to its stored result: rows in Q_MOVIM, totals in
 * Q_UTENTI and COUNTERS, and a tagged answer such as "OK#MSG#...". Prepare opens a context and
 * gives it an option, a patron and a request text, and returns the handle that later calls need.
 * CommitRequest then takes an action number, which together with the option and the reservation
 * flag decides the movement code. Rows and Scalar read the tables back afterwards. Tests that care
 * about the printed slip put their own function in the slip hook, so the outcome of printing is
 * under their control.
 */
#include "LoanTestSupport.h"
#include "circulation/engine/RequestSlip.h"
#include "circulation/engine/WebRequests.h"
#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/TaggedStrings.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Strings.h"

#include <vector>

namespace kora::test {
namespace {

// The reading helpers go through m_db->WorkDb() and close their recordset before returning, so a
// test holds plain values and no open cursor while it makes the next call.
class CommitRequestTest : public DemoDatabase {
protected:
    // A context holding a request for a monograph of patron 00000001.
    std::string Prepare(const std::string& option, const std::string& extra = {}) {
        Loans& loans = MainService();
        std::string h = loans.InitLoans();
        loans.ClearLoans(h);
        loans.LoanOption(h, option);
        loans.TestUteCod(h, std::string("00000001"));
        // The request is one line of #NAME#value pairs ended by CR LF. GIORNI asks for 15 days,
        // which is where the due dates of today + 15 in the tests come from.
        loans.DatiRic(h, "#COD#00000001#BID##NAT#M#TIT#Il nome della rosa#AUT#Eco, Umberto "
                         "Maria Luigi#ANNO#1980#COLL#A.12#INV#INV000001#GIORNI#15#" +
                             extra + "\r\n");
        return h;
    }
    // Rows of Q_MOVIM as "field=value" maps, in insertion order.
    std::vector<std::map<std::string, vb::Variant>> Rows() {
        std::vector<std::map<std::string, vb::Variant>> rows;
        dao::RecordsetPtr rs =
            m_db->WorkDb()->OpenRecordset("SELECT * FROM Q_MOVIM", dao::dbOpenSnapshot);
        for (; !rs->Eof(); rs->MoveNext()) {
            std::map<std::string, vb::Variant> row;
            // Keyed by column name, so a test that asks at() for a column the table lacks throws
            // instead of comparing with an empty value.
            for (int i = 0; i < rs->Fields().Count(); ++i)
                row[rs->Fields(i)->Name()] = rs->Fields(i)->Value();
            rows.push_back(row);
        }
        rs->Close();
        return rows;
    }
    vb::Variant Scalar(const std::string& sql) {
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(sql, dao::dbOpenSnapshot);
        // No row gives an empty Variant, a NULL column gives Null. The two stay distinct, so an
        // IsNull check on a total also shows that the patron's row was found.
        vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        return v;
    }
};

std::string DateText(const vb::Variant& v) {
    // A column without a date becomes "", which lets a movement not yet delivered be compared with
    // an empty expected text.
    return v.IsNull() || v.IsEmpty() ? std::string() : NormDate(v);
}

TEST_F(CommitRequestTest, DirectLoanWritesOneRowTotalsAndAnswersTheDueDate) {
    std::string h = Prepare("LOAN2");
    Loans& loans = *m_loans;
    // Option LOAN2 with action 6 and no reservation is a loan handed over at once: code 4, with
    // the delivery date set to today in the same row as the request date.
    const std::string answer = loans.CommitRequest(h, 6);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    const double today = vb::Today();
    const std::string due = NormDate(vb::Variant(vb::Date{today + 15}));
    EXPECT_EQ(row.at("M_FLAG").ToString(), "4");
    EXPECT_EQ(row.at("M_CODICE").ToString(), "00000001");
    EXPECT_EQ(DateText(row.at("M_DATA")), NormDate(vb::Variant(vb::Date{today})));
    EXPECT_EQ(DateText(row.at("M_DATACON")), NormDate(vb::Variant(vb::Date{today})));
    EXPECT_EQ(DateText(row.at("M_DATARES")), due);
    // The description is the author cut to 15 characters, a hyphen and the title: "Eco, Umberto
    // Maria Luigi" gives "Eco, Umberto Ma".
    EXPECT_EQ(row.at("M_DESCR").ToString(), "Eco, Umberto Ma-Il nome della rosa");
    EXPECT_EQ(row.at("M_NINVENT").ToString(), "INV000001");
    // A direct loan takes no request number, unlike the serial request further down, whose rows
    // are numbered from 1.
    EXPECT_TRUE(row.at("M_NUMRIC").IsNull() || row.at("M_NUMRIC").ToLong() == 0);
    // The first row already names the station that wrote it.
    EXPECT_EQ(row.at("M_COMPUTER").ToString(), ComputerName());
    EXPECT_FALSE(ComputerName().empty());
    // TokenAt counts from 1, so this is the text before the first "#", the status of the answer.
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK");
    EXPECT_EQ(GetParam(answer, "MSG"), "Consegna in prestito registrata\r\nRestituire il " + due);
    EXPECT_EQ(Scalar("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 1);
    EXPECT_EQ(Scalar("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV'").ToLong(), 1);
    // The context's own figure must follow the stored total, as it is read here without checking
    // the patron again.
    EXPECT_EQ(loans.Vars(h, "UTETOTPRE").ToLong(), 1);
    // The copy is out: lending it again is refused and counts nothing.
    EXPECT_EQ(loans.CommitRequest(h, 6), "STOP#MSG#IN PRESTITO ALLO STESSO UTENTE#INV#INV000001#");
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Scalar("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 1);
    // A loan of another copy counts on the same rows.
    loans.DatiRic(h, "#COD#00000001#NAT#M#TIT#Storia della citta#COLL#A.1.2#INV#INV000002#"
                     "GIORNI#15#\r\n");
    EXPECT_EQ(TokenAt(loans.CommitRequest(h, 6), "#", 1), "OK");
    EXPECT_EQ(Scalar("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").ToLong(), 2);
    EXPECT_EQ(Scalar("SELECT TOTPRE FROM COUNTERS WHERE CODBIB='INV'").ToLong(), 2);
    // The second loan raises the total in the library's existing row; a second row would mean that
    // the lookup by CODBIB had missed it.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM COUNTERS").ToLong(), 1);
}

// The days column shows that GIORNI#15 is not always followed. Action 6 without a reservation
// gives today + 15, a reservation or action 5 gives today, and action 7 gives today + 30.
TEST_F(CommitRequestTest, MovementCodeFollowsActionReservationAndDelivery) {
    struct Case {
        const char* option;
        std::int16_t action;
        bool reserved;
        const char* flag;
        int days;
        bool delivered;
        const char* opening;
    } cases[] = {
        {"LOAN1", 5, false, "1", 0, false, ""},
        {"LOAN1", 6, false, "2", 15, false, ""},
        {"LOAN1", 5, true, "7", 0, false, ""},
        {"LOAN2", 5, false, "3", 0, true, "Consegna in lettura registrata"},
        {"LOAN2", 6, true, "8", 0, false, "Prenotazione in prestito registrata"},
        {"LOAN1", 7, false, "5", 30, true, "Deposito registrato"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.action) + c.flag);
        // Each case needs a fresh database, because the test expects exactly one row and the same
        // copy is used every time. The framework has already called SetUp once, so TearDown comes
        // first to keep the calls in pairs. Prepare must follow, since its handle belongs to the
        // newly opened service.
        TearDown();
        SetUp();
        std::string h = Prepare(c.option);
        m_loans->Context(h).ReservationFlag(c.reserved);
        const std::string answer = m_loans->CommitRequest(h, c.action);
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        const double today = vb::Today();
        EXPECT_EQ(rows[0].at("M_FLAG").ToString(), c.flag);
        EXPECT_EQ(DateText(rows[0].at("M_DATARES")),
                  NormDate(vb::Variant(vb::Date{today + c.days})));
        EXPECT_EQ(DateText(rows[0].at("M_DATACON")),
                  c.delivered ? NormDate(vb::Variant(vb::Date{today})) : std::string());
        const std::string message = GetParam(answer, "MSG");
        // Only the first line of MSG is compared, as a due date may follow it. An empty opening in
        // the table stands for the general text, chosen by whether the case is a reservation.
        EXPECT_EQ(TokenAt(message, "\r\n", 1),
                  *c.opening ? std::string(c.opening)
                             : std::string(c.reserved ? "Prenotazione inoltrata con successo"
                                                      : "Richiesta inoltrata con successo"));
        // Only a delivery counts in the totals.
        const bool counts = std::string(c.flag) == "3" || std::string(c.flag) == "4";
        // Code 5, the deposit, has a delivery date and yet adds no total, so the count can't be
        // derived from the delivered column. COUNTERS has no row until the first counted movement.
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM COUNTERS").ToLong(), counts ? 1 : 0);
    }
}

TEST_F(CommitRequestTest, MissingPatronWritesNothing) {
    std::string h = Prepare("LOAN2");
    // This replaces the patron set by Prepare. The result of the check is ignored on purpose:
    // CommitRequest itself has to refuse, and its answer still names the copy.
    m_loans->TestUteCod(h, std::string("99999999"));
    const std::string answer = m_loans->CommitRequest(h, 6);
    EXPECT_EQ(answer, "STOP#MSG#L'UTENTE NON RISULTA IN ARCHIVIO#INV#INV000001#");
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM COUNTERS").ToLong(), 0);
}

TEST_F(CommitRequestTest, SerialRequestWritesOneRowPerIssueAndOneSlip) {
    std::vector<std::string> slips;
    // The hook stands in for the printer while this object lives and records the volume text of
    // each slip. Returning 0 reports success, which puts "Stampa effettuata" in the message.
    ScopedHook printer(RequestSlipHook(), [&](User&, const std::string& volume) {
        slips.push_back(volume);
        return 0;
    });
    std::string h = Prepare("LOAN0");
    Loans& loans = *m_loans;
    // This replaces the monograph given by Prepare. The tagged line is followed by one line per
    // issue, with year and volume separated by tabs.
    loans.DatiRic(h, "#COD#00000001#NAT#S#TIT#Rivista#COLL#P.1#INV#INV000002#\r\n"
                     "2020\tvol. 1\t\r\n2021\tvol. 2\t\r\n2022\tvol. 3\t\r\n");
    // The first argument is the location's print flag; without it an ordinary request gets no
    // slip.
    loans.Context(h).LocationRules(true, "", 0, "", "");
    const std::string first = loans.CommitRequest(h, 5);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    const char* years[] = {"2020", "2021", "2022"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("M_ANNO").ToString(), years[i]);
        EXPECT_EQ(rows[i].at("M_VOLUME").ToString(), "vol. " + std::to_string(i + 1));
        // The three issues are one request and share its number, so M_NUMRIC does not identify a
        // single row.
        EXPECT_EQ(rows[i].at("M_NUMRIC").ToLong(), 1);
        EXPECT_EQ(rows[i].at("M_FLAG").ToString(), "1");
        EXPECT_EQ(rows[i].at("M_NINVENT").ToString(), "INV000002");
    }
    ASSERT_EQ(slips.size(), 1u);
    EXPECT_EQ(slips[0], "2020 vol. 1, 2021 vol. 2, 2022 vol. 3");
    EXPECT_NE(GetParam(first, "MSG").find("Stampa effettuata"), std::string::npos);
    // The next request takes the next number.
    loans.CommitRequest(h, 5);
    // Numbers go up by request and not by row: three rows took number 1, and the next commit takes
    // 2, not 4.
    EXPECT_EQ(Scalar("SELECT MAX(M_NUMRIC) FROM Q_MOVIM").ToLong(), 2);
}

TEST_F(CommitRequestTest, WebRequestIsFlaggedAndGetsItsSlipWhateverTheLocation) {
    std::vector<std::string> slips;
    ScopedHook printer(RequestSlipHook(), [&](User&, const std::string& volume) {
        slips.push_back(volume);
        return 0;
    });
    // The web mode is shared by the whole process. Clearing it in a destructor also covers an
    // ASSERT that leaves the test early, which would otherwise turn later requests into web
    // requests.
    struct WebMode {
        WebMode() { WebRequestMode() = true; }
        ~WebMode() { WebRequestMode() = false; }
    } web;
    std::string h = Prepare("LOAN1");
    User& user = m_loans->Context(h);
    // The location's print flag is off: only a web request prints.
    user.LocationRules(false, "", 0, "", "");
    user.Vars("ISCONSE", vb::Variant(true));
    user.Vars("ALLEGATO", vb::Variant(true));
    user.Allegato = "CD allegato";
    const std::string answer = m_loans->CommitRequest(h, 6);
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The letters follow the leading N in flag order, and W is the mark of a web request.
    EXPECT_EQ(rows[0].at("M_FLAGS").ToString(), "NBW");
    EXPECT_EQ(rows[0].at("M_FLAG").ToString(), "2");
    EXPECT_EQ(slips.size(), 1u);
}

TEST_F(CommitRequestTest, SlipThatFailsLeavesTheStoredRowsAndSaysSo) {
    ScopedHook printer(RequestSlipHook(), [](User&, const std::string&) -> int {
        // The error raised while printing must not escape from CommitRequest. The answer stays OK,
        // since the request is stored, and the error's text is added to MSG after "Scheda non
        // stampata: ".
        vb::Raise(ErrGeneral, {}, "Stampante non pronta");
        return 0;
    });
    std::string h = Prepare("LOAN0");
    m_loans->Context(h).LocationRules(true, "", 0, "", "");
    const std::string answer = m_loans->CommitRequest(h, 6);
    EXPECT_EQ(TokenAt(answer, "#", 1), "OK");
    EXPECT_NE(GetParam(answer, "MSG").find("Scheda non stampata: Stampante non pronta"),
              std::string::npos);
    EXPECT_EQ(Rows().size(), 1u);
}

TEST_F(CommitRequestTest, FailureInsideTheTransactionLeavesNoRowAndNoTotal) {
    std::string h = Prepare("LOAN2");
    // The second issue's year does not fit its column: the first issue's row
    // and totals are already written when the call fails.
    m_loans->DatiRic(h, "#COD#00000001#NAT#S#TIT#Rivista#COLL#P.1#INV#INV000002#GIORNI#15#\r\n"
                        "2020\tvol. 1\t\r\n2021-2022-2023\tvol. 2\t\r\n");
    // Here, unlike a refusal, the failure reaches the caller as an error. Its text names the
    // column and its source names CommitRequest.
    const std::string error = ErrorOf([&] { m_loans->CommitRequest(h, 6); });
    EXPECT_NE(error.find("M_ANNO"), std::string::npos) << error;
    EXPECT_NE(ErrState().Source.find("CommitRequest"), std::string::npos);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM COUNTERS").ToLong(), 0);
    // The total must be back to NULL, its value before the call. A 0 would mean that it had been
    // written again and not rolled back.
    EXPECT_TRUE(Scalar("SELECT U_TOTPRE FROM Q_UTENTI WHERE U_CODICE='00000001'").IsNull());
    // The form's transaction mark must also return to 0, or the database object would still count
    // a transaction as open after the failure.
    EXPECT_EQ(m_db->FlagTrans(LoanFormId()), 0);
}

} // namespace
} // namespace kora::test
