#pragma once
// The runtime's string functions on Windows-1252 bytes. Positions are 1-based
// as in the runtime; an invalid start or length raises 5.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

inline constexpr int vbBinaryCompare = 0;
inline constexpr int vbTextCompare = 1;

inline const std::string vbCr = "\r";
inline const std::string vbLf = "\n";
inline const std::string vbCrLf = "\r\n";
inline const std::string vbNewLine = "\r\n";
inline const std::string vbTab = "\t";
inline const std::string vbNullChar = std::string(1, '\0');

// Upper and lower case of one 1252 byte (accented letters included; the
// letters without a partner in the other case stay as they are).
unsigned char UpperChar(unsigned char c);
unsigned char LowerChar(unsigned char c);
// True for the 1252 letters of either case.
bool IsLetterChar(unsigned char c);

std::int32_t Len(std::string_view s);
std::string Left(std::string_view s, std::int32_t length);
std::string Right(std::string_view s, std::int32_t length);
// Mid(s, start) and Mid(s, start, length); start below 1 or length below 0 raise 5.
std::string Mid(std::string_view s, std::int32_t start);
std::string Mid(std::string_view s, std::int32_t start, std::int32_t length);
// The Mid statement: overwrites in place, never changing the length of target.
void MidAssign(std::string& target, std::int32_t start, std::string_view replacement,
               std::int32_t length = -1);

// InStr: position of find in s from start (1-based), 0 when absent; an empty
// find gives start (0 when start is past the end).
std::int32_t InStr(std::string_view s, std::string_view find);
std::int32_t InStr(std::int32_t start, std::string_view s, std::string_view find,
                   int compare = vbBinaryCompare);
// InStrRev: last position of find ending at or before start (-1 means the end).
std::int32_t InStrRev(std::string_view s, std::string_view find, std::int32_t start = -1,
                      int compare = vbBinaryCompare);

// Replace: the text from start onwards (the part before start is dropped, as
// the runtime does), with at most count replacements (-1 all).
std::string Replace(std::string_view expression, std::string_view find,
                    std::string_view replacement, std::int32_t start = 1, std::int32_t count = -1,
                    int compare = vbBinaryCompare);

// Split: an empty expression gives no elements; an empty delimiter gives the
// whole expression; limit -1 means no limit.
std::vector<std::string> Split(std::string_view expression, std::string_view delimiter = " ",
                               std::int32_t limit = -1, int compare = vbBinaryCompare);
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter = " ");

// Trim, LTrim and RTrim remove blanks (character 32) only, as the runtime does.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);

std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

// StrComp: -1, 0 or 1. Text compare folds case with the 1252 table.
int StrComp(std::string_view a, std::string_view b, int compare = vbBinaryCompare);
// Equality ignoring case (text compare).
bool SameText(std::string_view a, std::string_view b);

std::string Space(std::int32_t count);
// String(count, character); count below 0 raises 5, an empty text raises 5.
std::string String(std::int32_t count, unsigned char character);
std::string String(std::int32_t count, std::string_view character);
// Chr: one byte for 0..255, else 5.
std::string Chr(std::int32_t code);
// Asc: the first byte; an empty text raises 5.
std::int32_t Asc(std::string_view s);
std::string StrReverse(std::string_view s);

// LSet and RSet into a field of the given width: padded with blanks or cut.
std::string LSet(std::string_view s, std::int32_t width);
std::string RSet(std::string_view s, std::int32_t width);

// The Like operator (binary compare): ? * # [list] [!list] [a-z].
bool Like(std::string_view s, std::string_view pattern, int compare = vbBinaryCompare);

} // namespace vb
