/*
 * Reads, cuts and interprets the switches inside a definition text. An "=" in the requested name
 * decides whether a flag or a value is meant, and the search ignores case. Reading and removing
 * both work at the first occurrence of the name and take "//" as part of a value, so the cut of a
 * value switch covers just what was read. Nothing is kept between calls.
 */
#include "data/definition/SwitchStrings.h"

#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// End of a switch value that starts at from: the next single "/", a "//"
// counting as part of the value.
std::size_t ValueEnd(std::string_view text, std::size_t from) {
    // In "/SEP=a//b/X" a start at 5 passes the double slash and stops at 9.
    std::size_t i = from;
    while (i < text.size()) {
        if (text[i] == '/') {
            if (i + 1 < text.size() && text[i + 1] == '/') {
                i += 2;
                continue;
            }
            break;
        }
        ++i;
    }
    return i;
}

bool IsValueSwitch(std::string_view name) {
    return name.find('=') != std::string_view::npos;
}

} // namespace

SwitchValue GetSwitch(std::string_view text, std::string_view name) {
    SwitchValue result;
    const std::string upper = vb::UCase(text);
    const std::size_t pos = upper.find(vb::UCase(name));
    if (pos == std::string::npos) return result;

    if (!IsValueSwitch(name)) {
        std::size_t begin = pos;
        // The whole segment up to the next slash must equal the name, so a longer switch that
        // begins alike gives no flag.
        if (begin < upper.size() && upper[begin] == '/') ++begin;
        std::size_t end = upper.find('/', begin);
        if (end == std::string::npos) end = upper.size();
        std::string_view bare = name;
        if (!bare.empty() && bare.front() == '/') bare.remove_prefix(1);
        result.Flag =
            vb::Trim(std::string_view(upper).substr(begin, end - begin)) == vb::UCase(bare);
        return result;
    }

    std::string value;
    std::size_t i = pos + name.size();
    while (i < text.size()) {
        if (text[i] == '/') {
            if (i + 1 < text.size() && text[i + 1] == '/') {
                value += '/';
                i += 2;
                continue;
            }
            break;
        }
        value += text[i++];
    }
    // Only outer blanks go: "/SEP= a//b /X" gives "a/b", while a value of blanks alone counts as
    // absent.
    result.Text = vb::Trim(value);
    result.Flag = !result.Text.empty();
    return result;
}

SwitchValue DatabaseOption(std::string_view general, std::string_view name) {
    std::string text = vb::UCase(general);
    if (text.empty() || text.front() != '/') text.insert(text.begin(), '/');
    std::string switchName(name);
    if (switchName.empty() || switchName.front() != '/') switchName.insert(switchName.begin(), '/');
    return GetSwitch(text, switchName);
}

SwitchValue GetSwitch(std::string& text, std::string_view name, bool remove) {
    SwitchValue result = GetSwitch(std::string_view(text), name);
    if (remove) RemoveSwitch(text, name);
    return result;
}

void RemoveSwitch(std::string& text, std::string_view name) {
    const std::size_t pos = vb::UCase(text).find(vb::UCase(name));
    if (pos == std::string::npos) return;
    std::size_t end = pos + name.size();
    if (IsValueSwitch(name)) end = ValueEnd(text, end);
    text.erase(pos, end - pos);
}

std::string SwitchSeparator(std::string_view text, std::string_view name,
                            const std::string& defaultSeparator) {
    const std::string value = GetSwitch(text, name).Text;
    if (value.empty()) return defaultSeparator;
    if (!vb::UCase(value).starts_with("CHR(")) return value;
    // Val stops at the bracket, so "CHR(59)" gives 59 and thus ";". A blank as separator has to be
    // written "CHR(32)", because a plain one is trimmed away and yields the default.
    const double code = vb::Val(std::string_view(value).substr(4));
    if (code < 0 || code > 255) vb::Raise(5, "SwitchSeparator");
    return vb::Chr(vb::CLng(vb::Variant(code)));
}

} // namespace kora
