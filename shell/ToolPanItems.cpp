#include "shell/ToolPanItems.h"

namespace kora::shell {

std::string MessageSelect(const std::vector<kdbString>& texts, const std::string& language) {
    for (const kdbString& s : texts)
        if (s.Language == language) return s.Text;
    return {};
}

} // namespace kora::shell
