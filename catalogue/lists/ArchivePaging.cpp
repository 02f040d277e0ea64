/*
 * Serves a lookup list one page at a time from a source of entries numbered from 1. Each load
 * turns the requested action into a start entry and a number of rows, reads them, and refills the
 * page from the other end when too few came back. Entry numbers and row texts sit in two parallel
 * vectors that must change together, since a row index is translated back to its entry through
 * them. The page kept from one load is the starting point of the next scroll, so loads depend on
 * their order.
 */
#include "catalogue/lists/ArchivePaging.h"

#include "catalogue/lists/ArchiveLookup.h"

#include "catalogue/lists/PageBuffer.h"

#include <algorithm>

namespace kora::lists {

namespace {

enum Action : int {
    Current = 0,
    Again = 1,
    First = 2,
    Last = 3,
    RowUp = 4,
    RowDown = 5,
    PageUp = 6,
    PageDown = 7,
    None = -1
};

} // namespace

// The source is held by reference and must outlive this object.
ArchiveListSource::ArchiveListSource(ArchiveEntries& entries, std::string header,
                                     std::int32_t startEntry)
    : m_source(entries), m_header(std::move(header)), m_currentEntry(std::max(1, startEntry)) {}

std::int32_t ArchiveListSource::EntryOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(m_entries.size())) return 0;
    return m_entries[static_cast<std::size_t>(row)];
}

void ArchiveListSource::SeekEntry(std::int32_t entry) {
    m_currentEntry = std::max(1, entry);
    m_entries.clear();
    m_rows.clear();
    // Makes the next load ignore the row index in the caller's buffer, which belongs to the page
    // just dropped; a Current load then starts at this entry.
    m_cleared = true;
}

bool ArchiveListSource::LoadRows(std::string& bufList, std::int16_t& rows, std::int16_t& action) {
    const int pageSize = std::max<int>(1, rows);
    const std::int32_t count = m_source.Count();
    m_count = count;
    int selected = -1;
    if (!m_cleared && bufList.size() >= 6) selected = ReadPage(bufList).ListIndex;
    // An index beyond the kept page is dropped, because it is used below to subscript the entries.
    if (selected >= static_cast<int>(m_entries.size())) selected = -1;
    m_cleared = false;
    // The set actions past the page moves (re-ordering, bookmarks) keep the row.
    const int asked = action >= Current && action <= PageDown ? static_cast<int>(action) : 0;
    // The request stays in asked while work changes as the load falls back to another action; the
    // choice of the selected row needs both.
    int work = asked;
    int newRow = -1;
    int currentRow = -1;
    bool stopped = false;
    auto clear = [this] {
        m_entries.clear();
        m_rows.clear();
    };
    // Reads up to wanted rows from start on; where the rows go depends on
    // the action. The number of rows read.
    auto read = [&](std::int32_t start, int wanted, int act) {
        int got = 0;
        m_source.Start(start);
        for (std::int32_t entry = start; got < wanted && entry <= count; ++entry) {
            std::string row;
            const ArchiveEntries::Read r = m_source.Row(entry, row);
            if (r == ArchiveEntries::Read::Stopped) {
                stopped = true;
                break;
            }
            if (r == ArchiveEntries::Read::Exhausted) break;
            // Inserting at the front keeps ascending order only because RowUp asks for a single
            // row.
            if (act == RowUp) {
                m_entries.insert(m_entries.begin(), entry);
                m_rows.insert(m_rows.begin(), row);
            } else {
                m_entries.push_back(entry);
                m_rows.push_back(row);
            }
            ++got;
            // Called only while more rows are wanted, so a full load of three rows makes two
            // calls.
            if (got < wanted) m_source.Next();
        }
        return got;
    };
    // A read that fails leaves the page as it was, rows and entries together.
    const std::vector<std::int32_t> keptEntries = m_entries;
    const std::vector<std::string> keptRows = m_rows;
    const std::int32_t keptCurrent = m_currentEntry;
    try {
        // The loop ends because fallbacks lead only to Last or First: Last can fall back to First,
        // and First falls back to nothing.
        while (work != None) {
            int wanted = pageSize;
            std::int32_t start = 1;
            int act = work;
            switch (work) {
            case Current:
                if (selected < 0 || m_entries.empty()) {
                    m_currentEntry = std::max(1, m_currentEntry);
                    start = m_currentEntry;
                } else {
                    m_currentEntry = m_entries[static_cast<std::size_t>(selected)];
                    start = m_entries.front();
                }
                clear();
                break;
            case Again:
                start = m_entries.empty() ? 1 : m_entries.front();
                clear();
                break;
            case First:
                clear();
                break;
            case Last:
                // With 25 entries and a page of 10 this starts at 16 and shows 16 to 25; with 4
                // entries it starts at 1.
                start = std::max(1, count - pageSize + 1);
                clear();
                break;
            case RowUp:
                if (m_entries.empty() || m_entries.front() <= 1) {
                    work = None;
                    continue;
                }
                start = m_entries.front() - 1;
                // The bottom row goes before the one above is read, so the page keeps its length.
                m_entries.pop_back();
                m_rows.pop_back();
                wanted = 1;
                break;
            case RowDown:
                if (m_entries.empty() || m_entries.back() >= count) {
                    // At the end of the entries the last page is read again instead of scrolling,
                    // and its bottom row becomes the selected one.
                    work = Last;
                    continue;
                }
                start = m_entries.back() + 1;
                m_entries.erase(m_entries.begin());
                m_rows.erase(m_rows.begin());
                wanted = 1;
                break;
            case PageUp:
                // Pages overlap by one row: from 21 to 30, PageUp shows 12 to 21 and PageDown
                // shows 30 to 39.
                start = m_entries.empty() ? 1 : std::max(1, m_entries.front() - pageSize + 1);
                clear();
                break;
            case PageDown:
                start = m_entries.empty() ? 1 : m_entries.back();
                clear();
                break;
            default:
                break;
            }
            const int got = read(start, wanted, act);
            // A refused read is not refilled, since that would ask the source again; the page
            // keeps the rows it got.
            if (stopped || got >= wanted) break;
            // Fewer rows than wanted: the page is filled from the other end.
            int next = None;
            if (work == Current || work == Again) {
                // With 25 entries, a page of 10 and current entry 20, the first read yields 20 to
                // 25, so Last reads 16 to 25 and entry 20 is found again at row 4.
                if (pageSize < count)
                    next = Last;
                else if (static_cast<std::int32_t>(m_entries.size()) < count)
                    next = First;
            } else if (work == RowUp || work == PageUp) {
                next = First;
            } else if (work == RowDown || work == PageDown) {
                next = Last;
            } else if (work == Last && m_entries.empty()) {
                // A source that ends before its count: its first page.
                next = First;
            }
            if (next == None) break;
            work = next;
        }
    } catch (...) {
        m_entries = keptEntries;
        m_rows = keptRows;
        m_currentEntry = keptCurrent;
        throw;
    }
    // Tested on work, so a scroll that ended as a full page read reports no new row.
    if (work == RowUp && m_entries.size() > 0 && !stopped) newRow = 0;
    if (work == RowDown && m_entries.size() > 0 && !stopped)
        newRow = static_cast<int>(m_entries.size()) - 1;
    const int last = static_cast<int>(m_entries.size()) - 1;
    if (asked == Current) {
        for (int i = 0; i <= last; ++i)
            if (m_entries[static_cast<std::size_t>(i)] == m_currentEntry) currentRow = i;
        if (currentRow < 0) currentRow = selected < 0 ? 0 : selected;
    } else {
        // Also goes by the action that finally ran: a PageDown that fell back to Last selects the
        // bottom row.
        switch (work) {
        case First:
            currentRow = 0;
            break;
        case Last:
            currentRow = last;
            break;
        case PageUp:
            currentRow = selected >= 0 && selected <= last ? selected : 0;
            break;
        default:
            currentRow = std::min(std::max(selected, 0), last);
            break;
        }
    }
    if (last < 0) currentRow = -1;
    currentRow = std::min(currentRow, last);
    Page page;
    page.ListIndex = static_cast<std::int16_t>(currentRow);
    page.NewRow = static_cast<std::int16_t>(newRow);
    page.Rows = m_rows;
    bufList = WritePage(page);
    rows = static_cast<std::int16_t>(m_rows.size());
    // A refused read returns false as well; failures reach the caller as exceptions.
    return false;
}

Hook<ArchiveLookupAnswer(const ArchiveLookupRequest&)>& ArchiveLookupHook() {
    // Built on the first call, so a window may install its hook during static initialisation in
    // any order.
    static Hook<ArchiveLookupAnswer(const ArchiveLookupRequest&)> hook;
    return hook;
}

} // namespace kora::lists
