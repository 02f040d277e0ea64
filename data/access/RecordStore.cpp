// DbObj: writing mask fields into the record, storing a whole mask with its
// search keys, and the search-key rows themselves.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/DateTexts.h"
#include "common/Dialogs.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "data/access/DerivedKeys.h"
#include "data/access/FormTransaction.h"
#include "data/access/RecordServices.h"
#include "data/definition/Areas.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/LeadingArticle.h"
#include "data/definition/StoredProperties.h"
#include "data/definition/SystemFields.h"
#include "data/definition/ValueMasks.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <memory>

namespace kora {

namespace {

// True for a field that is filled from another field and that the user cannot type into.
// UpdateField overwrites a CopyField target only when this holds, so a target that is both visible
// and editable keeps what was entered.
bool IsDerived(const MaskField& f) {
    return (f.NoEditable || f.NoVisible()) && !f.SourceField.empty();
}

// OriginalType takes precedence over FldType: 8 in FldType counts only while OriginalType is 0.
// FldType 8 with OriginalType 10 is not a date, while FldType 10 with OriginalType 8 is.
bool IsDate(const MaskField& f) {
    return (f.FldType == 8 && f.OriginalType == 0) || f.OriginalType == 8;
}

// Goes through NormDate, as the date values in UpdateField do, so a stamped date has the same form
// as an entered one.
std::string Today() {
    return NormDate(vb::Variant(vb::Date{vb::Now()}));
}

void DropTrailingEmpty(std::vector<std::string>& parts) {
    // The size test keeps one entry even when it is blank, so two blank parts shrink to one and
    // the vector is not emptied here.
    while (parts.size() > 1 && vb::Trim(parts.back()).empty())
        parts.pop_back();
}

// A joined value loses the empty occurrences at the end of each area piece
// and the empty pieces at its end. The record right-trims what it stores, so
// a separator left at the end would read back as part of the last value
// ("Bianchi ;"); they come from occurrence counts of the loaded record that
// outlive a value rewritten with fewer occurrences. Empty occurrences between
// others stay: the fields of an area line up by position.
std::string WithoutTrailingOccurrences(const MaskField& f, const std::string& text) {
    if (text.empty()) return text;
    // Only these fields hold several occurrences inside an area piece. For the others the piece
    // itself is the value, and a field separator in it is left alone.
    const bool valuesInPieces = f.Replicable || (f.MainField && f.Level >= 2);
    std::vector<std::string> pieces = vb::Split(text, AreaSep());
    if (valuesInPieces && !FieldSep().empty()) {
        for (std::string& piece : pieces) {
            std::vector<std::string> values = vb::Split(piece, FieldSep());
            DropTrailingEmpty(values);
            piece = vb::Join(values, FieldSep());
        }
    }
    // Runs after the occurrences are trimmed, because a piece made only of blank occurrences
    // becomes blank itself and can then go. Pieces [A, blank] and [blank] end up as just A.
    DropTrailingEmpty(pieces);
    return vb::Join(pieces, AreaSep());
}

} // namespace

// Moves one mask field into the record being edited, then reads it back. whichField is a name or a
// position. With copyFields, a key built from several fields is only noted there for the caller to
// finish; without it, the key is computed at once. The bits of mode switch single steps on or off,
// and an error leaves with the field's label added to its text.
void DbObj::UpdateField(const std::string& workSet, MaskCollection& mfields,
                        const vb::Variant& whichField, std::int16_t mode, std::string* copyFields) {
    if (workSet.empty()) return;
    MaskField* fp = nullptr;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        MaskFieldRef ref =
            whichField.IsString()
                ? mfields.Item(whichField)
                : mfields.Item(vb::Variant(static_cast<std::int32_t>(whichField.ToLong())));
        MaskField& f = *ref;
        fp = &f;
        // Restarts the count of assigned numbers, so the ones process records below begin again at
        // occurrence 1.
        f.AValueOccs(0);
        const dao::RecordsetPtr rs = EditedRecordset();
        dao::FieldPtr column = rs->Fields().Find(f.Fieldname);
        if (!column) return;
        const bool adding = rs->EditMode() == dao::dbEditAdd;
        vb::Variant recordValue;
        // Bit 0x40 makes the whole call read-only as far as the field's own value is concerned;
        // the father and date steps further down do not look at it.
        const bool writable = (column->Attributes() & dao::dbUpdatableField) &&
                              !(column->Attributes() & dao::dbAutoIncrField) && !(mode & 0x40);
        // A NoWrite field is still written while a record is being added, a ForceNoWrite field is
        // not. Fields with a SourceField are left out because their value is set through the
        // source's CopyField.
        if (writable && !f.ForceNoWrite && !(f.NoWrite && !adding) && f.SourceField.empty() &&
            f.GetDate.empty() && !IsSystemField(f.Fieldname)) {
            if (mode & 0x20)
                f.FieldValue = vb::Variant(vb::Replace(VarText(f.FieldValue), "\t", ""));
            // Must be read before the column is written: the SetDate step compares it with the new
            // value to see whether the field changed.
            recordValue = RsFieldValue(rs, f.Fieldname);
            // When RecUpdate calls, copyFields is set and the budget pair is run there around the
            // whole record, so it is not repeated for each field.
            const bool budget = !copyFields && Services().TestAcquiBudget(*this, workSet, f);
            if (budget) GetBudget(workSet, true);
            // Works on one occurrence. The order matters: a date is normalised first, a missing
            // number is assigned before formatting, and the mandatory test sees the formatted
            // result, so an assigned number satisfies it.
            auto process = [&](MaskField& g, std::string v) {
                if (IsDate(g)) v = NormDate(vb::Variant(v));
                if (!(mode & 0x04) && !(mode & 0x100) && !g.NoVisible() && g.UseTable) {
                    const std::string prefix = g.Default();
                    // A value equal to the bare default counts as missing too. With default "A-"
                    // and next number 12, both an empty field and "A-" become "A-12"; a result of
                    // 0 leaves the value as typed.
                    if (v.empty() || v == prefix) {
                        const std::string typed = v;
                        const std::int32_t n = GetAutoIncr(workSet, g.Fieldname);
                        // An abandoned edit puts the typed value back.
                        for (PendingLock& lock : m_autoincrLocks)
                            if (lock.WorkSet == workSet && lock.Unk != 0) {
                                // Only the first value is kept, so a later occurrence numbered
                                // under the same lock does not replace it.
                                if (lock.Value.IsEmpty()) lock.Value = vb::Variant(typed);
                                break;
                            }
                        if (n != 0) {
                            v = prefix + std::to_string(n);
                            g.AValue(g.AValueOccs() + 1, vb::Variant(v));
                        }
                    }
                }
                vb::Variant value(v);
                v = FieldFormat(g, &value, false, (mode & 0x10) != 0);
                // NoEmptyValues, when set, makes the obligation conditional on TestNoEmptyValues;
                // when it is empty the field is mandatory outright. For replicable fields the test
                // is made on each occurrence.
                if ((mode & 0x08) && !g.NoEditable && !g.NoVisible() && g.NoEmpty &&
                    vb::Trim(v).empty()) {
                    if (g.NoEmptyValues.empty() || TestNoEmptyValues(mfields, g.NoEmptyValues))
                        vb::Raise(ErrFieldInvalid, "UpdateField",
                                  "CAMPO " + vb::UCase(g.FieldLabel) + " OBBLIGATORIO O ERRATO");
                }
                if (g.StopArt && !v.empty()) {
                    // Without the list of articles the sort mark cannot be placed, so the save
                    // stops here rather than storing an unmarked value.
                    if (DbOptions().StopArticles.empty())
                        vb::Raise(ErrGeneral, "UpdateField", "STOPART MANCANTE");
                    v = SegnaSortKey(vb::Variant(v), DbOptions().StopArticles, DbOptions().Person,
                                     (mode & 0x02) != 0);
                }
                return v;
            };
            // The text is taken apart into areas and occurrences, each is processed on its own,
            // and the joined result replaces the mask value before anything is written.
            if (f.Replicable || f.Level > 0) {
                OccurrenceTable table;
                SplitFieldValue(f, table);
                for (auto& area : table)
                    for (auto& occ : area)
                        occ = process(f, occ);
                JoinFieldValues(f, table);
                f.FieldValue = vb::Variant(WithoutTrailingOccurrences(f, VarText(f.FieldValue)));
            } else {
                f.FieldValue = vb::Variant(process(f, VarText(f.FieldValue)));
            }
            if (!f.CopyField.empty()) {
                MaskFieldRef* target = mfields.Find(f.CopyField);
                if (target && IsDerived(**target)) {
                    MaskField& t = **target;
                    // A comma means the key needs several source fields, some of which may not
                    // have been processed yet. It is therefore put off, and RecUpdate builds it
                    // after its field loop.
                    if (copyFields && t.SourceField.find(',') != std::string::npos) {
                        const std::string entry = t.SourceField + "#";
                        // The "#" on both sides makes the search match whole entries: "B,C#" is
                        // not taken as present because "AB,C#" is. Several sources can point to
                        // the same target, and this keeps it listed once.
                        if (vb::InStr(vb::UCase("#" + *copyFields), vb::UCase("#" + entry)) == 0)
                            *copyFields += entry;
                    } else {
                        t.FieldValue = vb::Variant(DerivedKey(*this, mfields, f, t));
                        if (dao::FieldPtr tc = rs->Fields().Find(t.Fieldname))
                            SetFieldValue(tc, t.FieldValue);
                    }
                }
            }
            SetFieldValue(column, f.FieldValue);
            if (budget) GetBudget(workSet, false);
        }
        if (!f.ForceNoWrite) {
            // Both features handle a single value, so combining them with repeated fields or areas
            // is refused as a definition error.
            if ((!f.SetDate.empty() || f.CopyFather) && (f.Replicable || f.IsInAreaRep))
                vb::Raise(ErrGeneral, "UpdateField",
                          "Copyfather e Setdate non ammessi su campi o aree replicabili");
            // An empty field inherits the value of the record that UNKLNK points to. The father's
            // table comes from TABLELNK in the mask or else from the "Fathers" property, and an
            // UNKLNK that is empty or "0" means there is nothing to copy.
            if (f.CopyFather && VarText(f.FieldValue).empty()) {
                std::string fatherTable;
                if (mfields.Find("TABLELNK")) fatherTable = VarText(MaskValue(mfields, "TABLELNK"));
                if (fatherTable.empty())
                    fatherTable = GetDbProperty(TableDefs(m_activeRecs->SetName), "Fathers");
                const std::string unkLnk = VarText(RsFieldValue(rs, "UNKLNK"));
                if (!fatherTable.empty() && !unkLnk.empty() && unkLnk != "0") {
                    f.FieldValue =
                        OneValue(fatherTable, f.FatherField.empty() ? f.Fieldname : f.FatherField,
                                 "PRIMARY", unkLnk);
                    SetFieldValue(column, f.FieldValue);
                }
            } else if (!f.SetDate.empty()) {
                if (!f.SourceField.empty())
                    vb::Raise(ErrGeneral, "UpdateField", "Setdate non ammessi su campi chiave");
                // Trailing blanks are cut on both sides because the stored value has lost them;
                // otherwise "Rossi " against "Rossi" would count as a change and move the date.
                const bool changed = !SameTextTrimmed(vb::RTrim(VarText(f.FieldValue)),
                                                      vb::RTrim(VarText(recordValue)));
                MaskFieldRef* dateField = mfields.Find(f.SetDate);
                // The column is stamped even when the date field is not in the mask. If it is
                // there with ForceNoWrite, neither the mask nor the record is touched.
                if ((changed || adding) && !(dateField && (*dateField)->ForceNoWrite)) {
                    const std::string today = Today();
                    if (dateField) (*dateField)->FieldValue = vb::Variant(today);
                    if (dao::FieldPtr dc = rs->Fields().Find(f.SetDate))
                        SetFieldValue(dc, vb::Variant(today));
                }
            }
        }
        // The mask ends up showing what the record really holds, also for fields that were not
        // written in this call.
        f.FieldValue = RsFieldValue(rs, f.Fieldname);
    } catch (...) {
        ErrSaveCurrent("UpdateField");
        // fp is still null when the set or the field could not be resolved, and then there is no
        // label to add.
        if (fp) ErrState().Description += "\r\n[CAMPO " + fp->FieldLabel + "]";
        ErrRaise();
    }
}

// Tells RecUpdate whether a field's values also need search-key rows. It takes a field with a
// table, no GetDbg, no NOKTABLE switch on the set, and an existing key table.
bool DbObj::DoKTable(const std::string& workSet, const std::string& fldName) {
    if (workSet.empty()) return false;
    if (workSet != m_activeSet) LetActiveSet(workSet);
    // The field first: most have no table, and the table's switches are parsed text.
    MaskFieldRef* f = m_activeRecs->MFIELDS->Find(fldName);
    if (!f || (*f)->Table.empty() || (*f)->GetDbg) return false;
    if (TbGeneral(workSet, "NOKTABLE", m_activeRecs->SetName).Flag) return false;
    return HasKTable((*f)->Table);
}

// Makes the key rows of one field of one record match its present values, reusing rows in place.
// With three stored rows and two values, two rows are edited and the third is deleted; with no
// values, the stored rows are removed. The work is one transaction, repeated from the start on a
// lock error until the retry time runs out.
void DbObj::SaveKTable(const std::string& workSet, const std::string& fieldname,
                       const vb::Variant& value, std::int32_t unk) {
    if (workSet.empty()) return;
    dao::RecordsetPtr k;
    bool inTransaction = false;
    std::string formId;
    std::string lastValue;
    int retries = 0;
    std::uint32_t elapsed = 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        formId = set.FormId;
        MaskFieldRef* f = set.MFIELDS->Find(fieldname);
        if (!f) return;
        const std::string table = "K_" + (*f)->Table;
        const std::string tableLnk = set.SetName;
        std::vector<std::string> values;
        // Area and occurrence boundaries are not kept in the key table: the values become one flat
        // list, trimmed and without blanks. Equal values stay and get a row each.
        for (const std::string& area : vb::Split(VarText(value), AreaSep()))
            for (const std::string& occ : vb::Split(area, FieldSep()))
                if (!vb::Trim(occ).empty()) values.push_back(vb::Trim(occ));
        std::unique_ptr<RetryDeadline> deadline;
        // The key table of an area stays open between saves.
        const std::string cacheKey = vb::UCase(formId + "|" + table);
        for (;;) {
            try {
                auto cached = m_kSets.find(cacheKey);
                // A cached table is reused only while it is open and belongs to the database now
                // active; otherwise a new one takes its place in the cache.
                if (cached != m_kSets.end() && cached->second && cached->second->IsOpen() &&
                    cached->second->OwnerDatabase() == m_activeDb) {
                    k = cached->second;
                } else {
                    k = AreaDb("SaveKTable")
                            ->OpenRecordset(table, dao::dbOpenTable, dao::dbSeeChanges);
                    k->SetIndex("LEGAME");
                    m_kSets[cacheKey] = k;
                    WriteLog("OPENRECORDSET " + table);
                }
                bool positioned = false;
                // Tells whether the cursor still stands on a row of this record, table and field.
                // It is asked again after each move, since the next row may belong to another key.
                auto ours = [&] {
                    return !k->Eof() && k->Value("UNKLNK").ToLong() == unk &&
                           SameTextTrimmed(VarText(k->Value("TABLELNK")), tableLnk) &&
                           SameTextTrimmed(VarText(k->Value("FLDLNK")), fieldname);
                };
                if (!RsIsEmpty(k)) {
                    k->Seek(">=",
                            {vb::Variant(unk), vb::Variant(tableLnk), vb::Variant(fieldname)});
                    // Seek with ">=" also succeeds on the first row after the wanted key, so a
                    // match alone does not prove that the row is ours.
                    positioned = !k->NoMatch() && ours();
                }
                dao::engine().Idle(1);
                BeginTrans(formId);
                // Set only once BeginTrans has returned, so the handler below does not roll back a
                // transaction that did not start.
                inTransaction = true;
                for (const std::string& v : values) {
                    lastValue = v;
                    if (positioned && !ours()) positioned = false;
                    // Once the stored rows run out, positioned stays false and the remaining
                    // values are added. One stored row and three values give one edit and two
                    // additions.
                    if (positioned)
                        k->Edit();
                    else
                        k->AddNew();
                    k->SetValue("UNKLNK", vb::Variant(unk));
                    k->SetValue("TABLELNK", vb::Variant(tableLnk));
                    k->SetValue("FLDLNK", vb::Variant(fieldname));
                    k->SetValue("VALUE", vb::Variant(v));
                    // Remembered because only an edited row moves the cursor on; after an addition
                    // there is no next row of ours to step to.
                    const bool wasPositioned = positioned;
                    k->Update();
                    if (wasPositioned) {
                        k->MoveNext();
                        positioned = ours();
                    }
                }
                // What is left under the cursor here are surplus rows from an earlier, longer list
                // of values.
                while (positioned) {
                    k->Delete();
                    k->MoveNext();
                    positioned = ours();
                }
                CommitTrans(formId);
                inTransaction = false;
                break;
            } catch (const vb::Error& e) {
                // The table is dropped from the cache and closed before the rollback, so that a
                // retry opens a new one instead of meeting the failed cursor again.
                m_kSets.erase(cacheKey);
                CloseRs(k);
                if (inTransaction) {
                    ErrLockGuard quiet;
                    RollBack(formId);
                    inTransaction = false;
                }
                if (!IsLockError(e.Number())) throw;
                // The time limit starts at the first lock error, not at the start of the save, and
                // is shared by the later attempts.
                if (!deadline) deadline = std::make_unique<RetryDeadline>();
                if (deadline->Expired(static_cast<std::uint32_t>(RetrySeconds()) * 1000u)) throw;
                ShortPause();
                dao::engine().Idle(1);
                ++retries;
                // Counted as 100 for each pause, not measured; the sum is used only in the log
                // line, which is written from the second retry on.
                elapsed += 100;
            }
        }
        k.reset();
        if (retries >= 2)
            WriteLog(set.SetName + ": SAVEKTABLE RETRY=" + std::to_string(retries) +
                         ", MILLISECS=" + std::to_string(elapsed),
                     true);
    } catch (...) {
        ErrSaveCurrent("SaveKTable");
        {
            ErrLockGuard quiet;
            // lastValue is the value being written when the error came, which names the culprit
            // among several occurrences.
            if (ErrState().SavedNumber == 3163)
                ErrState().Description += "\r\nCampo " + fieldname + "=" + lastValue;
            k.reset();
            try {
                // A failure of this rollback is swallowed so that the first error is the one that
                // reaches the caller.
                if (IsLockError(ErrState().SavedNumber)) RollBack(formId, true);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

// Returns the mask position of the field to blame, or 0 if none fits. With unique indexes on A and
// B, both filled in, the answer is B when its key belongs to another record, and A otherwise.
std::int32_t DbObj::Test_Unique(const dao::RecordsetPtr&, MaskCollection& mfields) {
    // The first unique index with a value in the mask (UNK aside) names the
    // field at fault when no later index shows another record.
    std::int32_t answer = 0;
    try {
        dao::TableDefPtr tdf = TableDefs(m_activeRecs->SetName);
        if (!tdf) return 0;
        dao::RecordsetPtr view =
            Open_Recordset(AreaDb("Test_Unique"), m_activeRecs->SetName, dao::dbOpenTable, true);
        // The record's own number, so that finding itself is not taken for a duplicate. It is 0
        // when the mask has no UNK or an empty one.
        const std::int32_t ownUnk =
            mfields.Find("UNK")
                ? static_cast<std::int32_t>(vb::Val(VarText((*mfields.Find("UNK"))->FieldValue)))
                : 0;
        bool first = true;
        for (const dao::IndexPtr& index : tdf->Indexes()) {
            if (!index->Unique() || index->Fields().Count() == 0) continue;
            // The first column stands for the whole index: it decides whether the index is
            // considered and it is the field reported, while the search below uses the full key.
            const std::string fieldName = index->Fields()(0)->Name();
            MaskFieldRef* mf = mfields.Find(fieldName);
            if (SameTextTrimmed(fieldName, "UNK") || !mf || VarText((*mf)->FieldValue).empty())
                continue;
            if (first) {
                answer = (*mf)->Index;
                first = false;
                continue;
            }
            std::vector<vb::Variant> key;
            for (int i = 0; i < index->Fields().Count(); ++i) {
                MaskFieldRef* part = mfields.Find(index->Fields()(i)->Name());
                key.push_back(vb::Variant(part ? VarText((*part)->FieldValue) : std::string()));
            }
            view->SetIndex(index->Name());
            view->Seek("=", key);
            if (view->NoMatch() || view->Value("UNK").ToLong() == ownUnk) continue;
            answer = (*mf)->Index;
            break;
        }
        CloseRs(view);
    } catch (...) {
        // This runs while another error is being handled, so a failure here only ends the search
        // and returns what was found so far.
        vb::Err().Clear();
    }
    return answer;
}

// Saves the whole mask: fields first, then the keys put off by UpdateField, then the record, and
// last the key rows. On failure index tells the caller which field to point at, or 0 if no field
// is known. A duplicate key is turned into a message naming field and value, and may lead to a
// second attempt without that value.
void DbObj::RecUpdate(const std::string& workSet, MaskCollection& mfields, bool flagNew,
                      std::int32_t mode, std::int16_t* index, std::optional<bool> mainUnk) {
    if (workSet.empty()) return;
    std::string formId;
    std::int16_t lastTarget = 0;
    try {
        if (index) *index = 0;
        if (workSet != m_activeSet) LetActiveSet(workSet);
        formId = m_activeRecs->FormId;
        dao::engine().Idle(1);
        // Lives inside the try block, so on an exception it is destroyed before the handler's body
        // starts; the undo, the duplicate search and a repeated save run after that.
        FormTransaction trans(*this, formId);
        if (flagNew) {
            RecAddNew(workSet);
        } else {
            RecEdit(workSet);
            GetBudget(workSet, true);
        }
        std::string copyList;
        std::vector<std::int32_t> keyFields;
        for (std::int32_t i = 1; i <= mfields.Count(); ++i) {
            // Kept up to date before each call, so that if UpdateField throws, the position left
            // here is that of the failing field.
            if (index) *index = static_cast<std::int16_t>(i);
            UpdateField(workSet, mfields, vb::Variant(i), static_cast<std::int16_t>(mode & 0xFFFF),
                        &copyList);
            // Only noted for now: the key rows carry the record's number, which is known after
            // RecSave.
            if (DoKTable(workSet, mfields.Item(vb::Variant(i))->Fieldname)) keyFields.push_back(i);
        }
        // The loop is over, so an error from here on must not be blamed on the last field.
        if (index) *index = 0;
        const dao::RecordsetPtr edited = EditedRecordset();
        for (const std::string& entry : vb::Split(copyList, "#")) {
            if (entry.empty()) continue;
            // The entry holds source names, not the target. Any listed source field leads to the
            // target through CopyField, and the first one is used.
            const std::string firstSource = vb::Trim(vb::Split(entry, ",")[0]);
            MaskFieldRef* source = mfields.Find(firstSource);
            if (!source) continue;
            MaskFieldRef* target = mfields.Find((*source)->CopyField);
            if (!target) continue;
            MaskField& t = **target;
            // Remembered for the handler, which reports this field on errors 3163 and 3164 once
            // the loop has reached a key.
            lastTarget = t.Index;
            std::string v = Field_Sort(MaskValue(mfields, entry), 0, t.Sort);
            // A key joined from several fields can outgrow its column. With FieldLen 50, a key of
            // 70 characters keeps its first 50; a length of 0 sets no limit.
            if (t.FldType == dao::dbText && t.FieldLen > 0 &&
                static_cast<int>(v.size()) > t.FieldLen)
                v.resize(static_cast<std::size_t>(t.FieldLen));
            if (!t.ForceNoWrite) {
                vb::Variant tv(v);
                t.FieldValue = vb::Variant(FieldFormat(t, &tv));
                if (dao::FieldPtr c = edited->Fields().Find(t.Fieldname))
                    SetFieldValue(c, t.FieldValue);
            }
        }
        GetBudget(workSet, false);
        RecSave(workSet, mode, mainUnk);
        const std::int32_t savedUnk = m_activeRecs->LastUnk;
        if (MaskFieldRef* unkField = mfields.Find("UNK"))
            (*unkField)->FieldValue = vb::Variant(savedUnk);
        // Bit 1 of mode leaves the search-key rows as they are.
        if (!(mode & 1))
            for (std::int32_t i : keyFields) {
                MaskField& f = *mfields.Item(vb::Variant(i));
                // A new record has no key rows to remove.
                if (flagNew && vb::Trim(VarText(f.FieldValue)).empty()) continue;
                SaveKTable(workSet, f.Fieldname, f.FieldValue, savedUnk);
            }
        trans.Commit();
    } catch (...) {
        ErrSaveCurrent("RecUpdate");
        const int number = ErrState().SavedNumber;
        {
            ErrLockGuard quiet;
            try {
                // The undo is best effort: whatever it throws is dropped, since the saved error is
                // the one to report.
                if (number != ErrRecordUnlock) RecUndo(workSet);
            } catch (...) {
            }
        }
        if (number == 3022) {
            // The failed insert may have left a number in the mask. With 0, Test_Unique does not
            // mistake another record for this one.
            if (flagNew)
                if (MaskFieldRef* unkField = mfields.Find("UNK"))
                    (*unkField)->FieldValue = vb::Variant(0);
            const std::int32_t i = Test_Unique(m_activeRs, mfields);
            if (i >= 1) {
                MaskField& f = *mfields.Item(vb::Variant(i));
                if (index) *index = static_cast<std::int16_t>(i);
                ErrClear(true);
                std::string text =
                    f.FieldLabel + "=" + VarText(f.FieldValue) + vb::Ansi(" già presente");
                const bool identifying = f.QTag == "1" || f.QTag == "28";
                // With bit 1024 the conflicting value is given up without asking, and the whole
                // save starts again with the field empty.
                if (identifying && (mode & 1024)) {
                    f.FieldValue = vb::Variant(std::string());
                    RecUpdate(workSet, mfields, flagNew, mode, index, mainUnk);
                    return;
                }
                if (identifying &&
                    ShowMessage(text + "\r\nVuoi rimuovere il valore dal campo dell'altro record?",
                                4 + 32) == 6) {
                    const std::string idx =
                        IndexByFields(TableDefs(m_activeRecs->SetName), f.Fieldname, true);
                    if (!idx.empty()) {
                        // Blanks the value in the other record, but the present save still ends
                        // with the error; the longer text tells the user to store again.
                        OneValue(m_activeRecs->SetName, f.Fieldname, idx, VarText(f.FieldValue),
                                 vb::Variant(std::string()), formId);
                        text +=
                            "\r\nVALORE RIMOSSO: ADESSO E' POSSIBILE PROCEDERE NUOVAMENTE CON LA "
                            "REGISTRAZIONE";
                    }
                }
                try {
                    // Raised and caught on the spot so that the saved error takes the new text;
                    // ErrRaise at the end then sends this one out.
                    vb::Raise(3022, "RecUpdate", text);
                } catch (...) {
                    ErrSaveCurrent("RecUpdate");
                }
            }
        } else if ((number == 3163 || number == 3164) && lastTarget > 0) {
            if (index) *index = lastTarget;
        }
        ErrRaise();
    }
}

} // namespace kora
