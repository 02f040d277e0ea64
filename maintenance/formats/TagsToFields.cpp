/*
 * Maps the numbered values of a work list onto the fields of a mask. MapTagsToFields first fills a
 * shared tag buffer, through RecordMode for records or LoadPFields30 for holdings. If values are
 * wanted, CopyValues reads that buffer back into the fields, and JoinAreas folds their occurrences
 * into joined strings. The order is fixed, since JoinAreas works on the occurrences that
 * CopyValues stored. Separators, inventory mask and conversion table come from the one
 * MappingOptions object and must be set beforehand.
 */
#include "maintenance/formats/TagsToFields.h"

#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "common/ErrorConvention.h"
#include "data/definition/Areas.h"
#include "data/definition/ValueMasks.h"
#include "maintenance/formats/TagBuffers.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Borrows the field from the mask collection, so it must not outlive it. tag is the numeric value
// of FieldTag.
struct Taking {
    MaskField* field;
    int tag;
};

// Index 0 and indexes past the end read as empty, so a short work list behaves as if its missing
// tags had no value.
std::string At(const TagWorkList& work, int index) {
    return index >= 1 && index < static_cast<int>(work.size())
               ? work[static_cast<std::size_t>(index)]
               : std::string();
}

// The trimmed text before the separator; the text itself without it.
std::string CutBefore(const std::string& text, const std::string& separator) {
    std::size_t at = text.find(separator);
    return at == std::string::npos ? text : vb::Trim(text.substr(0, at));
}

// Gives empty text when the separator is missing, where CutBefore gives the whole text.
std::string AfterFirst(const std::string& text, const std::string& separator) {
    std::size_t at = text.find(separator);
    return at == std::string::npos ? std::string() : text.substr(at + separator.size());
}

// Returns at least one item, so front() on the result is valid: empty text gives one empty item,
// and "a--b" gives "a", "" and "b".
std::vector<std::string> Items(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        items.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return items;
}

bool IsAuthor(int tag) {
    return tag == 19 || tag == 21 || tag == 64 || tag == 68 || tag == 72;
}
bool IsAuthorType(int tag) {
    return tag == 20 || tag == 22 || tag == 66 || tag == 70 || tag == 74;
}

// The tags whose rules the legacy layout defines for a field of that tag.
bool IsLegacyTarget(int tag) {
    return (tag >= 1 && tag <= 98) || tag == 105 || tag == 106 || tag == 111 || tag == 112;
}
// Sources that name a part of an area, cut the same whatever the field.
bool IsPartSource(int tag) {
    return tag == 5 || tag == 6 || tag == 105 || tag == 106 || tag == 111 || tag == 112 ||
           tag == 13 || tag == 14 || tag == 53 || tag == 54 || tag == 15;
}

// Leaves out fields with NoInMask set and fields whose tag isn't a number other than 0. Mask order
// is kept, and RecordMode needs it to hand a carried author on to later fields.
std::vector<Taking> TakingPart(MaskCollection& fieldSet) {
    std::vector<Taking> list;
    for (std::int32_t i = 1; i <= fieldSet.Count(); ++i) {
        MaskField* field = fieldSet.Item(i).get();
        int tag = static_cast<int>(vb::Val(field->FieldTag));
        if (field->NoInMask == 0 && tag != 0) list.push_back({field, tag});
    }
    return list;
}

// Returns null when no field has the index; callers must test for it.
MaskField* FieldByIndex(MaskCollection& fieldSet, std::int16_t index) {
    for (std::int32_t i = 1; i <= fieldSet.Count(); ++i)
        if (fieldSet.Item(i)->Index == index) return fieldSet.Item(i).get();
    return nullptr;
}

// For each field, walks the source tags listed in QTag, reads the source's text, cuts it by the
// rule of the field's tag and stores a non-empty result under that tag. Several sources can thus
// add several values to one field.
void RecordMode(MaskCollection& fieldSet, const std::vector<Taking>& fields,
                const TagWorkList& work) {
    std::set<int> maskTags;
    int top = 0;
    for (const Taking& t : fields) {
        maskTags.insert(t.tag);
        top = std::max(top, t.tag);
    }
    RecordTags().Reset(top);
    auto has = [&](int tag) { return maskTags.count(tag) != 0; };
    // These two outlive the field loop: tag 17 fills them, and author and type fields further down
    // the mask use them up.
    std::optional<std::string> carriedAuthor;
    std::optional<std::string> carriedType;
    for (const Taking& t : fields) {
        const int target = t.tag;
        std::vector<std::string> items = Items(t.field->QTag, '-');
        for (std::size_t j = 1; j <= items.size(); ++j) {
            int source = static_cast<int>(vb::Val(items[j - 1]));
            // The first item that isn't a number ends the list, so "5-x-7" uses source 5 alone. An
            // empty QTag gives no source at all.
            if (source == 0) break;
            std::string v;
            // The parts of the title and publication areas come out of their
            // area; an archive that stores a part as a tag of its own gives
            // it whole, already cut.
            bool ownPart = false;
            if (source == 105 || source == 106) {
                v = At(work, 6);
            } else if (source == 111 || source == 112) {
                v = At(work, 11);
                // The separately stored part is used only when area tag 11 is empty.
                if (v.empty() && !At(work, source).empty()) {
                    v = At(work, source);
                    ownPart = true;
                }
            } else if (source <= 98) {
                v = At(work, source);
            }
            // A field numbered in a layout of its own takes the part that its
            // legacy tag names, as a field of that tag would.
            int rule = target;
            // For example, field 200 with source 13 follows rule 13, while with source 7 it keeps
            // rule 200 and takes the value unchanged in the default case.
            if (!IsLegacyTarget(target) && IsPartSource(source)) rule = source;
            // Rule 0 leads to the default case, which copies the value; cutting it again at " : "
            // could lose it, as a part of its own has no separator.
            if (ownPart && (rule == 111 || rule == 112)) rule = 0;
            std::string result;
            // In the cases below, continue goes to the next source without storing, while break
            // goes on to the store after the switch, which passes over empty results.
            switch (rule) {
            case 5:
                if (v.empty()) continue;
                // How much is cut depends on which other parts the mask has. From "Main : Sub /
                // Name", a mask with 105 keeps "Main", one with 106 alone keeps "Main : Sub", and
                // one with 6 alone keeps "Main". With none of them the text stays whole.
                if (has(105)) v = CutBefore(v, " : ");
                if (has(106)) v = CutBefore(v, " / ");
                if (has(6) && !has(106)) v = CutBefore(CutBefore(v, " : "), " / ");
                result = v;
                break;
            case 6:
            case 105:
            case 106: {
                std::string p = v;
                std::string w = At(work, 5);
                if (!w.empty()) {
                    // The part that rule 5 may cut off is recovered here, from the first " : " or
                    // else the first " / ". "Main : Sub / Name" gives ": Sub / Name", which is put
                    // behind the value already read, if there is one.
                    std::size_t at = w.find(" : ");
                    if (at == std::string::npos) at = w.find(" / ");
                    std::string tail =
                        at == std::string::npos ? std::string() : vb::Trim(w.substr(at));
                    result = p.empty() ? tail : p + " " + tail;
                } else {
                    if (p.empty()) continue;
                    result = p;
                }
                // Rule 105 takes what stands after ": " and before "/ ", and gives nothing without
                // ": ".
                if (rule == 105) {
                    std::size_t slash = result.find("/ ");
                    std::string part =
                        slash == std::string::npos ? result : result.substr(0, slash);
                    result = AfterFirst(part, ": ");
                } else if (rule == 106) {
                    // Rule 106 takes what follows "/ ". Text with ": " but no slash belongs to 105
                    // and is cleared; text with neither mark is kept whole.
                    if (result.find("/ ") != std::string::npos)
                        result = AfterFirst(result, "/ ");
                    else if (result.find(": ") != std::string::npos)
                        result.clear();
                }
                if (result.empty()) continue;
                break;
            }
            case 11:
                result = v;
                break;
            case 111:
                // Rules 111 and 112 share one value: "Town : House, 1990" gives "Town" here and
                // "House" under 112. Without " : " both stay empty.
                result = v.find(" : ") == std::string::npos ? std::string() : CutBefore(v, " : ");
                break;
            case 112: {
                std::size_t at = v.find(" : ");
                if (at != std::string::npos) {
                    std::string rest = v.substr(at + 3);
                    result = vb::Trim(rest.substr(0, rest.find(", ")));
                }
                break;
            }
            case 13:
            case 53:
                if (v.empty()) continue;
                // The text is cut at the semicolon only if the following tag is empty. With
                // "Series ; 5" in tag 13 and nothing in 14, rule 13 gives "Series" and rule 14
                // gives "5". If 14 has a value, both tags are taken as they stand.
                result = !At(work, rule + 1).empty() ? v : vb::Trim(v.substr(0, v.find(';')));
                break;
            case 14:
            case 54:
                if (!v.empty()) {
                    result = v;
                } else {
                    std::vector<std::string> parts = Items(At(work, rule - 1), ';');
                    result = parts.size() >= 2 ? vb::Trim(parts[1]) : std::string();
                }
                break;
            case 15:
                // A lone full stop counts as no value.
                result = v == "." ? std::string() : v;
                break;
            case 17: {
                if (v.empty()) continue;
                std::string q = At(work, 18);
                // Type empty or "1" keeps the author in this field. With "A" in tag 17 and "2" in
                // tag 18, nothing is stored here, and both values wait for later fields.
                if (q.empty() || q == "1") {
                    result = v;
                } else {
                    // A secondary author: carried to the added-author fields.
                    carriedAuthor = v;
                    carriedType = q;
                }
                break;
            }
            default:
                // The carried value is placed at the field's first source only, so a field with
                // several sources doesn't receive it twice.
                if ((IsAuthor(target) || IsAuthorType(target)) && j == 1) {
                    std::optional<std::string>& carried =
                        IsAuthor(target) ? carriedAuthor : carriedType;
                    if (carried) {
                        int occ = 0;
                        SetTag(TagText(target), *carried, occ);
                        const MaskField* test = t.field;
                        // A type field follows its father's Replicable setting when the father is
                        // found, so that it takes the same branch as the author field it belongs
                        // to.
                        if (IsAuthorType(target) && t.field->Father != 0)
                            if (const MaskField* father = FieldByIndex(fieldSet, t.field->Father))
                                test = father;
                        // A replicable field takes the carried value and then its own as well,
                        // which ends the carrying.
                        if (test->Replicable) {
                            carried.reset();
                            result = v;
                        } else {
                            if (v.empty()) {
                                carried.reset();
                                if (IsAuthor(target)) carriedType.reset();
                            } else {
                                // A field that holds one value gives its own up to the next author
                                // or type field. With "A" carried, "B" in 19 and 21 empty, 19 gets
                                // "A" and 21 gets "B".
                                carried = v;
                            }
                            continue;
                        }
                        break;
                    }
                }
                result = v;
                break;
            }
            if (!result.empty()) {
                int occ = 0;
                SetTag(TagText(target), result, occ);
            }
        }
    }
}

// Reads the tag buffer back into the fields, one occurrence after another, until the buffer
// reports occurrence 0. Fields kept out of the mask or marked ForceNoWrite are left alone.
void CopyValues(MaskCollection& fieldSet, bool holdingsMode, int areaFlags) {
    if (areaFlags & 1) FieldsInit(fieldSet);
    for (std::int32_t f = 1; f <= fieldSet.Count(); ++f) {
        MaskField& field = *fieldSet.Item(f);
        if (field.NoInMask != 0 || field.ForceNoWrite != 0) continue;
        // The default is worked out once a field: a date default parses a date.
        const std::string defaultText = field.Default();
        field.FieldValue = defaultText;
        for (int i = 1;; ++i) {
            // Both variables are handed to the lookup and read again after it, so they must be set
            // afresh in each round.
            std::string text = defaultText;
            int occ = i;
            if (holdingsMode)
                GetPosseTag(field.FieldTag, text, occ);
            else
                GetTag(field.FieldTag, text, occ);
            if (occ == 0) break;
            field.FieldValue = text;
            // An empty value ends the list for a replicable field of level 0, and for an area's
            // main field from its second occurrence on. Other fields store the empty value, which
            // keeps their occurrence numbers in step with the area.
            if (text.empty() && ((field.Level == 0 && field.Replicable) ||
                                 (i > 1 && field.Level == 1 && field.MainField))) {
                field.FValueOccs(i - 1);
                break;
            }
            // FieldFormat receives just the field, so FieldValue is set before this call. The
            // result is cut to FldSize, where 0 or less means no limit.
            if (field.FldType == 10) {
                std::string formatted = FieldFormat(field);
                if (field.FldSize > 0 && static_cast<int>(formatted.size()) > field.FldSize)
                    formatted.resize(static_cast<std::size_t>(field.FldSize));
                field.FieldValue = formatted;
            }
            field.FValue(i, field.FieldValue);
            // The cap keeps the occurrence count within the 16-bit counters that JoinAreas fills.
            if (i >= 32000) break;
        }
    }
}

// Needs the occurrences left by CopyValues. A replicable field of level 0 becomes one string:
// values a and b with separator ; give "a;b" and a count of 2. A main field of level 1 sets the
// number of area occurrences, and the fields after it are joined to match.
void JoinAreas(MaskCollection& fieldSet) {
    const TagMappingOptions& options = MappingOptions();
    for (std::int32_t f = 1; f <= fieldSet.Count(); ++f) {
        MaskField& field = *fieldSet.Item(f);
        if (field.Level == 0 && field.Replicable) {
            std::int32_t n = field.FValueOccs();
            field.FieldOccs(1, static_cast<std::int16_t>(n));
            std::string joined;
            for (std::int32_t i = 1; i <= n; ++i)
                joined += (i > 1 ? options.FieldSeparator : "") + vb::CStr(field.FValue(i));
            field.FieldValue = joined;
        } else if (field.Level == 1 && field.MainField) {
            std::string joined;
            std::int16_t l = 0;
            for (std::int32_t i = 1; i <= field.FValueOccs(); ++i) {
                std::string value = vb::CStr(field.FValue(i));
                // The first empty main value ends the area, so l is the number of filled
                // occurrences before it.
                if (value.empty()) break;
                joined += (i > 1 ? options.AreaSeparator : "") + value;
                l = static_cast<std::int16_t>(i);
            }
            field.FieldValue = joined;
            field.AreaOccs = l;
            for (std::int16_t i = 1; i <= l; ++i)
                field.FathersOcc(i, i);
            for (std::int16_t i = 1; i <= l; ++i) {
                for (std::int32_t g = f + 1; g <= fieldSet.Count(); ++g) {
                    MaskField& member = *fieldSet.Item(g);
                    // An area has no end mark here: its members are the fields after the main one,
                    // up to the first with a level below 1. Changing the mask order changes the
                    // areas.
                    if (member.Level < 1) break;
                    // The first round starts from empty text and so discards the value left by
                    // CopyValues. Later rounds add the separator even if the member has no value
                    // there: with three areas, separator | and a single value x, the result is
                    // "x||", and positions still match the main field.
                    std::string text = i == 1 ? std::string()
                                              : vb::CStr(member.FieldValue) + options.AreaSeparator;
                    if (i == 1) member.AreaOccs = l;
                    if (i <= member.FValueOccs()) text += vb::CStr(member.FValue(i));
                    member.FieldValue = text;
                    member.FieldOccs(i, 1);
                    // Each area occurrence is its own father's, as a record
                    // loaded from the catalogue has it.
                    if (member.Level == 1) member.FathersOcc(i, i);
                }
            }
        }
    }
}

// An index past the end gives empty text, so the tests on the first word also work for a blank
// shelf mark.
std::string Word(const std::vector<std::string>& words, std::size_t i) {
    return i < words.size() ? words[i] : "";
}

// Runs of blanks yield no empty words, whereas BlankCount counts each blank in a run.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    for (const std::string& w : Items(text, ' '))
        if (!w.empty()) words.push_back(w);
    return words;
}

int BlankCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), ' '));
}

} // namespace

// The same object is returned on each call, so a change made through the reference holds for later
// mappings too.
TagMappingOptions& MappingOptions() {
    static TagMappingOptions options;
    return options;
}

// The old table is cleared first, so a file that can't be opened returns false and leaves it
// empty. folder must end with its path separator, because the name is appended directly.
bool ReadConversionTable(const std::string& folder) {
    auto& table = MappingOptions().ConversionTable;
    table.clear();
    std::ifstream in(vb::AnsiToUtf8(folder + "CONVETBL.LST"), std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        // Split at the first comma: "AB,CD,E" gives "AB" and "CD,E". File order is kept and
        // matters, since the first matching entry wins in LoadPFields30.
        table.emplace_back(line.substr(0, comma), line.substr(comma + 1));
    }
    return true;
}

// Fills the holdings buffer position by position in ascending order. The order matters: position 2
// may be converted and set position 4 with it, and 13 and 17 are then cut from the converted text.
// With derive off, positions 10, 12, 13 and 17 are taken as stored if the work list reaches that
// far, and are worked out otherwise.
void LoadPFields30(MaskCollection& fieldSet, const TagWorkList& work, bool derive, bool convTable) {
    try {
        const TagMappingOptions& options = MappingOptions();
        // The highest index of the work list, or -1 when it is empty.
        const int u = static_cast<int>(work.size()) - 1;
        std::vector<Taking> fields = TakingPart(fieldSet);
        std::map<int, MaskField*> bySlot;
        int top = 0;
        for (const Taking& t : fields) {
            // emplace keeps the first field when two share a tag.
            bySlot.emplace(t.tag, t.field);
            top = std::max(top, t.tag);
        }
        TagBuffer& posse = PosseTags();
        posse.Reset(top);
        std::set<int> written;
        // Once a position has been stored, its new value is read from the buffer; before that, the
        // raw one from the work list.
        auto source = [&](int s) {
            if (written.count(s)) return GetPosseTagText(s);
            return At(work, s);
        };
        auto normalize = [&](const std::string& text) {
            return options.NormalizeShelfMark ? options.NormalizeShelfMark(text) : vb::Trim(text);
        };
        // Worked out once from the raw value, so 10 and 12 see the whole shelf mark although 3 may
        // later be stored shortened.
        const std::string shelf = normalize(At(work, 3));
        // The number of characters before the first # of the mask; an empty mask gives 0.
        const std::size_t inventoryLength = Items(options.InventoryMask, '#').front().size();
        for (int t = 1; t <= top; ++t) {
            auto mapped = bySlot.find(t);
            if (mapped == bySlot.end()) continue;
            std::string value;
            bool skip = false;
            if ((t == 10 || t == 12) && !derive && u >= t) {
                value = source(t);
            } else if (t == 10 || t == 12) {
                std::vector<std::string> words = Words(shelf);
                if (t == 10) {
                    // Positions 10, 3 and 12 split the shelf mark. "ROOM A.1 5" gives "ROOM",
                    // "A.1" and "5" when all three are in the mask. In "A.1 5" the first word has
                    // a full stop, so 10 stays empty, 3 gets "A.1" and 12 gets "5".
                    value = shelf.find(' ') == std::string::npos ||
                                    Word(words, 0).find('.') != std::string::npos
                                ? std::string()
                                : Word(words, 0);
                } else {
                    int blanks = BlankCount(shelf);
                    if (blanks >= 2 ||
                        (blanks == 1 && Word(words, 0).find('.') != std::string::npos))
                        value = words.empty() ? std::string() : words.back();
                }
            } else if (t == 13 && !derive && u >= 13) {
                value = source(13);
            } else if (t == 13) {
                std::string inventory = source(2);
                if (derive) {
                    if (options.InventoryMask.empty()) {
                        // Without a mask the split point isn't known, so the position isn't stored
                        // at all.
                        skip = true;
                    } else {
                        std::string library = written.count(4) ? GetPosseTagText(4) : At(work, 4);
                        std::size_t l4 = library.size();
                        // The text between the prefix of position 4 and the end of the masked
                        // length. With "AB" in position 4, length 6 and "AB123499", 13 gets "1234"
                        // and 17 gets the remaining "99".
                        if (l4 > 0 && inventoryLength > l4 && l4 < inventory.size())
                            value = inventory.substr(l4, inventoryLength - l4);
                    }
                } else {
                    // Without derivation the field lengths decide: the length of field 4 is
                    // skipped, or nothing if the mask lacks it, and then this field's own length
                    // is taken.
                    std::size_t skipLength =
                        bySlot.count(4)
                            ? static_cast<std::size_t>(std::max<int>(0, bySlot[4]->FieldLen))
                            : 0;
                    std::size_t length =
                        static_cast<std::size_t>(std::max<int>(0, mapped->second->FieldLen));
                    if (skipLength < inventory.size()) value = inventory.substr(skipLength, length);
                }
            } else if (t == 17 && !derive && u >= 17) {
                value = source(17);
            } else if (t == 17) {
                std::string inventory = source(2);
                if (derive) {
                    if (options.InventoryMask.empty())
                        skip = true;
                    else if (inventoryLength > 0 && inventoryLength < inventory.size())
                        value = inventory.substr(inventoryLength);
                } else {
                    std::size_t length =
                        static_cast<std::size_t>(std::max<int>(0, mapped->second->FieldLen));
                    // Takes the last FieldLen characters, or the whole text if it is no longer
                    // than that, before the field's mask is applied.
                    value = inventory.size() > length ? inventory.substr(inventory.size() - length)
                                                      : inventory;
                    ApplyMask(value, mapped->second->MaskFormat);
                }
            } else if (t == 2 && convTable) {
                std::string inventory = source(2);
                std::string upper = vb::UCase(inventory);
                bool matched = false;
                for (const auto& [old, replacement] : options.ConversionTable) {
                    std::string from = vb::UCase(old);
                    // Old prefixes match without regard to case, and empty ones are passed over.
                    // With entry "ab,x1", "AB77" becomes "X177" and position 4 becomes "X1".
                    if (!from.empty() && upper.compare(0, from.size(), from) == 0) {
                        value = vb::UCase(replacement) + inventory.substr(from.size());
                        SetPosseTag("4", vb::UCase(replacement));
                        written.insert(4);
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    SetPosseTag("4", "");
                    written.insert(4);
                }
            } else if (t == 3) {
                value = shelf;
                // Position 3 gives up its first word only if 10 is in the mask and is worked out,
                // not read from the list; the test for 12 below follows the same idea. This keeps
                // the parts from being stored twice.
                if (bySlot.count(10) && (derive || u < 10)) {
                    std::vector<std::string> words = Words(value);
                    if (value.find(' ') != std::string::npos)
                        value = Word(words, 0).find('.') != std::string::npos
                                    ? Word(words, 0)
                                    : vb::Trim(value.substr(value.find(' ') + 1));
                    if (bySlot.count(12)) value = Word(Words(value), 0);
                } else if (bySlot.count(12) && (derive || u < 12)) {
                    int blanks = BlankCount(value);
                    std::size_t first = value.find(' ');
                    // With 12 alone in the mask just the last word is removed: "ROOM A.1 5"
                    // becomes "ROOM A.1". A single blank counts as a split only if the text before
                    // it has a full stop.
                    if (blanks == 1 && value.substr(0, first).find('.') != std::string::npos)
                        value = value.substr(0, first);
                    else if (blanks >= 2)
                        value = value.substr(0, value.rfind(' '));
                }
            } else {
                value = source(t);
            }
            if (skip) continue;
            // Position 4 was already set by the conversion of position 2, and the raw value must
            // not replace it.
            if (t == 4 && written.count(4)) continue;
            SetPosseTag(TagText(t), value);
            written.insert(t);
        }
    } catch (...) {
        // The error is saved under this name and raised again, so a holdings failure leaves
        // MapTagsToFields as an exception, not as -1.
        ErrSaveCurrent(std::string("LoadPFields30"));
        ErrRaise();
    }
}

// Returns -1 only in record mode, when no field of the mask takes part; the record buffer is then
// not reset.
std::int16_t MapTagsToFields(MaskCollection& fieldSet, const TagWorkList& workList,
                             bool holdingsMode, bool fillValues, int areaFlags, bool derive,
                             bool convTable) {
    if (holdingsMode) {
        LoadPFields30(fieldSet, workList, derive, convTable);
    } else {
        std::vector<Taking> fields = TakingPart(fieldSet);
        if (fields.empty()) return -1;
        RecordMode(fieldSet, fields, workList);
    }
    // Without fillValues the result stays in the tag buffer, and the values of the fields aren't
    // changed. Bit 1 of areaFlags both initialises the fields in CopyValues and asks for the
    // joining afterwards.
    if (fillValues) {
        CopyValues(fieldSet, holdingsMode, areaFlags);
        if (areaFlags & 1) JoinAreas(fieldSet);
    }
    return 0;
}

} // namespace kora
