// DbDefinition: masks built from mask-field texts, and the mask properties of a set.

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/Areas.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/FieldItems.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/MaskOptions.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SwitchStrings.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// The value of a mask format item "[TABLE.FIELD]rest" or "[]rest".
std::string ResolveFormatItem(DbDefinition& db, const std::string& item,
                              const std::string& defaultValue) {
    // Only an item starting with "[" is resolved; other text is passed on literally.
    if (item.empty() || item.front() != '[') return item;
    const std::size_t close = item.find(']');
    if (close == std::string::npos) return {};
    std::string inside = item.substr(1, close - 1);
    const std::string rest = item.substr(close + 1);
    const std::size_t dot = inside.find('.');
    // With a dot, the brackets name a table and field whose value is read; without one, their text
    // is used as it is. Empty brackets or an empty value fall back to the default: "[]999" with
    // default "AB" gives "AB999".
    if (dot != std::string::npos)
        inside = db.OneValue(inside.substr(0, dot), inside.substr(dot + 1), {}, {}).ToString();
    if (inside.empty()) inside = defaultValue;
    return inside + rest;
}

// Turns MaskFormat into "default#layout". FieldLen must be final before the call, because it sizes
// the layout when no format is given.
void BuildMaskFormat(DbDefinition& db, MaskField& field) {
    const std::string& format = field.MaskFormat;
    // These three names are kept as keywords and get no default or layout.
    if (format == "INVMASK" || format == "UTEMASK" || format == "ISBN") return;
    const std::string defaultValue = field.Default();
    if (!format.empty()) {
        std::string joined;
        for (const std::string& item : vb::Split(format, ","))
            AppendItem(joined, ResolveFormatItem(db, item, defaultValue), ",");
        field.MaskFormat = defaultValue + "#" + joined;
        return;
    }
    const std::int32_t length = field.FieldLen;
    const std::int32_t given = vb::Len(defaultValue);
    std::string layout;
    if (given < length)
        layout = std::string(static_cast<std::size_t>(given), '?') +
                 std::string(static_cast<std::size_t>(length - given), '9');
    else
        layout = std::string(static_cast<std::size_t>(std::max(length, 0)), '9');
    field.MaskFormat = defaultValue + "#" + layout;
}

void AddTagItem(StringsCollection* tags, const std::string& key, const std::string& qtag,
                std::int16_t index) {
    // A null collection means the caller wants no tag map. Tags without a positive numeric value,
    // such as "" or "0", are not filed.
    if (!tags || vb::Val(key) <= 0) return;
    Collection_Add(*tags, MakeStrings(key, qtag, index), key);
}

// Each line "FIELD<TAB>A;B-x" gives A and B the declaring field.
template <class Setter>
void ApplyFieldLinks(MaskCollection& mask, const std::string& lines, Setter set) {
    // Lines without a tab are passed over, so an empty text does nothing.
    for (const std::string& line : vb::Split(lines, vb::vbCrLf)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        const std::string declaring = line.substr(0, tab);
        for (const std::string& item : vb::Split(line.substr(tab + 1), ";")) {
            // Only the part before "-" names the target field; the rest is not used here.
            const std::string name = item.substr(0, item.find('-'));
            MaskFieldRef* target = mask.Find(name);
            // A target that is not in the mask stops the whole initialisation, so the links can be
            // applied only once every column has been filed.
            if (!target) vb::Raise(5, "MFieldInit");
            set(**target, declaring);
        }
    }
}

} // namespace

// The result has the syntax MFieldInit and LFieldInit read, without options: a column CODE
// displayed 10 wide gives "CODE#10#". MFieldInit also uses it to find the columns its text does
// not mention. Without a source and without a set for the handle it is "".
std::string DbDefinition::FieldsDefaults(const std::string& workSet, const ColumnSource* actTdf) {
    try {
        std::optional<ColumnSource> own;
        if (!actTdf) {
            if (RecsDefinitionRef set = FindSet(workSet)) {
                LetActiveSet(workSet);
                own = set->Columns();
            }
            if (!own) return {};
            actTdf = &*own;
        }
        std::string text;
        for (const ColumnInfo& column : actTdf->Columns)
            text += column.Name + "#" + std::to_string(ColumnDisplayLen(column.Type, column.Size)) +
                    "#";
        return text;
    } catch (...) {
        ErrSaveCurrent("FieldsDefaults");
        ErrRaise();
    }
    return {};
}

// Works in two passes: the first reads the given text, the second adds the source's remaining
// columns as hidden fields, so the mask covers columns the text leaves out. Links between fields,
// areas and set flags follow once the mask is complete. The mask and the tag maps are emptied
// first, even if no source is found.
std::string DbDefinition::MFieldInit(const std::string& mflds, const std::string& handle,
                                     MaskCollection& mask, const ColumnSource* actTdf,
                                     StringsCollection* tags, StringsCollection* ptags) {
    try {
        ClearCollection(mask);
        if (tags) ClearCollection(*tags);
        if (ptags) ClearCollection(*ptags);

        // Owns the columns actTdf may point to, so it has to outlive both passes.
        std::optional<ColumnSource> own;
        if (!actTdf) {
            if (RecsDefinitionRef set = FindSet(handle)) {
                LetActiveSet(handle);
                own = set->Columns();
            }
            if (!own) return {};
            actTdf = &*own;
        }
        const ColumnSource& source = *actTdf;
        // Starts with every column of the source; each field filed below is taken out, and what is
        // left feeds the second pass.
        std::string defaults = FieldsDefaults(handle, &source);
        std::string normalised;
        std::string otherFields;
        std::string setDates;
        std::int16_t counter = 1;
        bool areasFound = false;
        bool repeatableFound = false;
        bool secondPass = false;
        std::string text = mflds;

        while (true) {
            while (!text.empty()) {
                auto field = std::make_shared<MaskField>();
                // A weak reference, so that a field does not keep this object alive.
                field->MyFather = weak_from_this();
                const std::size_t hash = text.find('#');
                if (hash == std::string::npos) vb::Raise(5, "MFieldInit");
                const std::string head = text.substr(0, hash);
                const std::size_t lengthEnd = text.find('#', hash + 1);
                if (lengthEnd == std::string::npos) vb::Raise(5, "MFieldInit");
                const std::string bare = BareFieldName(head);

                std::string name = bare;
                // The name that matched, bare or with the set name in front, becomes Fieldname and
                // the key in the mask. LFieldInit differs here: it keeps the bare name.
                if (!source.Find(name)) {
                    name = SetName(handle) + "." + bare;
                    if (!source.Find(name)) {
                        // A column unknown to the source is dropped from the mask and from the
                        // returned text; cutting it off lets the loop move on.
                        text.erase(0, lengthEnd + 1);
                        continue;
                    }
                }
                field->Fieldname = name;
                field->FieldLen =
                    WholeNumber(std::string_view(text).substr(hash + 1, lengthEnd - hash - 1));
                text.erase(0, lengthEnd + 1);
                // A starting value, set before the options are applied.
                field->FieldLabel = field->Fieldname;

                const std::size_t slash = head.find('/');
                std::string optionText =
                    slash == std::string::npos ? std::string() : head.substr(slash);
                if (!optionText.empty()) {
                    const std::vector<std::string> options = vb::Split(optionText.substr(1), "/");
                    // Besides the field itself, the options may add lines to otherFields and
                    // setDates. Those name other fields and are applied after both passes.
                    for (std::string option : options)
                        MFieldOption(*field, option, &otherFields, &setDates);
                }
                // The fallbacks from here on run after the options, so they fill only what the
                // options left empty or zero. A main field without a level gets level 1, which
                // also makes it count for areasFound when visible.
                if (field->Level == 0 && field->MainField) field->Level = 1;
                if (field->QTag.empty()) field->QTag = field->FieldTag;
                if (field->Export330Tag.empty()) field->Export330Tag = field->FieldTag;
                const ColumnInfo& column = *source.Find(field->Fieldname);
                field->FldSize = vb::CInt(vb::Variant(column.Size));
                field->FldType = column.Type;
                // A type already given is kept, and the default width below follows it rather than
                // the column's own type.
                if (field->OriginalType == 0) field->OriginalType = field->FldType;
                // Settled before the normalised text is written, so a width of 0 is returned as
                // the real one: "CODE#0#" becomes "CODE#10#" if the display width is 10.
                if (field->FieldLen == 0)
                    field->FieldLen = ColumnDisplayLen(field->OriginalType, column.Size);
                if (field->FieldHelp.empty()) field->FieldHelp = field->FieldLabel;
                field->Index = counter;
                field->TbName = source.Name;
                field->Handle = handle;
                // Has to come after the width is settled, since BuildMaskFormat uses it.
                // FieldFormat then changes from a mere switch to the field's width.
                if (field->FieldFormat || field->UseTable) {
                    BuildMaskFormat(*this, *field);
                    field->FieldFormat = field->FieldLen;
                }
                // Columns the text did not name are part of the mask but neither shown nor
                // editable. The same options go into the returned text, so they are still marked
                // when that text is read back and they arrive in the first pass. The checks avoid
                // writing an option twice.
                if (secondPass) {
                    field->NoInMask = -1;
                    field->NoVisible(-1);
                    field->NoEditable = -1;
                    if (!GetSwitch(optionText, "/NOVISIBLE")) optionText += "/NOVISIBLE";
                    if (!GetSwitch(optionText, "/NOEDITABLE")) optionText += "/NOEDITABLE";
                }
                normalised +=
                    field->Fieldname + optionText + "#" + std::to_string(field->FieldLen) + "#";
                Collection_Add(mask, field, field->Fieldname);
                // Hidden fields get no entry in the tag maps, so a tag never leads to them through
                // these maps.
                if (!field->NoVisible()) {
                    AddTagItem(tags, field->FieldTag, field->QTag, field->Index);
                    AddTagItem(ptags, field->QPTag, field->QTag, field->Index);
                }
                // Keeps the second pass from adding this column again.
                PopHashField(defaults, field->Fieldname);
                ++counter;
                if (!field->NoVisible() && field->Level >= 1) areasFound = true;
                if (!field->NoVisible() && field->Replicable) repeatableFound = true;
            }
            // With columns A, B and C and the text "B#10#", the first pass files B with index 1; A
            // and C remain in defaults and the second pass files them as 2 and 3. The flag ends
            // the loop after that pass.
            if (defaults.empty() || secondPass) break;
            text = defaults;
            defaults.clear();
            secondPass = true;
        }

        // Applied after both passes because a field may point to one filed later, or to a hidden
        // one of the second pass.
        ApplyFieldLinks(mask, otherFields,
                        [](MaskField& f, const std::string& by) { f.ValidField = by; });
        ApplyFieldLinks(mask, setDates,
                        [](MaskField& f, const std::string& by) { f.GetDate = by; });
        if (areasFound) FieldsInit(mask);
        if (!handle.empty()) {
            // Bit 1 stands for visible fields with a level, bit 2 for visible replicable ones. The
            // bits are added to the present flags and never cleared here.
            std::int16_t flags = Flags(handle);
            if (areasFound) flags |= 1;
            if (repeatableFound) flags |= 2;
            Flags(handle, flags);
        }
        return normalised;
    } catch (...) {
        ErrSaveCurrent("MFieldInit");
        ErrRaise();
    }
    return {};
}

// The temporary text set by MFieldsSet comes first, then the table's stored property, then all
// columns with default widths.
std::string DbDefinition::MaskFields(const std::string& workSet) {
    if (workSet.empty()) return {};
    try {
        LetActiveSet(workSet);
        RecsDefinition& set = SetOf(workSet);
        if (!set.MFieldsProperty.empty()) return set.MFieldsProperty;
        std::string text = GetDbProperty(TableDef(workSet), "MaskFields");
        if (!text.empty()) return text;
        return FieldsDefaults(workSet);
    } catch (...) {
        ErrSaveCurrent("GetMaskFields");
        ErrRaise();
    }
    return {};
}

// Stores the normalised text, not the one passed in, so unknown columns disappear and unnamed ones
// are added as hidden. An existing mask object is refilled in place, and it is assigned to the set
// after the text has been stored.
void DbDefinition::MaskFields(const std::string& workSet, const std::string& text) {
    if (workSet.empty()) return;
    try {
        LetActiveSet(workSet);
        RecsDefinition& set = SetOf(workSet);
        auto mask = set.MFIELDS ? set.MFIELDS : std::make_shared<MaskCollection>();
        const std::string normalised = MFieldInit(text, workSet, *mask);
        MaskFieldsAssign(workSet, normalised);
        set.AssignMFIELDS(mask);
    } catch (...) {
        ErrSaveCurrent("LetMaskFields");
        ErrRaise();
    }
}

// Stores the text as given, without parsing it; the mask the set holds is not rebuilt.
void DbDefinition::MaskFieldsAssign(const std::string& workSet, const std::string& value) {
    if (workSet.empty()) return;
    try {
        LetActiveSet(workSet);
        SetDbProperty(TableDef(workSet), "MaskFields", value);
    } catch (...) {
        ErrSaveCurrent("MaskFieldsAssign");
        ErrRaise();
    }
}

// Either way the set's mask is rebuilt; savePermanent decides whether the text goes to the table
// or stays with the set in MFieldsProperty. An empty value changes nothing.
void DbDefinition::MFieldsSet(const std::string& workSet, const std::string& value,
                              bool savePermanent) {
    if (workSet.empty() || value.empty()) return;
    try {
        LetActiveSet(workSet);
        RecsDefinition& set = SetOf(workSet);
        if (savePermanent) {
            // MaskFields returns this text before the stored one, so it must be empty for the new
            // stored text to show.
            set.MFieldsProperty.clear();
            MaskFields(workSet, value);
        } else {
            auto mask = set.MFIELDS ? set.MFIELDS : std::make_shared<MaskCollection>();
            set.MFieldsProperty = MFieldInit(value, workSet, *mask);
            set.AssignMFIELDS(mask);
        }
    } catch (...) {
        ErrSaveCurrent("MFieldsSet");
        ErrRaise();
    }
}

namespace {

std::string FirstKName(const RecsDefinition& set) {
    // Without a "/" the whole KName is returned: "AUT/X" and "AUT" both give "AUT".
    const std::size_t slash = set.KName.find('/');
    return set.KName.substr(0, slash);
}

} // namespace

// An empty result means that KName names no table or that the table has no list text; ListFields
// then goes on to its next source.
std::string DbDefinition::KFields(const std::string& workSet) {
    if (workSet.empty()) return {};
    try {
        LetActiveSet(workSet);
        const RecsDefinition& set = SetOf(workSet);
        const std::string table = FirstKName(set);
        if (table.empty()) return {};
        // When the set's name is that table itself, compared by SameText, the list is made of all
        // its columns instead of the stored text.
        if (vb::SameText(set.Name, table)) return FieldsDefaults(workSet);
        return GetDbProperty(TableDefs(table), "ListFields");
    } catch (...) {
        ErrSaveCurrent("GetKFields");
        ErrRaise();
    }
    return {};
}

// Writes to the property of the KName table, not of the set's own, so other sets naming that table
// read the same text. Without such a table nothing is stored.
void DbDefinition::KFields(const std::string& workSet, const std::string& text) {
    if (workSet.empty()) return;
    try {
        LetActiveSet(workSet);
        const std::string table = FirstKName(SetOf(workSet));
        if (!table.empty()) SetDbProperty(TableDefs(table), "ListFields", text);
    } catch (...) {
        ErrSaveCurrent("LetKFields");
        ErrRaise();
    }
}

namespace {

// The key under which column f stands in a collection, by the rules shared
// by masks and lists.
template <class C>
std::string ResolveColumnKey(const RecsDefinition& set, const C& col, std::string f) {
    // The table name found here is needed only for a name without a dot: "TITLE" in table BOOKS is
    // then tried as "BOOKS.TITLE". A dotted name is tried without its prefix, and "" means neither
    // form is a key.
    const std::string table = set.GetFieldName(f);
    if (col.Contains(f)) return f;
    const std::size_t dot = f.find('.');
    const std::string other = dot == std::string::npos ? table + "." + f : f.substr(dot + 1);
    return col.Contains(other) ? other : std::string();
}

} // namespace

// The set must already have its mask, for instance through MaskFields or MFieldsSet.
std::string DbDefinition::GetMFieldName(const std::string& workSet, const std::string& f) {
    if (workSet.empty()) return {};
    try {
        LetActiveSet(workSet);
        const RecsDefinition& set = SetOf(workSet);
        return ResolveColumnKey(set, *set.MFIELDS, f);
    } catch (...) {
        ErrSaveCurrent("GetMFieldName");
        ErrRaise();
    }
    return {};
}

// Reads the number from the table's stored property at each call; the levels of the fields in the
// current mask play no part.
std::int16_t DbDefinition::MaxLevel(const std::string& workSet) {
    if (workSet.empty()) return 0;
    try {
        LetActiveSet(workSet);
        const std::string text = GetDbProperty(TableDef(workSet), "MaxLevel");
        return vb::CInt(vb::Variant(text));
    } catch (...) {
        ErrSaveCurrent("MaxLevel");
        ErrRaise();
    }
    return 0;
}

} // namespace kora
