/*
 * Turns hot-key text into key codes and keeps a menu option's index slots, each paired with a
 * display name.
 */
#include "shell/MenuItem.h"

#include <cctype>

namespace kora::shell {

HotKey ParseHotKey(const std::string& text) {
    HotKey key;
    std::string rest = text;
    if (text.rfind("SHIFT", 0) == 0) {
        key.Shift = 1;
        // Skips the word and the joining character: "SHIFT+F5" leaves "F5", which gives key code
        // 116 with Shift 1.
        rest = text.size() > 6 ? text.substr(6) : std::string();
    } else if (text.rfind("CTRL", 0) == 0) {
        key.Shift = 2;
        rest = text.size() > 5 ? text.substr(5) : std::string();
    } else if (text.rfind("ALT", 0) == 0) {
        key.Shift = 4;
        rest = text.size() > 4 ? text.substr(4) : std::string();
    }
    if (rest.size() >= 2 && rest[0] == 'F') {
        bool digits = true;
        for (std::size_t i = 1; i < rest.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(rest[i]))) digits = false;
        // A long run of digits is no function key; it must not overflow.
        if (digits && rest.size() <= 4) key.KeyCode = 111 + std::stoi(rest.substr(1));
    }
    return key;
}

std::string MenuItem::Indexes(int i) const {
    return i >= 0 && i < static_cast<int>(m_indexes.size()) ? m_indexes[i] : std::string();
}

// Both lists end at slot i afterwards, so several slots are filled in rising order. The name
// starts as the index text, and SetIndexNames can replace it later.
void MenuItem::SetIndexes(int i, const std::string& text) {
    if (i < 0) return;
    m_indexes.resize(i + 1);
    m_indexNames.resize(i + 1);
    m_indexes[i] = text;
    m_indexNames[i] = text;
}

std::string MenuItem::IndexNames(int i) const {
    return i >= 0 && i < static_cast<int>(m_indexNames.size()) ? m_indexNames[i] : std::string();
}

void MenuItem::SetIndexNames(int i, const std::string& text) {
    // A name needs an index: an empty or absent slot ignores it.
    if (Indexes(i).empty()) return;
    m_indexNames.resize(i + 1);
    m_indexNames[i] = text;
}

} // namespace kora::shell
