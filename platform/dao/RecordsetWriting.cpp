// Writing through a set: AddNew, Edit, Update and Delete, the checks before
// a write, and the counter a new row takes.
#include <algorithm>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerSession.h"
#include "platform/dao/StoredValues.h"

namespace dao {

int Recordset::CounterColumn() {
    if (m_counterColumn != kCounterUnknown) return m_counterColumn;
    m_counterColumn = kNoCounter;
    auto database = OwnerDatabase();
    const TableInfo* table = database ? database->Definitions().FindTable(m_baseTable) : nullptr;
    const FieldInfo* counter = table ? table->RowidField() : nullptr;
    if (!counter) return m_counterColumn;
    if (Conn().Server()) {
        // The server's identity sequence hands out each number once.
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (SameName(m_columns[i].sqlName, counter->name))
                m_counterColumn = static_cast<int>(i);
        return m_counterColumn;
    }
    // Only an AUTOINCREMENT table keeps a counter in sqlite_sequence that
    // SQLite itself never hands out twice.
    auto st = Conn().Prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? "
                             " AND instr(upper(sql), 'AUTOINCREMENT') > 0");
    st.BindText(1, m_baseTable);
    if (!st.Step()) return m_counterColumn;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (SameName(m_columns[i].sqlName, counter->name)) m_counterColumn = static_cast<int>(i);
    return m_counterColumn;
}

std::int64_t Recordset::ReserveCounter() {
    // The counter moves on in one statement of its own (which reports the
    // value it wrote), so another connection adding at the same time gets
    // the next value; a cancelled AddNew leaves a gap, as in Jet. SQLite
    // keeps sqlite_sequence at or above every rowid an AUTOINCREMENT table
    // ever had.
    Connection& connection = Conn();
    if (pg::Session* server = connection.Server()) {
        auto database = OwnerDatabase();
        const TableInfo* table = database->Definitions().FindTable(m_baseTable);
        return pg::NextCounter(*server, *table);
    }
    {
        auto st = connection.Prepare(
            "UPDATE sqlite_sequence SET seq = dao_captured(seq + 1) WHERE name = ?");
        st.BindText(1, m_baseTable);
        st.Run();
    }
    if (connection.Changes() == 0) {
        // No row has been added yet: sqlite_sequence has no line for the table.
        auto st = connection.Prepare(
            "INSERT INTO sqlite_sequence(name, seq) VALUES(?, dao_captured((SELECT "
            "coalesce(max(rowid), 0) FROM " +
            Quote(m_baseTable) + ") + 1))");
        st.BindText(1, m_baseTable);
        st.Run();
    }
    return connection.Captured();
}

void Recordset::AddNew() {
    CheckWritable();
    DropEdit();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        m_buffer[i] = m_columns[i].updatable ? DefaultOf(m_columns[i].info) : vb::Variant::Null();
        m_changed[i] = !m_buffer[i].IsNull();
    }
    // The counter column, whose value is reserved when first read.
    CounterColumn();
    m_editMode = dbEditAdd;
}

void Recordset::Edit() {
    CheckWritable();
    CheckCurrent();
    DropEdit();
    // The values Update compares against are the row as it is now.
    m_valuesLoaded = false;
    EnsureValues();
    m_original.resize(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        m_original[i] = Stored(i);
    m_buffer = m_original;
    m_editMode = dbEditInProgress;
}

void Recordset::CancelUpdate() {
    CheckOpen();
    DropEdit();
}

void Recordset::Validate(bool adding) {
    auto database = OwnerDatabase();
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const FieldInfo& field = m_columns[i].info;
        if (!m_columns[i].updatable) continue;
        if (!adding && !m_changed[i]) continue;
        const vb::Variant& value = m_buffer[i];
        if (field.required && value.IsNull()) Raise(3314, "Recordset", m_columns[i].sourceField);
        if ((field.type == dbText || field.type == dbMemo) && !field.allowZeroLength &&
            value.IsString() && value.ToString().empty())
            Raise(3315, "Recordset", m_columns[i].sourceField);
    }
    // The columns a primary or required index holds, found again when the
    // definitions change.
    const Schema& schema = database->Definitions();
    if (!m_indexedKnown || m_indexedGeneration != schema.Generation()) {
        m_indexed.clear();
        if (const TableInfo* table = schema.FindTable(m_baseTable))
            for (const auto& index : table->indexes) {
                if (!index.required && !index.primary) continue;
                for (const auto& f : index.fields)
                    for (std::size_t i = 0; i < m_columns.size(); ++i)
                        if (SameName(m_columns[i].sqlName, f.name) && m_columns[i].updatable)
                            m_indexed.emplace_back(i, f.name);
            }
        m_indexedGeneration = schema.Generation();
        m_indexedKnown = true;
    }
    for (const auto& [i, name] : m_indexed) {
        if (!adding && !m_changed[i]) continue;
        if (m_buffer[i].IsNull()) Raise(3058, "Recordset", name);
    }
}

void Recordset::ForgetTexts() {
    m_selectList.clear();
    m_rowidSql.clear();
    m_checkSql.clear();
    m_anyRowSql.clear();
    m_rowSql.clear();
    m_fetchPlans.clear();
    m_insertSql.clear();
    m_lastInsert = nullptr;
    m_updateSql.clear();
    m_indexedKnown = false;
}

std::int64_t Recordset::WriteRow(bool adding) {
    Connection& connection = Conn();
    const std::size_t n = m_columns.size();
    if (adding) {
        // The columns written, and last whether the counter AddNew gave is.
        std::vector<bool>& written = m_written;
        written.assign(n + 1, false);
        for (std::size_t i = 0; i < n; ++i)
            written[i] = m_columns[i].updatable && m_changed[i];
        written[n] = m_reservedRowid.has_value();
        // Most sets write the same columns every time: the last text first.
        if (!m_lastInsert || m_lastInsert->first != written)
            m_lastInsert = &*m_insertSql.try_emplace(written).first;
        std::string& sqlText = m_lastInsert->second;
        if (sqlText.empty()) {
            std::string names;
            std::string marks;
            if (written[n]) {
                names = Quote(m_columns[static_cast<std::size_t>(m_counterColumn)].sqlName);
                marks = "?";
            }
            for (std::size_t i = 0; i < n; ++i) {
                if (!written[i]) continue;
                names += (names.empty() ? "" : ",") + Quote(m_columns[i].sqlName);
                marks += marks.empty() ? "?" : ",?";
            }
            sqlText = "INSERT INTO " + Quote(m_baseTable) +
                      (names.empty() ? " DEFAULT VALUES" : "(" + names + ") VALUES(" + marks + ")");
        }
        auto st = connection.Prepare(sqlText);
        int at = 0;
        if (written[n]) st.BindInt(++at, *m_reservedRowid);
        for (std::size_t i = 0; i < n; ++i)
            if (written[i]) st.Bind(++at, m_buffer[i]);
        st.Run();
        return connection.LastRowid();
    }
    // Optimistic: the row must still hold what Edit read.
    if (m_checkSql.empty()) {
        std::string list;
        for (std::size_t i = 0; i < n; ++i)
            list += (i ? "," : "") + Quote(m_columns[i].sqlName);
        m_checkSql = "SELECT " + list + " FROM " + Quote(m_baseTable) + " WHERE rowid=?";
    }
    {
        auto st = connection.Prepare(m_checkSql);
        st.BindInt(1, m_rowid);
        if (!st.Step()) Raise(3167, "Recordset");
        for (std::size_t i = 0; i < n; ++i)
            if (!st.Value(static_cast<int>(i)).SameAs(m_original[i])) {
                // Another user's values are what the record shows next.
                m_valuesLoaded = false;
                Raise(3197, "Recordset");
            }
    }
    // A column given the value it already holds is not written: rewriting
    // it would rewrite every index it is in for nothing.
    std::vector<bool>& written = m_written;
    written.assign(n, false);
    for (std::size_t i = 0; i < n; ++i)
        written[i] = m_changed[i] && !m_buffer[i].SameAs(m_original[i]);
    if (std::find(written.begin(), written.end(), true) == written.end()) return m_rowid;
    std::string& sqlText = m_updateSql[written];
    if (sqlText.empty()) {
        std::string sets;
        for (std::size_t i = 0; i < n; ++i) {
            if (!written[i]) continue;
            sets += (sets.empty() ? "" : ",") + Quote(m_columns[i].sqlName) + "=?";
        }
        sqlText = "UPDATE " + Quote(m_baseTable) + " SET " + sets + " WHERE rowid=?";
    }
    auto st = connection.Prepare(sqlText);
    int at = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (written[i]) st.Bind(++at, m_buffer[i]);
    st.BindInt(++at, m_rowid);
    st.Run();
    return m_rowid;
}

void Recordset::Update() {
    CheckWritable();
    if (m_editMode == dbEditNone) Raise(3020, "Recordset");
    bool adding = m_editMode == dbEditAdd;
    Validate(adding);
    std::int64_t rowid = 0;
    if (adding) {
        rowid = WriteRow(true); // one statement: atomic by itself
    } else {
        // The check of the row read at Edit and the write go together.
        WriteGuard guard(Conn());
        rowid = WriteRow(false);
        guard.Commit();
    }
    m_lastModified = rowid;
    DropEdit();
    if (adding) {
        if (m_rows) m_rows->Append(rowid);
    } else if (m_type == dbOpenTable) {
        // The row may have moved in the index order: follow it.
        TableFetchByRowid(rowid);
    } else {
        m_valuesLoaded = false;
    }
}

void Recordset::Delete() {
    CheckWritable();
    CheckCurrent();
    DropEdit();
    {
        auto st = Conn().Prepare("DELETE FROM " + Quote(m_baseTable) + " WHERE rowid=?");
        st.BindInt(1, m_rowid);
        st.Run();
    }
    if (Conn().Changes() == 0) Raise(3167, "Recordset");
    if (m_rows && m_cursor >= 0 && m_cursor < static_cast<long>(m_rows->deleted.size()))
        m_rows->deleted[static_cast<std::size_t>(m_cursor)] = 1;
    m_currentDeleted = true;
    m_valuesLoaded = false;
}

} // namespace dao
