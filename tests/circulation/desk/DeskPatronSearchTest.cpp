// The patron found by name at the desk's first step: the list opens on the
// first name at or after the typed text, a choice checks that card, closing
// the list leaves the desk on the patron panel.
#include "DeskFixture.h"
#include "common/StringUtilities.h"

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
        // Blanks around the name are not sought.
        {"  Rossi ", 0, "Rossi Maria", "00000001", "COLL"},
        {"Ve", -1, "Verdi Anna", "", "CODNOME"},
        // Past the last name the list opens on the last one.
        {"Zeta", -1, "Verdi Anna", "", "CODNOME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        m_view = FakeDeskView();
        desk::LoanDesk& d = Open("LOAN2");
        m_view.pickRow = c.pick;
        d.TypeName(c.typed);
        Key(KeyEnter);
        ASSERT_FALSE(m_view.lookupRows.empty())
            << (m_backend->shown.empty() ? m_view.Panel() : m_backend->shown.back());
        // The patrons in name order, the list in lookup mode on the patron table.
        EXPECT_EQ(m_view.lookupRows.front(), "Bianchi Luca");
        EXPECT_EQ(m_view.lookupOpensOn, c.opensOn);
        const std::string sought = vb::Trim(c.typed);
        EXPECT_EQ(m_view.lookupCaption, "Q_UTENTI [" + sought + "]");
        EXPECT_EQ(m_view.shownLists.back().InsertValue, sought) << "a new patron gets the name";
        EXPECT_EQ(m_view.shownLists.back().Tag, "SHOWUSERS");
        EXPECT_EQ(m_view.shownLists.back().tipo, 1);
        EXPECT_EQ(d.Vars().XCOD, c.card);
        EXPECT_EQ(m_view.Panel(), c.panel);
        EXPECT_FALSE(m_view.ListOpen());
        EXPECT_FALSE(d.Closed());
        EXPECT_EQ(Count(), 0);
    }
}

TEST_F(DeskPatronSearchTest, ANewPatronFromTheListIsCheckedOnceSavedAndACancelShowsTheListAgain) {
    struct Case {
        const char* what;
        int button;        // 1 "&Nuovo", 4 "&Mostra"
        int windowAnswer;  // what the record window leaves: 3 saved, 2 cancelled
        const char* saved; // the saved record's card
        int listAgain;     // the list's answer when shown again (0: not shown)
        const char* card;
        const char* panel;
    } cases[] = {
        {"nuovo salvato", 1, 3, "00000002", 0, "00000002", "COLL"},
        {"nuovo annullato", 1, 2, "", 2, "", "CODNOME"},
        {"mostra, poi scelto", 4, 2, "", 3, "00000004", "COLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        m_view.shownLists.clear();
        m_view.records.clear();
        m_view.recordShown = true;
        m_view.pickRow = -1;
        desk::LoanDesk& d = Open("LOAN2");
        m_view.listAnswers = {c.button};
        d.TypeName("Neri");
        Key(KeyEnter);
        // The record window shows over the waiting list.
        EXPECT_EQ(m_view.records, std::vector<int>{c.button});
        EXPECT_TRUE(m_view.ListOpen());
        EXPECT_EQ(d.Vars().XCOD, "");
        // It closes and hands the list back.
        SetDialogResult(static_cast<std::int16_t>(c.windowAnswer));
        m_view.savedValue = c.saved;
        if (c.listAgain) m_view.listAnswers = {c.listAgain};
        d.LinkVerb("SHOWUSERS");
        EXPECT_EQ(m_view.shownLists.size(), c.listAgain ? 2u : 1u);
        if (c.listAgain) {
            EXPECT_EQ(m_view.lookupOpensOn, "Neri Paolo") << "back on the patron it stood on";
        }
        EXPECT_FALSE(m_view.ListOpen());
        EXPECT_EQ(d.Vars().XCOD, c.card);
        EXPECT_EQ(m_view.Panel(), c.panel);
        EXPECT_EQ(Count(), 0);
    }
}

} // namespace
} // namespace kora::test
