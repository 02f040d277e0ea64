#pragma once
// The engine: one per process, with its workspaces (item 0 the default one),
// and the file operations on whole databases.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Salvage.h"

namespace dao {

class DBEngine {
public:
    DBEngine();
    ~DBEngine();

    Collection<Workspace>& Workspaces() { return m_workspaces; }
    WorkspacePtr Workspaces(int position);
    WorkspacePtr Workspaces(std::string_view name) { return m_workspaces(name); }
    WorkspacePtr CreateWorkspace(const std::string& name, const std::string& user,
                                 const std::string& password);
    void Idle(int flags = 0) { (void)flags; }
    const std::string& IniPath() const { return m_iniPath; }
    void SetIniPath(const std::string& path) { m_iniPath = path; }
    std::string Version() const { return "3.0"; }
    const std::string& DefaultUser() const { return m_defaultUser; }
    void SetDefaultUser(const std::string& user) { m_defaultUser = user; }

    // Writes a compacted copy of a closed database to a new file; the file
    // appears under its name only once whole.
    void CompactDatabase(const std::string& source, const std::string& destination,
                         const std::string& locale = {}, int options = 0);
    // Compacts a closed database into its own file: the database is held
    // exclusively from the first read to the moment the compacted copy has
    // taken its name (with the old file's permissions) and the old file's
    // WAL files are gone, so no station opens it half-way.
    void CompactInPlace(const std::string& path);
    // Removes what compactions of processes no longer running left in a
    // folder, whatever their destination (a temporary folder's names change).
    void RemoveStaleCompactions(const std::string& folder);
    // Checks a closed database and, when SQLite finds damage, rebuilds it
    // from every row still readable; gives the tables that lost rows.
    std::vector<RepairLoss> RepairDatabase(const std::string& path);

    DatabasePtr OpenDatabase(const std::string& path, bool exclusive = false, bool readOnly = false,
                             const std::string& connect = {});
    DatabasePtr CreateDatabase(const std::string& path, const std::string& locale = dbLangGeneral,
                               int options = 0);

    // Test seam: called now and then while CompactDatabase copies.
    void SetCompactProgress(std::function<void()> hook) { m_compactProgress = std::move(hook); }

    // Test seam: file databases made or opened from now on live on the
    // server of this connect text instead, a schema for each path ("" ends it).
    void SetFileServer(std::string connect) { m_fileServer = std::move(connect); }
    const std::string& FileServer() const { return m_fileServer; }
    // The server catalogue a file path stands for ("" when on a file).
    std::string FileServerConnect(const std::string& path) const;

    // A catalogue whose path stays in the installation's folder (its INI and
    // side files beside it) while its tables are on the server of this
    // connect text: every open of the path in this process reaches the
    // server ("" forgets it). Paths compare as the program stores them.
    void SetServerCatalogue(const std::string& path, const std::string& connect);
    std::string ServerCatalogue(const std::string& path) const;

    // Forgets a closed workspace.
    void Forget(const Workspace* workspace);

private:
    Collection<Workspace> m_workspaces{"Workspaces"};
    std::string m_iniPath;
    std::string m_defaultUser = "admin";
    bool m_closing = false;
    std::function<void()> m_compactProgress;
    std::string m_fileServer;
    std::map<std::string, std::string> m_serverCatalogues;
};

// The process's engine.
DBEngine& engine();

} // namespace dao
