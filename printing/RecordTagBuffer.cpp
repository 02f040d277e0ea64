/*
 * Holds record values in slots numbered by tag, each slot an optional list of occurrences counted
 * from 1. Two process-wide buffers share the slot code: one for the record, one for the Posse
 * functions. Text tags are first turned into numbers, while the numeric functions take them
 * directly. Record reads trim, blank out placeholders and derive qualifiers from their main tag;
 * Posse reads return the stored text. The reads that take the occurrence by reference set it to 0
 * to report a missing one.
 */
#include "printing/RecordTagBuffer.h"

#include <algorithm>
#include <cmath>

#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Tag 0 means "no tag", so slot 0 is reached through this number instead.
constexpr int SlotZeroTag = 32000;

int SlotOf(std::int16_t tag) {
    return tag == SlotZeroTag ? 0 : tag;
}

std::size_t Count(const TagBuffer& buffer, int slot) {
    const auto* list = buffer.Slot(slot);
    return list ? list->size() : 0;
}

// The basic read of one occurrence: the value, or an empty text with occ set
// to 0 where the occurrence is missing (beyond the top only when occ > 1).
std::string BasicRead(const TagBuffer& buffer, int slot, int& occ) {
    if (slot < 0 || slot > buffer.Top()) {
        if (occ > 1) occ = 0;
        return {};
    }
    // The negative test comes first, since a negative number cast to size_t would be huge.
    if (occ < 0 || static_cast<std::size_t>(occ) > Count(buffer, slot)) {
        occ = 0;
        return {};
    }
    if (occ == 0) return {};
    return (*buffer.Slot(slot))[static_cast<std::size_t>(occ - 1)];
}

// Slots are added and not removed: slot 120 with a top of 98 makes 121 entries. Growing can move
// the slots, so callers take their reference to a slot afterwards.
void Grow(TagBuffer& buffer, int slot) {
    if (slot > buffer.Top()) buffer.Slots().resize(static_cast<std::size_t>(slot) + 1);
}

// Makes spellings comparable: "[s.d.]" becomes "S.D.".
std::string Placeholder(std::string value) {
    std::string upper = vb::UCase(value);
    upper.erase(
        std::remove_if(upper.begin(), upper.end(), [](char c) { return c == '[' || c == ']'; }),
        upper.end());
    return upper;
}

// Gives the main tag a qualifier depends on, or 0 when the tag is no qualifier.
int MainTagOfQualifier(int tag) {
    switch (tag) {
    case 18:
        return 17;
    case 20:
        return 19;
    case 22:
        return 21;
    case 66:
        return 64;
    case 70:
        return 68;
    case 74:
        return 72;
    default:
        return 0;
    }
}

} // namespace

void TagBuffer::Reset(int top) {
    // Slots run from 0 to top, hence the extra one. A negative top still leaves slot 0.
    m_slots.assign(static_cast<std::size_t>(std::max(top, 0)) + 1, std::nullopt);
}

// Null stands both for a number outside the buffer and for a slot without a list. The pointer
// holds only until the buffer grows or is reset.
const std::vector<std::string>* TagBuffer::Slot(int slot) const {
    if (slot < 0 || slot > Top() || !m_slots[static_cast<std::size_t>(slot)]) return nullptr;
    return &*m_slots[static_cast<std::size_t>(slot)];
}

TagBuffer& RecordTags() {
    static TagBuffer buffer = [] {
        TagBuffer b;
        b.Reset(98);
        return b;
    }();
    return buffer;
}

TagBuffer& PosseTags() {
    static TagBuffer buffer = [] {
        TagBuffer b;
        // Starts with slot 0 alone; SetPosseTag adds slots as they are needed.
        b.Reset(0);
        return b;
    }();
    return buffer;
}

DbrTrailer& RecordTrailer() {
    static DbrTrailer trailer;
    return trailer;
}

std::int16_t TagNumber(const std::string& tag) {
    double value = vb::Val(tag);
    if (!std::isfinite(value)) return 0;
    double rounded = std::nearbyint(value); // half-way values to the even neighbour
    // Out of range gives 0, which callers treat as no tag. Rounding to even makes "2.5" tag 2 and
    // "3.5" tag 4.
    if (rounded < -32768.0 || rounded > 32767.0) return 0;
    return static_cast<std::int16_t>(rounded);
}

std::int16_t GetTag(const std::string& tag, std::string& text, int& occ) {
    int t = TagNumber(tag);
    // Without a valid tag the caller's text stays as it was, unlike in GetPosseTag, which clears
    // it first.
    if (t == 0) {
        if (occ > 1) occ = 0;
        return 0;
    }
    const TagBuffer& buffer = RecordTags();
    // The first read may set occ to 0, but the main tag has to be read with the number asked for.
    int requested = occ;
    std::string value = BasicRead(buffer, SlotOf(static_cast<std::int16_t>(t)), occ);
    if (t == 3 && Placeholder(value) == "S.D.") value.clear();
    if (t == 111 && Placeholder(value) == "S.L.") value.clear();
    if (t == 112 && (Placeholder(value) == "S.N." || Placeholder(value) == "S.E.")) value.clear();
    // A blank main tag blanks its qualifier, even a stored one. With tag 17 filled and 18 blank,
    // tag 18 reads "1"; the other qualifiers read "2". After this occ tells whether the main tag's
    // occurrence exists.
    if (int main = MainTagOfQualifier(t)) {
        std::string qualifier = value;
        occ = requested;
        std::string mainValue = BasicRead(buffer, main, occ);
        if (vb::Trim(mainValue).empty())
            value.clear();
        else if (!vb::Trim(qualifier).empty())
            value = qualifier;
        else
            value.assign(1, t == 18 ? '1' : '2');
    }
    text = vb::Trim(value);
    return 0;
}

std::int16_t GetTag(const std::string& tag, std::string& text) {
    int occ = 1;
    return GetTag(tag, text, occ);
}

std::int16_t SetTag(const std::string& tag, const std::string& newText, int& occ) {
    int t = TagNumber(tag);
    if (t == 0 || t < 0) return 0;
    int slot = SlotOf(static_cast<std::int16_t>(t));
    TagBuffer& buffer = RecordTags();
    Grow(buffer, slot);
    auto& list = buffer.Slots()[static_cast<std::size_t>(slot)];
    std::size_t count = list ? list->size() : 0;
    if (occ < 0) return 0;
    // Occurrence 0 appends and reports the new number: with two values stored, occ becomes 3.
    if (occ == 0) {
        if (newText.empty()) return 0;
        occ = static_cast<int>(count) + 1;
    }
    // Writing past the end fills the gap with empty texts: occurrence 4 on two values adds an
    // empty third. An empty text adds nothing there, but within the list it blanks the value and
    // keeps its place.
    if (static_cast<std::size_t>(occ) > count) {
        if (newText.empty()) return 0;
        if (!list) list.emplace();
        list->resize(static_cast<std::size_t>(occ));
    }
    (*list)[static_cast<std::size_t>(occ - 1)] = newText;
    return 0;
}

std::int16_t SetTag(const std::string& tag, const std::string& newText) {
    int occ = 1;
    return SetTag(tag, newText, occ);
}

std::int16_t GetPosseTag(const std::string& tag, std::string& text, int& occ) {
    text.clear();
    int t = TagNumber(tag);
    if (t == 0) {
        if (occ > 1) occ = 0;
        return 0;
    }
    text = BasicRead(PosseTags(), SlotOf(static_cast<std::int16_t>(t)), occ);
    return 0;
}

std::int16_t GetPosseTag(const std::string& tag, std::string& text) {
    int occ = 1;
    return GetPosseTag(tag, text, occ);
}

std::int16_t SetPosseTag(const std::string& tag, const std::string& newText, int& occ) {
    int t = TagNumber(tag);
    // Differs from SetTag: occurrence 0 is ignored instead of appending, and an empty text does
    // create its occurrence.
    if (t <= 0 || occ <= 0) return 0;
    int slot = SlotOf(static_cast<std::int16_t>(t));
    TagBuffer& buffer = PosseTags();
    Grow(buffer, slot);
    auto& list = buffer.Slots()[static_cast<std::size_t>(slot)];
    if (!list) list.emplace();
    if (static_cast<std::size_t>(occ) > list->size()) list->resize(static_cast<std::size_t>(occ));
    (*list)[static_cast<std::size_t>(occ - 1)] = newText;
    return 0;
}

std::int16_t SetPosseTag(const std::string& tag, const std::string& newText) {
    int occ = 1;
    return SetPosseTag(tag, newText, occ);
}

std::int16_t TagOccurrences(const std::string& tag) {
    int t = TagNumber(tag);
    if (t <= 0 || t > RecordTags().Top()) return 0;
    return static_cast<std::int16_t>(Count(RecordTags(), t));
}

std::string GetTagText(int tag, int occ) {
    std::string text;
    GetTag(TagText(tag), text, occ);
    return text;
}

// The occurrence is a local copy, so the caller cannot tell a missing value from an empty one.
std::string GetPosseTagText(int tag, int occ) {
    std::string text;
    GetPosseTag(TagText(tag), text, occ);
    return text;
}

// ---- Numeric tags ------------------------------------------------------------

namespace {

int NumericSlot(int tag) {
    return tag == SlotZeroTag ? 0 : tag;
}

bool IsPlaceholder(int tag, const std::string& text) {
    const std::string plain = Placeholder(vb::Trim(text));
    return (tag == 3 && plain == "S.D.") || (tag == 111 && plain == "S.L.") ||
           (tag == 112 && (plain == "S.N." || plain == "S.E."));
}

} // namespace

void ResetTagBuffer() {
    RecordTags().Reset(98);
}

void SetTag(int tag, const std::string& value, int occurrence) {
    if (tag <= 0 || occurrence < 0) return;
    const int slot = NumericSlot(tag);
    TagBuffer& buffer = RecordTags();
    // An empty append is turned away before the buffer grows for it.
    if (slot > buffer.Top()) {
        if (occurrence == 0 && value.empty()) return;
        Grow(buffer, slot);
    }
    auto& list = buffer.Slots()[static_cast<std::size_t>(slot)];
    // Appends, but the occurrence is passed by value, so the caller does not learn the new number.
    if (occurrence == 0) {
        if (value.empty()) return;
        if (!list) list.emplace();
        list->push_back(value);
        return;
    }
    const std::size_t count = list ? list->size() : 0;
    if (count < static_cast<std::size_t>(occurrence)) {
        if (value.empty()) return;
        if (!list) list.emplace();
        list->resize(static_cast<std::size_t>(occurrence));
    }
    (*list)[static_cast<std::size_t>(occurrence) - 1] = value;
}

// Returns the text as stored, untrimmed and with its placeholders.
std::string StoredTag(int tag, int occurrence) {
    const auto* list = RecordTags().Slot(NumericSlot(tag));
    if (!list || occurrence < 1 || static_cast<std::size_t>(occurrence) > list->size()) return {};
    return (*list)[static_cast<std::size_t>(occurrence) - 1];
}

void GetTag(int tag, std::string& text, int& occurrence) {
    text.clear();
    if (int base = MainTagOfQualifier(tag)) {
        // The main tag's occurrences count here, not the qualifier's own. A missing one sets
        // occurrence to 0, while one that is there but blank leaves it unchanged and gives empty
        // text.
        if (occurrence < 1 || occurrence > TagOccurrences(base)) {
            occurrence = 0;
            return;
        }
        if (vb::Trim(StoredTag(base, occurrence)).empty()) return;
        text = vb::Trim(StoredTag(tag, occurrence));
        if (text.empty()) text.assign(1, tag == 18 ? '1' : '2');
        return;
    }
    // Also sets 0 for occurrence 1 of a tag above the top, where the text form leaves 1.
    if (occurrence < 1 || occurrence > TagOccurrences(tag)) {
        occurrence = 0;
        return;
    }
    text = vb::Trim(StoredTag(tag, occurrence));
    if (IsPlaceholder(tag, text)) text.clear();
}

std::string GetTag(int tag, int occurrence) {
    std::string text;
    GetTag(tag, text, occurrence);
    return text;
}

int TagOccurrences(int tag) {
    return static_cast<int>(Count(RecordTags(), NumericSlot(tag)));
}

// The highest slot number, not the number of filled tags: 98 right after a reset.
int TagCount() {
    return RecordTags().Top();
}

} // namespace kora
