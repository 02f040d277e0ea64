#pragma once
// Sort keys and display forms of masked texts ("\display\sort\" groups).
// SortKey goes through keyfmt32's Key_Sort; KeySort builds its keys itself
// with flags of its own meaning. Keys of the two are never compared.

#include <cstdint>
#include <string>

namespace kora {

// Key flag bits.
namespace keyflag {
inline constexpr int Case1 = 0x01;         // SortKey: lower case; KeySort: upper case
inline constexpr int Case2 = 0x02;         // SortKey: upper case; KeySort: lower case
inline constexpr int Translate = 0x04;     // translate, then right-align numbers
inline constexpr int NoBlanks = 0x08;      // KeySort only
inline constexpr int LeadingDigits = 0x10; // KeySort only
inline constexpr int MaskSort = 0x20;
inline constexpr int NoPad = 0x40; // SortKey only, with Translate
inline constexpr int FirstNumber = 0x80;
} // namespace keyflag

// `SortKey` (text, flags, table): rewrites text into its key through the library.
void SortKey(std::string& text, std::int16_t& flags, std::string& table);
// `KeySort` (text, flags, table): rewrites text into its key without the library.
void KeySort(std::string& text, std::int16_t& flags, std::string& table);
// `DisplayMasked` (text): the display form through the library.
void DisplayMasked(std::string& text);
std::string MaskDisplayText(const std::string& text);
void MaskSortText(std::string& text);
// `TranslateChars` (text, table): each character replaced by the table's
// character at its code; a 0 drops it. A table too short raises 5.
void TranslateChars(std::string& text, const std::string& table);
// 1-based position of the first digit at or after start; 0 when none.
int FirstDigitPos(std::int16_t& start, const std::string& text);
void ReplaceAllText(std::string& text, const std::string& find, const std::string& replacement);
int CompareText(const std::string& a, const std::string& b);

} // namespace kora
