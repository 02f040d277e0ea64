#include "platform/forms/TextLines.h"

#include "platform/forms/Font.h"

namespace forms {

// Windows texts end lines with CR LF; Qt's with LF.
QString ToQtLines(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        s += text[i];
    }
    return ToQString(s);
}

std::string FromQtLines(const QString& text) {
    std::string s = FromQString(text);
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace forms
