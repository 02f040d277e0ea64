#include "platform/dao/ConnectionPool.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include "platform/dao/Connection.h"
#include "platform/dao/sql/DaoError.h"

namespace dao {

struct ConnectionPool::Entry {
    FileKey file;
    pid_t pid = 0;
    IdleConnection idle;
};

struct ConnectionPool::User {
    FileKey file;
    pid_t pid = 0;
    int opens = 0;
};

struct ConnectionPool::State {
    mutable std::mutex mutex;
    std::vector<Entry> idle; // oldest first
    std::vector<User> users;
};

namespace {

// A child made by fork inherits the parent's connections, not the right to
// use them: SQLite's locks belong to the process that took them.
bool Mine(pid_t pid) {
    return pid == ::getpid();
}

// Nothing of the former user is left on the connection that a window could
// meet: no transaction, no statement still held, no attached file, no
// temporary table or trigger.
bool Clean(Connection& connection) {
    if (!connection.Quiet() || connection.Server() || connection.ReadOnly()) return false;
    auto st = connection.Prepare(
        "SELECT (SELECT count(*) FROM temp.sqlite_master), (SELECT count(*) FROM "
        "pragma_database_list)");
    return st.Step() && st.Int(0) == 0 && st.Int(1) <= 2;
}

} // namespace

ConnectionPool& ConnectionPool::Instance() {
    // Never destroyed: databases still open at the end of the program close
    // after every static object, and reach the pool as they close.
    static ConnectionPool* pool = [] {
        auto* made = new ConnectionPool();
        made->m_state = std::make_unique<State>();
        return made;
    }();
    return *pool;
}

ConnectionPool::State& ConnectionPool::Data() const {
    return *m_state;
}

std::optional<FileKey> ConnectionPool::KeyOf(const std::string& nativePath) {
    struct stat found {};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &found) != 0) return std::nullopt;
    return FileKey{static_cast<std::uint64_t>(found.st_dev),
                   static_cast<std::uint64_t>(found.st_ino), nativePath};
}

void ConnectionPool::Join(const FileKey& file) {
    State& state = Data();
    std::lock_guard lock(state.mutex);
    for (User& user : state.users)
        if (Mine(user.pid) && user.file.SameFile(file)) {
            ++user.opens;
            return;
        }
    state.users.push_back(User{file, ::getpid(), 1});
}

void ConnectionPool::Leave(const FileKey& file) {
    State& state = Data();
    bool last = false;
    {
        std::lock_guard lock(state.mutex);
        for (auto it = state.users.begin(); it != state.users.end(); ++it)
            if (Mine(it->pid) && it->file.SameFile(file)) {
                if (--it->opens <= 0) {
                    state.users.erase(it);
                    last = true;
                }
                break;
            }
    }
    if (last) Drop(file);
}

std::optional<IdleConnection> ConnectionPool::Take(const FileKey& file) {
    State& state = Data();
    Entry entry;
    {
        std::lock_guard lock(state.mutex);
        // The most recently parked first: its statements are the warmest.
        std::size_t found = state.idle.size();
        for (std::size_t i = state.idle.size(); i-- > 0 && found == state.idle.size();) {
            const Entry& candidate = state.idle[i];
            if (Mine(candidate.pid) && candidate.file.SameFile(file) &&
                candidate.file.path == file.path)
                found = i;
        }
        if (found == state.idle.size()) return std::nullopt;
        entry = std::move(state.idle[found]);
        state.idle.erase(state.idle.begin() + static_cast<std::ptrdiff_t>(found));
    }
    try {
        Connection& connection = *entry.idle.connection;
        // Another connection's commit since they were read may have changed
        // the definitions, even those that live only in the description
        // tables: they are read again as a fresh open would.
        if (!entry.idle.definitions.Current(connection)) {
            try {
                Schema::EnsureSystemTables(connection);
            } catch (const dao::Error& error) {
                if (!IsBusyError(error.Number())) throw;
            }
            entry.idle.definitions.Load(connection);
        }
        return std::move(entry.idle);
    } catch (const vb::Error&) {
        // A file that no longer reads as it did gets a fresh open, which
        // reports what is wrong with it.
        return std::nullopt;
    }
}

void ConnectionPool::Park(const FileKey& file, IdleConnection idle) {
    if (!idle.connection || idle.connection.use_count() != 1) return;
    Entry entry;
    try {
        Connection& connection = *idle.connection;
        if (!Clean(connection)) return;
        // A job's commits do not wait for the disk; a window's must.
        connection.CommitWithoutSync(false);
        // Its page cache goes, as at a close: only the definitions and the
        // prepared statements are worth keeping.
        sqlite3_db_release_memory(connection.Handle());
    } catch (const vb::Error&) {
        return;
    }
    entry.file = file;
    entry.pid = ::getpid();
    entry.idle = std::move(idle);
    State& state = Data();
    Entry surplus;
    {
        std::lock_guard lock(state.mutex);
        bool used = false;
        for (const User& user : state.users)
            used = used || (Mine(user.pid) && user.file.SameFile(file));
        // No open of the file counts any more: it is closed as before (the
        // last one's Leave that follows closes it otherwise).
        if (!used) return;
        std::size_t count = 0;
        auto oldest = state.idle.end();
        for (auto it = state.idle.begin(); it != state.idle.end(); ++it)
            if (Mine(it->pid) && it->file.SameFile(file)) {
                if (oldest == state.idle.end()) oldest = it;
                ++count;
            }
        if (count >= kIdlePerFile) {
            surplus = std::move(*oldest);
            state.idle.erase(oldest);
        }
        state.idle.push_back(std::move(entry));
    }
}

void ConnectionPool::Drop(const FileKey& file) {
    State& state = Data();
    std::vector<Entry> closing;
    {
        std::lock_guard lock(state.mutex);
        for (auto it = state.idle.begin(); it != state.idle.end();) {
            if (Mine(it->pid) && it->file.SameFile(file)) {
                closing.push_back(std::move(*it));
                it = state.idle.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The connections close here, outside the lock.
}

std::size_t ConnectionPool::IdleCount(const FileKey& file) const {
    State& state = Data();
    std::lock_guard lock(state.mutex);
    std::size_t count = 0;
    for (const Entry& entry : state.idle)
        count += Mine(entry.pid) && entry.file.SameFile(file) ? 1 : 0;
    return count;
}

} // namespace dao
