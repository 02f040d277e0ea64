#pragma once
// The table-type record set of a table on the server: rows in the order of
// the current index (none: the row identity's), Seek over the index's
// fields, moves that read one row from the current key (so a million rows
// cost no more than a hundred), and the edit buffer with the embedded
// file's checks and answers: 3022 duplicate, 3197 changed by another station
// since Edit, 3167 deleted, 3021 no current record. Texts compare through
// their keys (ServerTextKey.h), so the order is the embedded file's.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/Schema.h"
#include "platform/dao/ServerSession.h"
#include "platform/vb/Variant.h"

namespace dao::pg {

class ServerTable {
public:
    ServerTable(Session& session, TableInfo table);

    const TableInfo& Info() const { return m_table; }
    // "" orders by the row identity; 3015 for an index the table lacks.
    void SetIndex(std::string_view name);
    const std::string& IndexName() const { return m_indexName; }

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    // op "=", ">=", ">", "<=", "<" over the first keys.size() fields of the index.
    void Seek(std::string_view op, std::vector<vb::Variant> keys);
    bool Bof() const { return m_position == Position::Bof; }
    bool Eof() const { return m_position == Position::Eof; }
    bool NoMatch() const { return m_noMatch; }
    std::int64_t RecordCount();

    // The current row's value (the edit buffer's while editing); 3021, 3265.
    vb::Variant Value(std::string_view field);
    std::int64_t RowKey() const;
    // The row identity of the row last added or changed.
    std::int64_t LastModified() const { return m_lastModified; }

    int EditMode() const { return m_editMode; }
    void AddNew();
    void Edit();
    void SetValue(std::string_view field, const vb::Variant& value);
    void Update();
    void CancelUpdate();
    void Delete();

private:
    enum class Position { Bof, Eof, Row, None };
    struct Level {
        std::string sql;
        std::vector<int> binds; // key position, -1 the row key
    };
    Session& m_session;
    TableInfo m_table;
    std::string m_indexName;
    std::vector<int> m_keyFields; // positions in m_table.fields
    std::vector<bool> m_keyDescending;
    std::string m_select; // column list: row key, order keys, fields
    std::map<std::uint64_t, std::vector<Level>> m_plans;

    Position m_position = Position::Bof;
    bool m_noMatch = false;
    bool m_deleted = false; // the current row went with Delete
    std::int64_t m_rowKey = 0;
    std::vector<vb::Variant> m_key;    // the current row's order keys, as the server gave them
    std::vector<vb::Variant> m_values; // the current row's fields, by position
    int m_editMode = 0;                // 0 none, 1 edit, 2 add
    std::vector<vb::Variant> m_buffer;
    std::vector<bool> m_changed;
    std::vector<vb::Variant> m_original;
    bool m_counterPending = false;
    std::int64_t m_lastModified = 0;
    void ReserveCounter();

    int FieldAt(std::string_view field) const;
    std::string KeyExpression(std::size_t i) const;
    const std::vector<Level>& Plan(const std::vector<vb::Variant>& key, bool forward, int mode,
                                   bool afterRow);
    bool Fetch(const std::vector<vb::Variant>& key, bool forward, int mode,
               std::optional<std::int64_t> afterRow);
    void Take(const Rows& rows);
    void First(bool forward);
    void Step(bool forward);
    void Clear();
    void CheckValues();
};

} // namespace dao::pg
