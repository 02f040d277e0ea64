#include "catalogue/lists/ListEngine.h"

#include <algorithm>
#include <cctype>

namespace kora::lists {

namespace {

// Windows key codes and shift bits, as the windows hand them over.
namespace vk {
constexpr int Prior = 33, Next = 34, End = 35, Home = 36, Up = 38, Down = 40, F2 = 113;
constexpr int ShiftMask = 1, CtrlMask = 2;
} // namespace vk

const PageAction ButtonActions[6] = {PageAction::First,   PageAction::PageUp,   PageAction::RowUp,
                                     PageAction::RowDown, PageAction::PageDown, PageAction::Last};

} // namespace

void ListEngine::SetPageRows(int rows) {
    m_pageRows = std::max(1, rows);
}

void ListEngine::Beep() {
    if (OnBeep) OnBeep();
}

bool ListEngine::LoadRecs(PageAction action) {
    SetPageListIndex(m_buf, static_cast<std::int16_t>(m_current));
    std::int16_t rows = static_cast<std::int16_t>(m_pageRows);
    std::int16_t act = static_cast<std::int16_t>(action);
    const int before = m_current;
    if (m_source.LoadRows(m_buf, rows, act)) {
        m_lastChange = PageChange::None;
        Beep();
        return false;
    }
    Page page = ReadPage(m_buf);
    const int count = static_cast<int>(page.Rows.size());
    if (page.NewRow == 0 && count == static_cast<int>(m_rows.size()) && count > 0)
        m_lastChange = PageChange::RowAtTop;
    else if (page.NewRow > 0 && page.NewRow == count - 1 &&
             count == static_cast<int>(m_rows.size()))
        m_lastChange = PageChange::RowAtBottom;
    else
        m_lastChange = PageChange::Whole;
    m_rows = std::move(page.Rows);
    int current = page.ListIndex;
    if (current < 0 || current >= count) current = before < 0 ? 0 : std::min(before, count - 1);
    m_current = count == 0 ? -1 : current;
    return true;
}

void ListEngine::ClickRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_current = row;
    SetPageListIndex(m_buf, static_cast<std::int16_t>(row));
    m_source.BookMarkLSet(static_cast<std::int16_t>(row));
}

void ListEngine::SetCurrentRow(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    m_current = row;
    SetPageListIndex(m_buf, static_cast<std::int16_t>(row));
}

bool ListEngine::PressScrollButton(int button) {
    if (button < 0 || button > 5) return false;
    return LoadRecs(ButtonActions[button]);
}

bool ListEngine::KeyDown(int keyCode, int shift) {
    const bool ctrl = (shift & vk::CtrlMask) != 0;
    const bool shifted = (shift & vk::ShiftMask) != 0;
    const int last = static_cast<int>(m_rows.size()) - 1;
    switch (keyCode) {
    case vk::Home:
        PressScrollButton(0);
        return true;
    case vk::End:
        PressScrollButton(5);
        return true;
    case vk::Prior:
        PressScrollButton(1);
        return true;
    case vk::Next:
        PressScrollButton(4);
        return true;
    case vk::Up:
        // Inside the page only the current row moves; at the top the page
        // scrolls by one row.
        if (m_current > 0) {
            m_current -= 1;
            m_lastChange = PageChange::None;
            SetPageListIndex(m_buf, static_cast<std::int16_t>(m_current));
        } else {
            PressScrollButton(2);
        }
        return true;
    case vk::Down:
        if (m_current >= 0 && m_current < last) {
            m_current += 1;
            m_lastChange = PageChange::None;
            SetPageListIndex(m_buf, static_cast<std::int16_t>(m_current));
        } else {
            PressScrollButton(3);
        }
        return true;
    case vk::F2:
        if (ctrl)
            ClearSelection();
        else if (shifted)
            SelectGroup();
        else
            ToggleSelection();
        return true;
    default:
        return false;
    }
}

bool ListEngine::KeyVerb(const std::string& verb) {
    if (verb.empty() || !std::all_of(verb.begin(), verb.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    const int code = std::stoi(verb);
    switch (code) {
    case vk::Home:
        PressScrollButton(0);
        return true;
    case vk::End:
        PressScrollButton(5);
        return true;
    case vk::Up:
        PressScrollButton(2);
        return true;
    case vk::Down:
        PressScrollButton(3);
        return true;
    case vk::Prior:
        PressScrollButton(1);
        return true;
    case vk::Next:
        PressScrollButton(4);
        return true;
    default:
        return false;
    }
}

void ListEngine::ToggleSelection() {
    if (m_current < 0) return;
    const bool on = m_source.SelectItem(static_cast<std::int16_t>(m_current));
    std::string& row = m_rows[m_current];
    if (row.empty()) row = " ";
    row[0] = on ? SelectedMark : ' ';
    m_lastChange = PageChange::OneRow;
    m_changedRow = m_current;
}

void ListEngine::ClearSelection() {
    m_source.InitSelections();
    LoadRecs(PageAction::Again);
}

void ListEngine::SelectGroup() {
    if (m_current < 0) return;
    m_source.SelectGroup(static_cast<std::int16_t>(m_current));
    LoadRecs(PageAction::Again);
}

void ListEngine::SortByColumn(int column) {
    std::string field = m_source.ListFieldName(column);
    if (field.empty()) return;
    std::transform(field.begin(), field.end(), field.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (m_current >= 0) m_source.BookMarkLSet(static_cast<std::int16_t>(m_current));
    m_source.SetOrder("[" + field + "]");
    LoadRecs(PageAction::Reordered);
}

std::string ListEngine::ElementsCaption() const {
    return "Elementi:" + std::to_string(m_source.RecordCount());
}

std::string ListEngine::SelectedCaption() const {
    return "Selezionati:" + std::to_string(m_source.SelElements());
}

} // namespace kora::lists
