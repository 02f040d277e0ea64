/*
 * Gives menu items their default font and removes entries from their option stack.
 */
#include "shell/CommandItem.h"

#include <algorithm>

namespace kora::shell {

float ScaledMenuFontSize() {
    return 8.0f;
}

CommandItem::CommandItem() {
    Font.Name = "Arial";
    Font.Size = ScaledMenuFontSize();
}

void CommandItem::DelStack(int index) {
    auto it = std::find(m_stack.begin(), m_stack.end(), index);
    if (it != m_stack.end()) m_stack.erase(it);
    // GetStack calls back(), which needs a non-empty vector, so a 0 is put back.
    if (m_stack.empty()) m_stack.push_back(0);
}

} // namespace kora::shell
