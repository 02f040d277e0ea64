#pragma once
// Code pages at the edges: the program's texts are Windows-1252, files and
// terminals of the old DOS programs use the OEM code page 850 (DBF files
// also 437). The one home of these tables in the system.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vb/Ansi.h"

namespace win {

// 1252 <-> UTF-8, the runtime's own conversion.
inline std::string AnsiToUtf8(std::string_view ansi) {
    return vb::AnsiToUtf8(ansi);
}
inline std::string Utf8ToAnsi(std::string_view utf8) {
    return vb::Utf8ToAnsi(utf8);
}

// One byte from 1252 to 850 and back. The two are inverse bijections on 0..255.
unsigned char AnsiByteToOem(unsigned char ansi);
unsigned char OemByteToAnsi(unsigned char oem);

// Whole texts, same length; an embedded NUL is converted like any byte.
std::string CharToOem(std::string_view ansi);
std::string OemToChar(std::string_view oem);

// Buffer forms: NUL-terminated source into the destination (which may be the
// source itself), NUL included; and fixed-length forms of `length` bytes.
bool CharToOem(const char* source, char* destination);
bool OemToChar(const char* source, char* destination);
bool CharToOemBuff(const char* source, char* destination, std::uint32_t length);
bool OemToCharBuff(const char* source, char* destination, std::uint32_t length);

// Code points of the bytes 0x80..0xFF of an OEM page (437, 850); nullptr
// for any other page.
const char32_t* OemHighHalf(int codePage);

// Whether texts of this code page can be read and written here (437, 850, 1252).
bool HasCodePage(int codePage);

// Texts of a file in code page 437, 850 or 1252 to UTF-8 and back; a
// character the page lacks becomes '?'. Any other page is taken as 1252:
// ask HasCodePage first.
std::string CodePageToUtf8(std::string_view bytes, int codePage);
std::string Utf8ToCodePage(std::string_view utf8, int codePage);

} // namespace win
