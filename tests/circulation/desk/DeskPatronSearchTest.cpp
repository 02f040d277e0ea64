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
        int pick; // rows past the one the list opens on, -1 closes the list
        const char* opensOn;
        const char* card;
        const char* panel;
    } cases[] = {
        {"bia", 0, "Bianchi Luca", "00000002", "COLL"},
        {"Rossi", 0, "Rossi Maria", "00000001", "COLL"},
        {"Ne", 1, "Neri Paolo", "00000001", "COLL"},
        {"Ve", -1, "Verdi Anna", "", "CODNOME"},
        // Past the last name the list opens on the last one.
        {"Zeta", -1, "Verdi Anna", "", "CODNOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open("LOAN2");
        m_view.pickRow = c.pick;
        d.TypeName(c.typed);
        Key(KeyEnter);
        ASSERT_FALSE(m_view.lookupRows.empty())
            << (m_backend->shown.empty() ? m_view.Panel() : m_backend->shown.back());
        // The patrons in name order, the list in lookup mode on the patron table.
        EXPECT_EQ(m_view.lookupRows.front(), "Bianchi Luca");
        EXPECT_EQ(m_view.lookupOpensOn, c.opensOn);
        EXPECT_EQ(m_view.lookupCaption, std::string("Q_UTENTI [") + c.typed + "]");
        EXPECT_EQ(m_view.shownLists.back().Tag, "SHOWUSERS");
        EXPECT_EQ(m_view.shownLists.back().tipo, 1);
        EXPECT_EQ(d.Vars().XCOD, c.card);
        EXPECT_EQ(m_view.Panel(), c.panel);
        EXPECT_FALSE(m_view.ListOpen());
        EXPECT_FALSE(d.Closed());
        EXPECT_EQ(Count(), 0);
    }
}

} // namespace
} // namespace kora::test
