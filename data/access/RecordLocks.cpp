// DbObj: the stations' record locks in "<database>.LCK", guarded by the
// mutex file "<database>.LK2", and the instance ids in @IDUSERS.

#include "data/access/DbObj.h"

#include "common/DatabaseLog.h"
#include "common/ErrorConvention.h"
#include "common/Paths.h"
#include "common/RetryPauses.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "data/definition/DaoHelpers.h"
#include "data/definition/FieldValues.h"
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

struct LockEntry {
    std::int32_t Unk = 0;
    std::string TbName;
    double LockTime = 0;
    std::string MyID;
    std::string WorkSet;
};

void PutInt16(std::string& out, std::int16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutText(std::string& out, const std::string& text) {
    PutInt16(out, static_cast<std::int16_t>(text.size()));
    out += text;
}

class Reader {
public:
    explicit Reader(const std::string& bytes) : m_bytes(bytes) {}
    bool Take(void* out, std::size_t n) {
        if (m_at + n > m_bytes.size()) return false;
        std::memcpy(out, m_bytes.data() + m_at, n);
        m_at += n;
        return true;
    }
    bool Int16(std::int16_t& v) {
        unsigned char b[2];
        if (!Take(b, 2)) return false;
        v = static_cast<std::int16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool Int32(std::int32_t& v) {
        unsigned char b[4];
        if (!Take(b, 4)) return false;
        v = static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
            (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
        return true;
    }
    bool Text(std::string& s) {
        std::int16_t n = 0;
        if (!Int16(n) || n < 0 || m_at + static_cast<std::size_t>(n) > m_bytes.size()) return false;
        s.assign(m_bytes, m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::size_t>(n);
        return true;
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

std::vector<LockEntry> Parse(const std::string& bytes) {
    std::vector<LockEntry> entries;
    Reader r(bytes);
    std::int16_t count = 0;
    if (!r.Int16(count)) return entries;
    for (std::int16_t i = 0; i < count; ++i) {
        LockEntry e;
        std::uint64_t raw = 0;
        unsigned char b[8];
        if (!r.Int32(e.Unk) || !r.Text(e.TbName) || !r.Take(b, 8)) break;
        for (int k = 7; k >= 0; --k)
            raw = (raw << 8) | b[k];
        std::memcpy(&e.LockTime, &raw, 8);
        if (!r.Text(e.MyID) || !r.Text(e.WorkSet)) break;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string Serialise(const std::vector<LockEntry>& entries) {
    std::string out;
    PutInt16(out, static_cast<std::int16_t>(entries.size()));
    for (const LockEntry& e : entries) {
        const auto u = static_cast<std::uint32_t>(e.Unk);
        for (int k = 0; k < 4; ++k)
            out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
        PutText(out, e.TbName);
        std::uint64_t raw = 0;
        std::memcpy(&raw, &e.LockTime, 8);
        for (int k = 0; k < 8; ++k)
            out.push_back(static_cast<char>((raw >> (8 * k)) & 0xFF));
        PutText(out, e.MyID);
        PutText(out, e.WorkSet);
    }
    return out;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mutex file held with writing denied to others, retried every 100 ms
// for 3 s as the shared-file open does.
bool HoldMutex(win::SharedFile& mutex, const std::string& path) {
    return RetryFor(3000, [&] {
        return mutex.Open(path, win::FileAccess::ReadWrite, win::FileShare::DenyWrite,
                          win::FileCreation::OpenAlways) == 0;
    });
}

// Rewrites the lock table through a temporary file renamed over the old
// one, so that a failed write never loses the other stations' entries.
bool WriteTable(const std::string& path, const std::vector<LockEntry>& entries) {
    std::error_code ec;
    if (entries.empty()) {
        std::filesystem::remove(path, ec);
        return !ec;
    }
    const std::string temp = path + ".tmp" + std::to_string(UniqueTick());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        const std::string bytes = Serialise(entries);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    return true;
}

std::string DateTimeText(double d) {
    auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    return two(vb::Day(d)) + "/" + two(vb::Month(d)) + "/" + std::to_string(vb::Year(d)) + " " +
           two(vb::Hour(d)) + "." + two(vb::Minute(d)) + "." + two(vb::Second(d));
}

} // namespace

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

void DbObj::InitId(bool remove) {
    if (!m_workDb || !m_workDb->IsOpen() || !m_workDb->TableDefs().Find("@IDUSERS")) return;
    dao::RecordsetPtr rs;
    try {
        rs = m_workDb->OpenRecordset("@IDUSERS", dao::dbOpenTable);
        rs->SetIndex("PRIMARY");
        if (!remove) {
            int taken = 0;
            for (;;) {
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
                        if (!added) vb::Raise(busyNumber, "InitId", busyText);
                        break;
                    } catch (const vb::Error& e) {
                        if (e.Number() != 3022) throw;
                        rs->CancelUpdate();
                        vb::Err().Clear();
                    }
                }
                if (++taken >= 101) vb::Raise(ErrGeneral, "InitId", "Impossibile inizializzare ID");
            }
        } else {
            while (!RsIsEmpty(rs)) {
                rs->Seek("=", {vb::Variant(static_cast<std::int32_t>(Owner()))});
                if (rs->NoMatch()) break;
                rs->Delete();
                dao::engine().Idle(1);
            }
        }
        dao::engine().Idle(1);
        CloseRs(rs);
        const std::string prefix = vb::UCase("MYQUERYDEF" + m_myId + "_");
        std::vector<std::string> leftovers;
        for (const dao::QueryDefPtr& q : m_workDb->QueryDefs())
            if (vb::UCase(q->Name()).rfind(prefix, 0) == 0) leftovers.push_back(q->Name());
        for (const std::string& name : leftovers)
            try {
                m_workDb->QueryDefs().Delete(name);
            } catch (...) {
                if (!remove) throw;
            }
    } catch (...) {
        ErrSaveCurrent("InitId");
        {
            ErrLockGuard quiet;
            CloseRs(rs);
        }
        ErrRaise();
    }
}

namespace {

// Entries of stations that stopped without shutting down: an instance id
// no longer registered, or an entry older than the limit.
class StaleTest {
public:
    StaleTest(const dao::DatabasePtr& db, double hours) : m_hours(hours) {
        try {
            if (db && db->TableDefs().Find("@IDUSERS")) {
                m_ids = db->OpenRecordset("@IDUSERS", dao::dbOpenTable, dao::dbReadOnly);
                m_ids->SetIndex("PRIMARY");
            }
        } catch (...) {
            m_ids.reset();
        }
    }
    ~StaleTest() { CloseRs(m_ids); }
    bool operator()(const LockEntry& e) {
        if (m_hours > 0 && vb::Now() - e.LockTime > m_hours / 24.0) return true;
        if (!m_ids) return false;
        try {
            const double id = vb::Val(e.MyID);
            if (RsIsEmpty(m_ids)) return true;
            m_ids->Seek("=",
                        {vb::Variant(static_cast<std::int32_t>(static_cast<std::uint32_t>(id)))});
            return m_ids->NoMatch();
        } catch (...) {
            return false;
        }
    }

private:
    dao::RecordsetPtr m_ids;
    double m_hours;
};

} // namespace

void DbObj::RecLock(const std::string& workSet, bool autoincr, std::int32_t unk,
                    const std::string& fldName, bool flagBudget, bool flagDelete) {
    win::SharedFile mutex;
    try {
        std::string lockName;
        if (autoincr) {
            lockName = "AUTOINCR";
        } else if (flagBudget) {
            lockName = m_budgetName;
        } else {
            if (!m_locksOn || workSet.empty()) return;
            if (workSet != m_activeSet) LetActiveSet(workSet);
            lockName = m_activeRecs->SetName;
            const dao::RecordsetPtr& rs = m_activeRs;
            unk = 0;
            if (!RsIsEmpty(rs) && !rs->Eof() && !rs->Bof() && rs->Fields().Find("UNK"))
                unk = static_cast<std::int32_t>(rs->Value("UNK").ToLong());
        }
        if (m_locksOn && unk != 0) {
            const std::string base = PathNoExt(m_workDb->Name());
            LockEntry conflict;
            // The mutex is given back while a conflict is waited out.
            const bool taken = RetryFor(3000, [&] {
                if (!HoldMutex(mutex, base + ".LK2"))
                    vb::Raise(ErrRecordLock, "RecLock", "Impossibile loccare il record.");
                std::vector<LockEntry> entries = Parse(ReadAll(base + ".LCK"));
                StaleTest stale(m_workDb, m_lockHours);
                const LockEntry* holder = nullptr;
                for (const LockEntry& e : entries)
                    if (e.Unk == unk && SameTextTrimmed(e.TbName, lockName) && !stale(e)) {
                        holder = &e;
                        break;
                    }
                if (!holder) {
                    std::erase_if(entries, [&](const LockEntry& e) { return stale(e); });
                    entries.push_back({unk, lockName, vb::Now(), m_myId, workSet});
                    if (!WriteTable(base + ".LCK", entries))
                        vb::Raise(ErrRecordLock, "RecLock", "Impossibile loccare il record.");
                    return true;
                }
                if (holder->MyID == m_myId && holder->WorkSet == workSet) return true;
                conflict = *holder;
                mutex.Close();
                return false;
            });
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
            if (edited &&
                (edited->EditMode() != dao::dbEditNone || (!edited->Eof() && !edited->Bof()))) {
                lock.Value = FieldValue(workSet, "PREZZO");
                lock.PriceType = FieldValue(workSet, "TIPPRE").ToString();
            }
            m_budgetLocks.push_back(lock);
        }
        mutex.Close();
    } catch (...) {
        ErrSaveCurrent("RecLock");
        mutex.Close();
        ErrRaise();
    }
}

bool DbObj::RecFreeLock(const std::string& workSet, std::int32_t unk, bool removeAll, bool autoincr,
                        bool flagBudget) {
    win::SharedFile mutex;
    bool removed = false;
    try {
        std::string lockName;
        const bool service = autoincr || flagBudget;
        bool noSet = false;
        if (service) {
            lockName = autoincr ? "AUTOINCR" : m_budgetName;
        } else {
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
                if (unk == 0 && !RsIsEmpty(m_activeRs) && !m_activeRs->Eof() &&
                    !m_activeRs->Bof() && m_activeRs->Fields().Find("UNK"))
                    unk = static_cast<std::int32_t>(m_activeRs->Value("UNK").ToLong());
            } else if (!workSet.empty()) {
                if (workSet != m_activeSet) LetActiveSet(workSet);
                lockName = m_activeRecs->SetName;
                unk = 0;
            } else {
                m_activeSet.clear();
                m_activeRecs = nullptr;
                noSet = true;
                unk = 0;
            }
        }
        if (m_locksOn && (unk != 0 || removeAll) && m_workDb) {
            const std::string base = PathNoExt(m_workDb->Name());
            if (!HoldMutex(mutex, base + ".LK2"))
                vb::Raise(ErrRecordUnlock, "RecFreeLock", "Impossibile liberare il record.");
            std::vector<LockEntry> entries = Parse(ReadAll(base + ".LCK"));
            const std::size_t before = entries.size();
            std::erase_if(entries, [&](const LockEntry& e) {
                if (e.MyID != m_myId) return false;
                if (removeAll && noSet) return true;
                if (!SameTextTrimmed(e.TbName, lockName)) return false;
                if (e.WorkSet != workSet) return false;
                return removeAll || e.Unk == unk;
            });
            removed = entries.size() != before;
            if (removed && !WriteTable(base + ".LCK", entries))
                vb::Raise(ErrRecordUnlock, "RecFreeLock", "Impossibile liberare il record.");
        }
        if (removeAll) {
            if (noSet) {
                m_autoincrLocks.clear();
                m_budgetLocks.clear();
            } else {
                for (auto* list : {&m_autoincrLocks, &m_budgetLocks}) {
                    for (PendingLock& l : *list)
                        if (l.WorkSet == workSet) l.Unk = 0;
                    if (std::none_of(list->begin(), list->end(),
                                     [](const PendingLock& l) { return l.Unk > 0; }))
                        list->clear();
                }
            }
        }
        mutex.Close();
    } catch (...) {
        ErrSaveCurrent("RecFreeLock");
        mutex.Close();
        ErrRaise();
    }
    return removed;
}

} // namespace kora
