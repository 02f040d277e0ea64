/*
 * Supplies the Jet SQL translator with name comparison, word tables, SQLite literal writers and
 * the numbering of parameters. Names are matched through the collation, whereas the word sets and
 * the type table are matched on exact upper-case text. The only state that changes is the list
 * each ParameterList holds.
 */
#include "platform/dao/sql/JetSyntax.h"

#include <charconv>

#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

namespace dao::sql::detail {

bool Same(std::string_view a, std::string_view b) {
    return CompareAnsi(a, b) == 0;
}

std::string Upper(std::string_view s) {
    return vb::UCase(s);
}

// Lookup in the set is exact, so a word must go through Upper first: "select" is not found,
// "SELECT" is.
const std::set<std::string> kReserved = {
    "SELECT",    "FROM",   "WHERE",  "GROUP",    "BY",          "HAVING", "ORDER", "AS",
    "INTO",      "IN",     "INNER",  "LEFT",     "RIGHT",       "OUTER",  "JOIN",  "ON",
    "AND",       "OR",     "NOT",    "XOR",      "EQV",         "IMP",    "IS",    "BETWEEN",
    "LIKE",      "MOD",    "UNION",  "DISTINCT", "DISTINCTROW", "TOP",    "SET",   "VALUES",
    "DELETE",    "UPDATE", "INSERT", "ASC",      "DESC",        "EXISTS", "WITH",  "PARAMETERS",
    "TRANSFORM", "PIVOT",  "ALL",    "ANY",      "SOME",        "FULL"};

const std::set<std::string> kAggregates = {"COUNT", "SUM",   "AVG",    "MIN", "MAX", "FIRST",
                                           "LAST",  "STDEV", "STDEVP", "VAR", "VARP"};

int ParameterType(std::string_view word) {
    static const std::pair<const char*, int> kTypes[] = {
        {"BIT", 1},        {"YESNO", 1},    {"BOOLEAN", 1},    {"LOGICAL", 1}, {"BYTE", 2},
        {"SHORT", 3},      {"INTEGER", 3},  {"SMALLINT", 3},   {"LONG", 4},    {"INT", 4},
        {"COUNTER", 4},    {"CURRENCY", 5}, {"MONEY", 5},      {"SINGLE", 6},  {"IEEESINGLE", 6},
        {"REAL", 6},       {"DOUBLE", 7},   {"IEEEDOUBLE", 7}, {"FLOAT", 7},   {"NUMBER", 7},
        {"NUMERIC", 7},    {"DATETIME", 8}, {"DATE", 8},       {"TIME", 8},    {"BINARY", 9},
        {"TEXT", 10},      {"CHAR", 10},    {"VARCHAR", 10},   {"STRING", 10}, {"LONGBINARY", 11},
        {"OLEOBJECT", 11}, {"MEMO", 12},    {"LONGTEXT", 12},  {"VALUE", 0}};
    const std::string upper = Upper(word);
    for (const auto& [name, type] : kTypes)
        if (upper == name) return type;
    // -1 has to stay distinct from 0, which VALUE returns as a type word that declares no
    // particular type.
    return -1;
}

std::string SqlString(std::string_view ansi) {
    std::string out = "'";
    for (char c : vb::AnsiToUtf8(ansi)) {
        // Doubling the quote keeps it inside the literal: L'Aquila becomes 'L''Aquila'. Working
        // bytewise after the conversion is sound, since no multi-byte UTF-8 sequence contains an
        // ASCII byte.
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string NumberSql(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // 5 is written by to_chars as "5"; without ".0" SQLite would take it as an integer, and 5/2
    // would give 2 instead of 2.5. Text with a point or exponent is already real.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Returns the 1-based number used as "?i", so entries must never be reordered or removed once
// numbered. The first spelling is kept.
int ParameterList::Index(const std::string& name, int type) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (Same(items[i].name, name)) {
            // A later type only fills in an undeclared one: after ("Da", 8), a call with ("DA", 0)
            // returns the same number and leaves 8.
            if (type > 0 && items[i].type == 0) items[i].type = type;
            return static_cast<int>(i) + 1;
        }
    }
    items.push_back(Parameter{name, type});
    return static_cast<int>(items.size());
}

} // namespace dao::sql::detail
