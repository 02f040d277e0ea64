#pragma once
// The line preparation shared by the readers of definition texts and of
// extended configurations: comments, TABs, macros and the words of a line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kora {

struct DefinitionLine {
    std::string Text;   // prepared: TABs removed, macros expanded
    std::string First;  // first word; "" when the line begins with a blank
    std::string Second; // section keyword of a BEGIN or END line
    std::string Third;  // object name of a BEGIN line
    int Number = 0;     // 1-based line number in the file
};

class DefinitionLines {
public:
    // The whole text, lines ended by CR LF (a bare LF is accepted too).
    explicit DefinitionLines(std::string text);

    // The next meaningful line; false at the end. insideMacros: the MACROS
    // section is open, so its lines are not expanded.
    bool Next(DefinitionLine& line, bool insideMacros);
    // A content line of the MACROS section.
    void AddMacroLine(const std::string& line);
    // The number of the line read last.
    int LineNumber() const { return m_lineNumber; }
    // The macros in order of definition, once built.
    const std::vector<std::pair<std::string, std::string>>& Macros() const { return m_macros; }

private:
    void BuildMacros();

    std::string m_text;
    std::size_t m_pos = 0;
    int m_lineNumber = 0;
    std::vector<std::string> m_macroLines;
    bool m_macrosBuilt = false;
    std::vector<std::pair<std::string, std::string>> m_macros;
};

// Reads a whole file as bytes; the system's error when it cannot be read.
std::string ReadDefinitionFile(const std::string& path);

// The section keywords the readers know.
bool IsSectionKeyword(const std::string& upperWord);

} // namespace kora
