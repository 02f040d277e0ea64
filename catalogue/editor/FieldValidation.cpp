/*
 * Checks field values against mandatory rules, lists of allowed values and lookup tables, for one
 * grid row or for a whole record. ValidFields is the entry for a pass and reaches Datavalidate
 * directly or through CheckRow; from there RunOccurrences takes each occurrence, LookupOccurrence
 * searches the table, and Accept and Finish write the answer back. When a pick list stays open,
 * the walk stops with PickPending set and its place kept in Context, and the next ValidFields call
 * resumes it. Results are 0 for accepted, -1 for refused and 1 for waiting on the list.
 */
#include "catalogue/editor/FieldValidation.h"

#include "common/DateTexts.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "data/definition/Areas.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Error.h"
#include "platform/vb/Strings.h"

#include <algorithm>

namespace kora::editor {

namespace {

// Null and empty variants both read as an empty string, so callers needn't tell them apart.
std::string Text(const vb::Variant& v) {
    return v.IsNull() || v.IsEmpty() ? std::string() : vb::CStr(v);
}

// Turns "a, b" into "A" and "B". An empty setting gives no names at all, not a single empty one.
std::vector<std::string> Upper(const std::string& list) {
    std::vector<std::string> out;
    if (list.empty()) return out;
    for (std::string& s : SplitAt(list, ","))
        out.push_back(vb::UCase(vb::Trim(s)));
    return out;
}

// The original type decides when there is one; FldType counts only when OriginalType is 0.
bool IsDate(const MaskField& f) {
    return f.OriginalType == 8 || (f.OriginalType == 0 && f.FldType == 8);
}

std::string Formatted(MaskField& f, const std::string& value) {
    vb::Variant v(value);
    return FieldFormat(f, &v, false, true);
}

// The groups of an OtherField setting: left fields, right lookup fields.
struct Group {
    std::vector<std::string> left, right;
};
// Reads "A,B-X;C-Y" as two groups: A and B on the left with X on the right, then C with Y. Only
// the first dash of a group divides it, and a piece without a dash is skipped.
std::vector<Group> Groups(const std::string& otherField) {
    std::vector<Group> out;
    if (otherField.empty()) return out;
    for (const std::string& g : SplitAt(otherField, ";")) {
        std::size_t dash = g.find('-');
        if (dash == std::string::npos) continue;
        out.push_back({Upper(g.substr(0, dash)), Upper(g.substr(dash + 1))});
    }
    return out;
}

} // namespace

// Ignores case and the spaces around the name given. The mask owns the field returned, and null
// means that it has none of that name.
MaskField* FieldValidation::FieldByName(const std::string& name) {
    for (const MaskFieldRef& f : m_host.Mask())
        if (vb::UCase(f->Fieldname) == vb::UCase(vb::Trim(name))) return f.get();
    return nullptr;
}

// The text goes into msg only when the caller asked for quiet and also gave somewhere to put it.
// Otherwise the host shows it.
void FieldValidation::Report(const std::string& text, std::string* msg, bool quiet) {
    if (quiet && msg)
        *msg = text;
    else
        m_host.Message(text);
}

// Stores the outcome for the occurrence under the cursor, where CheckRow looks for it later. The
// occurrence is counted from the field's first row in its area: with the first at 4, row 6 is
// occurrence 3. A failure while storing the mark doesn't change the result of the validation.
void FieldValidation::SetBadValidate(int value) {
    const int row = m_host.GridRow();
    GridRows& rows = m_host.Rows();
    if (row < 0 || row >= rows.Count()) return;
    const std::int16_t area = rows.GetArea(row);
    const std::int16_t field = rows.GetIndex(row);
    try {
        m_host.Mask()
            .Item(vb::Variant(field))
            ->BadValidate(area, static_cast<std::int16_t>(row - rows.GetRow(field, area) + 1),
                          static_cast<std::int16_t>(value));
    } catch (...) {
    }
}

int FieldValidation::GetBadValidate() {
    const int row = m_host.GridRow();
    GridRows& rows = m_host.Rows();
    if (row < 0 || row >= rows.Count()) return 0;
    const std::int16_t area = rows.GetArea(row);
    const std::int16_t field = rows.GetIndex(row);
    return m_host.Mask()
        .Item(vb::Variant(field))
        ->BadValidate(area, static_cast<std::int16_t>(row - rows.GetRow(field, area) + 1));
}

// Null means that the field is checked without a table, because it is hidden, names no table, or
// the caller wants no lookup. Open tables are kept in m_lookups under their name in capitals, so a
// save pass opens each one once. A table that can't be opened is not remembered and is tried again
// next time. The pointer returned is good only until m_lookups is cleared.
FieldValidation::Lookup* FieldValidation::TakeLookup(MaskField& source, bool noLookup) {
    if (source.NoVisible() || noLookup || source.GetDbg || source.Table.empty()) return nullptr;
    const std::string key = vb::UCase(source.Table);
    auto found = m_lookups.find(key);
    if (found == m_lookups.end()) {
        Lookup l;
        l.table = m_host.OpenLookup(source.Table, source.TableIndex);
        if (!l.table) return nullptr;
        found = m_lookups.emplace(key, std::move(l)).first;
    }
    // The list is rebuilt on every call, so it must be emptied first or a table used twice would
    // hold its key names twice.
    found->second.indexFields.clear();
    for (auto& [name, length] : found->second.table->KeyFields()) {
        (void)length;
        found->second.indexFields.push_back(vb::UCase(name));
    }
    return &found->second;
}

int FieldValidation::Datavalidate(std::int16_t fieldIndex, bool validation, std::string* msg,
                                  bool quiet, bool autoinser, bool noLookup) {
    Context.FieldIndex = fieldIndex;
    Context.Validation = validation;
    // Multi means that the values come from the mask and cover all occurrences of the field, where
    // a single check takes just the text of the current grid row.
    Context.Multi = SavePass || Unattended || MergeState != 0;
    m_pendingAutoinser = autoinser;
    MaskField& field = *m_host.Mask().Item(vb::Variant(fieldIndex));
    // A field whose table also fills other fields needs its lookup even when the caller asked to
    // do without.
    if (!field.OtherField.empty() && !field.Table.empty()) noLookup = false;
    MaskField* source = &field;
    // Outside a multiple pass the check may run through another field, whose table and key are
    // then used while the result still goes to this one.
    if (!field.ValidField.empty() && !Context.Multi)
        if (MaskField* other = FieldByName(field.ValidField)) source = other;
    int result = 0;
    const bool multiAtEntry = Context.Multi;
    try {
        Lookup* lookup = TakeLookup(*source, noLookup);
        PickedValue.clear();
        Context.Values.assign(1, std::string());
        Context.AreaOcc = 1;
        Context.FieldOcc = 0;
        Context.AreaCount = 1;
        Context.Row = -1;
        // Hidden fields pass unchecked. So do fields closed to editing, unless they are checked
        // through another field or missing values are being added.
        if (field.NoVisible() || (field.ValidField.empty() && field.NoEditable && !autoinser))
            return 0;
        // The user asked for a list on a field that has none, so the zoom opens instead.
        if (!validation && !lookup && !Unattended) {
            m_host.OpenZoom();
            return 0;
        }
        // Linked fields are matched by a single row each, and with repeated occurrences it would
        // not be clear which ones belong together.
        if ((!field.ValidField.empty() || !field.OtherField.empty()) &&
            (field.Replicable || field.IsInAreaRep || source->Replicable || source->IsInAreaRep)) {
            m_host.Message(
                "Campi di validazione collegati non ammessi su campi o aree replicabili");
            return Finish(-1, field);
        }
        Context.AreaCount = field.AreaOccs > 0 ? field.AreaOccs : 1;
        // Builds one string for each area, its occurrences joined by the field separator, which
        // RunOccurrences splits again. With two areas and "a" and "b" in the first, the strings
        // are "a", separator, "b" and then an empty one.
        if (Context.Multi) {
            OccurrenceTable table;
            SplitFieldValue(field, table);
            Context.Values.clear();
            for (int a = 0; a < Context.AreaCount; ++a) {
                std::string joined;
                if (a < static_cast<int>(table.size()))
                    for (std::size_t i = 0; i < table[static_cast<std::size_t>(a)].size(); ++i) {
                        if (i) joined += FieldSep();
                        joined += table[static_cast<std::size_t>(a)][i];
                    }
                Context.Values.push_back(joined);
            }
        } else {
            Context.Row = m_host.GridRow();
            GridRows& rows = m_host.Rows();
            Context.Values[0] = rows.Row(Context.Row).Text;
            Context.AreaOcc = rows.GetArea(Context.Row);
            // This is the offset from the field's first row, one less than the occurrence number,
            // because RunOccurrences adds 1 before using it. Row 6 with the first row at 5 gives
            // 1, then occurrence 2.
            Context.FieldOcc = Context.Row - rows.GetRow(fieldIndex, Context.AreaOcc);
            Context.AreaCount = 1;
        }
        const bool allEmpty = std::all_of(Context.Values.begin(), Context.Values.end(),
                                          [](const std::string& v) { return v.empty(); });
        // With nothing typed there is nothing to add to the table.
        if (allEmpty && autoinser) return 0;
        Context.Result =
            (validation || Unattended || MergeState == -1) ? std::string() : Context.Values[0];
        result = RunOccurrences(field, *source, autoinser, quiet, msg, lookup);
        // The list is still open, so both Finish and the cleanup below are left to Resume.
        if (result == 1) return 1;
        result = Finish(result, field);
    } catch (const vb::Error& e) {
        // An error ends any wait for the list. Left set, the flag would make the next ValidFields
        // call resume a choice that no longer exists.
        PickPending = false;
        // This number, raised for a date that can't be read, counts as a refused value and goes
        // through Finish, which can put the cursor back on the field. When the check ran through
        // another field, the cursor goes to that one. Other errors also drop the open tables.
        if (e.Number() == 32008) {
            m_host.PlainMessage(e.Description());
            if (!field.ValidField.empty())
                if (MaskField* other = FieldByName(field.ValidField))
                    Context.FieldIndex = other->Index;
            result = Finish(-1, field);
        } else {
            m_host.PlainMessage(e.Description());
            result = -1;
            m_lookups.clear();
        }
    }
    // A multiple pass keeps the tables open for its next fields. They must also stay while a pick
    // list is open, since m_pending points into m_lookups.
    if (!multiAtEntry && !PickPending) m_lookups.clear();
    m_host.Status("");
    return result;
}

// Takes the occurrences in order, area by area, and stops at the first refusal or open list. A
// single check goes through the loop once. An emptied area string is the sign that its occurrences
// are used up.
int FieldValidation::RunOccurrences(MaskField& field, MaskField& source, bool autoinser, bool quiet,
                                    std::string* msg, Lookup* lookup) {
    const bool mandatory = (field.NoEmpty || m_host.KeyField(field)) && !field.UseTable;
    std::vector<std::string> pieces;
    std::size_t piece = 0;
    for (;;) {
        ++Context.FieldOcc;
        std::string& values = Context.Values[static_cast<std::size_t>(Context.AreaOcc - 1)];
        // With "a" and "b" in an area, the first turn splits them and takes "a" while the string
        // stays. The second takes "b", finds no more pieces and clears the string, which moves the
        // walk to the next area.
        if (Context.Multi && field.Replicable) {
            if (piece == 0) pieces = SplitAt(values, FieldSep());
            Context.Value = piece < pieces.size() ? pieces[piece] : std::string();
            ++piece;
            if (piece >= pieces.size()) values.clear();
        } else {
            Context.Value = values;
            values.clear();
        }
        Context.Value = Formatted(field, Context.Value);
        if (IsDate(field) && !Context.Value.empty()) {
            std::string date = FormatDate(Context.Value);
            // A date that is no date is refused as a format mismatch.
            if (date.empty())
                vb::Raise(32008, "Datavalidate",
                          "FORMAT non corrispondente: campo " + field.Fieldname + "=" +
                              Context.Value);
            Context.Value = date;
        }
        int r = 0;
        // In a multiple pass, a field with two or more occurrences in the area may have empty ones
        // among them without failing the mandatory check.
        const bool fewOccurrences =
            !Context.Multi || field.FieldOccs(static_cast<std::int16_t>(Context.AreaOcc)) < 2;
        // An empty mandatory field is let through when the user is only asking for its list, in
        // unattended work, in merge state -1, or when the condition in NoEmptyValues doesn't hold.
        if (fewOccurrences && Context.Value.empty() && mandatory &&
            (!lookup || Context.Validation) && !Unattended && MergeState != -1 &&
            (field.NoEmptyValues.empty() ||
             TestNoEmptyValues(m_host.Mask(), field.NoEmptyValues))) {
            Report("Campo " + field.FieldLabel + " obbligatorio o errato", msg, quiet);
            r = -1;
        } else if (!field.ValidValues.empty() && !Context.Value.empty()) {
            r = -1;
            for (const std::string& entry : SplitAt(field.ValidValues, "-"))
                if (SameTextTrimmed(entry, Context.Value)) {
                    // The entry is stored as the list spells it, in place of the typed text.
                    PickedValue = entry;
                    r = Accept(field, source, nullptr, msg, quiet);
                    break;
                }
            if (r != 0)
                Report("Valori consentiti per campo " + field.FieldLabel + ":\r\n" +
                           field.ValidValues,
                       msg, quiet);
        } else if (!lookup && !Context.Value.empty()) {
            // With no table and no list of values the text itself is the answer. Setting it as
            // picked is what makes Accept succeed.
            PickedValue = Context.Value;
            r = Accept(field, source, nullptr, msg, quiet);
        } else if (Context.Value.empty() && Context.Validation) {
            r = 0;
        } else if (lookup && !(Unattended && !autoinser)) {
            // Unattended work skips the table search unless it is adding missing values, since
            // nobody could answer a pick list.
            r = LookupOccurrence(field, source, autoinser, *lookup, msg, quiet);
            if (r == 1) return 1;
        }
        if (!Context.Multi || r != 0) return r;
        if (values.empty()) {
            ++Context.AreaOcc;
            Context.FieldOcc = 0;
            piece = 0;
        }
        if (Context.AreaOcc > Context.AreaCount) return 0;
    }
}

// While a record is being added or edited the grid holds the latest text, so it is read there, and
// otherwise in the mask. The row found must still belong to the field, or a field with fewer
// occurrences would return its neighbour's text.
std::string FieldValidation::OccurrenceText(MaskField& f) {
    if (m_host.Adding() || m_host.Editing()) {
        int row = m_host.Rows().GetRow(f.Index, static_cast<std::int16_t>(Context.AreaOcc));
        if (row >= 0) {
            row += std::max(Context.FieldOcc, 1) - 1;
            if (row < m_host.Rows().Count() && m_host.Rows().GetIndex(row) == f.Index)
                return m_host.Rows().Row(row).Text;
        }
        return {};
    }
    return Text(GetOccValue(f, static_cast<std::int16_t>(Context.AreaOcc),
                            static_cast<std::int16_t>(std::max(Context.FieldOcc, 1))));
}

// Builds the search key, looks for a table row that agrees with the record, and then accepts it,
// adds it, or opens the pick list.
int FieldValidation::LookupOccurrence(MaskField& field, MaskField& source, bool autoinser,
                                      Lookup& lookup, std::string* msg, bool quiet) {
    if (!Unattended) m_host.Status("Validazione " + field.FieldLabel + " [" + Context.Value + "]");
    PickedValue.clear();
    const bool throughOther = !field.ValidField.empty() && &source != &field;
    const std::string keyValue =
        throughOther ? Formatted(source, OccurrenceText(source)) : Formatted(field, Context.Value);
    // An empty value passes when the field is checked on its own. When it is checked through
    // another field, that one must be filled, and FieldIndex is moved so that Finish leads the
    // user there.
    if (keyValue.empty() && Context.Validation) {
        if (!throughOther) {
            Context.Result = Context.Value;
            return 0;
        }
        m_host.Message("Immettere un valore nel campo " + source.FieldLabel);
        Context.FieldIndex = source.Index;
        return -1;
    }
    SeekKey.clear();
    auto keyFields = lookup.table->KeyFields();
    if (!source.TableSeek.empty()) {
        // Each field named here supplies one whole part of the key, so nothing has to be cut by
        // length. An unknown name still adds an empty part to keep the positions.
        for (const std::string& name : Upper(source.TableSeek)) {
            MaskField* f = FieldByName(name);
            SeekKey.push_back(f ? Formatted(*f, OccurrenceText(*f)) : std::string());
        }
    } else {
        std::string key;
        for (const std::string& name : Upper(source.TablePrefix))
            if (MaskField* f = FieldByName(name)) key += OccurrenceText(*f);
        key += keyValue;
        std::size_t at = 0;
        for (std::size_t i = 0; i < keyFields.size(); ++i) {
            const bool last = i + 1 == keyFields.size();
            // The joined text is cut by the lengths of the key fields and the last one takes
            // whatever is left. With two key fields, the first of length 3, "ABC12345" becomes
            // "ABC" and "12345". A field with no length before the last takes all the rest and
            // leaves the following parts empty.
            std::size_t len = keyFields[i].second > 0 && !last
                                  ? static_cast<std::size_t>(keyFields[i].second)
                                  : std::string::npos;
            std::string part = at < key.size() ? key.substr(at, len) : std::string();
            at = len == std::string::npos ? key.size() : at + len;
            part = vb::Trim(part);
            if (MaskField* lf = lookup.table->Field(keyFields[i].first))
                part = Formatted(*lf, part);
            SeekKey.push_back(part);
        }
        // A table that reports no key fields is searched with the whole value as a single part.
        if (keyFields.empty()) SeekKey.push_back(keyValue);
    }
    const std::vector<Group> groups = Groups(source.OtherField);
    bool matched = lookup.table->SeekEqual(SeekKey);
    bool groupDisagreed = false;
    // A row found by the key still has to agree with it in its displayed text, and with the linked
    // fields of the record. Rows that don't are passed over, as several may share one key.
    while (matched) {
        bool ok = true;
        for (std::size_t i = 0; i < SeekKey.size() && i < keyFields.size() && ok; ++i)
            ok = SameTextTrimmed(MaskDisplayText(lookup.table->Value(keyFields[i].first)),
                                 MaskDisplayText(SeekKey[i]));
        for (const Group& g : groups) {
            if (!ok || g.left.empty()) break;
            MaskField* left = FieldByName(g.left.front());
            if (!left || left->NoVisible()) continue;
            int row = m_host.Rows().GetRow(left->Index, 1);
            std::string text =
                Formatted(*left, row >= 0 ? m_host.Rows().Row(row).Text : std::string());
            // The text of the left field is cut along the lengths of the right ones: "AB12"
            // against two fields of length 2 compares "AB" and "12".
            std::size_t at = 0;
            for (const std::string& right : g.right) {
                MaskField* rf = lookup.table->Field(right);
                std::size_t len = rf && rf->FieldLen > 0 ? static_cast<std::size_t>(rf->FieldLen)
                                                         : std::string::npos;
                std::string slice = at < text.size() ? vb::Trim(text.substr(at, len)) : "";
                at = len == std::string::npos ? text.size() : at + len;
                if (!SameTextTrimmed(slice, lookup.table->Value(right))) {
                    ok = false;
                    // Remembers that the key exists but with other linked values, which changes
                    // how the pick list is opened below.
                    groupDisagreed = true;
                    break;
                }
            }
        }
        if (ok) break;
        matched = lookup.table->NextEqual(SeekKey);
    }
    if (autoinser) {
        if (!matched) {
            std::map<std::string, std::string> values;
            bool any = false;
            const auto tableFields = Upper(source.TableField);
            // Pairs the table's fields with the parts of the key by position; a field beyond the
            // last part stays empty.
            for (std::size_t i = 0; i < tableFields.size(); ++i) {
                values[tableFields[i]] = i < SeekKey.size() ? SeekKey[i] : std::string();
                any = any || !values[tableFields[i]].empty();
            }
            for (const Group& g : groups) {
                if (g.left.empty()) continue;
                MaskField* left = FieldByName(g.left.front());
                int row = left ? m_host.Rows().GetRow(left->Index, 1) : -1;
                for (const std::string& right : g.right)
                    values[right] = row >= 0 ? m_host.Rows().Row(row).Text : std::string();
            }
            // Linked values alone don't justify a new row: at least one part of the key must be
            // filled. The search after the addition puts the table on the new row, which Accept
            // reads.
            if (any) {
                lookup.table->Add(values);
                lookup.table->SeekEqual(SeekKey);
            }
        }
        // 3 is the answer that Accept takes as a confirmed choice, so a row found here counts as
        // if it had been picked.
        SetDialogResult(3);
        return Accept(field, source, &lookup, msg, quiet);
    }
    // An exact match needs no question when validating, or for a Direct field during a save.
    if (matched && (Context.Validation || (source.Direct && SavePass))) {
        SetDialogResult(3);
        return Accept(field, source, &lookup, msg, quiet);
    }
    // Puts the table at the nearest following key before the list opens on it.
    if (!matched) lookup.table->SeekAtLeast(SeekKey);
    PickRequest request;
    request.Table = source.Table;
    request.Index = source.TableIndex;
    request.TableField = source.TableField;
    if (Context.Validation || !field.Replicable) {
        // A key made of several fields of the record still starts from
        // what was typed here: the new record opens with it.
        request.InsertValue = keyValue;
        // A target field that is itself looked up and closed to editing can't receive the typed
        // text, so nothing is proposed.
        for (const std::string& name : Upper(source.TableField))
            if (MaskField* lf = lookup.table->Field(name); lf && lf->UseTable && lf->NoEditable)
                request.InsertValue.clear();
        for (const Group& g : groups) {
            if (g.left.empty() || g.right.empty()) continue;
            MaskField* rf = lookup.table->Field(g.right.front());
            if (rf && rf->UseTable && rf->NoEditable) continue;
            // The names and the values are two parallel lists. Each entry ends with the same mark,
            // even an empty one, so the positions keep matching.
            request.OtherField += g.right.front() + '\xFF';
            request.OtherValue +=
                Text(MaskValue(m_host.Mask(), g.left.front())) + std::string(1, '\xFF');
        }
    }
    // The first value is sent only when the key was not found and no row with that key was turned
    // down for its linked values.
    if (source.Direct && (m_host.Adding() || m_host.Editing()))
        request.KeyDown = !matched && !groupDisagreed ? 45 : -32000;
    // Set before the list is shown, because it may answer during the call and clear the flag.
    PickPending = true;
    m_pending = &lookup;
    // Only the list's own answer counts, not one left by an earlier dialog.
    SetDialogResult(0);
    if (!m_host.ShowPickList(*lookup.table, request)) {
        PickPending = false;
        m_pending = nullptr;
        return -1;
    }
    // The list may have answered at once (a list shown modally).
    if (!PickPending) return Accept(field, source, &lookup, msg, quiet);
    // The 1 travels up through RunOccurrences and Datavalidate without any cleanup, so Context and
    // m_pending are still there for Resume.
    return 1;
}

// Settles one occurrence. The choice counts when PickedValue is already filled or the dialog
// answered 3; that answer is taken only when PickedValue is empty. With a lookup, the value is
// then read from the table's current row, so the table must stand on the chosen one.
int FieldValidation::Accept(MaskField& field, MaskField& source, Lookup* lookup, std::string* msg,
                            bool quiet) {
    const bool picked = !PickedValue.empty() || TakeDialogResult() == 3;
    if (!picked) {
        if (Context.Validation)
            Report("Campo " + field.FieldLabel + "=" + Context.Value +
                       " : controllo validazione non superato!",
                   msg, quiet);
        return -1;
    }
    if (lookup) {
        const auto tableFields = Upper(source.TableField);
        PickedValue = lookup->table->Value(source.TableField);
        if (tableFields.size() == 1)
            if (MaskField* lf = lookup->table->Field(tableFields[0]); lf && !lf->Rinvio.empty()) {
                // When the table field names a Rinvio field and the chosen row has it filled, that
                // value replaces the one found. An empty one changes nothing.
                std::string preferred = lookup->table->Value(lf->Rinvio);
                if (!preferred.empty()) PickedValue = preferred;
            }
    }
    Context.Result = PickedValue;
    if (!Unattended) {
        GridRows& rows = m_host.Rows();
        // Gives the grid row of the current occurrence, or -1 when the field has no row in this
        // area. The result may lie past the end of the grid, so callers test it against the count.
        auto occurrenceRow = [&](MaskField& f) {
            int row = rows.GetRow(f.Index, static_cast<std::int16_t>(Context.AreaOcc));
            return row < 0 ? -1 : row + std::max(Context.FieldOcc, 1) - 1;
        };
        // In a multiple pass the text is written here, because Finish then moves only the cursor.
        if (Context.Multi && &source == &field) {
            int row = occurrenceRow(field);
            if (row >= 0 && row < rows.Count()) m_host.PutRowText(row, PickedValue);
        }
        if (!source.OtherField.empty() && !source.Table.empty() && lookup) {
            int row = occurrenceRow(source);
            if (row >= 0 && row < rows.Count()) m_host.PutRowText(row, PickedValue);
            for (const Group& g : Groups(source.OtherField)) {
                if (g.right.empty()) continue;
                const std::string value = lookup->table->Value(g.right.front());
                for (const std::string& name : g.left) {
                    MaskField* left = FieldByName(name);
                    if (!left) continue;
                    int r = occurrenceRow(*left);
                    if (r < 0 || r >= rows.Count()) continue;
                    m_host.PutRowText(r, value);
                    // The validated field may be one of the linked ones. Its result is then its
                    // own column of the chosen row and not the key of the source.
                    if (left == &field) Context.Result = value;
                }
            }
        }
    }
    PickedValue = Context.Result;
    return 0;
}

// Closes a check by writing the result into the grid or by moving the cursor to the refused
// occurrence. Outside adding and editing a refusal becomes 0, since there is no input to correct.
int FieldValidation::Finish(int result, MaskField& field) {
    if (Context.FieldOcc < 1) Context.FieldOcc = 1;
    const bool editing = m_host.Adding() || m_host.Editing();
    if (result != 0 && !editing) return 0;
    if (Context.Multi) {
        if (result != 0 && !Unattended && !field.NoVisible() && Context.Validation) {
            int row = m_host.Rows().GetRow(Context.FieldIndex,
                                           static_cast<std::int16_t>(Context.AreaOcc));
            if (row >= 0) m_host.SetGridRow(row + Context.FieldOcc - 1);
        }
        return result;
    }
    if (result != 0) {
        if (!field.NoVisible() && Context.Validation && !Unattended) {
            int row = m_host.Rows().GetRow(Context.FieldIndex,
                                           static_cast<std::int16_t>(Context.AreaOcc));
            // When the field has no row in this area the cursor returns to the row where the check
            // began.
            m_host.SetGridRow(row >= 0 ? row + Context.FieldOcc - 1 : Context.Row);
        }
        return result;
    }
    if (field.NoVisible() || Unattended || Context.Row < 0) return 0;
    m_host.SetGridRow(Context.Row);
    GridRows& rows = m_host.Rows();
    // A value picked for a repeatable field whose row already has text goes into a new occurrence,
    // so the old one is kept. When validating, the value replaces the text of the same row.
    if (!Context.Validation && !rows.Row(Context.Row).Text.empty() && field.Replicable) {
        int row = rows.InsertOccurrence(Context.Row);
        m_host.PutRowText(row, Context.Result);
    } else {
        m_host.PutRowText(Context.Row, Context.Result);
    }
    return 0;
}

// Takes up the check once the pick list has answered. The field and its source are worked out
// again from Context, which must not have changed while the list was open.
int FieldValidation::Resume() {
    MaskField& field = *m_host.Mask().Item(vb::Variant(Context.FieldIndex));
    MaskField* source = &field;
    if (!field.ValidField.empty() && !Context.Multi)
        if (MaskField* other = FieldByName(field.ValidField)) source = other;
    // The pointer is copied and the waiting state cleared before Accept, so an error there can't
    // leave a finished choice pending.
    Lookup* lookup = m_pending;
    PickPending = false;
    m_pending = nullptr;
    int r = -1;
    try {
        r = Accept(field, *source, lookup, nullptr, false);
        if (r == 0 && Context.Multi && m_pendingAutoinser) {
            // The rest of the field's occurrences, as the walk would have.
        }
        r = Finish(r, field);
    } catch (const vb::Error& e) {
        m_host.PlainMessage(e.Description());
        r = -1;
    }
    // During a save pass the tables stay open for the fields still to come.
    if (!Context.Multi) m_lookups.clear();
    return r;
}

// Checks the row under the cursor. Outside a save, a row that is unchanged and not marked as bad
// is passed over when validating.
int FieldValidation::CheckRow() {
    GridRows& rows = m_host.Rows();
    const int row = m_host.GridRow();
    if (row < 0 || row >= rows.Count()) return 0;
    const bool bad = GetBadValidate() != 0;
    const bool changed = rows.Row(row).Changed;
    int r = 0;
    if (!Context.Validation || bad || changed || SavePass) {
        const std::int16_t index = rows.GetIndex(row);
        MaskField& f = *m_host.Mask().Item(vb::Variant(index));
        const bool mandatory = f.NoEmpty && !f.UseTable;
        if (!Context.Validation || bad || changed) {
            // A changed or bad row gets the full check. In a save the other rows are checked again
            // only under the conditions below, and without a lookup unless SiteTarno is set.
            r = Datavalidate(index, Context.Validation);
        } else if (f.Table.empty() || mandatory || f.Direct || m_host.SiteTarno()) {
            r = Datavalidate(index, Context.Validation, nullptr, false, false, !m_host.SiteTarno());
        }
        // The outcome isn't known yet, so neither the mark nor the Changed flag is touched;
        // ContinueValidation stores the mark.
        if (PickPending) return r;
        SetBadValidate(r);
        // Emptying an occurrence of a repeatable or nested field changes which rows the grid
        // should show, so they are composed again. The count is tested once more below because the
        // grid may have become shorter.
        if (r == 0 && !SavePass && changed && row < rows.Count() && rows.Row(row).Text.empty() &&
            (f.Replicable || f.Level > 1))
            rows.Compose(m_host.Mask());
    }
    if (row < rows.Count()) rows.Row(row).Changed = false;
    return r;
}

int FieldValidation::ContinueValidation() {
    int r = Resume();
    if (r == 1) return -1;
    SetBadValidate(r);
    // A refusal ends the save pass and resets both cursors, so the next attempt starts from the
    // first field.
    if (r != 0 || !SavePass) {
        Context.NextField = Context.RowCursor = 0;
        SavePass = false;
    } else {
        const int row = Context.RowCursor;
        GridRows& rows = m_host.Rows();
        int occs = 1;
        if (row >= 0 && row < rows.Count())
            occs = std::max<int>(
                1,
                m_host.Mask().Item(vb::Variant(rows.GetIndex(row)))->FieldOccs(rows.GetArea(row)));
        // Steps over the field just settled: from row 4, a field with 3 occurrences moves the
        // cursor to row 7. NextField advances too, for a pass that walks the mask. The walk itself
        // goes on only at the next ValidFields call.
        Context.RowCursor += occs;
        ++Context.NextField;
    }
    return r;
}

// Outside a save it checks the current row alone. In a save it walks the grid rows, or the fields
// of the mask when missing values are to be added. A -1 with PickPending set means that a list is
// open and the call has to be repeated after the answer; without it, the value was refused.
int FieldValidation::ValidFields(bool validation, bool autoinser) {
    if (PickPending) return ContinueValidation();
    Context.Validation = validation;
    if (!SavePass) {
        int r = CheckRow();
        if (PickPending) return -1;
        Context.NextField = Context.RowCursor = 0;
        return r;
    }
    // NextField at 0 means that no walk is suspended, so a row cursor left by an earlier pass is
    // dropped.
    if (Context.NextField == 0) Context.RowCursor = 0;
    GridRows& rows = m_host.Rows();
    if (!autoinser) {
        while (Context.RowCursor < rows.Count()) {
            // CheckRow works on the host's current row, so the cursor has to be moved there first.
            m_host.SetGridRow(Context.RowCursor);
            int r = CheckRow();
            if (PickPending) return -1;
            if (r != 0) return r;
            const int row = Context.RowCursor;
            // One check covers all occurrences of the field in a save, so the cursor jumps past
            // them, and by at least one row so that the loop always advances.
            Context.RowCursor += std::max<int>(
                1,
                m_host.Mask().Item(vb::Variant(rows.GetIndex(row)))->FieldOccs(rows.GetArea(row)));
        }
        Context.NextField = Context.RowCursor = 0;
        return 0;
    }
    const int count = m_host.Mask().Count();
    for (int i = Context.NextField + 1; i <= count; ++i) {
        int r = Datavalidate(static_cast<std::int16_t>(i), validation, nullptr, false, autoinser);
        if (PickPending) {
            // Keeps the number before the waiting field, because ContinueValidation adds 1. If
            // field 5 opens the list, 4 is stored, it becomes 5 after the answer, and the loop
            // resumes at 6.
            Context.NextField = i - 1;
            return -1;
        }
        if (r != 0) return r;
    }
    Context.NextField = 0;
    return 0;
}

} // namespace kora::editor
