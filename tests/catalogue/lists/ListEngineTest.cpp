/*
 * Drives ListEngine with key codes, clicks and verbs over a MemoryListSource whose records are
 * numbered from 1, so the number in a row's text tells which record is on show. The engine fetches
 * pages from the source, and the tests read back its rows, current row, captions and beeps.
 * Fixture tests begin on records 1 to 10 with row 0 current, and within a test each step starts
 * from the position the previous one left.
 */
#include "catalogue/lists/ListEngine.h"
#include "MemoryListSource.h"
#include "catalogue/lists/PageBuffer.h"

#include <gtest/gtest.h>

namespace kora::lists {
namespace {

using test::MemoryListSource;

// Windows virtual key codes. KeyVerb takes the first four as decimal text.
constexpr int PageDown = 34, PageUp = 33, End = 35, Home = 36, Up = 38, Down = 40, F2 = 113;

struct EngineFixture : ::testing::Test {
    explicit EngineFixture(int records = 100000) : source(records), engine(source) {
        engine.OnBeep = [this] { ++beeps; };
        // The page size is set before the first load, which asks the source for that many rows.
        engine.SetPageRows(10);
        engine.LoadRecs(PageAction::Current);
    }
    // Character 0 of a row is the selection mark and the next six are the right-aligned number,
    // whose leading blanks stoi skips.
    int Number(int row) const { return std::stoi(engine.Rows().at(row).substr(1, 6)); }
    // Declared before engine, which is constructed from it and must be destroyed first.
    MemoryListSource source;
    ListEngine engine;
    int beeps = 0;
};

TEST(PageBuffer, RoundTripsAndShortTextReadsZero) {
    Page page;
    page.ListIndex = 3;
    page.NewRow = -1;
    // The literal is split because a hex escape takes in all hex digits that follow: "\x7fc" would
    // be read as one character too large to fit.
    page.Rows = {" a|b", "\x7f"
                         "c|d"};
    std::string text = WritePage(page);
    Page back = ReadPage(text);
    EXPECT_EQ(back.ListIndex, 3);
    EXPECT_EQ(back.NewRow, -1);
    EXPECT_EQ(back.Rows, page.Rows);
    SetPageListIndex(text, 1);
    EXPECT_EQ(ReadPage(text).ListIndex, 1);
    // A text too short to hold a page gives index 0 and no rows instead of an error.
    EXPECT_EQ(ReadPage("x").ListIndex, 0);
    EXPECT_TRUE(ReadPage("").Rows.empty());
}

TEST_F(EngineFixture, FirstLoadShowsOnePageFromTheCurrentRecord) {
    ASSERT_EQ(engine.Rows().size(), 10u);
    EXPECT_EQ(Number(0), 1);
    EXPECT_EQ(engine.CurrentRow(), 0);
    EXPECT_EQ(engine.ElementsCaption(), "Elementi:100000");
    EXPECT_EQ(engine.SelectedCaption(), "Selezionati:0");
}

TEST_F(EngineFixture, EndAndHomeReachTheEdgesAndBeepThere) {
    engine.KeyDown(End, 0);
    EXPECT_EQ(Number(9), 100000);
    EXPECT_EQ(engine.CurrentRow(), 9);
    // Already on the last record, these three keys each beep and move nothing.
    engine.KeyDown(End, 0);
    engine.KeyDown(PageDown, 0);
    engine.KeyDown(Down, 0);
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(Number(9), 100000);
    engine.KeyDown(Home, 0);
    EXPECT_EQ(Number(0), 1);
    EXPECT_EQ(engine.CurrentRow(), 0);
    engine.KeyDown(Home, 0);
    engine.KeyDown(PageUp, 0);
    engine.KeyDown(Up, 0);
    EXPECT_EQ(beeps, 6);
}

TEST_F(EngineFixture, PageDownReachesTheLastPageThenStays) {
    int pages = 0;
    // The cap ends the loop if the beep never comes.
    while (beeps == 0 && pages < 20000) {
        engine.KeyDown(PageDown, 0);
        ++pages;
    }
    EXPECT_EQ(Number(9), 100000);
    EXPECT_EQ(engine.CurrentRow(), 9);
    // A page keeps the old page's last row as its first; the last Page down
    // makes the last row current, the one after it beeps.
    EXPECT_EQ(pages, 99990 / 9 + 2);
}

TEST_F(EngineFixture, RowMovesInsideThePageLoadNothingAndAtTheBottomLoadOneRow) {
    // Row 0 to row 9 takes nine presses inside the loaded page; the tenth shifts the page by one
    // record, from 1-10 to 2-11.
    const int loads = source.Loads;
    for (int i = 0; i < 9; ++i)
        engine.KeyDown(Down, 0);
    EXPECT_EQ(source.Loads, loads);
    EXPECT_EQ(engine.CurrentRow(), 9);
    engine.KeyDown(Down, 0);
    EXPECT_EQ(engine.LastChange(), PageChange::RowAtBottom);
    EXPECT_EQ(engine.CurrentRow(), 9);
    EXPECT_EQ(Number(0), 2);
    EXPECT_EQ(Number(9), 11);
    for (int i = 0; i < 9; ++i)
        engine.KeyDown(Up, 0);
    engine.KeyDown(Up, 0);
    EXPECT_EQ(engine.LastChange(), PageChange::RowAtTop);
    EXPECT_EQ(Number(0), 1);
    EXPECT_EQ(engine.CurrentRow(), 0);
}

TEST_F(EngineFixture, SelectionMarksRowsAndCountsThem) {
    engine.ClickRow(2);
    engine.KeyDown(F2, 0);
    EXPECT_EQ(engine.Rows()[2][0], SelectedMark);
    EXPECT_EQ(engine.LastChange(), PageChange::OneRow);
    engine.ClickRow(6);
    // Rows 2 to 6 make the five in the caption, both ends included.
    engine.KeyDown(F2, 1); // Shift+F2: the group from the last selected row
    for (int row = 2; row <= 6; ++row)
        EXPECT_EQ(engine.Rows()[row][0], SelectedMark) << row;
    EXPECT_EQ(engine.Rows()[7][0], ' ');
    EXPECT_EQ(engine.SelectedCaption(), "Selezionati:5");
    engine.KeyDown(F2, 0); // switches the current row off again
    EXPECT_EQ(engine.Rows()[6][0], ' ');
    engine.KeyDown(F2, 2); // Ctrl+F2
    for (const std::string& row : engine.Rows())
        EXPECT_EQ(row[0], ' ');
    EXPECT_EQ(engine.SelectedCaption(), "Selezionati:0");
}

TEST_F(EngineFixture, KeyCodeVerbsPressTheScrollButtons) {
    // The cases run in order on one engine: End puts 99991 on top, Page up goes back nine to
    // 99982, Home gives 1 and Page down 10. The texts that are no verbs must leave that 10 alone.
    const struct {
        const char* verb;
        bool isVerb;
        int firstNumber;
    } cases[] = {{"35", true, 99991},    {"33", true, 99982}, {"36", true, 1}, {"34", true, 10},
                 {"REFRESH", false, 10}, {"99", false, 10},   {"", false, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine.KeyVerb(c.verb), c.isVerb) << c.verb;
        EXPECT_EQ(Number(0), c.firstNumber) << c.verb;
    }
}

TEST_F(EngineFixture, HeaderSortOrdersByTheColumnAndInvertsOnTheSecondTime) {
    engine.SortByColumn(1);
    EXPECT_EQ(source.Order(), "[TITOLO]");
    EXPECT_FALSE(source.Descending());
    engine.SortByColumn(1);
    EXPECT_TRUE(source.Descending());
    // Inverted, the first position shows the highest number.
    EXPECT_EQ(Number(0), 100000);
    engine.SortByColumn(1);
    EXPECT_FALSE(source.Descending());
    engine.SortByColumn(7); // no such column: nothing changes
    EXPECT_EQ(source.Order(), "[TITOLO]");
}

// Ten rows are asked for and three exist. The first Page down can still move the current row from
// 0 to 2 without a beep; the next two keys find nothing further and beep.
TEST(ListEngineSmallSet, AWholeSetOnOnePageNeverMoves) {
    MemoryListSource source(3);
    ListEngine engine(source);
    int beeps = 0;
    engine.OnBeep = [&] { ++beeps; };
    engine.SetPageRows(10);
    ASSERT_TRUE(engine.LoadRecs(PageAction::Current));
    EXPECT_EQ(engine.Rows().size(), 3u);
    engine.KeyDown(PageDown, 0);
    EXPECT_EQ(engine.CurrentRow(), 2);
    engine.KeyDown(PageDown, 0);
    engine.KeyDown(Down, 0);
    EXPECT_EQ(beeps, 2);
    // An empty set has no current row, which is reported as -1, and a key the engine does not
    // handle returns false.
    MemoryListSource empty(0);
    ListEngine none(empty);
    none.OnBeep = [&] { ++beeps; };
    none.LoadRecs(PageAction::Current);
    EXPECT_TRUE(none.Rows().empty());
    EXPECT_EQ(none.CurrentRow(), -1);
    EXPECT_FALSE(none.KeyDown(F2 + 1, 0));
    none.KeyDown(F2, 0); // nothing current: nothing to select
}

} // namespace
} // namespace kora::lists
