#pragma once
// Where the stations of one database keep what they share outside its
// tables: the lock table of record locks and counter and budget
// reservations, with its mutex, and the change journal, with its
// semaphore. A file database keeps them in files beside it (".LCK",
// ".LK2", ".R&V", SEMAFORO1.DAT); a catalogue on a server keeps them in
// tables of its schema, the mutex and the semaphore being the server's
// advisory locks, so stations on several computers need no shared folder.
// The rules that read and change them are the record layer's, the same for
// both.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/DaoTypes.h"

namespace kora {

struct LockEntry {
    std::int32_t Unk = 0;
    std::string TbName;
    double LockTime = 0;
    std::string MyID;
    std::string WorkSet;
};

class StationStore {
public:
    // The store of this database: files beside it, or its server's schema.
    static std::unique_ptr<StationStore> For(const dao::DatabasePtr& database);
    virtual ~StationStore() = default;

    virtual bool OnServer() const = 0;
    const dao::Database* Of() const { return m_database; }

    // Empties the lock table (nobody may hold a lock); the cause when it
    // cannot, empty when done.
    virtual std::string ResetLocks() = 0;
    // The lock table's mutex, held against every other station: tried for
    // 3 s; `denyRead` keeps out even readers (a file's sharing mode).
    virtual bool HoldLocks(bool denyRead = false) = 0;
    // Gives the mutex back; what was written stands.
    virtual void ReleaseLocks() = 0;
    // Under the mutex: the entries in their order; the whole table rewritten
    // (false when it could not be: the old entries stand).
    virtual std::vector<LockEntry> ReadLocks() = 0;
    virtual bool WriteLocks(const std::vector<LockEntry>& entries) = 0;

    // The journal's semaphore, held against every other writer and against
    // the job that copies the journal: tried for 3 s.
    virtual bool HoldSemaphore() = 0;
    virtual void ReleaseSemaphore() = 0;
    // Names for messages: the semaphore and the journal.
    virtual std::string SemaphoreName() const = 0;
    virtual std::string JournalName() const = 0;
    enum class Append { Done, Busy, Failed };
    // Appends whole records (or a committed block) to the journal, the
    // semaphore held only until the journal is reached. A file's append
    // that fails half way leaves a skip word past the end, as its readers
    // expect; the server's is all or nothing.
    virtual Append AppendJournal(const std::string& bytes) = 0;
    // The whole journal as its file holds it, emptied when `take`: the
    // caller holds the semaphore.
    virtual std::string ReadJournal(bool take) = 0;
    // A journal kept in tables, taken for a save in one transaction: the
    // whole of it handed to `stage`, which keeps it whole or throws, then
    // emptied with the take recorded under `name`. False when it was empty
    // (and for a file's journal, which the save renames). The caller holds
    // the semaphore.
    virtual bool TakeJournal(const std::string& name,
                             const std::function<void(const std::string& bytes)>& stage) {
        (void)name;
        (void)stage;
        return false;
    }
    // Whether a take recorded under `name` was committed; forgotten when
    // `forget`.
    virtual bool Taken(const std::string& name, bool forget) {
        (void)name;
        (void)forget;
        return false;
    }

protected:
    explicit StationStore(const dao::Database* database) : m_database(database) {}

private:
    const dao::Database* m_database;
};

} // namespace kora
