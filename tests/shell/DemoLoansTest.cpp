// The demo catalogue exactly as the first start makes it lends, renews and
// takes back its copies, with the engine's own checks and nothing the
// program installs.
#include "ShellTestSupport.h"
#include "circulation/engine/LoanPrompts.h"
#include "circulation/engine/LoanState.h"
#include "circulation/engine/Loans.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/PasswordHash.h"
#include "common/TaggedStrings.h"
#include "data/access/DbObj.h"
#include "data/definition/SupportRoutines.h"
#include "platform/dao/Dao.h"
#include "platform/vb/Clock.h"
#include "platform/vb/DateTime.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kora;

namespace {

std::string Day(double offset) {
    return NormDate(vb::Variant(vb::Date{vb::Today() + offset}));
}

class DemoLoansTest : public ::testing::Test {
protected:
    void SetUp() override {
        ErrClear(true);
        ClearNextAnswers();
        ASSERT_EQ(shell::PrepareDemoCatalogue(m_install.Home(), test::Examples()), "");
        m_mdb = m_install.HomeFile("CATALOGO.MDB");
    }
    void TearDown() override {
        m_loans.reset();
        if (m_db) m_db->ShutDown();
        m_db.reset();
        Loans::ShareDatabase(nullptr);
        ReservationPromptHook().Reset();
        LoanHostMode() = 0;
        ClearNextAnswers();
        ErrClear(true);
    }
    // The desk's way: the program's database object shared with the engine.
    Loans& Desk() {
        LoanHostMode() = HostMain;
        m_db = std::make_shared<DbObj>();
        m_db->OpenDataBase(m_mdb);
        Loans::ShareDatabase(m_db);
        m_loans = std::make_unique<Loans>();
        return *m_loans;
    }
    // An outside program's way: the engine opens the file itself.
    Loans& Outside() {
        LoanHostMode() = HostOutside;
        m_loans = std::make_unique<Loans>();
        m_loans->OpenDatabase(m_mdb);
        return *m_loans;
    }
    vb::Variant Value(const std::string& sql) {
        dao::DatabasePtr db = dao::engine().OpenDatabase(m_mdb);
        dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
        vb::Variant v = rs->Eof() ? vb::Variant() : rs->Fields(0)->Value();
        rs->Close();
        db->Close();
        return v;
    }
    std::string Text(const std::string& sql) {
        const vb::Variant v = Value(sql);
        if (v.IsNull() || v.IsEmpty()) return {};
        return v.IsDate() ? NormDate(v) : v.ToString();
    }
    std::int32_t Movement(const std::string& inv, const std::string& flag) {
        return static_cast<std::int32_t>(Value("SELECT MAX(UNK) FROM Q_MOVIM WHERE M_NINVENT='" +
                                               inv + "' AND M_FLAG='" + flag + "'")
                                             .ToLong());
    }
    // A request of a patron at the desk, every check run as the desk runs
    // them; the first answer that is not OK, else "OK".
    std::string Request(Loans& loans, std::string& h, const std::string& patron,
                        const std::optional<std::string>& password, const std::string& option,
                        const std::string& title, const std::string& coll, const std::string& inv) {
        h = loans.InitLoans();
        loans.ClearLoans(h);
        loans.LoanOption(h, option);
        std::string answer = loans.TestUteCod(h, patron, password);
        if (GetParam(answer, "ACTION") != "OK") return answer;
        const std::string slip = "#COD#" + patron + "#TIPO#2#NAT#M#TIT#" + title + "#COLL#" + coll +
                                 "#INV#" + inv + "#\r\n";
        loans.DatiRic(h, slip);
        bool noRigid = false;
        answer = loans.TestSegna(h, coll, inv, noRigid);
        if (GetParam(answer, "ACTION") != "OK") return answer;
        // The slip as the desk builds it after the shelf-mark check, which
        // leaves a patron's own request without its kind.
        answer = loans.TestDatiRic(h, slip);
        if (GetParam(answer, "ACTION") != "OK") return answer;
        answer = loans.TestDispo(h);
        if (GetParam(answer, "ACTION") != "OK") return answer;
        bool prenoObb = false;
        std::int16_t permissive = 0;
        answer = loans.TestMaxNumRic(h, prenoObb, permissive);
        if (GetParam(answer, "ACTION") != "OK") return answer;
        return "OK";
    }

    test::Installation m_install;
    std::string m_mdb;
    DbObjRef m_db;
    std::unique_ptr<Loans> m_loans;
};

TEST_F(DemoLoansTest, PatronPasswordsAreStoredAsSaltedHashes) {
    struct Case {
        const char* patron;
        const char* password;
    } cases[] = {{"00000001", "ROSA"}, {"00000004", "abcd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patron);
        const std::string stored =
            Text(std::string("SELECT U_PASS FROM Q_UTENTI WHERE U_CODICE='") + c.patron + "'");
        EXPECT_TRUE(IsPasswordHash(stored)) << stored;
        EXPECT_TRUE(PasswordMatches(stored, c.password));
    }
    EXPECT_EQ(Text("SELECT U_PASS FROM Q_UTENTI WHERE U_CODICE='00000002'"), "")
        << "a patron without a password gets none";
    // The demo's patrons still identify themselves with their passwords.
    Loans& loans = Outside();
    std::string h = loans.InitLoans();
    EXPECT_EQ(GetParam(loans.TestUteCod(h, std::string("00000001"), std::string("rosa")), "ACTION"),
              "OK");
    EXPECT_EQ(GetParam(loans.TestUteCod(h, std::string("00000004"), std::string("x")), "MSG"),
              "PASSWORD ERRATA");
}

TEST_F(DemoLoansTest, CopiesAreLentRenewedAndReturned) {
    struct Case {
        const char* what;
        const char* patron;
        const char* title;
        const char* coll;
        const char* inv;
    } cases[] = {
        {"an adult in the reading room", "00000001", "Guida alla biblioteca", "A.1.1", "INV000001"},
        {"a child in the children's room", "00000002", "Le avventure di Pinocchio", "B.2.8",
         "INV000008"},
        {"a copy of a title the first start loaded", "00000001", "Fontamara", "C.1.1", "INV000011"},
    };
    Loans& loans = Desk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string h;
        ASSERT_EQ(Request(loans, h, c.patron, std::nullopt, "LOAN2", c.title, c.coll, c.inv), "OK");
        const std::string lent = loans.CommitRequest(h, 6);
        ASSERT_EQ(GetParam(lent, "ACTION"), "OK") << lent;
        const std::int32_t unk = Movement(c.inv, "4");
        ASSERT_GT(unk, 0);
        const std::string due =
            Text("SELECT M_DATARES FROM Q_MOVIM WHERE UNK=" + std::to_string(unk));
        EXPECT_NE(GetParam(lent, "MSG").find("Restituire il " + due), std::string::npos) << lent;

        // Renewed for ten days from today, not blocked from further renewals.
        ASSERT_EQ(GetParam(loans.ReadMovim(h, unk), "ACTION"), "OK");
        SetNextInput(mb::IdOk, "10");
        SetNextAnswer(mb::IdNo);
        const std::string renewed = loans.MovOpera(h, 4, unk);
        EXPECT_EQ(GetParam(renewed, "ACTION"), "OK") << renewed;
        EXPECT_EQ(Text("SELECT M_DATARES FROM Q_MOVIM WHERE UNK=" + std::to_string(unk)), Day(10));

        ASSERT_EQ(GetParam(loans.ReadMovim(h, unk), "ACTION"), "OK");
        const std::string back = loans.MovOpera(h, 2, unk);
        EXPECT_EQ(GetParam(back, "ACTION"), "OK") << back;
        EXPECT_EQ(Text("SELECT M_FLAG FROM Q_MOVIM WHERE UNK=" + std::to_string(unk)), "0");
    }
}

TEST_F(DemoLoansTest, ACopyOutIsNeitherLentNorDeliveredAgain) {
    // An outside program: nothing but the engine's own checks.
    Loans& loans = Outside();
    std::string waiting, first;
    ASSERT_EQ(Request(loans, waiting, "00000004", "abcd", "LOAN1", "Guida alla biblioteca", "A.1.1",
                      "INV000001"),
              "OK");
    ASSERT_EQ(GetParam(loans.CommitRequest(waiting, 6), "ACTION"), "OK");
    const std::int32_t request = Movement("INV000001", "2");
    ASSERT_GT(request, 0);
    // The checks see the request waiting; a station that went past them
    // lends the copy all the same.
    EXPECT_EQ(Request(loans, first, "00000001", "rosa", "LOAN2", "Guida alla biblioteca", "A.1.1",
                      "INV000001")
                  .rfind("STOP#MSG#Richiesto in prestito", 0),
              0u);
    ASSERT_EQ(GetParam(loans.CommitRequest(first, 6), "ACTION"), "OK");
    const std::string due = Text("SELECT M_DATARES FROM Q_MOVIM WHERE UNK=" +
                                 std::to_string(Movement("INV000001", "4")));

    // Lent again: the checks refuse it, and so does the registration of a
    // station that went past them; free the day after it is due back.
    std::string again;
    ASSERT_EQ(Request(loans, again, "00000004", "abcd", "LOAN2", "Guida alla biblioteca", "A.1.1",
                      "INV000001")
                  .rfind("STOP", 0),
              0u);
    const std::string refused = loans.CommitRequest(again, 6);
    const std::string dayAfter = NormDate(vb::Variant(vb::Date{vb::DateValue(due) + 1}));
    EXPECT_EQ(refused.rfind("STOP#MSG#IN PRESTITO: PRESUMIBILMENTE DISPONIBILE DAL " + dayAfter, 0),
              0u)
        << refused;

    // The waiting request cannot be delivered while the copy is out.
    std::string desk = waiting;
    loans.TestUteCod(desk, std::string("00000004"), std::string("abcd"));
    // The desk is asked for the copy's inventory and gives it.
    ASSERT_EQ(GetParam(loans.ReadMovim(desk, request), "ACTION"), "ASKINV");
    loans.Vars(desk, "INV", vb::Variant(std::string("INV000001")));
    const std::string delivered = loans.MovOpera(desk, 1, request);
    EXPECT_EQ(GetParam(delivered, "ACTION"), "STOP") << delivered;
    EXPECT_NE(GetParam(delivered, "MSG").find("IN PRESTITO"), std::string::npos) << delivered;
    EXPECT_EQ(Text("SELECT M_FLAG FROM Q_MOVIM WHERE UNK=" + std::to_string(request)), "2");
}

TEST_F(DemoLoansTest, ALentCopyIsReservedByAPatronsOwnRequestAndNoticedOnItsReturn) {
    vb::ManualClock clock; // a weekday at noon: the service is open
    vb::ScopedClock scoped(clock);
    // An outside program lends the copy, then serves the other patrons.
    Loans& loans = Outside();
    std::string lent;
    ASSERT_EQ(Request(loans, lent, "00000001", "rosa", "LOAN2", "Guida alla biblioteca", "A.1.1",
                      "INV000001"),
              "OK");
    ASSERT_EQ(GetParam(loans.CommitRequest(lent, 6), "ACTION"), "OK");
    const std::int32_t loan = Movement("INV000001", "4");
    ASSERT_GT(loan, 0);
    const std::string due = Text("SELECT M_DATARES FROM Q_MOVIM WHERE UNK=" + std::to_string(loan));
    const std::string dayAfter = NormDate(vb::Variant(vb::Date{vb::DateValue(due) + 1}));

    // Only a patron's own request is offered the reservation; a plain desk
    // request is taken whatever the copy's state, a delivery is refused.
    const struct {
        const char* option;
        const char* answer;
    } checks[] = {
        {"LOAN0", "PRENOTA#MSG#In prestito: presumibilmente disponibile dal "},
        {"LOAN1", "OK"},
        {"LOAN2", "STOP#MSG#In prestito: presumibilmente disponibile dal "},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.option);
        std::string h;
        const std::string answer = Request(loans, h, "00000004", "abcd", c.option,
                                           "Guida alla biblioteca", "A.1.1", "INV000001");
        EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
        if (answer != "OK") {
            EXPECT_NE(answer.find(dayAfter), std::string::npos) << answer;
        }
        loans.EndLoans(h);
    }

    // The reservation is registered as such.
    std::string reserving;
    ASSERT_EQ(Request(loans, reserving, "00000004", "abcd", "LOAN0", "Guida alla biblioteca",
                      "A.1.1", "INV000001")
                  .rfind("PRENOTA", 0),
              0u);
    bool prenoObb = false;
    std::int16_t permissive = 0;
    ASSERT_EQ(GetParam(loans.TestMaxNumRic(reserving, prenoObb, permissive), "ACTION"), "OK");
    const std::string reserved = loans.CommitRequest(reserving, 6);
    EXPECT_EQ(GetParam(reserved, "ACTION"), "OK") << reserved;
    EXPECT_NE(GetParam(reserved, "MSG").find("Prenotazione inoltrata con successo"),
              std::string::npos)
        << reserved;
    const std::int32_t reservation = Movement("INV000001", "8");
    ASSERT_GT(reservation, 0);
    EXPECT_EQ(Text("SELECT M_CODICE FROM Q_MOVIM WHERE UNK=" + std::to_string(reservation)),
              "00000004");

    // The return shows the notice, and the librarian tells the patron.
    std::vector<std::string> notices;
    ReservationPromptHook().Install([&](bool, bool, const vb::Variant&) {
        notices.push_back(GetInfoLine(1));
        return 113;
    });
    ASSERT_EQ(GetParam(loans.ReadMovim(lent, loan), "ACTION"), "OK");
    const std::string back = loans.MovOpera(lent, 2, loan);
    EXPECT_EQ(GetParam(back, "ACTION"), "OK") << back;
    EXPECT_NE(GetParam(back, "MSG").find("Utente avvisato"), std::string::npos) << back;
    EXPECT_EQ(notices, std::vector<std::string>{"E' PRESENTE UNA PRENOTAZIONE PER QUEST'OPERA"});
    EXPECT_EQ(Text("SELECT M_SOLLE FROM Q_MOVIM WHERE UNK=" + std::to_string(reservation)), "A");

    // The copy waits for the notified patron, days after the notice: the
    // record card's short check still counts the reservation (the request
    // is outside the catalogue, so the copy is found by its inventory).
    std::string card = loans.InitLoans();
    const std::string key = Text("SELECT M_CHIAVE FROM Q_MOVIM WHERE UNK=" + std::to_string(loan));
    loans.Vars(card, "INV", vb::Variant(std::string("INV000001")));
    const std::string kept = loans.ShortDispo(card, key, "INV000001");
    EXPECT_NE(kept.find("Una prenotazione avvisata"), std::string::npos) << kept;
    loans.EndLoans(card);

    // The notified patron comes for the copy and takes it home.
    std::string desk = loans.InitLoans();
    loans.TestUteCod(desk, std::string("00000004"), std::string("abcd"));
    ASSERT_EQ(GetParam(loans.ReadMovim(desk, reservation), "ACTION"), "ASKINV");
    loans.Vars(desk, "INV", vb::Variant(std::string("INV000001")));
    const std::string delivered = loans.MovOpera(desk, 1, reservation);
    EXPECT_EQ(GetParam(delivered, "ACTION"), "OK") << delivered;
    EXPECT_EQ(Text("SELECT M_FLAG FROM Q_MOVIM WHERE UNK=" + std::to_string(reservation)), "4");
}

} // namespace
