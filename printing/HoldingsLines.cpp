/*
 * Turns holdings fields into text through one shared, function-static buffer of numbered tags.
 * DoGestBuffer loads that buffer from a mask itself, while PosseLine reads whatever the last load
 * or SetPosseTag left there, so the tags must be filled before it is called. GestBufferToLines and
 * FormatPosseText do not touch the buffer: they take apart, by field position, text in the layouts
 * that DoGestBuffer and PosseLine write. A change of field order on one side must therefore be
 * made on the other side too.
 */
#include "printing/HoldingsLines.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/IsbdComposition.h"

#include <vector>

namespace kora {
namespace {

constexpr char EntryEnd = '\xFF';
constexpr char LeadMark = '\xFE';

// Slot n holds tag n, with occurrence 1 at index 0 of the slot. Slot 0 also answers to the number
// 32000.
std::vector<std::vector<std::string>>& PosseTags() {
    static std::vector<std::vector<std::string>> tags;
    return tags;
}

// Takes digits only, apart from outer blanks: " 12 " gives 12, while "12a" and "3-4" give 0, which
// LoadTags treats as no tag. The upper limit of 31999 keeps a field from claiming 32000, the other
// name of tag 0.
int TagOf(const std::string& text) {
    if (text.empty()) return 0;
    for (unsigned char c : vb::Trim(text))
        if (!std::isdigit(c)) return 0;
    const double v = vb::Val(text);
    return v > 0 && v < 32000 ? static_cast<int>(v) : 0;
}

std::string Without(std::string text, char c) {
    text.erase(std::remove(text.begin(), text.end(), c), text.end());
    return text;
}

// Turns a missing tag into a raised error, so that PosseLine needs no check per field. A tag that
// exists but is empty is no error.
std::string Read(int tag) {
    std::string value;
    if (GetPosseTag(tag, value))
        vb::Raise(ErrGeneral, "PosseLine", "Errore lettura campo posseduto " + std::to_string(tag));
    return value;
}

// Empty parts leave no separator behind: "10", "" and "5" joined with a blank give "10 5".
std::string Joined(std::initializer_list<std::string> parts, const std::string& separator) {
    std::string text;
    for (const std::string& p : parts)
        if (!p.empty()) text += (text.empty() ? "" : separator) + p;
    return text;
}

bool LoadTags(MaskCollection& fields, bool useDisplay, bool byQPTag) {
    try {
        int highest = 0;
        for (const MaskFieldRef& f : fields)
            highest = std::max(highest, TagOf(byQPTag ? f->QPTag : f->FieldTag));
        // Without a single QPTag the buffer is emptied down to slot 0 included, so PosseTagCount
        // gives -1 and DoGestBuffer ends with an empty line and no error.
        if (byQPTag && highest == 0) {
            PosseTags().clear();
            return false;
        }
        ResetPosseTags(highest);
        std::vector<bool> filled(static_cast<std::size_t>(highest) + 1, false);
        for (const MaskFieldRef& f : fields) {
            const int tag = TagOf(byQPTag ? f->QPTag : f->FieldTag);
            // The first field in mask order that carries a tag wins; a later one with the same tag
            // is ignored, even when the first was empty.
            if (tag == 0 || filled[static_cast<std::size_t>(tag)]) continue;
            filled[static_cast<std::size_t>(tag)] = true;
            const vb::Variant v = MaskValue(fields, f->Fieldname);
            std::string value = v.IsNull() || v.IsEmpty() ? std::string() : v.ToString();
            if (useDisplay) value = CurrentIsbdServices().Display(*f, value);
            SetPosseTag(tag, value);
        }
        return false;
    } catch (...) {
        ErrSaveCurrent(byQPTag ? "LoadTagsByQPTag" : "LoadTagsByFieldTag");
        ShowError(true);
        return true;
    }
}

} // namespace

std::string MakeBid(const std::string& unk, const std::string& prefix) {
    // The check has to come before the subtraction below: the sizes are unsigned, and a negative
    // difference would wrap to a huge count of zeros. "POS" and "123" pass and give "POS0000123".
    if (prefix.size() + unk.size() > 10) vb::Raise(5, "MakeBid");
    return prefix + std::string(10 - prefix.size() - unk.size(), '0') + unk;
}

void ResetPosseTags(int highest) {
    // One slot more than highest, for tag 0. Each slot starts with one empty occurrence, so
    // reading a tag that was never set succeeds with an empty text.
    PosseTags().assign(static_cast<std::size_t>(std::max(highest, 0)) + 1,
                       std::vector<std::string>(1));
}

void SetPosseTag(int tag, const std::string& value, int occurrence) {
    const int slot = tag == 32000 ? 0 : tag;
    if (slot < 0 || occurrence < 1) return;
    auto& tags = PosseTags();
    // The buffer grows on demand: setting tag 12 when the highest is 5 creates tags 6 to 11 as
    // empty ones and raises PosseTagCount to 12.
    if (static_cast<int>(tags.size()) <= slot)
        tags.resize(static_cast<std::size_t>(slot) + 1, std::vector<std::string>(1));
    auto& occurrences = tags[static_cast<std::size_t>(slot)];
    if (static_cast<int>(occurrences.size()) < occurrence)
        occurrences.resize(static_cast<std::size_t>(occurrence));
    occurrences[static_cast<std::size_t>(occurrence) - 1] = value;
}

bool GetPosseTag(int tag, std::string& value, int occurrence) {
    // Cleared before the range checks, so a caller that ignores the result, as optional does in
    // DoGestBuffer, gets an empty text for a missing tag.
    value.clear();
    const int slot = tag == 32000 ? 0 : tag;
    const auto& tags = PosseTags();
    if (slot < 0 || slot >= static_cast<int>(tags.size()) || occurrence < 1 ||
        occurrence > static_cast<int>(tags[static_cast<std::size_t>(slot)].size()))
        return true;
    value = tags[static_cast<std::size_t>(slot)][static_cast<std::size_t>(occurrence) - 1];
    return false;
}

int PosseTagCount() {
    return static_cast<int>(PosseTags().size()) - 1;
}

bool LoadTagsByFieldTag(MaskCollection& fields, bool useDisplay) {
    return LoadTags(fields, useDisplay, false);
}

bool LoadTagsByQPTag(MaskCollection& fields, bool useDisplay) {
    return LoadTags(fields, useDisplay, true);
}

bool DoGestBuffer(MaskCollection& fields, std::string& line, const std::string& recordId,
                  bool useQPTag, const std::string& libraryFilter) {
    line.clear();
    if (useQPTag ? LoadTagsByQPTag(fields, false) : LoadTagsByFieldTag(fields, false)) return true;
    if (PosseTagCount() < 1) return false;
    try {
        const auto read = [](int tag) {
            std::string value;
            if (GetPosseTag(tag, value))
                vb::Raise(ErrGeneral, "DoGestBuffer",
                          "Errore lettura campo posseduto " + std::to_string(tag));
            return value;
        };
        auto optional = [](int tag) {
            std::string value;
            GetPosseTag(tag, value);
            return value;
        };
        // Read with optional, because the buffer may end before tag 10 or 12 and read would raise
        // an error there.
        const std::string shelfMark = Joined({optional(10), optional(3), optional(12)}, " ");
        std::string library;
        std::string text;
        for (int i = 1; i <= PosseTagCount(); ++i) {
            std::string value = read(i);
            switch (i) {
            case 1:
                value = recordId;
                break;
            case 2:
                // A record without tag 2 gives no line at all; that is a normal result, not a
                // failure.
                if (value.empty()) {
                    line.clear();
                    return false;
                }
                break;
            case 3:
                value = shelfMark;
                break;
            case 4:
                // An empty tag 4 takes the first three characters of tag 2, so "ABC123" gives
                // "ABC". The filter below compares this completed value.
                if (value.empty()) value = read(2).substr(0, 3);
                library = value;
                break;
            case 6:
                if (value.empty()) {
                    const vb::Variant unk = MaskValue(fields, "UNK");
                    value = MakeBid(unk.IsNull() || unk.IsEmpty() ? std::string() : unk.ToString(),
                                    "POS");
                }
                break;
            case 7:
                value = "N";
                break;
            case 8:
                value = "S";
                break;
            default:
                break;
            }
            // Quotes inside a value are dropped, because GestBufferToLines pairs quotes one after
            // the other and a stray one would shift the fields behind it. Commas may stay, since
            // only text between quotes is read back.
            text += (i > 1 ? "," : "") + ("\"" + Without(value, '"') + "\"");
        }
        line = text;
        // With a filter, the line survives when the library matches it or, in the QPTag form only,
        // when the library is LibCodeAlt. A line dropped here still returns false.
        if (!libraryFilter.empty() && !SameTextTrimmed(libraryFilter, library)) {
            const bool alternative =
                useQPTag && !LibCodeAlt().empty() && SameTextTrimmed(LibCodeAlt(), library);
            if (!alternative) line.clear();
        }
        return false;
    } catch (...) {
        line.clear();
        ErrSaveCurrent("DoGestBuffer");
        ErrRaise();
        return true;
    }
}

std::string GestBufferToLines(const std::string& buffer) {
    std::string result;
    for (const std::string& line : vb::Split(buffer, "\r\n")) {
        if (line.empty() || line[0] != '"') continue;
        std::vector<std::string> values;
        std::size_t at = 0;
        while ((at = line.find('"', at)) != std::string::npos) {
            const std::size_t close = line.find('"', at + 1);
            if (close == std::string::npos) break;
            // A TAB inside a value would be taken for a field border in the line built below.
            values.push_back(Without(line.substr(at + 1, close - at - 1), '\t'));
            at = close + 1;
        }
        if (values.empty()) continue;
        auto field = [&values](std::size_t n) {
            return n <= values.size() ? values[n - 1] : std::string();
        };
        // Values 4, 3, 2, 5 and 9 in that order, missing ones empty: "1","ABC123","X 5","ABC"
        // becomes ABC, X 5, ABC123 and two empty fields.
        result += (result.empty() ? "" : "\r\n") + field(4) + "\t" + field(3) + "\t" + field(2) +
                  "\t" + field(5) + "\t" + field(9);
    }
    return result;
}

std::string PosseLine() {
    try {
        const std::string inventory = Read(2);
        std::string library = Read(4);
        if (library.empty()) library = inventory.substr(0, 3);
        // FormatPosseText finds these by position: tag 10 is its field 7, tag 11 its field 8 and
        // tag 12 its field 9. The buffer must reach tag 12, or Read raises an error.
        return Read(32000) + "\t" + library + "\t" + Read(3) + "\t" + inventory + "\t" + Read(5) +
               "\t" + Read(9) + "\t" + Read(10) + "\t" + Read(11) + "\t" + Read(12);
    } catch (...) {
        ErrSaveCurrent("PosseLine");
        ErrRaise();
        return {};
    }
}

// Reads the nine fields of PosseLine and rebuilds each entry as library, card and body. With card
// "Opera.", library ABC, tag 3 "5", inventory ABC123 and tag 10 "10", the result is ABC, TAB,
// "Opera", TAB, "Inv. ABC123, Coll. 10 5" and character 255.
void FormatPosseText(std::string& text) {
    struct Formatted {
        std::string library;
        std::string text;
    };
    std::vector<Formatted> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(EntryEnd, start);
        if (end == std::string::npos) end = text.size();
        const std::vector<std::string> fields = vb::Split(text.substr(start, end - start), "\t");
        start = end + 1;
        auto field = [&fields](std::size_t n) {
            return n <= fields.size() ? fields[n - 1] : std::string();
        };
        std::string card = field(1);
        std::string lead;
        // The part before character 254 is set aside and put back unchanged, so the removal of the
        // final dot touches the card text alone.
        if (const std::size_t mark = card.find(LeadMark); mark != std::string::npos) {
            lead = card.substr(0, mark);
            card = card.substr(mark + 1);
        }
        if (!card.empty() && card.back() == '.') card.pop_back();
        const std::string shelfMark = Joined({field(7), field(3), field(9)}, " ");
        std::string body;
        if (!field(4).empty()) body += "Inv. " + field(4) + ", ";
        if (!shelfMark.empty()) body += "Coll. " + shelfMark + ", ";
        if (!field(8).empty()) body += "Num. " + field(8) + ", ";
        if (!field(5).empty()) body += "Note: " + field(5);
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, ", ") == 0)
            body.resize(body.size() - 2);
        std::string entry = card + "\t" + body;
        if (!lead.empty()) entry = lead + LeadMark + entry;
        Formatted f{field(2), entry};
        auto at = entries.begin();
        // Equal libraries are passed over, so entries of one library keep their input order. Case
        // is ignored, which keeps "abc" and "ABC" in one group.
        while (at != entries.end() && !(vb::UCase(at->library) > vb::UCase(f.library)))
            ++at;
        entries.insert(at, std::move(f));
    }
    std::string result;
    for (const Formatted& f : entries)
        result += f.library + "\t" + f.text + EntryEnd;
    text = result;
}

} // namespace kora
