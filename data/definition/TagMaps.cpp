/*
 * Connects mask fields with the tags of the legacy layouts. MTagsInit lists the tags of a mask,
 * and the Tag2 and PTag2 lookups search the stored maps of a work set for the field behind a tag.
 * LoadTags walks a loaded record area by area and turns the occurrences of the selected fields
 * into tagged texts. Default330Tags and DefaultMergeTags create masks from the entry texts held
 * here; both go through BuildMask and hand it a finishing step that settles the tags.
 */
#include "data/definition/TagMaps.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/Areas.h"
#include "data/definition/DbDefinition.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/MaskOptions.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

std::int16_t BuiltInServerField(const std::string& tag) {
    // Compared as a number: a tag beyond the 16-bit range has no server field.
    const double number = vb::Val(tag);
    if (number < 1 || number > 26) return 0;
    switch (WholeNumber(tag)) {
    case 1:
        return 14;
    case 2:
        return 16;
    case 3:
        return 17;
    case 5:
        return 18;
    case 17:
        return 19;
    case 23:
        return 8;
    case 26:
        return 9;
    default:
        return 0;
    }
}

// Val reads the number at the start of the text and gives 0 when there is none. An empty tag
// therefore counts as zero, and a list such as "20-22-66" counts by its first number, 20.
bool TagNumberIsZero(const std::string& tag) {
    return vb::Val(tag) == 0;
}

// use330 wins when both switches are set. With useQTag a field whose QTag equals its FieldTag is
// passed over too, which leaves the fields with a differing tag.
bool Skipped(const MaskField& field, bool use330, bool useQTag) {
    if (field.NoInMask) return true;
    if (use330) return TagNumberIsZero(field.Export330Tag);
    if (useQTag) return TagNumberIsZero(field.QTag) || field.QTag == field.FieldTag;
    return TagNumberIsZero(field.FieldTag);
}

struct TagLevel {
    // Occurrences of the area begun so far; 0 means that the next beginning field opens the area
    // afresh.
    std::int16_t occ = 0;
    // Mask position, from 1, of the field that opened the area, and 0 while none has. Further
    // occurrences start again from here.
    std::int32_t first = 0;
    // Position of the field whose AreaOccs counts when the area ends on a main field: the opening
    // field itself at level 1, the opening field of the enclosing level further down.
    std::int32_t govern = 0;
};

// Builds a mask from "NAME/OPTIONS#len#" entries.
template <class Finish>
void BuildMask(MaskCollection& mask, const std::string& entries, Finish finish) {
    ClearCollection(mask);
    std::string text = entries;
    std::int16_t position = 0;
    while (!text.empty()) {
        const std::size_t hash = text.find('#');
        const std::size_t lengthEnd =
            hash == std::string::npos ? std::string::npos : text.find('#', hash + 1);
        // An entry needs both hash signs; without the second one there is no length to read and no
        // place to cut.
        if (lengthEnd == std::string::npos) vb::Raise(5);
        const std::string head = text.substr(0, hash);
        auto field = std::make_shared<MaskField>();
        field->Fieldname = BareFieldName(head);
        field->FieldLen = WholeNumber(text.substr(hash + 1, lengthEnd - hash - 1));
        field->FieldLabel = field->Fieldname;
        text.erase(0, lengthEnd + 1);
        const std::size_t slash = head.find('/');
        if (slash != std::string::npos)
            for (std::string option : vb::Split(head.substr(slash + 1), "/"))
                MFieldOption(*field, option);
        // A main field given without a level opens a level 1 area, as EDITORE does. LUOGO and
        // DAT1_BI behind it carry LEVEL=1 themselves and so fall into its area.
        if (field->Level == 0 && field->MainField) field->Level = 1;
        // finish runs before the default length, the Index and the Add, so it sees the options as
        // read and FieldLen may still be 0.
        finish(*field);
        if (field->FieldLen == 0) field->FieldLen = 255;
        field->FldSize = field->FieldLen;
        field->FldType = 10;
        field->Index = ++position;
        mask.Add(field, vb::Variant(field->Fieldname));
    }
}

std::string HoldingsEntries330() {
    struct Row {
        const char* name;
        int tag330;
        int qtag;
    };
    static const Row rows[] = {
        {"NRE", 43, 2},    {"BARCODE", 44, 11}, {"SEGNA", 45, 3},    {"BIB", 46, 4},
        {"VOL", 47, 5},    {"STATUS", 48, 9},   {"SEZIONE", 49, 10}, {"SPECIFICAZIONE", 50, 12},
        {"SERIE", 51, 13}, {"NUMERO", 55, 17},  {"CONSERV", 56, 18},
    };
    std::string text;
    for (const Row& r : rows)
        text += std::string(r.name) + "/330=" + std::to_string(r.tag330) +
                "/QTAG=" + std::to_string(r.qtag) + "#255#";
    return text;
}

// A QTAG may be a list joined by dashes. The order of entries matters, since a field with LEVEL=1
// joins the area of the main field before it: NUM_COL goes with COLLEZ, NUM_CO2 with COLLEZ2.
const char* const CatalogueEntries330 = "BID/330=1000/QTAG=1#10#"
                                        "NATURA/330=1/QTAG=2#1#"
                                        "PAESE/330=3/QTAG=38#2#"
                                        "LINGUA/330=4/QTAG=39#3#"
                                        "VED1/330=5/QTAG=17/BEGINAREATAG=10005,TIPAUT1#255#"
                                        "TIT_PRO/330=7/QTAG=5#255#"
                                        "RESPONS/330=8/QTAG=6#255#"
                                        "EDIZIO/330=9/QTAG=10#255#"
                                        "NUMERAZ/330=10/QTAG=55#255#"
                                        "NOTE_PUB/330=12/QTAG=11#255#"
                                        "EDITORE/MAINFIELD/330=15/REPLICABLE/QTAG=112#255#"
                                        "LUOGO/LEVEL=1/330=16/REPLICABLE/QTAG=111#255#"
                                        "DAT1_BI/LEVEL=1/330=17/QTAG=3#255#"
                                        "COLLAZ/330=14/QTAG=12#255#"
                                        "COLLEZ/MAINFIELD/330=19/QTAG=13#255#"
                                        "NUM_COL/LEVEL=1/330=20/QTAG=14#8#"
                                        "COLLEZ2/MAINFIELD/330=19/QTAG=53#255#"
                                        "NUM_CO2/LEVEL=1/330=20/QTAG=54#8#"
                                        "NOTE/330=21/REPLICABLE/QTAG=15#255#"
                                        "ISBN_IS/330=22/QTAG=28#13#"
                                        "VED2/REPLICABLE/MAINFIELD/330=24/QTAG=19-21-64-68-72/#255#"
                                        "TIPAUT2/LEVEL=1/330=25/QTAG=20-22-66-70-74#1#"
                                        "TIT_UNI/330=27/QTAG=8#255#"
                                        "TIT_ORI/330=28/QTAG=9#255#"
                                        "LEGTIT1/330=29/QTAG=83-85-87#255#"
                                        "DEWEY/REPLICABLE/330=31/QTAG=26#20#"
                                        "SOG1/REPLICABLE/330=33/QTAG=23-24-25-76-77-78#255#"
                                        "ABSTRA1/330=35/QTAG=79#255#"
                                        "VEDREL1/REPLICABLE/330=36/QTAG=90-91-92-93-94-95#255#"
                                        "PROVEN/330=38/QTAG=43#4#"
                                        "PREZZO/330=39/QTAG=37#10#";

// The legacy record layout; tags run on from the last one given.
const char* const CatalogueMergeEntries =
    "BID#10#NATURA#1#DAT1_BI#4#DAT2_BI#4#TIT_PRO#255#COMPLEMENTO/TAG=105#255#RESPONSABILITA/"
    "TAG=106#255#"
    "RESPONS/TAG=6#255#TIT_PAR#2#TIT_UNI#255#TIT_ORI#255#EDIZIO#255#NOTE_PUB#255#LUOGO/TAG=111#255#"
    "EDITORE/TAG=112#255#COLLAZ/TAG=12#255#COLLEZ#255#NUM_COL#255#NOTE#255#SPECILO#255#VED1#255#"
    "TIPAUT1#1#VED2#255#TIPAUT2#1#VED3#255#TIPAUT3#1#SOG1#255#SOG2#255#SOG3#255#DEWEY#255#N_BNI#8#"
    "ISBN_IS#13#NINV#14#TIPDAT#1#BIBLIO#3#UTECLEC#10#ORACREA#5#RIPROD#1#CONTROl#2#STATUS#2#PREZZO#"
    "255#"
    "PAESE#2#LINGUA#3#BNIME#8#TIPPRE#1#PROVINC#2#PROVEN#4#VID1#255#VID2#255#VID3#255#TIPVED1#1#"
    "TIPVED2#1#TIPVED3#1#COLL_C#255#TIPINV#255#TIT_PR2#255#COLLEZ2#255#NUM_CO2#255#NUMERAZ#255#"
    "PERIODI#255#FORMAT#255#COLL_C2#255#DATCREA#255#BIDPA#10#NUMIMMAG#255#QUANTIMMAG#255#FILLER1#1#"
    "VED4#255#VID4#255#TIPAUT4#1#TIPVED4#1#VED5#255#VID5#255#TIPAUT5#1#TIPVED5#1#VED6#255#VID6#255#"
    "TIPAUT6#1#TIPVED6#1#SOG4#255#SOG5#255#SOG6#255#ABSTRA1#255#ABSTRA2#255#ABSTRA3#255#NOTE2#255#"
    "LEGTIT1#255#CLETIT1#255#LEGTIT2#255#CLETIT2#255#LEGTIT3#255#CLETIT3#255#PARTE#255#VEDREL1#255#"
    "VEDREL2#255#VEDREL3#255#VEDREL4#255#VEDREL5#255#VEDREL6#255#TIPMAT#255#IMPRON#255#MOTIVO#1#";

const char* const HoldingsMergeEntries =
    "BID/TAG=1#255#NRE/TAG=2#255#SEGNA/TAG=3#255#BIB/TAG=4#255#VOL/TAG=5#255#";

} // namespace

std::int16_t ServerFieldOf(const std::string& tag) {
    return ServerFieldOfTagHook()(tag);
}

Hook<std::int16_t(const std::string& tag)>& ServerFieldOfTagHook() {
    static Hook<std::int16_t(const std::string&)> hook(BuiltInServerField);
    return hook;
}

// Items are keyed by FieldTag, hold the server field number as text and are numbered by their
// place in tags. Fields whose tag is not above 0 are left out and take up no number.
void DbDefinition::MTagsInit(const MaskCollection& mask, StringsCollection& tags) {
    try {
        ClearCollection(tags);
        for (const MaskFieldRef& field : mask) {
            if (vb::Val(field->FieldTag) <= 0) continue;
            Collection_Add(tags,
                           MakeStrings(field->FieldTag,
                                       std::to_string(ServerFieldOf(field->FieldTag)),
                                       static_cast<std::int16_t>(tags.Count() + 1)),
                           field->FieldTag);
        }
    } catch (...) {
        ErrSaveCurrent("MTagsInit");
        ErrRaise();
    }
}

// Tries tag as a key first. Only when that fails does it walk the map for an item whose Stringa,
// read as a list joined by dashes, holds the tag; the earliest such item wins. An empty tag raises
// error 5, but without a work set the answer is 0 whatever the tag.
std::int16_t DbDefinition::Tag2Index(const std::string& workSet, const std::string& tag) {
    if (workSet.empty()) return 0;
    const StringsCollection& map = *SetOf(workSet).MTAGS;
    if (tag.empty()) vb::Raise(5, "Collection");
    if (const StringsRef* item = map.Find(tag)) return (*item)->Index;
    for (const StringsRef& item : map) {
        std::string list = item->Stringa;
        if (InList(list, tag, "-")) return item->Index;
    }
    return 0;
}

std::int16_t DbDefinition::PTag2Index(const std::string& workSet, const std::string& tag) {
    if (workSet.empty()) return 0;
    const StringsCollection& map = *SetOf(workSet).MPTAGS;
    if (tag.empty()) vb::Raise(5, "Collection");
    const StringsRef* item = map.Find(tag);
    return item ? (*item)->Index : 0;
}

std::string DbDefinition::Tag2Field(const std::string& workSet, const std::string& tag) {
    const std::int16_t index = Tag2Index(workSet, tag);
    if (index == 0) return {};
    return SetOf(workSet).MFIELDS->Item(vb::Variant(index))->Fieldname;
}

std::string DbDefinition::PTag2Field(const std::string& workSet, const std::string& tag) {
    const std::int16_t index = PTag2Index(workSet, tag);
    if (index == 0) return {};
    return SetOf(workSet).MFIELDS->Item(vb::Variant(index))->Fieldname;
}

// Walks the mask positions with jumps back: when an area ends and its governing field has more
// AreaOccs than were done, the walk returns to the area's first field. With AreaOccs 2 on EDITORE,
// the fields EDITORE, LUOGO and DAT1_BI are visited twice, with AREA 1 and then AREA 2 in their
// keys.
void LoadTags(MaskCollection& mask, StringsCollection& tags, bool use330, bool useQTag) {
    try {
        ClearCollection(tags);
        std::vector<TagLevel> levels(1);
        levels[0].occ = 1;
        std::int16_t n = 0;
        // Split values by mask position. They must outlive a pass, because a field is split only
        // in the first occurrence of its area and later passes read their rows from here.
        std::map<std::int32_t, OccurrenceTable> tables;
        const std::int32_t count = mask.Count();
        auto fieldAt = [&](std::int32_t i) -> MaskField& { return *mask.Item(vb::Variant(i)); };
        std::int32_t i = 1;
        while (i <= count) {
            MaskField& field = fieldAt(i);
            if (Skipped(field, use330, useQTag)) {
                ++i;
                continue;
            }
            bool begin = true;
            // A level below 0 must not index the table: a main field there opens
            // a top-level area, any other field counts as outside any area.
            const std::int16_t fieldLevel =
                field.MainField && field.Level < 1 ? 1 : std::max<std::int16_t>(field.Level, 0);
            if (field.MainField || fieldLevel > n) {
                n = fieldLevel;
                if (static_cast<std::int16_t>(levels.size()) <= n)
                    levels.resize(static_cast<std::size_t>(n) + 1);
                // A new occurrence of a top-level area makes the areas inside it count from 1
                // again.
                if (field.MainField && fieldLevel == 1)
                    for (std::size_t e = 2; e < levels.size(); ++e)
                        levels[e].occ = 0;
            } else if (n == 0) {
                // A plain field outside areas is handled as a level 1 area of its own, so its keys
                // carry AREA 1.
                levels.assign(2, TagLevel{});
                n = 1;
            } else {
                begin = false;
            }
            TagLevel& level = levels[static_cast<std::size_t>(n)];
            if (begin) {
                if (level.occ == 0) {
                    level.first = i;
                    level.govern = n == 1 ? i : levels[static_cast<std::size_t>(n) - 1].first;
                }
                ++level.occ;
            }
            OccurrenceTable& table = tables[i];
            if (level.occ == 1) SplitFieldValue(field, table);
            std::int32_t occs = field.FieldOccs(level.occ);
            if (occs == 0)
                occs = table.empty() ? 0 : static_cast<std::int32_t>(table.front().size());
            // Rows count from 0, occurrences from 1. Past the last row texts is null and the items
            // get an empty text, so the occurrences asked for still have their keys.
            const std::vector<std::string>* texts =
                level.occ >= 1 && static_cast<std::size_t>(level.occ) <= table.size()
                    ? &table[static_cast<std::size_t>(level.occ) - 1]
                    : nullptr;
            for (std::int32_t k = 1; k <= occs; ++k) {
                // QTag goes into the key even when the field was selected by another tag. The
                // second LUOGO of a first area gets "#NAME#LUOGO#TAG#111#AREA#1#OCC#2#".
                const std::string key = "#NAME#" + field.Fieldname + "#TAG#" + field.QTag +
                                        "#AREA#" + std::to_string(level.occ) + "#OCC#" +
                                        std::to_string(k) + "#";
                const std::string text = texts && static_cast<std::size_t>(k) <= texts->size()
                                             ? (*texts)[static_cast<std::size_t>(k) - 1]
                                             : std::string();
                Collection_Add(
                    tags, MakeStrings(key, text, static_cast<std::int16_t>(tags.Count() + 1)), key);
            }
            bool ends = i == count;
            if (!ends) {
                const MaskField& next = fieldAt(i + 1);
                // An area ends before a field of a lower level or before a main field of the same
                // level; the start of a deeper area does not end it.
                ends = next.Level < n || (next.Level == n && next.MainField);
            }
            if (ends) {
                const std::int32_t g = field.MainField ? level.govern : level.first;
                const MaskField& governing = fieldAt(g);
                // A field outside any area has one occurrence; nothing to go back to.
                if (governing.AreaOccs > level.occ && governing.Level >= 1 &&
                    static_cast<std::size_t>(governing.Level) < levels.size() &&
                    levels[static_cast<std::size_t>(governing.Level)].first >= 1) {
                    i = levels[static_cast<std::size_t>(governing.Level)].first;
                    // With n at 0 the field returned to begins an occurrence even if it is not a
                    // main field. Otherwise occ would stay as it is and the same jump would be
                    // taken without end.
                    n = 0;
                    continue;
                }
                --n;
                levels.pop_back();
                if (n < 0) n = 0;
                if (levels.empty()) levels.assign(1, TagLevel{1, 0, 0});
            }
            ++i;
        }
    } catch (...) {
        ErrSaveCurrent("LoadTags");
        ErrRaise();
    }
}

void Default330Tags(MaskCollection& mask, bool isPosse, std::int16_t& flags) {
    BuildMask(mask, isPosse ? HoldingsEntries330() : std::string(CatalogueEntries330),
              [](MaskField& field) {
                  // A single QTAG ends up equal to FieldTag. Of a list only the first tag is
                  // taken, so VED2 gets FieldTag 19 and keeps "19-21-64-68-72" as its QTag.
                  if (field.QTag.empty()) field.QTag = field.FieldTag;
                  if (field.FieldTag.empty())
                      field.FieldTag = field.QTag.substr(0, field.QTag.find('-'));
              });
    flags = 0;
    bool areas = false;
    for (const MaskFieldRef& field : mask) {
        // Hidden fields count for neither flag. A visible EDITORE, repeatable and on level 1, is
        // enough to give 3.
        if (field->NoVisible()) continue;
        if (field->Level >= 1) areas = true;
        if (field->Replicable) flags |= 2;
    }
    if (areas) {
        flags |= 1;
        FieldsInit(mask);
    }
}

void DefaultMergeTags(MaskCollection& mask, bool isPosse) {
    std::int32_t running = 0;
    BuildMask(mask, isPosse ? HoldingsMergeEntries : CatalogueMergeEntries,
              [&running](MaskField& field) {
                  // A given TAG restarts the count, which is kept from entry to entry. After
                  // RESPONS/TAG=6, TIT_PAR gets 7 and TIT_UNI 8; LUOGO and EDITORE take 111 and
                  // 112, and COLLAZ sets the count back to 12. An entry added or removed without a
                  // TAG therefore shifts the tags after it, up to the next one given.
                  if (!field.FieldTag.empty())
                      running = static_cast<std::int32_t>(vb::Val(field.FieldTag));
                  else
                      ++running;
                  field.FieldTag = std::to_string(running);
                  // With both tags equal, LoadTags selects none of these fields under useQTag.
                  field.QTag = field.FieldTag;
              });
}

} // namespace kora
