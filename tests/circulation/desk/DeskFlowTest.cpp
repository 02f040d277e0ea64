#include "DeskFixture.h"
#include "circulation/engine/MovementChecks.h"
#include "circulation/engine/RequestLimits.h"
#include "common/ErrorChain.h"
#include "data/definition/SupportRoutines.h"
#include "platform/vb/Error.h"

namespace kora::test {
namespace {

using desk::KeyEnter;
constexpr int KeyF2 = 113, KeyF4 = 115, KeyF7 = 118;

class DeskFlowTest : public DeskTest {
protected:
    // A loan of copy INV000001 to patron 00000001, made at the desk.
    void Lend() {
        Open("LOAN2");
        ToSlip("00000001", "1");
        Key(KeyF4);
        ASSERT_EQ(Count("M_FLAG='4' AND M_NINVENT='INV000001'"), 1);
    }
};

TEST_F(DeskFlowTest, DirectDeliveriesFromCardScanToRegisteredMovement) {
    struct Case {
        int key;
        const char* flag;
        const char* message;
    } cases[] = {{KeyF4, "4", "Consegna in prestito registrata"},
                 {KeyF2, "3", "Consegna in lettura registrata"},
                 {KeyEnter, "4", "Consegna in prestito registrata"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open("LOAN2");
        EXPECT_EQ(m_view.Panel(), "CODNOME");
        EXPECT_EQ(m_view.backCaption, "Chiudi [Esc]");
        d.TypeCard("00000001");
        EXPECT_EQ(d.Vars().Nome, "Rossi Maria");
        ASSERT_NE(m_view.messages.Find("UTENOME"), nullptr);
        EXPECT_EQ(m_view.messages.Find("UTENOME")->Text, "00000001 - ROSSI MARIA");
        d.TypeInventory(0, "1");
        Key(KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        EXPECT_EQ(m_view.slip,
                  (std::vector<std::string>{"Prestito [F4]", "Lettura [F2]", "Deposito [F5]"}));
        ASSERT_NE(m_view.messages.Find("STATUS"), nullptr);
        EXPECT_EQ(m_view.messages.Find("STATUS")->Text, "DISPONIBILE");
        d.TypeSlipField("TIT", "Il nome della rosa");
        Key(c.key);
        EXPECT_EQ(Count(std::string("M_FLAG='") + c.flag +
                        "' AND M_CODICE='00000001' AND M_NINVENT='INV000001'"),
                  1);
        EXPECT_EQ(Count(), 1);
        // With shelving type N the desk asked first, then came back for the
        // same patron's next item.
        EXPECT_TRUE(m_backend->Saw("Consegna?"));
        EXPECT_EQ(m_view.Panel(), "CODNOME");
        EXPECT_EQ(m_view.shownCard, "00000001");
        EXPECT_EQ(d.Vars().ActStep, 1);
        EXPECT_EQ(d.Vars().XINV, "");
    }
}

TEST_F(DeskFlowTest, TheSlipsCursorStartsOnTheLastBoxOfACopyHandedOverNow) {
    struct Case {
        const char* option;
        const char* number;
        bool last;
    } cases[] = {
        // A provisional copy delivered at once: its description is known.
        {"LOAN2", "1", true},
        // A copy known nowhere: the operator describes it from the author on.
        {"LOAN2", "9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.number);
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open(c.option);
        d.TypeCard("00000001");
        d.TypeInventory(0, c.number);
        Key(KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        EXPECT_EQ(d.SlipShown().FocusLast, c.last);
        EXPECT_FALSE(d.SlipShown().FocusDays);
    }
}

TEST_F(DeskFlowTest, AnIssuesNoteTypedOnTheSlipIsWrittenWithTheIssue) {
    // A monthly review in the loan book.
    Exec("INSERT INTO Q_CTRINV (IN_SERIE, IN_NUMERO, IN_IDBIB, IN_COLL, IN_CONTROL, IN_NATURA, "
         "IN_PERIOD, IN_SALA) VALUES ('INV', '000009', 'INV', 'P.1.9', 'D', 'S', 'M', '1')");
    Exec("INSERT INTO Q_LIBRI (M_CHIAVE, M_NATURA, M_TIT, M_SEGNAT, M_NINVENT) VALUES "
         "('**********', 'S', 'Rivista', 'P.1.9', 'INV000009')");
    desk::LoanDesk& d = Open("LOAN2");
    d.TypeCard("00000001");
    d.TypeInventory(0, "9");
    Key(KeyEnter);
    ASSERT_EQ(m_view.Panel(), "SCHEDA");
    ASSERT_EQ(d.Vars().Nat, "S");
    ASSERT_EQ(d.Vars().Period, "M");
    d.SetIssue(0, 2020, 3);
    d.SetIssueNote(0, "Vol. 3");
    Key(KeyF4);
    std::string all;
    for (auto& t : m_backend->shown)
        all += t + " | ";
    ASSERT_EQ(Count("M_NINVENT='INV000009'"), 1) << all;
    EXPECT_EQ(Value("SELECT M_NOTE FROM Q_MOVIM WHERE M_NINVENT='INV000009'").ToString(), "Vol. 3");
    EXPECT_EQ(vb::Trim(Value("SELECT M_DAY FROM Q_MOVIM WHERE M_NINVENT='INV000009'").ToString()),
              "3");
}

TEST_F(DeskFlowTest, TheDeskRefusesToStartWithoutItsDatabaseOrItsLoad) {
    Open("LOAN2");
    m_desk.reset();
    {
        // Activated without the load: the window's own fault.
        desk::LoanDesk d(*m_loans, m_view);
        d.LoanOption = "LOAN2";
        d.MyCaption = desk::LoanDesk::CaptionOf("LOAN2");
        d.Activate();
        EXPECT_TRUE(m_backend->Saw("Errore interno INIT"));
        EXPECT_TRUE(d.Closed());
    }
    m_backend->shown.clear();
    DbObjRef kept = std::move(LoanDb());
    LoanDb().reset();
    desk::LoanDesk d(*m_loans, m_view);
    EXPECT_THROW(d.Init(), vb::Error);
    EXPECT_EQ(vb::UCase(ErrState().Description),
              "ERRORE INTERNO: SERVER DB LOAN NON INIZIALIZZATO");
    EXPECT_TRUE(d.InitPending());
    LoanDb() = std::move(kept);
    ErrClear(true);
}

TEST_F(DeskFlowTest, AnsweringNoToTheQuestionKeepsTheSlipAndWritesNothing) {
    Open("LOAN2");
    ToSlip("00000001", "1");
    SetNextAnswer(mb::IdNo);
    Key(KeyF4);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(m_view.Panel(), "SCHEDA");
    // Esc on the slip goes back without a word about a lost request.
    m_backend->shown.clear();
    Key(desk::KeyEsc);
    EXPECT_FALSE(m_backend->Saw("RICHIESTA NON INOLTRATA"));
    EXPECT_EQ(m_view.Panel(), "CODNOME");
}

TEST_F(DeskFlowTest, ReturnFromTheInventoryPanel) {
    Lend();
    Open("LOAN3");
    ASSERT_EQ(m_view.Panel(), "INV");
    ASSERT_EQ(m_view.invBoxes.size(), 2u);
    EXPECT_EQ(m_view.invBoxes[0].Caption, "Numero");
    EXPECT_EQ(m_view.invBoxes[1].Caption, "Serie");
    EXPECT_EQ(m_view.invBoxes[1].Text, "INV");
    m_desk->TypeInventory(0, "1");
    Key(KeyEnter);
    ASSERT_EQ(m_view.Panel(), "SCHEDA") << m_backend->shown.size();
    EXPECT_EQ(m_view.lists.front(), "QDFLOAN3_2 #INV#INV000001#");
    EXPECT_EQ(m_view.slip,
              (std::vector<std::string>{"Reso [F7]", "Rinnova [F4]", "Ricompra [F6]"}));
    Key(KeyF7);
    EXPECT_TRUE(m_backend->Saw("CONFERMI LA RICONSEGNA?"));
    EXPECT_EQ(Count("M_FLAG='0' AND M_NINVENT='INV000001'"), 1);
    EXPECT_EQ(Count("M_FLAG='4'"), 0);
    // Back at the list, which is empty now and not shown: the desk starts again.
    EXPECT_EQ(m_view.lists.size(), 1u);
    EXPECT_FALSE(m_view.ListOpen());
    EXPECT_EQ(m_view.Panel(), "INV");
    EXPECT_FALSE(m_desk->Closed());
}

TEST_F(DeskFlowTest, RenewalFromTheInventoryPanel) {
    Lend();
    Open("LOAN5");
    m_desk->TypeInventory(0, "1");
    Key(KeyEnter);
    ASSERT_EQ(m_view.Panel(), "SCHEDA");
    EXPECT_EQ(m_view.slip, (std::vector<std::string>{"Rinnova [F4]"}));
    const std::string due =
        Value("SELECT M_DATARES FROM Q_MOVIM WHERE M_NINVENT='INV000001'").ToString();
    SetNextInput(mb::IdOk, "10");
    Key(KeyF4);
    EXPECT_EQ(Value("SELECT M_RINNO FROM Q_MOVIM WHERE M_NINVENT='INV000001'").ToLong(), 1)
        << (m_backend->shown.empty() ? "" : m_backend->shown.back());
    EXPECT_NE(Value("SELECT M_DATARES FROM Q_MOVIM WHERE M_NINVENT='INV000001'").ToString(), due);
}

TEST_F(DeskFlowTest, BadInputLeavesTheDeskAtTheRightStepAndWritesNothing) {
    struct Case {
        const char* name;
        const char* card;
        const char* number;
        const char* series;
        const char* message;
        const char* panel;
    } cases[] = {
        {"unknown card", "99999999", nullptr, nullptr, "non esiste in archivio", "CODNOME"},
        // A series that fits no mask leaves no number: never an empty "OK".
        {"misfit part", "00000001", "1", "XY1", "Inventario incompleto o errato", "COLL:ASKINV"},
        {"control characters", "00000001", "1\t", nullptr, "Inventario incompleto o errato",
         "COLL:ASKINV"},
        // A copy the catalogue does not hold goes on to the slip, where its
        // title is typed; nothing is written yet.
        {"no such copy", "00000001", "999", nullptr, "", "SCHEDA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open("LOAN2");
        d.TypeCard(c.card);
        if (c.number) {
            ASSERT_EQ(m_view.Panel(), "COLL");
            if (c.series) d.TypeInventory(1, c.series);
            d.TypeInventory(0, c.number);
            Key(KeyEnter);
        }
        if (*c.message) {
            EXPECT_TRUE(m_backend->Saw(c.message));
        }
        EXPECT_EQ(m_view.Panel().substr(0, std::string(c.panel).size()), c.panel);
        EXPECT_EQ(Count(), 0);
        EXPECT_FALSE(d.Closed());
    }
    EXPECT_EQ(desk::InventoryQueryLine("INV000001"), "OR\tINVENTARIO\t=\tINV000001\r\n");
    EXPECT_EQ(desk::InventoryQueryLine("INV000001\t\r\n"), "");
}

TEST_F(DeskFlowTest, AnItemOnLoanToAnotherPatronIsRefusedAndTheSlipStays) {
    Lend();
    Open("LOAN2");
    ToSlip("00000002", "1");
    m_backend->shown.clear();
    // The operator lets this card ask for the material; the copy is out.
    SetNextAnswer(mb::IdYes);
    Key(KeyF4);
    EXPECT_TRUE(m_backend->Saw("PER CONSEGNARE EFFETTUARE LA RESTITUZIONE"));
    EXPECT_EQ(m_view.Panel(), "SCHEDA");
    EXPECT_EQ(Count(), 1);
}

TEST_F(DeskFlowTest, ShiftWithAButtonsKeyAsksForTheLimitOverride) {
    struct Case {
        int shift;
        std::int16_t permissive;
    } cases[] = {{0, 0}, {desk::ShiftMask, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        TearDown();
        SetUp();
        Open("LOAN2");
        ToSlip("00000001", "1");
        Key(KeyF4, c.shift);
        // Within the limits the loan goes through either way, and no code is
        // asked: the engine asks for it only at a limit it overrides.
        EXPECT_EQ(Count("M_FLAG='4'"), 1);
        EXPECT_EQ(m_desk->Vars().Permissive, c.permissive);
        EXPECT_FALSE(m_backend->Saw("password"));
    }
    // Another patron's card drops the override.
    m_desk->TypeCard("00000002");
    EXPECT_EQ(m_desk->Vars().Permissive, 0);
}

TEST_F(DeskFlowTest, EscOnTheFirstStepClosesTheDesk) {
    Open("LOAN2");
    Key(desk::KeyEsc);
    EXPECT_TRUE(m_view.closed);
    EXPECT_TRUE(m_desk->Closed());
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

TEST_F(DeskFlowTest, ThePatronEnquiryNestsOnTheRequestAndReturnsToIt) {
    Lend();
    desk::LoanDesk& d = Open("LOAN2");
    d.TypeCard("00000001");
    ASSERT_EQ(m_view.Panel(), "COLL");
    const std::string own = d.ActHandle();
    // F11: the patron's movements in a context of their own.
    m_view.closeLists = true;
    Key(desk::KeyF11);
    ASSERT_FALSE(m_view.lists.empty());
    // The patron's movements with the patron's name and telephone, today's
    // deliveries marked.
    EXPECT_EQ(m_view.lists.back().rfind("#QUERYDEF#QDFLOAN8_1#SQL#SELECT MYQUERYDEF.*", 0), 0u)
        << m_view.lists.back();
    EXPECT_NE(m_view.lists.back().find(" #COD#00000001#"), std::string::npos);
    EXPECT_EQ(m_view.firstRow["U_NOME"], "Rossi Maria");
    EXPECT_EQ(m_view.firstRow["U_TELEFONO"], "011 123456");
    EXPECT_EQ(m_view.firstRow["DIOGGI"], "*");
    // The patron's situation, named after the patron, under the patron's card.
    EXPECT_EQ(m_view.listCaption, "SITUAZIONE UTENTE - Rossi Maria");
    EXPECT_EQ(m_view.shownLists.back().Option, "LOAN8");
    EXPECT_EQ(m_view.shownLists.back().PatronCode, "00000001");
    ASSERT_FALSE(m_view.cardWithList.empty());
    EXPECT_TRUE(m_view.cardWithList.back()) << "the patron's card over the list";
    EXPECT_FALSE(m_view.cardOpen) << "and gone with it";
    EXPECT_NE(InfoLines()[1].find("00000001"), std::string::npos) << InfoLines()[1];
    // The list closed: back to the loan, same context, same step.
    EXPECT_EQ(d.ActSlot(), 1);
    EXPECT_EQ(d.ActHandle(), own);
    EXPECT_EQ(d.Vars().XCOD, "00000001");
    EXPECT_TRUE(d.SlotFree(2));
    EXPECT_EQ(m_view.Panel(), "COLL");
    EXPECT_EQ(d.Vars().ActStep, 2);
    // F12 needs an inventory; without one nothing opens.
    const std::size_t lists = m_view.lists.size();
    Key(desk::KeyF12);
    EXPECT_EQ(m_view.lists.size(), lists);
}

} // namespace
} // namespace kora::test

namespace kora::test {
namespace {

TEST_F(DeskFlowTest, AReservationAtTheDeskAndItsNoticeWhenTheCopyComesBack) {
    Lend();
    // The demo lacks the circulation code of works asked for by number.
    Exec("DELETE FROM Q_MESSAG WHERE MS_CODICE='1'");
    Exec("INSERT INTO Q_MESSAG (MS_CODICE, MS_DESCR, MS_LETTURA, MS_PRESTIT, MS_PRENOTA) "
         "VALUES ('1', 'Libero', 'S', 'S', 'S')");
    desk::LoanDesk& d = Open("LOAN0");
    d.TypeCard("00000002");
    // A work outside the catalogue: its copy first, then the slip.
    ASSERT_EQ(m_view.Panel(), "COLL");
    d.TypeInventory(0, "1");
    Key(KeyEnter);
    ASSERT_EQ(m_view.Panel(), "SCHEDA")
        << (m_backend->shown.empty() ? "" : m_backend->shown.back());
    d.TypeSlipField("TIT", "Il nome della rosa");
    m_backend->shown.clear();
    SetNextAnswer(mb::IdYes); // the card may ask for this material
    Key(115);
    std::string all;
    for (auto& s : m_backend->shown)
        all += s + " | ";
    ASSERT_EQ(Count("M_CODICE='00000002' AND M_FLAG='8'"), 1) << all;

    // The copy comes back: with the engine's checks of the program, the
    // return marks the reservation for its notice.
    InstallRequestChecks();
    struct Uninstall {
        ~Uninstall() { MovementCheckHook().Reset(); }
    } uninstall;
    Open("LOAN3");
    m_desk->TypeInventory(0, "1");
    Key(KeyEnter);
    ASSERT_EQ(m_view.Panel(), "SCHEDA");
    m_backend->shown.clear();
    Key(KeyF7);
    all.clear();
    for (auto& s : m_backend->shown)
        all += s + " | ";
    EXPECT_EQ(Count("M_CODICE='00000001' AND M_FLAG='0'"), 1) << all;
    EXPECT_EQ(Value("SELECT M_SOLLE FROM Q_MOVIM WHERE M_CODICE='00000002'").ToString(), "D")
        << all;
}

} // namespace
} // namespace kora::test
