// Automatic counters (AUTOINCR) and the acquisitions budget lines.

#include "data/access/RecordLayerServices.h"

#include "common/DaoObjects.h"
#include "common/DatabaseLog.h"
#include "common/ErrorChain.h"
#include "common/ErrorLocks.h"
#include "common/ErrorNumbers.h"
#include "common/IgnoreErrors.h"
#include "common/RetryPauses.h"
#include "common/TextUtilities.h"
#include "data/access/DbObj.h"
#include "data/access/FormTransaction.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StationStore.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"
#include "platform/win/SharedFile.h"

#include <algorithm>
#include <cmath>

namespace kora {

// Draws numbers from the counter rows of AUTOINCR and charges acquisitions to budget rows. Both
// work in two steps: GetAutoIncr and GetBudget find a row and reserve it with RecLock, and
// SaveAutoIncr and SaveBudget later write the change for the entries waiting in the db object's
// lock lists. A number that was drawn is therefore not in LASTVALUE until SaveAutoIncr has run.
// Both saves go through ApplyReservations, which leaves the rows locked until the form's outermost
// commit or rollback. The group text returned here by reference is shared by the whole program and
// narrows the choice of counter row.
std::string& StationGroup() {
    static std::string group;
    return group;
}

namespace {

constexpr const char* CounterTable = "AUTOINCR";

std::string Literal(const std::string& text) {
    return SqlLiteral(text, dao::dbText);
}

// A null table definition counts as having no columns, so the optional columns of AUTOINCR can be
// tested without a separate null check.
bool HasColumn(const dao::TableDefPtr& tdf, const char* name) {
    return tdf && tdf->Fields().Find(name) != nullptr;
}

// Builds the condition from the columns this AUTOINCR table really has. The group is used only if
// TABLENAME exists too and a group is set; the value only if it is not empty and FIELDVALUE
// exists. With neither column, the field name alone selects the counter.
std::string CounterSelection(const dao::TableDefPtr& tdf, const std::string& fldName,
                             const std::string& tbName, const std::string& value) {
    std::string sql = "SELECT * FROM AUTOINCR WHERE FIELDNAME=" + Literal(fldName);
    if (HasColumn(tdf, "TABLENAME")) {
        if (HasColumn(tdf, "GROUPNAME") && !StationGroup().empty())
            sql += " AND GROUPNAME=" + Literal(StationGroup());
        sql += " AND TABLENAME=" + Literal(tbName);
    }
    if (!value.empty() && HasColumn(tdf, "FIELDVALUE")) sql += " AND FIELDVALUE=" + Literal(value);
    return sql;
}

// Makes workSet the active set and leaves it active after the call. The returned reference belongs
// to db.
Recs& ActiveSet(DbObj& db, const std::string& workSet) {
    if (workSet != db.ActiveSet()) db.LetActiveSet(workSet);
    return *db.ActiveSetObject();
}

// An empty acquisitions name switches budget handling off for every set.
bool IsAcquisitions(DbObj& db, const Recs& set) {
    return !db.AcquiName().empty() && vb::SameText(set.SetName, db.AcquiName());
}

// The acquisition value of a field of the current record, as text.
std::string AcquiValue(DbObj& db, const std::string& workSet, const std::string& field) {
    // A field name that is not configured reads as empty text, so callers treat it like a blank
    // field.
    if (field.empty()) return {};
    return vb::RTrim(NullText(db.FieldValue(workSet, field)));
}

double AcquiAmount(DbObj& db, const std::string& workSet) {
    const std::string text = AcquiValue(db, workSet, AcquiFields().AcquiTag22Field);
    return text.empty() ? 0.0 : vb::Val(text);
}

} // namespace

// Returns the next number of a counter, or 0 if the counter is disabled. It creates a missing row,
// reserves the row, and reads the last value under that reservation. The new number is only
// returned, so the caller must follow with SaveAutoIncr to store it.
std::int32_t RecordLayerServices::GetAutoIncr(DbObj& db, const std::string& workSet,
                                              const std::string& fldName, const std::string& tbName,
                                              const std::string& value) {
    dao::RecordsetPtr rs;
    // The lock table's mutex, held while a missing counter row is made: two
    // stations that both find it missing would otherwise each add a row, and
    // every later draw of that counter would fail on the duplicate.
    StationStore* store = nullptr;
    // Clearing store makes a second call harmless: the normal path releases after creating the
    // row, and the error path calls this again whatever was reached.
    auto release = [&] {
        if (store) store->ReleaseLocks();
        store = nullptr;
    };
    // Stays 0 until the row is reserved, which tells the error path whether there is anything to
    // give back.
    std::int32_t reserved = 0;
    try {
        Recs& set = ActiveSet(db, workSet);
        const std::string table = tbName.empty() ? set.SetName : tbName;
        std::shared_ptr<Owners> area = db.FormArea(set.FormId);
        const dao::DatabasePtr areaDb = area && area->MyDb ? area->MyDb : db.WorkDb();
        const dao::TableDefPtr tdf = db.TableDefs(CounterTable);
        if (!tdf) vb::Raise(ErrGeneral, "GetAutoIncr", "TABELLA AUTOINCR ERRATA: tabella mancante");
        const std::string sql = CounterSelection(tdf, fldName, table, value);
        // Two looks at most. The first may find no row and create it; the second must find it,
        // otherwise the routine raises instead of looping.
        for (int pass = 0;; ++pass) {
            WriteLog("OPENRECORDSET " + sql);
            rs = Open_Recordset(areaDb, sql, dao::dbOpenSnapshot, true);
            dao::engine().Idle(1);
            if (!RsIsEmpty(rs)) break;
            CloseRs(rs);
            if (pass > 0)
                vb::Raise(ErrGeneral, "GetAutoIncr",
                          "Impossibile aggiornare tabella autoincremento");
            // The row is created under the mutex and committed at once through
            // the database's own connection, outside the form's transaction, so
            // that every other station sees it before it looks.
            if (!db.Station().HoldLocks(true))
                vb::Raise(ErrRecordLock, "GetAutoIncr", "Impossibile loccare il record.");
            store = &db.Station();
            // Looks again now that the mutex is held, because another station may have added the
            // row between the first look and this point.
            dao::RecordsetPtr check = Open_Recordset(db.WorkDb(), sql, dao::dbOpenSnapshot, true);
            const bool missing = RsIsEmpty(check);
            CloseRs(check);
            if (missing) {
                vb::Variant last;
                // A plain counter starts from the last value already used in the set, or from 0.
                // If the highest stored value is 41, LASTVALUE becomes 41 and the first draw gives
                // 42. A counter tied to a field value skips this search.
                if (value.empty()) {
                    last = db.GetLastValue(workSet, fldName);
                    if (last.IsNull() || last.IsEmpty() || NullText(last).empty())
                        last = vb::Variant(0);
                }
                dao::RecordsetPtr add = Open_Recordset(db.WorkDb(), CounterTable, dao::dbOpenTable);
                add->AddNew();
                if (HasColumn(tdf, "GROUPNAME") && !StationGroup().empty())
                    add->SetValue("GROUPNAME", vb::Variant(StationGroup()));
                if (HasColumn(tdf, "TABLENAME")) add->SetValue("TABLENAME", vb::Variant(table));
                add->SetValue("FIELDNAME", vb::Variant(fldName));
                if (value.empty())
                    add->SetValue("LASTVALUE", vb::Variant(std::int32_t(vb::Val(NullText(last)))));
                else if (HasColumn(tdf, "FIELDVALUE"))
                    add->SetValue("FIELDVALUE", vb::Variant(value));
                if (HasColumn(tdf, "UNIQUEKEY"))
                    add->SetValue("UNIQUEKEY",
                                  vb::Variant(db.MyID() + "-" + std::to_string(UniqueTick())));
                db.SaveInternal(add, true);
                add->Update();
                CloseRs(add);
            }
            // Released only after the new row is updated and closed, so the next station to take
            // the mutex finds it. The loop then reads the row again like any other.
            release();
        }
        rs->MoveFirst();
        // The selection must identify a single counter. With two rows there is no telling which
        // one to advance, so it raises and shows the query.
        if (RsCount(rs) > 1)
            vb::Raise(ErrGeneral, "GetAutoIncr", "TABELLA AUTOINCR ERRATA: " + sql);
        // The DISABLED column is optional. Returning here comes before the reservation, so no lock
        // is left behind.
        if (rs->Fields().Find("DISABLED") &&
            vb::SameText(vb::Trim(NullText(rs->Value("DISABLED"))), "S")) {
            CloseRs(rs);
            return 0;
        }
        const std::int32_t unk = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
        // Noted before the snapshot closes, because the second query may name MAXVALUE only if the
        // column exists.
        const bool hasMax = rs->Fields().Find("MAXVALUE") != nullptr;
        CloseRs(rs);
        // The reservation comes first and the last value is read after it:
        // a station that read it before waiting for another's reservation
        // would hand out the number that other station has just saved.
        db.RecLock(workSet, true, unk, fldName);
        // Set only after RecLock has returned, so a reservation that failed is not freed by the
        // error path.
        reserved = unk;
        rs = Open_Recordset(areaDb,
                            std::string("SELECT LASTVALUE") + (hasMax ? ",MAXVALUE" : "") +
                                " FROM AUTOINCR WHERE UNK=" + std::to_string(unk),
                            dao::dbOpenSnapshot, true);
        if (RsIsEmpty(rs))
            vb::Raise(ErrGeneral, "GetAutoIncr", "Impossibile aggiornare tabella autoincremento");
        const std::string lastText = NullText(rs->Value("LASTVALUE"));
        // An empty LASTVALUE counts as 0, so the first number of such a counter is 1.
        const std::int32_t next = static_cast<std::int32_t>(vb::Val(lastText)) + 1;
        if (hasMax) {
            const std::int32_t maxValue =
                static_cast<std::int32_t>(vb::Val(NullText(rs->Value("MAXVALUE"))));
            // The limit itself can still be drawn: with MAXVALUE 100, a last value of 99 gives
            // 100, and a last value of 100 raises. Zero or an empty limit means no limit. The
            // raise comes after the reservation, and the handler below frees the row.
            if (maxValue > 0 && maxValue < next)
                vb::Raise(ErrGeneral, "GetAutoIncr",
                          "Raggiunto limite " + std::to_string(maxValue) + " per " + fldName);
        }
        CloseRs(rs);
        dao::engine().Idle(1);
        return next;
    } catch (...) {
        // The error is saved before the cleanup, whose own calls may meet further errors.
        ErrSaveCurrent("GetAutoIncr");
        {
            ErrLockGuard quiet;
            release();
            CloseRs(rs);
            // A draw that failed after its reservation gives the row back.
            if (reserved != 0) {
                // A failure to free the row must not replace the error being reported. The
                // matching entries are then set to 0, which ApplyReservations skips, so a later
                // save does not advance the counter for a draw that failed.
                IgnoreErrors([&] { db.RecFreeLock(workSet, reserved, false, true); });
                for (PendingLock& lock : db.AutoincrLocks())
                    if (lock.WorkSet == workSet && lock.Unk == reserved) lock.Unk = 0;
            }
        }
        ErrRaise();
        return 0;
    }
}

namespace {

// Applies the reserved entries of one set to the rows of a service table.
template <class Apply>
void ApplyReservations(DbObj& db, const std::string& workSet, std::vector<PendingLock>& locks,
                       const dao::RecordsetPtr& table, const std::string& tableName,
                       const char* member, const char* missingText, bool budget, Apply apply) {
    Recs& set = ActiveSet(db, workSet);
    const std::string formId = set.FormId;
    try {
        // A missing service table is an error at this point; callers that want to pass over it
        // quietly must test for it first.
        if (!table) vb::Raise(ErrGeneral, member, missingText);
        // Seek works on the current index, and the rows are looked up by their UNK, so the index
        // is chosen before the loop.
        table->SetIndex("PRIMARY");
        FormTransaction trans(db, formId);
        bool othersPending = false;
        std::vector<std::int32_t> handled;
        for (PendingLock& lock : locks) {
            if (lock.Unk == 0) continue;
            // Entries of other sets stay in the list for their own save. They are only noted here,
            // so that the list is not cleared while one is still waiting.
            if (lock.WorkSet != workSet) {
                othersPending = true;
                continue;
            }
            table->Seek("=", {vb::Variant(lock.Unk)});
            if (table->NoMatch()) vb::Raise(ErrGeneral, member, missingText);
            table->Edit();
            // The callback changes the row between Edit and Update and works from the value stored
            // now, not from one remembered when the row was reserved.
            apply(table, lock);
            table->Update();
            // Returns to the row just written, so that the UNIQUEKEY logged below is read from
            // that row.
            table->SetBookmark(table->LastModified());
            RecordServicesInUse().LogDb_Write(
                db, table, tableName, db.FlagTrans(formId) > 0, "C",
                table->Fields().Find("UNIQUEKEY") ? NullText(table->Value("UNIQUEKEY")) : "",
                lock.Unk);
            handled.push_back(lock.Unk);
        }
        // The rows stay reserved until the outermost commit or rollback of
        // the form: freed earlier, another station would read the old value
        // and draw again the number just used.
        for (PendingLock& lock : locks)
            if (lock.WorkSet == workSet) lock.Unk = 0;
        // Handed over before trans.Commit, because that commit may be the outermost one, at which
        // these rows are to be freed.
        for (std::int32_t unk : handled)
            db.HoldLockUntilCommit(formId, workSet, unk, budget);
        trans.Commit();
        // With entries of another set still waiting the list is kept; those already handled have
        // UNK 0 and are skipped next time.
        if (!othersPending) locks.clear();
    } catch (...) {
        ErrSaveCurrent(member);
        ErrRaise();
    }
}

} // namespace

// Returns without touching the active set when nothing is reserved. If there are entries but the
// form's area has no counter table, ApplyReservations raises.
void RecordLayerServices::SaveAutoIncr(DbObj& db, const std::string& workSet) {
    if (db.AutoincrLocks().empty()) return;
    Recs& set = ActiveSet(db, workSet);
    std::shared_ptr<Owners> area = db.FormArea(set.FormId);
    ApplyReservations(db, workSet, db.AutoincrLocks(), area ? area->TbAutoincr : nullptr,
                      CounterTable, "SaveAutoIncr", "Impossibile aggiornare tabella autoincremento",
                      false, [](const dao::RecordsetPtr& row, const PendingLock&) {
                          const std::int32_t last =
                              static_cast<std::int32_t>(vb::Val(NullText(row->Value("LASTVALUE"))));
                          // Adds 1 to the stored value, the same step GetAutoIncr used, so the row
                          // ends on the number that was handed out as long as its reservation was
                          // held throughout.
                          row->SetValue("LASTVALUE", vb::Variant(last + 1));
                      });
}

// Unlike the counters, a missing budget table or a set that is not the acquisitions set ends the
// call quietly, as does an empty list.
void RecordLayerServices::SaveBudget(DbObj& db, const std::string& workSet) {
    Recs& set = ActiveSet(db, workSet);
    std::shared_ptr<Owners> area = db.FormArea(set.FormId);
    if (!IsAcquisitions(db, set) || !area || !area->TbBudget || db.BudgetLocks().empty()) return;
    ApplyReservations(db, workSet, db.BudgetLocks(), area->TbBudget, db.BudgetName(), "SaveBudget",
                      "Impossibile aggiornare budget", true,
                      [](const dao::RecordsetPtr& row, const PendingLock& lock) {
                          double amount = vb::Val(NullText(lock.Value));
                          // Amounts with price type L pass through round_lire first; others are
                          // used as read.
                          if (lock.PriceType == "L") amount = DbObj::round_lire(lock.Value);
                          const double residuo = vb::Val(NullText(row->Value("RESIDUO")));
                          // Saving an acquisition takes its amount from the remainder and deleting
                          // it gives the amount back. With RESIDUO 500 and an amount of 120, the
                          // row becomes 380 or 620.
                          row->SetValue("RESIDUO", vb::Variant(lock.FlagDelete ? residuo + amount
                                                                               : residuo - amount));
                      });
}

// Finds the budget for the current acquisition. True means there is nothing to charge; false with
// a zero unk means an amount exists but no row was found for it. With userBudget it adds up
// remainders instead of choosing a row, so unk stays 0. Both pointers may be null.
bool RecordLayerServices::GetAcquiBudget(DbObj& db, const std::string& workSet, std::int32_t* unk,
                                         double* residuo, bool userBudget) {
    std::int32_t foundUnk = 0;
    // The incoming value is the starting total, so a caller can add several budgets together. On
    // the early returns below it is left as it was.
    double total = residuo ? *residuo : 0.0;
    if (unk) *unk = 0;
    try {
        Recs& set = ActiveSet(db, workSet);
        std::shared_ptr<Owners> area = db.FormArea(set.FormId);
        if (!IsAcquisitions(db, set) || !area || !area->TbBudget) return true;
        const AcquisitionFieldNames& names = AcquiFields();
        const std::string status = AcquiValue(db, workSet, names.AcquiStatusField);
        const std::string kind = AcquiValue(db, workSet, names.AcquiTag26Field);
        const std::string volume = AcquiValue(db, workSet, names.AcquiVolField);
        // The empty tests must come first, because searching for an empty string succeeds at
        // position 0. Status 4 passes and 2 does not; volume V is never charged.
        if (status.empty() || std::string("1-4-5-6-7-8-9").find(status) == std::string::npos ||
            kind.empty() || std::string("OV").find(kind) == std::string::npos ||
            vb::SameText(volume, "V"))
            return true;
        const dao::RecordsetPtr& budget = area->TbBudget;
        const dao::TableDefPtr tdf = db.TableDefs(db.BudgetName());
        const std::string indexName = db.TbGeneral({}, "DEFAULTINDEX", db.BudgetName()).Text;
        if (!RsIsEmpty(budget) && tdf && !indexName.empty() && tdf->Indexes().Find(indexName)) {
            dao::IndexPtr index = tdf->Indexes()(indexName);
            std::vector<vb::Variant> parts;
            std::vector<dao::FieldPtr> keyFields;
            // Parts are collected in index column order, as Seek needs them. Columns that are
            // unknown or have no value are skipped in both vectors, which keeps parts[i] and
            // keyFields[i] together.
            for (const dao::FieldPtr& f : index->Fields()) {
                std::string v;
                if (vb::SameText(f->Name(), "ANNO"))
                    v = AcquiValue(db, workSet, names.AcquiCompeField);
                else if (vb::SameText(f->Name(), "DEWEY") && !userBudget)
                    v = AcquiValue(db, workSet, names.AcquiMatField);
                else if (vb::SameText(f->Name(), "CODICE"))
                    v = AcquiValue(db, workSet, names.AcquiTag19Field);
                if (v.empty()) continue;
                const dao::FieldPtr column = tdf->Fields().Find(f->Name());
                const int type = column ? column->Type() : dao::dbText;
                parts.push_back(TextToKeyValue(v, type));
                keyFields.push_back(column);
            }
            // A user budget leaves out DEWEY and needs two parts; a single row needs all three.
            // With fewer, no search is made and foundUnk stays 0.
            const std::size_t needed = userBudget ? 2 : 3;
            if (parts.size() >= needed) {
                budget->SetIndex(indexName);
                // Compares as text without trailing spaces, so padding in a stored key does not
                // break the match.
                auto keyEquals = [&](std::size_t i) {
                    const dao::FieldPtr& column = keyFields[i];
                    return vb::SameText(vb::RTrim(NullText(budget->Value(column->Name()))),
                                        vb::RTrim(NullText(parts[i])));
                };
                if (userBudget) {
                    // Starts at the first row of this key pair and walks on until either part
                    // changes. Rows with 100 and 250 and an incoming total of 50 give 400.
                    budget->Seek(">=", {parts[0], parts[1]});
                    while (!budget->NoMatch() && !budget->Eof() && keyEquals(0) && keyEquals(1)) {
                        total += vb::Val(NullText(budget->Value("RESIDUO")));
                        budget->MoveNext();
                    }
                } else {
                    // Takes the first row whose third key is equal to or above the wanted one, so
                    // each row covers the range up to its own key. With rows 300 and 600, a wanted
                    // 450 picks 600. The first two parts are checked again because the seek may
                    // land in the next group.
                    budget->Seek(">=", {parts[0], parts[1], parts[2]});
                    if (!budget->NoMatch() && !budget->Eof() && keyEquals(0) && keyEquals(1)) {
                        const int type = keyFields[2]->Type();
                        const vb::Variant rowValue =
                            TextToValue(NullText(budget->Value(keyFields[2]->Name())), type);
                        const vb::Variant wanted = TextToValue(NullText(parts[2]), type);
                        // Numeric keys are compared as numbers, since as text 90 would rank above
                        // 100.
                        const bool reaches = IsNumericType(type)
                                                 ? rowValue.ToDouble() >= wanted.ToDouble()
                                                 : NullText(rowValue) >= NullText(wanted);
                        if (reaches) {
                            foundUnk = static_cast<std::int32_t>(budget->Value("UNK").ToLong());
                            total = vb::Val(NullText(budget->Value("RESIDUO")));
                        }
                    }
                }
            }
        }
        if (unk) *unk = foundUnk;
        if (residuo) *residuo = total;
        // With userBudget no row is ever chosen, so the result then says only whether the amount
        // is zero.
        return foundUnk == 0 && AcquiAmount(db, workSet) == 0;
    } catch (...) {
        ErrSaveCurrent("GetAcquiBudget");
        ErrRaise();
        return true;
    }
}

// Reserves the budget row of the current acquisition. The amount is applied later by SaveBudget,
// which must run for the charge to reach the table.
void RecordLayerServices::GetBudget(DbObj& db, const std::string& workSet, bool flagDelete) {
    try {
        Recs& set = ActiveSet(db, workSet);
        std::shared_ptr<Owners> area = db.FormArea(set.FormId);
        if (!IsAcquisitions(db, set) || !area || !area->TbBudget) return;
        // Deleting an acquisition without an amount has nothing to give back.
        if (AcquiAmount(db, workSet) == 0 && flagDelete) return;
        std::int32_t unk = 0;
        if (GetAcquiBudget(db, workSet, &unk, nullptr, false)) return;
        // Without a budget row, a deletion passes quietly, but a save with an amount must not go
        // through uncharged and raises.
        if (unk == 0) {
            if (flagDelete) return;
            vb::Raise(ErrGeneral, "GetBudget",
                      "Impossibile aggiornare budget: valori non impostati");
        }
        db.RecLock(workSet, false, unk, {}, true, flagDelete);
    } catch (...) {
        ErrSaveCurrent("GetBudget");
        ErrRaise();
    }
}

// Tells whether a field takes part in finding or charging a budget. The list holds the names that
// GetAcquiBudget and AcquiAmount read, so a field added there must be added here too.
bool RecordLayerServices::TestAcquiBudget(DbObj& db, const std::string& workSet,
                                          const MaskField& field) {
    try {
        Recs& set = ActiveSet(db, workSet);
        std::shared_ptr<Owners> area = db.FormArea(set.FormId);
        if (!IsAcquisitions(db, set) || !area || !area->TbBudget) return false;
        const AcquisitionFieldNames& n = AcquiFields();
        // Names left empty in the configuration are passed over, so they cannot match a field
        // without a name.
        for (const std::string* name :
             {&n.AcquiTag22Field, &n.AcquiStatusField, &n.AcquiTag26Field, &n.AcquiTag19Field,
              &n.AcquiMatField, &n.AcquiCompeField, &n.AcquiVolField})
            if (!name->empty() && vb::SameText(field.Fieldname, *name)) return true;
        return false;
    } catch (...) {
        ErrSaveCurrent("TestAcquiBudget");
        ErrRaise();
        return false;
    }
}

} // namespace kora
