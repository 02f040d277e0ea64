#pragma once
// The file connections of closed databases, with the definitions they had
// read, kept while another database of this process still has the file open:
// the record layer opens the file again in a workspace of its own for every
// form, and a form that takes one of these skips opening the file and
// reading its definitions. The last close of the file in this process closes
// them, so the file is then as free as before (its log checkpointed and
// gone, nothing held open).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/dao/Schema.h"

namespace dao {

class Connection;

// One file as the file system knows it: a file deleted and made again under
// the same name is another file.
struct FileKey {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string path; // the file-system path it was opened under

    bool SameFile(const FileKey& other) const {
        return device == other.device && inode == other.inode;
    }
};

struct IdleConnection {
    std::shared_ptr<Connection> connection;
    Schema definitions;
};

class ConnectionPool {
public:
    static ConnectionPool& Instance();

    // The file at this file-system path, or nothing when it cannot be read.
    static std::optional<FileKey> KeyOf(const std::string& nativePath);

    // Every open of a file in this process counts, whatever its kind.
    void Join(const FileKey& file);
    // The last one closes the file's idle connections.
    void Leave(const FileKey& file);

    // An idle writable, shared connection to the file under the same path,
    // its definitions read again when another connection committed since.
    std::optional<IdleConnection> Take(const FileKey& file);
    // Keeps a connection that nothing else holds and that is back to a
    // window's settings; one that is not (a transaction, attached files,
    // temporary objects) is closed instead.
    void Park(const FileKey& file, IdleConnection idle);
    // Closes the file's idle connections (an exclusive open, a compaction,
    // a repair).
    void Drop(const FileKey& file);

    std::size_t IdleCount(const FileKey& file) const;
    static constexpr std::size_t kIdlePerFile = 4;

private:
    ConnectionPool() = default;
    struct Entry;
    struct User;
    struct State;
    std::unique_ptr<State> m_state;
    State& Data() const;
};

} // namespace dao
