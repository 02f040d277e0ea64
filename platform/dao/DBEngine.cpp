#include "platform/dao/DBEngine.h"

#include "platform/vb/Strings.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/dao/Connection.h"
#include "platform/dao/ConnectionPool.h"
#include "platform/dao/Database.h"
#include "platform/dao/LockFile.h"
#include "platform/dao/Salvage.h"
#include "platform/dao/Schema.h"
#include "platform/dao/Workspace.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/win/FilePath.h"

namespace dao {

DBEngine& engine() {
    static DBEngine instance;
    return instance;
}

DBEngine::DBEngine() {
    m_workspaces.Items().push_back(
        std::make_shared<Workspace>("#Default Workspace#", m_defaultUser));
}

DBEngine::~DBEngine() {
    m_closing = true;
    auto workspaces = m_workspaces.Items();
    for (auto& workspace : workspaces) {
        try {
            workspace->Close();
        } catch (...) {
        }
    }
    m_workspaces.Items().clear();
}

WorkspacePtr DBEngine::Workspaces(int position) {
    if (position == 0 && m_workspaces.Count() == 0) {
        m_workspaces.Items().push_back(
            std::make_shared<Workspace>("#Default Workspace#", m_defaultUser));
    }
    return m_workspaces(position);
}

WorkspacePtr DBEngine::CreateWorkspace(const std::string& name, const std::string& user,
                                       const std::string& password) {
    (void)password; // Jet's user accounts are not kept: every user has the same rights
    Workspaces(0);
    auto workspace = std::make_shared<Workspace>(name, user);
    if (!name.empty()) m_workspaces.Items().push_back(workspace);
    return workspace;
}

namespace {
std::string CatalogueKey(const std::string& path) {
    std::string key = vb::LCase(path);
    for (auto& c : key)
        if (c == '\\') c = '/';
    return key;
}
} // namespace

void DBEngine::SetServerCatalogue(const std::string& path, const std::string& connect) {
    if (connect.empty())
        m_serverCatalogues.erase(CatalogueKey(path));
    else
        m_serverCatalogues[CatalogueKey(path)] = connect;
}

std::string DBEngine::ServerCatalogue(const std::string& path) const {
    const auto found = m_serverCatalogues.find(CatalogueKey(path));
    return found == m_serverCatalogues.end() ? std::string() : found->second;
}

void DBEngine::Forget(const Workspace* workspace) {
    if (m_closing) return;
    std::erase_if(m_workspaces.Items(),
                  [workspace](const WorkspacePtr& w) { return w.get() == workspace; });
}

DatabasePtr DBEngine::OpenDatabase(const std::string& path, bool exclusive, bool readOnly,
                                   const std::string& connect) {
    return Workspaces(0)->OpenDatabase(path, exclusive, readOnly, connect);
}

DatabasePtr DBEngine::CreateDatabase(const std::string& path, const std::string& locale,
                                     int options) {
    return Workspaces(0)->CreateDatabase(path, locale, options);
}

namespace {

constexpr const char* kCompactSuffix = ".compact";

// Connections other opens of this process left to the file (inside a hold
// of the file) go before the file is copied or replaced.
void DropIdleConnections(const std::string& nativePath) {
    if (auto file = ConnectionPool::KeyOf(nativePath)) ConnectionPool::Instance().Drop(*file);
}

// The copy under way beside its destination: "~NAME.<pid>.compact", so that a
// later compaction to the same name knows a dead process's leftovers.
std::filesystem::path CompactWorkName(const std::filesystem::path& destination) {
    return destination.parent_path() / ("~" + destination.filename().string() + "." +
                                        std::to_string(::getpid()) + kCompactSuffix);
}

bool SameLeaf(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Removes the copies compactions to a destination in folder left when
// killed: to the destination named leaf, or to any ("").
void RemoveStaleWork(const std::filesystem::path& folder, const std::string& leaf) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        // SQLite's journal of the copy goes with it.
        if (name.ends_with("-journal")) name.resize(name.size() - std::strlen("-journal"));
        if (name.size() <= leaf.size() + 2 + std::strlen(kCompactSuffix) || name[0] != '~' ||
            !name.ends_with(kCompactSuffix))
            continue;
        const std::string base = name.substr(1, name.size() - 1 - std::strlen(kCompactSuffix));
        const std::size_t dot = base.rfind('.');
        if (dot == std::string::npos ||
            (!leaf.empty() && (dot != leaf.size() || !SameLeaf(base.substr(0, dot), leaf))))
            continue;
        const std::string digits = base.substr(dot + 1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        const bool alive = pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!alive) std::filesystem::remove(entry.path(), ec);
    }
}

// Puts the whole copy in place in one step, never over a file that appeared meanwhile.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails the same way on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

int CompactProgress(void* hook) {
    (*static_cast<std::function<void()>*>(hook))();
    return 0;
}

} // namespace

void DBEngine::CompactDatabase(const std::string& givenSource, const std::string& givenDestination,
                               const std::string& locale, int options) {
    (void)locale;
    (void)options;
    // Both files are found as Windows would find them; messages name them as program text.
    const std::string source = win::ResolvePathNoCase(givenSource);
    const std::string destination = win::ResolvePathNoCase(givenDestination);
    std::error_code ec;
    if (source.empty() || !std::filesystem::exists(source, ec))
        Raise(3024, "DBEngine", win::ProgramPath(source));
    if (destination.empty()) Raise(3044, "DBEngine", givenDestination);
    if (std::filesystem::exists(destination, ec))
        Raise(3204, "DBEngine", win::ProgramPath(destination));
    // Nobody may have the source open while it is copied.
    LockFile lock(source, true);
    DropIdleConnections(source);
    Connection connection(source, false, false);
    // The copy grows under a name of its own in the destination's folder and
    // takes the destination's name only when whole: a compaction cut short
    // leaves no file under that name.
    RemoveStaleWork(std::filesystem::path(destination).parent_path(),
                    std::filesystem::path(destination).filename().string());
    const std::filesystem::path work = CompactWorkName(destination);
    std::filesystem::remove(work, ec);
    std::filesystem::remove(work.string() + "-journal", ec);
    if (m_compactProgress)
        sqlite3_progress_handler(connection.Handle(), 64, CompactProgress, &m_compactProgress);
    auto st = connection.Prepare("VACUUM INTO ?");
    st.BindUtf8(1, Connection::PlainPath(work.string()));
    try {
        st.Run();
    } catch (...) {
        std::filesystem::remove(work, ec);
        std::filesystem::remove(work.string() + "-journal", ec);
        throw;
    }
    if (!RenameNoReplace(work, destination)) {
        const bool taken = errno == EEXIST;
        std::filesystem::remove(work, ec);
        Raise(taken ? 3204 : 3044, "DBEngine", win::ProgramPath(destination));
    }
}

void DBEngine::RemoveStaleCompactions(const std::string& folder) {
    RemoveStaleWork(win::ResolvePathNoCase(folder), {});
}

void DBEngine::CompactInPlace(const std::string& givenPath) {
    const std::string path = win::ResolvePathNoCase(givenPath);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        Raise(3024, "DBEngine", win::ProgramPath(path));
    LockFile lock(path, true);
    DropIdleConnections(path);
    // The copy grows beside the database under a name that tells the next
    // compaction whose it was, should this process be killed.
    RemoveStaleWork(std::filesystem::path(path).parent_path(),
                    std::filesystem::path(path).filename().string());
    const std::filesystem::path work = CompactWorkName(path);
    auto dropWork = [&] {
        std::filesystem::remove(work, ec);
        std::filesystem::remove(work.string() + "-journal", ec);
    };
    dropWork();
    try {
        Connection connection(path, false, false);
        if (m_compactProgress)
            sqlite3_progress_handler(connection.Handle(), 64, CompactProgress, &m_compactProgress);
        auto st = connection.Prepare("VACUUM INTO ?");
        st.BindUtf8(1, Connection::PlainPath(work.string()));
        st.Run();
    } catch (...) {
        dropWork();
        throw;
    }
    // Other stations keep their access: the copy takes the file's rights.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::chmod(work.c_str(), old.st_mode & 07777);
        (void)::chown(work.c_str(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (::rename(work.c_str(), path.c_str()) != 0) {
        dropWork();
        Raise(3044, "DBEngine", win::ProgramPath(path));
    }
    // What was left of the old file's write-ahead log belongs to it, never
    // to the copy that replaced it.
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
}

std::vector<RepairLoss> DBEngine::RepairDatabase(const std::string& givenPath) {
    const std::string path = win::ResolvePathNoCase(givenPath);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        Raise(3024, "DBEngine", win::ProgramPath(path));
    LockFile lock(path, true);
    DropIdleConnections(path);
    {
        Connection connection(path, false, false);
        bool healthy = false;
        try {
            auto st = connection.Prepare("PRAGMA integrity_check");
            healthy = st.Step() && st.Text(0) == "ok";
        } catch (const dao::Error&) {
        }
        if (healthy) {
            Schema::EnsureSystemTables(connection);
            connection.Exec("REINDEX");
            return {};
        }
    }
    // Every row SQLite can still read goes into a fresh file, which takes the
    // database's name only once whole; a half-made copy never stays.
    const std::string rebuilt = path + ".repair";
    auto dropRebuilt = [&] {
        for (const char* tail : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(rebuilt + tail, ec);
    };
    dropRebuilt();
    std::vector<RepairLoss> losses;
    try {
        Connection damaged(path, false, false);
        sqlite3* fresh = nullptr;
        const int rc = sqlite3_open_v2(Connection::PlainPath(rebuilt).c_str(), &fresh,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> guard(fresh, sqlite3_close_v2);
        if (rc != SQLITE_OK) Raise(3044, "DBEngine", win::ProgramPath(path));
        sql::RegisterJet(fresh);
        losses = SalvageRows(damaged.Handle(), fresh);
        sqlite3_stmt* check = nullptr;
        bool whole =
            sqlite3_prepare_v2(fresh, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW &&
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
        if (!whole) Raise(3343, "DBEngine", win::ProgramPath(path));
    } catch (...) {
        dropRebuilt();
        throw;
    }
    // The copy is synced before it takes the name.
    if (const int fd = ::open(rebuilt.c_str(), O_RDONLY); fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::chmod(rebuilt.c_str(), old.st_mode & 07777);
        (void)::chown(rebuilt.c_str(), static_cast<uid_t>(-1), old.st_gid);
    }
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    if (::rename(rebuilt.c_str(), path.c_str()) != 0) {
        dropRebuilt();
        Raise(3044, "DBEngine", win::ProgramPath(path));
    }
    return losses;
}

} // namespace dao
