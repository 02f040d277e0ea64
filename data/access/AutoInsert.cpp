// Automatic insertion of linked records.

#include "data/access/AutoInsert.h"

#include "data/access/DbObj.h"

#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "data/definition/Areas.h"
#include "data/definition/KeyedCollections.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Makes sure that each non-empty value of a linked mask field has a record in its linked table.
// DoAutoInser opens or reuses the linked set, turns every occurrence of the field into a list of
// key parts, seeks them, and compares the records it finds with the mask; if none matches, it
// writes a new one. The helpers read the source mask and the linked mask by field name, and Items
// returns names in upper case so that they can be compared and looked up in one form. The handle
// cached in sets is shared between calls, so its index is set again on every reuse.
std::vector<std::string> Items(const std::string& text, const char* sep) {
    std::vector<std::string> items;
    if (text.empty()) return items;
    for (const std::string& item : vb::Split(text, sep))
        items.push_back(vb::UCase(item));
    return items;
}

// Gives a reference to the field held by the collection, so an assignment to its FieldValue
// changes the mask itself.
MaskField& FieldOf(MaskCollection& mask, const std::string& name) {
    return *mask.Item(vb::Variant(name));
}

// Occurrence numbers a and o start at 1 here. Empty and Null both come back as an empty string, so
// callers can join and compare without testing the variant.
std::string Occ(MaskField& field, std::int16_t a, std::int16_t o) {
    vb::Variant v = GetOccValue(field, a, o);
    return v.IsEmpty() || v.IsNull() ? std::string() : v.ToString();
}

std::string Formatted(MaskField& field, const std::string& value) {
    vb::Variant v(value);
    return FieldFormat(field, &v, false, true);
}

} // namespace

// Works through the occurrences one at a time: build the key, seek, compare, insert. Any failure
// leaves the loop at once, and records written for earlier occurrences are not undone here.
void DoAutoInser(DbObj& db, const std::string& formId, MaskCollection& mask,
                 std::int16_t fieldIndex, StringsCollection& sets) {
    std::shared_ptr<MaskCollection> linked;
    try {
        MaskField& field = *mask.Item(vb::Variant(static_cast<std::int32_t>(fieldIndex)));
        const std::string table = field.Table;
        const std::string index = field.TableIndex;

        std::string handle;
        // The cache is keyed by table alone, while two mask fields may link to the same table
        // through different indexes. Order therefore puts the cached handle on this field's index
        // before any seek.
        if (const StringsRef* cached = sets.Find(table)) {
            handle = (*cached)->Stringa;
            db.Order(handle, index);
        } else {
            handle = db.OpenRecordset(formId, table, 1, index);
            Collection_Add(sets, MakeStrings(table, handle), table);
        }
        linked = db.MFIELDS(handle);
        MaskCollection& l = *linked;

        // Names of the index columns in index order. The key parts below are matched to them by
        // position, so this order must be kept.
        std::vector<std::string> keyFields;
        if (dao::TableDefPtr tdf = db.TableDef(handle))
            if (dao::IndexPtr idx = tdf->Indexes().Find(index))
                for (int k = 0; k < idx->Fields().Count(); ++k)
                    keyFields.push_back(vb::UCase(idx->Fields()(k)->Name()));
        const std::vector<std::string> tableFields = Items(field.TableField, ",");
        const std::vector<std::string> seekFields = Items(field.TableSeek, ",");
        const std::vector<std::string> prefixFields = Items(field.TablePrefix, ",");
        const std::vector<std::string> otherItems = field.OtherField.empty()
                                                        ? std::vector<std::string>()
                                                        : vb::Split(field.OtherField, ";");

        // Outer and inner positions count from 0 in this table, but the mask functions count from
        // 1, hence the + 1 on both below.
        OccurrenceTable occurrences;
        SplitFieldValue(field, occurrences);
        for (std::size_t ai = 0; ai < occurrences.size(); ++ai) {
            for (std::size_t oi = 0; oi < occurrences[ai].size(); ++oi) {
                const std::string& v = occurrences[ai][oi];
                if (v.empty()) continue;
                const auto a = static_cast<std::int16_t>(ai + 1);
                const auto o = static_cast<std::int16_t>(oi + 1);

                std::vector<std::string> parts;
                // With seek fields, each key part is taken from the source mask at the same
                // occurrence. Fewer seek fields than index columns are accepted and give a partial
                // key; more raise error 9.
                if (!seekFields.empty()) {
                    if (seekFields.size() > keyFields.size()) vb::Raise(9, "DoAutoInser");
                    for (const std::string& s : seekFields) {
                        MaskField& f = FieldOf(mask, s);
                        parts.push_back(Formatted(f, Occ(f, a, o)));
                    }
                } else {
                    // Without seek fields, the prefix values and the field value are joined and
                    // then divided by the lengths of the key fields. With lengths 3 and 4, prefix
                    // ABC and value 0012 give the parts ABC and 0012.
                    std::string t;
                    for (const std::string& p : prefixFields)
                        t += Occ(FieldOf(mask, p), a, o);
                    t += v;
                    for (const std::string& k : keyFields) {
                        MaskField& f = FieldOf(l, k);
                        parts.push_back(Formatted(f, vb::Trim(CutLeft(t, f.FieldLen))));
                    }
                }
                const std::vector<std::string>& keys = parts;

                // RsSeek returns true when nothing matches, hence the negation.
                bool found = !db.RsSeek(handle, keys, "=");
                while (found) {
                    db.LoadRecord(handle, l, 0);
                    bool same = true;
                    for (std::size_t i = 0; i < keyFields.size() && i < parts.size() && same; ++i) {
                        MaskField& f = FieldOf(l, keyFields[i]);
                        std::string value;
                        // An automatic key field is rebuilt from its source fields in the record
                        // just loaded; other fields are read from the stored column.
                        if (IsAutoField(f)) {
                            for (const std::string& s : Items(f.SourceField, ","))
                                value += Occ(FieldOf(l, s), 1, 1);
                        } else {
                            vb::Variant fv = db.FieldValue(handle, keyFields[i]);
                            value = fv.IsNull() || fv.IsEmpty() ? std::string() : fv.ToString();
                        }
                        same = SameTextTrimmed(MaskDisplayText(value), MaskDisplayText(parts[i]));
                    }
                    // An item has the form SOURCE-G1,G2. The formatted source value is cut by the
                    // lengths of G1 and G2, and each piece must equal the stored one. An item
                    // without a dash names no targets and excludes no record.
                    for (std::size_t i = 0; i < otherItems.size() && same; ++i) {
                        const std::string& item = otherItems[i];
                        const auto dash = item.find('-');
                        MaskField& f = FieldOf(mask, vb::UCase(item.substr(0, dash)));
                        std::string w = Formatted(f, Occ(f, a, o));
                        for (const std::string& g :
                             Items(dash == std::string::npos ? "" : item.substr(dash + 1), ",")) {
                            std::string part = vb::Trim(CutLeft(w, FieldOf(l, g).FieldLen));
                            vb::Variant stored = MaskValue(l, g);
                            if (!SameTextTrimmed(part, stored.IsEmpty() ? std::string()
                                                                        : stored.ToString())) {
                                same = false;
                                break;
                            }
                        }
                    }
                    if (same) break;
                    // Records with the same key may differ in display form or other fields.
                    if (db.MoveNext(handle) || db.RsCompare(handle, keys, keyFields, "="))
                        found = false;
                }
                // found is still true only if the loop stopped on a matching record, so this
                // occurrence needs no insert.
                if (found) continue;

                // LoadRecord may have left values of a rejected record in the linked mask, so
                // every field first goes back to its default. Key parts are then assigned by
                // position: the second name in TableField receives parts[1].
                for (const MaskFieldRef& f : l) {
                    f->FieldValue = vb::Variant(f->Default());
                    for (std::size_t p = 0; p < tableFields.size() && p < parts.size(); ++p)
                        if (vb::UCase(f->Fieldname) == tableFields[p])
                            f->FieldValue = vb::Variant(parts[p]);
                }
                for (const std::string& item : otherItems) {
                    const auto dash = item.find('-');
                    std::string whole = Occ(FieldOf(mask, vb::UCase(item.substr(0, dash))), a, o);
                    for (const std::string& g :
                         Items(dash == std::string::npos ? "" : item.substr(dash + 1), ","))
                        FieldOf(l, g).FieldValue = vb::Variant(whole);
                }
                db.RecUpdate(handle, l, true, 130);
            }
        }
    } catch (...) {
        linked.reset();
        ErrSaveCurrent("DoAutoInser");
        ErrRaise();
    }
}

} // namespace kora
