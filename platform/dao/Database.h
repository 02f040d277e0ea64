#pragma once
// An open database of one workspace: its own SQLite connection, the lock
// file, the DAO description of its tables and queries, and the recordsets
// opened on it. A database with an installable-driver connect text ("dBASE
// III;", "Text;", ...) is loaded into a private in-memory SQLite database and
// written back table by table when it changed.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dao/ConnectionPool.h"
#include "platform/dao/DaoTypes.h"
#include "platform/dao/Property.h"
#include "platform/dao/QueryDef.h"
#include "platform/dao/Schema.h"
#include "platform/dao/TableDef.h"
#include "platform/dao/sql/JetSql.h"

namespace dao::drivers {
class ExternalSource;
}

namespace dao {

class Connection;
class LockFile;

// A database path as the program stores it (backslashes, a drive letter,
// any letter case) turned into the file's path here, still program text
// (1252): "/" separators, every folder and the file as found on disk.
std::string ResolveDatabasePath(const std::string& path);

class Database : public std::enable_shared_from_this<Database>, public sql::Catalog {
public:
    ~Database() override;

    const std::string& Name() const { return m_name; }
    std::string Version() const { return "3.0"; }
    const std::string& Connect() const { return m_connect; }
    bool Updatable() const { return !m_readOnly; }
    bool Exclusive() const { return m_exclusive; }
    std::vector<RecordsetPtr> Recordsets() const;
    DefinitionCollection<TableDef>& TableDefs() { return m_tableDefs; }
    TableDefPtr TableDefs(std::string_view name) { return m_tableDefs(name); }
    TableDefPtr TableDefs(int position) { return m_tableDefs(position); }
    DefinitionCollection<QueryDef>& QueryDefs() { return m_queryDefs; }
    QueryDefPtr QueryDefs(std::string_view name) { return m_queryDefs(name); }
    QueryDefPtr QueryDefs(int position) { return m_queryDefs(position); }
    dao::Properties& Properties() { return m_properties; }
    PropertyPtr Properties(std::string_view name) { return m_properties(name); }

    // Type 0: a table set for a local table, else a dynaset.
    RecordsetPtr OpenRecordset(std::string_view source, int type = 0, int options = 0,
                               int lockEdits = 0);
    void Execute(std::string_view sql, int options = 0);
    long RecordsAffected() const { return m_recordsAffected; }
    TableDefPtr CreateTableDef(const std::string& name = {}, std::int32_t attributes = 0,
                               const std::string& sourceTable = {},
                               const std::string& connect = {});
    QueryDefPtr CreateQueryDef(const std::string& name = {}, const std::string& sql = {});
    PropertyPtr CreateProperty(const std::string& name = {}, int type = dbText,
                               const vb::Variant& value = vb::Variant());
    void Close();
    // Rolls back what is pending on the connection; a connection whose
    // definitions may have changed with it is not handed to another open.
    void RollbackAll();
    bool IsOpen() const { return m_connection != nullptr; }
    // A catalogue on a PostgreSQL server (its tables are the server's).
    bool OnServer() const;
    // A server catalogue whose creation failed: drops the schema the
    // creation made, before the database is closed.
    void DropCreatedCatalogue();

    // sql::Catalog
    std::uint64_t Generation() const override;
    bool IsTable(std::string_view name) const override;
    std::optional<std::string> QuerySql(std::string_view name) const override;
    std::vector<std::string> TableColumns(std::string_view table) const override;
    int ColumnType(std::string_view table, std::string_view column) const override;

    // For the layer's own objects.
    Connection& Conn() const;
    std::shared_ptr<Connection> ConnPtr() const { return m_connection; }
    Schema& Definitions();
    // A private in-memory connection holding the values of snapshots.
    std::shared_ptr<Connection> Scratch();
    void CheckWritable() const;
    void CheckOpen() const;
    WorkspacePtr OwnerWorkspace() const { return m_workspace.lock(); }
    void Register(const RecordsetPtr& recordset);
    // Runs a translated statement with its parameter values and attachments.
    long RunAction(const sql::Translation& translation, const std::vector<vb::Variant>& values,
                   int options);
    // An external database's changed tables go back to their files at the
    // outermost commit and at close, not after every write.
    void MarkChanged(const std::string& table);
    void SaveExternal();
    bool External() const { return m_external != nullptr; }

    static DatabasePtr Open(const WorkspacePtr& workspace, const std::string& path, bool exclusive,
                            bool readOnly, const std::string& connect);
    static DatabasePtr Create(const WorkspacePtr& workspace, const std::string& path,
                              const std::string& locale, int options);

private:
    Database() = default;
    void Init();
    void LoadExternal();
    void CreateSelectInto(const sql::Translation& translation,
                          const std::vector<vb::Variant>& values);
    std::vector<PropertyPtr> BuiltInProperties();

    std::string m_name;
    std::string m_connect;
    bool m_readOnly = false;
    bool m_exclusive = false;
    std::weak_ptr<Workspace> m_workspace;
    std::unique_ptr<LockFile> m_lock;
    std::shared_ptr<Connection> m_connection;
    // A file database: the file its connection may go back to the pool of.
    std::optional<FileKey> m_file;
    bool m_reusable = false;
    std::shared_ptr<Connection> m_scratch;
    Schema m_schema;
    std::unique_ptr<drivers::ExternalSource> m_external;
    std::set<std::string> m_changedTables;
    std::vector<std::weak_ptr<Recordset>> m_recordsets;
    DefinitionCollection<TableDef> m_tableDefs{"TableDefs"};
    DefinitionCollection<QueryDef> m_queryDefs{"QueryDefs"};
    dao::Properties m_properties;
    long m_recordsAffected = 0;
};

} // namespace dao
