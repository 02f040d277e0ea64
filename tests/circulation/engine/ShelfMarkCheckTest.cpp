/*
 * Tests TestSegna, which decides whether a copy named by inventory or shelf mark can be requested
 * and answers with a string of name#value# pairs. Desk() prepares the user and Guide() replaces
 * the shelf mark guide through a hook; the replacement notes each mark it is asked about and hands
 * its findings back through the COLL set. Tests then compare the whole answer or pick single
 * values with GetParam, and look at the flags left in the user. Where a table of cases runs in one
 * test, the state is rebuilt between the cases, so settings and hooks have to be applied again
 * after each rebuild.
 */
#include "CheckTestSupport.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/ShelfGuide.h"
#include "common/TaggedStrings.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Strings.h"

#include <functional>
#include <map>

namespace kora::test {
namespace {

class ShelfMarkCheckTest : public MovementFixture {
protected:
    // Gives patron 00000001 with the chosen option; CONSIMME is true for LOAN2 and false for the
    // other options. The two parameters are zeroed at each call, so a test that needs other
    // parameter values sets them after Desk().
    User& Desk(const std::string& option = "LOAN1") {
        User& user = Patron("00000001", option);
        user.Vars("CONSIMME", vb::Variant(option == "LOAN2"));
        LoanParms().P_GGLEVRES = LoanParms().ORERIDISP = 0;
        return user;
    }
    // A guide that answers verdict for any shelf mark, moving it to movedTo
    // on 4, with the range row's values.
    void Guide(int verdict, const std::map<std::string, std::string>& row = {},
               const std::string& movedTo = {}) {
        // The lambda outlives this call, so verdict, row and movedTo are captured by value. On a
        // second Guide() without a reset, emplace destroys the earlier hook before it builds the
        // new one.
        m_guide.emplace(VerifySegnaHook(), [this, verdict, row, movedTo](std::string& segna) {
            // Noted before segna can change, so m_checked holds the mark as TestSegna passed it:
            // B.5 even when the guide answers B.6.
            m_checked.push_back(segna);
            // Apart from the verdict, the findings travel through the fields of this set, where
            // TestSegna picks them up: SALA written as 2 comes back as SALA#2 in the answer.
            CirculationSet& range = LoanSet("COLL");
            for (const auto& [field, value] : row)
                MaskFieldOf(range, field)->FieldValue = vb::Variant(value);
            // The mark is passed by reference; this assignment is how the new one reaches
            // TestSegna.
            if (verdict == 4) segna = movedTo;
            return verdict;
        });
    }
    std::optional<ScopedHook<Hook<int(std::string&)>>> m_guide;
    std::vector<std::string> m_checked;
};

TEST_F(ShelfMarkCheckTest, CopyFoundByInventory) {
    User& user = Desk();
    user.Bid = "BID0000001";
    user.Natura = "M";
    // Both arguments of TestSegna are nullopt below, so the inventory comes from the user and must
    // be set beforehand.
    user.Inv("INV000001");
    bool noRigid = false;
    EXPECT_EQ(user.TestSegna(std::nullopt, std::nullopt, noRigid),
              "OK#NATURA#M#RINVIO##PERIOD#A#SALA#1##APERTA#0##CONTROL#D##STATUS#Disponibile##"
              "ASKNAT#0##MESSA###COLL#A.1.1#INV#INV000001##MSG##BIB#INV#DISPO#Disponibile#MYDISPO#"
              "OK#");
    // The inventory row gave the shelf mark: the guide had no say.
    EXPECT_TRUE(noRigid);
    EXPECT_EQ(user.Coll(), "A.1.1");
}

TEST_F(ShelfMarkCheckTest, AvailabilityOfTheCopyIsReported) {
    // A loan dated 40 days back, 30/01/2026 against the fixture's day of 11/03/2026. It is
    // reported as not returned since 01/03/2026, 30 days after its start.
    Add({.unk = 1, .cod = "00000002", .flag = "4", .data = -40});
    {
        User& user = Desk();
        user.Bid = "BID0000001";
        user.Natura = "M";
        user.Inv("INV000001");
        bool noRigid = false;
        const std::string answer = user.TestSegna(std::nullopt, std::nullopt, noRigid);
        EXPECT_EQ(GetParam(answer, "ACTION"), "OK");
        EXPECT_EQ(GetParam(answer, "DISPO"), "In prestito: non restituito dal 01/03/2026");
        EXPECT_EQ(GetParam(answer, "MYDISPO"), "STOP");
    }
    // Rebuilds the fixture halfway through the test. The braces above end the User reference
    // first, so it cannot be used after the state it points into is gone, and the loan has to be
    // added again.
    TearDown();
    SetUp();
    Add({.unk = 1, .cod = "00000002", .flag = "4", .data = -40});
    {
        // A patron's own request: the copy out becomes a reservation to make.
        User& user = Desk("LOAN0");
        LoanHostMode() = HostOutside;
        user.Bid = "BID0000001";
        user.Natura = "M";
        user.tipo = "2";
        bool noRigid = false;
        // Goes through the service with the handle instead of calling the User, and still sees the
        // values just set on it. The same loan that gave STOP at the desk gives PRENOTA for LOAN0.
        const std::string answer = m_loans->TestSegna(m_handle, "", "INV000001", noRigid);
        EXPECT_EQ(GetParam(answer, "ACTION"), "OK");
        EXPECT_EQ(GetParam(answer, "MYDISPO"), "PRENOTA");
        EXPECT_EQ(GetParam(answer, "MSG"),
                  "In prestito: non restituito dal 01/03/2026\r\nPrenotazione obbligatoria");
    }
}

TEST_F(ShelfMarkCheckTest, Refusals) {
    struct Case {
        const char* name;
        const char* rows; // Q_CTRINV rows added
        const char* option;
        const char* inv;
        // STATUS describes the copy and ACTION the request, and the two can differ: the copy in
        // room 9 is Disponibile, yet the request is stopped because of its room.
        std::string action, message, status;
    } cases[] = {
        {"catalogued request without shelf mark or inventory", "", "LOAN0", "", "STOP",
         "INFORMAZIONI GESTIONALI NON DISPONIBILI: ESEGUIRE RICHIESTA PER OPERA NON IN CATALOGO",
         ""},
        {"delivery without inventory", "", "LOAN2", "", "ASKINV", "SPECIFICARE L'INVENTARIO", ""},
        {"room not among the rooms", "('INV', '000004', 'INV', 'C.1', 'D', 'M', '9')", "LOAN2",
         "INV000004", "STOP",
         "SALA 9 NON VALIDA: IMPOSSIBILE EVADERE LA RICHIESTA PER PROBLEMI TECNICI", "Disponibile"},
        {"circulation code missing", "('INV', '000005', 'INV', 'C.2', 'ZZ', 'M', '1')", "LOAN2",
         "INV000005", "STOP", "ERRORE INTERNO", "Disponibilit\xE0 non verificabile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // An empty string means that the case needs no copy of its own.
        if (*c.rows)
            Exec(std::string("INSERT INTO Q_CTRINV (IN_SERIE, IN_NUMERO, IN_IDBIB, IN_COLL, "
                             "IN_CONTROL, IN_NATURA, IN_SALA) VALUES ") +
                 c.rows);
        User& user = Desk(c.option);
        LoanHostMode() = HostOutside;
        user.Bid = "BID0000001";
        SetNextAnswer(mb::IdOk);
        bool noRigid = false;
        const std::string answer = user.TestSegna(std::string(), std::string(c.inv), noRigid);
        EXPECT_EQ(GetParam(answer, "ACTION"), c.action);
        EXPECT_EQ(GetParam(answer, "MSG"), c.message);
        EXPECT_EQ(GetParam(answer, "STATUS"), c.status);
    }
}

TEST_F(ShelfMarkCheckTest, GuideMovesTheShelfMark) {
    User& user = Desk();
    user.Coll("B.5");
    Guide(4, {{"APERTA", "S"}, {"SALA", "2"}, {"CONTROL", "D"}, {"NATURA", "M"}}, "B.6");
    bool noRigid = false;
    // After verdict 4 the answer carries both marks: RINVIO keeps the requested B.5 and COLL has
    // the new B.6. The S written in APERTA returns as -1, the numeric form of true, where a closed
    // copy shows 0. MYDISPO stays OK although the availability is unverified.
    EXPECT_EQ(user.TestSegna(std::string("B.5"), std::string(), noRigid),
              "OK#NATURA#M#RINVIO#B.5#PERIOD#A#SALA#2##APERTA#-1##CONTROL#D##STATUS#Disponibile##"
              "ASKNAT#0##MESSA###COLL#B.6#INV###MSG#LA COLLOCAZIONE B.5 E' CAMBIATA IN B.6#BIB#INV#"
              "DISPO#Disponibilit\xE0 non verificabile#MYDISPO#OK#");
    EXPECT_EQ(m_checked, (std::vector<std::string>{"B.5"}));
    EXPECT_TRUE(user.CollAperta());
    // Nothing identifies one copy: the availability could not be verified.
    EXPECT_TRUE(user.DispoFlag());
}

TEST_F(ShelfMarkCheckTest, OnlyAClosedShelfMarkIdentifiesTheCopy) {
    struct Case {
        const char* name;
        const char* aperta;
        std::string dispo;
        bool dispoFlag;
    } cases[] = {
        {"closed shelf", "N", "In prestito: non restituito dal 01/03/2026", false},
        {"open shelf", "S", "Disponibilit\xE0 non verificabile", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The loan has no inventory, so the shelf mark is all that can tie it to the request. With
        // P_UNIQUECOLL on, the closed shelf finds it; the open shelf does not, and DispoFlag is
        // turned on.
        Add({.unk = 1, .cod = "00000002", .flag = "4", .inv = "", .data = -40});
        User& user = Desk();
        LoanParms().P_UNIQUECOLL = true;
        user.Coll("A.1.1");
        Guide(1, {{"SALA", "1"}, {"CONTROL", "D"}, {"APERTA", c.aperta}});
        bool noRigid = false;
        const std::string answer = user.TestSegna(std::string("A.1.1"), std::string(), noRigid);
        EXPECT_EQ(GetParam(answer, "DISPO"), c.dispo);
        EXPECT_EQ(user.DispoFlag(), c.dispoFlag);
        // The hook goes before the next case tears the fixture down, so the rebuild does not run
        // with this case's guide in place.
        m_guide.reset();
    }
}

TEST_F(ShelfMarkCheckTest, UnverifiableRequestShowsTheShelfMarksMovements) {
    // The title is stored as Autore-Titolo and the list shows it in capitals, together with the
    // state of the loan.
    const std::string listed = "DISPONIBILITA' NON VERIFICABILE\r\nPER LA COLLOCAZIONE A.1.1 "
                               "RISULTANO I SEGUENTI MOVIMENTI:\r\n\r\nAUTORE-TITOLO\r\n "
                               "STATO: IN PRESTITO (NON RESTITUITO DAL 01/03/2026)\r\n";
    struct Case {
        const char* name;
        bool movement;   // a loan of the shelf mark is open
        bool uniqueColl; // the shelf mark identifies one copy
        std::string action, message;
    } cases[] = {
        {"movements listed for the operator", true, false, "ASKCONFIRM", listed},
        {"no movement: the availability message", false, false, "OK",
         "Disponibilit\xE0 non verificabile"},
        {"verifiable context: the availability decides", true, true, "OK",
         "In prestito: non restituito dal 01/03/2026\r\nPrenotazione obbligatoria"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.movement)
            Add({.unk = 1,
                 .cod = "00000002",
                 .flag = "4",
                 .inv = "",
                 .data = -40,
                 .extra = ", M_DESCR",
                 .extraValues = ", 'Autore-Titolo'"});
        User& user = Desk("LOAN0");
        // Decides which way the same loan is reported. Off, the mark does not settle which copy is
        // out, so the movements are listed and confirmation is asked; on, the loan counts as that
        // of the requested copy and the answer is OK with a mandatory reservation.
        LoanParms().P_UNIQUECOLL = c.uniqueColl;
        user.Natura = "M";
        user.tipo = "2";
        Guide(1, {{"SALA", "1"}, {"CONTROL", "D"}, {"APERTA", "N"}});
        bool noRigid = false;
        const std::string answer = user.TestSegna(std::string("A.1.1"), std::string(), noRigid);
        EXPECT_EQ(GetParam(answer, "ACTION"), c.action);
        EXPECT_EQ(GetParam(answer, "MSG"), c.message);
        m_guide.reset();
    }
}

TEST_F(ShelfMarkCheckTest, IncompleteShelfMarkIsAsked) {
    struct Case {
        const char* name;
        bool noRigid;
        int answer;
        std::string action;
    } cases[] = {
        {"not ignored", false, mb::IdNo, "ASKSEGNA"},
        {"ignored", false, mb::IdYes, "OK"},
        {"not rigid", true, mb::IdNo, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        User& user = Desk();
        user.Coll("B");
        // Verdict 2 marks the shelf mark as incomplete. TestSegna then prompts: No sends the
        // request back with ASKSEGNA, Yes lets it through.
        Guide(2);
        SetNextAnswer(c.answer);
        // TestSegna takes the flag by reference and may write to it, so it needs a local copy of
        // the constant case. Passed in as true, it lets the incomplete mark through even with No
        // queued.
        bool noRigid = c.noRigid;
        EXPECT_EQ(GetParam(user.TestSegna(std::string("B"), std::string(), noRigid), "ACTION"),
                  c.action);
        // An answer that no prompt has used would stay queued and be given to a later one.
        ClearNextAnswers();
        m_guide.reset();
    }
}

TEST_F(ShelfMarkCheckTest, ShelfMarkFormsChecked) {
    struct Case {
        const char* name;
        // A function and not a value, because it has to run after SetUp and Desk() of its own
        // case.
        std::function<void()> setting;
        const char* coll;
        const char* collBib;
        // The mark expected at the guide. A.12-15 is cut to its first volume, A.12; the own prefix
        // DU$. is removed; XY1 as the other collection puts XY$. in front.
        std::string checked;
    } cases[] = {
        {"volume range", [] { DbOptions().Person = "SALVENTIA"; }, "A.12-15", "", "A.12"},
        {"range from the first character", [] { DbOptions().Person = "SALVENTIA"; }, "12-15", "",
         "12"},
        {"digits too long for a volume: no range", [] { DbOptions().Person = "SALVENTIA"; },
         "A.12-99999999999", "", "A.12-99999999999"},
        {"own collection dropped",
         [] {
             LoanParms().MultiColl = true;
             LoanParms().MultiCollCode = "DU";
         },
         "DU$.A.12", "", "A.12"},
        {"other collection in front",
         [] {
             LoanParms().MultiColl = true;
             LoanParms().MultiCollCode = "DU";
         },
         "A.12", "XY1", "XY$.A.12"},
    };
    // Person is restored by hand after each case, so a changed value does not reach the cases and
    // tests that follow.
    const std::string person = DbOptions().Person;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_checked.clear();
        User& user = Desk();
        c.setting();
        user.Coll(c.coll);
        Guide(1, {{"SALA", "1"}, {"CONTROL", "D"}});
        bool noRigid = false;
        user.TestSegna(std::string(c.coll), std::string(), noRigid, false, false, c.collBib);
        // Comparing the whole vector also proves that the guide was asked exactly once. The answer
        // of TestSegna is left aside here.
        EXPECT_EQ(m_checked, (std::vector<std::string>{c.checked}));
        DbOptions().Person = person;
        m_guide.reset();
    }
}

TEST_F(ShelfMarkCheckTest, InventoryAskedForTheRange) {
    User& user = Desk("LOAN0");
    Guide(1, {{"SALA", "1"}, {"CONTROL", "D"}, {"ASKINV", "S"}});
    // The request for an inventory comes with both switches on: this parameter and ASKINV in the
    // range row.
    LoanParms().P_ASKINV = true;
    SetNextAnswer(mb::IdNo);
    bool noRigid = false;
    const std::string answer = user.TestSegna(std::string("B.5"), std::string(), noRigid);
    EXPECT_EQ(GetParam(answer, "ACTION"), "ASKINV");
    EXPECT_EQ(GetParam(answer, "MSG"),
              "PER QUESTA COLLOCAZIONE \xC8 NECESSARIO INDICARE IL NUMERO DI INVENTARIO");
}

TEST_F(ShelfMarkCheckTest, OpenShelfCopyOfAnOwnRequest) {
    // The message row and the copy are inserted once, ahead of the loop, and the cases share them.
    // MS_ANNO 1990 is the year the cases play against: a monograph of 1950 sets ScafFlag and is
    // stopped; a serial passes either way, with the flag on for 1985 and 1995 together and off for
    // 1985 alone.
    Exec("INSERT INTO Q_MESSAG (MS_CODICE, MS_DESCR, MS_LETTURA, MS_PRESTIT, MS_PRENOTA, "
         "MS_APERTO, MS_ANNO) VALUES ('A', 'Scaffale aperto', 'S', 'S', 'S', 'S', 1990)");
    Exec("INSERT INTO Q_CTRINV (IN_SERIE, IN_NUMERO, IN_IDBIB, IN_COLL, IN_CONTROL, IN_NATURA, "
         "IN_SALA) VALUES ('INV', '000006', 'INV', 'S.1', 'A', 'M', '1')");
    struct Case {
        const char* name;
        const char* natura;
        const char* anno;
        const char* years;
        bool shelf;
        std::string action;
    } cases[] = {
        // The patron takes an old open-shelf monograph from the shelf himself.
        {"monograph before the limit", "M", "1950", "", true, "STOP"},
        {"serial with a year on the shelf", "S", "", "1985\t\t\r\n1995\t\t", true, "OK"},
        {"serial with no year on the shelf", "S", "", "1985\t\t", false, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User& user = Desk("LOAN0");
        LoanHostMode() = HostOutside;
        user.Bid = "BID0000001";
        user.Natura = c.natura;
        user.ReqNatura = c.natura;
        user.Anno = c.anno;
        user.SerInfo(c.years);
        user.tipo = "2";
        bool noRigid = false;
        const std::string answer = user.TestSegna(std::string(), std::string("INV000006"), noRigid);
        EXPECT_EQ(GetParam(answer, "ACTION"), c.action);
        EXPECT_EQ(user.ScafFlag(), c.shelf);
        // A full TearDown and SetUp would lose the inserted rows, so only the session is closed
        // and the next Desk() starts another on the same data. The service is released before the
        // database it works on.
        m_loans.reset();
        m_db->ShutDown();
        m_db.reset();
    }
}

} // namespace
} // namespace kora::test
