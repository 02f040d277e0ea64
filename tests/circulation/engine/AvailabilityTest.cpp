/*
 * Checks the verdict on whether a copy can be lent, reserved or handed over, by running the loan
 * engine on rows of the movement table. A typical test adds movements, lets Item build the
 * patron's request, switches on the rules it needs and compares the answer of TestDispo, a leading
 * action followed by the MSG and ANNI tags. Loan parameters, host mode, rooms and hooks are shared
 * state, so the table-driven tests rebuild the fixture for each case. Later tests go through
 * MovOpera and CommitRequest to show that delivery, renewal and registration follow the same
 * verdict.
 */
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/LoanPrompts.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/RequestLimits.h"
#include "common/Neighbours.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <functional>
#include <vector>

namespace kora::test {
namespace {

// Rows under this code belong to another patron and rows under Self to the one asking. The same
// flag gives a different text for each: a lost copy reads "Da ricomprare", with "(stesso utente)"
// added for Self.
const char* const Other = "00000002";
const char* const Self = "00000001";

// Item prepares a request that nothing stands against, so with no rows added and no rule changed
// the verdict is "Disponibile". What a case adds is then the sole reason for a different answer.
class AvailabilityTest : public MovementFixture {
protected:
    // A catalogued monograph, inventory INV000001, loan code "D" in room 1.
    User& Item(const std::string& option, const std::string& cod = Self) {
        User& user = Patron(cod, option);
        // CONSIMME goes with LOAN2, the delivery. A test that changes LoanOption afterwards has to
        // change this variable too, or the request stays half a delivery.
        user.Vars("CONSIMME", vb::Variant(option == "LOAN2"));
        // Rules of each case are switched on by the case itself.
        LoanParmsRecord& p = LoanParms();
        // These writes go to the shared parameters, not to the user. A case must therefore change
        // its rules after calling Item, or they are overwritten here.
        p.TIPO_PREN = true;
        p.P_GGLEVPR = 5;
        // At 0 these three rules are off: no check on recent returns, no wait before a returned
        // copy is available, and no ceiling on reservations.
        p.P_GGLEVRES = p.ORERIDISP = p.MAXPRENO = 0;
        // Type 2 is a loan. The reading request among the verdicts below sets type 1, which cannot
        // become a reservation.
        user.tipo = "2";
        user.Bid = "BID0000001";
        user.Natura = "M";
        user.Inv("INV000001");
        user.Control = "D";
        user.Sala = "1";
        return user;
    }
    // A time of day for M_ORA.
    static std::string At(double hours) { return std::to_string(hours / 24); }
};

// Flags in the rows: 4 is out on loan, 6 lost, 2 requested, 0 returned, 7 and 8 reserved. The data
// member counts days from the test's day, 11/03/2026. A datares of T5 is five days ahead, 16/03,
// so the copy is announced for the day after, 17/03.
TEST_F(AvailabilityTest, VerdictsOnOneCopy) {
    // The same row leads to different answers by option and host. An overdue loan does not stop a
    // plain desk request, stops a delivery, and turns the patron's own request into a reservation.
    // With shortCheck set, a finding that can be overridden comes back as FORCE.
    struct Verdict {
        const char* name;
        std::vector<Row> rows;
        const char* option; // LOAN0 own request, LOAN1 desk, LOAN2 delivery
        std::int16_t host;
        bool shortCheck;
        std::function<void(User&)> change;
        std::string answer;
    };
    // This hint is for HostMain, where the operator can act on the copy with the function keys.
    // The STOP verdicts under HostOutside come without any key hint.
    const std::string restitution = "\r\nPer consegnare effettuare la restituzione\r\n(Usare F12 "
                                    "per situazione libro)";
    auto none = [](User&) {};
    // Three days without a repeat loan: a copy the same patron returned two days ago is still
    // refused, since 2 is less than 3.
    auto repeatRule = [](User&) { LoanParms().P_GGLEVRES = 3; };
    const std::vector<Verdict> cases = {
        {"nothing at all", {}, "LOAN1", HostMain, false, none, "OK#MSG#Disponibile#ANNI##"},
        {"overdue loan, plain desk request",
         {{.unk = 1, .cod = Other, .flag = "4", .data = -40}},
         "LOAN1",
         HostMain,
         false,
         none,
         "OK#MSG#Disponibile#ANNI##"},
        {"overdue loan, delivering at the desk",
         {{.unk = 1, .cod = Other, .flag = "4", .data = -40}},
         "LOAN2",
         HostMain,
         false,
         none,
         "STOP#MSG#In prestito: non restituito dal 01/03/2026" + restitution + "#ANNI##"},
        {"overdue loan, own request becomes a reservation",
         {{.unk = 1, .cod = Other, .flag = "4", .data = -40}},
         "LOAN0",
         HostOutside,
         false,
         [](User&) { LoanParms().MESTXTPRE = "Verrai avvisato"; },
         "PRENOTA#MSG#In prestito: non restituito dal 01/03/2026\r\nVerrai avvisato#ANNI##"},
        {"overdue loan, own reading request: no reading reservations",
         {{.unk = 1, .cod = Other, .flag = "4", .data = -40}},
         "LOAN0",
         HostOutside,
         false,
         [](User& u) { u.tipo = "1"; },
         "ASKTIPORIC#MSG#In prestito: non restituito dal 01/03/2026, Non sono accettate "
         "prenotazioni in lettura#ANNI##"},
        {"overdue loan to the same patron",
         {{.unk = 1, .cod = Self, .flag = "4", .data = -40}},
         "LOAN2",
         HostOutside,
         false,
         none,
         "STOP#MSG#In prestito allo stesso utente: non restituito  dal 01/03/2026#ANNI##"},
        {"out, not yet due",
         {{.unk = 1, .cod = Other, .flag = "4", .data = -2, .datares = "T5"}},
         "LOAN2",
         HostOutside,
         false,
         none,
         "STOP#MSG#In prestito: presumibilmente disponibile dal 17/03/2026#ANNI##"},
        {"lost copy",
         {{.unk = 1, .cod = Other, .flag = "6", .data = -3}},
         "LOAN2",
         HostOutside,
         false,
         none,
         "STOP#MSG#Da ricomprare#ANNI##"},
        {"lost by the same patron",
         {{.unk = 1, .cod = Self, .flag = "6", .data = -3}},
         "LOAN2",
         HostOutside,
         false,
         none,
         "STOP#MSG#Da ricomprare (stesso utente)#ANNI##"},
        {"pending request of another patron",
         {{.unk = 1, .cod = Other, .flag = "2", .data = 0}},
         "LOAN2",
         HostMain,
         false,
         none,
         "STOP#MSG#Richiesto in prestito\r\nPer consegnare annullare la richiesta\r\n(Usare F12 "
         "per situazione libro)#ANNI##"},
        {"request of yesterday is stale",
         {{.unk = 1, .cod = Other, .flag = "2", .data = -1}},
         "LOAN2",
         HostMain,
         false,
         none,
         "OK#MSG#Disponibile#ANNI##"},
        {"returned by the same patron two days ago",
         {{.unk = 1,
           .cod = Self,
           .flag = "0",
           .data = -2,
           .extra = ", M_ORA",
           .extraValues = ", 0.4"}},
         "LOAN2",
         HostOutside,
         false,
         repeatRule,
         "STOP#MSG#Riconsegnato: da meno di 3 giorni dallo stesso utente\r\nRivolgersi al "
         "personale della biblioteca#ANNI##"},
        {"returned by the same patron this morning, one-day rule",
         {{.unk = 1,
           .cod = Self,
           .flag = "0",
           .data = 0,
           .extra = ", M_ORA",
           .extraValues = ", 0.3"}},
         "LOAN2",
         HostOutside,
         false,
         [](User&) { LoanParms().P_GGLEVRES = 1; },
         "STOP#MSG#Riconsegnato: da meno di un giorno dallo stesso utente\r\nRivolgersi al "
         "personale della biblioteca#ANNI##"},
        {"returned by another patron, re-shelved tomorrow, short at the desk",
         {{.unk = 1,
           .cod = Other,
           .flag = "0",
           .data = 0,
           .extra = ", M_ORA",
           .extraValues = ", 0.375"}},
         "LOAN1",
         HostMain,
         true,
         [](User&) {
             // The repeat rule has to be on for recent returns to be looked at, even those of
             // another patron. M_ORA is a fraction of a day, so 0.375 is 09:00, and 24 hours later
             // is 12/03. That is another day, so the answer is FORCE with a date.
             LoanParms().P_GGLEVRES = 1;
             LoanParms().ORERIDISP = 24;
         },
         "FORCE#MSG#Riconsegnato: disponibile dal 12/03/2026#ANNI##"},
        {"returned by another patron, re-shelved later today",
         {{.unk = 1,
           .cod = Other,
           .flag = "0",
           .data = 0,
           .extra = ", M_ORA",
           .extraValues = ", 0.40625"}},
         "LOAN1",
         HostMain,
         true,
         [](User&) {
             // 0.40625 is 09:45, and two hours more make 11:45 on the same day. The verdict is
             // then OK and the text gives an hour instead of a date. The next case drops the
             // repeat rule and the same return goes unmentioned.
             LoanParms().P_GGLEVRES = 1;
             LoanParms().ORERIDISP = 2;
         },
         "OK#MSG#Riconsegnato: disponibile dalle ore 11.45.00#ANNI##"},
        {"recent returns unchecked without the repeat rule",
         {{.unk = 1,
           .cod = Other,
           .flag = "0",
           .data = 0,
           .extra = ", M_ORA",
           .extraValues = ", 0.40625"}},
         "LOAN1",
         HostMain,
         true,
         [](User&) { LoanParms().ORERIDISP = 2; },
         "OK#MSG#Disponibile#ANNI##"},
        {"two reservations, one notified, renewing",
         {{.unk = 1, .cod = Self, .flag = "4", .data = -10, .datares = "T5"},
          {.unk = 2, .cod = Other, .flag = "8", .data = -1, .solle = "A"},
          {.unk = 3, .cod = "00000003", .flag = "8", .data = -1}},
         "LOAN1",
         HostMain,
         false,
         [](User& u) {
             // MovUnk names the loan being renewed, so the patron's own row 1 is no obstacle and
             // the two reservations of others decide. One of them has solle "A", which is what the
             // text counts as notified.
             u.Vars("ISRINNO", vb::Variant(true));
             u.MovUnk = 1;
         },
         "STOP#MSG#2 prenotazioni (una avvisata)\r\nPer consegnare annullare le "
         "prenotazioni\r\n(Usare F12 per situazione libro)#ANNI##"},
        {"own reservation while delivering",
         {{.unk = 1, .cod = Self, .flag = "8", .data = -1}},
         "LOAN2",
         HostMain,
         false,
         none,
         "STOP#MSG#Prenotata dallo stesso utente\r\nPer consegnare evadere la "
         "prenotazione\r\n(Usare F11 per situazione utente)#ANNI##"},
        {"a notified reservation being delivered passes the others",
         {{.unk = 1, .cod = Self, .flag = "8", .data = -1, .solle = "A"},
          {.unk = 2, .cod = Other, .flag = "8", .data = -1}},
         "LOAN2",
         HostMain,
         false,
         [](User& u) { u.MovUnk = 1; },
         "OK#MSG#Disponibile#ANNI##"},
        {"one reservation seen in a short check",
         {{.unk = 1, .cod = Other, .flag = "7", .data = -1}},
         "LOAN1",
         HostMain,
         true,
         none,
         "FORCE#MSG#Prenotata#ANNI##"},
    };
    // The cases share one test body, so the fixture is torn down and set up by hand. Without that,
    // rows and parameters of one case would weigh on the next.
    for (const Verdict& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Row& r : c.rows)
            Add(r);
        User& user = Item(c.option);
        LoanHostMode() = c.host;
        // Runs after Item, which would otherwise reset the parameters changed here.
        c.change(user);
        EXPECT_EQ(user.TestDispo(c.shortCheck), c.answer);
    }
}

// A full check also prepares the request to be registered as a reservation, while a short check
// must have no side effects. Callers may therefore use ShortDispo just to show the state of a
// copy.
TEST_F(AvailabilityTest, ReservationFlagsFollowTheAnswer) {
    Add({.unk = 1, .cod = Other, .flag = "4", .data = -40});
    User& user = Item("LOAN0");
    LoanHostMode() = HostOutside;
    // The first part of the answer carries no tag of its own, and GetParam returns it under the
    // name ACTION.
    EXPECT_EQ(GetParam(user.TestDispo(), "ACTION"), "PRENOTA");
    EXPECT_TRUE(user.ReservationFlag());
    // Tests the one bit for value 4 and leaves the other flags open.
    EXPECT_TRUE(user.MovFlags & 4);
    // A short check reports and leaves the request alone.
    user.ReservationFlag(false);
    // Both marks left by the full check are cleared by hand, so that a short check which set them
    // again would show below.
    user.MovFlags = 0;
    EXPECT_EQ(user.ShortDispo("BID0000001"),
              "PRENOTA#MSG#In prestito: non restituito dal 01/03/2026#ANNI##");
    EXPECT_FALSE(user.ReservationFlag());
    EXPECT_EQ(user.MovFlags, 0);
    // Without a record id the copy is found by its inventory number alone.
    EXPECT_EQ(user.ShortDispo(), user.ShortDispo("BID0000001"));
}

// Some findings can be overruled by the operator. The copy came back yesterday and the rule asks
// for three days, so a full check puts the question and a short one returns FORCE without asking.
TEST_F(AvailabilityTest, OverridableFindingAtTheDesk) {
    struct Case {
        const char* name;
        int answer;
        bool shortCheck;
        std::string result;
    } cases[] = {
        {"ignored", mb::IdYes, false, "OK#MSG#Disponibile#ANNI##"},
        // The operator has read the text: the verdict stays, its text is gone.
        {"not ignored", mb::IdNo, false, "STOP#MSG##ANNI##"},
        {"never asked in a short check", mb::IdNo, true,
         "FORCE#MSG#Riconsegnato: da meno di 3 giorni dallo stesso utente#ANNI##"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Add({.unk = 1,
             .cod = Self,
             .flag = "0",
             .data = -1,
             .extra = ", M_ORA",
             .extraValues = ", 0.4"});
        User& user = Item("LOAN2");
        LoanParms().P_GGLEVRES = 3;
        // The answer must be queued before the check, which asks its question while it runs.
        SetNextAnswer(c.answer);
        EXPECT_EQ(user.TestDispo(c.shortCheck), c.result);
        // The short check asks nothing and leaves its queued answer unused, so the queue is
        // emptied before it can reach another question.
        ClearNextAnswers();
    }
}

// For a serial each requested issue gets its own verdict, and a full check keeps just the issues
// with the best one. The loan covers 2002 alone, since M_ANNO ties the row to that year.
TEST_F(AvailabilityTest, SerialIssuesWorseThanTheBestAreDropped) {
    Add({.unk = 1,
         .cod = Other,
         .flag = "4",
         .data = -40,
         .extra = ", M_ANNO",
         .extraValues = ", '2002'"});
    User& user = Item("LOAN2");
    LoanHostMode() = HostOutside;
    user.Natura = "S";
    // Issues are separated by line breaks and their columns by tabs, with the year first. The
    // other two columns stay empty here.
    user.SerInfo("2001\t\t\r\n2002\t\t\r\n2003\t\t");
    EXPECT_EQ(user.TestDispo(), "OK#MSG#2001: Disponibile\r\n2002: In prestito: non restituito "
                                "dal 01/03/2026\r\n2003: Disponibile#ANNI#2001, 2003#");
    // The request itself has shrunk: 2002 is gone from SerAnno, so what gets registered matches
    // the years listed after ANNI.
    EXPECT_EQ(user.SerAnno(), (std::vector<std::string>{"2001", "2003"}));

    // The short form names the issues found, and keeps the request as it is.
    user.SerInfo("2001\t\t\r\n2002\t\t");
    // Here the worst finding decides the action, where the full check would go on with 2001.
    // Available years are not mentioned.
    EXPECT_EQ(user.TestDispo(true),
              "STOP#MSG#2002: In prestito: non restituito dal 01/03/2026#ANNI##");
    EXPECT_EQ(user.SerAnno().size(), 2u);

    // All requested issues out: the patron is asked for other years.
    m_db->WorkDb()->Execute("UPDATE Q_MOVIM SET M_FLAG='6' WHERE UNK=1");
    // With a single issue there is no better one to keep, so the lost year stays in the request
    // and the action asks for other years.
    user.SerInfo("2002\t\t");
    user.LoanOption = "LOAN0";
    // Item switched this on for LOAN2, so it has to be switched off by hand when the option
    // becomes LOAN0.
    user.Vars("CONSIMME", vb::Variant(false));
    EXPECT_EQ(user.TestDispo(), "ASKANNI#MSG#2002: Da ricomprare#ANNI#2002#");
}

// An own request can be held up by the service even when the copy is free. Next to the verdict,
// DataFmt gives the first date on which the request can be met, and weekends are skipped in
// finding it.
TEST_F(AvailabilityTest, ServiceRoomAndHoursOfAnOwnRequest) {
    struct Case {
        const char* name;
        double now;
        std::function<void()> change;
        std::string answer, dataFmt;
    } cases[] = {
        {"room closed for a holiday", 10.5,
         [] {
             auto room = ParmSaleCollection().Find("1");
             // Both ends of the closure count. A room closed from the 11th to the 11th is shut
             // today and open again on the 12th.
             room->CHIUSA_DAL = room->CHIUSA_AL = "11/03/2026";
         },
         "ASKTIPORIC#MSG#SALA SALA DI LETTURA CHIUSA DAL 11/03/2026 AL 11/03/2026#ANNI##",
         "12/03/2026"},
        {"loan service suspended", 10.5,
         [] {
             // The suspension ends on Friday 20/03, so the first usable day is Monday 23/03 and
             // not the 21st.
             LoanParms().INIPRE = "01/03/2026";
             LoanParms().FINEPRE = "20/03/2026";
         },
         "ASKTIPORIC#MSG#SERVIZIO PRESTITO SOSPESO DAL 01/03/2026 AL 20/03/2026#ANNI##",
         "23/03/2026"},
        {"distribution closed for the day", 10.5,
         [] {
             // 11/03/2026 is a Wednesday, the fourth day of a week that starts on Sunday. With
             // hours from 08.00 to 10.00, the request at 10:30 comes too late and moves to the
             // 12th.
             auto room = ParmSaleCollection().Find("1");
             room->ParSet(4, "ORAIN", "08.00");
             room->ParSet(4, "ORAFI", "10.00");
         },
         "PRENOOBB#MSG#IL SERVIZIO DISTRIBUZIONE \xC8 APERTO DALLE 08.00 ALLE 10.00, RIAPRE IL "
         "12/03/2026#ANNI##",
         "12/03/2026"},
        {"friday evening reopens on monday", 2 * 24 + 19.5, [] {},
         "PRENOOBB#MSG#IL SERVIZIO DISTRIBUZIONE \xC8 APERTO DALLE 09.00 ALLE 19.00, RIAPRE IL "
         "16/03/2026#ANNI##",
         "16/03/2026"},
        {"reservation only", 10.5,
         [this] {
             // The rule hangs on the loan code, and Item gives the copy code D. The service itself
             // is open, so the date stays that of today.
             m_db->WorkDb()->Execute("UPDATE Q_MESSAG SET MS_ONLYPREN='S' WHERE MS_CODICE='D'");
         },
         "PRENOOBB#MSG#PRENOTAZIONE OBBLIGATORIA#ANNI##", "11/03/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Hours count from the start of the test's day: 2 * 24 + 19.5 is Friday 13/03 at 19:30,
        // half an hour after closing. The clock is set before the request is built.
        m_clock.SetNow(Day() + c.now / 24);
        User& user = Item("LOAN0");
        LoanHostMode() = HostOutside;
        c.change();
        EXPECT_EQ(user.TestDispo(), c.answer);
        EXPECT_EQ(user.DataFmt(), c.dataFmt);
    }
}

// Unlike the run under HostOutside above, the closure is put to the operator here. Yes lets the
// request through as if the room were open, and No leaves the same ASKTIPORIC that the patron
// would get.
TEST_F(AvailabilityTest, ClosedRoomIgnoredAtTheDesk) {
    User& user = Item("LOAN0");
    auto room = ParmSaleCollection().Find("1");
    room->CHIUSA_DAL = room->CHIUSA_AL = "11/03/2026";
    SetNextAnswer(mb::IdYes);
    EXPECT_EQ(user.TestDispo(), "OK#MSG#Disponibile#ANNI##");
    // Each full check uses up one answer, so the second call needs its own.
    SetNextAnswer(mb::IdNo);
    EXPECT_EQ(GetParam(user.TestDispo(), "ACTION"), "ASKTIPORIC");
}

// A closed service raises two marks together: the request becomes a reservation, and SerChiusoFlag
// records that the hour is the reason and not the copy.
TEST_F(AvailabilityTest, DistributionClosedMarksTheServiceClosed) {
    m_clock.SetNow(Day() + 19.5 / 24);
    User& user = Item("LOAN0");
    LoanHostMode() = HostOutside;
    // The text is set so that its absence from the message means something. With an overdue loan
    // the same setting does add it to the answer.
    LoanParms().MESTXTPRE = "Verrai avvisato";
    EXPECT_EQ(GetParam(user.TestDispo(), "ACTION"), "PRENOOBB");
    EXPECT_TRUE(user.SerChiusoFlag());
    EXPECT_TRUE(user.ReservationFlag());
    // The reservation text is for reservations, not for a closed service.
    EXPECT_EQ(GetParam(user.TestDispo(), "MSG").find("Verrai"), std::string::npos);
}

// When the copy is out and a reservation is refused too, the message joins every reason and the
// action asks for another type of request. A limit is reached when the reservations already there
// equal MAXPRENO: one against one, three against three.
TEST_F(AvailabilityTest, ReservationRefused) {
    struct Case {
        const char* name;
        int reservations;
        std::function<void(User&)> change;
        std::string message;
    } cases[] = {
        {"one at most", 1, [](User&) { LoanParms().MAXPRENO = 1; },
         "In prestito: non restituito dal 01/03/2026, Prenotata, NON SI ACCETTA PI\xD9 DI UNA "
         "PRENOTAZIONE"},
        {"three at most", 3, [](User&) { LoanParms().MAXPRENO = 3; },
         "In prestito: non restituito dal 01/03/2026, 3 prenotazioni, NON SI ACCETTANO PI\xD9 DI "
         "3 PRENOTAZIONI"},
        {"reservations not managed", 0, [](User&) { LoanParms().TIPO_PREN = false; },
         "In prestito: non restituito dal 01/03/2026, NON SONO GESTITE LE PRENOTAZIONI"},
        {"code not reservable", 0, [](User& u) { u.Control = "C"; },
         "In prestito: non restituito dal 01/03/2026, OPERA NON PRENOTABILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Add({.unk = 1, .cod = Other, .flag = "4", .data = -40});
        // Numbers from 10 up keep the reservations clear of the loan in row 1.
        for (int i = 0; i < c.reservations; ++i)
            Add({.unk = 10 + i, .cod = "00000003", .flag = "8", .data = -1});
        User& user = Item("LOAN0");
        LoanHostMode() = HostOutside;
        c.change(user);
        const std::string answer = user.TestDispo();
        EXPECT_EQ(GetParam(answer, "ACTION"), "ASKTIPORIC");
        EXPECT_EQ(GetParam(answer, "MSG"), c.message);
        // A refused reservation must leave no mark, or the request could still be registered as
        // one.
        EXPECT_FALSE(user.ReservationFlag());
    }
}

// When the copy cannot be looked up the action is still OK, and just the text says that nothing
// was verified. A caller that reads the action alone cannot tell this from a free copy.
TEST_F(AvailabilityTest, NoKeyOrStoppedLibraryIsNotVerifiable) {
    User& user = Item("LOAN1");
    user.Inv("");
    EXPECT_EQ(user.TestDispo(true), "OK#MSG#Disponibilit\xE0 non verificabile#ANNI##");
    EXPECT_EQ(user.TestDispo(), "OK#MSG#Disponibilit\xE0 non verificabile#ANNI##");
    // A library the service does not serve is not searched either.
    Add({.unk = 1, .cod = Other, .flag = "4", .data = -40});
    // The inventory number is back and the copy is on loan, so the search would find something. It
    // is the library that prevents it: POSS_OBB is on and BibItem names one that is not served.
    user.Inv("INV000001");
    user.LoanOption = "LOAN0";
    LoanParms().POSS_OBB = true;
    user.BibItem = "ALTRA";
    EXPECT_EQ(user.TestDispo(true), "OK#MSG#Disponibilit\xE0 non verificabile#ANNI##");
}

// A date that cannot be read must end in an error, because skipping the row would report a copy on
// loan as free. The error source has to name TestDispo, so the failure can be traced to the check.
TEST_F(AvailabilityTest, AnUnreadableRowRaisesInsteadOfReportingAvailable) {
    Add({.unk = 1, .cod = Other, .flag = "4", .data = -40});
    Exec("UPDATE Q_MOVIM SET M_DATARES='non una data' WHERE UNK=1");
    User& user = Item("LOAN2");
    const std::string error = ErrorOf([&] { user.TestDispo(); });
    EXPECT_FALSE(error.empty());
    EXPECT_NE(ErrState().Source.find("TestDispo"), std::string::npos) << ErrState().Source;
}

TEST_F(AvailabilityTest, DeliveryRunsTheAvailabilityCheck) {
    // Pads the number with ones to the full length set in the options. The string is a named
    // variable because the rows hold just a pointer to its characters.
    const std::string inv =
        "INV" + std::string(static_cast<std::size_t>(DbOptions().InventoryLen) - 3, '1');
    Add({.unk = 1, .cod = Other, .flag = "4", .inv = inv.c_str(), .data = -40});
    Add({.unk = 2, .cod = Self, .flag = "2", .inv = inv.c_str(), .data = 0});
    User& user = Item("LOAN1");
    LoanHostMode() = HostOutside;
    // Loads the patron's own request, row 2, as the movement to deliver. The loan of the other
    // patron in row 1 is what must stop it.
    user.ReadMovim(2);
    // The check reaches MovOpera through a hook, so without this call the delivery would not run
    // it. The hook is shared, hence the Reset right after the call and before the expectations.
    InstallRequestChecks();
    const std::string answer = user.MovOpera(6, 2);
    MovementCheckHook().Reset();
    EXPECT_EQ(GetParam(answer, "ACTION"), "STOP");
    EXPECT_EQ(GetParam(answer, "MSG"), "IN PRESTITO: NON RESTITUITO DAL 01/03/2026");
}

// The desk asks for a renewal without saying it is one: another patron's
// reservation still stands in the way.
TEST_F(AvailabilityTest, RenewalWeighsReservationsOfOthers) {
    struct Case {
        const char* name;
        bool reserved;
        int returnNow; // answer to the offer of an immediate return
        const char* action;
        const char* flag;
    } cases[] = {
        {"free copy is renewed", false, mb::IdNo, "OK", "4"},
        {"reserved copy stays as it was", true, mb::IdNo, "STOP", "4"},
        {"reserved copy is returned instead", true, mb::IdYes, "OK", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        {
            // Adds the column that counts loan periods. This has to come before Add, whose extra
            // columns name it, and the database is closed again before the engine works on the
            // table.
            dao::DatabasePtr db = dao::engine().OpenDatabase(Mdb());
            dao::TableDefPtr movim = db->TableDefs("Q_MOVIM");
            movim->Fields().Append(movim->CreateField("M_TOTPRE", dao::dbLong));
            db->Close();
        }
        // Delivered 25 days ago for 30 days.
        const std::string values = ", 1, " + DayValue(-25);
        Add({.unk = 1,
             .cod = Self,
             .flag = "4",
             .data = -10,
             .datares = "T5",
             .extra = ", M_TOTPRE, M_DATACON",
             .extraValues = values.c_str()});
        if (c.reserved) Add({.unk = 2, .cod = Other, .flag = "8", .data = -1});
        User& user = Item("LOAN1");
        // The request does not call itself a renewal, so the engine has to recognise one from the
        // movement loaded below.
        ASSERT_FALSE(user.Vars("ISRINNO").ToBool());
        user.ReadMovim(1);
        std::vector<std::string> shown;
        // Stands in for the message boxes. It keeps a copy of each text before clearing it, says
        // No to ignoring the finding and gives the case's answer to the offer of a return. The
        // list is declared before the hook, so it outlives it.
        ScopedHook boxes(LoanMessageHook(), [&](std::string& text, int, const std::string&) {
            shown.push_back(text);
            const bool offer = text.ends_with("RESTITUZIONE?");
            text.clear();
            return offer ? c.returnNow : mb::IdNo;
        });
        ScopedHook notice(ReservationPromptHook(),
                          [](bool, bool, const vb::Variant&) { return 113; });
        InstallRequestChecks();
        // Ten days are typed for the renewal. They show up below as a due date ten days from
        // today.
        SetNextInput(mb::IdOk, "10");
        const std::string answer = user.MovOpera(4, 1);
        MovementCheckHook().Reset();
        EXPECT_EQ(GetParam(answer, "ACTION"), c.action) << answer;
        dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
            "SELECT M_FLAG, M_DATARES, M_TOTPRE FROM Q_MOVIM WHERE UNK=1", dao::dbOpenSnapshot);
        EXPECT_EQ(vb::Trim(rs->Fields(0)->Value().ToString()), c.flag);
        const bool renewed = !c.reserved;
        // A renewal counts from today: the 10 typed days replace the 5 that were left. In both
        // reserved cases the due date stays as it was, even when the copy is returned. The cast
        // drops any time of day.
        EXPECT_EQ(static_cast<long>(rs->Fields(1)->Value().ToDouble()),
                  static_cast<long>(Day()) + (renewed ? 10 : 5));
        // Only the renewal is one more loan period.
        EXPECT_EQ(rs->Fields(2)->Value().ToLong(), renewed ? 2 : 1);
        rs->Close();
        if (c.reserved) {
            // An assertion and not an expectation, because the next lines index the first two
            // texts. Their order matters: first the reservation with the question whether to
            // ignore it, then the offer to return the copy.
            ASSERT_GE(shown.size(), 2u);
            EXPECT_NE(shown[0].find("Prenotata"), std::string::npos) << shown[0];
            EXPECT_TRUE(shown[0].ends_with("Vuoi ignorare?")) << shown[0];
            EXPECT_TRUE(shown[1].ends_with("VUOI EFFETTURARE SUBITO LA RESTITUZIONE?")) << shown[1];
        }
    }
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

// Follows a reservation from verdict to table. TestDispo must run first, since it is the check
// that marks the request as a reservation, and CommitRequest then stores it with flag 8.
TEST_F(AvailabilityTest, ReservationProposedIsRegisteredAsOne) {
    Add({.unk = 1, .cod = Other, .flag = "4", .data = -40});
    // The returned user is not needed, because the calls below reach the request through its
    // handle.
    Item("LOAN0");
    LoanHostMode() = HostOutside;
    EXPECT_EQ(GetParam(m_loans->TestDispo(m_handle), "ACTION"), "PRENOTA");
    const std::string answer = m_loans->CommitRequest(m_handle, 6);
    EXPECT_EQ(GetParam(answer, "ACTION"), "OK") << answer;
    // Leaves out row 1, the other patron's loan, so the row that remains is the one just
    // registered.
    dao::RecordsetPtr rs = m_db->WorkDb()->OpenRecordset(
        "SELECT M_FLAG FROM Q_MOVIM WHERE UNK <> 1", dao::dbOpenSnapshot);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(vb::Trim(rs->Fields(0)->Value().ToString()), "8");
    rs->Close();
}

} // namespace
} // namespace kora::test
