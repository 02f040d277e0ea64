#pragma once
// Holdings records as text: the holdings tag buffer filled from a holdings
// mask, the holdings buffer line (quoted, comma-separated), the loan
// holdings line (TAB-separated), the display line and the display text
// under a card, and the 10-character record identifier.

#include "data/definition/MaskField.h"

#include <string>

namespace kora {

// `MakeBid` (Unk, Prefix): Prefix, zeros and Unk, 10 characters; error 5
// when the two are longer together.
std::string MakeBid(const std::string& unk, const std::string& prefix);

// The holdings tag buffer: tags 0 to the highest, one occurrence each here.
void ResetPosseTags(int highest);
void SetPosseTag(int tag, const std::string& value, int occurrence = 1);
// `GetPosseTag`: true on failure (no such tag or occurrence); 32000 is tag 0.
bool GetPosseTag(int tag, std::string& value, int occurrence = 1);
int PosseTagCount();

// `LoadTagsByFieldTag` / `LoadTagsByQPTag` (Fields, UseDisplay): true on a
// failure they have shown.
bool LoadTagsByFieldTag(MaskCollection& fields, bool useDisplay);
bool LoadTagsByQPTag(MaskCollection& fields, bool useDisplay);

// `DoGestBuffer` (Fields, Line, RecordId, UseQPTag, LibraryFilter): true on failure.
bool DoGestBuffer(MaskCollection& fields, std::string& line, const std::string& recordId,
                  bool useQPTag = false, const std::string& libraryFilter = {});
// `GestBufferToLines` (Buffer): the loan holdings lines.
std::string GestBufferToLines(const std::string& buffer);
// `PosseLine`: the display holdings line of the holdings tag buffer.
std::string PosseLine();
// `FormatPosseText` (Text): display lines (each ending in character 255)
// to the display text, grouped by library.
void FormatPosseText(std::string& text);

} // namespace kora
