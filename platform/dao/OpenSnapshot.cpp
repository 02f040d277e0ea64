// Opening a snapshot, and a dynaset over what no single table holds: the
// values are fixed at open, copied into the database's scratch connection.
#include <sqlite3.h>

#include <algorithm>
#include <optional>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/RecordsetOpening.h"
#include "platform/vb/Ansi.h"

namespace dao {

namespace {

// How many rows a snapshot keeps in memory before it takes a table.
constexpr std::size_t kSnapshotRowsInMemory = 1000;

// The affinity of a column declared for the type (ColumnDeclaration).
char AffinityOf(int type) {
    switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
        return 'i';
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
        return 'r';
    case dbText:
    case dbMemo:
        return 't';
    // Types not listed, dbLongBinary among them, get no affinity, so their values are stored as
    // they come.
    default:
        return 'b';
    }
}

// Whether a column of that affinity stores a value of that class unchanged.
bool StoredAsIs(char affinity, int kind) {
    // SQLite leaves Null and blobs alone whatever the affinity of the column.
    if (kind == SQLITE_NULL || kind == SQLITE_BLOB || affinity == 'b') return true;
    switch (affinity) {
    case 'i':
        return kind == SQLITE_INTEGER;
    case 'r':
        // An integer 5 put into a real column would come back as 5.0, so an integer does not count
        // as unchanged here.
        return kind == SQLITE_FLOAT;
    default:
        return kind == SQLITE_TEXT;
    }
}

// The set's id makes the name: id 7 gives "snap7". SpillRows and InsertInto both go through here,
// so they name the same table.
std::string TableOf(const RowSet& rows) {
    return "snap" + std::to_string(rows.id);
}

std::string InsertInto(const RowSet& rows) {
    std::string insert = "INSERT INTO " + Quote(TableOf(rows)) + " VALUES(";
    // One placeholder for each declared column, so the declarations must be filled first; three of
    // them give "VALUES(?,?,?)".
    for (std::size_t i = 0; i < rows.declarations.size(); ++i)
        insert += i ? ",?" : "?";
    return insert + ")";
}

} // namespace

// Creates the scratch table and writes the rows held in memory into it, in order. SQLite numbers
// the rows of the new table 1, 2, 3, which matches the rowids OpenSnapshot has already counted.
// The caller drops the values in memory afterwards.
void Recordset::SpillRows(Connection& scratch) {
    RowSet& rows = *m_rows;
    const std::string temp = TableOf(rows);
    std::string create = "CREATE TABLE " + Quote(temp) + "(";
    for (std::size_t i = 0; i < rows.declarations.size(); ++i)
        create += (i ? "," : "") + rows.declarations[i];
    scratch.Exec(create + ")");
    rows.source = temp;
    rows.temporary = true;
    // OpenSnapshot already holds a guard on this connection when it calls here, so the two guards
    // are nested.
    WriteGuard guard(scratch);
    auto put = scratch.Prepare(InsertInto(rows));
    for (const auto& row : rows.values) {
        for (std::size_t i = 0; i < row.size(); ++i)
            put.Bind(static_cast<int>(i + 1), row[i]);
        put.Run();
        // SQLite takes new bindings on a stepped statement only after a reset.
        sqlite3_reset(put.Handle());
    }
    guard.Commit();
}

// Reads the whole result once. Rows stay in memory until there are too many or a value would be
// altered by its declared type; from that row on everything lives in a scratch table. Column types
// must be settled before the loop, except for columns typed by their first value afterwards.
void Recordset::OpenSnapshot() {
    auto database = OwnerDatabase();
    Connection& connection = *m_connection;
    m_columns.clear();
    ForgetTexts();
    auto rows = std::make_shared<RowSet>();
    rows->id = NewSetId();
    std::string selectSql;
    const std::vector<vb::Variant>& binds = m_source.parameters;
    std::vector<std::string> names;
    std::vector<int> types; // of computed columns, as the translator knows them
    // Declared before the statement, so it is destroyed after it: the files stay attached as long
    // as the SELECT that reads them exists.
    std::optional<AttachedFiles> attached;

    if (!m_source.table.empty()) {
        const TableInfo* table = database->Definitions().FindTable(m_source.table);
        if (!table) Raise(3078, "Database", m_source.table);
        m_columns = TableColumns(*table);
        selectSql = "SELECT ";
        for (std::size_t i = 0; i < table->fields.size(); ++i)
            selectSql += (i ? "," : "") + Quote(table->fields[i].name);
        selectSql += " FROM " + Quote(table->name) + " ORDER BY rowid";
    } else {
        const sql::Translation& t = m_source.translation;
        if (t.kind != sql::StatementKind::Select) Raise(3219, "Database", m_source.name);
        // Rows from another file are copied while it is attached.
        if (!t.attachments.empty()) attached.emplace(connection, t.attachments);
        selectSql = t.sql;
        names = t.columns;
        types = t.columnTypes;
    }

    // Values fixed at open: the rows are copied into the database's scratch
    // connection, where Find can still run criteria over them.
    auto scratch = database->Scratch();
    auto st = connection.Prepare(selectSql);
    sqlite3_stmt* h = st.Handle();
    int count = sqlite3_column_count(h);
    // A table source has filled the columns already; this branch describes those of a query.
    if (m_columns.empty()) {
        for (int i = 0; i < count; ++i) {
            RecordsetColumn column;
            std::size_t at = static_cast<std::size_t>(i);
            column.info.name =
                at < names.size() ? names[at] : vb::Utf8ToAnsi(sqlite3_column_name(h, i));
            // 0 stands for a type not yet known. The table's definition is tried first, then the
            // translator's type, then the declared type, and at the end of the method the values
            // themselves.
            column.info.type = 0;
            const char* table = sqlite3_column_table_name(h, i);
            const char* origin = sqlite3_column_origin_name(h, i);
            if (table && origin) {
                column.sourceTable = vb::Utf8ToAnsi(table);
                column.sourceField = vb::Utf8ToAnsi(origin);
                if (const TableInfo* t = database->Definitions().FindTable(column.sourceTable))
                    if (const FieldInfo* f = t->FindField(column.sourceField)) {
                        // Copying the definition overwrites the name, so the query's own name is
                        // put back.
                        std::string keep = column.info.name;
                        column.info = *f;
                        column.info.name = keep;
                    }
            }
            if (column.info.type == 0 && at < types.size()) column.info.type = types[at];
            if (column.info.type == 0)
                column.info.type = TypeFromDeclared(sqlite3_column_decltype(h, i));
            column.info.attributes &= ~dbAutoIncrField;
            m_columns.push_back(column);
        }
    }
    // Column names of the copy must differ even where the query's do not.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // The number comes from the zero-based position: a nameless third column becomes Expr1002.
        std::string name = m_columns[i].info.name.empty() ? "Expr" + std::to_string(1000 + i)
                                                          : m_columns[i].info.name;
        std::string unique = name;
        // Each name is compared with the earlier ones alone, which are final by then: three
        // columns called A become A, A_1 and A_2.
        for (int n = 1;; ++n) {
            bool clash = false;
            for (std::size_t j = 0; j < i; ++j)
                clash = clash || SameName(m_columns[j].sqlName, unique);
            if (!clash) break;
            unique = name + "_" + std::to_string(n);
        }
        m_columns[i].sqlName = unique;
    }
    rows->declarations.clear();
    std::vector<char> affinity; // 'i' integer, 'r' real, 't' text, 'b' none
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        // The changes go to a copy, so an unknown type stays 0 in m_columns and can still be set
        // from the data.
        FieldInfo declared = m_columns[i].info;
        declared.name = m_columns[i].sqlName;
        declared.attributes &= ~dbAutoIncrField;
        if (declared.type == 0) declared.type = dbLongBinary; // no affinity: values as they come
        rows->declarations.push_back(ColumnDeclaration(declared));
        affinity.push_back(AffinityOf(declared.type));
    }
    rows->connection = scratch;
    rows->sortedByRowid = true;
    rows->inMemory = true;
    // Must be set before the loop, because SpillRows works on m_rows.
    m_rows = rows;
    for (std::size_t i = 0; i < binds.size(); ++i)
        st.Bind(static_cast<int>(i + 1), binds[i]);
    const int copied = std::min(count, static_cast<int>(m_columns.size()));
    // The storage class of each column's first value that is not Null.
    std::vector<int> firstKind(m_columns.size(), SQLITE_NULL);
    {
        std::optional<WriteGuard> guard;
        // Declared after the guard, so that if the copy raises, the insert statement is destroyed
        // before the guard.
        std::optional<Statement> put;
        std::int64_t rowid = 0;
        while (st.Step()) {
            sqlite3_stmt* from = st.Handle();
            for (int i = 0; i < copied; ++i) {
                const auto at = static_cast<std::size_t>(i);
                // Asked before st.Value reads the column, since SQLite leaves the type undefined
                // once a value has been converted.
                if (firstKind[at] == SQLITE_NULL) firstKind[at] = sqlite3_column_type(from, i);
            }
            if (rows->inMemory) {
                // Kept in memory while small and while the declared types
                // would store the values as they come.
                bool keep = rows->values.size() < kSnapshotRowsInMemory;
                for (int i = 0; keep && i < copied; ++i)
                    keep = StoredAsIs(affinity[static_cast<std::size_t>(i)],
                                      sqlite3_column_type(from, i));
                if (keep) {
                    std::vector<vb::Variant> row(m_columns.size(), vb::Variant::Null());
                    for (int i = 0; i < copied; ++i)
                        row[static_cast<std::size_t>(i)] = st.Value(i);
                    rows->values.push_back(std::move(row));
                    rows->rowids.push_back(++rowid);
                    continue;
                }
                // The order matters: SpillRows needs the values before they are cleared, and the
                // insert can be prepared only once the table exists. The row that caused the move
                // is not in memory yet; it falls through and is written below.
                guard.emplace(*scratch);
                SpillRows(*scratch);
                rows->inMemory = false;
                rows->values.clear();
                rows->values.shrink_to_fit();
                put.emplace(scratch->Prepare(InsertInto(*rows)));
            }
            // Passes the value on with its storage class. Parameters count from 1, columns from 0.
            for (int i = 0; i < copied; ++i)
                sqlite3_bind_value(put->Handle(), i + 1, sqlite3_column_value(from, i));
            put->Run();
            sqlite3_reset(put->Handle());
            // Goes on from the rows held in memory: after 1000 of them this one is 1001, the
            // number SQLite gives it in the table.
            rows->rowids.push_back(++rowid);
        }
        put.reset();
        // There is no guard when all rows stayed in memory.
        if (guard) guard->Commit();
    }
    rows->deleted.assign(rows->rowids.size(), 0);
    // Computed columns take the type of what they hold.
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].info.type != 0) continue;
        const int kind = firstKind[i];
        // A column without any value other than Null ends up as text of size 255.
        m_columns[i].info.type = kind == SQLITE_INTEGER ? dbLong
                                 : kind == SQLITE_FLOAT ? dbDouble
                                 : kind == SQLITE_BLOB  ? dbLongBinary
                                                        : dbText;
        m_columns[i].info.size =
            m_columns[i].info.type == dbText ? 255 : DefaultFieldSize(m_columns[i].info.type);
    }
    for (auto& column : m_columns)
        column.updatable = false;
    m_rows = rows;
    m_updatable = false;
    m_cursor = -1;
    SetGo(0);
}

} // namespace dao
