/*
 * Works out the level structure of a mask and converts field values between one joined text and a
 * table of occurrences. FieldsInit sets the level data (Father, MainField, AreaOccs) on which the
 * other routines depend, so it comes first. SplitFieldValue and JoinFieldValues translate in
 * opposite directions and must agree on the separators, which come from the options of the open
 * database. GetOccValue reads one occurrence, MaskValue adds lookup by name, and TestNoEmptyValues
 * evaluates rules over the split texts.
 */
#include "data/definition/Areas.h"

#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "common/TextKeys.h"
#include "common/TextUtilities.h"
#include "data/definition/DbOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

const std::string& FieldSep() {
    return DbOptions().FieldSep;
}
const std::string& AreaSep() {
    return DbOptions().AreaSep;
}

namespace {

// Null and objects count as empty text, so the splitting code needs no case for them.
std::string ValueText(const vb::Variant& v) {
    return v.IsNull() || v.IsObject() ? std::string() : v.ToString();
}

// Takes the text up to sep off rest.
std::string Cut(std::string& rest, const std::string& sep) {
    std::int16_t n = 0;
    return GetToken(rest, sep, n);
}

// The separator between repeated values. For a main field of level 1 it is the area separator,
// which JoinFieldValues also puts between its areas.
const std::string& OccurrenceSep(const MaskField& field) {
    return (field.MainField && field.Level == 1) ? AreaSep() : FieldSep();
}

// A main field below the first level has two-step values: area separators divide the fathers'
// occurrences, field separators the field's own occurrences under one father.
bool IsDeepMain(const MaskField& field) {
    return field.MainField && field.Level >= 2;
}

// The texts of area occurrences 1 to n, as they stand in the joined value.
std::vector<std::string> AreaTexts(MaskField& field, std::int16_t n) {
    std::vector<std::string> texts;
    std::string rest = ValueText(field.FieldValue);
    std::string part;
    for (std::int16_t j = 1; j <= n; ++j) {
        if (IsDeepMain(field)) {
            // A new part starts when the father's occurrence rises. With ";" and "|" as field and
            // area separators, "a;b|c" and father occurrences 1, 1, 2 give a, b and c. Testing j
            // == 1 first keeps FathersOcc from being asked for occurrence 0.
            if (j == 1 || field.FathersOcc(j - 1) < field.FathersOcc(j))
                part = Cut(rest, AreaSep());
            texts.push_back(Cut(part, FieldSep()));
        } else {
            texts.push_back(Cut(rest, AreaSep()));
        }
    }
    return texts;
}

bool IsDateField(const MaskField& field) {
    // FldType is asked only when OriginalType is 0; any other OriginalType decides alone.
    return field.OriginalType == 8 || (field.OriginalType == 0 && field.FldType == 8);
}

// A field by key, else by alias; nullptr when neither.
MaskField* FindByNameOrAlias(MaskCollection& mask, const std::string& name) {
    // A key match wins over an alias, even that of an earlier field; among equal aliases the first
    // in mask order wins.
    if (MaskFieldRef* found = mask.Find(name)) return found->get();
    for (const MaskFieldRef& field : mask)
        if (SameTextTrimmed(field->Alias, name)) return field.get();
    return nullptr;
}

// Working entry for one open level. members holds mask positions: slot 0 is unused and slot 1 is
// the level's main field. Both start at 0, so a field at level 0 reads father 0.
struct Level {
    std::int16_t father = 0;
    std::int16_t count = 0;
    std::vector<std::int16_t> members{0, 0}; // 1-based
};

} // namespace

// Walks the mask once, with n as the level now open. Take four fields of levels 1, 1, 2, 2, none
// declared main: the first and third become main, and the fathers are 1, 1, 1, 3.
void FieldsInit(MaskCollection& mask) {
    try {
        std::vector<Level> levels(1);
        std::int16_t gridRow = 0;
        std::int16_t repeat = 0;
        std::int16_t n = 0;
        const std::int32_t count = mask.Count();
        // Closing to 0 drops the deeper entries, so the next area starts counting afresh and gets
        // its own main field. Closing to another level only moves n and keeps repeat and the
        // counts.
        auto closeTo = [&](std::int16_t level) {
            n = level;
            if (n == 0) {
                levels.resize(1);
                levels[0].count = 0;
                repeat = 0;
            }
        };
        for (std::int32_t i = 1; i <= count; ++i) {
            MaskField& field = *mask.Item(vb::Variant(i));
            field.Reset();
            // A field left out of the mask is reset but gets no father and no grid row, and does
            // not move the open level.
            if (field.NoInMask) continue;
            // A level below 0 can only come from a broken definition; refused
            // here rather than read as a position in the level table.
            if (field.Level < 0)
                vb::Raise(ErrGeneral, "FieldsInit", "Dichiarazione livelli incongruente.");
            if (field.MainField || field.Level > n) {
                // Repetition is inherited: an area opened inside a repeated one counts as repeated
                // even if its own first field is not Replicable.
                repeat = (repeat || field.Replicable) ? -1 : 0;
                ++n;
                // n has risen by exactly one, so a level 2 field straight after a level 0 field is
                // refused (n is 1).
                if (n != field.Level)
                    vb::Raise(ErrGeneral, "FieldsInit", "Dichiarazione livelli incongruente.");
                if (static_cast<std::int16_t>(levels.size()) <= n)
                    levels.resize(static_cast<std::size_t>(n) + 1);
            } else {
                n = field.Level;
                if (static_cast<std::int16_t>(levels.size()) <= n)
                    levels.resize(static_cast<std::size_t>(n) + 1);
            }
            // The reference is taken after the resizing above, which may move the entries.
            Level& entry = levels[static_cast<std::size_t>(n)];
            if (field.MainField || n > 0) {
                ++entry.count;
                // The first field of a level becomes its main field even when the definition does
                // not say so.
                if (entry.count == 1) field.MainField = -1;
                if (static_cast<std::int16_t>(entry.members.size()) <= entry.count)
                    entry.members.resize(static_cast<std::size_t>(entry.count) + 1, 0);
                entry.members[static_cast<std::size_t>(entry.count)] = static_cast<std::int16_t>(i);
                // At level 1 the main field is its own father; deeper, the father is the main
                // field of the level above.
                if (entry.count == 1)
                    entry.father = n < 2 ? entry.members[1]
                                         : levels[static_cast<std::size_t>(n) - 1].members[1];
            }
            field.AreaOccs = 1;
            field.Father = field.MainField ? entry.father : entry.members[1];
            field.IsInAreaRep = repeat;
            // Rows count from 0 and only visible fields use one up, so hidden fields leave no gap.
            if (!field.NoVisible()) field.GridRow(1, gridRow++);
            if (n > 0) {
                if (i == count) {
                    closeTo(0);
                } else {
                    const MaskField& next = *mask.Item(vb::Variant(i + 1));
                    // Looks ahead to close the level before the next field is read. A following
                    // main field closes everything, since it raises n by one again from 0.
                    if ((next.Level == n && next.MainField) || next.Level < n)
                        closeTo(next.MainField ? 0 : next.Level);
                }
            }
        }
    } catch (...) {
        ErrSaveCurrent("FieldsInit");
        ErrRaise();
    }
}

// Fills table with one entry per area occurrence. A negative AreaOccs leaves table as it was; 0 is
// read as one occurrence.
void SplitFieldValue(MaskField& field, OccurrenceTable& table) {
    std::int16_t n = field.AreaOccs;
    if (n < 0) return;
    if (n == 0) n = 1;
    const std::vector<std::string> texts = AreaTexts(field, n);
    table.assign(static_cast<std::size_t>(n), {});
    for (std::int16_t j = 1; j <= n; ++j) {
        std::string occ = texts[static_cast<std::size_t>(j) - 1];
        auto& entry = table[static_cast<std::size_t>(j) - 1];
        const std::int16_t count = field.Replicable == -1 ? field.FieldOccs(j) : 1;
        if (count > 0) {
            // With a known count blanks keep their place: "a;;b" with count 3 gives a, blank, b.
            for (std::int16_t k = 1; k <= count; ++k)
                entry.push_back(field.Replicable ? Cut(occ, OccurrenceSep(field)) : occ);
        } else {
            // Without a count the text is cut until it is used up and blanks are dropped: "a;;b"
            // gives a, b. At least one entry, perhaps blank, is left for the area.
            while (!occ.empty()) {
                std::string t = Cut(occ, OccurrenceSep(field));
                if (!t.empty()) entry.push_back(std::move(t));
            }
            if (entry.empty()) entry.emplace_back();
        }
    }
}

// Writes the joined text back into FieldValue, replacing the whole value. Occurrences that table
// lacks are written as blanks, so later texts keep their position.
void JoinFieldValues(MaskField& field, const OccurrenceTable& table) {
    std::int16_t n = field.AreaOccs;
    if (n <= 0) n = 1;
    std::string value;
    const std::string& occSep = OccurrenceSep(field);
    for (std::int16_t i = 1; i <= n; ++i) {
        static const std::vector<std::string> none;
        const auto& entry = static_cast<std::size_t>(i) <= table.size()
                                ? table[static_cast<std::size_t>(i) - 1]
                                : none;
        std::int32_t count = field.Replicable == -1 ? field.FieldOccs(i) : 1;
        // No set count means as many values as the table holds for this area.
        if (count == 0) count = static_cast<std::int32_t>(entry.size());
        for (std::int32_t j = 1; j <= count; ++j) {
            const std::string t = static_cast<std::size_t>(j) <= entry.size()
                                      ? entry[static_cast<std::size_t>(j) - 1]
                                      : std::string();
            if (i == 1 && j == 1) {
                value = t;
            } else if (j > 1) {
                value += occSep + t;
            } else {
                // Mirrors AreaTexts: texts a, b, c of a level 2 main field under father
                // occurrences 1, 1, 2 become "a;b|c". i is above 1 here, so i - 1 is a valid
                // occurrence.
                const bool sameFather =
                    (field.MainField && field.Level <= 1) ||
                    field.FathersOcc(static_cast<std::int16_t>(i - 1)) >= field.FathersOcc(i);
                value += (sameFather ? occSep : AreaSep()) + t;
            }
        }
    }
    field.FieldValue = vb::Variant(value);
}

vb::Variant GetOccValue(MaskField& field, std::int16_t areaOcc, std::int16_t fieldOcc) {
    if (areaOcc < 1) areaOcc = 1;
    if (fieldOcc < 1) fieldOcc = 1;
    if (areaOcc > std::max<std::int16_t>(field.AreaOccs, 1)) return vb::Variant();
    // The value can only be read from its start, so the areas up to the wanted one are cut and the
    // last is taken.
    const std::vector<std::string> texts = AreaTexts(field, areaOcc);
    std::string text = texts.back();
    if (field.Replicable) {
        std::int16_t n = fieldOcc;
        text = GetToken(text, FieldSep(), n);
    }
    if (IsDateField(field)) text = NormDate(text);
    return vb::Variant(text);
}

vb::Variant MaskValue(MaskCollection& mask, const std::string& fieldName, bool display,
                      std::int16_t areaOcc, std::int16_t fieldOcc, bool useDefault) {
    // An empty or unknown name gives Empty; in a comma list one unknown name is enough.
    if (fieldName.empty()) return vb::Variant();
    std::string text;
    MaskField* last = nullptr;
    if (fieldName.find(',') == std::string::npos) {
        last = FindByNameOrAlias(mask, fieldName);
        if (!last) return vb::Variant();
        text = ValueText(GetOccValue(*last, areaOcc, fieldOcc));
    } else {
        for (const std::string& name : vb::Split(fieldName, ",")) {
            last = FindByNameOrAlias(mask, name);
            if (!last) return vb::Variant();
            // Each value is fitted to its own FieldLen, and only the whole is trimmed, after the
            // loop.
            text += FitLeft(ValueText(GetOccValue(*last, areaOcc, fieldOcc)), last->FieldLen);
        }
        text = vb::Trim(text);
    }
    if (display) DisplayMasked(text);
    // The default is taken after DisplayMasked, so it is not passed through it. For a list it is
    // that of the last field.
    if (useDefault && text.empty()) text = last->Default();
    return vb::Variant(text);
}

// Flattens the areas, so the area a text came from is no longer visible. A negative AreaOccs gives
// entry 0 alone.
void FieldValuesList(MaskField& field, std::vector<std::string>& list) {
    OccurrenceTable table;
    SplitFieldValue(field, table);
    list.assign(1, std::string());
    for (const auto& entry : table)
        for (const auto& text : entry)
            list.push_back(text);
}

// Conditions are alternatives: "A=1-2;B" gives -1 when a text of A is 1 or 2, or when a text of B
// is not empty. Since "-" divides the values, no listed value can contain one.
std::int16_t TestNoEmptyValues(MaskCollection& mask, const std::string& rule) {
    for (const std::string& condition : vb::Split(rule, ";")) {
        if (condition.empty()) continue;
        std::string op = condition.find('=') != std::string::npos    ? "="
                         : condition.find("<>") != std::string::npos ? "<>"
                                                                     : ",";
        std::string name = condition;
        std::vector<std::string> values;
        const std::size_t at = condition.find(op);
        if (at != std::string::npos) {
            name = condition.substr(0, at);
            const std::string list = condition.substr(at + op.size());
            if (!list.empty()) values = vb::Split(list, "-");
        }
        MaskFieldRef* found = mask.Find(name);
        // An unknown field raises error 5 instead of counting as a condition that does not hold.
        if (!found) vb::Raise(5, "TestNoEmptyValues");
        OccurrenceTable table;
        SplitFieldValue(**found, table);
        bool result = op == "<>";
        for (const auto& entry : table) {
            for (const auto& text : entry) {
                if (values.empty()) {
                    result = !text.empty();
                } else if (op == "<>") {
                    bool differs = true;
                    for (const auto& v : values)
                        if (SameTextTrimmed(text, v)) differs = false;
                    result = result && differs;
                } else {
                    for (const auto& v : values)
                        if (SameTextTrimmed(text, v)) result = true;
                }
                if (result) return -1;
            }
        }
    }
    return 0;
}

// -1 for a field that the operator cannot edit or see and that has a SourceField.
std::int16_t IsAutoField(const MaskField& field) {
    return ((field.NoEditable || field.NoVisible()) && !field.SourceField.empty()) ? -1 : 0;
}

// Follows CopyField one step and asks IsAutoField about the field named there. No CopyField gives
// 0; an unknown name on either side raises error 5.
std::int16_t IsAutoCopyField(MaskCollection& mask, const std::string& name) {
    MaskFieldRef* field = mask.Find(name);
    if (!field) vb::Raise(5, "IsAutoCopyField");
    if ((*field)->CopyField.empty()) return 0;
    MaskFieldRef* copy = mask.Find((*field)->CopyField);
    if (!copy) vb::Raise(5, "IsAutoCopyField");
    return IsAutoField(**copy);
}

} // namespace kora
