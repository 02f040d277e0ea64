// DbObj: the edit state of a set and its undo.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/access/FormTransaction.h"
#include "data/access/RecordServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/DbOptions.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StoredProperties.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Strings.h"

#include <algorithm>
#include <memory>

namespace kora {

// Carries a record of a set through adding, editing, saving, undoing and deleting. RecAddNew,
// RecEdit, RecSave and RecDelete make workSet the active set, work on the recordset from
// EditedRecordset and keep their state in Recs, where EditMode is 0 at rest, 1 under a record lock
// and 2 while adding. The first two remember the bookmark and open the form's transaction; RecSave
// stamps, logs, updates and commits, then ends through RecUndo, which frees the locks and puts the
// position back. RecUndo is also the cleanup after a failure, so it has to cope with a
// half-finished state.
void DbObj::MakeTmpSet(std::optional<std::int32_t> unk) {
    Recs& set = *m_activeRecs;
    try {
        // Without a TempSet both pointers become null here, which also drops a working set left
        // from an earlier edit.
        set.WorkingSet = set.TempSet;
        m_activeWorkingSet = set.TempSet;
        if (!set.TempSet) return;
        if (RsIsEmpty(set.TempSet)) return;
        std::int32_t key = 0;
        if (unk) {
            key = *unk;
        } else if (!RsIsEmpty(set.Rs) && !set.Rs->Eof() && !set.Rs->Bof() &&
                   set.Rs->Fields().Find("UNK")) {
            key = static_cast<std::int32_t>(set.Rs->Value("UNK").ToLong());
        }
        // Key 0 stands for no record. RecAddNew passes 0 on purpose: the temporary set is chosen
        // for the work but not moved to any row.
        if (key == 0) return;
        // Seek works through the current index, so the index is set first. Setting it can also
        // move a table's position, which is why the test for the right row comes after it.
        set.TempSet->SetIndex("PRIMARY");
        const bool onIt =
            !set.TempSet->Eof() && !set.TempSet->Bof() && set.TempSet->Value("UNK").ToLong() == key;
        if (!onIt) set.TempSet->Seek("=", {vb::Variant(key)});
    } catch (...) {
        ErrSaveCurrent("MakeTmpSet");
        {
            // After a failure the temporary set is closed and forgotten, so that no later edit
            // starts from a set left on an unknown row.
            ErrLockGuard quiet;
            set.WorkingSet.reset();
            m_activeWorkingSet.reset();
            CloseRs(set.TempSet);
            set.TempSet.reset();
        }
        ErrRaise();
    }
}

// Drops a pending edit, frees the locks held for workSet and returns the set to its remembered
// row. RecSave calls it with saved true once its update is committed; by then the edited recordset
// has no edit pending, so the cancel and rollback are passed over and just the locks and the
// position are dealt with.
void DbObj::RecUndo(const std::string& workSet, bool saved) {
    if (workSet.empty()) return;
    bool unlockFailed = false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::RecordsetPtr edited = EditedRecordset();
        // This test tells an abandoned edit from a finished one. CancelUpdate goes before
        // RollBack, so the edit buffer is gone when the transaction is undone, and a refresh asked
        // for by an earlier save no longer applies.
        if (edited && edited->EditMode() != dao::dbEditNone) {
            edited->CancelUpdate();
            RollBack(set.FormId);
            set.NeedRefresh = false;
        }
        if (set.EditMode == 1) {
            try {
                RecFreeLock(workSet);
            } catch (const vb::Error& e) {
                // A lock that could not be released must not stop the rest of the undo. The error
                // is saved here and raised by the last line, after the position and EditMode have
                // been restored.
                if (e.Number() != ErrRecordUnlock) throw;
                ErrSaveCurrent("RecUndo");
                unlockFailed = true;
            }
        }
        if (set.EditMode != 0) {
            // Counter values reserved for this set are given back: the mask field gets its stored
            // value again and the counter's lock is freed. Setting Unk to 0 marks the entry as
            // done, so a second undo skips it.
            for (PendingLock& lock : m_autoincrLocks) {
                if (lock.WorkSet != workSet || lock.Unk == 0) continue;
                if (MaskFieldRef* f = set.MFIELDS->Find(lock.Fieldname))
                    (*f)->FieldValue = lock.Value;
                RecFreeLock(workSet, lock.Unk, false, true);
                lock.Unk = 0;
            }
            // Entries of other sets share the list, so it is emptied only when no entry still
            // holds a lock.
            if (std::none_of(m_autoincrLocks.begin(), m_autoincrLocks.end(),
                             [](const PendingLock& l) { return l.Unk > 0; }))
                m_autoincrLocks.clear();
            for (PendingLock& lock : m_budgetLocks) {
                if (lock.WorkSet != workSet || lock.Unk == 0) continue;
                RecFreeLock(workSet, lock.Unk, false, false, true);
                lock.Unk = 0;
            }
            if (std::none_of(m_budgetLocks.begin(), m_budgetLocks.end(),
                             [](const PendingLock& l) { return l.Unk > 0; }))
                m_budgetLocks.clear();
            // The bookmark was taken before the edit began, or by RecSave on the saved row. Null
            // means there is no row to go back to, and the set stays where it is.
            vb::Variant b = set.LastBookMark;
            // A save leaves the set on its record, read again there: going
            // back to it would read the row twice more, through a clone.
            const bool there = saved && !b.IsNull() && !set.Rs->Eof() && !set.Rs->Bof() && [&] {
                try {
                    return set.Rs->Bookmark().SameAs(b);
                } catch (const vb::Error&) {
                    return false;
                }
            }();
            if (!b.IsNull() && !there) RsSetBookmark(set.Rs, &b);
            // A set on the row it has just saved is not empty.
            set.LastBookMark = (!there && RsIsEmpty(set.Rs)) || set.Rs->Eof() || set.Rs->Bof()
                                   ? vb::Variant::Null()
                                   : set.Rs->Bookmark();
            set.EditMode = 0;
        }
        dao::engine().Idle(1);
        // RecSave sets NeedRefresh when set.Rs was not moved to a row saved inside an open
        // transaction. The working set is then kept, because it is the one standing on that row.
        if (!set.NeedRefresh) {
            set.WorkingSet.reset();
            m_activeWorkingSet.reset();
        }
    } catch (...) {
        ErrSaveCurrent("RecUndo");
        ErrRaise();
    }
    if (unlockFailed) ErrRaise();
}

} // namespace kora

namespace kora {

namespace {

// Runs step until it succeeds, repeating it after a pause while it fails
// with a busy-archive error and the retry time has not run out.
template <class Step>
void WithBusyRetry(std::int16_t seconds, int& retries, std::uint32_t& elapsed, Step step) {
    // The deadline is created at the first busy error, so the time taken by a step that succeeds
    // at once, or by the first attempt, does not count against it.
    std::unique_ptr<RetryDeadline> deadline;
    for (;;) {
        try {
            step();
            return;
        } catch (const vb::Error& e) {
            if (!IsLockError(e.Number())) throw;
            if (!deadline) deadline = std::make_unique<RetryDeadline>();
            // The limit is seconds times 1000, so 5 gives 5000 milliseconds. Once it has passed,
            // the busy error itself goes to the caller, who can still recognise it with
            // IsLockError.
            if (deadline->Expired(static_cast<std::uint32_t>(seconds) * 1000u)) throw;
            ShortPause();
            dao::engine().Idle(1);
            ++retries;
            // A nominal 100 per pause, not a measured time: three retries report 300 in the log
            // whatever the attempts themselves took.
            elapsed += 100;
        }
    }
}

std::string Identity(const std::string& opCode) {
    return opCode.empty() ? ComputerName() : opCode;
}

bool HasField(const dao::RecordsetPtr& rs, const char* name) {
    return rs->Fields().Find(name) != nullptr;
}

// Tables differ in which service columns they have; a missing one is passed over without an error.
void Stamp(const dao::RecordsetPtr& rs, const char* name, const vb::Variant& value) {
    if (dao::FieldPtr f = rs->Fields().Find(name)) SetFieldValue(f, value);
}

// Gives 0 for a missing recordset, a missing UNK column or a null key, so callers can treat 0 as
// no record. It still needs a current row to read from.
std::int32_t CurrentUnk(const dao::RecordsetPtr& rs) {
    if (!rs || !rs->Fields().Find("UNK")) return 0;
    const vb::Variant v = rs->Value("UNK");
    return v.IsNull() ? 0 : static_cast<std::int32_t>(v.ToLong());
}

} // namespace

// Starts a new record. A call while an add is already pending returns early, so the bookmark and
// the transaction are not taken twice.
void DbObj::RecAddNew(const std::string& workSet) {
    if (workSet.empty()) return;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        MakeTmpSet(0);
        const dao::RecordsetPtr edited = EditedRecordset();
        if (edited->EditMode() == dao::dbEditAdd) return;
        // Taken before AddNew, while the set is still on the row that an undo should show again.
        set.LastBookMark = BookMark(workSet);
        BeginTrans(set.FormId);
        edited->AddNew();
        // Mode 2 makes RecUndo restore counters and position without trying to free a record lock,
        // since a new row has none yet.
        set.EditMode = 2;
    } catch (...) {
        ErrSaveCurrent("RecAddNew");
        {
            ErrLockGuard quiet;
            try {
                // Cleanup errors are swallowed so that the caller gets the error that made the add
                // fail, raised below.
                RecUndo(workSet);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

// Locks the current record and opens it for editing. With noEdit it takes the lock and sets
// EditMode, but starts neither a transaction nor an edit; a later plain call then reuses that
// lock.
void DbObj::RecEdit(const std::string& workSet, bool noEdit) {
    if (workSet.empty()) return;
    int retries = 0;
    std::uint32_t elapsed = 0;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        MakeTmpSet();
        const dao::RecordsetPtr edited = EditedRecordset();
        if (edited->EditMode() == dao::dbEditInProgress) return;
        set.LastBookMark = BookMark(workSet);
        // EditMode becomes 1 after RecLock has succeeded. If the lock is refused, RecUndo finds
        // the old mode and does not try to free a lock that was never obtained.
        if (set.EditMode != 1) RecLock(workSet);
        set.EditMode = 1;
        if (!noEdit) {
            BeginTrans(set.FormId);
            WithBusyRetry(RetrySeconds(), retries, elapsed, [&] { edited->Edit(); });
        }
        // One retry is taken as normal contention and goes unlogged.
        if (retries >= 2)
            WriteLog(set.SetName + ": RECEDIT RETRY=" + std::to_string(retries) +
                         ", MILLISECS=" + std::to_string(elapsed),
                     true);
    } catch (...) {
        ErrSaveCurrent("RecEdit");
        {
            ErrLockGuard quiet;
            // The number and the form id are read before RecUndo, which can save an error of its
            // own and change the active state.
            const int number = ErrState().SavedNumber;
            try {
                const std::string formId = m_activeRecs ? m_activeRecs->FormId : std::string();
                RecUndo(workSet);
                // A lock error is followed by a rollback with the second argument true, on top of
                // the one RecUndo may already have made.
                if (IsLockError(number)) RollBack(formId, true);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

// Fills the service columns just before a save. With keepStamps, a row that already has its
// creation date is left wholly untouched, so neither UNIQUEKEY nor the last-update columns change;
// a new row, or one without that date, is stamped regardless.
void DbObj::SaveInternal(const dao::RecordsetPtr& rs, bool flagNew, bool keepStamps) {
    try {
        const std::string who = Identity(OpCode);
        const double now = vb::Now();
        const bool hasCreation =
            HasField(rs, "DATECREATION") && !rs->Value("DATECREATION").IsNull();
        if (!flagNew && hasCreation) {
            if (keepStamps) return;
        } else {
            Stamp(rs, "DATECREATION", vb::Variant(vb::Date{now}));
            Stamp(rs, "IDCREATOR", vb::Variant(who));
        }
        // An existing key is kept, because LogDb_Write receives it as the record's identity. A new
        // one joins m_myId and a tick: "K1" and 250 give "K1-250".
        if (HasField(rs, "UNIQUEKEY") &&
            (rs->Value("UNIQUEKEY").IsNull() || VarText(rs->Value("UNIQUEKEY")).empty()))
            Stamp(rs, "UNIQUEKEY", vb::Variant(m_myId + "-" + std::to_string(UniqueTick())));
        Stamp(rs, "DATELASTUPDATE", vb::Variant(vb::Date{now}));
        Stamp(rs, "IDLASTUPDATE", vb::Variant(who));
    } catch (...) {
        ErrSaveCurrent("SaveInternal");
        ErrRaise();
    }
}

// Climbs from the current record to the main table and returns the key of the main record, or 0 if
// the chain breaks. For example, a row linked to table B, key 7, leads to row 7 of B; if that row
// is linked to the main table, key 3, and row 3 exists, the result is 3. The climb moves the
// recordsets held in m_mainTables.
std::int32_t DbObj::GetMainUnk() {
    if (!m_activeRecs) return 0;
    const std::string setName = m_activeRecs->SetName;
    if (!m_mainTables.Contains(setName)) return 0;
    dao::RecordsetPtr rs = EditedRecordset();
    if (SameTextTrimmed(setName, m_mainTableName)) return CurrentUnk(rs);
    std::string table = setName;
    std::vector<std::pair<std::string, std::int32_t>> visited;
    for (;;) {
        std::string father;
        // The row's own TABLELNK decides the father. Without it the first name in the table's
        // Fathers property is used, so "A" followed by a tab and "B" gives "A".
        if (rs->Fields().Find("TABLELNK")) father = VarText(rs->Value("TABLELNK"));
        if (father.empty()) {
            const std::string fathers = GetDbProperty(TableDefs(table), "Fathers");
            father = vb::Split(fathers.empty() ? std::string() : fathers, "\t").empty()
                         ? std::string()
                         : vb::Split(fathers, "\t")[0];
        }
        if (father.empty()) return 0;
        // A record typed on its own, outside its father's links, has no
        // father key yet: it belongs to no main record.
        const vb::Variant link = rs->Fields().Find("UNKLNK") ? rs->Value("UNKLNK") : vb::Variant();
        if (link.IsNull() || link.IsEmpty()) return 0;
        const std::int32_t key = static_cast<std::int32_t>(link.ToLong());
        // A chain of father links that comes back to a record already seen
        // would never reach the main table.
        for (const auto& [t, k] : visited)
            if (SameTextTrimmed(t, father) && k == key)
                vb::Raise(ErrGeneral, "GetMainUnk",
                          "Collegamento circolare fra i record: tabella " + father + " - Codice " +
                              std::to_string(key));
        visited.emplace_back(father, key);
        const StringsRef* entry = m_mainTables.Find(father);
        if (!entry || !(*entry)->Rs || RsIsEmpty((*entry)->Rs)) return 0;
        dao::RecordsetPtr fatherRs = (*entry)->Rs;
        fatherRs->SetIndex("PRIMARY");
        fatherRs->Seek("=", {vb::Variant(key)});
        // The key is returned only after its row has been found, so a link to a deleted father
        // gives 0 and not a dead key.
        if (fatherRs->NoMatch()) return 0;
        if (SameTextTrimmed(father, m_mainTableName)) return key;
        rs = fatherRs;
        table = father;
    }
}

// Notes that a main record was changed or deleted. Without direct it works out the main key itself
// and chooses by the transaction: inside one, the entry is queued in the form's area; outside, it
// goes straight to the export table. With direct given, the caller's unk and motivo are used as
// they are.
void DbObj::DoTbExport(const std::string& motivoIn, std::int32_t unk, std::optional<bool> direct) {
    try {
        if (!DbOptions().Export330) return;
        std::string motivo = motivoIn;
        if (!m_activeRecs) return;
        std::shared_ptr<Owners> area = Area(m_activeRecs->FormId);
        if (!direct) {
            if (!m_mainTables.Contains(m_activeRecs->SetName)) return;
            direct = area ? area->FlagTrans == 0 : true;
            unk = GetMainUnk();
            // Deleting a dependent row is a change to its main record, so "D" from RecDelete
            // becomes "C" unless the row belongs to the main table.
            if (!SameTextTrimmed(m_activeRecs->SetName, m_mainTableName)) motivo = "C";
        }
        if (unk == 0) return;
        if (!*direct) {
            if (!area) return;
            // Queue positions start at 1, so the new entry goes one past the present count; with
            // two waiting it is number 3. Key and reason share that number.
            const auto n = static_cast<std::int16_t>(area->UnkCount() + 1);
            area->Unk(n, unk);
            area->flag(n, motivo);
            return;
        }
        dao::RecordsetPtr tb = m_activeTbExport;
        if (!tb) return;
        // The table holds one row per UNK: an existing row gets the new reason, so the last one
        // written wins. An empty table is not searched.
        bool found = false;
        if (!RsIsEmpty(tb)) {
            tb->SetIndex("PRIMARY");
            tb->Seek("=", {vb::Variant(unk)});
            found = !tb->NoMatch();
        }
        if (found)
            tb->Edit();
        else
            tb->AddNew();
        tb->SetValue("UNK", vb::Variant(unk));
        tb->SetValue("MOTIVO", vb::Variant(motivo));
        tb->Update();
    } catch (...) {
        ErrSaveCurrent("DoTbExport");
        ErrRaise();
    }
}

// Writes the pending edit and ends the edit state. Bits 4, 64 and 128 make the save technical: no
// change log, no counters and, by default, no MAINUNK. Within that, 64 still notes the export, 128
// keeps existing stamps, 512 saves the budget and 2048 skips stamping. So mode 68 (64 + 4) stamps,
// updates and exports, while mode 0 does the full save.
void DbObj::RecSave(const std::string& workSet, std::int32_t mode, std::optional<bool> mainUnk) {
    if (workSet.empty()) return;
    int retries = 0;
    std::uint32_t elapsed = 0;
    const bool technical = (mode & (4 | 64 | 128)) != 0;
    const bool wantMainUnk = mainUnk ? *mainUnk : !technical;
    const bool exportEntry = technical ? (mode & 64) != 0 : true;
    dao::RecordsetPtr edited;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        dao::engine().Idle(1);
        edited = EditedRecordset();
        if (edited->EditMode() != dao::dbEditNone) {
            const bool adding = edited->EditMode() == dao::dbEditAdd;
            // Stamping precedes the log entry, so that a new record's UNIQUEKEY is already there
            // when LogDb_Write is given it.
            if (!(technical && (mode & 2048))) SaveInternal(edited, adding, (mode & 128) != 0);
            if (wantMainUnk && !m_posseName.empty() && SameTextTrimmed(set.SetName, m_posseName) &&
                edited->Fields().Find("MAINUNK"))
                edited->SetValue("MAINUNK", vb::Variant(GetMainUnk()));
            std::shared_ptr<Owners> area = Area(set.FormId);
            if (!technical) {
                Services().LogDb_Write(
                    *this, edited, set.SetName, area && area->FlagTrans > 0, adding ? "N" : "C",
                    edited->Fields().Find("UNIQUEKEY") && !edited->Value("UNIQUEKEY").IsNull()
                        ? VarText(edited->Value("UNIQUEKEY"))
                        : std::string(),
                    0);
                SaveAutoIncr(workSet);
                SaveBudget(workSet);
            } else if (mode & 512) {
                SaveBudget(workSet);
            }
            WithBusyRetry(RetrySeconds(), retries, elapsed, [&] { edited->Update(); });
            // After Update on a new record, DAO does not stay on the added row. Moving to
            // LastModified lets CurrentUnk, and GetMainUnk within DoTbExport, read the row just
            // saved.
            edited->SetBookmark(edited->LastModified());
            const std::int32_t savedUnk = CurrentUnk(edited);
            set.LastUnk = savedUnk;
            // Done before the commit, while the transaction is still open, so that the entry is
            // queued with it and shares its fate.
            if (exportEntry) DoTbExport("C");
            CommitTrans(set.FormId);
            if (!set.WorkingSet) {
                // The edited set has read the saved row again before the
                // commit, and the record's lock kept the others off it since.
                const bool there = set.Rs == edited && [&] {
                    try {
                        return set.Rs->Bookmark().SameAs(set.Rs->LastModified());
                    } catch (const vb::Error&) {
                        return false;
                    }
                }();
                if (!there) set.Rs->SetBookmark(set.Rs->LastModified());
                set.LastBookMark = set.Rs->Bookmark();
            } else if (set.Rs->Type() == dao::dbOpenTable) {
                // The saved row is found by key through PRIMARY, then Order restores the set's own
                // index. Changing the index loses the position, so the bookmark is taken before it
                // and applied again after.
                set.Rs->SetIndex("PRIMARY");
                set.Rs->Seek("=", {vb::Variant(savedUnk)});
                set.LastBookMark = set.Rs->NoMatch() ? vb::Variant::Null() : set.Rs->Bookmark();
                Order(workSet, set.Indice);
                vb::Variant b = set.LastBookMark;
                if (!b.IsNull()) RsSetBookmark(set.Rs, &b);
            } else if (FlagTrans(set.FormId) == 0) {
                set.Rs->FindFirst("UNK=" + std::to_string(savedUnk));
                set.LastBookMark = set.Rs->NoMatch() ? vb::Variant::Null() : set.Rs->Bookmark();
            } else {
                // Inside an outer transaction set.Rs is not searched for the row; the flag makes
                // RecUndo keep the working set instead.
                set.NeedRefresh = true;
            }
        }
        // This reference is released first, so it does not keep the recordset alive when RecUndo
        // drops the working set.
        edited.reset();
        RecUndo(workSet, true);
        if (set.Rs->Type() == dao::dbOpenTable && set.Rs->Index().empty() && !set.Indice.empty())
            Order(workSet, set.Indice);
        if (retries >= 2)
            WriteLog(set.SetName + ": RECSAVE RETRY=" + std::to_string(retries) +
                         ", MILLISECS=" + std::to_string(elapsed),
                     true);
    } catch (...) {
        ErrSaveCurrent("RecSave");
        {
            ErrLockGuard quiet;
            const int number = ErrState().SavedNumber;
            edited.reset();
            try {
                const std::string formId = m_activeRecs ? m_activeRecs->FormId : std::string();
                // RecUndo raises this error at its very end, when the rest of its work is done, so
                // it is not run a second time.
                if (number != ErrRecordUnlock) RecUndo(workSet);
                if (IsLockError(number)) RollBack(formId, true);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

// Deletes the current record with its dependent rows in one transaction. Any pending edit is
// undone first, and a set without a current record raises 3021.
void DbObj::RecDelete(const std::string& workSet, bool noLogDb) {
    if (workSet.empty()) return;
    std::string formId;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        RecUndo(workSet);
        Recs& set = *m_activeRecs;
        formId = set.FormId;
        MakeTmpSet();
        dao::RecordsetPtr edited = EditedRecordset();
        if (RsIsEmpty(edited) || edited->Eof() || edited->Bof())
            vb::Raise(3021, "RecDelete", "Nessun record corrente.");
        RecLock(workSet);
        // Set once the lock is held, so that the RecUndo in the catch block frees it if a later
        // step fails.
        set.EditMode = 1;
        // Declared inside the try block, so it is destroyed before the catch block runs and
        // RecUndo comes after it.
        FormTransaction trans(*this, formId);
        if (m_isAcquisti) {
            GetBudget(workSet, true);
            SaveBudget(workSet);
        }
        // The export note and the log both read the row, its links and its key, so they must come
        // before Delete.
        DoTbExport("D");
        if (!noLogDb)
            Services().LogDb_Write(*this, edited, set.SetName, true, "D",
                                   edited->Fields().Find("UNIQUEKEY") &&
                                           !edited->Value("UNIQUEKEY").IsNull()
                                       ? VarText(edited->Value("UNIQUEKEY"))
                                       : std::string(),
                                   CurrentUnk(edited));
        // Read while the row still exists: the key is needed for the dependent rows and again,
        // after the commit, to free the lock.
        const std::int32_t unk = CurrentUnk(set.Rs);
        DeleteKRows(workSet, unk);
        edited->Delete();
        trans.Commit();
        RecFreeLock(workSet, unk);
        // The set stays where the engine leaves it after a delete, so that
        // MoveNext continues with the record that followed.
        set.EditMode = 0;
        set.LastBookMark = vb::Variant::Null();
        set.WorkingSet.reset();
        m_activeWorkingSet.reset();
        dao::engine().Idle(1);
    } catch (...) {
        ErrSaveCurrent("RecDelete");
        {
            ErrLockGuard quiet;
            try {
                RecUndo(workSet);
            } catch (...) {
            }
        }
        ErrRaise();
    }
}

} // namespace kora
