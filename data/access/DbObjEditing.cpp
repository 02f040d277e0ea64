// DbObj: the edit state of a set and its undo.

#include "data/access/DbObj.h"

#include "common/ErrorConvention.h"
#include "data/definition/DaoHelpers.h"
#include "platform/vb/Err.h"

namespace kora {

void DbObj::MakeTmpSet(std::optional<std::int32_t> unk) {
    Recs& set = *m_activeRecs;
    try {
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
        if (key == 0) return;
        set.TempSet->SetIndex("PRIMARY");
        const bool onIt =
            !set.TempSet->Eof() && !set.TempSet->Bof() && set.TempSet->Value("UNK").ToLong() == key;
        if (!onIt) set.TempSet->Seek("=", {vb::Variant(key)});
    } catch (...) {
        ErrSaveCurrent("MakeTmpSet");
        {
            ErrLockGuard quiet;
            set.WorkingSet.reset();
            m_activeWorkingSet.reset();
            CloseRs(set.TempSet);
            set.TempSet.reset();
        }
        ErrRaise();
    }
}

void DbObj::RecUndo(const std::string& workSet) {
    if (workSet.empty()) return;
    bool unlockFailed = false;
    try {
        if (workSet != m_activeSet) LetActiveSet(workSet);
        Recs& set = *m_activeRecs;
        const dao::RecordsetPtr edited = EditedRecordset();
        if (edited && edited->EditMode() != dao::dbEditNone) {
            edited->CancelUpdate();
            RollBack(set.FormId);
            set.NeedRefresh = false;
        }
        if (set.EditMode == 1) {
            try {
                RecFreeLock(workSet);
            } catch (const vb::Error& e) {
                if (e.Number() != ErrRecordUnlock) throw;
                ErrSaveCurrent("RecUndo");
                unlockFailed = true;
            }
        }
        if (set.EditMode != 0) {
            for (PendingLock& lock : m_autoincrLocks) {
                if (lock.WorkSet != workSet || lock.Unk == 0) continue;
                if (MaskFieldRef* f = set.MFIELDS->Find(lock.Fieldname))
                    (*f)->FieldValue = lock.Value;
                RecFreeLock(workSet, lock.Unk, false, true);
                lock.Unk = 0;
            }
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
            vb::Variant b = set.LastBookMark;
            if (!b.IsNull()) RsSetBookmark(set.Rs, &b);
            set.LastBookMark = RsIsEmpty(set.Rs) || set.Rs->Eof() || set.Rs->Bof()
                                   ? vb::Variant::Null()
                                   : set.Rs->Bookmark();
            set.EditMode = 0;
        }
        dao::engine().Idle(1);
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
