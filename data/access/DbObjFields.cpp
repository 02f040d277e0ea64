// DbObj: field values, record loading with its areas and occurrences, and
// questions about a set's table and indexes.

#include "data/access/DbObj.h"

#include "common/DateTexts.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/definition/Areas.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/KeyedCollections.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

namespace kora {

namespace {

// Reads and writes field values, moves a set to a record and loads it into the mask's fields, and
// answers questions about tables, columns and indexes. Most methods first make workSet the active
// set, then use its recordset; an empty name gives an empty result. LoadRecord is the central
// path: it undoes a pending edit, positions the recordset, copies the row into the mask and, on a
// full load, lets RecordWalk split the joined texts into occurrences and grid rows. The helpers at
// the top do that splitting, and an empty text still counts as one empty part.
std::vector<std::string> Parts(const std::string& text, const std::string& sep) {
    if (text.empty()) return {std::string()};
    return vb::Split(text, sep);
}

// Counts from 1, and a number outside the text gives an empty string: from "a|b" split at "|",
// part 2 is "b" and part 3 is empty. The walk relies on this when a field has fewer occurrences
// than its area.
std::string Part(const std::string& text, const std::string& sep, std::size_t n) {
    const std::vector<std::string> parts = Parts(text, sep);
    return n >= 1 && n <= parts.size() ? parts[n - 1] : std::string();
}

// The walk of a full load: every visible occurrence gets its grid row, in
// record order, areas repeated as their main fields' values say.
class RecordWalk {
public:
    RecordWalk(MaskCollection& mask, StringsCollection* tags) : m_mask(mask), m_tags(tags) {
        m_count = mask.Count();
        // One place more than the fields, because mask positions start at 1 and index the vector
        // directly.
        m_globalOcc.assign(static_cast<std::size_t>(m_count) + 1, 0);
    }

    // Goes through the top level of the mask. A level 1 main field hands its whole area to Area,
    // which returns the position to go on from; other visible fields are visited once, as
    // occurrence 1 with no father.
    void Run() {
        for (std::int32_t i = 1; i <= m_count;) {
            MaskField& f = At(i);
            if (f.NoInMask) {
                ++i;
                continue;
            }
            if (f.Level <= 0) {
                Visit(f, 1, 0, Text(f), false);
                ++i;
                continue;
            }
            if (f.Level == 1 && f.MainField) {
                i = Area(i, 0);
                continue;
            }
            // A field at a level with no main field before it: read as level 0.
            Visit(f, 1, 0, Text(f), false);
            ++i;
        }
    }

private:
    MaskField& At(std::int32_t i) { return *m_mask.Item(vb::Variant(i)); }

    static std::string Text(MaskField& f) {
        return f.FieldValue.IsNull() || f.FieldValue.IsEmpty() ? std::string()
                                                               : f.FieldValue.ToString();
    }

    // The first field after the area that starts at s.
    std::int32_t AreaEnd(std::int32_t s) {
        const std::int16_t level = At(s).Level;
        std::int32_t e = s + 1;
        for (; e <= m_count; ++e) {
            MaskField& f = At(e);
            if (f.NoInMask) continue;
            if (f.Level < level || (f.Level == level && f.MainField)) break;
        }
        return e;
    }

    // Walks the area whose main field is at s for one occurrence of its
    // father's area (fatherOcc 0 at level 1); returns the index after it.
    std::int32_t Area(std::int32_t s, std::int16_t fatherOcc) {
        MaskField& main = At(s);
        const std::int16_t level = main.Level;
        const std::int32_t end = AreaEnd(s);
        std::vector<std::string> own;
        // At level 1 the main field's text is split at the area separator. Deeper, that separator
        // parts the text by father occurrence, and the field separator parts the occurrences
        // within one. With "|" and ";" for them, "x;y|z" gives x and y to father 1 and z to father
        // 2.
        if (level == 1)
            own = Parts(Text(main), AreaSep());
        else
            own =
                Parts(Part(Text(main), AreaSep(), static_cast<std::size_t>(fatherOcc)), FieldSep());
        for (std::size_t k = 0; k < own.size(); ++k) {
            // A repeated occurrence left empty ends the area.
            if (k > 0 && vb::Trim(own[k]).empty()) break;
            // The counter belongs to the main field and runs on across fathers, so in "x;y|z" the
            // three occurrences are 1, 2 and 3, not 1, 2 and 1 again.
            const auto g = static_cast<std::int16_t>(++m_globalOcc[static_cast<std::size_t>(s)]);
            for (std::int32_t j = s; j < end;) {
                MaskField& f = At(j);
                if (f.NoInMask) {
                    ++j;
                    continue;
                }
                if (j == s) {
                    // The main field passes on its father's occurrence, so that a nested one can
                    // be traced back: z above is recorded as occurrence 3 under father 2.
                    Visit(f, g, level >= 2 ? fatherOcc : g, own[k], true);
                    ++j;
                } else if (f.Level == level) {
                    // Ordinary fields of the area keep one part for each running occurrence, so g
                    // picks the part directly: from "p|q|r", occurrence 3 takes r.
                    Visit(f, g, g, Part(Text(f), AreaSep(), static_cast<std::size_t>(g)), false);
                    ++j;
                } else if (f.MainField && f.Level == level + 1) {
                    // A main field one level down starts a nested area for this occurrence, and
                    // the running number g becomes its father number.
                    j = Area(j, g);
                } else {
                    // Deeper fields with no main field directly below this level are stepped over
                    // and get no row.
                    ++j;
                }
            }
        }
        return end;
    }

    // Records the field's occurrences, places them in the grid and, when asked, lists them as
    // tags. AreaOccs is overwritten on each visit, so it ends as the number of the last occurrence
    // visited.
    void Visit(MaskField& f, std::int16_t areaOcc, std::int16_t fathersOcc, const std::string& text,
               bool isMain) {
        f.AreaOccs = areaOcc;
        if (f.Level >= 1) f.FathersOcc(areaOcc, fathersOcc);
        std::vector<std::string> occs;
        // A main field is not split here, because Area has already given it the text of a single
        // occurrence.
        if (f.Replicable && !isMain) {
            occs = Parts(text, FieldSep());
        } else {
            occs = {text};
        }
        f.FieldOccs(areaOcc, static_cast<std::int16_t>(occs.size()));
        // A hidden field keeps its occurrence counts but takes no row, so the visible ones stay
        // without gaps.
        if (f.NoVisible()) return;
        f.GridRow(areaOcc, m_row);
        // GridRow is the first row of the group, counted from 0. A field with three occurrences
        // placed at row 4 takes 4 to 6, and the next starts at 7.
        m_row = static_cast<std::int16_t>(m_row + occs.size());
        // Fields whose tag has the numeric value 0, as an empty one does, get no entry.
        if (!m_tags || vb::Val(f.FieldTag) == 0) return;
        for (std::size_t o = 0; o < occs.size(); ++o) {
            const std::string key = "#NAME#" + f.Fieldname + "#TAG#" + f.QTag + "#AREA#" +
                                    std::to_string(areaOcc) + "#OCC#" + std::to_string(o + 1) + "#";
            StringsRef entry =
                MakeStrings(key, occs[o], static_cast<std::int16_t>(m_tags->Count() + 1));
            // A key already present keeps its first text; the later one is dropped instead of
            // raising a duplicate error.
            if (!m_tags->Contains(key)) m_tags->Add(entry, vb::Variant(key));
        }
    }

    MaskCollection& m_mask;
    StringsCollection* m_tags;
    std::int32_t m_count = 0;
    std::int16_t m_row = 0;
    std::vector<std::int32_t> m_globalOcc;
};

} // namespace

// Reads one field, or several names joined by commas as a single text. A name that cannot be found
// gives an empty value, not an error, and in a list one unknown name empties the whole result.
vb::Variant DbObj::FieldValue(const std::string& workSet, const std::string& fld) {
    if (workSet.empty() || fld.empty()) return vb::Variant();
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::RecordsetPtr rs = EditedRecordset();
        if (fld.find(',') == std::string::npos) {
            // A single name must be known to the mask, which also supplies the type and the
            // column. The name qualified with the table is tried as well, since a set joined from
            // several tables may carry its columns that way.
            MaskFieldRef* mf = set.MFIELDS->Find(fld);
            std::string qualified = set.SetName + "." + fld;
            if (!mf) mf = set.MFIELDS->Find(qualified);
            if (!mf) return vb::Variant();
            std::string column = (*mf)->Fieldname;
            if (!rs->Fields().Find(column)) column = qualified;
            vb::Variant value = RsFieldValue(rs, column);
            if ((*mf)->FldType == dao::dbDate) return vb::Variant(NormDate(value));
            return value;
        }
        // Pieces are fitted to their mask lengths before being joined, so that each starts at a
        // fixed column and texts built from different records can be compared. A name unknown to
        // the mask, or of length 0, is added as it is.
        std::string text;
        for (const std::string& raw : vb::Split(fld, ",")) {
            const std::string name = vb::Trim(raw);
            dao::FieldPtr field = rs->Fields().Find(name);
            if (!field) field = rs->Fields().Find(set.SetName + "." + name);
            if (!field) return vb::Variant();
            int len = 0;
            if (MaskFieldRef* mf = set.MFIELDS->Find(name)) len = (*mf)->FieldLen;
            const vb::Variant piece = FieldPadded(field, len);
            std::string t = VarText(piece);
            if (len > 0) t = FitLeft(t, len);
            text += t;
        }
        // Blanks at the end go, while those between pieces stay, as they hold the later pieces in
        // place.
        return vb::Variant(vb::RTrim(text));
    } catch (...) {
        ErrSaveCurrent("GetFieldValue");
        ErrRaise();
    }
    return vb::Variant();
}

// Writes to the recordset being edited, so RecEdit or RecAddNew has to come first: DAO refuses a
// value outside an edit. An unknown column is ignored.
void DbObj::FieldValue(const std::string& workSet, const std::string& fld,
                       const vb::Variant& value) {
    if (workSet.empty() || fld.empty()) return;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::RecordsetPtr rs = EditedRecordset();
        dao::FieldPtr field = rs->Fields().Find(fld);
        if (!field) field = rs->Fields().Find(set.SetName + "." + fld);
        if (!field) return;
        // The record layer's one rule for a text longer than its column:
        // cut to the column's size, as a record save writes it. The windows
        // check what the operator typed against the field's length first.
        SetFieldValue(field, value);
    } catch (...) {
        ErrSaveCurrent("LetFieldValue");
        ErrRaise();
    }
}

// Moves the set and loads the row into mfields. Action 0 stays, 1 returns to the remembered
// record, 2 goes to the first, 3 to the last, 4 back one and 5 forward one; anything else raises
// error 5. The result is a short status text such as "12 records", or "[Empty]". A recordset in
// myRs stands in for the set's own during the call.
std::string DbObj::LoadRecord(const std::string& workSet, MaskCollection& mfields,
                              std::int16_t action, StringsCollection* tags,
                              std::optional<bool> shortLoad, const dao::RecordsetPtr& myRs,
                              bool counted) {
    if (workSet.empty()) return {};
    std::string status;
    bool failed = false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        if (myRs) m_activeRs = myRs;
        const dao::RecordsetPtr rs = myRs ? myRs : set.Rs;
        if (tags) ClearCollection(*tags);
        // Without an explicit choice, bit 1 of the set's flags asks for the full load. A short one
        // copies values but neither runs FieldsInit nor assigns occurrences and rows.
        const bool isShort = shortLoad ? *shortLoad : (set.Flags & 1) == 0;
        if (RsIsEmpty(rs)) {
            status = "[Empty]";
        } else {
            // Moving with an edit pending would lose it in DAO without freeing its locks, so the
            // edit is ended properly first.
            RecUndo(workSet);
            // Staying is impossible when there is no current record, so the remembered one is
            // tried instead.
            if (action == 0 && (rs->Eof() || rs->Bof())) action = 1;
            switch (action) {
            case 0:
                break;
            case 1: {
                vb::Variant b = set.LastBookMark;
                if (b.IsNull() || RsSetBookmark(rs, &b)) {
                    // The remembered record is gone: the one before it.
                    if (!rs->Bof()) rs->MovePrevious();
                    if (rs->Bof()) rs->MoveFirst();
                } else {
                    // A bookmark can be accepted although its row has since been deleted. Reading
                    // a value brings that error out here, where the record before can still be
                    // chosen.
                    try {
                        (void)rs->Value("UNK");
                        if (rs->Fields().Count() > 0) (void)rs->Fields()(0)->Value();
                    } catch (...) {
                        vb::Err().Clear();
                        if (!rs->Bof()) rs->MovePrevious();
                        if (rs->Bof()) rs->MoveFirst();
                    }
                }
                break;
            }
            case 2:
                rs->MoveFirst();
                break;
            case 3:
                rs->MoveLast();
                break;
            case 4:
                // Moving past either end is turned back to the nearest record, so actions 4 and 5
                // stop at the first and last rows.
                if (!rs->Bof()) rs->MovePrevious();
                if (rs->Bof()) rs->MoveFirst();
                break;
            case 5:
                if (!rs->Eof()) rs->MoveNext();
                if (rs->Eof()) rs->MoveLast();
                break;
            default:
                vb::Raise(5, "LoadRecord");
            }
            // Counting a table-type set reads the whole table after every
            // save. Another set is counted anyway: the count reads it to its
            // end, and its callers go on from a set read whole.
            const bool table = rs->Type() == dao::dbOpenTable;
            counted = counted || !table;
            const std::string count = !counted ? std::string()
                                      : table  ? std::to_string(rs->RecordCount())
                                               : std::to_string(RsCount(rs));
            // The total follows a position mark, as in "(EOF) di 12". Uncounted, an ordinary
            // position gives an empty status.
            const std::string of = counted ? " di " + count : std::string();
            if (rs->Bof())
                status = "(BOF)" + of;
            else if (rs->Eof())
                status = "(EOF)" + of;
            else
                status = counted ? count + " records" : std::string();
            if (!myRs) FinishPositioning(set);
        }
        if (!isShort) FieldsInit(mfields);
        const bool hasRecord = !RsIsEmpty(rs) && !rs->Eof() && !rs->Bof();
        // Without a current record the fields are blanked, so that values of the record shown
        // before do not remain in the mask.
        for (const MaskFieldRef& f : mfields)
            f->FieldValue = hasRecord ? RsFieldValue(rs, f->Fieldname) : vb::Variant(std::string());
        // The walk counts occurrences from the texts, so it must follow the copying of the values.
        if (!isShort) RecordWalk(mfields, tags).Run();
        dao::engine().Idle(1);
    } catch (...) {
        ErrSaveCurrent("LoadRecord");
        status = ErrState().Description;
        failed = true;
    }
    // Runs after success and failure alike, before the error is raised, so that the caller's
    // recordset does not remain the active one.
    if (myRs) {
        ErrLockGuard quiet;
        try {
            // The name is copied because workSet may refer to m_activeSet itself, which the next
            // line empties. Clearing it makes LetActiveSet see a change of set and take up the
            // set's own recordset.
            const std::string h = workSet;
            m_activeSet.clear();
            LetActiveSet(h);
        } catch (...) {
        }
    }
    if (failed) ErrRaise();
    return status;
}

// A string is looked up as a column name; any other value is taken as a position, which DAO counts
// from 0.
dao::FieldPtr DbObj::Field(const std::string& workSet, const vb::Variant& fld) {
    if (workSet.empty()) return nullptr;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        if (fld.IsString()) return m_activeRs->Fields(fld.ToString());
        return m_activeRs->Fields(static_cast<int>(fld.ToLong()));
    } catch (...) {
        ErrSaveCurrent("Field");
        ErrRaise();
    }
    return nullptr;
}

bool DbObj::FieldExist(const std::string& tbName, const std::string& tbFld) {
    try {
        if (!m_workDb) return false;
        return m_workDb->TableDefs(tbName)->Fields().Find(tbFld) != nullptr;
    } catch (...) {
        ErrSaveCurrent("FieldExist");
        ErrRaise();
    }
    return false;
}

std::int16_t DbObj::FieldsCount(const std::string& workSet) {
    if (workSet.empty()) return 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        return static_cast<std::int16_t>(m_activeRs->Fields().Count());
    } catch (...) {
        ErrSaveCurrent("FieldsCount");
        ErrRaise();
    }
    return 0;
}

std::int32_t DbObj::FieldSize(const std::string& workSet, const std::string& fld) {
    if (workSet.empty()) return 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        return m_activeRs->Fields(fld)->Size();
    } catch (...) {
        ErrSaveCurrent("FieldSize");
        ErrRaise();
    }
    return 0;
}

// Gives the text to show for a coded field, looked up through the mask field's table, display
// column and index. A field without a lookup, or a code that finds nothing, shows its own text. A
// failed lookup is shown between "#" signs in place of the value, so one bad field does not stop a
// whole window from being filled.
std::string DbObj::GetDisplay(MaskField& mfld, const std::optional<vb::Variant>& value) {
    const vb::Variant v = value ? *value : mfld.FieldValue;
    std::string text = VarText(v);
    if (mfld.Table.empty() || mfld.TableDisplay.empty()) return text;
    // Lookups go through the main database object when there is one, so the active set of this
    // object is not disturbed.
    DbObj* main = MainDb() ? MainDb() : this;
    ErrLockGuard quiet;
    try {
        const vb::Variant found =
            main->OneValue(mfld.Table, mfld.TableDisplay, mfld.TableIndex, text);
        const std::string shown = VarText(found);
        if (!shown.empty()) text = shown;
    } catch (const vb::Error& e) {
        text = "#" + e.Description() + "#";
    } catch (...) {
        text = "#?#";
    }
    vb::Err().Clear();
    return text;
}

std::int16_t DbObj::tipo(const std::string& workSet) {
    if (workSet.empty()) return 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        return static_cast<std::int16_t>(m_activeRs->Type());
    } catch (...) {
        ErrSaveCurrent("Tipo");
        ErrRaise();
    }
    return 0;
}

// Unlike its neighbours it hides a failure: the error is cleared and the name comes back empty.
std::string DbObj::Name(const std::string& workSet) {
    if (workSet.empty()) return {};
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        return m_activeRs->Name();
    } catch (...) {
        vb::Err().Clear();
    }
    return {};
}

// There is no catch here, so an error from switching sets reaches the caller without passing
// through ErrSaveCurrent; Indexes and IndexNames do the same.
std::string DbObj::Origine(const std::string& workSet) {
    if (workSet.empty()) return {};
    if (workSet != m_activeSet) LetActiveSet(workSet);
    return m_activeRecs->Origine();
}

// Finds the index that covers fld. When the field names a copy field and that one is an automatic
// field, the search uses the copy's column instead. A name unknown to the mask is passed on
// unchanged.
std::string DbObj::IndexName(const std::string& workSet, const std::string& fld) {
    if (workSet.empty() || fld.empty()) return {};
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        std::string fields = fld;
        if (MaskFieldRef* mf = set.MFIELDS->Find(fld)) {
            if (!(*mf)->CopyField.empty())
                if (MaskFieldRef* copy = set.MFIELDS->Find((*mf)->CopyField))
                    if (IsAutoField(**copy)) fields = (*copy)->Fieldname;
        }
        return IndexByFields(TableDef(workSet), fields);
    } catch (...) {
        ErrSaveCurrent("IndexName");
        ErrRaise();
    }
    return {};
}

std::string DbObj::Indexes(const std::string& workSet, std::int16_t index) {
    if (workSet.empty()) return {};
    if (workSet != m_activeSet) LetActiveSet(workSet);
    return m_activeRecs->Indexes(index);
}

std::string DbObj::IndexNames(const std::string& workSet, std::int16_t index) {
    if (workSet.empty()) return {};
    if (workSet != m_activeSet) LetActiveSet(workSet);
    return m_activeRecs->IndexNames(index);
}

// Looks the set up without making it active, which is what lets it be const. An unknown set gives
// null, and a set with no SetName is taken to be named after its table.
dao::TableDefPtr DbObj::TableDef(const std::string& workSet) const {
    RecsDefinitionRef set = FindSet(workSet);
    if (!set) return nullptr;
    return TableDefs(set->SetName.empty() ? set->Name : set->SetName);
}

} // namespace kora
