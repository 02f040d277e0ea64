#pragma once
// What a button of the owner-drawn bars is made of: its description
// (kdbCommand) with texts per language (kdbString) and fonts to try (kdbFont).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kora::shell {

struct kdbString {
    std::string Text;
    std::string Language;
    int Version = 0;
    static constexpr int CurrVersion = 256;
};

struct kdbFont {
    bool Bold = false;
    std::int32_t ForeColor = 0;
    bool Italic = false;
    std::string Name;
    float Size = 0;
    bool Strikethru = false;
    bool Underline = false;
    int Version = 0;
    static constexpr int CurrVersion = 256;
};

// Button styles of a command.
inline constexpr int StyleToggle = 1;
inline constexpr int StyleSeparator = 3;
inline constexpr int StyleGap = 4;

struct kdbCommand {
    std::string ID;
    std::string Name;
    std::string Desc;
    std::string Code;
    std::string Action;
    std::string Argument;
    std::vector<kdbString> Caption;
    bool Enabled = true;
    int KbCode = 0;
    bool KbEnabled = false;
    bool KbPress = false;
    int KbShift = 0;
    std::vector<kdbFont> Fonts;
    int Style = 0;
    std::vector<kdbString> ToolTips;
    bool Visible = true;
    int Version = 0;
    static constexpr int CurrVersion = 258;
};

// The text of the first string of the given language, "" when none.
std::string MessageSelect(const std::vector<kdbString>& texts, const std::string& language);

} // namespace kora::shell
