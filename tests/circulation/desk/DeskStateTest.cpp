/*
 * Checks the desk's state pieces without opening a desk: the request variables, the message list
 * with its layout, and the function keys of the buttons. Each test builds its own objects, so no
 * order between tests matters. Messages go in through DoMessage with a step, come out in display
 * order through Rows, and LayoutMessages wraps them into label and text columns. Buttons are plain
 * list entries whose tags SetButtKeys extends and ButtFromKey then searches.
 */
#include "circulation/desk/ButtonKeys.h"
#include "circulation/desk/DeskMessages.h"
#include "circulation/desk/LoanVars.h"
#include "platform/vb/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kora::desk {
namespace {

TEST(LoanVarsTest, StartsWithFourEmptyIssuesAndGrowsOnlyTheArrayWritten) {
    LoanVars v;
    EXPECT_FALSE(v.ID.empty());
    EXPECT_EQ(v.tipo, "1");
    EXPECT_EQ(v.ActSala, -1);
    EXPECT_EQ(v.ActColl, -1);
    EXPECT_EQ(v.MAXSER(), 3);
    // Writing index 5 past the last index 3 stretches this array alone. The skipped index 4 reads
    // as empty, MAXSER stays 3, and reading index 5 of ANNOSER still raises an error.
    v.GIORNOSER(5, "12");
    EXPECT_EQ(v.GIORNOSER(5), "12");
    EXPECT_EQ(v.GIORNOSER(4), "");
    EXPECT_EQ(v.MAXSER(), 3);
    EXPECT_THROW(v.ANNOSER(5), vb::Error);
    v.CLEARANNO();
    // CLEARANNO undoes the growth too, so an index that was readable a moment ago raises again.
    EXPECT_THROW(v.GIORNOSER(5), vb::Error);
    EXPECT_NE(LoanVars().ID, LoanVars().ID);
    EXPECT_EQ(LoanVars("H1").ID, "H1");
}

TEST(DeskMessagesTest, GoingBackDropsWhatLaterStepsSaid) {
    DeskMessages m;
    m.DoMessage(0, "Consegna diretta", "caption");
    m.DoMessage(1, "00000001 - Rossi", "UTENOME", "Utente: ");
    m.DoMessage(3, "Il nome della rosa", "TITOLO", "Titolo: ");
    m.DoMessage(3, "In prestito", "STATUS", "Situazione:");
    ASSERT_EQ(m.All().size(), 4u);
    m.DoMessage(2);
    // Going back to step 2 keeps the messages of steps 0 and 1 and drops both of step 3.
    ASSERT_EQ(m.All().size(), 2u);
    EXPECT_EQ(m.All()[0].Name, "CAPTION");
    EXPECT_EQ(m.All()[0].Text, "CONSEGNA DIRETTA");
    EXPECT_EQ(m.All()[1].Stringa(), "UTENTE\t00000001 - ROSSI");
    // Removing an absent key purges nothing.
    m.DoMessage(3, "X", "LATER");
    m.DoMessage(0, {}, "ABSENT");
    EXPECT_TRUE(m.Has("LATER"));
    // Empty text with a name removes that one message, and the name matches whatever its case.
    m.DoMessage(3, {}, "later");
    EXPECT_FALSE(m.Has("LATER"));
}

TEST(DeskMessagesTest, LabelsAreNormalisedAndHeadlinesComeFirst) {
    DeskMessages m;
    m.DoMessage(1, "a", "ONE", "Utente:");
    m.DoMessage(1, "b", "TWO", " Utente: ");
    m.DoMessage(1, "headline", "HEAD");
    m.DoMessage(2, "changed", "ONE", "Utente");
    // Blanks around the label and the closing colon go and the rest is upper-cased, so all three
    // spellings end as the same six letters.
    EXPECT_EQ(m.Find("ONE")->Label, "UTENTE");
    EXPECT_EQ(m.Find("TWO")->Label, "UTENTE");
    // Rewriting keeps the place and takes the new step.
    EXPECT_EQ(m.All()[0].Name, "ONE");
    EXPECT_EQ(m.All()[0].Text, "CHANGED");
    EXPECT_EQ(m.All()[0].Index, 2);
    // All keeps the order of writing, while Rows moves the message without a label to the front,
    // though it was written third.
    const auto rows = m.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Name, "HEAD");
    EXPECT_EQ(rows[1].Name, "ONE");
    EXPECT_EQ(rows[2].Name, "TWO");
    EXPECT_EQ(m.LongestLabel(), 6u);
}

TEST(DeskMessagesTest, LineLimitFollowsStepHostAndSlip) {
    struct Case {
        std::int16_t step;
        bool outside, serial;
        // The limit shrinks only at step 3 on the desk's own host: 7 lines, or 5 with a serial. An
        // outside host keeps 10 even then.
        int limit;
    } cases[] = {{1, false, false, 10},
                 {1, false, true, 10},
                 {3, true, true, 10},
                 {3, false, false, 7},
                 {3, false, true, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(MessageLineLimit(c.step, c.outside, c.serial), c.limit);
}

TEST(DeskMessagesTest, TextsWrapAtBlanksAndLongWordsAreCut) {
    struct Case {
        const char* text;
        int width;
        // A line may fill the width exactly: "DELLA ROSA" is 10 characters. A word of 15 at width
        // 6 is cut into 6, 6 and 3, and an empty text still takes one line.
        std::vector<std::string> lines;
    } cases[] = {
        {"", 10, {""}},
        {"IL NOME DELLA ROSA", 10, {"IL NOME", "DELLA ROSA"}},
        {"INV000000001234", 6, {"INV000", "000001", "234"}},
        {"DUE\r\nRIGHE", 20, {"DUE", "RIGHE"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WrapText(c.text, c.width), c.lines) << c.text;
}

TEST(DeskMessagesTest, RowsStandBesideTheLabelColumnAndScrollPastTheLimit) {
    DeskMessages m;
    m.DoMessage(0, "Consegna diretta", "CAPTION");
    m.DoMessage(1, "00000001 - Rossi Maria", "UTENOME", "Utente: ");
    // Written after the patron, the headline still stands first.
    m.DoMessage(3, "Consegna diretta", "CAPTION");
    m.DoMessage(3, "disponibile per il prestito a domicilio", "STATUS", "Situazione:");
    // Width 30: a label column of 11 ("SITUAZIONE" and one more) leaves 19.
    MessageAreaLayout area = LayoutMessages(m, 10, 30);
    EXPECT_EQ(area.LabelChars, 11);
    ASSERT_EQ(area.Rows.size(), 3u);
    EXPECT_TRUE(area.Rows[0].Headline);
    EXPECT_EQ(area.Rows[0].Caption, "CONSEGNA DIRETTA");
    EXPECT_EQ(area.Rows[1].Caption, "UTENTE");
    // "00000001 - ROSSI" takes 16 of the 19 characters; adding " MARIA" would make 22, so the name
    // wraps.
    EXPECT_EQ(area.Rows[1].Lines, (std::vector<std::string>{"00000001 - ROSSI", "MARIA"}));
    EXPECT_EQ(area.Rows[2].Lines,
              (std::vector<std::string>{"DISPONIBILE PER IL", "PRESTITO A", "DOMICILIO"}));
    EXPECT_EQ(area.TotalLines, 6);

    struct Case {
        int limit;
        bool scrolls;
        int visible; // the rows placed before the one past the limit
    } cases[] = {{10, false, 6}, {6, false, 6}, {5, true, 3}, {2, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        area = LayoutMessages(m, c.limit, 30, 2);
        EXPECT_EQ(area.Scrolls, c.scrolls);
        EXPECT_EQ(area.VisibleLines, c.visible);
    }
}

// The back button always sits at index 0, so the buttons passed in start at index 1.
std::vector<DeskButton> Slip(std::vector<std::pair<std::string, std::string>> buttons) {
    std::vector<DeskButton> list{{"Indietro [Esc]", "#KEY#27"}};
    for (auto& [caption, tag] : buttons)
        list.push_back({caption, tag});
    return list;
}

TEST(ButtonKeysTest, SlipButtonsGetTheirKeysCaptionsAndKeyOrder) {
    auto buttons = Slip({{"Salva", "15"}, {"Rinnova", "4"}, {"Reso", "2"}, {"Sollecita", "16"}});
    SetButtKeys(buttons, false, true);
    EXPECT_EQ(buttons[1].Caption, "Salva [F3]");
    EXPECT_EQ(buttons[2].Caption, "Rinnova [F4]");
    EXPECT_EQ(buttons[3].Caption, "Reso [F7]");
    EXPECT_EQ(buttons[4].Caption, "Sollecita [F5]");
    // Key order: Salva, Rinnova, Sollecita, Reso.
    EXPECT_EQ(buttons[1].Tag, "15#KEY#114#TABINDEX#1");
    EXPECT_EQ(buttons[2].Tag, "4#KEY#115#TABINDEX#2");
    EXPECT_EQ(buttons[4].Tag, "16#KEY#116#TABINDEX#3");
    // The buttons keep their places in the list and only the tab index follows the key codes: Reso
    // stands third but has the highest key, 118, and so comes fourth.
    EXPECT_EQ(buttons[3].Tag, "2#KEY#118#TABINDEX#4");
    EXPECT_EQ(buttons[1].ForeColor, 255);
    EXPECT_EQ(buttons[2].ForeColor, 0);
    EXPECT_EQ(buttons[0].Tag, "#KEY#27");
    EXPECT_EQ(ButtFromKey(buttons, 27), 0);
    // The answer is a position in the list, not a tab index; -1 means no button has the key.
    EXPECT_EQ(ButtFromKey(buttons, 118), 3);
    EXPECT_EQ(ButtFromKey(buttons, 0), -1);
    EXPECT_EQ(ButtFromKey(buttons, 113), -1);
}

TEST(ButtonKeysTest, HiddenButtonsArePassedOverAndDisabledOnesFireNothing) {
    auto buttons = Slip({{"Prestito", "6"}, {"Rinnova", "4"}});
    SetButtKeys(buttons, false, false);
    // Both actions share key 115, and the first visible button in the list wins.
    EXPECT_EQ(ButtFromKey(buttons, 115), 1);
    buttons[1].Visible = false;
    EXPECT_EQ(ButtFromKey(buttons, 115), 2);
    buttons[2].Enabled = false;
    EXPECT_EQ(ButtFromKey(buttons, 115), -1);
    // An outside client's enquiry hides the actions.
    auto outside = Slip({{"Prestito", "6"}});
    SetButtKeys(outside, true, false);
    EXPECT_FALSE(outside[1].Visible);
    auto wrong = Slip({{"Strano", "10"}});
    try {
        SetButtKeys(wrong, false, true);
        // Without this line the test would pass silently if no error were raised.
        FAIL() << "an unknown action code passed";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), 32000);
        EXPECT_EQ(e.Description(), "Errore interno: SetButtKeys");
    }
}

} // namespace
} // namespace kora::desk
