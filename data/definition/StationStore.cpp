/*
 * Keeps what the stations of one database share, a lock table and a change journal, either in
 * files beside the database or in tables of its PostgreSQL schema. For picks the backend once, and
 * callers then work through the StationStore interface. Both backends follow the same order: take
 * the mutex, read the entries, write the whole table back, release; or take the semaphore, then
 * append to the journal or read it. An append gives the semaphore back itself, whatever its
 * result. The helpers at the top turn lock entries into little-endian bytes and back, and serve
 * the file backend.
 */
#include "data/definition/StationStore.h"

#include "common/Paths.h"
#include "common/RetryPauses.h"
#include "common/StringUtilities.h"
#include "common/TextUtilities.h"
#include "platform/dao/Database.h"
#include "platform/dao/ServerStation.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/Err.h"
#include "platform/vb/Error.h"
#include "platform/win/SharedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kora {

namespace {

// ---- The lock table's file layout: a 16-bit count, then the entries ------

void PutInt16(std::string& out, std::int16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// The length goes first as a 16-bit count of bytes, with no terminator, which is the form
// Reader::Text expects.
void PutText(std::string& out, const std::string& text) {
    PutInt16(out, static_cast<std::int16_t>(text.size()));
    out += text;
}

// A forward cursor over the lock file's bytes. It keeps a reference, not a copy, so the string
// must outlive it. A read that would pass the end returns false, and the caller stops there.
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
        // Low byte first, whatever the machine's own order: the bytes 2C 01 give 0x012C, which is
        // 300.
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
        // A negative length is refused before the cast to size_t, where it would turn into a huge
        // count.
        if (!Int16(n) || n < 0 || m_at + static_cast<std::size_t>(n) > m_bytes.size()) return false;
        s.assign(m_bytes, m_at, static_cast<std::size_t>(n));
        m_at += static_cast<std::size_t>(n);
        return true;
    }

private:
    const std::string& m_bytes;
    std::size_t m_at = 0;
};

// Reads what Serialise writes. An empty or missing file has no count and gives no entries. When
// the bytes end early, the entries completed so far are kept and the broken one is dropped,
// because an entry is added only after its last field was read.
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
        // The eight bytes of the double are stored lowest first, so they are gathered from the
        // last to the first; memcpy then moves the bit pattern without converting the number.
        for (int k = 7; k >= 0; --k)
            raw = (raw << 8) | b[k];
        std::memcpy(&e.LockTime, &raw, 8);
        if (!r.Text(e.MyID) || !r.Text(e.WorkSet)) break;
        entries.push_back(std::move(e));
    }
    return entries;
}

// The field order, Unk, TbName, LockTime, MyID, WorkSet, is the file format: it must change
// together with Parse, since nothing in the bytes names the fields.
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

// Read with the system's calls: the lock file is read under the mutex for
// every lock and unlock, and a stream's setup cost more than the reading.
std::string ReadAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the read before any data arrives; that is neither an error nor
        // the end of the file, so the read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// The runtime's number for why a lock file could not be written.
int LockFileError(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return 70;
    case ENOENT:
    case ENOTDIR:
        return 76;
    default:
        return 75;
    }
}

void PutInt32(std::string& out, std::int64_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Opened locked against everybody else, waiting up to 3 s as the program's
// shared-file opening does.
bool OpenLocked(win::SharedFile& file, const std::string& path, win::FileShare share) {
    // OpenAlways creates a file that is not there yet, so neither the mutex, the semaphore nor the
    // journal has to be prepared beforehand. Open returns 0 on success, and any other result is
    // tried again until the time is up.
    return RetryFor(3000, [&] {
        return file.Open(path, win::FileAccess::ReadWrite, share, win::FileCreation::OpenAlways) ==
               0;
    });
}

// The file backend. The mutex and the semaphore are files held open with a sharing mode that shuts
// others out; holding one means keeping m_mutex or m_semaphore open, and closing it is the
// release.
class FileStore final : public StationStore {
public:
    explicit FileStore(const dao::DatabasePtr& database)
        : StationStore(database.get()),
          m_base(database ? PathNoExt(database->Name()) : std::string()),
          m_folder(database ? std::filesystem::path(database->Name()).parent_path().string() + "/"
                            : std::string()) {}

    bool OnServer() const override { return false; }

    std::string ResetLocks() override {
        for (const char* ext : {".LK2", ".LCK"}) {
            // Cleared first, so that an old errno cannot choose the message if the stream fails
            // without setting one.
            errno = 0;
            std::ofstream lock(m_base + ext, std::ios::binary | std::ios::trunc);
            if (!lock) return vb::ErrorText(LockFileError(errno)) + " (" + m_base + ext + ")";
        }
        return {};
    }
    // The mutex is the .LK2 file while the entries are in .LCK, so WriteLocks can replace or
    // remove the .LCK file without touching the file that is held open.
    bool HoldLocks(bool denyRead) override {
        return OpenLocked(m_mutex, m_base + ".LK2",
                          denyRead ? win::FileShare::DenyReadWrite : win::FileShare::DenyWrite);
    }
    void ReleaseLocks() override { m_mutex.Close(); }
    std::vector<LockEntry> ReadLocks() override { return Parse(ReadAll(m_base + ".LCK")); }
    // Through a temporary file renamed over the old one, so that a failed
    // write never loses the other stations' entries; no entry: no file.
    // With no file there are no entries to lose: it is made in place.
    bool WriteLocks(const std::vector<LockEntry>& entries) override {
        const std::string path = m_base + ".LCK";
        std::error_code ec;
        if (entries.empty()) {
            // Removing a file that is not there sets no error code, so writing an empty table
            // twice succeeds both times.
            std::filesystem::remove(path, ec);
            return !ec;
        }
        const std::string bytes = Serialise(entries);
        // O_EXCL makes this succeed only when the file does not exist. EEXIST leads on to the
        // temporary file below; any other error means the table cannot be written.
        const int fresh = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fresh >= 0) {
            const bool whole =
                ::write(fresh, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            // The close stands first in the condition so that it runs even after a short write. A
            // file written only in part is removed, as Parse would take its first entries for the
            // whole table.
            if (::close(fresh) == 0 && whole) return true;
            std::filesystem::remove(path, ec);
            return false;
        }
        if (errno != EEXIST) return false;
        // The temporary file lies beside the target, so the rename stays within one file system
        // and replaces the old table in a single step.
        const std::string temp = path + ".tmp" + std::to_string(UniqueTick());
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) return false;
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Flushed before the check, because an error such as a full disk may show only when
            // the buffered bytes go out.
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

    bool HoldSemaphore() override {
        return OpenLocked(m_semaphore, SemaphoreName(), win::FileShare::DenyReadWrite);
    }
    void ReleaseSemaphore() override { m_semaphore.Close(); }
    std::string SemaphoreName() const override { return m_folder + "SEMAFORO1.DAT"; }
    std::string JournalName() const override { return m_base + ".R&V"; }

    // The journal is opened while the semaphore is still held, and only then is the semaphore
    // released: the next writer may pass the semaphore but waits at the journal until this append
    // is over. Busy also releases it, so the caller has nothing to give back.
    Append AppendJournal(const std::string& bytes) override {
        win::SharedFile journal;
        if (!OpenLocked(journal, JournalName(), win::FileShare::DenyReadWrite)) {
            ReleaseSemaphore();
            return Append::Busy;
        }
        ReleaseSemaphore();
        journal.SeekToEnd();
        const std::int64_t start = journal.Position();
        if (bytes.empty() || journal.Write(bytes.data(), bytes.size())) return Append::Done;
        // A reader meeting the skip word goes on past what was written.
        journal.SeekToEnd();
        std::string word;
        // If the append began at 100 and the file now ends at 130, the word written at 100 is 131,
        // one more than the end position.
        PutInt32(word, journal.Position() + 1);
        journal.Seek(start);
        journal.Write(word.data(), word.size());
        return Append::Failed;
    }
    // Taking the journal removes its file, and the next append creates it anew. The semaphore must
    // be held throughout, or a record appended between the read and the removal would be lost.
    std::string ReadJournal(bool take) override {
        std::string bytes = ReadAll(JournalName());
        if (take) {
            std::error_code ec;
            std::filesystem::remove(JournalName(), ec);
        }
        return bytes;
    }

private:
    std::string m_base;
    std::string m_folder;
    win::SharedFile m_mutex;
    win::SharedFile m_semaphore;
};

// ---- On the server: tables of the catalogue's schema -----------------------
// The mutex and the semaphore are advisory locks of the station's own
// session, keyed by the schema: a station that dies loses its connection
// and with it the locks it held, as a killed process closes its files.

constexpr const char* kLockKey = "hashtext(current_schema()), 1";
// The second number keeps the locks of one schema apart: 0 guards the making of the tables, 1 is
// the mutex and 2 the semaphore.
constexpr const char* kSemaphoreKey = "hashtext(current_schema()), 2";

// Decodes PostgreSQL's hex text form of a bytea: \x4142 gives the two bytes AB. Text without the
// \x prefix gives an empty string.
std::string FromHex(const char* raw, int length) {
    std::string out;
    if (length < 2 || raw[0] != '\\' || raw[1] != 'x') return out;
    // Setting bit 0x20 folds A to F onto a to f, so both cases decode alike: 'B' and 'b' give 11.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    out.reserve(static_cast<std::size_t>(length - 2) / 2);
    for (int i = 2; i + 1 < length; i += 2)
        out.push_back(static_cast<char>(digit(raw[i]) * 16 + digit(raw[i + 1])));
    return out;
}

// The server backend. Everything runs on the one session it owns, and the advisory locks belong to
// that session, so a lock must be released on the session that took it. The database must not be
// null here, which For has checked.
class ServerStore final : public StationStore {
public:
    ServerStore(const dao::DatabasePtr& database, std::unique_ptr<dao::pg::Session> session)
        : StationStore(database.get()), m_session(std::move(session)), m_schema(database->Name()) {
        // Two stations opening the catalogue for the first time at once:
        // one makes the tables, the other waits and finds them.
        m_session->Begin();
        try {
            // This lock belongs to the transaction, so the commit or the rollback ends it and no
            // unlock call is needed.
            m_session->Run("SELECT pg_advisory_xact_lock(hashtext(current_schema()), 0)");
            m_session->Exec(
                "CREATE TABLE IF NOT EXISTS kora_station_locks(seq bigint GENERATED ALWAYS AS "
                "IDENTITY PRIMARY KEY, unk integer NOT NULL, tbname text NOT NULL, locktime "
                "double precision NOT NULL, myid text NOT NULL, workset text NOT NULL);"
                "CREATE TABLE IF NOT EXISTS kora_station_journal(seq bigint GENERATED ALWAYS AS "
                "IDENTITY PRIMARY KEY, data bytea NOT NULL);"
                "CREATE TABLE IF NOT EXISTS kora_station_taken(name text PRIMARY KEY)");
            m_session->Commit();
        } catch (...) {
            // Rolled back and thrown on, so that no store exists whose tables could not be made.
            m_session->RollbackAll();
            throw;
        }
    }

    bool OnServer() const override { return true; }

    std::string ResetLocks() override {
        try {
            m_session->Run("DELETE FROM kora_station_locks");
            return {};
        } catch (const vb::Error& e) {
            return e.Description();
        }
    }
    // The argument has no effect: an advisory lock stops only those who ask for the same lock, so
    // there is no separate way to keep readers out.
    bool HoldLocks(bool) override { return Take(kLockKey); }
    void ReleaseLocks() override { Give(kLockKey); }
    std::vector<LockEntry> ReadLocks() override {
        std::vector<LockEntry> entries;
        // Ordered by seq because a table has no order of its own; WriteLocks inserts the entries
        // one after another, so they come back in the order they were given.
        const dao::pg::Rows rows = m_session->Run(
            "SELECT unk, tbname, locktime, myid, workset FROM kora_station_locks ORDER BY seq");
        for (int r = 0; r < rows.Count(); ++r)
            entries.push_back({static_cast<std::int32_t>(rows.Int(r, 0)), rows.Text(r, 1),
                               rows.Real(r, 2), rows.Text(r, 3), rows.Text(r, 4)});
        return entries;
    }
    // The delete and the inserts share one transaction, so other sessions see either the old table
    // or the new one, and an error brings the old rows back.
    bool WriteLocks(const std::vector<LockEntry>& entries) override {
        try {
            m_session->Begin();
            m_session->Run("DELETE FROM kora_station_locks");
            for (const LockEntry& e : entries)
                m_session->Run("INSERT INTO kora_station_locks(unk, tbname, locktime, myid, "
                               "workset) VALUES ($1, $2, $3, $4, $5)",
                               {vb::Variant(e.Unk), vb::Variant(e.TbName), vb::Variant(e.LockTime),
                                vb::Variant(e.MyID), vb::Variant(e.WorkSet)});
            m_session->Commit();
            return true;
        } catch (const vb::Error&) {
            vb::Err().Clear();
            try {
                m_session->RollbackAll();
            } catch (...) {
            }
            return false;
        }
    }

    bool HoldSemaphore() override { return Take(kSemaphoreKey); }
    void ReleaseSemaphore() override { Give(kSemaphoreKey); }
    std::string SemaphoreName() const override { return m_schema + ": SEMAFORO1"; }
    std::string JournalName() const override { return m_schema + ": R&V"; }

    // One insert stores the whole block as one row, so a failure leaves no partial record and no
    // skip word is needed. Busy is never returned here.
    Append AppendJournal(const std::string& bytes) override {
        try {
            if (!bytes.empty())
                m_session->Run("INSERT INTO kora_station_journal(data) VALUES ($1)",
                               {vb::Variant(vb::Bytes(bytes.begin(), bytes.end()))});
            ReleaseSemaphore();
            return Append::Done;
        } catch (const vb::Error&) {
            vb::Err().Clear();
            ReleaseSemaphore();
            return Append::Failed;
        }
    }
    std::string ReadJournal(bool take) override {
        const dao::pg::Rows rows =
            m_session->Run("SELECT seq, data FROM kora_station_journal ORDER BY seq");
        std::string bytes;
        for (int r = 0; r < rows.Count(); ++r)
            bytes += FromHex(rows.Raw(r, 1), rows.Length(r, 1));
        // Deletes only up to the last row that was read: after reading seq 4, 5 and 7, a row 8
        // added meanwhile stays for the next take.
        if (take && rows.Count() > 0)
            m_session->Run("DELETE FROM kora_station_journal WHERE seq <= $1",
                           {vb::Variant(rows.Int(rows.Count() - 1, 0))});
        return bytes;
    }

    bool TakeJournal(const std::string& name,
                     const std::function<void(const std::string&)>& stage) override {
        m_session->Begin();
        try {
            const dao::pg::Rows rows =
                m_session->Run("SELECT seq, data FROM kora_station_journal ORDER BY seq");
            if (rows.Count() == 0) {
                m_session->Rollback();
                return false;
            }
            std::string bytes;
            for (int r = 0; r < rows.Count(); ++r)
                bytes += FromHex(rows.Raw(r, 1), rows.Length(r, 1));
            // Staged before the rows are deleted: if stage throws, the rollback keeps the journal
            // as it was.
            stage(bytes);
            m_session->Run("DELETE FROM kora_station_journal WHERE seq <= $1",
                           {vb::Variant(rows.Int(rows.Count() - 1, 0))});
            // The name is committed together with the delete, so Taken can tell afterwards whether
            // the journal was really emptied for that save. A name already present is no error.
            m_session->Run(
                "INSERT INTO kora_station_taken(name) VALUES ($1) ON CONFLICT DO NOTHING",
                {vb::Variant(name)});
            m_session->Commit();
            return true;
        } catch (...) {
            try {
                m_session->RollbackAll();
            } catch (...) {
            }
            throw;
        }
    }
    bool Taken(const std::string& name, bool forget) override {
        const dao::pg::Rows rows =
            m_session->Run("SELECT 1 FROM kora_station_taken WHERE name = $1", {vb::Variant(name)});
        // Whether the name was there is settled by the query above, so forgetting it does not
        // change the answer.
        if (forget)
            m_session->Run("DELETE FROM kora_station_taken WHERE name = $1", {vb::Variant(name)});
        return rows.Count() > 0;
    }

private:
    // The try form answers at once with t or f instead of waiting, which leaves the 3 s limit to
    // RetryFor. PostgreSQL counts repeated locks within one session, so each successful Take needs
    // its own Give. A database error counts as not getting the lock.
    bool Take(const char* key) {
        try {
            return RetryFor(3000, [&] {
                const dao::pg::Rows rows =
                    m_session->Run(std::string("SELECT pg_try_advisory_lock(") + key + ")");
                return rows.Raw(0, 0)[0] == 't';
            });
        } catch (const vb::Error&) {
            vb::Err().Clear();
            return false;
        }
    }
    void Give(const char* key) {
        try {
            m_session->Run(std::string("SELECT pg_advisory_unlock(") + key + ")");
        } catch (const vb::Error&) {
            // A lost connection gave the lock back with it.
            vb::Err().Clear();
        }
    }

    std::unique_ptr<dao::pg::Session> m_session;
    std::string m_schema;
};

} // namespace

// A database without a station session, and also a null one, gets the file store; with null its
// base and folder are empty strings.
std::unique_ptr<StationStore> StationStore::For(const dao::DatabasePtr& database) {
    if (database)
        if (auto session = dao::pg::StationSession(*database))
            return std::make_unique<ServerStore>(database, std::move(session));
    return std::make_unique<FileStore>(database);
}

} // namespace kora
