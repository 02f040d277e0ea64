#pragma once
// The record tag buffer and the holdings tag buffer: one record in the legacy
// tag layout each, process-wide, replaced by every load. Slots 0 to the top
// slot hold lists of text occurrences numbered from 1; slot 0 is addressed
// with the tag number 32000. The ISBD composition fills the record buffer;
// the card layout, the archive readers and the dumps read it.
//
// Two families of accessors share the one buffer: tags given as text (the
// archive and dump code, which never fail and answer 0) and tags given as
// numbers (the composition and the card, with the reading rules below).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kora {

// Trailer of a record read from an archive.
struct DbrTrailer {
    std::int32_t Father = 0;
    std::int16_t ChildCount = 0;
    std::int32_t FirstChild = 0;
    std::int32_t Reserved = 0;
    std::int32_t NextSibling = 0;
};

class TagBuffer {
public:
    // Empties the buffer to slots 0 to top, none with occurrences.
    void Reset(int top);
    int Top() const { return static_cast<int>(m_slots.size()) - 1; }
    // Slot contents as stored (no special tags); nullptr beyond the top or
    // for a slot without a list.
    const std::vector<std::string>* Slot(int slot) const;
    std::vector<std::optional<std::vector<std::string>>>& Slots() { return m_slots; }

private:
    std::vector<std::optional<std::vector<std::string>>> m_slots;
};

TagBuffer& RecordTags();
TagBuffer& PosseTags();
DbrTrailer& RecordTrailer();

// A tag given as a text: its leading number, rounded to 16 bits; 0 when it
// has none or does not fit.
std::int16_t TagNumber(const std::string& tag);

std::int16_t GetTag(const std::string& tag, std::string& text, int& occ);
std::int16_t GetTag(const std::string& tag, std::string& text);
std::int16_t SetTag(const std::string& tag, const std::string& newText, int& occ);
std::int16_t SetTag(const std::string& tag, const std::string& newText);
std::int16_t GetPosseTag(const std::string& tag, std::string& text, int& occ);
std::int16_t GetPosseTag(const std::string& tag, std::string& text);
std::int16_t SetPosseTag(const std::string& tag, const std::string& newText, int& occ);
std::int16_t SetPosseTag(const std::string& tag, const std::string& newText);
std::int16_t TagOccurrences(const std::string& tag);

// Numeric conveniences for the code of this system.
inline std::string TagText(int tag) {
    return std::to_string(tag);
}
std::string GetTagText(int tag, int occ = 1);
std::string GetPosseTagText(int tag, int occ = 1);

// ---- Numeric tags ------------------------------------------------------------

// Slots 0 to 98, all empty.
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
