// The patron found by name at the desk's first step: the list opens on the
// first name at or after the typed text, a choice checks that card, closing
// the list leaves the desk on the patron panel.
#include "DeskFixture.h"
#include "data/definition/SupportRoutines.h"

namespace kora::test {
namespace {

using desk::KeyEnter;

class DeskPatronSearchTest : public DeskTest {};

TEST_F(DeskPatronSearchTest, TheListOpensAtTheNameAndAChoiceChecksThatCard) {
    struct Case {
        const char* typed;
        int pick; // the row the operator chooses, -1 closes the list
        int first;
        const char* card;
        const char* panel;
    } cases[] = {
        {"bia", 0, 0, "00000002", "COLL"},
        {"Rossi", 2, 2, "00000001", "COLL"},
        {"Ve", -1, 3, "", "CODNOME"},
        // Past the last name the list opens on the last one.
        {"Zeta", -1, 3, "", "CODNOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        desk::LoanDesk& d = Open("LOAN2");
        m_view.pickPatron = c.pick;
        d.TypeName(c.typed);
        Key(KeyEnter);
        ASSERT_FALSE(m_view.patrons.empty());
        EXPECT_EQ(m_view.patrons.front().Name, "Bianchi Luca");
        EXPECT_EQ(m_view.patronFirst, c.first);
        EXPECT_EQ(d.Vars().XCOD, c.card);
        EXPECT_EQ(m_view.Panel(), c.panel);
        EXPECT_FALSE(d.Closed());
        EXPECT_EQ(Count(), 0);
    }
}

TEST_F(DeskPatronSearchTest, NuovoAndMostraComeBackToTheListUntilAPatronIsChosen) {
    using Choice = desk::PatronChoice;
    struct Case {
        const char* what;
        std::vector<Choice> answers;
        std::string made; // the card the new patron's window saved
        std::vector<std::string> newPatrons;
        std::vector<bool> cardShows; // fresh lines, or only brought back
        int lastFirst;               // where the list stood when shown last
        const char* card;
        const char* panel;
    } cases[] = {
        {"nuovo, poi scelto", {{1, ""}, {3, "00000002"}}, "", {"ROSSI"}, {}, 2, "00000002", "COLL"},
        {"nuovo salvato: la lista torna su di lui",
         {{1, ""}, {2, ""}},
         "00000002",
         {"ROSSI"},
         {},
         0,
         "",
         "CODNOME"},
        {"mostra due volte, poi scelto",
         {{4, "00000001"}, {4, "00000001"}, {4, "00000002"}, {3, "00000001"}},
         "",
         {},
         {true, false, true},
         0,
         "00000001",
         "COLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        desk::LoanDesk& d = Open("LOAN2");
        m_view.patronAnswers = c.answers;
        m_view.madePatron = c.made;
        d.TypeName(" rossi ");
        Key(KeyEnter);
        EXPECT_TRUE(m_view.patronAnswers.empty()) << "the list came back after each";
        EXPECT_EQ(m_view.newPatrons, c.newPatrons);
        EXPECT_EQ(m_view.cardShows, c.cardShows);
        EXPECT_EQ(m_view.patronFirst, c.lastFirst);
        EXPECT_EQ(d.Vars().XCOD, c.card);
        EXPECT_EQ(m_view.Panel(), c.panel);
        EXPECT_EQ(Count(), 0);
    }
    // The card window shows the lines the service filled for the patron shown.
    EXPECT_NE(InfoLines()[1].find("00000002"), std::string::npos) << InfoLines()[1];
}

} // namespace
} // namespace kora::test
