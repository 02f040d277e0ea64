#pragma once
// The record tag buffer: one record in the tag layout, tags numbered from 1
// (tag 0 addressed as 32000), each a list of text occurrences from 1. The
// ISBD composition fills it; the card layout and the dumps read it.

#include <cstdint>
#include <string>

namespace kora {

// Tags 1 to 98, all empty.
void ResetTagBuffer();
// `SetTag` (Tag, Value, Occurrence): occurrence 0 appends (an empty value is
// then not stored); tag 0 is ignored, 32000 is tag 0; the buffer grows.
void SetTag(int tag, const std::string& value, int occurrence = 1);
// `GetTag` (Tag, Text, Occurrence): the occurrence trimmed; a missing one
// gives "" and sets occurrence to 0. Placeholders read empty ("S.D." in 3,
// "S.L." in 111, "S.N."/"S.E." in 112); a qualifier tag (18, 20, 22, 66, 70,
// 74) reads empty when its responsibility is empty, else "1" (18) or "2"
// when it was stored empty.
void GetTag(int tag, std::string& text, int& occurrence);
std::string GetTag(int tag, int occurrence = 1);
// The stored text as it is (untrimmed, no reading rules).
std::string StoredTag(int tag, int occurrence = 1);
// Occurrences of a tag, and the highest tag number.
int TagOccurrences(int tag);
int TagCount();

} // namespace kora
