/*
 * Turns the procedures stored in a database INI into ProcParms and back. Loading takes one
 * snapshot of the file, reads the keys of the list section, then the sections of each key that its
 * kind uses, and translates field names into mask indexes. Saving checks the merge criteria first,
 * rebuilds the sections from the procedures and a snapshot of the old file, and hands them all to
 * one write. The text writers and parsers form pairs that must agree on the order of items. A
 * merge procedure of another table skips the translation in both directions and travels as raw
 * rows.
 */
#include "exchange/ProcedureStore.h"

#include "common/ErrorConvention.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "platform/win/IniText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kora {

namespace {

// The file as it stands, read once: every section whole, whatever its length.
class IniSnapshot {
public:
    // A file that cannot be opened leaves the text empty, so loading ends with an empty list
    // instead of an error. Changes made to the file later are not seen by this object.
    explicit IniSnapshot(const IniProfile& profile) {
        std::ifstream in(win::ProfileFilePath(profile.Path.c_str()), std::ios::binary);
        if (in) m_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> Keys(const std::string& section) const {
        return win::ini::KeyNames(m_text, section);
    }
    std::optional<std::string> Value(const std::string& section, const std::string& key) const {
        std::optional<std::string> value = win::ini::FindValue(m_text, section, key);
        // Cuts the value at its first NUL; without one, find gives npos and substr keeps the whole
        // value.
        if (value) *value = value->substr(0, value->find('\0'));
        return value;
    }
    std::string Value(const std::string& section, const std::string& key,
                      const std::string& fallback) const {
        return Value(section, key).value_or(fallback);
    }
    // The entries as stored (quotes kept), to be written back unchanged.
    std::vector<std::pair<std::string, std::string>> Entries(const std::string& section) const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& line : win::ini::SectionLines(m_text, section)) {
            // Only the first "=" separates, so a value may contain more of them. A line without
            // one is kept as a key with an empty value.
            const std::size_t equal = line.find('=');
            if (equal == std::string::npos)
                out.emplace_back(line, std::string());
            else
                out.emplace_back(vb::Trim(line.substr(0, equal)), line.substr(equal + 1));
        }
        return out;
    }

private:
    std::string m_text;
};

// INI keys, field names and table names are compared through this, so "flt1" and "Flt1" count as
// the same key.
bool Same(const std::string& a, const std::string& b) {
    return vb::UCase(a) == vb::UCase(b);
}

// A stored number as an Integer or a Long: a value out of range raises 6
// rather than becoming some other number.
std::int16_t Number(const std::string& text) {
    // Val gives 0 for text without a leading number, so an empty item becomes 0. 40000 raises
    // here, being above 32767, but passes through LongNumber.
    return vb::CInt(vb::Variant(vb::Val(text)));
}
std::int32_t LongNumber(const std::string& text) {
    return vb::CLng(vb::Variant(vb::Val(text)));
}

// Slots count from 1 here and from 0 in the arrays, so slots 5 and 6 are array places 4 and 5.
// Import and merge pass the record mask as holdings too, so the split matters only for export. The
// result may be null, which NameOf and FindIndex accept.
MaskCollection* MaskOfSlot(int slot, MaskCollection& recordFields, MaskCollection* holdings) {
    return slot >= 5 ? holdings : &recordFields;
}

// Index 0, a null mask and an index the mask lacks all give an empty name, which SlotsText then
// writes as an empty slot.
std::string NameOf(MaskCollection* fields, std::int16_t index) {
    if (!fields || index == 0) return {};
    for (const MaskFieldRef& f : *fields)
        if (f && f->Index == index) return f->Fieldname;
    return {};
}

std::optional<std::int16_t> FindIndex(MaskCollection* fields, const std::string& name) {
    if (fields)
        for (const MaskFieldRef& f : *fields)
            if (f && Same(f->Fieldname, name)) return f->Index;
    return std::nullopt;
}

// Raises where FindIndex only reports nothing. A null mask lacks every name, so an export row with
// a name in slot 5 fails when there is no holdings mask.
std::int16_t IndexOf(MaskCollection* fields, const std::string& name) {
    if (std::optional<std::int16_t> index = FindIndex(fields, name)) return *index;
    vb::Raise(ErrGeneral, "LoadData", "Campo " + name + " inesistente nel filtro");
}

// Digits only: an empty text, a sign or a blank fails, so "-1" is not a plain number here.
bool PlainNumber(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The text up to the next comma; raises when there is none.
std::string TakeItem(std::string& rest) {
    const std::size_t comma = rest.find(',');
    // Each item must be closed by its comma, even an empty one, so a truncated row raises instead
    // of being read as zeros.
    if (comma == std::string::npos) vb::Raise(ErrGeneral, "LoadData", "Filtro non valido");
    std::string item = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return item;
}

// The last numbers of a criterion may end the text without a comma.
std::string TakeLastItem(std::string& rest) {
    const std::size_t comma = rest.find(',');
    // Without a comma, substr takes all that is left and the erase empties the text. Later calls
    // then return empty items, which Number turns into 0.
    std::string item = rest.substr(0, comma);
    rest.erase(0, comma == std::string::npos ? rest.size() : comma + 1);
    return item;
}

std::array<std::int16_t, 6> ParseSlots(std::string& rest, MaskCollection& recordFields,
                                       MaskCollection* holdingsFields, bool numbersAsIndexes) {
    std::array<std::int16_t, 6> slots{};
    for (int slot = 1; slot <= 6; ++slot) {
        const std::string name = TakeItem(rest);
        // An empty item still uses up its slot, which stays 0: "A,,B,,,," fills slots 1 and 3.
        if (name.empty()) continue;
        // With numbersAsIndexes an item of digits is taken as the index itself and not looked up,
        // so "12" gives 12 even if the mask has no such index. Without the flag, "12" is sought as
        // a field name.
        slots[static_cast<std::size_t>(slot - 1)] =
            numbersAsIndexes && PlainNumber(name)
                ? Number(name)
                : IndexOf(MaskOfSlot(slot, recordFields, holdingsFields), name);
    }
    return slots;
}

std::string SlotsText(const std::array<std::int16_t, 6>& slots, MaskCollection& recordFields,
                      MaskCollection* holdingsFields) {
    std::string text;
    // A comma follows each of the six slots, filled or not, because ParseSlots takes exactly six
    // items.
    for (int slot = 1; slot <= 6; ++slot)
        text += NameOf(MaskOfSlot(slot, recordFields, holdingsFields),
                       slots[static_cast<std::size_t>(slot - 1)]) +
                ",";
    return text;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

bool RowKey(const std::string& key, const std::string& prefix) {
    // The size test comes first, so the prefix alone is no row key and both substr calls stay in
    // range. For "Flt", "flt12" passes while "Flt" and "FltX" do not.
    return key.size() > prefix.size() && Same(key.substr(0, prefix.size()), prefix) &&
           PlainNumber(key.substr(prefix.size()));
}

bool Listed(const Entries& entries, const std::string& key) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const auto& e) { return Same(e.first, key); });
}

// The numbered keys of a row section ("Flt1", ...): the new rows first, in
// order, then the old rows of the section emptied. Any other key travels
// with its procedure: it comes from the section the procedure was read from.
win::ProfileSectionText RowSection(const std::string& name, const std::string& from,
                                   const std::string& prefix, const std::vector<std::string>& rows,
                                   const IniSnapshot& ini) {
    win::ProfileSectionText section{name, {}};
    // Rows are numbered anew from 1 without gaps. With two rows where the section has Flt1 to
    // Flt4, Flt1 and Flt2 get the new texts and the next loop adds Flt3 and Flt4 empty, which Rows
    // skips on reading.
    for (std::size_t j = 0; j < rows.size(); ++j)
        section.Entries.emplace_back(prefix + std::to_string(j + 1), rows[j]);
    for (const auto& [key, value] : ini.Entries(name))
        if (RowKey(key, prefix) && !Listed(section.Entries, key))
            section.Entries.emplace_back(key, std::string());
    // Reads the section under the old key, not the new one: a procedure moving from third to
    // second place brings its foreign keys along. Listed keeps a repeated key from being added
    // twice.
    for (const auto& [key, value] : ini.Entries(from))
        if (!RowKey(key, prefix) && !Listed(section.Entries, key))
            section.Entries.emplace_back(key, value);
    return section;
}

// "<key> Files": the kind's keys overwritten in place, the others kept as
// the procedure's own section holds them.
win::ProfileSectionText FilesSection(const std::string& name, const std::string& from,
                                     const Entries& known, const IniSnapshot& ini) {
    // Starting from the stored entries keeps their order and the keys this kind does not know. A
    // known key that is not there yet goes to the end.
    win::ProfileSectionText section{name, ini.Entries(from)};
    for (const auto& entry : known) {
        const std::string& key = entry.first;
        const std::string& value = entry.second;
        auto at = std::find_if(section.Entries.begin(), section.Entries.end(),
                               [&](const auto& e) { return Same(e.first, key); });
        if (at != section.Entries.end())
            at->second = value;
        else
            section.Entries.emplace_back(key, value);
    }
    return section;
}

// The key names must match those in ReadFiles: a key renamed on one side only would be written but
// read back as its fallback.
Entries FilesOf(ProcKind kind, const ProcParms& p) {
    auto n = [](auto v) { return std::to_string(v); };
    switch (kind) {
    case ProcKind::Merge:
        return {
            {"QSUNK", n(p.StartRec)},        {"QFUNK", n(p.FinalRec)},   {"QREADS", n(p.ReadCount)},
            {"QCONFD", n(p.ConfirmedCount)}, {"QREFD", n(p.FoundCount)}, {"QDAT", p.DatFile},
            {"QCFR", p.ArchiveFile},         {"MODE", n(p.Mode)},        {"THRES", n(p.Threshold)},
            {"NOFLT", n(p.NoFilter)},        {"UPDB", n(p.UpdateDb)},    {"NOPOSSE", n(p.NoPosse)},
            {"CONVETBL", n(p.ConveTbl)},     {"TABLENAME", p.TableName}};
    case ProcKind::Import:
        return {{"NOFLT", n(p.NoFilter)},
                {"DBR", p.ArchiveFile},
                {"STARTREC", n(p.StartRec)},
                {"NOPOSSE", n(p.NoPosse)},
                {"CONVETBL", n(p.ConveTbl)}};
    case ProcKind::Export:
        break;
    }
    return {{"NOFLT", n(p.NoFilter)},
            {"NOPOSSE", n(p.NoPosse)},
            {"DBR", p.ArchiveFile},
            {"FULL", n(p.Full)},
            {"ISBD", n(p.Isbd)}};
}

// Fills only the members that FilesOf writes for the same kind; the others keep their initial
// values. A number out of range raises from here, and LoadProcedures then drops the procedure.
void ReadFiles(ProcKind kind, ProcParms& p, const std::string& files, const IniSnapshot& ini,
               const std::string& tableName) {
    auto read = [&](const char* key, const char* fallback) {
        return ini.Value(files, key, fallback);
    };
    switch (kind) {
    case ProcKind::Merge:
        p.StartRec = LongNumber(read("QSUNK", "0"));
        p.FinalRec = LongNumber(read("QFUNK", "0"));
        p.ReadCount = LongNumber(read("QREADS", "0"));
        p.ConfirmedCount = LongNumber(read("QCONFD", "0"));
        p.FoundCount = LongNumber(read("QREFD", "0"));
        p.DatFile = read("QDAT", "");
        p.ArchiveFile = read("QCFR", "");
        p.Mode = Number(read("MODE", "-1"));
        p.Threshold = Number(read("THRES", "5"));
        p.NoFilter = Number(read("NOFLT", "0"));
        p.UpdateDb = Number(read("UPDB", "0"));
        p.NoPosse = Number(read("NOPOSSE", "0"));
        p.ConveTbl = Number(read("CONVETBL", "0"));
        p.TableName = read("TABLENAME", "");
        // Must be settled here, because LoadProcedures next compares this name to decide whether
        // the rows can be resolved. A procedure without a table name counts as one of the current
        // table.
        if (p.TableName.empty()) p.TableName = tableName;
        return;
    case ProcKind::Import:
        p.NoFilter = Number(read("NOFLT", "0"));
        p.ArchiveFile = read("DBR", "");
        p.StartRec = LongNumber(read("STARTREC", "0"));
        p.NoPosse = Number(read("NOPOSSE", "0"));
        p.ConveTbl = Number(read("CONVETBL", "0"));
        return;
    case ProcKind::Export:
        p.NoFilter = Number(read("NOFLT", "0"));
        p.NoPosse = Number(read("NOPOSSE", "0"));
        p.ArchiveFile = read("DBR", "");
        p.Full = Number(read("FULL", "0"));
        p.Isbd = Number(read("ISBD", "0"));
        return;
    }
}

// The non-empty rows of a row section in file order; keys that are not
// rows ("Flt" + a number) are not the program's and stay as they are.
std::vector<std::string> Rows(const std::string& section, const std::string& prefix,
                              const IniSnapshot& ini) {
    std::vector<std::string> rows;
    for (const std::string& key : ini.Keys(section)) {
        if (!RowKey(key, prefix)) continue;
        std::string value = ini.Value(section, key, "");
        // Dropping empty rows closes the gaps: with Flt1 and Flt3 filled and Flt2 empty, two rows
        // come back, and the next save writes them as Flt1 and Flt2.
        if (!value.empty()) rows.push_back(std::move(value));
    }
    return rows;
}

// An export procedure has no field list, so no "Fields" section is read or written for it.
bool HasFields(ProcKind kind) {
    return kind != ProcKind::Export;
}

} // namespace

std::string ProcListSection(ProcKind kind) {
    switch (kind) {
    case ProcKind::Merge:
        return "MergeParms";
    case ProcKind::Import:
        return "ImportParms";
    case ProcKind::Export:
        break;
    }
    return "ExportParms";
}

// i is the position in the whole list, counted from 1, whichever table a merge procedure belongs
// to. A procedure's key therefore changes when one before it is removed, and SaveProcedures finds
// its old sections through p.Key. For a merge, TableName must be filled before the call.
std::string ProcListKey(ProcKind kind, const ProcParms& procedure, int i) {
    switch (kind) {
    case ProcKind::Merge:
        return "Merge-" + procedure.TableName + std::to_string(i);
    case ProcKind::Import:
        return "ImportProc" + std::to_string(i);
    case ProcKind::Export:
        break;
    }
    return "ExportProc" + std::to_string(i);
}

// Starting values for a new procedure, with -1 as the Visual Basic True. They are not the
// fallbacks ReadFiles uses for missing keys: the threshold is 10 here, but 5 for a stored merge
// without THRES.
ProcParms DefaultProcedure(ProcKind kind, const std::string& tableName) {
    ProcParms p;
    p.NoFilter = -1;
    switch (kind) {
    case ProcKind::Merge:
        p.TableName = tableName;
        p.StartRec = 1;
        p.Threshold = 10;
        p.Mode = -1;
        break;
    case ProcKind::Import:
        p.StartRec = 1;
        break;
    case ProcKind::Export:
        p.Full = -1;
        p.Isbd = -1;
        break;
    }
    return p;
}

std::string FilterRowText(const ProcFilter& row, MaskCollection& recordFields,
                          MaskCollection* holdingsFields) {
    // The value stands last, in quotes, so that it may contain commas itself. Fields A and B,
    // CompareEqual and the value x,y give A,B,,,,,2,0,"x,y".
    return SlotsText(row.FieldIdx, recordFields, holdingsFields) + std::to_string(row.Compare) +
           "," + std::to_string(row.CfrFlag) + ",\"" + row.Value + "\"";
}

ProcFilter ParseFilterRow(const std::string& text, MaskCollection& recordFields,
                          MaskCollection* holdingsFields, bool numbersAsIndexes) {
    ProcFilter row;
    std::string rest = text;
    // Each step removes what it has read from the front of rest, so the calls must follow the
    // stored order: six slots, comparison, flag, and then everything left as the value.
    row.FieldIdx = ParseSlots(rest, recordFields, holdingsFields, numbersAsIndexes);
    row.Compare = Number(TakeItem(rest));
    rest = vb::LTrim(rest);
    row.CfrFlag = Number(TakeItem(rest));
    rest = vb::LTrim(rest);
    // At most one quote is taken from each end and neither is required, so inner quotes survive
    // and an unquoted value is accepted.
    if (!rest.empty() && rest.front() == '"') rest.erase(0, 1);
    if (!rest.empty() && rest.back() == '"') rest.pop_back();
    row.Value = rest;
    return row;
}

std::string ValidText(const ProcValid& v, MaskCollection& fields) {
    std::string text = SlotsText(v.FieldIdx, fields, &fields);
    // The stored order is IndexNo, Stem, Words, FirstWord, which differs from the member order in
    // ProcValid. ParseValid repeats it, and changing one side alone would swap values in stored
    // procedures. Each range is then followed by its percentage.
    for (std::int16_t n : {v.IndexNo, v.Stem, v.Words, v.FirstWord})
        text += std::to_string(n) + ",";
    for (std::size_t k = 0; k < 3; ++k)
        text += std::to_string(v.Range[k]) + "," + std::to_string(v.Percent[k]) + ",";
    return text;
}

ProcValid ParseValid(const std::string& text, MaskCollection& fields) {
    ProcValid v;
    std::string rest = text;
    v.FieldIdx = ParseSlots(rest, fields, &fields, true);
    // These four numbers need their commas, or TakeItem raises; only the pairs after them may be
    // cut short.
    for (std::int16_t* n : {&v.IndexNo, &v.Stem, &v.Words, &v.FirstWord}) {
        *n = Number(TakeItem(rest));
        rest = vb::LTrim(rest);
    }
    for (std::size_t k = 0; k < 3; ++k) {
        // A text that ends early leaves the remaining pairs 0: with "5,80" left, the first range
        // is 5, its percentage 80, and the other two pairs are 0.
        v.Range[k] = Number(TakeLastItem(rest));
        v.Percent[k] = Number(TakeLastItem(rest));
    }
    return v;
}

std::optional<RangeProblem> CheckValidRanges(const ProcValid& v) {
    // Without Words the ranges are not checked at all. In a problem, the number beside the message
    // gives the entry concerned: 0 to 2 for the ranges, 3 to 5 for their percentages.
    if (!v.Words) return std::nullopt;
    for (int k = 0; k < 3; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (v.Range[at] < 0) return RangeProblem{"Range di parole non valido.", k};
        // A percentage of 0 is accepted only beside a range of 0. Range 5 with percentage 0 in the
        // first row is reported as entry 3.
        if (v.Percent[at] < 0 || v.Percent[at] > 100 || (v.Percent[at] == 0 && v.Range[at] > 0))
            return RangeProblem{"Percentuale non valida.", 3 + k};
    }
    if (v.Range[0] <= 0 && v.Range[1] <= 0 && v.Range[2] <= 0)
        return RangeProblem{"Dev'essere specificato almeno un intervallo e una percentuale.", 0};
    // A range in use must not be smaller than the one before it, though it may be equal; 0 marks
    // an unused row and is passed over. 5, 10, 10 passes, while 5, 10, 8 stops at entry 2.
    for (int k = 2; k >= 1; --k) {
        const auto at = static_cast<std::size_t>(k);
        if (v.Range[at] > 0 && v.Range[at] < v.Range[at - 1])
            return RangeProblem{"Range di parole non valido.", k};
    }
    // The run takes "parole >" for the counts above the third range and the
    // two "parole <=" rows for the counts up to theirs: without the third row,
    // or with it above both others, some count of words fits no range.
    const std::int16_t upTo = std::max(v.Range[0], v.Range[1]);
    // 5, 10, 12 would leave 11 and 12 words without a row and is reported at entry 1; 5, 0, 8
    // would leave 6 to 8 and is reported at entry 0, the second row being unused.
    if (v.Range[2] <= 0 || upTo < v.Range[2])
        return RangeProblem{"Range di parole non valido: ogni numero di parole deve rientrare in "
                            "un intervallo.",
                            v.Range[2] <= 0 ? 2 : (v.Range[1] > 0 ? 1 : 0)};
    return std::nullopt;
}

std::vector<ProcParms> LoadProcedures(ProcKind kind, const ProcDictionary& dictionary,
                                      const IniProfile& profile, std::vector<ProcParms>* loaded) {
    std::vector<ProcParms> local;
    // With loaded given, the procedures go straight into the caller's vector, so those already
    // complete remain there after an exception. The return value is then a copy of it.
    std::vector<ProcParms>& list = loaded ? *loaded : local;
    list.clear();
    const IniSnapshot ini(profile);
    const std::string listSection = ProcListSection(kind);
    // Stands in for a null record mask, so that lookups simply find no field.
    MaskCollection empty;
    MaskCollection& record = dictionary.Record ? *dictionary.Record : empty;
    // Import and merge use one mask for all six slots; export passes on its holdings mask, which
    // may be null.
    MaskCollection* holdings = kind == ProcKind::Export ? dictionary.Holdings : &record;
    for (const std::string& key : ini.Keys(listSection)) {
        const std::string name = ini.Value(listSection, key, "");
        // List keys that an earlier save emptied are passed over here, which is how removed
        // procedures stay out of the list.
        if (name.empty()) continue;
        // p refers into the list, which gets no further element until the next round, so the
        // reference holds throughout this one.
        ProcParms& p = list.emplace_back();
        p.Name = name;
        p.Key = key;
        try {
            ReadFiles(kind, p, key + " Files", ini, dictionary.TableName);
            p.StoredFilters = Rows(key + " Filters", "Flt", ini);
            if (HasFields(kind)) p.StoredFields = Rows(key + " Fields", "Fld", ini);
            if (kind == ProcKind::Merge) p.StoredValids = Rows(key + " Valids", "Val", ini);
            // Another table's merge names fields of its own mask: kept as stored.
            p.Resolved = kind != ProcKind::Merge || Same(p.TableName, dictionary.TableName);
            // Leaves the stored rows filled and Fields, Filters and Valids empty. Looking up
            // another table's names in this mask could raise or give the index of an unrelated
            // field.
            if (!p.Resolved) continue;
            // A field name the mask lacks is passed over here, whereas an unknown name in a filter
            // or criterion raises.
            for (const std::string& name : p.StoredFields)
                if (std::optional<std::int16_t> index = FindIndex(&record, name))
                    p.Fields.push_back(*index);
            for (const std::string& text : p.StoredFilters)
                p.Filters.push_back(
                    ParseFilterRow(text, record, holdings, kind == ProcKind::Merge));
            for (const std::string& text : p.StoredValids)
                p.Valids.push_back(ParseValid(text, record));
            // Once parsed, the rows live on only as indexes; SaveProcedures builds the texts of a
            // resolved procedure from those.
            p.StoredFields.clear();
            p.StoredFilters.clear();
            p.StoredValids.clear();
        } catch (...) {
            // Removes the half-read procedure, so the list ends with the last complete one, and
            // passes the exception on.
            list.pop_back();
            throw;
        }
    }
    return list;
}

void SaveProcedures(ProcKind kind, std::vector<ProcParms>& procedures,
                    const ProcDictionary& dictionary, const IniProfile& profile) {
    // Taken once, before anything is written. When the second of three export procedures is
    // removed, the third becomes ExportProc2 but still finds its old entries under ExportProc3.
    const IniSnapshot ini(profile);
    const std::string listSection = ProcListSection(kind);
    MaskCollection empty;
    MaskCollection& record = dictionary.Record ? *dictionary.Record : empty;
    MaskCollection* holdings = kind == ProcKind::Export ? dictionary.Holdings : &record;
    for (ProcParms& p : procedures) {
        // Must come before the keys are built, because ProcListKey puts TableName into a merge
        // key.
        if (kind == ProcKind::Merge && p.TableName.empty()) p.TableName = dictionary.TableName;
        // The criteria of an unresolved procedure were never parsed, so there are no ranges to
        // check.
        if (!p.Resolved) continue;
        // The criteria of the whole list are checked before any section is built, so one bad range
        // stops the save with the file untouched.
        for (const ProcValid& v : p.Valids)
            if (std::optional<RangeProblem> problem = CheckValidRanges(v))
                vb::Raise(ErrGeneral, "SaveData",
                          "Procedura \"" + p.Name + "\": " + problem->Message);
    }
    // The whole list in one write of the file: a write that fails loses
    // nothing, and a value the file cannot hold is refused before any write.
    std::vector<win::ProfileSectionText> sections{{listSection, {}}};
    std::vector<std::string> keys;
    int i = 0;
    for (ProcParms& p : procedures) {
        const std::string key = ProcListKey(kind, p, ++i);
        keys.push_back(key);
        sections[0].Entries.emplace_back(key, p.Name);
        // A new procedure takes over what its key's sections hold.
        const std::string from = p.Key.empty() ? key : p.Key;
        // Here and below, the first name is the section to write and the second the one the
        // procedure was read from; they differ when its position has changed.
        sections.push_back(FilesSection(key + " Files", from + " Files", FilesOf(kind, p), ini));
        std::vector<std::string> fields = p.StoredFields, filters = p.StoredFilters,
                                 valids = p.StoredValids;
        // A resolved procedure is written from its indexes, an unresolved one from the stored rows
        // copied above.
        if (p.Resolved) {
            fields.clear();
            for (std::int16_t index : p.Fields) {
                std::string name = NameOf(&record, index);
                // An index without a name in the mask is not written, and the fields after it move
                // up.
                if (!name.empty()) fields.push_back(std::move(name));
            }
            filters.clear();
            for (const ProcFilter& row : p.Filters)
                filters.push_back(FilterRowText(row, record, holdings));
            valids.clear();
            for (const ProcValid& v : p.Valids)
                valids.push_back(ValidText(v, record));
        }
        if (HasFields(kind))
            sections.push_back(RowSection(key + " Fields", from + " Fields", "Fld", fields, ini));
        sections.push_back(RowSection(key + " Filters", from + " Filters", "Flt", filters, ini));
        if (kind == ProcKind::Merge)
            sections.push_back(RowSection(key + " Valids", from + " Valids", "Val", valids, ini));
    }
    // Keys beyond the new list stay, empty, as the list has always kept them.
    for (const auto& stored : ini.Entries(listSection)) {
        const std::string& key = stored.first;
        if (std::none_of(sections[0].Entries.begin(), sections[0].Entries.end(),
                         [&](const auto& entry) { return Same(entry.first, key); }))
            sections[0].Entries.emplace_back(key, std::string());
    }
    // The sections go out together in this call, the only one here that writes to the file.
    WriteIniSections(sections, profile);
    // The new keys are set only after the write has returned. If it raises, each Key still names
    // the sections the file holds, and the save can be repeated.
    for (std::size_t k = 0; k < procedures.size(); ++k)
        procedures[k].Key = keys[k];
}

// The callers share this one list. It starts with a single blank procedure, so its first place
// exists before anything is loaded.
std::vector<ProcParms>& ProcedureList() {
    static std::vector<ProcParms> list(1);
    return list;
}

} // namespace kora
