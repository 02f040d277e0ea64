// DbObj: the stations' record locks in the lock table of the database's
// station store (beside a file, or on its server), changed under its mutex,
// and the instance ids in @IDUSERS.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/Paths.h"
#include "common/RetryPauses.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
#include "data/definition/StationStore.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/DateTime.h"
#include "platform/vb/Err.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "platform/win/SharedFile.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace kora {

namespace {

// Builds day/month/year hour.minute.second, padding all but the year to two digits: 5 March 2024
// at 9:07:02 gives "05/03/2024 09.07.02". RecLock puts it in the message that tells the operator
// since when a record is held.
std::string DateTimeText(double d) {
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return two(vb::Day(d)) + "/" + two(vb::Month(d)) + "/" + std::to_string(vb::Year(d)) + " " +
           two(vb::Hour(d)) + "." + two(vb::Minute(d)) + "." + two(vb::Second(d));
}

} // namespace

// The order matters: the base class prepares the lock store, InitId then draws the id that lock
// entries carry, and only after both succeed are locks switched on. A database opened exclusively
// keeps them off, and RecLock and RecFreeLock then leave the lock table alone.
void DbObj::InitLock(bool create) {
    try {
        DbDefinition::InitLock(create);
        InitId();
        m_locksOn = m_exclusive == 0;
    } catch (...) {
        ErrSaveCurrent("InitLock");
        ErrRaise();
    }
}

// Registers this instance in @IDUSERS under a fresh id, or with remove takes the registration of
// the current id out again. Other stations read that table to tell a live lock from an abandoned
// one. A database that is not open or lacks the table is left as it is, without an error.
void DbObj::InitId(bool remove) {
    if (!m_workDb || !m_workDb->IsOpen() || !m_workDb->TableDefs().Find("@IDUSERS")) return;
    dao::RecordsetPtr rs;
    try {
        rs = m_workDb->OpenRecordset("@IDUSERS", dao::dbOpenTable);
        rs->SetIndex("PRIMARY");
        if (!remove) {
            int taken = 0;
            for (;;) {
                // Each round draws a new id. The Seek below is only a first filter, since another
                // station can insert the same id between it and the Update; the key of the table
                // decides.
                m_myId = std::to_string(UniqueTick());
                bool free = RsIsEmpty(rs);
                if (!free) {
                    rs->Seek("=", {vb::Variant(static_cast<std::int32_t>(Owner()))});
                    dao::engine().Idle(1);
                    free = rs->NoMatch();
                }
                if (free) {
                    // Two stations starting in the same millisecond draw the
                    // same id: the second insert finds it taken.
                    // Another station's long save holds the file: the row
                    // waits for it like every other write.
                    try {
                        int busyNumber = 0;
                        std::string busyText;
                        const bool added =
                            RetryFor(static_cast<std::uint32_t>(RetrySeconds()) * 1000u, [&] {
                                try {
                                    rs->AddNew();
                                    rs->SetValue("UNK",
                                                 vb::Variant(static_cast<std::int32_t>(Owner())));
                                    // Update is where a lock or duplicate error can surface. A
                                    // lock error makes the lambda return false to be tried again
                                    // within RetrySeconds; other errors leave the retry at once
                                    // and reach the 3022 test below.
                                    rs->Update();
                                    return true;
                                } catch (const vb::Error& e) {
                                    if (!IsLockError(e.Number())) throw;
                                    busyNumber = e.Number();
                                    busyText = e.Description();
                                    rs->CancelUpdate();
                                    vb::Err().Clear();
                                    // A fresh recordset: the old one's view of
                                    // the table predates the other's commit.
                                    CloseRs(rs);
                                    dao::engine().Idle(1);
                                    rs = m_workDb->OpenRecordset("@IDUSERS", dao::dbOpenTable);
                                    rs->SetIndex("PRIMARY");
                                    return false;
                                }
                            });
                        // Time ran out while the file was still busy: the last lock error is
                        // raised again under its own number. The handler below passes it on, as it
                        // is not 3022.
                        if (!added) vb::Raise(busyNumber, "InitId", busyText);
                        break;
                    } catch (const vb::Error& e) {
                        // 3022 is the engine's duplicate key error: the id is taken after all, so
                        // the pending new row is dropped and another id is drawn.
                        if (e.Number() != 3022) throw;
                        rs->CancelUpdate();
                        vb::Err().Clear();
                    }
                }
                // Counts the ids found taken, by the Seek or by the insert. The 101st one ends the
                // search with an error, so the loop cannot run for ever.
                if (++taken >= 101) vb::Raise(ErrGeneral, "InitId", "Impossibile inizializzare ID");
            }
        } else {
            // Seeks again after each Delete until nothing matches, so repeated rows of this id
            // would go too.
            while (!RsIsEmpty(rs)) {
                rs->Seek("=", {vb::Variant(static_cast<std::int32_t>(Owner()))});
                if (rs->NoMatch()) break;
                rs->Delete();
                dao::engine().Idle(1);
            }
        }
        dao::engine().Idle(1);
        CloseRs(rs);
        // Temporary queries named after this id are cleared both at the start, when an earlier
        // holder of the same id may have left some, and at removal. The closing underscore keeps
        // ids apart: "MYQUERYDEF12_" does not match "MYQUERYDEF123_1".
        const std::string prefix = vb::UCase("MYQUERYDEF" + m_myId + "_");
        std::vector<std::string> leftovers;
        // The names are gathered first because deleting inside this loop would change the
        // collection being walked.
        for (const dao::QueryDefPtr& q : m_workDb->QueryDefs())
            if (vb::UCase(q->Name()).rfind(prefix, 0) == 0) leftovers.push_back(q->Name());
        for (const std::string& name : leftovers)
            try {
                m_workDb->QueryDefs().Delete(name);
            } catch (...) {
                // At removal a query that cannot be deleted is skipped; at the start it makes
                // InitId fail.
                if (!remove) throw;
            }
    } catch (...) {
        ErrSaveCurrent("InitId");
        {
            // The error was saved above, before this cleanup, so that closing the recordset cannot
            // replace it.
            ErrLockGuard quiet;
            CloseRs(rs);
        }
        ErrRaise();
    }
}

namespace {

// Entries of stations that stopped without shutting down: an instance id
// no longer registered, or an entry older than the limit. The ids are
// opened at the first entry asked about: an empty table needs none.
class StaleTest {
public:
    StaleTest(const dao::DatabasePtr& db, double hours) : m_db(db), m_hours(hours) {}
    ~StaleTest() { CloseRs(m_ids); }
    bool operator()(const LockEntry& e) {
        // Times are counted in days, hence the division: with a limit of 12 hours an entry 13
        // hours old gives 0.54 > 0.5 and is stale. A limit of 0 or less turns the age test off,
        // leaving only the id test.
        if (m_hours > 0 && vb::Now() - e.LockTime > m_hours / 24.0) return true;
        OpenIds();
        // When the ids cannot be read the entry counts as live, as it does in the catch below: a
        // doubtful lock is kept rather than taken over.
        if (!m_ids) return false;
        try {
            const double id = vb::Val(e.MyID);
            // The table is there but has no rows, so no station is registered and the entry has no
            // owner.
            if (RsIsEmpty(m_ids)) return true;
            // The id is text in the lock table and a signed 32-bit number in @IDUSERS. Going
            // through uint32 wraps large ids the way the stored ones are: "3000000000" is sought
            // as -1294967296.
            m_ids->Seek("=",
                        {vb::Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(id)))});
            return m_ids->NoMatch();
        } catch (...) {
            return false;
        }
    }

private:
    void OpenIds() {
        if (m_opened) return;
        // Set before the attempt, so a failed opening is not repeated for each further entry.
        m_opened = true;
        try {
            if (m_db && m_db->TableDefs().Find("@IDUSERS")) {
                m_ids = m_db->OpenRecordset("@IDUSERS", dao::dbOpenTable, dao::dbReadOnly);
                m_ids->SetIndex("PRIMARY");
            }
        } catch (...) {
            m_ids.reset();
        }
    }
    dao::DatabasePtr m_db;
    bool m_opened = false;
    dao::RecordsetPtr m_ids;
    double m_hours;
};

} // namespace

// Locks a record for this station and set. With autoincr or flagBudget the caller names the record
// by unk, under the service's lock name; otherwise unk is replaced by the UNK of the current row
// of workSet. An unk of 0 means there is nothing to lock and is no error. The pending lists are
// filled even when locks are off.
void DbObj::RecLock(const std::string& workSet, bool autoincr, std::int32_t unk,
                    const std::string& fldName, bool flagBudget, bool flagDelete) {
    StationStore* store = nullptr;
    bool held = false;
    auto release = [&] {
        if (held) store->ReleaseLocks();
        held = false;
    };
    try {
        std::string lockName;
        if (autoincr) {
            lockName = "AUTOINCR";
        } else if (flagBudget) {
            lockName = m_budgetName;
        } else {
            if (!m_locksOn || workSet.empty()) return;
            // Makes workSet the active set, and it stays so after the call.
            if (workSet != m_activeSet) LetActiveSet(workSet);
            lockName = m_activeRecs->SetName;
            const dao::RecordsetPtr& rs = m_activeRs;
            unk = 0;
            if (!RsIsEmpty(rs) && !rs->Eof() && !rs->Bof() && rs->Fields().Find("UNK"))
                unk = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
        }
        if (m_locksOn && unk != 0) {
            store = &Station();
            // A copy, because holder points into entries, which is gone once the lambda returns;
            // the message below still needs its time and table.
            LockEntry conflict;
            // The mutex is given back while a conflict is waited out.
            const bool taken = RetryFor(3000, [&] {
                // Reading, testing and writing the table happen under one hold of the mutex, so
                // two stations cannot both find the record free. On success it stays held until
                // release() at the end.
                if (!store->HoldLocks())
                    vb::Raise(ErrRecordLock, "RecLock", "Impossibile loccare il record.");
                held = true;
                std::vector<LockEntry> entries = store->ReadLocks();
                StaleTest stale(m_workDb, m_lockHours);
                const LockEntry* holder = nullptr;
                for (const LockEntry& e : entries)
                    if (e.Unk == unk && SameTextTrimmed(e.TbName, lockName) && !stale(e)) {
                        holder = &e;
                        break;
                    }
                if (!holder) {
                    // The table is about to be rewritten anyway, so stale entries of all records
                    // are dropped along with it.
                    std::erase_if(entries, [&](const LockEntry& e) { return stale(e); });
                    entries.push_back({unk, lockName, vb::Now(), m_myId, workSet});
                    if (!store->WriteLocks(entries))
                        vb::Raise(ErrRecordLock, "RecLock", "Impossibile loccare il record.");
                    return true;
                }
                // Already locked by this station through the same set: no second entry is added,
                // so locks are not counted and one RecFreeLock frees the record. The same station
                // through another set is a conflict like any other.
                if (holder->MyID == m_myId && holder->WorkSet == workSet) return true;
                conflict = *holder;
                release();
                return false;
            });
            // Reached only when a conflict lasted the full 3000 ms; failing to get the mutex or to
            // write the table raises directly from the lambda.
            if (!taken)
                vb::Raise(ErrRecordLock, "RecLock",
                          vb::Ansi("Il record è stato bloccato da un altro utente il ") +
                              DateTimeText(conflict.LockTime) + "\r\n(Tabella " + conflict.TbName +
                              " - Codice " + std::to_string(unk) + ")");
        }
        if (autoincr && unk != 0) m_autoincrLocks.push_back({workSet, unk, fldName, {}, false, {}});
        if (flagBudget && unk != 0) {
            PendingLock lock{workSet, unk, {}, {}, flagDelete, {}};
            // The price is that of the record being saved: a new record is
            // current while it is added, even in a table that has no other.
            const dao::RecordsetPtr edited = m_activeSet.empty() ? nullptr : EditedRecordset();
            // A pending edit passes even at Eof or Bof. With neither an edit nor a current row,
            // Value and PriceType stay empty.
            if (edited &&
                (edited->EditMode() != dao::dbEditNone || (!edited->Eof() && !edited->Bof()))) {
                lock.Value = FieldValue(workSet, "PREZZO");
                lock.PriceType = FieldValue(workSet, "TIPPRE").ToString();
            }
            m_budgetLocks.push_back(lock);
        }
        release();
    } catch (...) {
        ErrSaveCurrent("RecLock");
        release();
        ErrRaise();
    }
}

// Undoes RecLock and returns true only if an entry left the lock table. With removeAll and an
// empty workSet it frees everything this station holds, whatever the table; with removeAll and a
// set, all that set's entries under the lock name; otherwise the single record unk.
bool DbObj::RecFreeLock(const std::string& workSet, std::int32_t unk, bool removeAll, bool autoincr,
                        bool flagBudget) {
    StationStore* store = nullptr;
    bool held = false;
    auto release = [&] {
        if (held) store->ReleaseLocks();
        held = false;
    };
    bool removed = false;
    try {
        std::string lockName;
        const bool service = autoincr || flagBudget;
        bool noSet = false;
        if (service) {
            lockName = autoincr ? "AUTOINCR" : m_budgetName;
        } else {
            // RecLock fills the pending lists even with locks off, so a full removal still has to
            // empty them here.
            if (!m_locksOn) {
                if (removeAll && workSet.empty()) {
                    m_autoincrLocks.clear();
                    m_budgetLocks.clear();
                }
                return false;
            }
            if (!removeAll) {
                if (workSet.empty()) return false;
                if (workSet != m_activeSet) LetActiveSet(workSet);
                lockName = m_activeRecs->SetName;
                // An unk of 0 stands for the current row of the set; a value passed by the caller
                // is used as it is.
                if (unk == 0 && !RsIsEmpty(m_activeRs) && !m_activeRs->Eof() &&
                    !m_activeRs->Bof() && m_activeRs->Fields().Find("UNK"))
                    unk = static_cast<std::int32_t>(m_activeRs->Value("UNK").ToLong());
            } else if (!workSet.empty()) {
                if (workSet != m_activeSet) LetActiveSet(workSet);
                lockName = m_activeRecs->SetName;
                unk = 0;
            } else {
                // Freeing everything also leaves DbObj with no active set, so the next call that
                // names one has to activate it again.
                m_activeSet.clear();
                m_activeRecs = nullptr;
                noSet = true;
                unk = 0;
            }
        }
        if (m_locksOn && (unk != 0 || removeAll) && m_workDb) {
            store = &Station();
            if (!store->HoldLocks())
                vb::Raise(ErrRecordUnlock, "RecFreeLock", "Impossibile liberare il record.");
            held = true;
            std::vector<LockEntry> entries = store->ReadLocks();
            const std::size_t before = entries.size();
            // Other stations' entries always stay. If this station holds BOOKS 12 and 15 through
            // set A and BOOKS 20 through B, freeing A with unk 12 drops the first, removeAll on A
            // the first two, and removeAll with no set all three.
            std::erase_if(entries, [&](const LockEntry& e) {
                if (e.MyID != m_myId) return false;
                if (removeAll && noSet) return true;
                if (!SameTextTrimmed(e.TbName, lockName)) return false;
                if (e.WorkSet != workSet) return false;
                return removeAll || e.Unk == unk;
            });
            removed = entries.size() != before;
            // The table is rewritten only when something was removed.
            if (removed && !store->WriteLocks(entries))
                vb::Raise(ErrRecordUnlock, "RecFreeLock", "Impossibile liberare il record.");
        }
        if (removeAll) {
            if (noSet) {
                m_autoincrLocks.clear();
                m_budgetLocks.clear();
            } else {
                // The set's entries are set to 0 in place and the list is cleared once no positive
                // unk remains: from {A 5, B 7}, freeing A leaves {A 0, B 7} and freeing B then
                // empties it.
                for (auto* list : {&m_autoincrLocks, &m_budgetLocks}) {
                    for (PendingLock& l : *list)
                        if (l.WorkSet == workSet) l.Unk = 0;
                    if (std::none_of(list->begin(), list->end(),
                                     [](const PendingLock& l) { return l.Unk > 0; }))
                        list->clear();
                }
            }
        }
        release();
    } catch (...) {
        ErrSaveCurrent("RecFreeLock");
        // The mutex goes back before the error leaves; held keeps it from being released twice.
        release();
        ErrRaise();
    }
    return removed;
}

} // namespace kora
