#pragma once
// A workspace: a user session with its own transactions. Every database it
// opens gets a connection of its own, so two workspaces on one file commit
// and roll back independently.

#include <memory>
#include <string>
#include <vector>

#include "platform/dao/DaoTypes.h"

namespace dao {

class Workspace : public std::enable_shared_from_this<Workspace> {
public:
    Workspace(std::string name, std::string user);
    ~Workspace();

    const std::string& Name() const { return m_name; }
    const std::string& UserName() const { return m_user; }
    Collection<Database>& Databases() { return m_databases; }
    DatabasePtr Databases(int position) { return m_databases(position); }
    DatabasePtr Databases(std::string_view name) { return m_databases(name); }

    DatabasePtr OpenDatabase(const std::string& path, bool exclusive = false, bool readOnly = false,
                             const std::string& connect = {});
    DatabasePtr CreateDatabase(const std::string& path, const std::string& locale = dbLangGeneral,
                               int options = 0);
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransactionDepth() const { return m_depth; }
    void Close();
    bool IsOpen() const { return m_open; }

    // Jet nests transactions up to this depth.
    static constexpr int kMaxDepth = 5;

private:
    friend class Database;
    void Forget(const Database* database);

    std::string m_name;
    std::string m_user;
    Collection<Database> m_databases{"Databases"};
    int m_depth = 0;
    bool m_open = true;
};

} // namespace dao
