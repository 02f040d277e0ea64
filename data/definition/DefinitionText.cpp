// Line preparation of definition texts.

#include "data/definition/DefinitionText.h"

#include "common/ErrorConvention.h"
#include "data/definition/KeyedCollections.h"
#include "platform/vb/Collection.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <fstream>
#include <sstream>

namespace kora {

DefinitionLines::DefinitionLines(std::string text) : m_text(std::move(text)) {}

namespace {

// 1,048,576 characters, tested after each macro's replacement.
constexpr std::size_t kMaxLineLength = 1 << 20;

// A leading blank gives an empty first word: " BEGIN X" becomes "", "BEGIN", "X", so an indented
// BEGIN does not open a section. Runs of blanks count as one.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    if (!text.empty() && text[0] == ' ') words.emplace_back();
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size()) break;
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        words.push_back(text.substr(start, i - start));
    }
    return words;
}

} // namespace

bool DefinitionLines::Next(DefinitionLine& line, bool insideMacros) {
    while (m_pos < m_text.size()) {
        std::size_t end = m_text.find('\n', m_pos);
        std::string raw =
            m_text.substr(m_pos, end == std::string::npos ? std::string::npos : end - m_pos);
        // Without a final LF the position goes to the end of the text, so the next call returns
        // false.
        m_pos = end == std::string::npos ? m_text.size() : end + 1;
        ++m_lineNumber;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // The comment test looks at the line as read, before the TABs go.
        if (!raw.empty() && raw[0] == '\'') continue;
        std::string text;
        text.reserve(raw.size());
        for (char c : raw)
            if (c != '\t') text += c;
        if (text.empty()) continue;
        if (!insideMacros && !m_macroLines.empty()) {
            if (!m_macrosBuilt) BuildMacros();
            // Each macro works on the result of those before it, in order of definition. With
            // A=[B] and then B=x, "[A]" becomes "[B]" and then "x"; defined the other way round,
            // "[B]" would stay.
            for (const auto& [name, value] : m_macros) {
                text = vb::Replace(text, "[" + name + "]", value);
                // Macros that use each other can double a line at every
                // step; no definition line is ever this long.
                if (text.size() > kMaxLineLength)
                    vb::Raise(ErrGeneral, "DefinitionLines", "Riga troppo lunga");
            }
        }
        // Split after expansion, so a macro can supply a section keyword or a name.
        std::vector<std::string> words = Words(text);
        line.Text = text;
        line.First = words.size() > 0 ? words[0] : std::string();
        line.Second = words.size() > 1 ? words[1] : std::string();
        line.Third = words.size() > 2 ? words[2] : std::string();
        line.Number = m_lineNumber;
        return true;
    }
    return false;
}

void DefinitionLines::AddMacroLine(const std::string& line) {
    m_macroLines.push_back(line);
    // Forces a rebuild at the next line to be expanded.
    m_macrosBuilt = false;
}

void DefinitionLines::BuildMacros() {
    m_macros.clear();
    vb::BasicCollection<std::string> names;
    for (const std::string& line : m_macroLines) {
        // Split at the first "=": "A=b=c" gives the value "b=c", and a line without "=" is a name
        // with an empty value. Names are not trimmed.
        std::size_t eq = line.find('=');
        std::string name = line.substr(0, eq);
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        // Adjacent lines of one name are joined: "A=x" and "A=y" give "xy".
        if (!m_macros.empty() && m_macros.back().first == name) {
            m_macros.back().second += value;
            continue;
        }
        Collection_Add(names, name, name);
        m_macros.emplace_back(name, value);
    }
    m_macrosBuilt = true;
}

std::string ReadDefinitionFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // 53 and, below, 57 are the Visual Basic run-time numbers for a file not found and a device
    // I/O error.
    if (!in) vb::Raise(53, "Open", path);
    std::ostringstream text;
    // An empty file sets the fail bit on text, not on in, so the result is an empty string and no
    // error.
    text << in.rdbuf();
    if (in.bad()) vb::Raise(57, "Input", path);
    return text.str();
}

bool IsSectionKeyword(const std::string& w) {
    static const char* keywords[] = {
        "TABLE",          "QUERYDEF",  "FIELDS",       "INDEXES",    "MASKPROPERTIES",
        "LISTPROPERTIES", "ADDRECORD", "LINKEDTABLES", "JOINTABLES", "GENERAL",
        "ISBD",           "MACROS",    "QUERY",        "LISTS"};
    // Exact comparison: the caller must pass the word in upper case.
    for (const char* k : keywords)
        if (w == k) return true;
    return false;
}

} // namespace kora
