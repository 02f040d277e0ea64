// DbObj: the nested transactions of a form area. Only the outermost level
// reaches the database; the depth counter of the area is the truth.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "data/access/RecordServices.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "platform/vb/Err.h"

namespace kora {

namespace {

// DAO raises 3034 when a commit finds no open transaction. CommitTrans takes it as the end of its
// loop and not as a failure.
bool IsNoTransaction(const vb::Error& e) {
    return e.Number() == 3034;
}

std::string TrueFalse(bool value) {
    return value ? "True" : "False";
}

} // namespace

// An area that is not found counts as depth 0, so HoldLockUntilCommit frees the lock at once for
// it.
std::int16_t DbObj::FlagTrans(const std::string& formId) const {
    std::shared_ptr<Owners> area = Area(formId);
    return area ? area->FlagTrans : 0;
}

// At depth 1 or more just the counter rises, for example from 2 to 3, and the workspace is not
// called. At depth 0, or with forceFlag, a real transaction is begun and the counter becomes 1. An
// unknown area is ignored without an error.
void DbObj::BeginTrans(const std::string& formId, bool forceFlag) {
    std::shared_ptr<Owners> area = Area(formId);
    if (!area) return;
    try {
        // With forceFlag the counter is taken as 0, so a transaction already open in the workspace
        // ends in the rollback and the error below, not in one more level.
        const std::int16_t depth = forceFlag ? 0 : area->FlagTrans;
        if (depth > 0) {
            area->FlagTrans = static_cast<std::int16_t>(depth + 1);
            return;
        }
        {
            // Discards what an earlier transaction of this area left for the journal, so it cannot
            // mix with the new records. A failure here must not stop the transaction, hence the
            // empty catch.
            ErrLockGuard quiet;
            try {
                Services().LogDb_Rollback(*this, formId);
            } catch (...) {
            }
        }
        // A transaction open although the area counts none is work nobody
        // owns: it is rolled back (never committed) and reported.
        if (area->MyWorkSpace->TransactionDepth() > 0) {
            while (area->MyWorkSpace->TransactionDepth() > 0)
                area->MyWorkSpace->Rollback();
            area->FlagTrans = 0;
            vb::Raise(ErrTransState, "BeginTrans",
                      "BEGINTRANS " + formId + " Errore interno: transazione anomala");
        }
        // Slot 0 is reset at the start, after a commit and in a rollback; the slots from 1 up are
        // the ones CommitTrans exports.
        area->Unk(0, 0);
        area->MyWorkSpace->BeginTrans();
        WriteLog("BEGINTRANS " + formId);
        // Set last: if the workspace refuses to begin, no level is counted that the database does
        // not have.
        area->FlagTrans = 1;
    } catch (...) {
        ErrSaveCurrent("BeginTrans");
        ErrRaise();
    }
}

void DbObj::CommitTrans(const std::string& formId, bool forceFlag) {
    std::shared_ptr<Owners> area = Area(formId);
    if (!area) return;
    // An error already saved on entry belongs to the caller. A failure in this method is then not
    // raised at the end, so that it does not take its place.
    const bool errorOnEntry = ErrState().SavedNumber != 0;
    const std::int16_t entryDepth = area->FlagTrans;
    std::int16_t depth = entryDepth;
    bool anomaly = false;
    bool committed = false;
    bool failed = false;
    int retries = 0;
    std::unique_ptr<RetryDeadline> deadline;
    std::uint32_t elapsed = 0;
    const std::uint32_t retryMs = static_cast<std::uint32_t>(RetrySeconds()) * 1000u;
    try {
        // An inner level just counts down, for example from 3 to 2. The early return also skips
        // the freeing of locks and the refresh, which wait for the outermost level.
        if (!forceFlag && depth > 1) {
            area->FlagTrans = static_cast<std::int16_t>(depth - 1);
            return;
        }
        if (depth == 0 && area->MyWorkSpace->TransactionDepth() == 0) {
            area->FlagTrans = 0;
            return;
        }
        // The loop ends on a commit, on error 3034 or on an anomaly. A lock error repeats the
        // whole pass, exports included, until the deadline runs out.
        for (;;) {
            try {
                if (depth == 0) {
                    // Work committed here would be work the area never
                    // counted: it is rolled back and reported instead.
                    while (area->MyWorkSpace->TransactionDepth() > 0)
                        area->MyWorkSpace->Rollback();
                    anomaly = true;
                    break;
                }
                for (std::int16_t i = 1; i <= area->UnkCount(); ++i)
                    DoTbExport(area->flag(i), area->Unk(i), true);
                area->MyWorkSpace->CommitTrans();
                // From here the data is final. Should a later step raise, this flag keeps the
                // counter from being put back to the entry depth.
                committed = true;
                area->Unk(0, 0);
                WriteLog("COMMITTRANS " + formId);
                // Sends a second pass into the anomaly branch. With a count of 1 and two levels
                // open in the workspace, the first pass commits one, and the second rolls back the
                // other and reports it.
                depth = 0;
                if (area->MyWorkSpace->TransactionDepth() > 0) continue;
                break;
            } catch (const vb::Error& e) {
                if (IsNoTransaction(e)) break;
                if (!IsLockError(e.Number())) throw;
                // The time limit starts at the first lock error, so the work done before it does
                // not use up the waiting time.
                if (!deadline) deadline = std::make_unique<RetryDeadline>();
                if (deadline->Expired(retryMs)) throw;
                ShortPause();
                dao::engine().Idle(1);
                ++retries;
                // A nominal figure for the log, 100 per retry, so 3 retries are logged as 300. The
                // real limit is kept by the deadline.
                elapsed += 100;
            }
        }
        area->FlagTrans = 0;
        if (anomaly) {
            {
                ErrLockGuard quiet;
                try {
                    Services().LogDb_Rollback(*this, formId);
                } catch (...) {
                }
            }
            vb::Raise(ErrTransState, "CommitTrans",
                      "COMMITTRANS " + formId + " Errore interno: transazione anomala (Trans=" +
                          std::to_string(entryDepth) + ", ForceFlag=" + TrueFalse(forceFlag) + ")");
        }
        // The journal follows the data: it is told of the commit once the database has it, and its
        // failure cannot undo that commit.
        if (committed) {
            ErrLockGuard quiet;
            try {
                Services().LogDb_Commit(*this, formId);
            } catch (...) {
            }
        }
        if (retries >= 2)
            WriteLog("COMMITTRANS RETRY=" + std::to_string(retries) +
                         ", MILLISECS=" + std::to_string(elapsed),
                     true);
    } catch (...) {
        ErrSaveCurrent("CommitTrans");
        failed = true;
    }
    {
        ErrLockGuard quiet;
        try {
            dao::engine().Idle(1);
            const int number = failed ? ErrState().SavedNumber : 0;
            // The lock never cleared, so the whole area is rolled back by force. RollBack finds
            // the error saved above on entry and does not raise one of its own; the lock error is
            // raised below.
            if (failed && IsLockError(number)) {
                RollBack(formId, true);
            } else {
                // Puts the level back after a failed commit, so that the caller's RollBack still
                // finds a transaction to undo.
                if (failed && !anomaly) area->FlagTrans = committed ? 0 : entryDepth;
                if (area->FlagTrans == 0) {
                    FreeHeldLocks(formId);
                    RefreshFormSets(formId);
                }
            }
        } catch (...) {
        }
    }
    if (failed && !errorOnEntry) ErrRaise();
}

// An inner level lowers the counter and undoes nothing yet. The outermost level, or forceFlag,
// rolls back whatever the workspace has open.
void DbObj::RollBack(const std::string& formId, bool forceFlag) {
    std::shared_ptr<Owners> area = Area(formId);
    if (!area) return;
    const bool errorOnEntry = ErrState().SavedNumber != 0;
    const std::int16_t entryDepth = area->FlagTrans;
    bool failed = false;
    try {
        if (!forceFlag && entryDepth > 1) {
            area->FlagTrans = static_cast<std::int16_t>(entryDepth - 1);
        } else {
            area->Unk(0, 0);
            bool rolled = false;
            bool anomaly = false;
            std::int16_t depth = entryDepth;
            while (area->MyWorkSpace->TransactionDepth() > 0) {
                area->MyWorkSpace->Rollback();
                rolled = true;
                WriteLog("ROLLBACK " + formId);
                // The first pass is checked against the count on entry, later ones against 0. With
                // a count of 1 and two levels open, the second pass marks the anomaly.
                if (depth == 0) anomaly = true;
                depth = 0;
            }
            area->FlagTrans = 0;
            if (rolled || entryDepth != 0) {
                ErrLockGuard quiet;
                try {
                    Services().LogDb_Rollback(*this, formId);
                } catch (...) {
                }
            }
            if (anomaly)
                vb::Raise(ErrRollbackState, "Rollback",
                          "ROLLBACK " + formId + " Errore interno: transazione anomala (Trans=" +
                              std::to_string(entryDepth) + ", ForceFlag=" + TrueFalse(forceFlag) +
                              ")");
        }
    } catch (...) {
        ErrSaveCurrent("Rollback");
        failed = true;
    }
    {
        ErrLockGuard quiet;
        try {
            dao::engine().Idle(1);
            if (area->FlagTrans == 0) {
                FreeHeldLocks(formId);
                RefreshFormSets(formId);
            }
        } catch (...) {
        }
    }
    if (failed && !errorOnEntry) ErrRaise();
}

// Outside a transaction the lock is freed at once. Inside one it is queued, as others must not
// take the record while its changes can still be rolled back.
void DbObj::HoldLockUntilCommit(const std::string& formId, const std::string& workSet,
                                std::int32_t unk, bool budget) {
    if (FlagTrans(formId) == 0) {
        RecFreeLock(workSet, unk, false, !budget, budget);
        return;
    }
    m_heldLocks.push_back({formId, workSet, unk, budget});
}

void DbObj::FreeHeldLocks(const std::string& formId) {
    // The area's entries leave the queue before the first is freed, so none is tried twice, and a
    // failure on one does not stop the rest.
    std::vector<HeldLock> mine;
    std::erase_if(m_heldLocks, [&](const HeldLock& held) {
        if (held.FormId != formId) return false;
        mine.push_back(held);
        return true;
    });
    for (const HeldLock& held : mine)
        IgnoreErrors(
            [&] { RecFreeLock(held.WorkSet, held.Unk, false, !held.Budget, held.Budget); });
}

void DbObj::RefreshFormSets(const std::string& formId) {
    for (auto& [handle, base] : m_sets) {
        Recs& set = static_cast<Recs&>(*base);
        if (set.FormId != formId || !set.NeedRefresh) continue;
        m_activeWorkingSet = set.WorkingSet;
        try {
            RefreshRecordset(handle);
        } catch (...) {
            // A set that cannot be refreshed does not stop the others. Its NeedRefresh flag is
            // lowered below all the same, so it is not tried again until marked anew.
            vb::Err().Clear();
        }
        try {
            // DAO has no bookmark without a current record, so Null stands for no position.
            set.LastBookMark = RsIsEmpty(set.Rs) || set.Rs->Eof() || set.Rs->Bof()
                                   ? vb::Variant::Null()
                                   : set.Rs->Bookmark();
        } catch (...) {
            set.LastBookMark = vb::Variant::Null();
        }
        set.NeedRefresh = false;
        set.WorkingSet.reset();
    }
    if (m_activeRecs) m_activeRecs->WorkingSet.reset();
    m_activeWorkingSet.reset();
}

} // namespace kora
