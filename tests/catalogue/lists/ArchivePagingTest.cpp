// The lookup list's paging over numbered entries, as the key index and the
// server's result give them: which entries each page shows, which row is
// selected, and where a short or refusing source stops the page.
#include "catalogue/lists/ArchivePaging.h"
#include "catalogue/lists/ListEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kora::lists {
namespace {

// count entries; a source that ends early stops at readable, one that
// refuses stops at refused.
class NumberedEntries : public ArchiveEntries {
public:
    explicit NumberedEntries(std::int32_t count) : count(count), readable(count) {}
    std::int32_t Count() override { return count; }
    Read Row(std::int32_t entry, std::string& row) override {
        if (entry == refused) return Read::Stopped;
        if (entry > readable) return Read::Exhausted;
        row = " entry " + std::to_string(entry);
        return Read::Row;
    }
    std::int32_t count;
    std::int32_t readable;
    std::int32_t refused = -1;
};

struct Paging {
    Paging(std::int32_t count, std::int32_t start, int pageRows = 10)
        : entries(count), source(entries, " Chiave", start), engine(source) {
        engine.SetPageRows(pageRows);
    }
    std::vector<std::int32_t> Shown() const { return source.PageEntries(); }
    std::int32_t Selected() const { return source.EntryOfRow(engine.CurrentRow()); }
    NumberedEntries entries;
    ArchiveListSource source;
    ListEngine engine;
};

std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> v;
    for (std::int32_t i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

TEST(ArchivePaging, TheFirstLoadStartsAtTheFoundEntryOrFillsTheLastPage) {
    const struct {
        std::int32_t count, start;
        std::int32_t first, last, selected;
    } cases[] = {
        {100, 40, 40, 49, 40},  // the found entry on top
        {100, 98, 91, 100, 98}, // near the end: the last page, the entry selected
        {100, 0, 1, 10, 1},     // below 1 counts as 1
        {5, 3, 1, 5, 3},        // fewer than a page: all, from entry 1
        {10, 7, 1, 10, 7},      // exactly a page
    };
    for (const auto& c : cases) {
        Paging p(c.count, c.start);
        p.engine.LoadRecs(PageAction::Current);
        EXPECT_EQ(p.Shown(), Range(c.first, c.last)) << c.count << "/" << c.start;
        EXPECT_EQ(p.Selected(), c.selected) << c.count << "/" << c.start;
        EXPECT_EQ(p.engine.Rows().front(), " entry " + std::to_string(c.first));
        EXPECT_EQ(p.source.RecordCount(), c.count);
    }
}

TEST(ArchivePaging, RowAndPageMovesKeepTheRowsAndTheirEntriesTogether) {
    Paging p(100, 3);
    p.engine.LoadRecs(PageAction::Current);
    p.engine.LoadRecs(PageAction::PageUp);
    EXPECT_EQ(p.Shown(), Range(1, 10)) << "a page up from entry 3";
    p.engine.LoadRecs(PageAction::RowUp);
    EXPECT_EQ(p.Shown(), Range(1, 10)) << "one row up at entry 1 changes nothing";
    p.engine.LoadRecs(PageAction::PageDown);
    EXPECT_EQ(p.Shown(), Range(10, 19));
    p.engine.LoadRecs(PageAction::RowUp);
    EXPECT_EQ(p.Shown(), Range(9, 18));
    EXPECT_EQ(p.engine.LastChange(), PageChange::RowAtTop);
    // Every row shows its own entry after the shift.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(p.engine.Rows()[row], " entry " + std::to_string(p.source.EntryOfRow(row)));
    p.engine.LoadRecs(PageAction::RowDown);
    EXPECT_EQ(p.Shown(), Range(10, 19));
    EXPECT_EQ(p.engine.LastChange(), PageChange::RowAtBottom);
    p.engine.LoadRecs(PageAction::Last);
    EXPECT_EQ(p.Shown(), Range(91, 100));
    EXPECT_EQ(p.Selected(), 100);
    p.engine.LoadRecs(PageAction::RowDown);
    EXPECT_EQ(p.Shown(), Range(91, 100)) << "one row down at entry N shows the last page";
    p.engine.LoadRecs(PageAction::First);
    EXPECT_EQ(p.Shown(), Range(1, 10));
    EXPECT_EQ(p.Selected(), 1);
}

TEST(ArchivePaging, TheUpKeyOnTheTopRowScrollsAndTheBottomRowKeepsItsEntry) {
    Paging p(100, 20);
    p.engine.LoadRecs(PageAction::Current);
    p.engine.KeyDown(38, 0); // Up on row 0: one row up
    EXPECT_EQ(p.Shown(), Range(19, 28));
    p.engine.SetCurrentRow(9);
    EXPECT_EQ(p.Selected(), 28) << "the last row after a row up shows the entry it shows";
    p.engine.LoadRecs(PageAction::Current);
    EXPECT_EQ(p.Shown(), Range(19, 28)) << "reloading keeps the page and the row";
    EXPECT_EQ(p.Selected(), 28);
}

TEST(ArchivePaging, AFindStartsThePageAtTheFoundEntry) {
    Paging p(100, 1);
    p.engine.LoadRecs(PageAction::Current);
    p.engine.SetCurrentRow(4);
    p.source.SeekEntry(57);
    p.engine.LoadRecs(PageAction::Current);
    EXPECT_EQ(p.Shown(), Range(57, 66));
    EXPECT_EQ(p.Selected(), 57);
}

TEST(ArchivePaging, AShortOrRefusingSourceEndsThePageWithTheRowsRead) {
    {
        // The count promises more entries than the index holds.
        Paging p(100, 1);
        p.entries.readable = 6;
        p.engine.LoadRecs(PageAction::Current);
        EXPECT_EQ(p.Shown(), Range(1, 6));
        p.engine.LoadRecs(PageAction::Last);
        EXPECT_EQ(p.Shown(), Range(1, 6));
    }
    {
        // The server refuses entry 5: the rows before it stay.
        Paging p(100, 1);
        p.entries.refused = 5;
        p.engine.LoadRecs(PageAction::Current);
        EXPECT_EQ(p.Shown(), Range(1, 4));
    }
    {
        Paging p(0, 1);
        p.engine.LoadRecs(PageAction::Current);
        EXPECT_TRUE(p.Shown().empty());
        EXPECT_EQ(p.source.SelElements(), 0);
        EXPECT_EQ(p.engine.SelectedCaption(), "Selezionati:0");
    }
}

TEST(ArchivePaging, SelectingSortingAndClickingTouchNoEntry) {
    Paging p(30, 1);
    p.engine.LoadRecs(PageAction::Current);
    p.engine.ClickRow(3);
    p.engine.ToggleSelection();
    EXPECT_EQ(p.engine.SelectedCaption(), "Selezionati:0");
    EXPECT_NE(p.engine.Rows()[3][0], SelectedMark);
    p.engine.SortByColumn(0);
    EXPECT_EQ(p.Shown(), Range(1, 10));
    EXPECT_EQ(p.Selected(), 4);
}

} // namespace
} // namespace kora::lists
