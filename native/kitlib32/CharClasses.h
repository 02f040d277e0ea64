#pragma once
// Character classes of the Windows-1252 code page and its conversion to the
// OEM code page 850, as the character tests need them.

namespace kitlib {

bool AnsiIsAlpha(unsigned char c);
bool AnsiIsUpper(unsigned char c);
bool AnsiIsLower(unsigned char c);

// The OEM (850) form of a 1252 character. Characters 850 lacks take a
// look-alike ASCII character where there is one, else "?".
unsigned char AnsiToOem(unsigned char c);

} // namespace kitlib
