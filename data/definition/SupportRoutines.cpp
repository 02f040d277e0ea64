/*
 * Small helpers for the data layer: printer ports read from INI settings, searches in bounded
 * arrays, a list of information lines, and writing values into mask fields. The information lines
 * live in one static array that the setter and the getters share. Mask values go from
 * SetMaskValue, which finds the fields, to SetOccValue, which replaces a single occurrence.
 */
#include "data/definition/SupportRoutines.h"

#include "common/IniProfile.h"
#include "common/QuotedFields.h"
#include "common/TaggedStrings.h"
#include "data/definition/Areas.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

namespace kora {

std::string PrinterPortOf(const std::string& settingsValue) {
    // Names with commas are stored quoted.
    const std::vector<std::string> fields = SplitQuotedFields(settingsValue);
    // Fields count from 0: the sixth, if filled, wins over the second. A value with fewer fields
    // is not an error and gives whatever is present, down to an empty string.
    const std::string device = fields.size() > 1 ? fields[1] : std::string();
    const std::string path = fields.size() > 5 ? fields[5] : std::string();
    return path.empty() ? device : path;
}

namespace {

// The printer settings dialog keeps the roles per workstation in the
// application INI; a role found only in the database INI still counts.
std::string RolePort(const std::string& key) {
    if (!AppProfile().Path.empty()) {
        const std::string own = ReadIni("SETTINGS", key, "", AppProfile());
        // A filled workstation entry settles the matter even if no port can be read from it; the
        // database INI is asked only when the entry is empty.
        if (!own.empty()) return PrinterPortOf(own);
    }
    return PrinterPortOf(ReadIni("SETTINGS", key, "", DbIni()));
}

// Bookmarks are byte arrays: compared by their bytes.
std::string BookmarkText(const vb::Variant& v) {
    if (v.IsArray()) {
        const vb::Bytes bytes = v.ToBytes();
        return std::string(bytes.begin(), bytes.end());
    }
    return v.IsNull() || v.IsObject() ? std::string() : v.ToString();
}

// Returns the distance from start, not the index: with start 3 and a match at 5 the result is 2,
// and a match at start itself gives 0. Callers must add start to get the index, and -1 means no
// match.
template <class Entry, class Match>
int FindFrom(const BoundedArray<Entry>& list, int start, Match match) {
    for (int i = std::max(start, list.lowerBound); i <= list.UpperBound(); ++i)
        if (match(list[i])) return i - start;
    return -1;
}

BoundedArray<std::string>& Lines() {
    static BoundedArray<std::string> lines{0, {std::string()}};
    return lines;
}

// A match by name wins over any alias. The pointer refers to a field that the mask holds, and is
// null when nothing matches.
MaskField* FindByNameOrAlias(MaskCollection& mask, const std::string& name) {
    if (MaskFieldRef* found = mask.Find(name)) return found->get();
    for (const MaskFieldRef& field : mask)
        if (SameTextTrimmed(field->Alias, name)) return field.get();
    return nullptr;
}

} // namespace

std::string TextPrinterPort() {
    return RolePort("TEXTPRINTER");
}
std::string EticPrinterPort() {
    return RolePort("ETICPRINTER");
}
std::string UsersPrinterPort() {
    return RolePort("USERSPRINTER");
}
std::string RequestPrinterPort() {
    return RolePort("REQUESTPRINTER");
}

int FindLockUnk(const BoundedArray<RecLockEntry>& list, int start, std::int32_t unk) {
    return FindFrom(list, start, [unk](const RecLockEntry& e) { return e.Unk == unk; });
}

int FindLockName(const BoundedArray<RecLockEntry>& list, int start, const std::string& id) {
    return FindFrom(list, start, [&id](const RecLockEntry& e) { return e.MyID == id; });
}

int FindValueIndex(const BoundedArray<SelectionEntry>& list, int start, const vb::Variant& value) {
    const std::string wanted = BookmarkText(value);
    return FindFrom(list, start, [&wanted](const SelectionEntry& e) {
        return BookmarkText(e.Bookmark) == wanted;
    });
}

void SetInfoLine(std::int16_t n, const std::string& text) {
    auto& lines = Lines();
    if (n == 0)
        lines = BoundedArray<std::string>{0, {std::string()}};
    else if (n == 1 && lines.lowerBound == 0)
        lines = BoundedArray<std::string>{1, {std::string()}};
    // A line before the list's first one is out of range, as GetInfoLine says.
    if (n < lines.lowerBound) vb::Raise(9);
    if (lines.UpperBound() < n)
        lines.items.resize(static_cast<std::size_t>(n - lines.lowerBound + 1));
    lines[n] = text;
}

std::string GetInfoLine(std::int16_t n) {
    const auto& lines = Lines();
    if (n < lines.lowerBound || n > lines.UpperBound()) vb::Raise(9);
    return lines[n];
}

// Gives the shared list itself, not a copy, so a later SetInfoLine shows through the reference.
const BoundedArray<std::string>& InfoLines() {
    return Lines();
}

// Splits the field's value into a table, replaces one text and joins it again, so the other
// occurrences are kept. Both occurrence numbers count from 1; one out of range leaves the field
// unchanged without an error.
void SetOccValue(MaskField& field, const vb::Variant& value, std::int16_t areaOcc,
                 std::int16_t fieldOcc) {
    if (areaOcc > std::max<std::int16_t>(field.AreaOccs, 1)) return;
    OccurrenceTable table;
    SplitFieldValue(field, table);
    if (areaOcc < 1 || static_cast<std::size_t>(areaOcc) > table.size()) return;
    auto& texts = table[static_cast<std::size_t>(areaOcc) - 1];
    if (fieldOcc < 1 || static_cast<std::size_t>(fieldOcc) > texts.size()) return;
    texts[static_cast<std::size_t>(fieldOcc) - 1] =
        value.IsNull() ? std::string() : value.ToString();
    JoinFieldValues(field, table);
}

// A single name works on a copy and leaves the caller's value as it was. A comma list fills the
// fields in the order named, each with a piece cut by its FieldLen, and stops at the first unknown
// name; fields before it stay set.
void SetMaskValue(MaskCollection& mask, const std::string& fieldName, std::string& value,
                  std::int16_t areaOcc, std::int16_t fieldOcc, bool useDefault) {
    if (fieldName.empty()) return;
    if (fieldName.find(',') == std::string::npos) {
        MaskField* field = FindByNameOrAlias(mask, fieldName);
        if (!field) return;
        std::string v = value;
        if (useDefault && v.empty()) v = field->Default();
        SetOccValue(*field, vb::Variant(v), areaOcc, fieldOcc);
        return;
    }
    for (const std::string& name : vb::Split(fieldName, ",")) {
        MaskField* field = FindByNameOrAlias(mask, name);
        if (!field) return;
        std::string v = vb::Trim(CutLeft(value, field->FieldLen));
        if (useDefault && v.empty()) v = field->Default();
        SetOccValue(*field, vb::Variant(v), areaOcc, fieldOcc);
    }
}

std::int16_t HasVisibleLinkedUnk(MaskCollection& mask) {
    MaskFieldRef* field = mask.Find("LINKEDUNK");
    // Gives -1, Visual Basic's True, only when the field exists and is not hidden; a missing field
    // counts as not visible.
    return field && !(*field)->NoVisible() ? -1 : 0;
}

} // namespace kora
