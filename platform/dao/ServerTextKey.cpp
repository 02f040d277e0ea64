#include "platform/dao/ServerTextKey.h"

#include <cstdio>

#include "platform/vb/Ansi.h"
#include "platform/win/CollationOrder.h"

namespace dao::pg {

namespace {

// Code point standing for a weight: the weight's own value, so that UTF-8
// bytes order as the weights do; plain letters' accent weight 0 becomes 1
// (the server's texts hold no zero).
char32_t WeightPoint(std::uint32_t weight) {
    return weight == 0 ? 1 : weight;
}

void AppendEscaped(std::string& out, char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\+%06X", static_cast<unsigned>(cp));
    out += buffer;
}

} // namespace

std::string TextKeyFunction(const std::string& schema) {
    // translate() looks each letter up along the list: the letters of
    // ordinary text come first, so most lookups end within a few steps.
    const std::string letters = "etaoinsrlcdumphgbfvzqkyjxw";
    std::string order = " " + letters;
    for (char c : letters)
        order += static_cast<char>(c - 'a' + 'A');
    order += "0123456789.,'-";
    for (int c = 1; c < 256; ++c)
        if (order.find(static_cast<char>(c)) == std::string::npos) order += static_cast<char>(c);
    std::string from, primary, accent;
    for (char letter : order) {
        const auto c = static_cast<unsigned char>(letter);
        const auto weight = win::CollationWeightOf(c);
        AppendEscaped(from, vb::AnsiToCodePoint(c));
        AppendEscaped(primary, WeightPoint(weight.primary));
        AppendEscaped(accent, WeightPoint(weight.secondary));
    }
    std::string quoted = "\"";
    for (char c : schema) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return "CREATE OR REPLACE FUNCTION " + quoted +
           ".jet_key(text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $k$ "
           "SELECT convert_to(translate($1, U&'" +
           from + "' UESCAPE '\\', U&'" + primary +
           "' UESCAPE '\\'), 'UTF8') || '\\x00'::bytea || convert_to(translate($1, U&'" + from +
           "' UESCAPE '\\', U&'" + accent + "' UESCAPE '\\'), 'UTF8') $k$";
}

std::string TextKey(const std::string& ansi) {
    std::string primary, accent;
    for (unsigned char c : ansi) {
        const auto weight = win::CollationWeightOf(c);
        vb::AppendUtf8(primary, WeightPoint(weight.primary));
        vb::AppendUtf8(accent, WeightPoint(weight.secondary));
    }
    return primary + std::string(1, '\0') + accent;
}

} // namespace dao::pg
