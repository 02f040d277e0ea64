/*
 * Composes the ISBD description of one record from a list of tagged field values and stores it in
 * the record tag buffer. BuildIsbd chooses the path: when the installed services give a
 * definition, ComposeTemplate follows its lines, otherwise IsbdBuilder applies the rules written
 * here. Both read their entries through a TagList and write with SetTag after ResetTagBuffer.
 * IsbdBuilder also changes entries as it works, emptying placeholders and filling or clearing
 * qualifiers, and a caller that passed its own list sees those changes.
 */
#include "printing/IsbdComposition.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TaggedStrings.h"
#include "data/definition/TagMaps.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"
#include "printing/RecordTagBuffer.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kora {
namespace {

// Must match the names of the list entries character for character, since Find looks entries up by
// this text. TagList reads the same four parts back with GetParam.
std::string Key(const std::string& field, const std::string& tag, int area, int occurrence) {
    return "#NAME#" + field + "#TAG#" + tag + "#AREA#" + std::to_string(area) + "#OCC#" +
           std::to_string(occurrence) + "#";
}

// Reads the leading number only, so a list such as "17-19-21" gives 17. Text without a leading
// number, zero and negative values give 0, which callers take as no tag.
int Number(const std::string& text) {
    const double v = vb::Val(text);
    return v > 0 && v < 1e6 ? static_cast<int>(v) : 0;
}

// Brackets and case do not count: "[s.d.]" matches "S.D.". The words passed in must be in capitals
// and without brackets.
bool IsPlaceholder(const std::string& value, std::initializer_list<const char*> words) {
    const std::string plain =
        vb::UCase(vb::Replace(vb::Replace(vb::Trim(value), "[", ""), "]", ""));
    for (const char* w : words)
        if (plain == w) return true;
    return false;
}

// One entry of the tag list, taken apart.
struct Entry {
    // Points into the tag list and does not own the item; it is valid as long as the list keeps
    // that entry.
    Strings* item = nullptr;
    std::string field;
    std::string tag;
    int area = 0;
    int occurrence = 0;
};

// A tag list to work on: the caller's, or one made (and filled) here.
class TagList {
public:
    TagList(MaskCollection& fields, StringsCollection* given) : m_list(given ? given : &m_own) {
        // An empty list handed in by the caller is filled in place, so the caller can use the
        // loaded entries afterwards. A list that already has entries is taken as it is.
        if (m_list->Count() == 0) LoadTags(fields, *m_list);
        for (std::int32_t i = 1; i <= m_list->Count(); ++i) {
            Strings* item = m_list->Item(vb::Variant(i)).get();
            Entry e;
            e.item = item;
            e.field = GetParam(item->Name, "NAME");
            e.tag = GetParam(item->Name, "TAG");
            e.area = Number(GetParam(item->Name, "AREA"));
            e.occurrence = Number(GetParam(item->Name, "OCC"));
            // emplace keeps the first field seen for a tag, which is the one Lookup falls back on.
            m_firstField.emplace(e.tag, e.field);
            m_entries.push_back(std::move(e));
        }
    }
    ~TagList() {
        if (m_list == &m_own) m_own.Clear();
    }

    const std::vector<Entry>& Entries() const { return m_entries; }

    Strings* Find(const std::string& field, const std::string& tag, int area, int occurrence) {
        StringsRef* found = m_list->Find(Key(field, tag, area, occurrence));
        return found ? found->get() : nullptr;
    }
    // The entry of tag at (area, occurrence): of the field of the entry at
    // hand when it carries the tag, else of the first field that does.
    Strings* Lookup(const std::string& tag, int area, int occurrence,
                    const Entry* current = nullptr) {
        // When the entry at hand carries the tag, the search stays within its field: a missing
        // occurrence gives null even if another field has the same tag.
        if (current && current->tag == tag) return Find(current->field, tag, area, occurrence);
        auto first = m_firstField.find(tag);
        return first == m_firstField.end() ? nullptr : Find(first->second, tag, area, occurrence);
    }
    // Whether any entry carries exactly this tag text.
    bool Carries(const std::string& tag) const { return m_firstField.count(tag) != 0; }
    std::string FieldOf(const Strings* item) const { return GetParam(item->Name, "NAME"); }

private:
    StringsCollection m_own;
    StringsCollection* m_list;
    std::vector<Entry> m_entries;
    std::map<std::string, std::string> m_firstField;
};

class IsbdBuilder {
public:
    IsbdBuilder(MaskCollection& fields, TagList& list, bool display)
        : m_fields(fields), m_list(list), m_display(display) {}

    void Run() {
        const auto& entries = m_list.Entries();
        std::size_t j = 0;
        // Visit decides where to go on, because a repeated publication group jumps from area to
        // area instead of to the next entry.
        while (j < entries.size())
            j = Visit(j);
        if (m_display) TitleKind();
        // A date outside the repeated group is added once the walk is over, so that it follows
        // every publication area already stored in tag 11.
        if (m_deferredDate) {
            std::string text = StoredTag(11, 1);
            AppendDates(*m_deferredDate, m_deferredDate->area, text, true);
            SetTag(11, text, 1);
        }
    }

private:
    MaskField* FieldOf(const std::string& name) {
        MaskFieldRef* f = m_fields.Find(name);
        return f ? f->get() : nullptr;
    }
    MaskField* FieldOf(const Strings* item) {
        return item ? FieldOf(m_list.FieldOf(item)) : nullptr;
    }

    std::string Value(Strings* item) {
        if (!item) return {};
        MaskField* field = FieldOf(item);
        return m_display && field ? CurrentIsbdServices().Display(*field, item->Stringa)
                                  : item->Stringa;
    }

    // Chooses one number from a dashed tag. In a field with a level the area selects it: for
    // "18-20-22" area 2 gives 20, and area 4, one past the end, still gives 22. In a replicable
    // field without a level the occurrence selects it, and one beyond the list gives 0, so Visit
    // skips the entry. In other cases the first number stands.
    int TagNumber(const Entry& e, const MaskField& field) {
        int n = Number(e.tag);
        if (e.tag.find('-') != std::string::npos) {
            const std::vector<std::string> list = vb::Split(e.tag, "-");
            if (field.Level > 0) {
                if (e.area >= 1 && e.area <= static_cast<int>(list.size()))
                    n = Number(list[static_cast<std::size_t>(e.area) - 1]);
                else if (e.area >= 2 && e.area - 1 <= static_cast<int>(list.size()))
                    n = Number(list[static_cast<std::size_t>(e.area) - 2]);
            } else if (field.Replicable) {
                n = e.occurrence >= 1 && e.occurrence <= static_cast<int>(list.size())
                        ? Number(list[static_cast<std::size_t>(e.occurrence) - 1])
                        : 0;
            }
        }
        return n;
    }

    // Handles one entry; answers the index of the entry to visit next.
    std::size_t Visit(std::size_t j) {
        const Entry& e = m_list.Entries()[j];
        if (Number(e.tag) == 0) return j + 1;
        MaskField* field = FieldOf(e.field);
        // An entry whose field is not in the mask stops the whole composition; BuildIsbd catches
        // this and returns -1.
        if (!field) vb::Raise(5, "BuildIsbd", "Campo sconosciuto: " + e.field);
        if (m_display && field->NoVisible()) return j + 1;
        const int n = TagNumber(e, *field);
        switch (n) {
        case 0:
            return j + 1;
        case 6:
        case 105:
        case 106:
            // The first of these entries composes tags 5 and 6 from all the related entries of its
            // area, so the later ones have nothing left to do.
            if (!m_titleDone) Title(e);
            return j + 1;
        case 111:
        case 112:
            if (field->Level < 1) {
                // In a mask without levels tag 111 drives the composition, once per area; the set
                // remembers the areas done. Tag 112 only passes through here, because Publication
                // reads it together with 111.
                if (n == 111 && m_publishedAreas.insert(e.area).second) Publication(e, *field);
                return j + 1;
            }
            // Within a repeated group only the field that opens it starts the composition; the
            // others are read by Publication.
            if (field->Father != field->Index) return j + 1;
            Publication(e, *field);
            return NextArea(j, e);
        case 131:
        case 132:
        case 133:
        case 134:
        case 135:
        case 136:
        case 137:
            if (!m_physicalDone) Physical(e);
            return j + 1;
        case 17:
        case 19:
        case 21:
        case 64:
        case 68:
        case 72:
            Responsibility(e, n);
            return j + 1;
        case 18:
        case 20:
        case 22:
        case 66:
        case 70:
        // Qualifiers are not stored on their own: Responsibility writes each one together with the
        // base tag it belongs to.
        case 74:
            return j + 1;
        default:
            if (n == 139 || n == 140 || n >= 201) {
                // The first note entry gathers the notes from here to the end of the list into tag
                // 15, so this must happen once only.
                if (!m_notesDone) Notes(j);
                return j + 1;
            }
            SetTag(n, Value(e.item), 0);
            return j + 1;
        }
    }

    // Builds tag 5 from the title and the 105 values, and tag 6 from the 106 values followed by
    // tag 6 itself. With title "Opera" and 105 values "romanzo" and "parte prima", tag 5 becomes
    // "Opera : romanzo : parte prima". Each loop ends at the first missing occurrence, so a gap in
    // the numbering hides what follows it.
    void Title(const Entry& start) {
        m_titleDone = true;
        const int a = start.area;
        std::string other;
        for (int k = 1; Strings* s = m_list.Lookup("105", a, k, &start); ++k)
            other += (k > 1 ? " : " : "") + Value(s);
        std::string statements;
        bool any106 = false;
        for (int k = 1; Strings* s = m_list.Lookup("106", a, k, &start); ++k) {
            any106 = true;
            statements += (k > 1 ? " / " : "") + Value(s);
        }
        std::string responsibility = Value(m_list.Lookup("6", a, 1, &start));
        // The slash is put in front only of a plain statement. Text that already contains a spaced
        // separator is taken as punctuated, and when there are 106 entries they supply the opening
        // slash.
        if (!any106 && !responsibility.empty() && responsibility[0] != '/' &&
            responsibility.find(" = ") == std::string::npos &&
            responsibility.find(" : ") == std::string::npos &&
            responsibility.find(" - ") == std::string::npos &&
            responsibility.find(" / ") == std::string::npos)
            responsibility = "/ " + responsibility;
        if (!other.empty()) {
            if (Strings* title = m_list.Lookup("5", a, 1, &start)) {
                if (other[0] != ':') other = ": " + other;
                // The title is read from the tag list and not from the buffer, so the result does
                // not depend on whether tag 5 has been stored yet.
                SetTag(5, Value(title) + " " + other, 1);
            }
        }
        if (!statements.empty() && statements[0] != '/') statements = "/ " + statements;
        std::string six = statements;
        if (!responsibility.empty()) six += (six.empty() ? "" : " ") + responsibility;
        if (!six.empty()) SetTag(6, six, 1);
    }

    void AppendDates(const Entry& from, int a, std::string& text, bool deferred) {
        for (int k = 1; Strings* s = m_list.Lookup("3", a, k, &from); ++k) {
            // A placeholder is emptied in the entry itself, so the composed text shows the uniform
            // "[S.d.]" whatever spelling was typed. This happens even when nothing is composed.
            if (IsPlaceholder(s->Stringa, {"S.D."})) s->Stringa.clear();
            MaskField* field = FieldOf(s);
            if (!deferred && field && field->Level == 0) {
                // Only the first such date is kept, with its area; Run comes back to it with
                // deferred set, which passes this branch by.
                if (!m_deferredDate) m_deferredDate = Entry{s, m_list.FieldOf(s), "3", a, 1};
                return;
            }
            if (!m_composePublication) continue;
            const std::string v = Value(s);
            text += (k > 1 ? " ; " : ", ") + (v.empty() ? std::string("[S.d.]") : v);
        }
    }

    // Adds one area to the text already in tag 11. Area 1 with "Roma", "Editore A" and "1990"
    // gives "Roma : Editore A, 1990"; area 2 with "Milano", "Editore B" and "1995" extends it to
    // "Roma : Editore A, 1990. - Milano : Editore B, 1995".
    void Publication(const Entry& start, const MaskField&) {
        const int a = start.area;
        if (Strings* typed = m_list.Lookup("11", a, start.occurrence, &start)) {
            MaskField* field = FieldOf(typed);
            // A visible field with tag 11 holds a typed statement, so nothing is composed over it.
            // The flag keeps its value for later areas, and for the deferred date, until another
            // tag 11 entry is found.
            m_composePublication = field && field->NoVisible();
        }
        std::string text = StoredTag(11, 1);
        for (int k = 1; Strings* s = m_list.Lookup("111", a, k, &start); ++k) {
            if (IsPlaceholder(s->Stringa, {"S.L."})) s->Stringa.clear();
            // The loop goes on without composing, because the placeholders of the remaining
            // entries still have to be emptied.
            if (!m_composePublication) continue;
            if (a > 1 && k == 1) text += ". - ";
            if (k > 1) text += " ; ";
            const std::string v = Value(s);
            text += v.empty() ? "[S.l.]" : v;
            SetTag(11, text, 1);
        }
        for (int k = 1; Strings* s = m_list.Lookup("112", a, k, &start); ++k) {
            if (IsPlaceholder(s->Stringa, {"S.N.", "S.E."})) s->Stringa.clear();
            if (!m_composePublication) continue;
            const std::string v = Value(s);
            text += (k > 1 ? " ; " : " : ") + (v.empty() ? std::string("[S.n.]") : v);
        }
        AppendDates(start, a, text, false);
        if (m_composePublication && !text.empty()) SetTag(11, text, 1);
    }

    // Goes straight to the first occurrence of the same field and tag in the next area; entries
    // lying between the two are not visited. When there is no further area the walk continues with
    // the next entry.
    std::size_t NextArea(std::size_t j, const Entry& e) {
        if (m_list.Find(e.field, e.tag, e.area + 1, 1)) {
            const auto& entries = m_list.Entries();
            for (std::size_t k = 0; k < entries.size(); ++k)
                if (entries[k].field == e.field && entries[k].tag == e.tag &&
                    entries[k].area == e.area + 1 && entries[k].occurrence == 1)
                    return k;
        }
        return j + 1;
    }

    void Physical(const Entry& start) {
        m_physicalDone = true;
        const int a = start.area;
        const int o = start.occurrence;
        // A tag 12 entry at the same place holds a typed description, so none is composed. As
        // m_physicalDone is already set, a later entry does not try again.
        if (m_list.Lookup("12", a, o, &start)) return;
        std::string text;
        // The separator belongs to the part behind it and is left out while the text is empty.
        // "120", "p.", "ill." and "24 cm" from tags 131, 132, 134 and 135 give "120 p. (ill.): 24
        // cm"; without the last, no colon remains.
        auto add = [&text](const std::string& separator, const std::string& part) {
            if (part.empty()) return;
            text += (text.empty() ? "" : separator) + part;
        };
        auto trimmed = [&](const char* tag, int area, int occurrence) {
            return vb::Trim(Value(m_list.Lookup(tag, area, occurrence, &start)));
        };
        add("", trimmed("131", a, o));
        add(" ", trimmed("132", a, o));
        add(" ", trimmed("133", a, o));
        const std::string illustrations = trimmed("134", a, o);
        if (!illustrations.empty()) add(" ", "(" + illustrations + ")");
        std::string dimensions;
        for (int k = o; Strings* s = m_list.Lookup("135", a, k, &start); ++k) {
            const std::string v = vb::Trim(Value(s));
            if (!v.empty()) dimensions += (dimensions.empty() ? "" : ", ") + v;
        }
        add(": ", dimensions);
        add("; ", trimmed("136", a, 1));
        add("+ ", trimmed("137", a, 1));
        SetTag(12, text, 1);
    }

    // Stores a responsibility tag together with its qualifier, which is looked up at the same area
    // and occurrence.
    void Responsibility(const Entry& e, int base) {
        static const std::map<int, int> qualifiers{{17, 18}, {19, 20}, {21, 22},
                                                   {64, 66}, {68, 70}, {72, 74}};
        const int qualifier = qualifiers.at(base);
        const std::string qualifierTag = std::to_string(qualifier);
        Strings* q = m_list.Lookup(qualifierTag, e.area, e.occurrence);
        // The mask may keep all qualifiers other than 18 in one field with a dashed tag. It is
        // tried only when no entry carries the single tag, so a qualifier merely missing at this
        // occurrence is not taken from there.
        if (!q && qualifier != 18 && !m_list.Carries(qualifierTag))
            q = m_list.Lookup("20-22-66-70-74", e.area, e.occurrence);
        const std::string value = Value(e.item);
        if (q) {
            // A name without a qualifier gets the default, "1" for tag 18 and "2" for the others.
            // A qualifier without a name is emptied by the next line, so none is stored for a
            // missing name.
            if (!value.empty() && q->Stringa.empty()) q->Stringa = qualifier == 18 ? "1" : "2";
            if (value.empty()) q->Stringa.clear();
            SetTag(qualifier, q->Stringa, e.tag.find('-') != std::string::npos ? 1 : e.occurrence);
        }
        SetTag(base, value, 0);
    }

    // Joins the occurrences of one field and tag within an area with commas. Empty ones are marked
    // as used as well, so Notes does not come back to them.
    std::string Gather(const std::string& field, const std::string& tag, int area,
                       std::set<Strings*>* used) {
        std::string result;
        for (int k = 1; Strings* s = m_list.Find(field, tag, area, k); ++k) {
            if (used) used->insert(s);
            const std::string v = vb::Trim(Value(s));
            if (!v.empty()) result += (result.empty() ? "" : ", ") + v;
        }
        return result;
    }

    void Notes(std::size_t from) {
        m_notesDone = true;
        std::set<Strings*> used;
        std::string notes;
        const auto& entries = m_list.Entries();
        for (std::size_t k = from; k < entries.size(); ++k) {
            const Entry& e = entries[k];
            // Gather has already put this entry into an earlier note; without the check each
            // further occurrence would repeat that note.
            if (used.count(e.item)) continue;
            MaskField* field = FieldOf(e.field);
            if (!field || (m_display && field->NoVisible())) continue;
            const int n = TagNumber(e, *field);
            // Of the numbers that lead here, 140 is written only as an addition to 139, and those
            // from 500 on add nothing to the notes.
            if (n != 139 && !(n >= 201 && n <= 499)) continue;
            const std::string result = Gather(e.field, e.tag, e.area, &used);
            if (result.empty()) continue;
            std::string part;
            if (n == 139) {
                part = "Propriet\xE0 " + result;
                if (Strings* owner = m_list.Lookup("140", e.area, 1)) {
                    const std::string more = Gather(m_list.FieldOf(owner), "140", e.area, &used);
                    if (!more.empty()) part += " - " + more;
                }
            } else {
                // A field labelled "Lingua" with the values "ita" and "fre" gives "Lingua: ita,
                // fre"; the next note follows after "; ".
                part = field->FieldLabel + ": " + result;
            }
            notes += (notes.empty() ? "" : "; ") + part;
        }
        SetTag(15, notes, 0);
    }

    // Runs after the walk, because it rearranges tags 5 and 6 as already stored. Kind "O", or no
    // tag 130 entry, leaves them alone. For kind "A", "Opera" with "= Work / a cura di X" in tag 6
    // gives "[Opera = Work]" in tag 5 and "/ a cura di X" in tag 6.
    void TitleKind() {
        Strings* kindEntry = m_list.Lookup("130", 1, 1);
        const std::string kind = kindEntry ? Value(kindEntry) : "O";
        if (kind == "O") return;
        std::string title = StoredTag(5, 1);
        const std::string six = StoredTag(6, 1);
        auto bracket = [&kind](std::string t) {
            if (kind == "A" && !t.empty() && t[0] != '[') t = "[" + t + "]";
            return t;
        };
        const std::size_t slash = six.find(" / ");
        if (slash == std::string::npos) {
            if (kind == "A") SetTag(5, bracket(title), 1);
            return;
        }
        const std::string head = vb::Trim(six.substr(0, slash));
        // Starts at the slash itself and not behind it, so tag 6 keeps its opening slash.
        const std::string rest = vb::Trim(six.substr(slash + 1));
        if (!head.empty()) title += (head[0] == '=' || head[0] == ':' ? " " : " : ") + head;
        SetTag(5, bracket(title), 1);
        SetTag(6, rest, 1);
    }

    MaskCollection& m_fields;
    TagList& m_list;
    bool m_display;
    bool m_titleDone = false;
    bool m_physicalDone = false;
    bool m_notesDone = false;
    bool m_composePublication = true;
    std::set<int> m_publishedAreas;
    std::optional<Entry> m_deferredDate;
};

// "$S" a blank, "$V" a comma.
std::string DecodeSeparator(const std::string& text) {
    // A definition line is split at its commas, so a comma within a separator has to be written as
    // "$V": "$V$S" gives a comma and a blank.
    return vb::Replace(vb::Replace(text, "$S", " "), "$V", ",");
}

struct TemplateItem {
    std::string entryName;
    MaskField* field = nullptr;
    std::string value;
    std::string sourceTag;
    std::string targetTag;
    std::string areaSep;
    std::string fieldSep;
    int area = 0;
    int occurrence = 0;
};

// Tags and field names are compared in this form, so case and trailing blanks make no difference
// when groups are formed.
std::string Bare(const std::string& text) {
    return vb::UCase(vb::RTrim(text));
}

// Works in three steps: the definition lines are turned into items, the items of repeated areas
// are regrouped, and runs with the same target and area are written as one text. A line reads
// source tag, target tag, area separator, field separator.
void ComposeTemplate(MaskCollection& fields, TagList& list, bool display,
                     const std::string& definition) {
    std::vector<TemplateItem> items;
    for (std::string line : vb::Split(definition, "\r\n")) {
        if (vb::Trim(line).empty()) continue;
        std::vector<std::string> parts = vb::Split(line, ",");
        // Missing parts become empty texts, so a line may give just the source tag.
        parts.resize(std::max<std::size_t>(parts.size(), 4));
        const std::string source = vb::Trim(parts[0]);
        const std::int16_t index = CurrentIsbdServices().Tag2Index(fields, source);
        // A definition may name tags this mask does not have; such lines are skipped without an
        // error.
        if (index == 0) continue;
        MaskField* field = nullptr;
        for (const MaskFieldRef& f : fields)
            if (f->Index == index) field = f.get();
        if (!field) continue;
        std::string target = vb::Trim(parts[1]);
        // Without a numeric target the source tag is the target. A source above 98, such as 400,
        // therefore needs a target of its own, or the check below raises an error.
        if (Number(target) == 0) target = source;
        if (Number(target) > 98)
            vb::Raise(ErrGeneral, "BuildIsbdTemplate",
                      "Tag " + target + " errato (ammessi 1-98): " + field->Fieldname);
        if (display && field->NoVisible()) continue;
        const std::string areaSep = DecodeSeparator(parts[2]);
        std::string fieldSep = DecodeSeparator(parts[3]);
        // Repeated values need something between them: the area separator serves when no field
        // separator is given, and " ; " when both are empty.
        if (fieldSep.empty()) fieldSep = areaSep.empty() ? " ; " : areaSep;
        // Items are told apart by line as well as entry: a field named on
        // two lines gives two sets of items, not a duplicate key.
        for (int a = 1; list.Find(field->Fieldname, source, a, 1); ++a)
            for (int o = 1; Strings* s = list.Find(field->Fieldname, source, a, o); ++o)
                items.push_back(
                    {s->Name, field,
                     display ? CurrentIsbdServices().Display(*field, s->Stringa) : s->Stringa,
                     source, target, areaSep, fieldSep, a, o});
    }

    // Regrouping: later area occurrences of a repeated area go behind the earlier ones.
    auto opener = [](const MaskField& f) { return f.Father == f.Index && !f.MainField; };
    // Each pass lets one more area stay in place and holds later areas back. For an opening field
    // A and a field B in two areas, pass 1 turns A1 A2 B1 B2 into A1 B1 A2 B2; pass 2 holds
    // nothing back and ends the loop. The bound of 100 passes stops it in any case.
    for (int pass = 1;; ++pass) {
        bool moved = false;
        std::vector<TemplateItem> out;
        std::vector<TemplateItem> held;
        bool runOpen = false;
        int runIndex = 0;
        int runLevel = 0;
        for (TemplateItem& item : items) {
            const MaskField& f = *item.field;
            if (opener(f) || runOpen) {
                // An item of a lower level, or of the same level under another father, ends the
                // run. The items held back go out before it, so they stay ahead of the fields that
                // follow the group.
                if (runOpen &&
                    (f.Level < runLevel || (f.Level == runLevel && f.Father != runIndex))) {
                    for (TemplateItem& h : held)
                        out.push_back(std::move(h));
                    held.clear();
                    runOpen = false;
                    out.push_back(std::move(item));
                    continue;
                }
                if (item.area <= pass) {
                    out.push_back(std::move(item));
                } else {
                    held.push_back(std::move(item));
                    moved = true;
                }
            } else if (item.area <= pass) {
                out.push_back(std::move(item));
            } else {
                runOpen = true;
                runIndex = f.Index;
                runLevel = f.Level;
                held.push_back(std::move(item));
                moved = true;
            }
        }
        // A run may still be open at the end of the list, and its held items must not be lost.
        for (TemplateItem& h : held)
            out.push_back(std::move(h));
        const bool changed =
            moved && !std::equal(out.begin(), out.end(), items.begin(), items.end(),
                                 [](const TemplateItem& x, const TemplateItem& y) {
                                     return x.entryName == y.entryName &&
                                            x.targetTag == y.targetTag;
                                 });
        items = std::move(out);
        if (!changed || pass > 100) break;
    }

    // Output.
    std::size_t i = 0;
    while (i < items.size()) {
        const TemplateItem& first = items[i];
        const MaskField& f = *first.field;
        const int target = Number(first.targetTag);
        // A field that opens its area is stored alone under its own occurrence, without separators
        // and without joining earlier text.
        if (f.Father == f.Index && !f.MainField) {
            SetTag(target, first.value, first.occurrence);
            ++i;
            continue;
        }
        // Tag 6 collects all areas in occurrence 1; any other target gets one occurrence per area.
        // Text stored there by an earlier group is extended, not replaced.
        const int k = target == 6 ? 1 : first.area;
        std::string text = StoredTag(target, k);
        while (i < items.size() && Bare(items[i].targetTag) == Bare(first.targetTag) &&
               items[i].area == first.area) {
            const TemplateItem& groupStart = items[i];
            std::string result;
            while (i < items.size() && Bare(items[i].targetTag) == Bare(first.targetTag) &&
                   items[i].area == first.area &&
                   Bare(items[i].field->Fieldname) == Bare(groupStart.field->Fieldname)) {
                std::string v = items[i].value;
                if (v.empty()) {
                    const std::string source = Bare(items[i].sourceTag);
                    // Sources 400, 401 and 402 show an empty value as a bracketed placeholder;
                    // other empty values vanish along with their separator.
                    v = source == "400"   ? "[S.n.]"
                        : source == "401" ? "[S.l.]"
                        : source == "402" ? "[S.d.]"
                                          : "";
                }
                if (!v.empty()) result += (result.empty() ? "" : groupStart.fieldSep) + v;
                ++i;
            }
            // The separator stands in front of each field's values, even the first. "Roma" and
            // "Milano" with no area separator, then "X" with " : ", give "Roma ; Milano : X".
            if (!result.empty()) text += groupStart.areaSep + result;
            // A field that opens its area starts a new store of its own.
            if (i < items.size() && items[i].field->Father == items[i].field->Index &&
                !items[i].field->MainField)
                break;
        }
        SetTag(target, text, k);
    }
}

} // namespace

// The empty default makes BuildIsbd use the built-in rules and BuildIsbdTemplate return -1.
std::string IsbdServices::IsbdDefinition() {
    return {};
}

std::string IsbdServices::Display(MaskField&, const std::string& value) {
    return value;
}

// Returns the index of the first field in mask order that names the tag in QTag or FieldTag, alone
// or as a part of a dashed list; 0 means none. The comparison is on text, so "05" does not match
// "5".
std::int16_t IsbdServices::Tag2Index(MaskCollection& fields, const std::string& tag) {
    for (const MaskFieldRef& f : fields) {
        for (const std::string& own : {f->QTag, f->FieldTag})
            for (const std::string& part : vb::Split(own, "-"))
                if (!part.empty() && vb::Trim(part) == tag) return f->Index;
    }
    return 0;
}

Hook<IsbdServices&()>& IsbdServicesHook() {
    // Declared before the hook that is built from it, so it exists first and is destroyed last.
    static IsbdServices defaults;
    static Hook<IsbdServices&()> hook(ServiceOf(defaults));
    return hook;
}

void SetIsbdServices(IsbdServices* services) {
    if (services)
        IsbdServicesHook().Install(ServiceOf(*services));
    else
        IsbdServicesHook().Reset();
}

IsbdServices& CurrentIsbdServices() {
    return IsbdServicesHook()();
}

std::int16_t BuildIsbd(MaskCollection& fields, StringsCollection* tags, bool forDisplay,
                       const std::string& recordId) {
    try {
        if (!CurrentIsbdServices().IsbdDefinition().empty()) {
            // The identifier belongs to the record, whichever rules compose it:
            // the dumps join holdings and records by it.
            const std::int16_t result = BuildIsbdTemplate(fields, tags, forDisplay);
            // Stored after the composition, and only if that succeeded, since the reset of the
            // buffer would have wiped an earlier value.
            if (result == 0 && !recordId.empty()) SetTag(1, recordId, 1);
            return result;
        }
        // The list is loaded before the buffer is reset, so a failure while loading leaves the
        // previous record's tags in place.
        TagList list(fields, tags);
        ResetTagBuffer();
        IsbdBuilder(fields, list, forDisplay).Run();
        if (!recordId.empty()) SetTag(1, recordId, 1);
        return 0;
    } catch (...) {
        ErrSaveCurrent("BuildIsbd");
        ShowError(true);
        return -1;
    }
}

std::int16_t BuildIsbdTemplate(MaskCollection& fields, StringsCollection* tags, bool forDisplay) {
    try {
        const std::string definition = CurrentIsbdServices().IsbdDefinition();
        // Returns before the buffer is touched and without a message; -1 here means there is no
        // template to follow.
        if (definition.empty()) return -1;
        TagList list(fields, tags);
        ResetTagBuffer();
        ComposeTemplate(fields, list, forDisplay, definition);
        return 0;
    } catch (...) {
        ErrSaveCurrent("BuildIsbdTemplate");
        ShowError(true);
        return -1;
    }
}

} // namespace kora
