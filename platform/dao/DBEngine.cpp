#include "platform/dao/DBEngine.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/LockFile.h"
#include "platform/dao/Schema.h"
#include "platform/dao/Workspace.h"
#include "platform/vb/Ansi.h"
#include "platform/win/FilePath.h"

namespace dao {

DBEngine& engine() {
    static DBEngine instance;
    return instance;
}

DBEngine::DBEngine() {
    m_workspaces.Items().push_back(std::make_shared<Workspace>("#Default Workspace#", m_defaultUser));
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
        m_workspaces.Items().push_back(std::make_shared<Workspace>("#Default Workspace#", m_defaultUser));
    }
    return m_workspaces(position);
}

WorkspacePtr DBEngine::CreateWorkspace(const std::string& name, const std::string& user, const std::string& password) {
    (void)password; // Jet's user accounts are not kept: every user has the same rights
    Workspaces(0);
    auto workspace = std::make_shared<Workspace>(name, user);
    if (!name.empty()) m_workspaces.Items().push_back(workspace);
    return workspace;
}

void DBEngine::Forget(const Workspace* workspace) {
    if (m_closing) return;
    std::erase_if(m_workspaces.Items(), [workspace](const WorkspacePtr& w) { return w.get() == workspace; });
}

DatabasePtr DBEngine::OpenDatabase(const std::string& path, bool exclusive, bool readOnly, const std::string& connect) {
    return Workspaces(0)->OpenDatabase(path, exclusive, readOnly, connect);
}

DatabasePtr DBEngine::CreateDatabase(const std::string& path, const std::string& locale, int options) {
    return Workspaces(0)->CreateDatabase(path, locale, options);
}

void DBEngine::CompactDatabase(const std::string& givenSource, const std::string& givenDestination,
                               const std::string& locale, int options) {
    (void)locale;
    (void)options;
    // Both files are found as Windows would find them; messages name them as program text.
    const std::string source = win::ResolvePathNoCase(givenSource);
    const std::string destination = win::ResolvePathNoCase(givenDestination);
    std::error_code ec;
    if (source.empty() || !std::filesystem::exists(source, ec)) Raise(3024, "DBEngine", win::ProgramPath(source));
    if (destination.empty()) Raise(3044, "DBEngine", givenDestination);
    if (std::filesystem::exists(destination, ec)) Raise(3204, "DBEngine", win::ProgramPath(destination));
    // Nobody may have the source open while it is copied.
    LockFile lock(source, true);
    Connection connection(source, false, false);
    auto st = connection.Prepare("VACUUM INTO ?");
    st.BindUtf8(1, Connection::PlainPath(destination));
    try {
        st.Run();
    } catch (...) {
        std::filesystem::remove(destination, ec);
        throw;
    }
}

void DBEngine::RepairDatabase(const std::string& givenPath) {
    const std::string path = win::ResolvePathNoCase(givenPath);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) Raise(3024, "DBEngine", win::ProgramPath(path));
    LockFile lock(path, true);
    bool healthy = false;
    {
        Connection connection(path, false, false);
        auto st = connection.Prepare("PRAGMA integrity_check");
        healthy = st.Step() && st.Text(0) == "ok";
        if (healthy) {
            Schema::EnsureSystemTables(connection);
            connection.Exec("REINDEX");
            return;
        }
    }
    // Copy what SQLite can still read into a fresh file, then put it in place.
    std::string rebuilt = path + ".repair";
    std::filesystem::remove(rebuilt, ec);
    {
        Connection connection(path, false, false);
        auto st = connection.Prepare("VACUUM INTO ?");
        st.BindUtf8(1, Connection::PlainPath(rebuilt));
        st.Run();
    }
    {
        Connection check(rebuilt, false, false);
        auto st = check.Prepare("PRAGMA integrity_check");
        if (!(st.Step() && st.Text(0) == "ok")) {
            std::filesystem::remove(rebuilt, ec);
            Raise(3343, "DBEngine", win::ProgramPath(path));
        }
    }
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    std::filesystem::rename(rebuilt, path, ec);
    if (ec) Raise(3044, "DBEngine", win::ProgramPath(path));
}

} // namespace dao
