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

std::string TextKeyBody() {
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
    // The text's UTF-8 bytes through decode(..., 'escape') with its
    // backslashes doubled: convert_to() is only stable, and a function
    // whose body is not immutable throughout is never inlined, so each
    // call site of every statement would plan the body again.
    auto bytes = [&](const std::string& to) {
        return "decode(replace(translate($1, U&'" + from + "' UESCAPE '\\', U&'" + to +
               "' UESCAPE '\\'), '\\', '\\\\'), 'escape')";
    };
    // translate() walks its list for every letter, a few microseconds a
    // text: the texts of the ASCII letters whose primary weight is the
    // letter in lower case and that carry no accent take a shorter way.
    std::string plain;
    for (int c = 1; c < 128; ++c) {
        const auto weight = win::CollationWeightOf(static_cast<unsigned char>(c));
        const int lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        if (weight.secondary != 0 || weight.primary != static_cast<std::uint32_t>(lower)) continue;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
        plain += buffer;
    }
    return " SELECT CASE WHEN $1 COLLATE \"C\" ~ '^[" + plain +
           "]*$' THEN decode(replace(lower($1 COLLATE \"C\"), '\\', '\\\\'), 'escape') || "
           "'\\x00'::bytea || decode(repeat('\\001', length($1)), 'escape') ELSE " +
           bytes(primary) + " || '\\x00'::bytea || " + bytes(accent) + " END ";
}

std::string TextKeyFunction(const std::string& schema) {
    std::string quoted = "\"";
    for (char c : schema) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    // Not STRICT: the server inlines no CASE into a strict function (a Null
    // gives Null all the same).
    return "CREATE OR REPLACE FUNCTION " + quoted +
           ".jet_key(text) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $k$" +
           TextKeyBody() + "$k$";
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
