/*
 * Stores the list of export procedures in an INI profile and reads it back. The ExportParms
 * section maps keys to names, and each key has two sections of its own, one for switches and
 * archive file and one for filter rows. A row holds field names in the file but field indexes in
 * memory, so loading and saving both need the masks. FilterRowText and ParseFilterRow must agree
 * on the order of the parts.
 */
#include "exchange/ExportProcedures.h"

#include "common/ErrorConvention.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora {

namespace {

constexpr const char* ListSection = "ExportParms";

std::string Read(const std::string& section, const std::string& key, const std::string& fallback,
                 const IniProfile& profile) {
    std::string value = ReadIni(section, key, fallback, profile);
    // Cuts the text at the first NUL character, if it has one.
    return value.substr(0, value.find('\0'));
}

// A stored number as an Integer: a value out of its range raises 6 rather
// than becoming some other number.
std::int16_t Number(const std::string& text) {
    return vb::CInt(vb::Variant(vb::Val(text)));
}

std::vector<std::string> Keys(const std::string& section, const IniProfile& profile) {
    BoundedArray<std::string> keys;
    ReadIniKeys(section, keys, profile);
    // Keys are taken from position 1; slot 0 is passed over but has to exist.
    return {keys.items.begin() + 1, keys.items.end()};
}

// Slots 1 to 4 refer to record fields, 5 and 6 to holdings fields, whose mask may be null.
MaskCollection* MaskOfSlot(int slot, MaskCollection& recordFields, MaskCollection* holdings) {
    return slot >= 5 ? holdings : &recordFields;
}

// An index without a field becomes an empty name, which reads back as an unset slot. IndexOf is
// stricter: a name without a field raises an error, also when the mask is null.
std::string NameOf(MaskCollection* fields, std::int16_t index) {
    if (!fields || index == 0) return {};
    for (const MaskFieldRef& f : *fields)
        if (f && f->Index == index) return f->Fieldname;
    return {};
}

std::int16_t IndexOf(MaskCollection* fields, const std::string& name) {
    if (fields)
        for (const MaskFieldRef& f : *fields)
            if (f && vb::UCase(f->Fieldname) == vb::UCase(name)) return f->Index;
    vb::Raise(ErrGeneral, "LoadData", "Campo " + name + " inesistente nel filtro");
}

// The text up to the next comma; raises when there is none.
std::string TakeItem(std::string& rest) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string::npos) vb::Raise(ErrGeneral, "LoadData", "Filtro non valido");
    std::string item = rest.substr(0, comma);
    rest.erase(0, comma + 1);
    return item;
}

} // namespace

std::string FilterRowText(const ProcFilter& row, MaskCollection& recordFields,
                          MaskCollection* holdingsFields) {
    // Empty slots keep their comma, so the parts can be told apart by position. A row with only
    // NATURA in slot 1, Compare 1, CfrFlag 0 and value M becomes NATURA,,,,,,1,0,"M".
    std::string text;
    for (int slot = 1; slot <= 6; ++slot)
        text += NameOf(MaskOfSlot(slot, recordFields, holdingsFields),
                       row.FieldIdx[static_cast<std::size_t>(slot - 1)]) +
                ",";
    return text + std::to_string(row.Compare) + "," + std::to_string(row.CfrFlag) + ",\"" +
           row.Value + "\"";
}

ProcFilter ParseFilterRow(const std::string& text, MaskCollection& recordFields,
                          MaskCollection* holdingsFields) {
    ProcFilter row;
    std::string rest = text;
    for (int slot = 1; slot <= 6; ++slot) {
        const std::string name = TakeItem(rest);
        if (!name.empty())
            row.FieldIdx[static_cast<std::size_t>(slot - 1)] =
                IndexOf(MaskOfSlot(slot, recordFields, holdingsFields), name);
    }
    row.Compare = Number(TakeItem(rest));
    rest = vb::LTrim(rest);
    row.CfrFlag = Number(TakeItem(rest));
    // What follows the eighth comma is the value, commas included. Blanks are removed first so
    // that the opening quote is found; one quote then goes from each end, and quotes inside the
    // value survive.
    rest = vb::LTrim(rest);
    if (!rest.empty() && rest.front() == '"') rest.erase(0, 1);
    if (!rest.empty() && rest.back() == '"') rest.pop_back();
    row.Value = rest;
    return row;
}

std::vector<ProcParms> LoadExportProcedures(MaskCollection& recordFields,
                                            MaskCollection* holdingsFields,
                                            const IniProfile& profile,
                                            std::vector<ProcParms>* loaded) {
    std::vector<ProcParms> local;
    std::vector<ProcParms>& list = loaded ? *loaded : local;
    list.clear();
    for (const std::string& key : Keys(ListSection, profile)) {
        const std::string name = Read(ListSection, key, "", profile);
        // A key with an empty name is what SaveExportProcedures leaves behind when the list gets
        // shorter. After going from three procedures to two, ExportProc3 is skipped here.
        if (name.empty()) continue;
        ProcParms& p = list.emplace_back();
        p.Name = name;
        p.Key = key;
        const std::string files = key + " Files";
        const std::string filters = key + " Filters";
        try {
            p.NoFilter = Number(Read(files, "NOFLT", "0", profile));
            p.NoPosse = Number(Read(files, "NOPOSSE", "0", profile));
            p.ArchiveFile = Read(files, "DBR", "", profile);
            p.Full = Number(Read(files, "FULL", "0", profile));
            p.Isbd = Number(Read(files, "ISBD", "0", profile));
            for (const std::string& flt : Keys(filters, profile)) {
                const std::string text = Read(filters, flt, "", profile);
                if (!text.empty())
                    p.Filters.push_back(ParseFilterRow(text, recordFields, holdingsFields));
            }
        } catch (...) {
            // The procedure being read is removed before the error goes on, so a caller that
            // passed loaded keeps the complete ones read before it.
            list.pop_back();
            throw;
        }
    }
    return list;
}

void SaveExportProcedures(std::vector<ProcParms>& procedures, MaskCollection& recordFields,
                          MaskCollection* holdingsFields, const IniProfile& profile) {
    // The whole list in one write of the file: a write that fails loses
    // nothing, and a value the file cannot hold is refused before any write.
    std::vector<win::ProfileSectionText> sections{{ListSection, {}}};
    int i = 0;
    for (ProcParms& p : procedures) {
        // Keys are given anew from 1 in list order, whatever Key held before.
        const std::string key = "ExportProc" + std::to_string(++i);
        // The list section is reached by index each time, because push_back below may move the
        // vector's elements and would leave a reference dangling.
        sections[0].Entries.emplace_back(key, p.Name);
        sections.push_back({key + " Files",
                            {{"NOFLT", std::to_string(p.NoFilter)},
                             {"NOPOSSE", std::to_string(p.NoPosse)},
                             {"DBR", p.ArchiveFile},
                             {"FULL", std::to_string(p.Full)},
                             {"ISBD", std::to_string(p.Isbd)}}});
        win::ProfileSectionText filters{key + " Filters", {}};
        int j = 0;
        for (const ProcFilter& row : p.Filters)
            filters.Entries.emplace_back("Flt" + std::to_string(++j),
                                         FilterRowText(row, recordFields, holdingsFields));
        sections.push_back(std::move(filters));
    }
    // Keys beyond the new list stay, empty, as the list has always kept them.
    for (const std::string& key : Keys(ListSection, profile))
        if (std::none_of(
                sections[0].Entries.begin(), sections[0].Entries.end(),
                [&](const auto& entry) { return vb::UCase(entry.first) == vb::UCase(key); }))
            sections[0].Entries.emplace_back(key, std::string());
    WriteIniSections(sections, profile);
    // Key changes only after the write, so an error raised there leaves the procedures with the
    // keys they had.
    i = 0;
    for (ProcParms& p : procedures)
        p.Key = "ExportProc" + std::to_string(++i);
}

} // namespace kora
