#pragma once
// The list windows' engine without the window: the page of rows that
// LoadRows hands over, the current row, the keys and scroll buttons, the
// selection entries, the header sort and the key-code verbs. The window
// shows what the engine holds and passes its events on.

#include "catalogue/lists/ListSource.h"
#include "catalogue/lists/PageBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kora::lists {

// The record layer's page actions.
enum class PageAction : std::int16_t {
    Current = 0,
    Again = 1,
    First = 2,
    Last = 3,
    RowUp = 4,
    RowDown = 5,
    PageUp = 6,
    PageDown = 7,
    Reordered = 8,
};

// How the list box is to follow the last load.
enum class PageChange { None, Whole, RowAtTop, RowAtBottom, OneRow };

inline constexpr char SelectedMark = 127;

class ListEngine {
public:
    explicit ListEngine(ListSource& source) : m_source(source) {}

    // Rows that fit the list's height (at least 1).
    void SetPageRows(int rows);
    int PageRows() const { return m_pageRows; }

    // Asks for the page and takes it; false (after a beep) when nothing moved.
    bool LoadRecs(PageAction action);

    const std::vector<std::string>& Rows() const { return m_rows; }
    int CurrentRow() const { return m_current; }
    // A click on a row: it becomes current and the set moves to its record.
    void ClickRow(int row);
    // Makes the row current without moving the set (the next load with the
    // current record then puts that record on this row).
    void SetCurrentRow(int row);
    PageChange LastChange() const { return m_lastChange; }
    int LastChangedRow() const { return m_changedRow; }

    // Scroll buttons 0 to 5: first page, page up, row up, row down, page
    // down, last page.
    bool PressScrollButton(int button);
    // Navigation and selection keys (Windows key codes and shift bits); true
    // when the key was the list's.
    bool KeyDown(int keyCode, int shift);
    // A whole message that is a key code presses its scroll button; true
    // when the verb was one.
    bool KeyVerb(const std::string& verb);

    // Selection entries: F2, Ctrl+F2, Shift+F2.
    void ToggleSelection();
    void ClearSelection();
    void SelectGroup();

    // Orders by list column i (0-based) and reloads around the same record.
    void SortByColumn(int column);

    std::string ElementsCaption() const;
    std::string SelectedCaption() const;
    std::string Header() const { return m_source.ListHeader(); }

    // Runs instead of a beep (tests count them).
    std::function<void()> OnBeep;

private:
    void Beep();

    ListSource& m_source;
    std::string m_buf;
    std::vector<std::string> m_rows;
    int m_current = -1;
    int m_pageRows = 1;
    PageChange m_lastChange = PageChange::None;
    int m_changedRow = -1;
};

} // namespace kora::lists
