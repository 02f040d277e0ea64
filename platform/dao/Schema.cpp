/*
 * Holds a picture of a database's tables, fields, indexes and saved queries in memory, and changes
 * the database and that picture together. SQLite knows only columns and indexes, so the rest
 * (field types, sizes, rules, index flags, query texts, properties) lives in the MSys tables, and
 * Load merges the two sources into the maps. A table change looks up the cached entry, works on a
 * copy, alters the database and the MSys rows under a WriteGuard, and puts the copy into the map
 * only after Commit. Touch then gives the picture a new generation number. Where the connection
 * has a server session, the change is sent there and the local declaration of the table is
 * renewed.
 */
#include "platform/dao/Schema.h"

#include <algorithm>
#include <atomic>

#include "platform/dao/Connection.h"
#include "platform/dao/DaoTypes.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerTables.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Collection.h"

namespace dao {

namespace {

// Shared by all Schema objects of the process, so no two loads or changes get the same number,
// even in different databases. It starts at 1, so the first Touch hands out 2.
std::atomic<std::uint64_t> g_generation{1};

// Every statement says IF NOT EXISTS, so the script can run on a file that already has the tables.
// SaveTableMeta inserts by position, eleven values each into MSysFields and MSysIndexes, so a
// change to their columns or column order must be made there too. The name columns carry JETTEXT,
// so the WHERE clauses on them compare by that order.
const char* kSystemTables =
    "CREATE TABLE IF NOT EXISTS MSysFields(TableName TEXT COLLATE JETTEXT, Name TEXT COLLATE "
    "JETTEXT,"
    " Ordinal INTEGER, Type INTEGER, Size INTEGER, Attributes INTEGER, Required INTEGER,"
    " AllowZeroLength INTEGER, DefaultValue TEXT, ValidationRule TEXT, ValidationText TEXT);"
    "CREATE INDEX IF NOT EXISTS MSysFieldsTable ON MSysFields(TableName);"
    "CREATE TABLE IF NOT EXISTS MSysIndexes(TableName TEXT COLLATE JETTEXT, Name TEXT COLLATE "
    "JETTEXT,"
    " SqlName TEXT, Fields TEXT, Ordinal INTEGER, IsPrimary INTEGER, IsUnique INTEGER, IsRequired "
    "INTEGER,"
    " IgnoreNulls INTEGER, IsClustered INTEGER, IsForeign INTEGER);"
    "CREATE TABLE IF NOT EXISTS MSysQueries(Name TEXT COLLATE JETTEXT PRIMARY KEY, SQL TEXT);"
    "CREATE TABLE IF NOT EXISTS MSysProperties(Kind INTEGER, Owner TEXT COLLATE JETTEXT,"
    " Sub TEXT COLLATE JETTEXT, Name TEXT COLLATE JETTEXT, Type INTEGER, Value);"
    "CREATE INDEX IF NOT EXISTS MSysPropertiesOwner ON MSysProperties(Kind, Owner, Sub);"
    "CREATE TABLE IF NOT EXISTS MSysInfo(Name TEXT PRIMARY KEY, Value);";

// Raised whenever the JETTEXT order changes: files whose indexes were built
// under an older order are reindexed once when opened.
constexpr std::int64_t kCollationVersion = 2;

// Changes of a table's columns on the server are not there yet.
void RefuseOnServer(Connection& connection) {
    // Without a server session this does nothing, so a caller can go on after it only when the
    // database is local.
    if (connection.Server())
        Raise(3251, "TableDefs", "modifica delle colonne di una tabella sul server");
}

// Packs the field list into one column: an ascending Nome followed by a descending Data gives
// "+Nome;-Data". ParseIndexFields reads this form back, so the two must change together.
std::string IndexFieldsText(const IndexInfo& index) {
    std::string text;
    for (const auto& field : index.fields) {
        if (!text.empty()) text += ';';
        text += field.descending ? '-' : '+';
        text += field.name;
    }
    return text;
}

// For "+Nome;-Data" the first part ends at position 5 and the next starts at 6; the last part has
// no semicolon, so its end is the text's size and the loop stops after it. Empty parts are
// skipped, and a part without a sign keeps the default direction of IndexField.
std::vector<IndexField> ParseIndexFields(const std::string& text) {
    std::vector<IndexField> fields;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            IndexField field;
            if (part[0] == '-' || part[0] == '+') {
                field.descending = part[0] == '-';
                part.erase(0, 1);
            }
            field.name = part;
            fields.push_back(field);
        }
        start = end + 1;
    }
    return fields;
}

// Guesses a field from SQLite's declared type alone, for columns MSysFields does not describe. The
// order of the tests decides when a declaration holds several words: INT comes first, so even
// "FLOATING POINT" gives dbLong, as SQLite's own affinity rule also treats it as an integer.
FieldInfo DeriveField(const std::string& name, std::string declared, bool primaryKey) {
    FieldInfo field;
    field.name = name;
    for (auto& c : declared)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (declared.find("INT") != std::string::npos) {
        field.type = dbLong;
        // 17 is 16 plus 1: 16 is the bit cleared elsewhere to take the AutoIncrement mark off a
        // field, and 1 is the bit given below to types other than text and memo.
        if (primaryKey) field.attributes = 17;
    } else if (declared.find("CHAR") != std::string::npos ||
               declared.find("TEXT") != std::string::npos ||
               declared.find("CLOB") != std::string::npos) {
        field.type = dbText;
        field.size = 255;
        field.allowZeroLength = true;
    } else if (declared.find("BLOB") != std::string::npos || declared.empty()) {
        // A column with no declared type at all is shown as memo, one declared BLOB as long
        // binary.
        field.type = declared.empty() ? dbMemo : dbLongBinary;
        field.allowZeroLength = true;
    } else if (declared.find("DATE") != std::string::npos) {
        field.type = dbDate;
    } else {
        field.type = dbDouble;
    }
    // This settles the size for every branch: derived text gets 255, not the 50 that
    // DefaultFieldSize gives a new text field.
    field.size = field.type == dbText ? 255 : DefaultFieldSize(field.type);
    // The bit is added with |= so that an AutoIncrement mark set above stays.
    if (field.type != dbText && field.type != dbMemo) field.attributes |= 1;
    return field;
}

} // namespace

// The comparison used for names of tables, fields and indexes. It ignores the case of letters; a
// name with bytes of 0x80 or more goes through the same CollectionKey that Key uses for the maps.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Most names are plain ASCII: compare those without building keys.
    bool ascii = true;
    // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61), so the two match. '@' (0x40) and '`'
    // (0x60) also differ only in that bit, which is why the second test asks for a letter. The
    // first non-ASCII byte ends the loop and leaves the decision to the keys.
    for (std::size_t i = 0; i < a.size() && ascii; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80)
            ascii = false;
        else if (x != y && (x | 0x20) != (y | 0x20))
            return false;
        else if (x != y && ((x | 0x20) < 'a' || (x | 0x20) > 'z'))
            return false; // equal but for bit 5 only in letters
    }
    if (ascii) return true;
    return vb::CollectionKey(std::string(a)) == vb::CollectionKey(std::string(b));
}

// The pointer goes into the fields vector, so it is good only until that vector changes; null
// means no such field.
const FieldInfo* TableInfo::FindField(std::string_view field) const {
    for (const auto& f : fields)
        if (SameName(f.name, field)) return &f;
    return nullptr;
}

// Gives a position rather than a pointer, so that a caller can use it on a copy of the table,
// where a pointer into the cached one would not help. -1 means no such field.
int TableInfo::FieldPosition(std::string_view field) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (SameName(fields[i].name, field)) return static_cast<int>(i);
    return -1;
}

const IndexInfo* TableInfo::FindIndex(std::string_view index) const {
    for (const auto& i : indexes)
        if (SameName(i.name, index)) return &i;
    return nullptr;
}

// The field that is SQLite's rowid under a name of its own, since ColumnDeclaration writes an
// AutoIncrement field as INTEGER PRIMARY KEY. Null when the table has none; CreateTable and
// AddField keep a second one from arising.
const FieldInfo* TableInfo::RowidField() const {
    for (const auto& f : fields)
        if (f.AutoIncrement()) return &f;
    return nullptr;
}

// Used when a field arrives with a size of zero or less. Numbers and dates give their width in
// bytes, and types not listed, memo and long binary among them, give 0.
int DefaultFieldSize(int type) {
    switch (type) {
    case dbBoolean:
    case dbByte:
        return 1;
    case dbInteger:
        return 2;
    case dbLong:
    case dbSingle:
        return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate:
        return 8;
    case dbText:
        return 50;
    case dbBinary:
        return 255;
    default:
        return 0;
    }
}

// Dates and booleans are not counted as numbers here, though they are stored as numbers.
bool IsNumberField(int type) {
    switch (type) {
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbCurrency:
    case dbSingle:
    case dbDouble:
        return true;
    default:
        return false;
    }
}

// Writes just the name, storage type and collation. Several field types share one storage type, so
// the exact type, the size and rules such as required can be read back only from MSysFields.
std::string ColumnDeclaration(const FieldInfo& field) {
    std::string decl = Quote(field.name) + " ";
    switch (field.type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
        // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY. That
        // makes the column the rowid itself, and numbers of deleted rows are not given out again.
        decl += field.AutoIncrement() ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "INTEGER";
        break;
    case dbCurrency:
    case dbSingle:
    case dbDouble:
        decl += "REAL";
        break;
    case dbDate:
        decl += "DATE"; // REAL affinity: OLE date numbers
        break;
    case dbText:
    case dbMemo:
        // The collation stands in the column, so comparisons, sorting and indexes on it follow the
        // same order without naming it each time.
        decl += std::string("TEXT COLLATE ") + sql::kTextCollation;
        break;
    default:
        decl += "BLOB";
        break;
    }
    return decl;
}

// Turns a value as SQLite kept it into the type the field declares: an INTEGER 1 becomes True for
// dbBoolean, a REAL becomes a Date for dbDate. Both Null and Empty come out as Null, whatever the
// type.
vb::Variant ConvertStored(const vb::Variant& stored, int type) {
    if (stored.IsNull() || stored.IsEmpty()) return vb::Variant::Null();
    try {
        switch (type) {
        case dbBoolean:
            // Anything but zero is True, so 1 and -1 read alike.
            return vb::Variant(stored.ToDouble() != 0);
        case dbByte:
            // The cast keeps the low eight bits, so a stored 300 comes out as 44; the dbInteger
            // case narrows to sixteen bits in the same way.
            return vb::Variant(static_cast<std::uint8_t>(stored.ToLong()));
        case dbInteger:
            return vb::Variant(static_cast<std::int16_t>(stored.ToLong()));
        case dbLong:
            return vb::Variant(static_cast<int>(stored.ToLong()));
        case dbCurrency:
            return vb::Variant(vb::Currency::FromDouble(stored.ToDouble()));
        case dbSingle:
            return vb::Variant(static_cast<float>(stored.ToDouble()));
        case dbDouble:
            return vb::Variant(stored.ToDouble());
        case dbDate:
            return vb::Variant(vb::Date{stored.ToDouble()});
        case dbText:
        case dbMemo:
            if (stored.IsString()) return stored;
            // A text field can hold a blob; its bytes are taken over one by one as characters,
            // without conversion.
            if (stored.IsArray()) {
                auto bytes = stored.ToBytes();
                return vb::Variant(std::string(bytes.begin(), bytes.end()));
            }
            return vb::Variant(stored.ToString());
        case dbBinary:
        case dbLongBinary:
            return vb::Variant(stored.ToBytes());
        default:
            return stored;
        }
    } catch (const vb::Error&) {
        // A value SQLite kept in another class than declared: shown as it is.
        return stored;
    }
}

// Both maps are keyed by this, so every lookup, insert and erase must go through it; a raw name
// would miss entries that differ only in case.
std::string Schema::Key(std::string_view name) {
    return vb::CollectionKey(std::string(name));
}

// A name counts by its first four characters in any case, so "msysfields" is a system name and one
// shorter than four characters is not.
bool Schema::IsSystemName(std::string_view name) {
    return name.size() >= 4 && SameName(name.substr(0, 4), "MSys");
}

void Schema::EnsureSystemTables(Connection& connection) {
    // A catalogue on a server got its description tables with its schema.
    if (connection.Server()) return;
    connection.Exec(kSystemTables);
    // A file with no stamp, a new one included, counts as version 0, so it is reindexed once and
    // then stamped.
    std::int64_t version = 0;
    {
        auto stamp =
            connection.Prepare("SELECT Value FROM MSysInfo WHERE Name = 'CollationVersion'");
        if (stamp.Step() && !stamp.IsNull(0)) version = stamp.Int(0);
    }
    if (version >= kCollationVersion) return;
    // The reindex and the stamp share one guard, so the stamp is not committed without the rebuilt
    // indexes; if the work fails in between, the next opening finds the old version and does it
    // again.
    WriteGuard guard(connection);
    // REINDEX followed by a collation name rebuilds all indexes that use that collation, and
    // leaves the others alone.
    connection.Exec(std::string("REINDEX ") + sql::kTextCollation);
    connection
        .Prepare("INSERT OR REPLACE INTO MSysInfo(Name, Value) VALUES ('CollationVersion', ?)")
        .BindInt(1, kCollationVersion)
        .Run();
    guard.Commit();
}

void Schema::Touch() {
    // fetch_add returns the value before the addition; adding 1 gives the number that this call
    // alone produced, even when threads call at once.
    m_generation = g_generation.fetch_add(1) + 1;
}

// Reads everything anew and replaces both maps. Pointers handed out by FindTable and Tables do not
// outlive it.
void Schema::Load(Connection& connection) {
    // Tables another station made since: declared here before they are read.
    std::int64_t serverVersion = -1;
    // Cleared before anything can fail, so that after an early return or an exception Current
    // answers false instead of vouching for a half-read picture.
    m_dataVersion = -1;
    std::int64_t dataVersion = -1;
    if (!connection.Server()) {
        // Read first: a commit of another connection during the reading
        // makes the next look read again.
        auto st = connection.Prepare("PRAGMA data_version");
        dataVersion = st.Step() ? st.Int(0) : -1;
    }
    if (pg::Session* server = connection.Server()) {
        try {
            // Read before the tables: a change that comes in during the reading leaves the older
            // number here, so a later comparison of versions differs and reads again.
            serverVersion = pg::SchemaVersion(*server);
            pg::DeclareServerTables(connection.Handle(), *server);
        } catch (const dao::Error& error) {
            // A server out of reach keeps the definitions known (a rollback
            // must not fail for it); they are read again once it answers.
            if (!IsBusyError(error.Number())) throw;
            // The maps are still untouched at this point, and -1 marks the version as unknown.
            m_schemaVersion = -1;
            return;
        }
    }
    // Stands after the server steps on purpose: were the maps cleared earlier, the return above
    // would leave an empty schema instead of the known one.
    m_tables.clear();
    m_queries.clear();
    bool hasMeta = false;
    {
        // A file may lack the description tables. Then all fields are derived from SQLite's
        // columns, and no indexes or queries are listed.
        auto st = connection.Prepare("SELECT count(*) FROM sqlite_master WHERE name='MSysFields'");
        hasMeta = st.Step() && st.Int(0) > 0;
    }
    // The names are gathered first, so that the statement on sqlite_master is finished before the
    // other queries run for each table.
    std::vector<std::string> names;
    {
        auto st = connection.Prepare("SELECT name FROM sqlite_master WHERE type='table' AND "
                                     "substr(name, 1, 7) <> 'sqlite_'");
        while (st.Step())
            names.push_back(st.Text(0));
    }
    for (const auto& name : names) {
        TableInfo table;
        table.name = name;
        table.system = IsSystemName(name);
        std::vector<FieldInfo> derived;
        {
            auto st = connection.Prepare("SELECT name, type, pk FROM pragma_table_info(?)");
            st.BindText(1, name);
            while (st.Step())
                derived.push_back(DeriveField(st.Text(0), st.Text(1), st.Int(2) == 1));
        }
        int pkCount = 0;
        for (const auto& f : derived)
            pkCount += f.AutoIncrement() ? 1 : 0;
        if (pkCount > 1)
            for (auto& f : derived)
                f.attributes &= ~16;
        std::vector<FieldInfo> described;
        // The system tables have no rows about themselves, so their fields stay as derived.
        if (hasMeta && !table.system) {
            auto st = connection.Prepare(
                "SELECT Name, Type, Size, Attributes, Required, AllowZeroLength, DefaultValue, "
                "ValidationRule,"
                " ValidationText FROM MSysFields WHERE TableName=? ORDER BY Ordinal");
            st.BindText(1, name);
            while (st.Step()) {
                FieldInfo f;
                f.name = st.Text(0);
                f.type = static_cast<int>(st.Int(1));
                f.size = static_cast<int>(st.Int(2));
                f.attributes = static_cast<int>(st.Int(3));
                f.required = st.Int(4) != 0;
                f.allowZeroLength = st.Int(5) != 0;
                f.defaultValue = st.Text(6);
                f.validationRule = st.Text(7);
                f.validationText = st.Text(8);
                described.push_back(f);
            }
        }
        // SQLite's column list decides which fields exist; the description
        // adds what SQLite cannot hold.
        for (const auto& d : described)
            for (const auto& f : derived)
                if (SameName(f.name, d.name)) {
                    // The stored Ordinal sets the order of the fields, and a description whose
                    // column is gone finds no partner and drops out. With SQLite columns A, B, C
                    // and descriptions for C and A, this gives C, A, and the loop below adds B at
                    // the end.
                    table.fields.push_back(d);
                    // The spelling is taken from SQLite, since the description may differ from it
                    // in case.
                    table.fields.back().name = f.name;
                }
        for (const auto& f : derived) {
            bool known = false;
            for (const auto& t : table.fields)
                known = known || SameName(t.name, f.name);
            if (!known) table.fields.push_back(f);
        }
        // Indexes come from MSysIndexes alone; one that exists only in SQLite does not appear in
        // the picture.
        if (hasMeta && !table.system) {
            auto st = connection.Prepare("SELECT Name, SqlName, Fields, IsPrimary, IsUnique, "
                                         "IsRequired, IgnoreNulls, IsClustered, IsForeign"
                                         " FROM MSysIndexes WHERE TableName=? ORDER BY Ordinal");
            st.BindText(1, name);
            while (st.Step()) {
                IndexInfo index;
                index.name = st.Text(0);
                index.sqlName = st.Text(1);
                index.fields = ParseIndexFields(st.Text(2));
                index.primary = st.Int(3) != 0;
                index.unique = st.Int(4) != 0;
                index.required = st.Int(5) != 0;
                index.ignoreNulls = st.Int(6) != 0;
                index.clustered = st.Int(7) != 0;
                index.foreign = st.Int(8) != 0;
                table.indexes.push_back(index);
            }
        }
        m_tables[Key(name)] = std::move(table);
    }
    if (hasMeta) {
        auto st = connection.Prepare("SELECT Name, SQL FROM MSysQueries");
        // The pair keeps the name as it was written, since the key is a folded form; FindQuery
        // returns the second part and QueryNames the first.
        while (st.Step())
            m_queries[Key(st.Text(0))] = {st.Text(0), st.Text(1)};
    }
    if (connection.Server()) {
        // The number read at the start, not a new one, for the reason given there.
        m_schemaVersion = serverVersion;
    } else {
        auto st = connection.Prepare("PRAGMA schema_version");
        m_schemaVersion = st.Step() ? st.Int(0) : -1;
        m_dataVersion = dataVersion;
    }
    Touch();
}

bool Schema::Current(Connection& connection) const {
    if (connection.Server() || m_dataVersion < 0) return false;
    auto data = connection.Prepare("PRAGMA data_version");
    if (!data.Step() || data.Int(0) != m_dataVersion) return false;
    auto schema = connection.Prepare("PRAGMA schema_version");
    return schema.Step() && schema.Int(0) == m_schemaVersion;
}

// A cheaper look than Current for a local file: it compares schema_version alone, so a commit that
// changes only rows does not cause a reload.
void Schema::RefreshIfChanged(Connection& connection) {
    std::int64_t version = -1;
    if (pg::Session* server = connection.Server()) {
        switch (server->TakeSchemaNews()) {
        case pg::Session::SchemaNews::None:
            return;
        case pg::Session::SchemaNews::Changed:
            // The version moves when a change begins, the notice comes at its
            // commit: only reading again sees what committed.
            Load(connection);
            return;
        case pg::Session::SchemaNews::Unknown:
            // Without a reliable notice the version numbers are compared, at the price of a
            // question to the server.
            if (pg::SchemaVersion(*server) != m_schemaVersion) Load(connection);
            return;
        }
    }
    {
        auto st = connection.Prepare("PRAGMA schema_version");
        version = st.Step() ? st.Int(0) : -1;
    }
    if (version != m_schemaVersion) Load(connection);
}

// The result points into the cache, so a Load or the removal of the table ends its life. The
// methods that change a table therefore copy what they need before they touch the map.
const TableInfo* Schema::FindTable(std::string_view name) const {
    auto it = m_tables.find(Key(name));
    return it == m_tables.end() ? nullptr : &it->second;
}

// System tables are in the list too; a caller that does not want them must look at the system
// flag.
std::vector<const TableInfo*> Schema::Tables() const {
    std::vector<const TableInfo*> list;
    for (const auto& [key, table] : m_tables)
        list.push_back(&table);
    return list;
}

// Returns a copy of the text, so it stays good after the entry is erased, which RenameQuery relies
// on.
std::optional<std::string> Schema::FindQuery(std::string_view name) const {
    auto it = m_queries.find(Key(name));
    if (it == m_queries.end()) return std::nullopt;
    return it->second.second;
}

std::vector<std::string> Schema::QueryNames() const {
    std::vector<std::string> names;
    for (const auto& [key, query] : m_queries)
        names.push_back(query.first);
    return names;
}

// Replaces all rows about a table: delete first, then insert from the vectors. A TableInfo with
// just a name therefore wipes the description, which is how DropTable and RenameTable use it. The
// callers here hold a WriteGuard, so the gap between delete and insert is not committed by itself.
void Schema::SaveTableMeta(Connection& connection, const TableInfo& table) {
    {
        auto st = connection.Prepare("DELETE FROM MSysFields WHERE TableName=?");
        st.BindText(1, table.name).Run();
    }
    {
        auto st = connection.Prepare("DELETE FROM MSysIndexes WHERE TableName=?");
        st.BindText(1, table.name).Run();
    }
    int ordinal = 0;
    // The Ordinal is the place in the vector, counted from 0; Load sorts by it, so the order of
    // fields survives even where it differs from SQLite's column order.
    for (const auto& f : table.fields) {
        auto st = connection.Prepare("INSERT INTO MSysFields VALUES(?,?,?,?,?,?,?,?,?,?,?)");
        st.BindText(1, table.name).BindText(2, f.name).BindInt(3, ordinal++).BindInt(4, f.type);
        st.BindInt(5, f.size)
            .BindInt(6, f.attributes)
            .BindInt(7, f.required)
            .BindInt(8, f.allowZeroLength);
        st.BindText(9, f.defaultValue)
            .BindText(10, f.validationRule)
            .BindText(11, f.validationText)
            .Run();
    }
    ordinal = 0;
    for (const auto& i : table.indexes) {
        auto st = connection.Prepare("INSERT INTO MSysIndexes VALUES(?,?,?,?,?,?,?,?,?,?,?)");
        st.BindText(1, table.name)
            .BindText(2, i.name)
            .BindText(3, i.sqlName)
            .BindText(4, IndexFieldsText(i));
        st.BindInt(5, ordinal++).BindInt(6, i.primary).BindInt(7, i.unique).BindInt(8, i.required);
        st.BindInt(9, i.ignoreNulls).BindInt(10, i.clustered).BindInt(11, i.foreign).Run();
    }
}

// Makes the index and writes the name it got into index.sqlName. It must therefore run before
// SaveTableMeta, and on the IndexInfo that will be saved; otherwise DropIndex would not know what
// to drop.
void Schema::CreateSqliteIndex(Connection& connection, const TableInfo& table, IndexInfo& index) {
    if (pg::Session* server = connection.Server()) {
        index.sqlName = table.name + "_" + index.name;
        pg::CreateServerIndex(*server, table, index);
        return;
    }
    const FieldInfo* rowid = table.RowidField();
    // A single ascending AutoIncrement field is already unique and ordered as the rowid, so no
    // index is made, and the empty sqlName records that. A descending one gets an index of its
    // own.
    if (index.fields.size() == 1 && rowid && SameName(index.fields[0].name, rowid->name) &&
        !index.fields[0].descending) {
        index.sqlName.clear(); // the rowid is this index
        return;
    }
    // Index names are shared by a whole SQLite database, and many tables have an index of the same
    // name, so the table's name goes in front: "Clienti|PrimaryKey" and "Ordini|PrimaryKey" can
    // stand side by side.
    index.sqlName = table.name + "|" + index.name;
    // A primary index becomes an ordinary UNIQUE one; its being primary, like the flags for
    // required, nulls, clustered and foreign, is kept only in MSysIndexes.
    std::string sql = std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") +
                      "INDEX " + Quote(index.sqlName) + " ON " + Quote(table.name) + "(";
    for (std::size_t i = 0; i < index.fields.size(); ++i) {
        if (i) sql += ",";
        sql += Quote(index.fields[i].name);
        if (index.fields[i].descending) sql += " DESC";
    }
    sql += ")";
    connection.Exec(sql);
}

// Checks the name, the fields and the duplicates before anything is written, then makes the table,
// its indexes and its description under one guard.
void Schema::CreateTable(Connection& connection, const TableInfo& source) {
    if (FindTable(source.name)) Raise(3010, "TableDefs", source.name);
    if (source.fields.empty()) Raise(3264, "TableDefs", source.name);
    TableInfo table = source;
    int autoCount = 0;
    for (auto& f : table.fields) {
        // SQLite allows one rowid per table, so the first AutoIncrement field keeps the mark and
        // later ones lose it. All of them become dbLong, since the type is set after the mark is
        // taken.
        if (f.AutoIncrement()) {
            if (++autoCount > 1) f.attributes &= ~16;
            f.type = dbLong;
        }
        if (f.size <= 0) f.size = DefaultFieldSize(f.type);
    }
    for (std::size_t i = 0; i < table.fields.size(); ++i)
        for (std::size_t j = i + 1; j < table.fields.size(); ++j)
            if (SameName(table.fields[i].name, table.fields[j].name))
                Raise(3191, "TableDefs", table.fields[j].name);
    WriteGuard guard(connection);
    std::string sql = "CREATE TABLE " + Quote(table.name) + "(";
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        if (i) sql += ",";
        sql += ColumnDeclaration(table.fields[i]);
    }
    sql += ")";
    if (pg::Session* server = connection.Server())
        pg::CreateServerTableColumns(*server, table);
    else
        connection.Exec(sql);
    // Taken by reference, so that the sqlName set by CreateSqliteIndex lands in the table that is
    // saved and cached below. An unknown field raises here, before Commit is reached.
    for (auto& index : table.indexes) {
        for (const auto& f : index.fields)
            if (!table.FindField(f.name)) Raise(3265, "Indexes", f.name);
        CreateSqliteIndex(connection, table, index);
    }
    if (pg::Session* server = connection.Server())
        pg::DeclareServerTable(connection.Handle(), *server, table);
    SaveTableMeta(connection, table);
    guard.Commit();
    // The map changes only after the commit, so a failure above leaves the picture as it was.
    m_tables[Key(table.name)] = table;
    Touch();
}

void Schema::DropTable(Connection& connection, std::string_view name) {
    const TableInfo* table = FindTable(name);
    if (!table) Raise(3265, "TableDefs", name);
    // A copy in the stored spelling: the entry it comes from is erased below, and the name passed
    // in may differ in case.
    std::string real = table->name;
    WriteGuard guard(connection);
    connection.Exec("DROP TABLE " + Quote(real));
    if (pg::Session* server = connection.Server()) {
        server->Exec("DROP TABLE " + pg::ServerName(real));
        pg::SchemaChanged(*server);
        pg::ForgetServerTable(connection.Handle(), real);
    }
    // Saving a table without fields and indexes only deletes its rows.
    TableInfo empty;
    empty.name = real;
    SaveTableMeta(connection, empty);
    {
        // Kinds 1 to 3 belong to a table, its fields and its indexes. Kind 4 is for queries, so a
        // query's properties are not touched by the removal of a table.
        auto st =
            connection.Prepare("DELETE FROM MSysProperties WHERE Owner=? AND Kind IN (1,2,3)");
        st.BindText(1, real).Run();
    }
    guard.Commit();
    m_tables.erase(Key(real));
    connection.ClearCache();
    Touch();
}

void Schema::RenameTable(Connection& connection, std::string_view from, std::string_view to) {
    const TableInfo* table = FindTable(from);
    if (!table) Raise(3265, "TableDefs", from);
    // A change of case alone is let through: "clienti" to "Clienti" finds the table itself, which
    // is not a clash.
    if (FindTable(to) && !SameName(from, to)) Raise(3010, "TableDefs", to);
    TableInfo renamed = *table;
    std::string old = table->name;
    renamed.name = std::string(to);
    WriteGuard guard(connection);
    if (pg::Session* server = connection.Server()) {
        // Two names can give the same server name, for which no ALTER is sent; the local
        // declaration is still renewed under the new spelling.
        if (pg::ServerName(old) != pg::ServerName(renamed.name))
            server->Exec("ALTER TABLE " + pg::ServerName(old) + " RENAME TO " +
                         pg::ServerName(renamed.name));
        pg::SchemaChanged(*server);
        pg::ForgetServerTable(connection.Handle(), old);
        pg::DeclareServerTable(connection.Handle(), *server, renamed);
    } else {
        // SQLite keeps the indexes and their names through a rename, so the sqlName values copied
        // into renamed, built from the old table name, still fit and stay as they are.
        connection.Exec("ALTER TABLE " + Quote(old) + " RENAME TO " + Quote(renamed.name));
    }
    // The old rows must go before the new ones are written: when only the case changes, both names
    // match the same rows, and the reverse order would delete the description just saved.
    TableInfo empty;
    empty.name = old;
    SaveTableMeta(connection, empty);
    SaveTableMeta(connection, renamed);
    {
        auto st = connection.Prepare(
            "UPDATE MSysProperties SET Owner=? WHERE Owner=? AND Kind IN (1,2,3)");
        st.BindText(1, renamed.name).BindText(2, old).Run();
    }
    guard.Commit();
    // Erased before the insert for the same reason: a change of case gives the same key for both
    // names.
    m_tables.erase(Key(old));
    m_tables[Key(renamed.name)] = renamed;
    connection.ClearCache();
    Touch();
}

// sourceOfField runs parallel to to.fields, one entry for each: the old column's name, "rowid" for
// the row number, or an empty text for a field without a source, which is left out and stays Null
// in the copied rows. The caller holds the guard and must make the indexes again, since they go
// with the old table.
void Schema::Rebuild(Connection& connection, const TableInfo& from, const TableInfo& to,
                     const std::vector<std::string>& sourceOfField) {
    // SQLite cannot change every definition in place: a new table takes the
    // rows with their rowids, then replaces the old one under its name.
    std::string temp = to.name + "$rebuild";
    std::string sql = "CREATE TABLE " + Quote(temp) + "(";
    for (std::size_t i = 0; i < to.fields.size(); ++i) {
        if (i) sql += ",";
        sql += ColumnDeclaration(to.fields[i]);
    }
    sql += ")";
    connection.Exec(sql);
    std::string targets = "rowid";
    std::string sources = "rowid";
    for (std::size_t i = 0; i < to.fields.size(); ++i) {
        if (sourceOfField[i].empty()) continue;
        // The list of targets already has rowid, and an AutoIncrement column is the same thing, so
        // naming it would set it twice. Adding an ID to a table T with the field Nome copies
        // (rowid,"Nome") from rowid,"Nome", and each row's old rowid becomes its ID.
        if (to.fields[i].AutoIncrement()) continue; // it is the rowid itself
        targets += "," + Quote(to.fields[i].name);
        sources +=
            "," + (sourceOfField[i] == "rowid" ? std::string("rowid") : Quote(sourceOfField[i]));
    }
    connection.Exec("INSERT INTO " + Quote(temp) + "(" + targets + ") SELECT " + sources +
                    " FROM " + Quote(from.name));
    // The old table must be gone before the new one can take its name.
    connection.Exec("DROP TABLE " + Quote(from.name));
    connection.Exec("ALTER TABLE " + Quote(temp) + " RENAME TO " + Quote(to.name));
    connection.ClearCache();
}

// Goes one of three ways: on the server, by a rebuild for the table's first AutoIncrement field,
// or by a plain ADD COLUMN. A field marked AutoIncrement in a table that already has such a field
// is added as an ordinary one.
void Schema::AddField(Connection& connection, std::string_view tableName, const FieldInfo& source) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    if (table->FindField(source.name)) Raise(3191, "Fields", source.name);
    FieldInfo field = source;
    if (field.size <= 0) field.size = DefaultFieldSize(field.type);
    TableInfo changed = *table;
    WriteGuard guard(connection);
    if (pg::Session* server = connection.Server()) {
        // On the server a column joins the table where it is; a new
        // AutoNumber key would renumber the rows, which the server does not.
        if (field.AutoIncrement() && !table->RowidField()) RefuseOnServer(connection);
        if (field.AutoIncrement()) field.attributes &= ~16;
        changed.fields.push_back(field);
        server->Exec("ALTER TABLE " + pg::ServerName(table->name) + " ADD COLUMN " +
                     pg::ServerColumn(field));
        pg::SchemaChanged(*server);
        pg::RedeclareServerTable(connection.Handle(), *server, changed);
    } else if (field.AutoIncrement() && !table->RowidField()) {
        // ADD COLUMN in SQLite cannot add a primary key, so this case needs the rebuild.
        field.type = dbLong;
        changed.fields.push_back(field);
        std::vector<std::string> sources;
        for (const auto& f : table->fields)
            sources.push_back(f.name);
        // The entry for the new field, which stands last in changed.fields; without it the list
        // would be one shorter than the fields Rebuild walks through.
        sources.push_back("rowid");
        Rebuild(connection, *table, changed, sources);
        // The rebuild dropped the old table together with its indexes, so all are made again on
        // the new one.
        for (auto& index : changed.indexes)
            CreateSqliteIndex(connection, changed, index);
    } else {
        if (field.AutoIncrement()) field.attributes &= ~16;
        // ADD COLUMN puts the column last, and so does push_back, so both orders agree.
        changed.fields.push_back(field);
        connection.Exec("ALTER TABLE " + Quote(table->name) + " ADD COLUMN " +
                        ColumnDeclaration(field));
    }
    SaveTableMeta(connection, changed);
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    connection.ClearCache();
    Touch();
}

// Refuses the last field, since a table needs one, and a field that an index uses; the index has
// to be dropped first.
void Schema::DropField(Connection& connection, std::string_view tableName,
                       std::string_view fieldName) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    int position = table->FieldPosition(fieldName);
    if (position < 0) Raise(3265, "Fields", fieldName);
    if (table->fields.size() == 1) Raise(3264, "Fields", fieldName);
    for (const auto& index : table->indexes)
        for (const auto& f : index.fields)
            if (SameName(f.name, fieldName)) Raise(3280, "Fields", fieldName);
    TableInfo changed = *table;
    changed.fields.erase(changed.fields.begin() + position);
    std::vector<std::string> sources;
    for (const auto& f : changed.fields)
        sources.push_back(f.name);
    WriteGuard guard(connection);
    if (pg::Session* server = connection.Server()) {
        // The name comes from the cached table, because changed no longer has the field.
        server->Exec("ALTER TABLE " + pg::ServerName(table->name) + " DROP COLUMN " +
                     pg::ServerName(table->fields[static_cast<std::size_t>(position)].name));
        pg::SchemaChanged(*server);
        pg::RedeclareServerTable(connection.Handle(), *server, changed);
    } else {
        Rebuild(connection, *table, changed, sources);
        for (auto& index : changed.indexes)
            CreateSqliteIndex(connection, changed, index);
    }
    SaveTableMeta(connection, changed);
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    Touch();
}

void Schema::RenameField(Connection& connection, std::string_view tableName, std::string_view from,
                         std::string_view to) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    int position = table->FieldPosition(from);
    if (position < 0) Raise(3265, "Fields", from);
    if (table->FindField(to) && !SameName(from, to)) Raise(3191, "Fields", to);
    TableInfo changed = *table;
    // The stored spelling, kept before it is overwritten: the ALTER, the index fields and the
    // properties are all matched against it.
    std::string old = changed.fields[static_cast<std::size_t>(position)].name;
    changed.fields[static_cast<std::size_t>(position)].name = std::string(to);
    // MSysIndexes names its fields by text, so the new name has to be carried into each index;
    // SQLite adjusts its own indexes with RENAME COLUMN.
    for (auto& index : changed.indexes)
        for (auto& f : index.fields)
            if (SameName(f.name, old)) f.name = std::string(to);
    WriteGuard guard(connection);
    if (pg::Session* server = connection.Server()) {
        if (pg::ServerName(old) != pg::ServerName(to))
            server->Exec("ALTER TABLE " + pg::ServerName(table->name) + " RENAME COLUMN " +
                         pg::ServerName(old) + " TO " + pg::ServerName(to));
        pg::SchemaChanged(*server);
        pg::RedeclareServerTable(connection.Handle(), *server, changed);
    } else {
        connection.Exec("ALTER TABLE " + Quote(table->name) + " RENAME COLUMN " + Quote(old) +
                        " TO " + Quote(to));
    }
    SaveTableMeta(connection, changed);
    {
        // For properties of kind 2 Owner is the table and Sub the field, so only Sub changes.
        auto st = connection.Prepare(
            "UPDATE MSysProperties SET Sub=? WHERE Kind=2 AND Owner=? AND Sub=?");
        st.BindText(1, to).BindText(2, table->name).BindText(3, old).Run();
    }
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    connection.ClearCache();
    Touch();
}

// Changes the description only: the column in SQLite or on the server stays as declared, and
// stored values are not converted. A new type shows when values are read through ConvertStored.
void Schema::UpdateField(Connection& connection, std::string_view tableName,
                         const FieldInfo& field) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    int position = table->FieldPosition(field.name);
    if (position < 0) Raise(3265, "Fields", field.name);
    TableInfo changed = *table;
    changed.fields[static_cast<std::size_t>(position)] = field;
    WriteGuard guard(connection);
    SaveTableMeta(connection, changed);
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    Touch();
}

void Schema::AddIndex(Connection& connection, std::string_view tableName, const IndexInfo& source) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    if (table->FindIndex(source.name)) Raise(3284, "Indexes", source.name);
    if (source.fields.empty()) Raise(3264, "Indexes", source.name);
    // A table can have one primary index; a second is refused before the guard is opened.
    if (source.primary)
        for (const auto& i : table->indexes)
            if (i.primary) Raise(3283, "Indexes", source.name);
    for (const auto& f : source.fields)
        if (!table->FindField(f.name)) Raise(3265, "Indexes", f.name);
    TableInfo changed = *table;
    IndexInfo index = source;
    // A primary key takes no Nulls, so the flag is set whatever the caller passed.
    if (index.primary) index.required = true;
    WriteGuard guard(connection);
    // Runs before push_back, so that the copy put into the table already carries its sqlName.
    CreateSqliteIndex(connection, changed, index);
    changed.indexes.push_back(index);
    if (pg::Session* server = connection.Server())
        pg::DeclareServerTable(connection.Handle(), *server, changed);
    SaveTableMeta(connection, changed);
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    Touch();
}

void Schema::DropIndex(Connection& connection, std::string_view tableName,
                       std::string_view indexName) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    TableInfo changed = *table;
    auto it = std::find_if(changed.indexes.begin(), changed.indexes.end(),
                           [&](const IndexInfo& i) { return SameName(i.name, indexName); });
    if (it == changed.indexes.end()) Raise(3265, "Indexes", indexName);
    WriteGuard guard(connection);
    if (pg::Session* server = connection.Server()) {
        server->Exec("DROP INDEX IF EXISTS " + pg::ServerName(it->sqlName));
        pg::SchemaChanged(*server);
    } else if (!it->sqlName.empty()) {
        connection.Exec("DROP INDEX IF EXISTS " + Quote(it->sqlName));
    }
    // Only now, since the statements above still read the name through the iterator.
    changed.indexes.erase(it);
    SaveTableMeta(connection, changed);
    {
        auto st =
            connection.Prepare("DELETE FROM MSysProperties WHERE Kind=3 AND Owner=? AND Sub=?");
        st.BindText(1, table->name).BindText(2, indexName).Run();
    }
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    connection.ClearCache();
    Touch();
}

// Takes over just three flags, none of which is part of the index SQLite holds. Other fields, a
// new uniqueness or a new primary mark would need the index made again, so they are ignored here.
// A name that matches no index changes nothing and raises nothing.
void Schema::UpdateIndex(Connection& connection, std::string_view tableName,
                         const IndexInfo& index) {
    const TableInfo* table = FindTable(tableName);
    if (!table) Raise(3265, "TableDefs", tableName);
    TableInfo changed = *table;
    for (auto& i : changed.indexes)
        if (SameName(i.name, index.name)) {
            i.required = index.required;
            i.ignoreNulls = index.ignoreNulls;
            i.clustered = index.clustered;
        }
    WriteGuard guard(connection);
    SaveTableMeta(connection, changed);
    guard.Commit();
    m_tables[Key(changed.name)] = changed;
    Touch();
}

// A single statement, so it opens no guard. Name is the primary key of MSysQueries, so an existing
// query of that name is replaced and not doubled.
void Schema::SaveQuery(Connection& connection, std::string_view name, std::string_view sql) {
    auto st = connection.Prepare("INSERT OR REPLACE INTO MSysQueries(Name, SQL) VALUES(?,?)");
    st.BindText(1, name).BindText(2, sql).Run();
    m_queries[Key(name)] = {std::string(name), std::string(sql)};
    Touch();
}

// An unknown name is no error: the deletes match no rows, and the generation still moves on.
void Schema::DropQuery(Connection& connection, std::string_view name) {
    WriteGuard guard(connection);
    {
        auto st = connection.Prepare("DELETE FROM MSysQueries WHERE Name=?");
        st.BindText(1, name).Run();
    }
    {
        auto st = connection.Prepare("DELETE FROM MSysProperties WHERE Kind=4 AND Owner=?");
        st.BindText(1, name).Run();
    }
    guard.Commit();
    m_queries.erase(Key(name));
    Touch();
}

void Schema::RenameQuery(Connection& connection, std::string_view from, std::string_view to) {
    auto sql = FindQuery(from);
    if (!sql) Raise(3265, "QueryDefs", from);
    if (FindQuery(to) && !SameName(from, to)) Raise(3012, "QueryDefs", to);
    WriteGuard guard(connection);
    {
        auto st = connection.Prepare("UPDATE MSysQueries SET Name=? WHERE Name=?");
        st.BindText(1, to).BindText(2, from).Run();
    }
    {
        auto st = connection.Prepare("UPDATE MSysProperties SET Owner=? WHERE Kind=4 AND Owner=?");
        st.BindText(1, to).BindText(2, from).Run();
    }
    guard.Commit();
    // Erasing comes first, because a rename that changes only the case gives both names the same
    // key.
    m_queries.erase(Key(from));
    m_queries[Key(to)] = {std::string(to), *sql};
    Touch();
}

// Reads from the database each time, since properties are not part of the cached maps. They come
// in rowid order, which is the order in which they were first written, as WriteProperty updates
// existing rows in place.
std::vector<StoredProperty> Schema::ReadProperties(Connection& connection, PropertyOwner kind,
                                                   std::string_view owner, std::string_view sub) {
    std::vector<StoredProperty> list;
    auto st = connection.Prepare("SELECT Name, Type, Value FROM MSysProperties WHERE Kind=? AND "
                                 "Owner=? AND Sub=? ORDER BY rowid");
    st.BindInt(1, static_cast<int>(kind)).BindText(2, owner).BindText(3, sub);
    while (st.Step()) {
        StoredProperty p;
        p.name = st.Text(0);
        p.type = static_cast<int>(st.Int(1));
        // The Value column has no declared type, so SQLite keeps each value as it was bound; the
        // stored Type brings it back to its DAO type.
        p.value = ConvertStored(st.Value(2), p.type);
        list.push_back(std::move(p));
    }
    return list;
}

// MSysProperties has no unique key, so a replacing insert would add a second row; the method looks
// first and then updates or inserts. One guard spans the look and the write. Touch is not called,
// since nothing cached changes.
void Schema::WriteProperty(Connection& connection, PropertyOwner kind, std::string_view owner,
                           std::string_view sub, const StoredProperty& property) {
    WriteGuard guard(connection);
    bool exists = false;
    {
        auto st = connection.Prepare(
            "SELECT 1 FROM MSysProperties WHERE Kind=? AND Owner=? AND Sub=? AND Name=?");
        st.BindInt(1, static_cast<int>(kind))
            .BindText(2, owner)
            .BindText(3, sub)
            .BindText(4, property.name);
        exists = st.Step();
    }
    if (exists) {
        auto st = connection.Prepare("UPDATE MSysProperties SET Type=?, Value=? WHERE Kind=? AND "
                                     "Owner=? AND Sub=? AND Name=?");
        st.BindInt(1, property.type).Bind(2, property.value).BindInt(3, static_cast<int>(kind));
        st.BindText(4, owner).BindText(5, sub).BindText(6, property.name).Run();
    } else {
        auto st = connection.Prepare(
            "INSERT INTO MSysProperties(Kind, Owner, Sub, Name, Type, Value) VALUES(?,?,?,?,?,?)");
        st.BindInt(1, static_cast<int>(kind))
            .BindText(2, owner)
            .BindText(3, sub)
            .BindText(4, property.name);
        st.BindInt(5, property.type).Bind(6, property.value).Run();
    }
    guard.Commit();
}

void Schema::DeleteProperty(Connection& connection, PropertyOwner kind, std::string_view owner,
                            std::string_view sub, std::string_view name) {
    auto st = connection.Prepare(
        "DELETE FROM MSysProperties WHERE Kind=? AND Owner=? AND Sub=? AND Name=?");
    st.BindInt(1, static_cast<int>(kind))
        .BindText(2, owner)
        .BindText(3, sub)
        .BindText(4, name)
        .Run();
    // The count of deleted rows tells whether the property was there, which saves a query
    // beforehand.
    if (connection.Changes() == 0) Raise(3270, "Properties", name);
}

} // namespace dao
