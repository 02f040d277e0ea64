#pragma once
// INI text as the Windows profile functions read and rewrite it, on bytes in
// memory: sections and keys compared without regard to case, blanks around
// names and values trimmed, a value in matching quotes ('' or "") loses
// them, ";" starts a comment only at the start of a line, the first section
// of a name and the first key of a name in it win. Lines before the first
// section belong to none. Edits keep every other line, comment, blank line
// and line ending as they were.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win::ini {

// The value of a key: trimmed, quotes removed; a line without "=" is a key
// with an empty value. Nothing when the section or key is absent.
std::optional<std::string> FindValue(std::string_view text, std::string_view section,
                                     std::string_view key);

// Every section header, in file order.
std::vector<std::string> SectionNames(std::string_view text);

// The key names of the first section of that name, in file order.
std::vector<std::string> KeyNames(std::string_view text, std::string_view section);

// The entries of that section as "key=value" (value trimmed, quotes kept),
// a line without "=" as its trimmed text.
std::vector<std::string> SectionLines(std::string_view text, std::string_view section);

bool HasSection(std::string_view text, std::string_view section);

// Names a write may use: no line breaks, a section without "]", a key
// neither empty nor holding "=" nor starting with "[" or ";"; a value
// without line breaks. Anything else would change other lines of the file.
bool ValidSectionName(std::string_view section);
bool ValidKeyName(std::string_view key);
bool ValidValue(std::string_view value);

// Sets the first key of that name in the first section of that name (the
// key keeps its spelling in the file); a new key goes after the section's
// last entry, a new section at the end of the text. "key=" for an empty value.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// Removes every line of that key in the first section of that name.
std::string DeleteKey(std::string_view text, std::string_view section, std::string_view key);

// Removes every section of that name: its header and all lines up to the
// next header.
std::string DeleteSection(std::string_view text, std::string_view section);

} // namespace win::ini
