#pragma once
// Texts inside the program are Windows-1252 bytes. Source files are UTF-8,
// so a literal with accented letters goes through Ansi() before use:
//     vb::Ansi("Applicazione già in esecuzione")
// Conversions to and from UTF-8 happen at the edges (Qt, SQLite, files).

#include <string>
#include <string_view>

namespace vb {

// UTF-8 to Windows-1252. A code point that 1252 lacks becomes '?'; invalid
// UTF-8 bytes are taken as 1252 bytes themselves, so nothing is lost.
std::string Utf8ToAnsi(std::string_view utf8);

// Windows-1252 to UTF-8. Every byte maps: the five bytes 1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the same code point.
std::string AnsiToUtf8(std::string_view ansi);

// Unicode code point of one 1252 byte.
char32_t AnsiToCodePoint(unsigned char byte);

// 1252 byte for a code point, or -1 when 1252 has none.
int CodePointToAnsi(char32_t cp);

// Appends one code point to a UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);

// A UTF-8 source literal as program text.
inline std::string Ansi(std::string_view utf8Literal) {
    return Utf8ToAnsi(utf8Literal);
}

} // namespace vb
