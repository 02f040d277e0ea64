/*
 * Computes each page on demand from a top position and a record count instead of storing rows.
 * LoadRows takes the current row out of the caller's buffer, moves the top and writes the new page
 * back. Rows count from the top of the last loaded page, so SelectItem, SelectGroup and
 * BookMarkLSet depend on the load before them. Selections hold record indexes, not positions, and
 * so survive a change of order.
 */
#pragma once
// An in-memory set for the list engine: n numbered records paged the way
// the record layer pages a set, with selections and an order.

#include "catalogue/lists/ListSource.h"
#include "catalogue/lists/PageBuffer.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace kora::lists::test {

class MemoryListSource : public ListSource {
public:
    explicit MemoryListSource(int records) : m_records(records) {}

    // Returns true when the move is impossible or the action unknown, leaving the buffer as it
    // was; false means a page was written, even an empty one.
    bool LoadRows(std::string& bufList, std::int16_t& rows, std::int16_t& action) override {
        ++Loads;
        if (m_records == 0) {
            bufList = WritePage({});
            return false;
        }
        const int n = std::min<int>(rows, m_records);
        // The highest top that still fills the page: 100000 records and 10 rows give 99990.
        const int lastTop = m_records - n;
        // A buffer this short is taken as holding no page yet, so row 0 is assumed.
        const bool fresh = bufList.size() < 6;
        int li = fresh ? 0 : ReadPage(bufList).ListIndex;
        if (li < 0) li = 0;
        int newRow = -1;
        switch (action) {
        case 0:
        case 8:
            // Keeps the current record on its old row where the edges allow. With current 99995
            // and row 2 the top would be 99993; it is held at 99990 and the row becomes 5.
            m_top = std::clamp(m_current - li, 0, lastTop);
            li = m_current - m_top;
            break;
        case 1:
            m_top = std::min(m_top, lastTop);
            break;
        case 2:
            if (m_top == 0 && li == 0) return true;
            m_top = 0;
            li = 0;
            break;
        case 3:
            if (m_top == lastTop && li == n - 1) return true;
            m_top = lastTop;
            li = n - 1;
            break;
        case 4:
            if (m_top == 0) return true;
            --m_top;
            // Tells the caller which single row is new; -1 stands for a whole new page.
            newRow = 0;
            break;
        case 5:
            if (m_top >= lastTop) return true;
            ++m_top;
            newRow = n - 1;
            break;
        case 6:
            if (m_top == 0) {
                if (li == 0) return true;
                li = 0;
            }
            // A step of n - 1 keeps one row of the old page in view.
            m_top = std::max(0, m_top - (n - 1));
            break;
        case 7:
            if (m_top == lastTop) {
                if (li == n - 1) return true;
                li = n - 1;
            }
            // Near the end the step is cut: from 99985 the top goes to 99990, not 99994.
            m_top = std::min(lastTop, m_top + (n - 1));
            break;
        default:
            return true;
        }
        Page page;
        page.ListIndex = static_cast<std::int16_t>(std::min(li, n - 1));
        page.NewRow = static_cast<std::int16_t>(newRow);
        for (int i = 0; i < n; ++i)
            page.Rows.push_back(RowText(RecordAt(m_top + i)));
        bufList = WritePage(page);
        return false;
    }
    std::string ListHeader() override { return " NUMERO|TITOLO              "; }
    std::int32_t RecordCount() override { return m_records; }
    bool SelectItem(std::int16_t row) override {
        const int record = RecordAt(m_top + row);
        // Toggles: erase returns 0 when the record was not selected. Switching off leaves
        // m_lastSelected alone, so a later group still starts there.
        if (m_selected.erase(record) == 0) {
            m_selected.insert(record);
            m_lastSelected = record;
            return true;
        }
        return false;
    }
    void SelectGroup(std::int16_t row) override {
        const int record = RecordAt(m_top + row);
        // The group may run up or down from the last selected record.
        for (int r = std::min(record, m_lastSelected); r <= std::max(record, m_lastSelected); ++r)
            m_selected.insert(r);
    }
    void InitSelections() override { m_selected.clear(); }
    std::int32_t SelElements() override { return static_cast<std::int32_t>(m_selected.size()); }
    // Stores a position, so after an inversion it points at another record.
    void BookMarkLSet(std::int16_t row) override { m_current = m_top + row; }
    std::string Order() override { return m_order; }
    void SetOrder(const std::string& order) override {
        // Asking again for the order in force inverts it.
        m_descending = order == m_order ? !m_descending : false;
        m_order = order;
    }
    std::string ListFieldName(int column) override {
        return column == 0 ? "Numero" : column == 1 ? "Titolo" : "";
    }

    int Current() const { return m_current; }
    bool Descending() const { return m_descending; }
    // Counts every LoadRows call, including those that move nothing.
    int Loads = 0;

private:
    // Whatever column is named, the order is by number: of 100000 records, position 0 is record 0,
    // or 99999 when descending.
    int RecordAt(int position) const { return m_descending ? m_records - 1 - position : position; }
    std::string RowText(int record) const {
        char text[64];
        // The fixed widths keep the number in characters 1 to 6, where the tests read it.
        std::snprintf(text, sizeof text, "%c%6d|Titolo %-13d", m_selected.count(record) ? 127 : ' ',
                      record + 1, record + 1);
        return text;
    }

    int m_records;
    int m_top = 0;
    int m_current = 0;
    int m_lastSelected = 0;
    bool m_descending = false;
    std::string m_order;
    std::set<int> m_selected;
};

} // namespace kora::lists::test
