// DbObj: moving, seeking, bookmarks, counts, sort keys and the set order.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextKeys.h"
#include "common/TextUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LeadingArticle.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <cmath>
#include <cstring>

namespace kora {

namespace {

// A derived field: not editable or not visible, built from a source field.
bool IsDerived(const MaskField& f) {
    // Both halves are needed: a hidden or locked field without a source holds a value of its own,
    // and MakeKey must not borrow its Sort for the field that copies into it.
    return (f.NoEditable || f.NoVisible()) && !f.SourceField.empty();
}

// Seek and criteria values come from the operator or another record: they
// are converted to the field's type and refused when they cannot be, so that
// no typed value can change what the seek or the criterion means.
vb::Variant CheckedKeyValue(const std::string& text, int fieldType) {
    vb::Variant v = TextToKeyValue(text, fieldType);
    // Text types leave here with the converted value. Only numbers and dates can fail to convert,
    // so only they are tested below.
    if (!IsNumericType(fieldType) && fieldType != dao::dbDate) return v;
    const std::string trimmed = vb::Trim(text);
    // Blank input is not refused: the converted value goes back as it is, while CheckedLiteral
    // writes NULL for the same input.
    if (trimmed.empty()) return v;
    if (fieldType == dao::dbDate) {
        if (v.IsNull()) vb::Raise(ErrFieldFormat, "RsSeek", "Data non valida: " + trimmed);
        return v;
    }
    // The test runs on the trimmed text, so " 12 " passes and "12a" raises ErrFieldFormat.
    if (!vb::IsNumeric(vb::Variant(trimmed)))
        vb::Raise(ErrFieldFormat, "RsSeek", "Valore numerico non valido: " + trimmed);
    return v;
}

// The criterion literal of a typed value, checked the same way.
std::string CheckedLiteral(const std::string& text, int fieldType) {
    if (IsNumericType(fieldType) || fieldType == dao::dbDate) {
        const std::string trimmed = vb::Trim(text);
        if (trimmed.empty()) return "NULL";
        // Called only for its refusal. The returned value is dropped, and the literal is built
        // below from the same trimmed text.
        CheckedKeyValue(trimmed, fieldType);
        if (fieldType == dao::dbDate) return SqlLiteral(trimmed, fieldType);
        // A plain number in the invariant form: nothing else can follow it.
        const double d = vb::CDbl(vb::Variant(trimmed));
        // Infinity and NaN have no numeric literal, so they are refused before any text is made of
        // them.
        if (!std::isfinite(d)) vb::Raise(ErrFieldFormat, "RsSeek", "Valore numerico non valido");
        // Str puts a blank in front of a number that is not negative and uses a point for
        // decimals: 12.5 becomes " 12.5", and Trim leaves "12.5".
        std::string out = vb::Str(vb::Variant(d));
        return vb::Trim(out);
    }
    // Text goes on untrimmed, so blanks at either end stay part of the value that is compared.
    return SqlLiteral(text, fieldType);
}

} // namespace

// Last step of the moves and seeks: it stores the bookmark of the current record in LastBookMark,
// or Null when the set is empty or stands beyond either end. Order reads that value to find its
// place again after changing an index. RsIsEmpty is asked first, so the position is looked at only
// when there are records.
void DbObj::FinishPositioning(Recs& set) {
    vb::Variant bookmark = RsIsEmpty(set.Rs) || set.Rs->Eof() || set.Rs->Bof() ? vb::Variant::Null()
                                                                               : set.Rs->Bookmark();
    set.LastBookMark = bookmark;
    dao::engine().Idle(1);
}

// Reads the live position, not the stored LastBookMark. Null covers an empty name, an empty set
// and a set with no current record. The named set becomes the active one, as in nearly all members
// here, so a caller working with two sets cannot count on the earlier one staying active.
vb::Variant DbObj::BookMark(const std::string& workSet) {
    if (workSet.empty()) return vb::Variant::Null();
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        const dao::RecordsetPtr& rs = m_activeRs;
        if (RsIsEmpty(rs) || rs->Eof() || rs->Bof()) return vb::Variant::Null();
        return rs->Bookmark();
    } catch (...) {
        // The error convention of these members: the error is saved under the member's name, then
        // raised again. The return after the catch is reached only if ErrRaise comes back.
        ErrSaveCurrent("BookMark");
        ErrRaise();
    }
    return vb::Variant::Null();
}

void DbObj::BookMark(const std::string& workSet, const vb::Variant& bookmark) {
    if (workSet.empty()) return;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        // RecUndo comes before the position changes, while the set still stands on the record
        // being left. The moves and seeks below keep the same order.
        RecUndo(workSet);
        vb::Variant b = bookmark;
        // A stale bookmark leaves the set where it is.
        if (RsSetBookmark(set.Rs, &b)) b = vb::Variant::Null();
        set.LastBookMark = b;
    } catch (...) {
        ErrSaveCurrent("LetBookMark");
        ErrRaise();
    }
}

// Goes to the first record and tells whether the set already stood there. The answer comes from a
// trial step back: from record 2 of 3 it lands on record 1, Bof is false and the result is false;
// from record 1 it passes the start and the result is true. An empty name or an empty set also
// gives true.
bool DbObj::MoveFirst(const std::string& workSet) {
    if (workSet.empty()) return true;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        RecUndo(workSet);
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs)) {
            FinishPositioning(set);
            return true;
        }
        // The trial step needs a real record to start from, so a set beyond either end is first
        // brought back in. A set at Bof comes to record 1 and therefore counts as already at the
        // start.
        if (rs->Bof()) rs->MoveNext();
        if (rs->Eof()) rs->MoveLast();
        rs->MovePrevious();
        const bool atStart = rs->Bof();
        rs->MoveFirst();
        FinishPositioning(set);
        return atStart;
    } catch (...) {
        ErrSaveCurrent("MoveFirst");
        ErrRaise();
    }
    return true;
}

// Mirror of MoveFirst: a trial step forward shows whether the set already stood on its last
// record, then MoveLast settles it there.
bool DbObj::MoveLast(const std::string& workSet) {
    if (workSet.empty()) return true;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        RecUndo(workSet);
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs)) {
            FinishPositioning(set);
            return true;
        }
        // From Eof one step back reaches the last record, so the trial step passes the end again
        // and the result is true.
        if (rs->Eof()) rs->MovePrevious();
        if (rs->Bof()) rs->MoveFirst();
        rs->MoveNext();
        const bool atEnd = rs->Eof();
        rs->MoveLast();
        FinishPositioning(set);
        return atEnd;
    } catch (...) {
        ErrSaveCurrent("MoveLast");
        ErrRaise();
    }
    return true;
}

// True means there was no next record. The set then stays on the last one: in a set of 3, a call
// from record 2 gives false on record 3, and the next call gives true, still on record 3. A loop
// must therefore stop on this result and not on TbEOF, which stays false.
bool DbObj::MoveNext(const std::string& workSet) {
    if (workSet.empty()) return true;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        RecUndo(workSet);
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs)) {
            FinishPositioning(set);
            return true;
        }
        bool end = false;
        // DAO raises an error on a MoveNext at Eof, so a set already past the end skips the step
        // and goes straight to the correction below.
        if (!rs->Eof()) rs->MoveNext();
        if (rs->Eof()) {
            end = true;
            rs->MoveLast();
        }
        FinishPositioning(set);
        return end;
    } catch (...) {
        ErrSaveCurrent("MoveNext");
        ErrRaise();
    }
    return true;
}

// Works as MoveNext does, towards the start: true means there was no earlier record, and the set
// rests on the first one instead of at Bof.
bool DbObj::MovePrevious(const std::string& workSet) {
    if (workSet.empty()) return true;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        RecUndo(workSet);
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs)) {
            FinishPositioning(set);
            return true;
        }
        bool start = false;
        if (!rs->Bof()) rs->MovePrevious();
        if (rs->Bof()) {
            start = true;
            rs->MoveFirst();
        }
        FinishPositioning(set);
        return start;
    } catch (...) {
        ErrSaveCurrent("MovePrevious");
        ErrRaise();
    }
    return true;
}

// A query that orders on a derived key of its table (a title's sort key)
// without that key in its own mask: the typed value is keyed as the table
// keys it. Empty for any other field.
std::string DbObj::DerivedKeyLiteral(const std::string& formId, const std::string& qualified,
                                     const std::string& value, bool noRigid) {
    // Only a name of the form "T.K" with T a known table goes on: T is opened and K is looked up
    // in its mask. A name without a dot gives an empty result, and RsSeek then builds the literal
    // itself.
    const std::size_t dot = qualified.find('.');
    if (dot == std::string::npos || !TableDefs(qualified.substr(0, dot))) return {};
    // Opened read-only as a table set, only to get its mask. OpenRecordset makes the new set the
    // active one, so the caller has to activate its own again.
    const std::string table = OpenRecordset(formId, qualified.substr(0, dot), 1, {}, true);
    if (table.empty()) return {};
    // Closes the helper set on every way out, exceptions included. RsSeek passes the form of its
    // own set, which is still registered, so CloseRecordset finds another set of that form and
    // does not terminate it.
    struct Closer {
        DbObj& db;
        std::string set;
        ~Closer() { db.CloseRecordset(set); }
    } closer{*this, table};
    std::shared_ptr<MaskCollection> mask = MFIELDS(table);
    MaskFieldRef* mf = mask ? mask->Find(qualified.substr(dot + 1)) : nullptr;
    if (!mf || (*mf)->SourceField.empty()) return {};
    return CheckedLiteral(MakeKey(table, **mf, vb::Variant(value), false, noRigid), (*mf)->FldType);
}

// Returns NoMatch, so true means nothing was found; an empty set, a table set without an index and
// a set without an order give true as well. A table set seeks on the leading fields of its current
// index. Any other set searches with FindFirst on the first field of its order, using only the
// first value.
bool DbObj::RsSeek(const std::string& workSet, const std::vector<std::string>& argList,
                   const std::string& op) {
    if (workSet.empty()) return false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        // The operator is joined into the criterion text further down, so nothing but these five
        // may pass.
        if (op != "=" && op != ">" && op != ">=" && op != "<" && op != "<=")
            vb::Raise(5, "RsSeek", "Operatore di ricerca non valido: " + op);
        if (argList.size() > 5)
            vb::Raise(5, "RsSeek",
                      vb::Ansi("Ricerca con più di cinque valori: ") +
                          std::to_string(argList.size()));
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs)) return true;
        RecUndo(workSet);
        // Only "=" formats values strictly. The range operators pass noRigid to MakeKey.
        const bool rigid = op == "=";
        if (rs->Type() == dao::dbOpenTable) {
            if (rs->Index().empty()) return true;
            dao::TableDefPtr tdf = TableDefs(rs->Name());
            dao::IndexPtr index = tdf ? tdf->Indexes().Find(rs->Index()) : nullptr;
            if (!index) return true;
            // Values beyond the fields of the index are not used: three values on an index of two
            // fields give k = 2. Fewer values than fields seek on the leading part.
            const std::size_t k = std::min<std::size_t>(
                {argList.size(), static_cast<std::size_t>(index->Fields().Count()), 5});
            std::vector<vb::Variant> keys;
            for (std::size_t i = 0; i < k; ++i) {
                const std::string fieldName = index->Fields()(static_cast<int>(i))->Name();
                std::string key = argList[i];
                // The value must have the form the index holds, so it goes through the field's key
                // rules. A field outside the mask takes the value as given.
                if (MaskFieldRef* mf = set.MFIELDS->Find(fieldName))
                    key = MakeKey(workSet, **mf, vb::Variant(argList[i]), false, !rigid);
                const dao::FieldPtr field = rs->Fields().Find(fieldName);
                keys.push_back(CheckedKeyValue(key, field ? field->Type() : dao::dbText));
            }
            rs->Seek(op, keys);
        } else {
            const std::string order = Order(workSet);
            if (order.empty()) return true;
            std::string written = vb::Trim(vb::Split(order, ",")[0]);
            // A descending order item carries its direction after the name.
            std::string name = written;
            if (const std::size_t blank = name.find(' '); blank != std::string::npos)
                name = name.substr(0, blank);
            // Two forms are kept: for an order "[A],[B]", written is "[A]" and goes into the
            // criterion, while name is "A" and serves the lookups.
            written = name;
            if (!name.empty() && name.front() == '[') name.erase(0, 1);
            if (!name.empty() && name.back() == ']') name.pop_back();
            // Switches a name between its two forms: "K" becomes "SET.K" with the set's own name,
            // and "T.K" becomes "K". Applied twice, "T.K" becomes "SET.K", which the field lookup
            // below also tries.
            auto other = [&](const std::string& n) {
                const std::size_t dot = n.find('.');
                return dot == std::string::npos ? set.SetName + "." + n : n.substr(dot + 1);
            };
            const std::string first = argList.empty() ? std::string() : argList[0];
            std::string literal;
            MaskFieldRef* mf = set.MFIELDS->Find(name);
            if (!mf) mf = set.MFIELDS->Find(other(name));
            if (!mf || (*mf)->SourceField.empty()) {
                literal = DerivedKeyLiteral(set.FormId, name, first, !rigid);
                // DerivedKeyLiteral may have opened and closed a helper set, and closing leaves no
                // set active. This set is made active again before its mask and order are used
                // further.
                if (workSet != m_activeSet) LetActiveSet(workSet);
            }
            if (!literal.empty()) {
                // keyed as the table keys it
            } else if (mf) {
                const std::string key = MakeKey(workSet, **mf, vb::Variant(first), false, !rigid);
                literal = CheckedLiteral(key, (*mf)->FldType);
            } else {
                dao::FieldPtr field = rs->Fields().Find(other(name));
                if (!field) field = rs->Fields().Find(other(other(name)));
                if (!field) field = rs->Fields().Find(name);
                if (!field) return true;
                literal = CheckedLiteral(first, field->Type());
            }
            // The parts are joined without blanks: "[K]", ">=" and "12" give "[K]>=12".
            rs->FindFirst(written + op + literal);
        }
        // Read before MoveLast, as the result must describe the search and not the move. After a
        // miss the set stands on its last record.
        const bool noMatch = rs->NoMatch();
        // An unsuccessful seek leaves no current record.
        if (noMatch || rs->Eof() || rs->Bof()) rs->MoveLast();
        FinishPositioning(set);
        return noMatch;
    } catch (...) {
        ErrSaveCurrent("RsSeek");
        ErrRaise();
    }
    return true;
}

// With ">=" the first record at or after the key is loaded. The result of RsSeek is not looked at:
// after a miss it has moved to the last record, and that one is loaded.
std::string DbObj::RecSeek(const std::string& workSet, MaskCollection& fields,
                           const std::vector<std::string>& argList) {
    if (workSet.empty()) return {};
    try {
        RsSeek(workSet, argList, ">=");
        return LoadRecord(workSet, fields, 0);
    } catch (...) {
        ErrSaveCurrent("RecSeek");
        ErrRaise();
    }
    return {};
}

// True means no match, as in RsSeek, but an empty set gives false here. The expression goes to the
// recordset unchanged, so the caller must write its literals correctly.
bool DbObj::FindFirst(const std::string& workSet, const std::string& expr) {
    if (workSet.empty()) return false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs)) return false;
        RecUndo(workSet);
        vb::Variant here = rs->Eof() || rs->Bof() ? vb::Variant::Null() : rs->Bookmark();
        rs->FindFirst(expr);
        const bool noMatch = rs->NoMatch();
        dao::engine().Idle(1);
        // The old place is restored only when the search left no current record. The bookmark has
        // to be taken before FindFirst, since afterwards there may be nothing to take it from.
        if ((rs->Eof() || rs->Bof()) && !here.IsNull()) rs->SetBookmark(here);
        FinishPositioning(set);
        return noMatch;
    } catch (...) {
        ErrSaveCurrent("FindFirst");
        ErrRaise();
    }
    return true;
}

// False means that each compared pair satisfies op. The first pair that fails gives true, and so
// does a set without a current record. The sense is that of NoMatch: false is the match.
bool DbObj::RsCompare(const std::string& workSet, const std::vector<std::string>& argList,
                      const std::vector<std::string>& vFields, const std::string& op, bool noKey) {
    if (workSet.empty()) return false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::RecordsetPtr& rs = set.Rs;
        if (RsIsEmpty(rs) || rs->Eof() || rs->Bof()) return true;
        RecUndo(workSet);
        // Only pairs are compared: with three values and two field names, the third value is left
        // out.
        const std::size_t n = std::min(argList.size(), vFields.size());
        for (std::size_t i = 0; i < n; ++i) {
            MaskFieldRef* found = set.MFIELDS->Find(vFields[i]);
            if (!found) vb::Raise(5, "RsCompare", "Campo sconosciuto: " + vFields[i]);
            MaskField& f = **found;
            std::string left;
            std::string right;
            const vb::Variant stored = RsFieldValue(rs, f.Fieldname);
            if (!noKey) {
                // Both sides become keys before they meet. The given value is formatted first; the
                // stored one skips the formatting. With noKey both are compared as plain text
                // values.
                left = MakeKey(workSet, f, vb::Variant(argList[i]));
                right = MakeKey(workSet, f, stored, true);
            } else {
                left = argList[i];
                right = VarText(stored);
            }
            const vb::Variant a = TextToValue(left, f.FldType);
            const vb::Variant b = TextToValue(right, f.FldType);
            int cmp = 0;
            if (a.IsNull() || b.IsNull()) {
                // Null sorts before any value and equals another Null: Null against 5 gives -1, so
                // "<" holds and ">=" fails.
                cmp = a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
            } else if (IsNumericType(f.FldType) || f.FldType == dao::dbDate) {
                // Numbers and dates are compared as doubles, because as text "10" would come
                // before "9".
                const double x = a.ToDouble();
                const double y = b.ToDouble();
                cmp = x < y ? -1 : (x > y ? 1 : 0);
            } else {
                cmp = vb::StrComp(a.ToString(), b.ToString(), vb::vbTextCompare);
            }
            bool ok = true;
            if (op == "=")
                ok = cmp == 0;
            else if (op == ">")
                ok = cmp > 0;
            else if (op == ">=")
                ok = cmp >= 0;
            else if (op == "<")
                ok = cmp < 0;
            else if (op == "<=")
                ok = cmp <= 0;
            else if (op == "<>")
                ok = cmp != 0;
            if (!ok) return true;
        }
        dao::engine().Idle(1);
        return false;
    } catch (...) {
        ErrSaveCurrent("RsCompare");
        ErrRaise();
    }
    return true;
}

// Builds the sort key of a field from the given value, or from FieldValue when none is passed. A
// derived field takes StopArt from its source and Sort from itself. A field copied into a derived
// one takes its own StopArt and the target's Sort. Any other field uses its StopArt alone, with
// Sort 0.
std::string DbObj::MakeKey(const std::string& workSet, MaskField& fld,
                           const std::optional<vb::Variant>& value, bool noFormat, bool noRigid) {
    if (workSet.empty()) return {};
    try {
        const vb::Variant v = value ? *value : fld.FieldValue;
        std::string text = noFormat ? VarText(v) : FieldFormat(fld, &v, noRigid);
        if (!fld.SourceField.empty()) {
            std::int16_t flag = 0;
            // A list of sources has no single field to take StopArt from, so the flag stays 0.
            if (fld.SourceField.find(',') == std::string::npos) {
                if (workSet != m_activeSet) LetActiveSet(workSet);
                if (MaskFieldRef* source = m_activeRecs->MFIELDS->Find(fld.SourceField))
                    flag = (*source)->StopArt;
            }
            text = Field_Sort(vb::Variant(text), flag, fld.Sort);
            // The key may not be longer than its field: with FldSize 50, a key of 60 bytes keeps
            // its first 50. A size of 0 means no cut.
            if (fld.FldSize > 0 && static_cast<int>(text.size()) > fld.FldSize)
                text.resize(static_cast<std::size_t>(fld.FldSize));
            return text;
        }
        if (!fld.CopyField.empty()) {
            if (workSet != m_activeSet) LetActiveSet(workSet);
            if (MaskFieldRef* target = m_activeRecs->MFIELDS->Find(fld.CopyField))
                if (IsDerived(**target))
                    return Field_Sort(vb::Variant(text), fld.StopArt, (*target)->Sort);
        }
        return Field_Sort(vb::Variant(text), fld.StopArt, 0);
    } catch (...) {
        ErrSaveCurrent("MakeKey");
        ErrRaise();
    }
    return {};
}

// Two separate steps: the stop articles are treated when flagArt is set, then SortKey runs when
// sort is not 0. With both at 0 the text comes back unchanged.
std::string DbObj::Field_Sort(const vb::Variant& fieldValue, std::int16_t flagArt,
                              std::int16_t sort) {
    std::string text = VarText(fieldValue);
    if (flagArt) {
        const DbOptionsRecord& options = DbOptions();
        text = SegnaSortKey(vb::Variant(text), options.StopArticles, options.Person);
    }
    if (sort == 0) return text;
    // SortKey works on OEM text and leaves its result in the same string, so the text is converted
    // before the call and back after it.
    std::string oem = AnsiToOem(text);
    std::int16_t flags = sort;
    std::string table = DbOptions().SortTable;
    SortKey(oem, flags, table);
    return OemToAnsi(oem);
}

std::int32_t DbObj::RecordCount(const std::string& workSet) {
    if (workSet.empty()) return 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        const dao::RecordsetPtr& rs = m_activeRs;
        if (RsIsEmpty(rs)) return 0;
        // A table recordset knows its own count. In DAO the count of the other types covers only
        // the records visited so far, so those go through RsCount.
        if (rs->Type() == dao::dbOpenTable) return static_cast<std::int32_t>(rs->RecordCount());
        WriteLog("CLONE " + m_activeRecs->SetName);
        return RsCount(rs);
    } catch (...) {
        ErrSaveCurrent("RecordCount");
        ErrRaise();
    }
    return -1;
}

bool DbObj::TbEOF(const std::string& workSet) {
    if (workSet.empty()) return true;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        // Tells only where the set stands. MoveNext and MoveLast end on a record, so after them
        // this is false for a set with records.
        return m_activeRs->Eof();
    } catch (...) {
        ErrSaveCurrent("TbEOF");
        ErrRaise();
    }
    return true;
}

bool DbObj::TbEmpty(const std::string& workSet) {
    if (workSet.empty()) return false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        return RsIsEmpty(m_activeRs);
    } catch (...) {
        ErrSaveCurrent("TbEmpty");
        ErrRaise();
    }
    return true;
}

namespace {

// The order part of a source: the first word after its last " ORDER BY ";
// the whole text when it holds no SELECT.
std::string OrderPart(const std::string& source) {
    const std::string upper = vb::UCase(source);
    // The search runs on an upper-case copy, and the position found is then used on the original
    // text. The last ORDER BY is taken, so one inside a subquery does not hide the outer one.
    const std::size_t at = upper.rfind(" ORDER BY ");
    if (at == std::string::npos)
        return upper.find("SELECT ") == std::string::npos ? vb::Trim(source) : std::string();
    const std::string rest = vb::Trim(source.substr(at + 10));
    // The cut at the first blank drops a direction and whatever follows it: "[A],[B] DESC" gives
    // "[A],[B]", but "[A] DESC,[B]" gives only "[A]".
    return rest.substr(0, rest.find(' '));
}

std::string WithoutBrackets(std::string text) {
    std::erase(text, '[');
    std::erase(text, ']');
    return text;
}

} // namespace

// For a table set the order is the name of its index; for the others it is taken from the text of
// the source. RsSeek and the other Order both rely on this difference.
std::string DbObj::Order(const std::string& workSet) {
    if (workSet.empty()) return {};
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        if (set.Rs->Type() == dao::dbOpenTable) return set.Rs->Index();
        std::string origine = set.Origine();
        // A set opened on a stored query is ordered as that query's text says.
        if (set.IsQuery && m_workDb && vb::UCase(origine).find("SELECT ") == std::string::npos)
            if (dao::QueryDefPtr q = m_workDb->QueryDefs().Find(vb::Trim(origine)))
                origine = q->SQL();
        return OrderPart(origine);
    } catch (...) {
        ErrSaveCurrent("Order");
        ErrRaise();
    }
    return {};
}

// Takes an index name or a list of fields. A table set simply switches index; another set that is
// not a query is reopened as a table when the name is an index. Anything else becomes an ORDER BY,
// and the set is reopened on it.
void DbObj::Order(const std::string& workSet, const std::string& order) {
    if (workSet.empty()) return;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const bool empty = RsIsEmpty(set.Rs);
        std::string wanted = order;
        if (vb::Trim(wanted) == "-1") wanted = "PRIMARY";
        // Only the part before a slash can name an index: "[K]/x" gives "K".
        const std::string indexName = vb::Trim(WithoutBrackets(wanted.substr(0, wanted.find('/'))));
        dao::TableDefPtr tdf =
            TableDefs(set.Rs->Type() == dao::dbOpenTable ? set.Rs->Name() : set.SetName);
        const bool isIndex = tdf && !indexName.empty() && tdf->Indexes().Find(indexName);
        if (set.Rs->Type() == dao::dbOpenTable && (indexName.empty() || isIndex)) {
            // An index of a table set is taken even while the set is empty:
            // nothing moves, and the order menu of a window stays true.
            set.Rs->SetIndex(indexName);
            set.Indice = indexName;
            if (empty) return;
            // A new index changes the sequence of the records, so the set goes back to the
            // remembered record, or to the first one if none is remembered.
            if (!set.LastBookMark.IsNull())
                RsSetBookmark(set.Rs, &set.LastBookMark);
            else
                set.Rs->MoveFirst();
            return;
        }
        // Otherwise an empty set keeps its order and its direction.
        if (empty) return;
        if (isIndex && !set.IsQuery) {
            // Indice must be set before the call: RefreshRecordset reads it to choose the index of
            // the table it opens.
            set.Indice = indexName;
            set.LastOrigine = set.SetName;
            RefreshRecordset(workSet, set.SetName, false, true, 1);
            return;
        }

        // A list of fields: each in brackets, a direction written after a
        // name kept outside them.
        std::shared_ptr<MaskCollection> mask = set.MFIELDS;
        std::string sortText;
        for (std::string part : vb::Split(wanted, ",")) {
            part = vb::Trim(part);
            std::string direction;
            const std::string upper = vb::UCase(part);
            // For "year desc" the direction is " DESC" and the name becomes "[YEAR]", which gives
            // "[YEAR] DESC". The blank in each word keeps a name that merely ends in those letters
            // whole.
            for (const char* word : {" DESC", " ASC"})
                if (upper.size() > std::strlen(word) && upper.ends_with(word)) {
                    direction = word;
                    part = vb::Trim(part.substr(0, part.size() - std::strlen(word)));
                    break;
                }
            std::string name = vb::UCase(WithoutBrackets(part));
            if (name.empty()) continue;
            // A field that copies itself into another is ordered by that other field.
            if (mask && mask->Find(name) && IsAutoCopyField(*mask, name))
                name = vb::UCase((*mask->Find(name))->CopyField);
            if (!sortText.empty()) sortText += ",";
            sortText += "[" + name + "]" + direction;
        }
        if (sortText.empty()) return;
        // The order already in force, asked again, turns its direction.
        const std::string current = vb::UCase(vb::RTrim(WithoutBrackets(Order(workSet))));
        // Asking for "A" three times gives "[A]", then "[A] DESC" with SortMode 1, then "[A] ASC"
        // with SortMode 0. It works because Order returns the fields without the direction.
        if (current == vb::UCase(vb::RTrim(WithoutBrackets(sortText)))) {
            sortText += set.SortMode == 0 ? " DESC" : " ASC";
            set.SortMode = set.SortMode == 0 ? 1 : 0;
        } else {
            set.SortMode = 0;
        }
        if (set.Rs->Type() == dao::dbOpenTable) {
            // A field with no index: the set continues as a dynaset.
            RefreshRecordset(workSet, "SELECT * FROM " + set.SetName + " ORDER BY " + sortText,
                             false, true, 2);
            return;
        }
        std::string source = set.Origine();
        // The old order is cut off before the new one is added, since a statement takes only one
        // at its end. The set keeps its type.
        const std::size_t at = vb::UCase(source).rfind(" ORDER BY ");
        if (at != std::string::npos) source = source.substr(0, at);
        RefreshRecordset(workSet, source + " ORDER BY " + sortText, false, true, set.tipo);
    } catch (...) {
        ErrSaveCurrent("LetOrder");
        ErrRaise();
    }
}

} // namespace kora
