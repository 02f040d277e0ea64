// The desk's lists in the generic record list's desk mode: what each answer
// of a movement list does at the desk, the record window shown over a list
// and the list again when it closes, an empty list, an outside program's
// desk, and the preservation-state list of the slip (F8).
#include "DeskFixture.h"
#include "circulation/engine/CirculationSets.h"
#include "circulation/engine/LoanParameters.h"
#include "circulation/engine/RequestSlips.h"
#include "data/definition/MaskField.h"

#include <fstream>

namespace kora::test {
namespace {

using desk::KeyEnter;
constexpr int KeyF4 = 115;

class DeskListsTest : public DeskTest {
protected:
    void SetUp() override {
        DeskTest::SetUp();
        m_view.shownLists.clear();
        m_view.records.clear();
        m_view.listAnswers.clear();
        m_view.lists.clear();
        m_view.recordShown = true;
        m_view.pickRow = -1;
        m_view.open = false;
    }
    // Copy INV000001 on loan to patron 00000001; a new direct delivery for
    // that patron waits for the copy.
    desk::LoanDesk& LentAndAtTheCopy() {
        desk::LoanDesk& lend = Open("LOAN2");
        lend.TypeCard("00000001");
        lend.TypeInventory(0, "1");
        Key(KeyEnter);
        lend.TypeSlipField("TIT", "Il nome della rosa");
        Key(KeyF4);
        EXPECT_EQ(Count("M_FLAG='4' AND M_NINVENT='INV000001'"), 1);
        desk::LoanDesk& d = Open("LOAN2");
        d.TypeCard("00000001");
        EXPECT_EQ(m_view.Panel(), "COLL");
        return d;
    }
};

TEST_F(DeskListsTest, EachAnswerOfThePatronsMovementListLeadsTheDeskOn) {
    struct Case {
        const char* what;
        std::vector<int> answers; // the list's answers in turn
        bool recordShown;         // the record window could be shown
        std::vector<int> records; // the record windows asked
        bool waits;               // the desk waits for the record window
        int slot;
        const char* panel;
    } cases[] = {
        {"Chiudi", {2}, true, {}, false, 1, "COLL"},
        {"Conferma", {3}, true, {}, false, 2, "SCHEDA"},
        {"Mostra", {4}, true, {4}, true, 2, "COLL"},
        {"Utente", {11}, true, {11}, true, 2, "COLL"},
        // A record window that cannot be shown brings the list back.
        {"Mostra fallito", {4, 2}, false, {4}, false, 1, "COLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        desk::LoanDesk& d = LentAndAtTheCopy();
        m_view.shownLists.clear();
        m_view.listAnswers = c.answers;
        m_view.recordShown = c.recordShown;
        Key(desk::KeyF11);
        EXPECT_EQ(m_view.records, c.records);
        EXPECT_EQ(m_view.ListOpen(), c.waits);
        EXPECT_EQ(d.ActSlot(), c.slot);
        EXPECT_EQ(m_view.Panel(), c.panel);
        ASSERT_FALSE(m_view.shownLists.empty());
        EXPECT_EQ(m_view.shownLists.size(), c.answers.size());
        const desk::DeskList& list = m_view.shownLists.front();
        EXPECT_EQ(list.Tag, "SHOWMOVIM");
        EXPECT_EQ(list.SetName, "Q_MOVIM");
        EXPECT_EQ(list.tipo, -2);
        if (std::string(c.what) == "Conferma") {
            EXPECT_EQ(d.Vars().Unk,
                      Value("SELECT UNK FROM Q_MOVIM WHERE M_NINVENT='INV000001'").ToLong());
        }
        if (c.waits) {
            // The record window closed: the same list again, then closed.
            m_view.listAnswers = {2};
            d.LinkVerb("SHOWMOVIM");
            EXPECT_EQ(m_view.shownLists.size(), 2u);
            EXPECT_FALSE(m_view.ListOpen());
            EXPECT_EQ(d.ActSlot(), 1);
            EXPECT_EQ(m_view.Panel(), "COLL");
            EXPECT_EQ(d.Vars().ActStep, 2);
        }
        EXPECT_FALSE(m_backend->Saw("Nessun movimento"));
        EXPECT_FALSE(d.Closed());
    }
}

TEST_F(DeskListsTest, AnEmptyMovementListIsToldOnceAndTheEnquiryEnds) {
    desk::LoanDesk& d = Open("LOAN2");
    d.TypeCard("00000002");
    ASSERT_EQ(m_view.Panel(), "COLL");
    Key(desk::KeyF11);
    EXPECT_TRUE(m_view.shownLists.empty());
    EXPECT_EQ(std::count(m_backend->shown.begin(), m_backend->shown.end(), "NESSUN MOVIMENTO"), 1);
    EXPECT_EQ(d.ActSlot(), 1);
    EXPECT_TRUE(d.SlotFree(2));
    EXPECT_EQ(d.Vars().XCOD, "00000002");
    EXPECT_EQ(m_view.Panel(), "COLL");
}

TEST_F(DeskListsTest, AnOutsideProgramsDeskActsOnlyOnAChosenMovement) {
    for (int answer : {4, 11, 6, 9}) {
        SCOPED_TRACE(answer);
        TearDown();
        SetUp();
        LentAndAtTheCopy();
        desk::LoanDesk& d = Open("LOAN3");
        // The same desk as an outside program runs it.
        LoanHostMode() = HostOutside;
        m_view.listAnswers = {answer};
        d.TypeInventory(0, "1");
        Key(KeyEnter);
        EXPECT_TRUE(m_view.records.empty());
        EXPECT_FALSE(m_view.ListOpen());
        EXPECT_EQ(m_view.shownLists.size(), 1u);
        // As closed: the return starts again and nothing was written.
        EXPECT_NE(m_view.Panel(), "SCHEDA");
        EXPECT_EQ(Count("M_FLAG='4' AND M_NINVENT='INV000001'"), 1);
        LoanHostMode() = HostMain;
    }
}

TEST_F(DeskListsTest, F8ChoosesThePreservationStateOfTheSlip) {
    struct Case {
        bool lookup; // the movement's preservation field has its table
        int pick;    // rows past the first, -1 closes the list
        const char* state;
    } cases[] = {{false, 0, "1"}, {true, 1, "C"}, {true, -1, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open("LOAN2");
        if (c.lookup) {
            MaskField* field = MaskFieldOf(LoanSet("MOVIM"), "M_CONSERV");
            ASSERT_NE(field, nullptr);
            // A table of codes stands for the states: "1", "C", "D".
            field->Table = "Q_MESSAG";
            field->TableIndex = "CODICE";
            field->TableField = "MS_CODICE";
        }
        d.TypeCard("00000001");
        d.TypeInventory(0, "1");
        Key(KeyEnter);
        ASSERT_EQ(m_view.Panel(), "SCHEDA");
        d.TypeSlipField("TIT", "Il nome della rosa");
        m_view.lookupShown = "MS_CODICE";
        m_view.pickRow = c.pick;
        Key(desk::KeyF8);
        EXPECT_EQ(m_view.shownLists.size(), c.lookup ? 1u : 0u);
        if (c.lookup) {
            const desk::DeskList& list = m_view.shownLists.front();
            EXPECT_EQ(list.Tag, "SHOWCONSERV");
            EXPECT_EQ(list.tipo, 1);
            EXPECT_EQ(list.Caption, "Q_MESSAG []");
            EXPECT_EQ(m_view.lookupOpensOn, "1");
        }
        // The slip stays, its state chosen; the loan carries it.
        EXPECT_EQ(m_view.Panel(), "SCHEDA");
        EXPECT_FALSE(m_view.ListOpen());
        Key(KeyF4);
        EXPECT_EQ(Value("SELECT M_CONSERV FROM Q_MOVIM WHERE M_NINVENT='INV000001'").ToString(),
                  c.state);
    }
}

TEST_F(DeskListsTest, TheRemindersMenuOfTheRemindersListRegistersThemAndEndsTheList) {
    struct Case {
        int answer; // 8 "Solo &Registra sollecito", 2 closed
        const char* reminded;
    } cases[] = {{8, "1"}, {2, "N"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        // An overdue loan, never reminded.
        Exec("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, M_AUT, M_DATA, M_DATACON, "
             "M_DATARES, M_SOLLE, M_FLAGS, M_NATURA) VALUES ('00000001', '4', 'INV000001', "
             "'Titolo', 'Autore', 46000, 46000, 46015, 'N', 'N', 'M')");
        desk::LoanDesk& d = Open("LOAN11");
        m_view.listAnswers = {c.answer};
        Key(KeyEnter);
        ASSERT_EQ(m_view.shownLists.size(), 1u);
        EXPECT_EQ(m_view.shownLists.front().Option, "LOAN11");
        EXPECT_FALSE(m_view.ListOpen());
        EXPECT_EQ(
            vb::Trim(Value("SELECT M_SOLLE FROM Q_MOVIM WHERE M_NINVENT='INV000001'").ToString()),
            c.reminded);
        // The list ended: the operation waits to start again.
        EXPECT_FALSE(d.SlotInList(1));
        EXPECT_FALSE(d.Closed());
    }
}

TEST_F(DeskListsTest, TheReprintMenuOfTodaysRequestsPrintsTheirSlipsAndEndsTheList) {
    struct Case {
        int answer; // 10 "&Locale", 9 "Secondo &gruppi", 2 closed
        bool printed;
    } cases[] = {{10, true}, {9, false}, {2, false}}; // the demo's rooms have no slip printer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        TearDown();
        SetUp();
        // A loan request of today, not yet delivered.
        Exec("INSERT INTO Q_MOVIM (M_CODICE, M_FLAG, M_NINVENT, M_TIT, M_AUT, M_DATA, M_SOLLE, "
             "M_FLAGS, M_NATURA, M_BIBCON) VALUES ('00000001', '2', 'INV000002', 'Titolo', "
             "'Autore', Date(), 'N', 'N', 'M', 'BIB')");
        desk::LoanDesk& d = Open("LOAN14");
        std::ofstream(LoanParms().FSCHEDA, std::ios::binary) << "$$TI$ $$UC$";
        std::vector<std::string> printed;
        ScopedHook slip(SlipPrinterHook(), [&](const std::string& text, const std::string&) {
            printed.push_back(text);
        });
        m_view.listAnswers = {c.answer};
        Key(KeyEnter);
        ASSERT_EQ(m_view.shownLists.size(), 1u)
            << (m_backend->shown.empty() ? "" : m_backend->shown.back());
        EXPECT_EQ(m_view.shownLists.front().Option, "LOAN14");
        EXPECT_EQ(printed, c.printed ? std::vector<std::string>{"Titolo 00000001"}
                                     : std::vector<std::string>{});
        EXPECT_FALSE(m_view.ListOpen());
        EXPECT_FALSE(d.SlotInList(1));
        EXPECT_FALSE(d.Closed());
    }
}

} // namespace
} // namespace kora::test
