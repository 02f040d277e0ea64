#pragma once
// The page of list rows a set hands to its list window.

#include <cstdint>
#include <string>
#include <vector>

namespace kora {

class Listitem {
public:
    std::int16_t ListIndex = -1;
    std::int16_t NewRow = -1;
    std::int16_t ListCount() const { return m_count; }

    void Clear() {
        m_rows.assign(1, std::string());
        ListIndex = -1;
        m_count = 0;
        NewRow = -1;
    }
    std::string ListRow(std::int16_t index) const {
        return index >= 0 && index < static_cast<int>(m_rows.size()) ? m_rows[index]
                                                                     : std::string();
    }
    void ListRow(std::int16_t index, const std::string& row) {
        if (index < 0) return;
        if (m_count == 0) m_rows.assign(1, std::string());
        if (index >= static_cast<int>(m_rows.size())) m_rows.resize(index + 1);
        m_rows[index] = row;
        m_count = static_cast<std::int16_t>(m_rows.size());
    }
    // One-row scrolls: the new row enters at one end, the other end's drops.
    void ShiftDown(const std::string& row) {
        if (m_count == 0) return ListRow(0, row);
        m_rows.insert(m_rows.begin(), row);
        m_rows.pop_back();
    }
    void ShiftUp(const std::string& row) {
        if (m_count == 0) return ListRow(0, row);
        m_rows.erase(m_rows.begin());
        m_rows.push_back(row);
    }

private:
    std::vector<std::string> m_rows{std::string()};
    std::int16_t m_count = 0;
};

} // namespace kora
