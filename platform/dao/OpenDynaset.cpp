// Opening a dynaset: the rowids of the rows of one table are fixed at open
// and their values read live, so that changes by others show.
#include <sqlite3.h>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/RecordsetOpening.h"
#include "platform/vb/Ansi.h"

namespace dao {

namespace {

// The columns of a keyed SELECT (rowid first) when every one of them is a
// column of `base`; empty otherwise.
std::vector<RecordsetColumn> KeyedColumns(sqlite3_stmt* h, const TableInfo& base,
                                          const std::vector<std::string>& names, bool& keyed) {
    std::vector<RecordsetColumn> columns;
    const int count = sqlite3_column_count(h);
    keyed = count >= 1;
    // Column 0 is the rowid, so the loop starts at 1 and names[0] belongs to column 1.
    for (int i = 1; keyed && i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i - 1);
        const std::string name =
            at < names.size() ? names[at] : vb::Utf8ToAnsi(sqlite3_column_name(h, i));
        const char* table = sqlite3_column_table_name(h, i);
        const char* origin = sqlite3_column_origin_name(h, i);
        // SQLite gives no table or origin name for an expression, so one computed column, or one
        // from another table, makes the whole query unfit for rowids.
        const FieldInfo* f = table && origin && SameName(vb::Utf8ToAnsi(table), base.name)
                                 ? base.FindField(vb::Utf8ToAnsi(origin))
                                 : nullptr;
        if (!f) {
            keyed = false;
            break;
        }
        RecordsetColumn column;
        column.info = *f;
        // The query's name is what the set shows, while sourceField and sqlName keep the column's
        // own: for "SELECT Qty AS N" the name is N and the sqlName is Qty.
        column.info.name = name;
        column.sourceTable = base.name;
        column.sourceField = f->name;
        column.sqlName = f->name;
        column.updatable = !f->AutoIncrement();
        columns.push_back(column);
    }
    if (!keyed) columns.clear();
    return columns;
}

} // namespace

// Returns false when the query cannot be followed by rowid; by then the columns are cleared, but
// the row set, cursor and updatable flag are untouched. An unknown table name or a statement other
// than SELECT raises instead.
bool Recordset::OpenDynaset() {
    auto database = OwnerDatabase();
    Connection& connection = *m_connection;
    m_columns.clear();
    ForgetTexts();
    auto rows = std::make_shared<RowSet>();
    rows->id = NewSetId();
    rows->connection = m_connection;
    const bool readOnly = !database->Updatable() || (m_options & dbReadOnly);

    if (!m_source.table.empty()) {
        const TableInfo* table = database->Definitions().FindTable(m_source.table);
        if (!table) Raise(3078, "Database", m_source.table);
        m_columns = TableColumns(*table);
        m_baseTable = table->name;
        rows->source = table->name;
        // True by the ORDER BY below, so this branch needs no check of the order while reading.
        rows->sortedByRowid = true;
        auto st = connection.Prepare("SELECT rowid FROM " + Quote(table->name) + " ORDER BY rowid");
        while (st.Step())
            rows->rowids.push_back(st.Int(0));
    } else {
        // Only a SELECT whose every column comes from one local table keeps rowids.
        const sql::Translation& t = m_source.translation;
        if (t.kind != sql::StatementKind::Select) Raise(3219, "Database", m_source.name);
        if (t.updatableTable.empty() || t.keyedSql.empty() || !t.attachments.empty()) return false;
        const TableInfo* base = database->Definitions().FindTable(t.updatableTable);
        if (!base) return false;
        auto st = connection.Prepare(t.keyedSql);
        bool keyed = false;
        // The columns are judged on the prepared statement, before parameters are bound or a row
        // is read, so an unfit query is turned away without running it.
        std::vector<RecordsetColumn> columns = KeyedColumns(st.Handle(), *base, t.columns, keyed);
        if (!keyed) return false;
        for (std::size_t i = 0; i < m_source.parameters.size(); ++i)
            st.Bind(static_cast<int>(i + 1), m_source.parameters[i]);
        bool sorted = true;
        while (st.Step()) {
            const std::int64_t rowid = st.Int(0);
            // The order must be strictly rising: 3, 7, 9 stays sorted, while 3, 7, 7 or 7, 3 does
            // not. The rowids are kept in query order either way.
            if (!rows->rowids.empty() && rowid <= rows->rowids.back()) sorted = false;
            rows->rowids.push_back(rowid);
        }
        rows->sortedByRowid = sorted;
        rows->source = base->name;
        m_columns = std::move(columns);
        m_baseTable = base->name;
    }
    // One flag for each rowid, at the same position, so this has to wait until the list is
    // complete.
    rows->deleted.assign(rows->rowids.size(), 0);
    m_rows = rows;
    m_updatable = !readOnly;
    m_cursor = -1;
    SetGo(0);
    return true;
}

} // namespace dao
