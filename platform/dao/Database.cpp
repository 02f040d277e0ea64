/*
 * Opens, creates, queries and closes one database, which is a SQLite file, a catalogue on a
 * server, or an external source copied into an in-memory SQLite database. Open picks the kind,
 * makes the connection, loads the definitions and lets Init wire up the collections; an open
 * connection is what marks the database as open. OpenRecordset and Execute refresh the
 * definitions, look names up in them, and have SQL translated before it runs. RunAction notes the
 * table it changed, and SaveExternal carries such tables back to an external source. Close undoes
 * open transactions, then gives up connection, lock and workspace entry in a fixed order.
 */
#include "platform/dao/Database.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/dao/Connection.h"
#include "platform/dao/DBEngine.h"
#include "platform/dao/LockFile.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/ServerConnect.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/Workspace.h"
#include "platform/dao/drivers/ExternalSource.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"
#include "platform/win/FilePath.h"

namespace dao {

namespace {

// Jet's number for its general sort order, which the text collation follows.
constexpr int kSortGeneral = 1033;

// Tells a bare name from SQL text by the absence of blanks, line ends, "(" and ";". "Orders"
// passes, "DELETE FROM Orders" does not; nor does "[Order Details]", because of its blank, so
// OpenRecordset tests for brackets separately. Empty text is not a name.
bool LooksLikeName(std::string_view source) {
    for (char c : source)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '(' || c == ';') return false;
    return !source.empty();
}

// Takes off one outer pair: "[Order Details]" gives "Order Details". Text without both brackets
// comes back unchanged, as does a lone "[", which is too short to hold a pair.
std::string StripBrackets(std::string_view source) {
    if (source.size() >= 2 && source.front() == '[' && source.back() == ']')
        return std::string(source.substr(1, source.size() - 2));
    return std::string(source);
}

// An external table's field as the layer describes it.
FieldInfo FromExternal(const drivers::ExternalField& field) {
    FieldInfo info;
    info.name = field.name;
    info.type = field.type;
    // A driver that gives no size (0 or less) leaves the field with the default of its type.
    info.size = field.size > 0 ? field.size : DefaultFieldSize(field.type);
    info.attributes = field.type == dbText || field.type == dbMemo ? dbVariableField : dbFixedField;
    // With zero-length texts allowed here, RuleTriggers writes no 3315 check for fields that came
    // from an external source.
    info.allowZeroLength = true;
    return info;
}

// Temporary triggers that hold an action query to the field rules a
// recordset write checks (size, Required, zero-length texts, numbers); an UPDATE
// answers only for the values it changes. Empty when the table has none.
std::vector<std::string> RuleTriggers(const TableInfo& table) {
    std::string insertChecks, updateChecks;
    // Adds one rule to both triggers. The error text carries number and field, as in
    // jet:3314:City, so that the failure can be told apart from an ordinary SQLite message.
    auto Check = [&](const std::string& number, const FieldInfo& f, const std::string& failing) {
        const std::string column = Quote(f.name);
        std::string name;
        // The name ends up inside a quoted SQL text, so an apostrophe is doubled: Driver's becomes
        // Driver''s. Working on UTF-8 bytes is sound, since the apostrophe's byte never occurs
        // inside a longer character.
        for (char c : vb::AnsiToUtf8(f.name)) {
            if (c == '\'') name += '\'';
            name += c;
        }
        const std::string fail = "SELECT RAISE(ABORT, 'jet:" + number + ":" + name + "') WHERE ";
        insertChecks += fail + failing + ";";
        // IS NOT compares Nulls as values, where <> would give Null and skip the check. A row that
        // already breaks a rule can still be updated in its other fields, because an unchanged
        // value is not tested.
        updateChecks += fail + "NEW." + column + " IS NOT OLD." + column + " AND " + failing + ";";
    };
    for (const auto& f : table.fields) {
        if (f.AutoIncrement()) continue;
        const std::string value = "NEW." + Quote(f.name);
        if (f.required) Check("3314", f, value + " IS NULL");
        // Null passes here, since its typeof is 'null'; refusing Null is left to the Required
        // check.
        if ((f.type == dbText || f.type == dbMemo) && !f.allowZeroLength)
            Check("3315", f, "typeof(" + value + ") = 'text' AND " + value + " = ''");
        // SQLite's length counts characters of a text, not bytes, so ten accented letters fit a
        // field of size 10. Size 0 means no limit.
        if (f.type == dbText && f.size > 0)
            Check("3163", f,
                  "typeof(" + value + ") = 'text' AND length(" + value + ") > " +
                      std::to_string(f.size));
        // A number column keeps a text its affinity could not make a number.
        if (IsNumberField(f.type)) Check("3421", f, "typeof(" + value + ") = 'text'");
    }
    // Check fills both texts together, so one being empty means the other is too.
    if (insertChecks.empty()) return {};
    // The table is named in main because a temporary trigger could otherwise attach to a temporary
    // table of the same name. The triggers themselves live in the connection's temp schema and
    // never reach the file.
    const std::string target = "main." + Quote(table.name);
    return {"CREATE TEMP TRIGGER jetrules_insert BEFORE INSERT ON " + target + " BEGIN " +
                insertChecks + " END",
            "CREATE TEMP TRIGGER jetrules_update BEFORE UPDATE ON " + target + " BEGIN " +
                updateChecks + " END"};
}

} // namespace

// First finds the path regardless of letter case, then turns the result into program text, the
// same two steps Open takes for a file.
std::string ResolveDatabasePath(const std::string& path) {
    return win::ProgramPath(win::ResolvePathNoCase(path));
}

// An exception leaving a destructor would end the process, so a failure is dropped here. Code that
// must know whether an external source was written has to call Close itself.
Database::~Database() {
    try {
        Close();
    } catch (...) {
    }
}

namespace {

// The schema of a catalogue on a server: SCHEMA= of the connect text, else
// the database's name as the program gives it, else the server database's.
std::string ServerSchemaOf(const pg::ServerAddress& address, const std::string& path) {
    // SCHEMA=sales gives SALES, whatever the path is.
    if (!address.schema.empty()) return vb::UCase(address.schema);
    if (!path.empty()) return pg::CatalogueSchema(path);
    return vb::UCase(address.database);
}

} // namespace

// A path mapped by SetServerCatalogue wins over the general file server. Empty text as the result
// means the path stays a file; without a mapping, that holds for ":memory:" and the empty path
// even when a file server is set.
std::string DBEngine::FileServerConnect(const std::string& path) const {
    if (std::string mapped = ServerCatalogue(path); !mapped.empty()) return mapped;
    const std::string& server = m_fileServer;
    if (server.empty() || path.empty() || path == ":memory:") return {};
    // Letter case and slash direction are evened out before hashing, so C:\Data\A.mdb and
    // c:/data/a.mdb reach the same schema. std::hash promises equal results only within one run of
    // the program.
    std::string key = vb::LCase(path);
    for (auto& c : key)
        if (c == '\\') c = '/';
    // The name takes "F", 16 hex digits and the closing zero, 18 characters of the 32.
    char schema[32];
    std::snprintf(schema, sizeof schema, "F%016llX",
                  static_cast<unsigned long long>(std::hash<std::string>{}(key)));
    return server + ";SCHEMA=" + schema;
}

DatabasePtr Database::Open(const WorkspacePtr& workspace, const std::string& givenPath,
                           bool exclusive, bool readOnly, const std::string& connect) {
    // The object must belong to a shared_ptr before Init asks for weak_from_this. If a step throws
    // before m_connection is set, the destructor's Close finds nothing to do and the members
    // release themselves.
    std::shared_ptr<Database> database(new Database());
    // Redirection applies only when no connect text is given; an explicit one is taken as it
    // stands.
    const std::string redirected =
        connect.empty() ? engine().FileServerConnect(givenPath) : std::string();
    if (!redirected.empty() || pg::IsServerConnect(connect)) {
        // A catalogue on a server: no file, no lock file; the server keeps
        // the stations apart.
        const auto address = pg::ParseServerConnect(redirected.empty() ? connect : redirected);
        database->m_name = givenPath;
        database->m_connect = connect;
        database->m_readOnly = readOnly;
        database->m_exclusive = exclusive;
        database->m_workspace = workspace;
        database->m_connection =
            std::make_shared<Connection>(address, ServerSchemaOf(address, givenPath), false);
        // The server itself then refuses writes in this session, in addition to CheckWritable on
        // this side.
        if (readOnly)
            database->m_connection->Server()->Keep("SET default_transaction_read_only = on");
        database->m_schema.Load(*database->m_connection);
        database->Init();
        return database;
    }
    const bool external = drivers::IsExternalConnect(connect);
    // The file system gets the UTF-8 form; the name stays program text.
    const std::string native = external ? std::string() : win::ResolvePathNoCase(givenPath);
    database->m_name = external ? givenPath : win::ProgramPath(native);
    const std::string& path = database->m_name;
    database->m_connect = connect;
    database->m_readOnly = readOnly;
    database->m_exclusive = exclusive;
    database->m_workspace = workspace;
    if (external) {
        database->m_external = drivers::OpenExternal(connect, path, readOnly);
        // The source can force read-only even when the caller asked for a writable database.
        database->m_readOnly = readOnly || database->m_external->ReadOnly();
        // The external tables are worked on as copies in memory; LoadExternal fills them, and
        // SaveExternal writes changed ones back.
        database->m_connection = std::make_shared<Connection>(":memory:", false, true);
        Schema::EnsureSystemTables(*database->m_connection);
        database->LoadExternal();
    } else {
        std::error_code ec;
        // A missing file is 3024 and a folder in its place 3044; both are settled before a lock
        // file is touched or SQLite could make anything.
        if (native.empty() || !std::filesystem::exists(native, ec)) Raise(3024, "Workspace", path);
        if (std::filesystem::is_directory(native, ec)) Raise(3044, "Workspace", path);
        // The lock is taken before any connection to the file, and Close releases it after the
        // connection, so the file is not in use here without it.
        database->m_lock = std::make_unique<LockFile>(native, exclusive);
        ConnectionPool& pool = ConnectionPool::Instance();
        std::optional<FileKey> file = ConnectionPool::KeyOf(native);
        std::optional<IdleConnection> idle;
        // Connections parked by earlier closes in this process would otherwise keep the file in
        // use during an exclusive open.
        if (file && exclusive) pool.Drop(*file);
        // Only a shared, writable open takes a connection another open left.
        if (file && !exclusive && !readOnly) idle = pool.Take(*file);
        if (idle) {
            // The parked connection brings its definitions along. They may be out of date by now,
            // which is why OpenRecordset and Execute refresh them before use.
            database->m_connection = std::move(idle->connection);
            database->m_schema = std::move(idle->definitions);
        } else {
            database->m_connection = std::make_shared<Connection>(native, readOnly, false);
        }
        // Join is paired with Leave in Close. m_file is set only after Join, so a failed open does
        // not leave a count it never joined.
        if (file) {
            pool.Join(*file);
            database->m_file = std::move(file);
        }
        // System tables and loaded definitions were seen to by the open that parked this
        // connection, so both steps are skipped.
        if (idle) {
            database->Init();
            database->m_reusable = true;
            return database;
        }
        if (!readOnly) {
            try {
                Schema::EnsureSystemTables(*database->m_connection);
            } catch (const dao::Error& error) {
                // A file another session holds in a write: its tables are there already.
                if (!IsBusyError(error.Number())) throw;
            }
        }
    }
    database->m_schema.Load(*database->m_connection);
    database->Init();
    // Set last, once loading has succeeded. An exclusive or read-only connection must not be
    // parked, since Open hands parked ones to shared, writable opens.
    database->m_reusable = !exclusive && !readOnly && !external;
    return database;
}

DatabasePtr Database::Create(const WorkspacePtr& workspace, const std::string& path,
                             const std::string& locale, int options) {
    (void)locale;
    (void)options;
    if (pg::IsServerConnect(path)) {
        // The path is the connect text of a catalogue to make on a server.
        const auto address = pg::ParseServerConnect(path);
        // The connect text doubles as the path here, so no path is passed on: the schema is
        // SCHEMA= or else the server database's name.
        const std::string schema = ServerSchemaOf(address, {});
        std::optional<pg::CatalogueMade> made;
        {
            // The block ends the creating connection before Open makes its own. What was made is
            // carried over by SetMade, so that DropCreatedCatalogue can later act through the new
            // connection.
            Connection created(address, schema, true);
            made = created.Made();
        }
        DatabasePtr database = Open(workspace, schema, false, false, path);
        database->m_connection->SetMade(made);
        return database;
    }
    // An ordinary path may stand for a server catalogue. It is opened again by that path with no
    // connect text, so Open resolves it to the same schema.
    if (const std::string redirected = engine().FileServerConnect(path); !redirected.empty()) {
        const auto address = pg::ParseServerConnect(redirected);
        std::optional<pg::CatalogueMade> made;
        {
            Connection created(address, ServerSchemaOf(address, path), true);
            made = created.Made();
        }
        DatabasePtr database = Open(workspace, path, false, false, {});
        database->m_connection->SetMade(made);
        return database;
    }
    // An existing file in another letter case is the same file, as on Windows.
    const std::string native = win::ResolvePathNoCase(path);
    std::error_code ec;
    if (native.empty()) Raise(3024, "Workspace", path);
    if (std::filesystem::exists(native, ec)) Raise(3204, "Workspace", path);
    // A bare file name has an empty parent and means the current folder, so there is nothing to
    // check.
    auto folder = std::filesystem::path(native).parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        Raise(3044, "Workspace", path);
    {
        // The file is made with its system tables and closed again at the end of the block, before
        // Open takes the lock and its own connection.
        Connection created(native, false, true);
        Schema::EnsureSystemTables(created);
    }
    return Open(workspace, path, false, false, {});
}

bool Database::OnServer() const {
    return m_connection && m_connection->Server();
}

// Works through the open connection, so it must be called before Close; on a file or a closed
// database it does nothing.
void Database::DropCreatedCatalogue() {
    if (OnServer()) m_connection->DropMadeSchema();
}

// Wires the collections to the stored definitions. The callbacks hold a weak pointer: a shared one
// would form a ring from database to collection to callback and back, and the database would never
// be destroyed.
void Database::Init() {
    std::weak_ptr<Database> self = weak_from_this();
    // Runs on first use and again after Invalidate. A closed database lists nothing rather than
    // raising an error.
    m_tableDefs.SetLoader([self](std::vector<TableDefPtr>& list) {
        auto database = self.lock();
        if (!database || !database->IsOpen()) return;
        // Refresh shows what other users changed in the definitions too.
        if (!database->m_schema.Current(*database->m_connection))
            database->m_schema.Load(*database->m_connection);
        for (const TableInfo* table : database->m_schema.Tables()) {
            auto def = TableDef::Create(table->name);
            def->AttachTo(database);
            list.push_back(def);
        }
    });
    m_tableDefs.m_append = [self](const TableDefPtr& table) {
        auto database = self.lock();
        database->CheckWritable();
        if (!table || table->Name().empty()) Raise(3264, "TableDefs");
        if (table->Stored()) Raise(3012, "TableDefs", table->Name());
        TableInfo info = table->Info();
        // The name is checked before the driver is called, since the definitions' own CreateTable
        // comes only after the external table exists.
        if (database->m_external) {
            // The file first: a table the driver refuses never appears.
            if (database->m_schema.FindTable(info.name)) Raise(3010, "TableDefs", info.name);
            std::vector<drivers::ExternalField> fields;
            for (const auto& f : info.fields)
                fields.push_back(drivers::ExternalField{f.name, f.type, f.size, 0});
            database->m_external->CreateTable(info.name, fields);
        }
        database->m_schema.CreateTable(*database->m_connection, info);
        table->AttachTo(database);
        // The next listing builds new TableDef objects, so the one the caller appended and the one
        // found in the collection are separate objects for the same table.
        database->m_tableDefs.Invalidate();
    };
    m_tableDefs.m_delete = [self](std::string_view name) {
        auto database = self.lock();
        database->CheckWritable();
        database->m_schema.DropTable(*database->m_connection, name);
        database->m_tableDefs.Invalidate();
    };
    m_queryDefs.SetLoader([self](std::vector<QueryDefPtr>& list) {
        auto database = self.lock();
        if (!database || !database->IsOpen()) return;
        if (!database->m_schema.Current(*database->m_connection))
            database->m_schema.Load(*database->m_connection);
        for (const auto& name : database->m_schema.QueryNames()) {
            auto query = std::make_shared<QueryDef>(name, database);
            // The name has just come from QueryNames, so the lookup has a value to dereference.
            query->m_sql = *database->m_schema.FindQuery(name);
            query->m_stored = true;
            query->m_properties.Attach(PropertyOwner::Query, database, name);
            try {
                query->RefreshParameters();
            } catch (const vb::Error&) {
                // A query whose sources are gone still lists; it fails when opened.
            }
            list.push_back(query);
        }
    });
    m_queryDefs.m_append = [self](const QueryDefPtr& query) {
        auto database = self.lock();
        database->CheckWritable();
        if (!query || query->Name().empty()) Raise(3219, "QueryDefs");
        if (database->m_schema.FindQuery(query->Name())) Raise(3012, "QueryDefs", query->Name());
        database->m_schema.SaveQuery(*database->m_connection, query->Name(), query->SQL());
        // The caller's own object becomes a stored query too, with its properties attached, and
        // stays usable beside the fresh one the next listing makes.
        query->m_stored = true;
        query->m_database = database;
        query->m_properties.Attach(PropertyOwner::Query, database, query->Name());
        database->m_queryDefs.Invalidate();
    };
    m_queryDefs.m_delete = [self](std::string_view name) {
        auto database = self.lock();
        database->CheckWritable();
        if (!database->m_schema.FindQuery(name)) Raise(3265, "QueryDefs", name);
        database->m_schema.DropQuery(*database->m_connection, name);
        database->m_queryDefs.Invalidate();
    };
    auto home = std::make_shared<PropertyHome>();
    home->kind = PropertyOwner::Database;
    home->database = self;
    home->attached = true;
    m_properties.Bind(
        [self]() {
            auto database = self.lock();
            return database ? database->BuiltInProperties() : std::vector<PropertyPtr>{};
        },
        home);
}

// The getters read the current value each time through a plain pointer, so these properties must
// not be read once the database is gone.
std::vector<PropertyPtr> Database::BuiltInProperties() {
    std::vector<PropertyPtr> list;
    Database* d = this;
    list.push_back(Property::BuiltIn("Name", dbText, [d] { return vb::Variant(d->Name()); }));
    list.push_back(Property::BuiltIn("Connect", dbText, [d] { return vb::Variant(d->Connect()); }));
    list.push_back(Property::BuiltIn("Version", dbText, [d] { return vb::Variant(d->Version()); }));
    list.push_back(
        Property::BuiltIn("CollatingOrder", dbLong, [] { return vb::Variant(kSortGeneral); }));
    list.push_back(
        Property::BuiltIn("Updatable", dbBoolean, [d] { return vb::Variant(d->Updatable()); }));
    list.push_back(Property::BuiltIn("RecordsAffected", dbLong, [d] {
        return vb::Variant(static_cast<int>(d->RecordsAffected()));
    }));
    return list;
}

void Database::LoadExternal() {
    for (const auto& table : m_external->Tables()) {
        TableInfo info;
        info.name = table.name;
        for (const auto& field : table.fields)
            info.fields.push_back(FromExternal(field));
        // SQLite cannot make a table without columns, so such a table is left out.
        if (info.fields.empty()) continue;
        m_schema.CreateTable(*m_connection, info);
        m_external->LoadInto(m_connection->Handle(), table.name, table.name);
    }
    // From here on every write to a table marks it for the way back.
    sqlite3_update_hook(
        m_connection->Handle(),
        [](void* self, int, const char*, const char* table, sqlite3_int64) {
            // Runs inside SQLite's write, where the connection must not be used, so it just
            // records the name. The hook is set after loading; otherwise the copied rows would
            // mark their tables as changed.
            static_cast<Database*>(self)->MarkChanged(vb::Utf8ToAnsi(table));
        },
        this);
}

void Database::MarkChanged(const std::string& table) {
    // The system tables belong to this layer, not to the external source, so they are never marked
    // for writing back.
    if (!Schema::IsSystemName(table)) m_changedTables.insert(table);
}

void Database::SaveExternal() {
    if (!m_external || m_changedTables.empty() || m_readOnly) return;
    auto ws = OwnerWorkspace();
    // The marks stay in place, so a later call still finds the tables.
    if (ws && ws->TransactionDepth() > 0) return; // written at the outermost commit
    std::set<std::string> pending;
    // The set is emptied before writing, so a table marked during the save waits for the next
    // call.
    pending.swap(m_changedTables);
    for (const auto& table : pending) {
        // A table may have been changed and then dropped; there is nothing left to write for it.
        if (!m_schema.FindTable(table)) continue;
        m_external->SaveFrom(m_connection->Handle(), table, table);
    }
}

// Closes once; a second call returns at the first line. Recordsets go first, while the connection
// they read from still exists.
void Database::Close() {
    if (!m_connection) return;
    for (auto& weak : m_recordsets)
        if (auto recordset = weak.lock()) recordset->Close();
    m_recordsets.clear();
    // A failed save must not keep the lock or the workspace entry, so the exception is held until
    // the clean-up is finished and thrown at the end.
    std::exception_ptr failure;
    if (m_external) {
        try {
            // Open transactions are undone before saving, so uncommitted changes do not reach the
            // external source.
            m_connection->RollbackAll();
            SaveExternal();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    RollbackAll();
    // From this move on CheckOpen raises 3420, although the connection itself lives a little
    // longer.
    std::shared_ptr<Connection> connection = std::move(m_connection);
    m_scratch.reset();
    sql::ForgetTranslations(*this);
    if (m_file) {
        ConnectionPool& pool = ConnectionPool::Instance();
        // Parking comes before Leave: with two opens of a file, the first close leaves its
        // connection for reuse, and the second parks its own and then has Leave close what is
        // parked. Parked after Leave, a connection would outlast the last close.
        if (m_reusable)
            pool.Park(*m_file, IdleConnection{std::move(connection), std::move(m_schema)});
        m_schema = Schema();
        // A connection that was not parked ends here, before Leave; a parked one has already been
        // moved out and this does nothing.
        connection.reset();
        // The last close of the file in this process closes what was parked.
        pool.Leave(*m_file);
        m_file.reset();
    }
    connection.reset();
    m_lock.reset();
    m_external.reset();
    if (auto workspace = m_workspace.lock()) workspace->Forget(this);
    if (failure) std::rethrow_exception(failure);
}

void Database::RollbackAll() {
    if (!m_connection) return;
    // A connection closed in the middle of a transaction is not handed to a later open. Close
    // relies on this running before it decides about parking.
    if (m_connection->Depth() > 0) m_reusable = false;
    m_connection->RollbackAll();
}

void Database::CheckOpen() const {
    if (!m_connection) Raise(3420, "Database", m_name);
}

void Database::CheckWritable() const {
    CheckOpen();
    if (m_readOnly) Raise(3027, "Database");
}

Connection& Database::Conn() const {
    CheckOpen();
    return *m_connection;
}

Schema& Database::Definitions() {
    return m_schema;
}

// A private in-memory database beside the main connection, made on first need and kept until
// Close.
std::shared_ptr<Connection> Database::Scratch() {
    CheckOpen();
    if (!m_scratch) m_scratch = std::make_shared<Connection>(":memory:", false, true);
    return m_scratch;
}

std::vector<RecordsetPtr> Database::Recordsets() const {
    std::vector<RecordsetPtr> list;
    for (const auto& weak : m_recordsets)
        if (auto recordset = weak.lock())
            if (recordset->IsOpen()) list.push_back(recordset);
    return list;
}

// The list holds weak pointers, so the caller decides how long a recordset lives. Dropping dead
// and closed entries on each call keeps the list from growing with every recordset opened.
void Database::Register(const RecordsetPtr& recordset) {
    std::erase_if(m_recordsets, [](const std::weak_ptr<Recordset>& weak) {
        auto r = weak.lock();
        return !r || !r->IsOpen();
    });
    m_recordsets.push_back(recordset);
}

std::uint64_t Database::Generation() const {
    return m_schema.Generation();
}

bool Database::IsTable(std::string_view name) const {
    return m_schema.FindTable(name) != nullptr;
}

std::optional<std::string> Database::QuerySql(std::string_view name) const {
    return m_schema.FindQuery(name);
}

std::vector<std::string> Database::TableColumns(std::string_view table) const {
    std::vector<std::string> columns;
    if (const TableInfo* info = m_schema.FindTable(table))
        for (const auto& f : info->fields)
            columns.push_back(f.name);
    return columns;
}

// Gives 0 for an unknown table or column, which cannot be mistaken for a type, as the field types
// start at 1.
int Database::ColumnType(std::string_view table, std::string_view column) const {
    const TableInfo* info = m_schema.FindTable(table);
    const FieldInfo* field = info ? info->FindField(column) : nullptr;
    return field ? field->type : 0;
}

// Takes a table name, a query name or SQL. A table is looked for before a query, so it wins when
// both bear the name. With type 0 a table opens as dbOpenTable and anything else as a dynaset.
RecordsetPtr Database::OpenRecordset(std::string_view source, int type, int options,
                                     int lockEdits) {
    CheckOpen();
    m_schema.RefreshIfChanged(*m_connection);
    RecordsetSource from;
    from.name = std::string(source);
    std::string plain = StripBrackets(source);
    // A table or query name may hold blanks, with or without brackets.
    if (const TableInfo* table = m_schema.FindTable(plain)) {
        // The stored spelling replaces the caller's, so "orders" goes on as "Orders" if the table
        // was made so.
        from.table = table->name;
        if (type == 0) type = dbOpenTable;
    } else if (auto sql = m_schema.FindQuery(plain)) {
        from.translation = sql::Translate(*sql, *this);
        from.fromTranslation = true;
    } else if (LooksLikeName(source) ||
               (source.size() > 2 && source.front() == '[' && source.back() == ']')) {
        // A lone name that matches nothing gets the missing-table error 3078 instead of failing as
        // bad SQL.
        Raise(3078, "Database", plain);
    } else {
        from.translation = sql::Translate(source, *this);
        from.fromTranslation = true;
    }
    if (type == 0) type = dbOpenDynaset;
    // This call has no way to take parameter values, so a query with two parameters raises 3061
    // naming 2.
    if (from.fromTranslation && !from.translation.parameters.empty())
        Raise(3061, "Database", std::to_string(from.translation.parameters.size()));
    // The fourth argument takes DAO's locking numbers: 2 pessimistic,
    // 3 optimistic, 4 read-only.
    if (lockEdits == dbReadOnly) options |= dbReadOnly;
    auto recordset = Recordset::Open(shared_from_this(), std::move(from), type, options);
    // 2 gives true and 3 gives false; with other numbers the recordset keeps the locking it was
    // opened with.
    if (lockEdits == 2 || lockEdits == 3) recordset->SetLockEdits(lockEdits == 2);
    return recordset;
}

void Database::Execute(std::string_view sqlText, int options) {
    CheckOpen();
    m_schema.RefreshIfChanged(*m_connection);
    std::string plain = StripBrackets(sqlText);
    sql::Translation translation;
    if (LooksLikeName(sqlText) && m_schema.FindQuery(plain))
        translation = sql::Translate(*m_schema.FindQuery(plain), *this);
    else
        translation = sql::Translate(sqlText, *this);
    if (!translation.parameters.empty())
        Raise(3061, "Database", std::to_string(translation.parameters.size()));
    // The old count stays when the action fails, since the assignment is reached only on success.
    m_recordsAffected = RunAction(translation, {}, options);
}

// Runs a translated action query as one unit and gives the number of rows it touched. The helper
// objects below undo their part in reverse order of declaration, on success and on failure alike.
long Database::RunAction(const sql::Translation& translation,
                         const std::vector<vb::Variant>& values, int options) {
    (void)options;
    if (translation.kind == sql::StatementKind::Select) Raise(3065, "Database");
    CheckWritable();
    // Attached files are reached through a schema name for this one statement.
    std::vector<std::string> attached;
    // Declared before the write guard and so destroyed after it: SQLite refuses to detach a
    // database inside a transaction, which must have ended first.
    struct Detach {
        Connection& connection;
        std::vector<std::string>& names;
        ~Detach() {
            for (const auto& name : names)
                sqlite3_exec(connection.Handle(), ("DETACH DATABASE " + Quote(name)).c_str(),
                             nullptr, nullptr, nullptr);
        }
    } detach{*m_connection, attached};
    for (const auto& attachment : translation.attachments) {
        if (!attachment.connect.empty()) Raise(3170, "Database", attachment.connect);
        m_connection->Attach(attachment.path, attachment.schema);
        // Noted only after Attach succeeded, so a failure part way detaches just the names that
        // were attached.
        attached.push_back(attachment.schema);
    }
    // Jet applies an action query whole or not at all when it fails.
    WriteGuard guard(*m_connection);
    struct Rules {
        Connection& connection;
        bool set = false;
        ~Rules() {
            if (set)
                sqlite3_exec(connection.Handle(),
                             "DROP TRIGGER IF EXISTS temp.jetrules_insert; DROP TRIGGER IF EXISTS "
                             "temp.jetrules_update",
                             nullptr, nullptr, nullptr);
        }
    } rules{*m_connection};
    if (translation.kind == sql::StatementKind::Insert ||
        translation.kind == sql::StatementKind::Update) {
        // The rule triggers sit on tables of the main database, so a statement that reaches into
        // attached files runs without them.
        const TableInfo* table = m_schema.FindTable(translation.targetTable);
        // A server's tables check the rules in their own writes.
        if (table && translation.attachments.empty() && !m_connection->Server()) {
            for (const auto& trigger : RuleTriggers(*table)) {
                // Set before the trigger is made: if the second one fails, the first is still
                // dropped, and IF EXISTS covers the one that is missing.
                rules.set = true;
                m_connection->Exec(trigger);
            }
        }
    }
    long affected = 0;
    if (translation.kind == sql::StatementKind::SelectInto) {
        CreateSelectInto(translation, values);
        // The INSERT is the last statement CreateSelectInto runs, so this counts the copied rows.
        affected = static_cast<long>(m_connection->Changes());
    } else {
        auto st = m_connection->Prepare(translation.sql);
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        for (std::size_t i = 0; i < values.size(); ++i)
            st.Bind(static_cast<int>(i + 1), values[i]);
        st.Run();
        affected = static_cast<long>(m_connection->Changes());
        // SQLite's change count is not reset by DDL: after a DELETE of 5 rows, a CREATE INDEX
        // would still report 5.
        if (translation.kind == sql::StatementKind::Ddl) affected = 0;
    }
    guard.Commit();
    if (translation.kind == sql::StatementKind::Ddl ||
        translation.kind == sql::StatementKind::SelectInto) {
        // The statement changed the table definitions behind the schema's back, so they are read
        // again and the TableDefs list is rebuilt on next use.
        m_schema.Load(*m_connection);
        m_tableDefs.Invalidate();
    }
    // The update hook alone is not enough: SQLite does not call it when a DELETE without WHERE
    // clears a whole table at once.
    if (!translation.targetTable.empty()) MarkChanged(translation.targetTable);
    return affected;
}

// Works in two passes over the same SELECT: the first only reads its columns to define the new
// table, the second copies the rows. RunAction's write guard covers both.
void Database::CreateSelectInto(const sql::Translation& translation,
                                const std::vector<vb::Variant>& values) {
    if (m_schema.FindTable(translation.targetTable))
        Raise(3010, "Database", translation.targetTable);
    TableInfo info;
    info.name = translation.targetTable;
    {
        // Prepared but never run. The block finalizes the statement before the new table is
        // created.
        auto st = m_connection->Prepare(translation.sql);
        sqlite3_stmt* h = st.Handle();
        int count = sqlite3_column_count(h);
        for (int i = 0; i < count; ++i) {
            FieldInfo field;
            const char* name = sqlite3_column_name(h, i);
            field.name = vb::Utf8ToAnsi(name ? name : "");
            // Gives the real table and column behind a result column, or null for an expression.
            // SQLite has these two calls only when built with SQLITE_ENABLE_COLUMN_METADATA.
            const char* table = sqlite3_column_table_name(h, i);
            const char* origin = sqlite3_column_origin_name(h, i);
            const FieldInfo* source = nullptr;
            if (table && origin)
                if (const TableInfo* t = m_schema.FindTable(vb::Utf8ToAnsi(table)))
                    source = t->FindField(vb::Utf8ToAnsi(origin));
            if (source) {
                // The result's own name, perhaps an alias, outlives the copy of the source
                // definition. For SELECT ID AS Nr on a counter with attributes 17, the new field
                // is Nr with 17 & ~16 = 1, a plain number that keeps the copied values.
                std::string keep = field.name;
                field = *source;
                field.name = keep;
                field.attributes &= ~dbAutoIncrField;
                field.required = false;
            } else {
                const char* declared = sqlite3_column_decltype(h, i);
                std::string d = declared ? declared : "";
                // Guesses the type from the declared text: INTEGER gives dbLong, TEXT gives
                // dbText, and REAL falls through to dbDouble.
                field.type = d.find("INT") != std::string::npos                 ? dbLong
                             : d.find("TEXT") != std::string::npos || d.empty() ? dbText
                                                                                : dbDouble;
                field.size = field.type == dbText ? 255 : DefaultFieldSize(field.type);
                field.allowZeroLength = true;
                // An expression such as Price * 2 has no declared type. It first counts as a
                // 255-character text and becomes a memo here, so no length limit applies to it.
                if (d.empty()) field.type = dbMemo, field.size = 0;
            }
            info.fields.push_back(field);
        }
    }
    m_schema.CreateTable(*m_connection, info);
    // Columns match by position, which holds because info.fields was filled in the order of the
    // SELECT. The text put in front has no parameters, so their numbers stay the same.
    auto st = m_connection->Prepare("INSERT INTO " + Quote(info.name) + " " + translation.sql);
    for (std::size_t i = 0; i < values.size(); ++i)
        st.Bind(static_cast<int>(i + 1), values[i]);
    st.Run();
}

// Gives a loose definition; nothing is stored until it is appended to TableDefs.
TableDefPtr Database::CreateTableDef(const std::string& name, std::int32_t attributes,
                                     const std::string& sourceTable, const std::string& connect) {
    auto table = TableDef::Create(name);
    table->m_attributes = attributes;
    table->m_sourceTableName = sourceTable;
    table->m_connect = connect;
    return table;
}

QueryDefPtr Database::CreateQueryDef(const std::string& name, const std::string& sqlText) {
    CheckOpen();
    auto query = std::make_shared<QueryDef>(name, weak_from_this());
    query->m_sql = sqlText;
    // The translation is thrown away; the call is there to raise an error on bad SQL before the
    // query is stored.
    if (!sqlText.empty()) sql::Translate(sqlText, *this);
    if (!name.empty()) {
        // A named query is stored at once, as Jet does.
        m_queryDefs.Append(query);
    }
    // An unnamed query is not stored but still gets its parameters, so it can be filled in and
    // run.
    if (!sqlText.empty()) query->RefreshParameters();
    return query;
}

// The property is not tied to this database yet; it stands alone until appended to a Properties
// collection.
PropertyPtr Database::CreateProperty(const std::string& name, int type, const vb::Variant& value) {
    return std::make_shared<Property>(name, type, value);
}

} // namespace dao
