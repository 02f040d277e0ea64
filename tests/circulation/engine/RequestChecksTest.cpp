/*
 * Runs a loan request through its checks and compares the tagged answers, whose ACTION says
 * whether to go on, ask for a field again or stop. TestDatiRic judges the data of the request
 * itself; TestMaxNumRic counts the patron's open movements against the limits of the card and
 * leaves the counts in ContaRic and ContaPre. Both depend on shared settings (LoanParms,
 * DbOptions, LoanHostMode) that the tests change in place. The last tests hold the counts against
 * TestStorico row by row and reach the same checks by name through MovementCheckHook.
 */
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/MovementHistory.h"
#include "circulation/engine/RequestLimits.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <functional>

namespace kora::test {
namespace {

class RequestChecksTest : public MovementFixture {
protected:
    // A catalogued loan request for a lendable monograph in room 1.
    User& Request(const std::string& cod = "00000001") {
        User& user = Patron(cod);
        // Both services are on and the days are not asked, so a case fails on nothing but what it
        // changes itself.
        LoanParms().LETTURA = LoanParms().PRESTITO = true;
        LoanParms().P_INSSCA = false;
        user.tipo = "2";
        user.Bid = "BID0000001";
        user.Natura = "M";
        // Padded to the configured length: with InventoryLen 9 this is INV111111. A shorter one
        // such as INV1 is then refused as wrong.
        user.Inv("INV" + std::string(static_cast<std::size_t>(DbOptions().InventoryLen) - 3, '1'));
        user.Coll("A.1.1");
        user.Control = "D";
        user.Sala = "1";
        return user;
    }
};

// Each case changes one thing in a request that would pass and expects the whole answer. GIORNI
// carries the loan days only when the checks get as far as the duration: 30 for the plain loan and
// also for the 40 days asked, which are cut back to the maximum, but 0 for a refusal before that
// point.
TEST_F(RequestChecksTest, RequestDataVerdicts) {
    struct Case {
        const char* name;
        std::function<void(User&)> change;
        std::string answer;
    } cases[] = {
        {"plain loan", [](User&) {}, "OK#MSG##GIORNI#30#"},
        {"deposit is a reading", [](User& u) { u.tipo = "5"; }, "OK#MSG##GIORNI#0#"},
        {"no kind", [](User& u) { u.tipo.clear(); },
         "ASKTIPORIC#MSG#TIPO DI RICHIESTA NON SPECIFICATO#GIORNI#0#"},
        {"reading off",
         [](User& u) {
             // Kind 1 is a reading, so switching LETTURA off refuses it while loans stay enabled.
             u.tipo = "1";
             LoanParms().LETTURA = false;
         },
         "ASKTIPORIC#MSG#RICHIESTE IN LETTURA NON ABILITATE#GIORNI#0#"},
        {"no card", [](User& u) { u.Cod.clear(); },
         "STOP#MSG#NUMERO DI TESSERA DELL'UTENTE NON SPECIFICATO#GIORNI#0#"},
        {"outside catalogue, no title", [](User& u) { u.Bid.clear(); },
         "ASKTITOLO#MSG#E' OBBLIGATORIO SPECIFICARE IL TITOLO#GIORNI#0#"},
        {"wrong inventory outside",
         [](User& u) {
             // An empty Bid makes this a request outside the catalogue. The title is needed here,
             // or the answer would be ASKTITOLO before the inventory is judged. Outside the
             // catalogue the inventory can be typed again (ASKINV); for a catalogued item the same
             // error stops the request.
             u.Bid.clear();
             u.Tit = "Titolo";
             u.Inv("INV1");
         },
         "ASKINV#MSG#INVENTARIO ERRATO#GIORNI#0#"},
        {"wrong inventory catalogued", [](User& u) { u.Inv("INV1"); },
         "STOP#MSG#INVENTARIO ERRATO#GIORNI#0#"},
        {"reading only code", [](User& u) { u.Control = "C"; },
         "ASKTIPORIC#MSG#OPERA NON RICHIEDIBILE IN PRESTITO#GIORNI#0#"},
        {"room of another card", [](User& u) { u.Sala = "3"; },
         "STOP#MSG#TESSERA NON AUTORIZZATA A RICHIEDERE QUESTO MATERIALE#GIORNI#0#"},
        {"paid material",
         [](User& u) {
             u.Paga = "S";
             u.Materiale = "VID";
         },
         "STOP#MSG#TESSERA NON AUTORIZZATA A RICHIEDERE QUESTO MATERIALE A PAGAMENTO#GIORNI#0#"},
        {"paid flag in lower case is no paid material",
         [](User& u) {
             // The flag is compared with case: "S" on the same material stops this card, "s" lets
             // the loan through.
             u.Paga = "s";
             u.Materiale = "VID";
         },
         "OK#MSG##GIORNI#30#"},
        {"too many days", [](User& u) { u.Giorni = 40; },
         "ASKTIPORIC#MSG#MASSIMO NUMERO DI GIORNI PRESTITO: 30#GIORNI#30#"},
        {"days asked at the desk", [](User&) { LoanParms().P_INSSCA = true; },
         "ASKGIORNI#MSG#INDICARE O CONFERMARE I GIORNI DELLA DURATA DEL PRESTITO#GIORNI#30#"},
        {"not lent before", [](User& u) { u.DispoDal = vb::Variant(vb::Date{vb::Today() + 3}); },
         "STOP#MSG#OPERA PRESTABILE SOLO A PARTIRE DAL:14/03/2026#GIORNI#0#"},
        {"serial without years",
         [](User& u) {
             u.Natura = "S";
             u.SerInfo("");
         },
         "ASKANNI#MSG#OPERA SERIALE: INDICARE ALMENO UN ANNO#GIORNI#0#"},
        {"serial year repeated as text",
         [](User& u) {
             // SerInfo takes one row per line with fields split by tabs. The years 1999 and 99
             // differ as text but count as the same year, and with no issue to tell the rows apart
             // they are refused.
             u.Natura = "S";
             u.SerInfo("1999\t\t\r\n99\t\t");
         },
         "ASKANNI#MSG#NON INDICARE ANNI UGUALI: INDICARE FASCICOLI E/O VOLUMI NELLE "
         "NOTE#GIORNI#0#"},
        {"serial year not a number",
         [](User& u) {
             u.Natura = "S";
             u.SerInfo("19a9\t\t");
         },
         "ASKANNI#MSG#USARE SOLO NUMERI PER L'ANNO: INDICARE FASCICOLI E/O VOLUMI NELLE "
         "NOTE#GIORNI#0#"},
        {"two issues",
         [](User& u) {
             // The same year twice is accepted here because the issues, 1 and 2, differ.
             u.Natura = "S";
             u.SerInfo("2001\t\t1\r\n2001\t\t2");
         },
         "OK#MSG##GIORNI#30#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is taken down and set up by hand so that no case sees the parameters or
        // request of the one before. The framework's own TearDown then closes the last round.
        TearDown();
        SetUp();
        User& user = Request();
        // With HostOutside a disabled service comes back as text in the answer; at the desk the
        // operator is asked instead, as AnIgnoredDisabledServiceGoesOnWithTheOtherChecks shows.
        LoanHostMode() = HostOutside;
        c.change(user);
        EXPECT_EQ(user.TestDatiRic(), c.answer);
    }
    // Relies on "two issues" being the last case of the table: its two rows make two volumes. A
    // case added after it would change this number.
    EXPECT_EQ(Context().NumVol(), 2);
}

// Every inventory in the table is nine characters long, the configured length, so a refusal here
// comes from the mask and not from the length check.
TEST_F(RequestChecksTest, AnInventoryOfTheRightLengthOutsideItsMaskIsWrong) {
    struct Case {
        std::string inv;
        bool catalogued;
        std::string answer;
    } cases[] = {
        {"INV000001", false, "OK#MSG##GIORNI#30#"},
        {"INV000001", true, "OK#MSG##GIORNI#30#"},
        {"INV\t00001", false, "ASKINV#MSG#INVENTARIO ERRATO#GIORNI#0#"},
        {"INV00'001", false, "ASKINV#MSG#INVENTARIO ERRATO#GIORNI#0#"},
        {"INV00\"001", false, "ASKINV#MSG#INVENTARIO ERRATO#GIORNI#0#"},
        {"XYZ000001", false, "ASKINV#MSG#INVENTARIO ERRATO#GIORNI#0#"},
        {"INV00'001", true, "STOP#MSG#INVENTARIO ERRATO#GIORNI#0#"},
    };
    // The options are global and outlive the fixture's rounds, so they are put back at the end.
    const DbOptionsRecord saved = DbOptions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inv);
        TearDown();
        SetUp();
        // Set before Request(), which sizes its default inventory from InventoryLen.
        DbOptions().InventoryLen = 9;
        DbOptions().InvMask = "INV#INV999999";
        User& user = Request();
        LoanHostMode() = HostOutside;
        // Outside the catalogue a title is required first; without it these cases would end in
        // ASKTITOLO.
        if (!c.catalogued) {
            user.Bid.clear();
            user.Tit = "Titolo";
        }
        user.Inv(c.inv);
        EXPECT_EQ(user.TestDatiRic(), c.answer);
    }
    DbOptions() = saved;
}

TEST_F(RequestChecksTest, AnIgnoredDisabledServiceGoesOnWithTheOtherChecks) {
    User& user = Request();
    user.tipo = "1";
    // The missing card gives the next check something to refuse. Its STOP proves that answering
    // Yes to the disabled reading did not end the checks.
    user.Cod.clear();
    LoanParms().LETTURA = false;
    SetNextAnswer(mb::IdYes);
    EXPECT_EQ(user.TestDatiRic(),
              "STOP#MSG#NUMERO DI TESSERA DELL'UTENTE NON SPECIFICATO#GIORNI#0#");
    // Not ignored at the desk: the kind is asked again, the text was shown.
    SetNextAnswer(mb::IdNo);
    EXPECT_EQ(user.TestDatiRic(), "ASKTIPORIC#MSG##GIORNI#0#");
}

// The second argument of TestMaxNumRic is the UNK of a movement to leave out of the count, 0 for
// none.
TEST_F(RequestChecksTest, CountLimitsByCardType) {
    // Patron 2 (card type 2: two loans at a time): one loan overdue, one due
    // later, a loan request of yesterday and a returned one that do not count.
    Add({.unk = 1, .cod = "00000002", .flag = "4", .data = -40});
    Add({.unk = 2, .cod = "00000002", .flag = "4", .data = -5, .datares = "T10"});
    Add({.unk = 3, .cod = "00000002", .flag = "2", .data = -1});
    Add({.unk = 4, .cod = "00000002", .flag = "0", .data = -3});
    // Dated today, so this request still counts, unlike UNK 3 of yesterday. Patron 2 therefore has
    // three movements: 1, 2 and 8.
    Add({.unk = 8, .cod = "00000002", .flag = "2", .data = 0});
    Add({.unk = 5, .cod = "00000001", .flag = "4", .data = -5, .datares = "T10"});
    Add({.unk = 6, .cod = "00000001", .flag = "2", .data = 0});
    Add({.unk = 7, .cod = "00000001", .flag = "4", .data = -2, .datares = "T10"});
    User& user = Request("00000002");
    LoanHostMode() = HostOutside;
    bool prenoObb = false;
    std::int16_t permissive = 0;
    EXPECT_EQ(user.TestMaxNumRic(prenoObb, 0, permissive),
              "ASKTIPORIC#MSG#ATTENZIONE: UN'OPERA IN PRESTITO NON RESTITUITA\r\nRICONSEGNARE O "
              "RINNOVARE PRIMA DI EFFETTUARE ALTRI PRESTITI#TIPORIC##");
    EXPECT_EQ(user.ContaRic(), 3);
    // The overdue loan left out, and no volume asked yet: within the limit.
    EXPECT_EQ(user.TestMaxNumRic(prenoObb, 1, permissive), "OK#MSG##TIPORIC#Consegna in prestito#");
    // One volume more than the two loans of the card.
    User& again = user;
    again.Sala = "2";
    // After this call the request brings one volume of its own. With loan 1 left out, 2 and 8 are
    // counted, and 2 + 1 = 3 goes over the card's two.
    EXPECT_EQ(again.TestDatiRic(), "OK#MSG##GIORNI#22#");
    EXPECT_EQ(again.TestMaxNumRic(prenoObb, 1, permissive),
              "ASKTIPORIC#MSG#CON LA PRESENTE, RISULTANO 3 MOVIMENTI DI PRESTITO\r\nLA TESSERA NON "
              "\xC8 ABILITATA A RICHIEDERE IN PRESTITO PI\xD9 DI 2 OPERE#TIPORIC#Consegna in "
              "prestito#");
    // A deposit is never counted.
    again.tipo = "5";
    EXPECT_EQ(again.TestMaxNumRic(prenoObb, 0, permissive),
              "OK#MSG##TIPORIC#Consegna in deposito#");

    // Patron 1 (limit 3): two open loans and a request for two issues.
    m_loans.reset();
    m_db->ShutDown();
    User& adult = Request("00000001");
    LoanHostMode() = HostOutside;
    adult.Natura = "S";
    // Movements 5, 6 and 7 already reach the limit of three, so the two issues asked for cannot
    // fit.
    adult.SerInfo("2001\t\t1\r\n2001\t\t2");
    EXPECT_EQ(GetParam(adult.TestMaxNumRic(prenoObb, 0, permissive), "ACTION"), "ASKTIPORIC");
    EXPECT_EQ(adult.ContaRic(), 3);
}

TEST_F(RequestChecksTest, OverdueLoansAndTheOperatorCode) {
    Add({.unk = 1, .cod = "00000001", .flag = "4", .data = -40});
    // A loan without a due date is overdue too: the refusal at the end speaks of two works.
    Add({.unk = 2, .cod = "00000001", .flag = "4", .data = -50, .datares = "NULL"});
    User& user = Request();
    bool prenoObb = false;
    OperatorCodeHook().Install([](const std::string& typed) { return typed == "1234"; });
    // permissive is read and written. With 1 the operator may type a code to override the limit; a
    // wrong code refuses and leaves 0, the right one followed by Yes lets the loan pass and leaves
    // 2.
    std::int16_t permissive = 1;
    SetNextInput(1, "9999");
    EXPECT_EQ(GetParam(user.TestMaxNumRic(prenoObb, 0, permissive), "ACTION"), "ASKTIPORIC");
    EXPECT_EQ(permissive, 0);
    // Set to 1 again because the wrong code has left 0, which would refuse without asking.
    permissive = 1;
    SetNextInput(1, "1234");
    SetNextAnswer(mb::IdYes);
    EXPECT_EQ(user.TestMaxNumRic(prenoObb, 0, permissive), "OK#MSG##TIPORIC#Consegna in prestito#");
    EXPECT_EQ(permissive, 2);
    OperatorCodeHook().Reset();
    // True passed as -1 refuses like 0.
    permissive = -1;
    EXPECT_NE(user.TestMaxNumRic(prenoObb, 0, permissive).find("2 OPERE IN PRESTITO NON"),
              std::string::npos);
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

class CountAgreementTest : public MovementFixture {};

// The counting query leaves out exactly the rows the history check takes as over.
TEST_F(CountAgreementTest, CountsAgreeWithTheHistoryVerdicts) {
    // Builds every combination of flag, date, notice state and due date: 10 x 2 x 2 x 3 = 120
    // rows, all for one patron.
    int unk = 0;
    for (const char* flag : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        for (int data : {-3, 0})
            for (const char* solle : {"0", "A"})
                for (const char* datares : {"NULL", "T-2", "T2"}) {
                    ++unk;
                    Add({.unk = unk,
                         .cod = "00000003",
                         .flag = flag,
                         .data = data,
                         .datares = datares,
                         .solle = solle});
                }
    // Against the limit of 5 days set below, a notice of 10 days ago has lapsed and one of
    // yesterday has not. As the due dates alternate with UNK, rows marked 'A' get both ages.
    Exec("UPDATE Q_MOVIM SET M_DATASOLL = " + DayValue(-10) + " WHERE UNK MOD 2 = 0");
    Exec("UPDATE Q_MOVIM SET M_DATASOLL = " + DayValue(-1) + " WHERE UNK MOD 2 = 1");
    User& user = Patron("");
    LoanParms().P_GGLEVPR = 5;
    LoanParms().P_FLLEVPR.clear();
    LoanHostMode() = HostOutside;
    // Each class under the library's settings for lapsed notices and for
    // closing readings and deposits past due.
    for (const bool closing : {true, false})
        for (const char* cls : {"1", "2"}) {
            SCOPED_TRACE(std::string(cls) + (closing ? " closing" : " open"));
            LoanParms().TIPO_PREN = closing;
            LoanParms().P_MOVLET = LoanParms().P_MOVDEP = closing;
            // The expected counts are worked out here row by row, independently of the counting
            // query.
            int ric = 0, pre = 0, late = 0;
            dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
                "SELECT * FROM Q_MOVIM WHERE M_CODICE = '00000003'", dao::dbOpenSnapshot);
            for (; !rs->Eof(); rs->MoveNext()) {
                std::string flag = rs->Value("M_FLAG").ToString();
                if (flag == "0" || flag == "9") continue;
                // A request, flag 1 or 2, is good for its own day only; one dated earlier is not
                // counted.
                if ((flag == "1" || flag == "2") && rs->Value("M_DATA").ToDate() < Day()) continue;
                if (TestStorico(*rs)) continue;
                const bool reservation = flag == "7" || flag == "8";
                const std::string original = flag;
                // Reservations 7 and 8 belong to the classes of requests 1 and 2, but go to pre
                // and never to ric.
                if (flag == "7") flag = "1";
                if (flag == "8") flag = "2";
                const std::string more = std::string(cls) == "1" ? "3" : "4";
                if (flag != cls && flag != more) {
                    // Flag 5 counts with class 1 although it is not that class's own flag. It is
                    // never a reservation or late, hence the early continue.
                    if (flag == "5" && std::string(cls) == "1") ++ric;
                    continue;
                }
                if (reservation) {
                    ++pre;
                } else {
                    ++ric;
                    const vb::Variant res = rs->Value("M_DATARES");
                    // Late means flag 4 with a due date before today or with none at all; a loan
                    // due today is not late.
                    if (original == "4" && (res.IsNull() || res.ToDate() < Day())) ++late;
                }
            }
            rs->Close();
            // The previous round's request is cleared first, then patron and class are set again
            // for the new count.
            user.ClearLoans();
            user.Cod = "00000003";
            user.tipo = cls;
            bool prenoObb = false;
            std::int16_t permissive = 0;
            const std::string answer = user.TestMaxNumRic(prenoObb, 0, permissive);
            EXPECT_EQ(user.ContaRic(), ric);
            EXPECT_EQ(user.ContaPre(), pre);
            // Flag 4 falls in class 2 only, so class 1 has no late loans to report. The text
            // looked for is the plural one, so the rows must leave more than one late loan.
            if (std::string(cls) == "2") {
                EXPECT_NE(answer.find("ATTENZIONE: " + std::to_string(late) + " OPERE"),
                          std::string::npos)
                    << answer;
            }
        }
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

class SuppliedChecksTest : public MovementFixture {};

TEST_F(SuppliedChecksTest, MovementOperationsReachTheChecksByName) {
    Add({.unk = 1, .cod = "00000001", .flag = "4", .data = -40});
    User& user = Patron("00000001");
    LoanHostMode() = HostOutside;
    user.tipo = "2";
    // Puts the checks in a global hook, which is why the test resets it at the end.
    InstallRequestChecks();
    // The hook must give the same answer as a direct call on the same user. Its third argument is
    // the UNK to leave out: with 0 the overdue loan refuses, with 1 nothing is left to object to.
    EXPECT_EQ(MovementCheckHook()(user, "TestDatiRic", 0, 0), user.TestDatiRic());
    EXPECT_EQ(GetParam(MovementCheckHook()(user, "TestMaxNumRic", 0, 0), "ACTION"), "ASKTIPORIC");
    // The overdue loan itself left out.
    EXPECT_EQ(GetParam(MovementCheckHook()(user, "TestMaxNumRic", 1, 0), "ACTION"), "OK");
    EXPECT_EQ(MovementCheckHook()(user, "TestDispo", 0, 0), user.TestDispo(false, 0));
    MovementCheckHook().Reset();
}

} // namespace
} // namespace kora::test
