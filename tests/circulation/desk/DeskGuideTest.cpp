// The room and collocation guide of a patron's request for a work outside
// the catalogue: a single room is passed over, its groups are listed, a
// group leads to the shelf-mark panel with its prefix, and going back walks
// the same way until the guide is left.
#include "DeskFixture.h"

namespace kora::test {
namespace {

using desk::KeyEnter;

class DeskGuideTest : public DeskTest {
protected:
    void Exec(const std::string& sql) { LoanDb()->WorkDb()->Execute(sql); }
    // LOAN0 with the guide on, the demo's one reading room holding the groups.
    desk::LoanDesk& Request(const std::vector<std::string>& groups) {
        desk::LoanDesk& d = Open("LOAN0");
        for (std::size_t i = 0; i < groups.size(); ++i)
            Exec("INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, GUIDA, SALA) "
                 "VALUES ('" +
                 groups[i] + "', '" + std::string(1, char('A' + i)) + "', '" +
                 std::string(1, char('A' + i)) + "Z', '" + std::string(1, char('A' + i)) +
                 "', -1, 'S', '1')");
        LoanParms().P_SHOWGUIDE = true;
        d.TypeCard("00000002");
        return d;
    }
};

TEST_F(DeskGuideTest, OneRoomIsPassedOverAndItsGroupsLeadToTheShelfMarkPanel) {
    desk::LoanDesk& d = Request({"Narrativa", "Saggistica"});
    ASSERT_EQ(m_view.Panel(), "GUIDE") << (m_backend->shown.empty() ? "" : m_backend->shown[0]);
    EXPECT_EQ(d.PanelTag(), "GUIDECOLL");
    // Each group as the engine shows it: its name and its last shelf mark.
    EXPECT_EQ(m_view.guide, (std::vector<std::string>{"Narrativa-AZ", "Saggistica-BZ"}));
    EXPECT_EQ(m_view.guideMessage, LoanParms().MESSELCOLL);
    EXPECT_EQ(m_view.guideSelected, 0);
    ASSERT_NE(m_view.messages.Find("GUIDESALA"), nullptr);
    EXPECT_EQ(vb::UCase(m_view.messages.Find("GUIDESALA")->Text), "SALA DI LETTURA");

    d.ChooseGuideEntry(1);
    Key(KeyEnter);
    EXPECT_EQ(m_view.Panel(), "COLL");
    EXPECT_EQ(d.Vars().ActColl, 1);
    // The shelf-mark panel shows the group's prefix and the guide's text.
    EXPECT_TRUE(d.CollocationPrefixShown());
    EXPECT_EQ(d.CollocationMessage(), LoanParms().MESRICCOLL);
    ASSERT_NE(m_view.messages.Find("GUIDECOLL"), nullptr);
    EXPECT_EQ(vb::UCase(m_view.messages.Find("GUIDECOLL")->Text), "SAGGISTICA-BZ");

    // Back: the group list again, on the group chosen before; back again
    // passes over the single room and leaves the guide.
    d.ActionButt(0);
    EXPECT_EQ(m_view.Panel(), "GUIDE");
    EXPECT_EQ(m_view.guideSelected, 1);
    d.ActionButt(0);
    EXPECT_NE(d.PanelTag(), "GUIDECOLL");
    EXPECT_NE(m_view.Panel(), "GUIDE");
    EXPECT_EQ(Count(), 0);
}

TEST_F(DeskGuideTest, WithoutGroupsOrWithoutTheGuideTheShelfMarkIsAskedAtOnce) {
    struct Case {
        bool guide;
        std::vector<std::string> groups;
    } cases[] = {{true, {}}, {true, {"Narrativa"}}, {false, {"Narrativa", "Saggistica"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups.size());
        TearDown();
        SetUp();
        desk::LoanDesk& d = Open("LOAN0");
        for (std::size_t i = 0; i < c.groups.size(); ++i)
            Exec("INSERT INTO Q_SEGNAT (DISPROW, FIRST, LAST, KEYROW, ISBEGIN, GUIDA, SALA) "
                 "VALUES ('" +
                 c.groups[i] + "', 'A', 'AZ', 'A" + std::to_string(i) + "', -1, 'S', '1')");
        LoanParms().P_SHOWGUIDE = c.guide;
        d.TypeCard("00000002");
        EXPECT_EQ(m_view.Panel(), "COLL");
        EXPECT_EQ(d.Vars().ActColl, c.guide && c.groups.size() == 1 ? 0 : -1);
        // Through the guide, even past an empty list, the prefix row shows;
        // without it a patron's request is told what to type.
        EXPECT_EQ(d.CollocationPrefixShown(), c.guide);
        EXPECT_EQ(d.CollocationMessage(),
                  c.guide ? LoanParms().MESRICCOLL : LoanParms().MESASKCOLL);
    }
}

} // namespace
} // namespace kora::test
