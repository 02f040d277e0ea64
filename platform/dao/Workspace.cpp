/*
 * Keeps the transactions of one session in step across all the databases open in it. Begin, commit
 * and rollback are passed to each database's connection, while m_depth counts the open levels; a
 * database opened or created midway is begun once per level, so that later commits and rollbacks
 * match. Close rolls back, closes the databases and takes the workspace off the engine, after
 * which opening or beginning raises 3420.
 */
#include "platform/dao/Workspace.h"

#include "platform/dao/Connection.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/Database.h"

namespace dao {

Workspace::Workspace(std::string name, std::string user)
    : m_name(std::move(name)), m_user(std::move(user)) {}

Workspace::~Workspace() {
    // An exception must not leave a destructor. After an explicit Close this call returns at once.
    try {
        Close();
    } catch (...) {
    }
}

DatabasePtr Workspace::OpenDatabase(const std::string& path, bool exclusive, bool readOnly,
                                    const std::string& connect) {
    if (!m_open) Raise(3420, "Workspace", m_name);
    auto database = Database::Open(shared_from_this(), path, exclusive, readOnly, connect);
    // A database opened inside a transaction joins it at the current depth.
    for (int level = 0; level < m_depth; ++level)
        database->Conn().Begin();
    m_databases.Items().push_back(database);
    return database;
}

DatabasePtr Workspace::CreateDatabase(const std::string& path, const std::string& locale,
                                      int options) {
    if (!m_open) Raise(3420, "Workspace", m_name);
    auto database = Database::Create(shared_from_this(), path, locale, options);
    for (int level = 0; level < m_depth; ++level)
        database->Conn().Begin();
    m_databases.Items().push_back(database);
    return database;
}

void Workspace::BeginTrans() {
    if (!m_open) Raise(3420, "Workspace", m_name);
    if (m_depth >= kMaxDepth) Raise(3003, "Workspace");
    std::vector<Database*> begun;
    try {
        for (auto& database : m_databases) {
            database->Conn().Begin();
            begun.push_back(database.get());
        }
    } catch (...) {
        // If one database fails to begin, those already begun go back a level, so that none is
        // deeper than m_depth.
        for (auto* database : begun)
            database->Conn().Rollback();
        throw;
    }
    ++m_depth;
}

void Workspace::CommitTrans() {
    if (m_depth == 0) Raise(3034, "Workspace");
    // SQLite refuses a commit only when the file is busy: the transaction
    // then stays open, and the caller may retry or roll back.
    for (auto& database : m_databases)
        database->Conn().Commit();
    --m_depth;
    // Inner commits only close a level; external data is saved once the outermost one is through.
    if (m_depth == 0)
        for (auto& database : m_databases)
            database->SaveExternal();
}

void Workspace::Rollback() {
    if (m_depth == 0) Raise(3034, "Workspace");
    for (auto& database : m_databases) {
        // The rollback must come first, because Load rereads the definitions through the same
        // connection. The collections are then invalidated so as not to show the undone ones.
        database->Conn().Rollback();
        // Definitions changed inside the transaction went with it.
        database->Definitions().Load(database->Conn());
        database->TableDefs().Invalidate();
        database->QueryDefs().Invalidate();
    }
    --m_depth;
}

void Workspace::Close() {
    if (!m_open) return;
    // Jet rolls back what is pending when a workspace closes.
    for (auto& database : m_databases)
        database->RollbackAll();
    m_depth = 0;
    // The loop runs over a copy, which keeps the databases alive and stays valid if closing one
    // calls Forget and removes it from m_databases.
    auto databases = m_databases.Items();
    for (auto& database : databases)
        database->Close();
    m_databases.Items().clear();
    m_open = false;
    engine().Forget(this);
}

void Workspace::Forget(const Database* database) {
    auto& items = m_databases.Items();
    std::erase_if(items, [database](const DatabasePtr& d) { return d.get() == database; });
}

} // namespace dao
