// Joining a link's statement with the list's own source, and the firing
// rules of the command buttons.
#include "catalogue/lists/LinkedSetSql.h"
#include "catalogue/lists/TestKTable.h"
#include "catalogue/windows/ButtonFiring.h"
#include "common/ErrorLocks.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"

#include <gtest/gtest.h>

namespace kora::lists {
namespace {

TEST(LinkedSetSql, KeywordsInsideLiteralsDoNotCutTheStatement) {
    // The quoted value holds both WHERE and ORDER BY, so a search that ignored quotes would cut
    // the statement inside it.
    const std::string sql = "SELECT * FROM A WHERE A.X='a WHERE b ORDER BY c' ORDER BY A.Y, A.Z";
    const LinkSqlParts parts = SplitLinkSql(sql);
    EXPECT_EQ(parts.Select, "*");
    EXPECT_EQ(parts.From, "A");
    EXPECT_EQ(parts.Where, "A.X='a WHERE b ORDER BY c'");
    // Of several sort terms the first alone is kept: A.Y, A.Z gives A.Y.
    EXPECT_EQ(parts.Order, "A.Y");
    // The brackets around each term come off, and the AND between quotes does not divide, so the
    // result has two terms and not three.
    EXPECT_EQ(AndTerms("(A=1 AND B='x AND y') AND (C=2)"),
              (std::vector<std::string>{"A=1 AND B='x AND y'", "C=2"}));
}

TEST(LinkedSetSql, SlotConditionsMoveIntoTheJoinAndLiteralsStayWhole) {
    const std::string own = "SELECT * FROM CATALOGO WHERE CATALOGO.ANNO='1999 ON ()'";
    const std::string expanded =
        "SELECT DISTINCTROW AUTORI.* FROM AUTORI INNER JOIN K_AUTORI ON "
        "AUTORI.UNK=K_AUTORI.UNKLNK WHERE (K_AUTORI.VALUE=CATALOGO.AUTORE) "
        "AND K_AUTORI.TABLELNK='A INNER JOIN B ON ()' ORDER BY AUTORI.NOME";
    // The slot condition leaves the WHERE and becomes the ON of a nested join between K_AUTORI and
    // CATALOGO. What is left of the link's WHERE is kept after the own statement's condition, each
    // in its own brackets, and the link's select list and ORDER BY stay as they were.
    EXPECT_EQ(JoinAllBySlots(expanded, "K_AUTORI.VALUE=CATALOGO.AUTORE", own),
              "SELECT DISTINCTROW AUTORI.* FROM AUTORI INNER JOIN (K_AUTORI INNER JOIN (CATALOGO) "
              "ON (K_AUTORI.VALUE=CATALOGO.AUTORE)) ON AUTORI.UNK=K_AUTORI.UNKLNK WHERE "
              "(CATALOGO.ANNO='1999 ON ()') AND (K_AUTORI.TABLELNK='A INNER JOIN B ON ()') ORDER "
              "BY AUTORI.NOME");
    // A link over its table alone joins the list's source directly.
    EXPECT_EQ(JoinAllBySlots("SELECT * FROM POSSEDUTO WHERE POSSEDUTO.MAINUNK=CATALOGO.UNK",
                             "POSSEDUTO.MAINUNK=CATALOGO.UNK", "CATALOGO"),
              "SELECT * FROM POSSEDUTO INNER JOIN (CATALOGO) ON (POSSEDUTO.MAINUNK=CATALOGO.UNK)");
}

TEST(LinkedSetSql, ASpecialLinkPutsTheOwnSourceInPlaceOfTheListingTable) {
    // K_T in the join gives way to the own statement's source in brackets, and the own condition
    // is placed before the link's. The ON between quotes must not be taken for the join's.
    EXPECT_EQ(JoinAllSpecial("SELECT T.* FROM T INNER JOIN K_T ON T.UNK=K_T.UNKLNK WHERE "
                             "K_T.NOTE='x ON y' ORDER BY T.NOME",
                             "SELECT * FROM K_T WHERE K_T.VALUE='()'"),
              "SELECT T.* FROM T INNER JOIN (K_T) ON T.UNK=K_T.UNKLNK WHERE (K_T.VALUE='()') AND "
              "(K_T.NOTE='x ON y') ORDER BY T.NOME");
}

TEST(LinkingFieldRewrite, ValuesAreReplacedRemovedAndDeduplicated) {
    // With several set, values are divided at " ; " and compared without regard to case, as rossi
    // removes Rossi. Replacing Rossi by Neri in "Rossi ; Neri ; Bianchi" would give Neri twice, so
    // one is dropped and Duplicated is set. With area, several and head all set, an emptied area
    // goes together with its separator; with area alone, its place stays empty, as in "1 |  | 3",
    // so the later areas keep their positions.
    const struct {
        const char* text;
        const char* oldValue;
        const char* newValue;
        bool area, several, head;
        const char* expected;
        bool duplicated;
    } cases[] = {
        {"Rossi", "Rossi", "", false, false, false, "", false},
        {"Rossi", "Rossi", "Verdi", false, false, false, "Verdi", false},
        {"Rossi ; Bianchi ; Rossi", "Rossi", "Neri", false, true, false, "Neri ; Bianchi", true},
        {"Rossi ; Neri ; Bianchi", "Rossi", "Neri", false, true, false, "Neri ; Bianchi", true},
        {"Rossi ; Bianchi", "rossi", "", false, true, false, "Bianchi", false},
        {"A | B | C", "B", "", true, true, true, "A | C", false},
        {"A | B ; X | C", "B", "", true, true, true, "A | X | C", false},
        {"1 | 2 | 3", "2", "", true, false, false, "1 |  | 3", false},
    };
    for (const auto& c : cases) {
        const FieldRewrite r = RewriteLinkingField(c.text, c.oldValue, c.newValue, c.area,
                                                   c.several, c.head, " | ", " ; ");
        EXPECT_EQ(r.Text, c.expected) << c.text;
        EXPECT_EQ(r.Duplicated, c.duplicated) << c.text;
    }
    const FieldRewrite head =
        RewriteLinkingField("A | B | C", "B", "", true, true, true, " | ", " ; ");
    // Positions count from 1, in the numbering RemoveOccurrence takes, so parallel fields can be
    // cut at the same place. A position beyond the last one leaves the text unchanged.
    EXPECT_EQ(head.DroppedOccurrences, std::vector<int>{2});
    EXPECT_EQ(RemoveOccurrence("1 | 2 | 3", 2, " | "), "1 | 3");
    EXPECT_EQ(RemoveOccurrence("1 | 2 | 3", 3, " | "), "1 | 2");
    EXPECT_EQ(RemoveOccurrence("1", 4, " | "), "1");
}

TEST(ButtonFiring, TheTagDecidesAndBusyStopsAllButTheAlwaysTag) {
    forms::Form form("Probe");
    forms::CommandButton button(form, "Button");
    button.SetVisible(true);
    // Tag -1 fires even a disabled button, 0 holds back an enabled one, and an empty tag follows
    // Enabled. Text after -1, as in -1#MSG#x, does not change the outcome. With the lock on,
    // -32000 still fires while -1 does not.
    const struct {
        const char* tag;
        bool enabled, busy, fires;
    } cases[] = {
        {"-1", false, false, true}, {"0", true, false, false},        {"", true, false, true},
        {"", false, false, false},  {"-32000", false, true, true},    {"-1", true, true, false},
        {"", true, true, false},    {"-1#MSG#x", false, false, true},
    };
    for (const auto& c : cases) {
        button.SetTag(c.tag);
        button.SetEnabled(c.enabled);
        EventLock = c.busy;
        EXPECT_EQ(CanFireButton(button), c.fires) << c.tag << c.enabled << c.busy;
    }
    // The lock outlives this test, so it is released here; otherwise the last check would fail
    // because of the lock and not because of visibility.
    EventLock = false;
    button.SetTag("-1");
    button.SetVisible(false);
    EXPECT_FALSE(CanFireButton(button));
}

} // namespace
} // namespace kora::lists
