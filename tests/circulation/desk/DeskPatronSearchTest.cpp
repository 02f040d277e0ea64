// The patron found by name at the desk's first step: the list opens on the
// first name at or after the typed text, a choice checks that card, closing
// the list leaves the desk on the patron panel.
#include "DeskFixture.h"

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

} // namespace
} // namespace kora::test
