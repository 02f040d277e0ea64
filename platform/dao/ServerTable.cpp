/*
 * Keeps one current row of a server table and moves by asking the server for a single row at a
 * time. SetIndex fixes the order and the column list; moves and Seek go through Fetch, which runs
 * the statements Plan builds until one gives a row, and Take stores that row's identity, order
 * keys and fields. The next move starts from those stored keys, so no server cursor is held. Edit
 * or AddNew fills a buffer that SetValue changes and Update writes; a move that goes ahead, a Seek
 * or a Delete drops an unwritten buffer.
 */
#include "platform/dao/ServerTable.h"

#include <algorithm>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerTextKey.h"
#include "platform/dao/StoredValues.h"
#include "platform/dao/sql/DaoError.h"
#include "platform/vb/Strings.h"

namespace dao::pg {

namespace {

// How the wanted row stands to the key: equal, equal or further on, or strictly further on.
// "Further on" follows the direction of the fetch, so kAfter going backward finds smaller keys.
// The numbers fill the low two bits of Plan's cache code and must stay below 4.
enum FetchMode { kEqual = 0, kEqualOrAfter = 1, kAfter = 2 };

bool IsText(const FieldInfo& field) {
    return field.type == dbText || field.type == dbMemo;
}

// Text without the backslash-x prefix gives no bytes. The | 0x20 folds capitals, so 4F and 4f both
// give 4 * 16 + 15 = 79; an odd last digit is dropped.
vb::Bytes FromHex(std::string_view text) {
    vb::Bytes bytes;
    if (text.size() < 2 || text.substr(0, 2) != "\\x") return bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 2; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return bytes;
}

// A stored value as the server sends it back, as the field's type.
vb::Variant Read(const Rows& rows, int row, int column, const FieldInfo& field) {
    if (rows.IsNull(row, column)) return vb::Variant::Null();
    switch (field.type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
        return ConvertStored(vb::Variant(static_cast<long long>(rows.Int(row, column))),
                             field.type);
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
        return ConvertStored(vb::Variant(rows.Real(row, column)), field.type);
    case dbText:
    case dbMemo:
        return vb::Variant(rows.Text(row, column));
    default:
        return vb::Variant(FromHex(rows.Text(row, column)));
    }
}

// A value as a parameter of the field's column.
vb::Variant Param(const vb::Variant& stored) {
    if (stored.IsDate()) return vb::Variant(stored.ToDate());
    return stored;
}

} // namespace

ServerTable::ServerTable(Session& session, TableInfo table)
    : m_session(session), m_table(std::move(table)) {
    SetIndex("");
}

// Callers use the result as an index without a check, which holds because an unknown name raises
// 3265 here.
int ServerTable::FieldAt(std::string_view field) const {
    for (std::size_t i = 0; i < m_table.fields.size(); ++i)
        if (SameName(m_table.fields[i].name, field)) return static_cast<int>(i);
    Raise(3265, "Recordset", field);
}

std::string ServerTable::KeyExpression(std::size_t i) const {
    return OrderExpression(m_table.fields[static_cast<std::size_t>(m_keyFields[i])]);
}

void ServerTable::SetIndex(std::string_view name) {
    m_keyFields.clear();
    m_keyDescending.clear();
    // The cached statements contain the former index's expressions and their codes don't name the
    // index, so they must go whenever the order changes.
    m_plans.clear();
    m_indexName.clear();
    if (!name.empty()) {
        const IndexInfo* index = m_table.FindIndex(name);
        if (!index) Raise(3015, "Recordset", name);
        for (const auto& part : index->fields) {
            m_keyFields.push_back(FieldAt(part.name));
            m_keyDescending.push_back(part.descending);
        }
        m_indexName = index->name;
    }
    // Take reads by position and relies on this order: row key in column 0, then the key fields,
    // then the table's fields. With two key fields the first field is column 3.
    m_select = RowKeyColumn(m_table);
    for (std::size_t i = 0; i < m_keyFields.size(); ++i)
        m_select += ", " + KeyExpression(i);
    for (const auto& field : m_table.fields)
        m_select += ", " + ServerName(field.name);
    CancelUpdate();
    First(true);
    // On an empty table First(true) ends at Eof. It becomes Bof here, so one MoveNext is still
    // allowed and then reaches Eof.
    if (m_position != Position::Row) m_position = Position::Bof;
}

// One statement per level, each a plain range on the index, tried in turn:
// equal prefix and a larger last field, shorter prefixes after.
const std::vector<ServerTable::Level>& ServerTable::Plan(const std::vector<vb::Variant>& key,
                                                         bool forward, int mode, bool afterRow) {
    // The code describes a statement's shape, not its values: bits 0-1 the mode, bit 2 the
    // direction, bit 3 the row key test, from bit 4 the number of keys, from bit 12 a bit for each
    // null key, since nulls change the SQL text. Going forward with kAfter from a row with one
    // non-null key gives 2 + 4 + 8 + 16 = 30; a null key adds 4096.
    const std::size_t used = key.size();
    std::uint64_t code = static_cast<std::uint64_t>(mode) | (forward ? 4u : 0u) |
                         (afterRow ? 8u : 0u) | (static_cast<std::uint64_t>(used) << 4);
    for (std::size_t i = 0; i < used; ++i)
        if (key[i].IsNull()) code |= std::uint64_t{1} << (12 + i);
    auto found = m_plans.find(code);
    if (found != m_plans.end()) return found->second;

    struct Draft {
        std::string where;
        std::vector<int> binds;
        void Add(const std::string& term) { where += (where.empty() ? "" : " AND ") + term; }
    };
    int parameter = 0;
    auto placeholder = [&](Draft& draft, int at) {
        draft.binds.push_back(at);
        return "$" + std::to_string(draft.binds.size());
    };
    (void)parameter;
    auto equalPrefix = [&](std::size_t count, Draft& draft) {
        for (std::size_t i = 0; i < count; ++i) {
            if (key[i].IsNull())
                draft.Add(KeyExpression(i) + " IS NULL");
            else
                draft.Add(KeyExpression(i) + " = " + placeholder(draft, static_cast<int>(i)));
        }
    };
    std::vector<Draft> drafts;
    const std::string rowKey = RowKeyColumn(m_table);
    // On an ascending index over A and B, going forward from A 5, B 7, row 12, the statements ask
    // for A = 5 and B = 7 and row key > 12, then A = 5 and B > 7, then A > 5. Without the row key
    // test a move would skip the remaining rows with equal keys.
    if (afterRow) {
        Draft draft;
        equalPrefix(used, draft);
        draft.Add(rowKey + (forward ? " > " : " < ") + placeholder(draft, -1));
        drafts.push_back(draft);
    }
    // With no key, as First calls it, the condition becomes "true", and ORDER BY with LIMIT 1
    // alone picks the first or last row.
    if (mode == kEqual || mode == kEqualOrAfter) {
        Draft draft;
        equalPrefix(used, draft);
        drafts.push_back(draft);
    }
    if (mode != kEqual) {
        for (std::size_t i = used; i-- > 0;) {
            // Nulls rank as the smallest value. Toward larger values, a null key is followed by
            // whatever is not null; toward smaller ones, the nulls come last and get a statement
            // of their own, and from a null key nothing is left at this level.
            const bool towardLarger = forward != m_keyDescending[i];
            std::vector<std::string> pieces; // "?" stands for the key's placeholder
            if (towardLarger)
                pieces.push_back(key[i].IsNull() ? " IS NOT NULL" : " > ?");
            else if (!key[i].IsNull()) {
                pieces.push_back(" < ?");
                pieces.push_back(" IS NULL");
            }
            for (const auto& piece : pieces) {
                Draft draft;
                equalPrefix(i, draft);
                std::string term = KeyExpression(i) + piece;
                if (term.back() == '?') {
                    term.pop_back();
                    term += placeholder(draft, static_cast<int>(i));
                }
                draft.Add(term);
                drafts.push_back(draft);
            }
        }
    }
    std::string order;
    for (std::size_t i = 0; i < m_keyFields.size(); ++i) {
        // True for a descending field read forward or an ascending one read backward. The place of
        // nulls is written out because PostgreSQL by default ranks them above all values, the
        // reverse of what the drafts assume.
        const bool descending = m_keyDescending[i] == forward;
        order += KeyExpression(i) + (descending ? " DESC NULLS LAST, " : " NULLS FIRST, ");
    }
    order += rowKey + (forward ? "" : " DESC");
    std::vector<Level> levels;
    const std::string head = "SELECT " + m_select + " FROM " + ServerName(m_table.name) + " WHERE ";
    for (auto& draft : drafts)
        levels.push_back({head + (draft.where.empty() ? "true" : draft.where) + " ORDER BY " +
                              order + " LIMIT 1",
                          std::move(draft.binds)});
    return m_plans.emplace(code, std::move(levels)).first->second;
}

void ServerTable::Take(const Rows& rows) {
    m_position = Position::Row;
    m_deleted = false;
    m_rowKey = rows.Int(0, 0);
    m_key.clear();
    // The order keys stay in the text form the server sent, and Step binds them again unchanged.
    for (std::size_t i = 0; i < m_keyFields.size(); ++i) {
        const int column = static_cast<int>(1 + i);
        m_key.push_back(rows.IsNull(0, column) ? vb::Variant::Null()
                                               : vb::Variant(rows.Text(0, column)));
    }
    m_values.clear();
    const int first = static_cast<int>(1 + m_keyFields.size());
    for (std::size_t i = 0; i < m_table.fields.size(); ++i)
        m_values.push_back(Read(rows, 0, first + static_cast<int>(i), m_table.fields[i]));
}

// Stops at the first statement that gives a row, so their order, nearest first, decides the
// result. On false the current row's state is untouched and the caller sets the position. Step
// passes m_key itself, which Take overwrites; that works because the loop is left right after.
bool ServerTable::Fetch(const std::vector<vb::Variant>& key, bool forward, int mode,
                        std::optional<std::int64_t> afterRow) {
    for (const Level& level : Plan(key, forward, mode, afterRow.has_value())) {
        std::vector<vb::Variant> params;
        for (int at : level.binds)
            params.push_back(at < 0 ? vb::Variant(static_cast<long long>(*afterRow))
                                    : key[static_cast<std::size_t>(at)]);
        Rows rows = m_session.Run(level.sql, params);
        if (rows.Count() > 0) {
            Take(rows);
            return true;
        }
    }
    return false;
}

// Leaves the position to the caller. The zero row key tells Step, after a failed Seek, that there
// is no row to go on from.
void ServerTable::Clear() {
    m_rowKey = 0;
    m_deleted = false;
    m_key.clear();
    m_values.clear();
}

void ServerTable::First(bool forward) {
    if (Fetch({}, forward, kEqualOrAfter, std::nullopt)) return;
    m_position = forward ? Position::Eof : Position::Bof;
    Clear();
}

// A move beyond an end raises before CancelUpdate, so an open edit survives that error. From Bof,
// Eof or a failed Seek the move lands on the first or last row; from a current or just deleted row
// it goes on by the stored keys.
void ServerTable::Step(bool forward) {
    if ((m_position == Position::Bof && !forward) || (m_position == Position::Eof && forward))
        Raise(3021, "Recordset");
    CancelUpdate();
    if (m_position != Position::Row) {
        if (m_position == Position::None && m_rowKey != 0) {
            // After Delete the set goes on from the row it knew.
        } else {
            First(forward);
            return;
        }
    }
    if (Fetch(m_key, forward, kAfter, m_rowKey)) return;
    m_position = forward ? Position::Eof : Position::Bof;
}

void ServerTable::MoveFirst() {
    CancelUpdate();
    First(true);
}
void ServerTable::MoveLast() {
    CancelUpdate();
    First(false);
}
void ServerTable::MoveNext() {
    Step(true);
}
void ServerTable::MovePrevious() {
    Step(false);
}

// The keys come by value because they are converted in place. < and <= fetch backward, so they
// land on the last row below, or at or below, the key. Fewer keys than index fields act as a
// prefix: > with just 5 on an index over A and B passes over the rows where A is 5.
void ServerTable::Seek(std::string_view op, std::vector<vb::Variant> keys) {
    if (m_keyFields.empty()) Raise(3251, "Recordset");
    if (keys.empty() || keys.size() > m_keyFields.size()) Raise(3251, "Recordset", "Seek");
    CancelUpdate();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const FieldInfo& field = m_table.fields[static_cast<std::size_t>(m_keyFields[i])];
        try {
            keys[i] = Param(ToStored(field, keys[i], false));
        } catch (const vb::Error&) {
            Raise(3464, "Recordset", field.name);
        }
        if (IsText(field) && !keys[i].IsNull()) {
            const std::string text = TextKey(keys[i].ToString());
            keys[i] = vb::Variant(vb::Bytes(text.begin(), text.end()));
        }
    }
    bool found = false;
    if (op == "=")
        found = Fetch(keys, true, kEqual, std::nullopt);
    else if (op == ">=")
        found = Fetch(keys, true, kEqualOrAfter, std::nullopt);
    else if (op == ">")
        found = Fetch(keys, true, kAfter, std::nullopt);
    else if (op == "<=")
        found = Fetch(keys, false, kEqualOrAfter, std::nullopt);
    else if (op == "<")
        found = Fetch(keys, false, kAfter, std::nullopt);
    else
        Raise(3001, "Recordset", op);
    m_noMatch = !found;
    if (!found) {
        // As in Jet, a failed Seek leaves no current record.
        m_position = Position::None;
        Clear();
    }
}

std::int64_t ServerTable::RecordCount() {
    return m_session.Run("SELECT count(*) FROM " + ServerName(m_table.name)).Int(0, 0);
}

// Draws the number ahead of the INSERT and marks the field changed, so Update sends this number
// and the server draws no second one. The table name is quoted because pg_get_serial_sequence
// parses it as an identifier and would fold it to lower case; the column name is taken literally.
void ServerTable::ReserveCounter() {
    m_counterPending = false;
    const FieldInfo* counter = m_table.RowidField();
    const auto at = static_cast<std::size_t>(FieldAt(counter->name));
    auto next = m_session.Run("SELECT nextval(pg_get_serial_sequence($1, $2))",
                              {vb::Variant("\"" + vb::UCase(m_table.name) + "\""),
                               vb::Variant(vb::UCase(counter->name))});
    m_buffer[at] = ConvertStored(vb::Variant(static_cast<long long>(next.Int(0, 0))), dbLong);
    m_changed[at] = true;
}

// While editing, the buffer answers and the position isn't tested, since AddNew needs no current
// row. The first read of the AutoNumber reserves it; later reads give the same number.
vb::Variant ServerTable::Value(std::string_view field) {
    const int at = FieldAt(field);
    if (m_editMode == 2 && m_counterPending &&
        m_table.fields[static_cast<std::size_t>(at)].AutoIncrement())
        ReserveCounter();
    if (m_editMode != 0) return m_buffer[static_cast<std::size_t>(at)];
    if (m_position == Position::None && m_deleted) Raise(3167, "Recordset");
    if (m_position != Position::Row) Raise(3021, "Recordset");
    return m_values[static_cast<std::size_t>(at)];
}

std::int64_t ServerTable::RowKey() const {
    if (m_position != Position::Row) Raise(3021, "Recordset");
    return m_rowKey;
}

void ServerTable::AddNew() {
    CancelUpdate();
    m_buffer.clear();
    m_changed.clear();
    for (const auto& field : m_table.fields) {
        // A field whose default is null stays unmarked and is left out of the INSERT unless
        // SetValue touches it.
        m_buffer.push_back(field.AutoIncrement() ? vb::Variant::Null() : DefaultOf(field));
        m_changed.push_back(!m_buffer.back().IsNull());
    }
    // The AutoNumber is handed out when first read, as Jet shows it
    // before Update; a cancelled AddNew leaves a gap.
    m_counterPending = m_table.RowidField() != nullptr;
    m_editMode = 2;
}

void ServerTable::Edit() {
    if (m_position != Position::Row) Raise(3021, "Recordset");
    m_buffer = m_values;
    // Update tests the row against this copy, including the columns the edit didn't touch.
    m_original = m_values;
    m_changed.assign(m_values.size(), false);
    m_editMode = 1;
}

void ServerTable::SetValue(std::string_view field, const vb::Variant& value) {
    const int at = FieldAt(field);
    if (m_editMode == 0) Raise(3020, "Field", field);
    const FieldInfo& info = m_table.fields[static_cast<std::size_t>(at)];
    if (info.AutoIncrement()) Raise(3164, "Field", info.name);
    m_buffer[static_cast<std::size_t>(at)] = ToStored(info, value);
    m_changed[static_cast<std::size_t>(at)] = true;
}

void ServerTable::CheckValues() {
    for (std::size_t i = 0; i < m_table.fields.size(); ++i) {
        const FieldInfo& field = m_table.fields[i];
        const vb::Variant& value = m_buffer[i];
        if (field.required && value.IsNull()) Raise(3314, "Field", field.name);
        if (IsText(field) && !field.allowZeroLength && value.IsString() && value.ToString().empty())
            Raise(3315, "Field", field.name);
    }
}

void ServerTable::Update() {
    if (m_editMode == 0) Raise(3020, "Recordset");
    CheckValues();
    const std::string table = ServerName(m_table.name);
    if (m_editMode == 2) {
        std::string columns, values;
        std::vector<vb::Variant> params;
        for (std::size_t i = 0; i < m_table.fields.size(); ++i) {
            if (!m_changed[i]) continue;
            params.push_back(Param(m_buffer[i]));
            columns += (columns.empty() ? "" : ", ") + ServerName(m_table.fields[i].name);
            values += (values.empty() ? "$" : ", $") + std::to_string(params.size());
        }
        const std::string sql =
            columns.empty()
                ? "INSERT INTO " + table + " DEFAULT VALUES RETURNING " + RowKeyColumn(m_table)
                : "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ") RETURNING " +
                      RowKeyColumn(m_table);
        Rows added = m_session.Run(sql, params);
        // Jet leaves the set where it was; the new row is LastModified.
        m_lastModified = added.Int(0, 0);
        m_editMode = 0;
        m_counterPending = false;
        return;
    }
    std::string sets, where;
    std::vector<vb::Variant> params;
    for (std::size_t i = 0; i < m_table.fields.size(); ++i) {
        if (!m_changed[i]) continue;
        params.push_back(Param(m_buffer[i]));
        sets += (sets.empty() ? "" : ", ") + ServerName(m_table.fields[i].name) + " = $" +
                std::to_string(params.size());
    }
    // Nothing was set, so no statement runs, the row isn't tested for changes and LastModified
    // stays as it was.
    if (sets.empty()) {
        m_editMode = 0;
        return;
    }
    params.push_back(vb::Variant(static_cast<long long>(m_rowKey)));
    where = RowKeyColumn(m_table) + " = $" + std::to_string(params.size());
    // Optimistic: the row must still hold what Edit read.
    for (std::size_t i = 0; i < m_table.fields.size(); ++i) {
        const std::string column = ServerName(m_table.fields[i].name);
        if (m_original[i].IsNull()) {
            where += " AND " + column + " IS NULL";
        } else {
            params.push_back(Param(m_original[i]));
            where += " AND " + column + " = $" + std::to_string(params.size());
        }
    }
    Rows changed = m_session.Run("UPDATE " + table + " SET " + sets + " WHERE " + where, params);
    // A second look by identity alone tells a deleted row (3167) from a changed one (3197). The
    // raise leaves the edit open, with its buffer and original values intact.
    if (changed.Affected() == 0) {
        Rows still =
            m_session.Run("SELECT 1 FROM " + table + " WHERE " + RowKeyColumn(m_table) + " = $1",
                          {vb::Variant(static_cast<long long>(m_rowKey))});
        Raise(still.Count() == 0 ? 3167 : 3197, "Recordset");
    }
    m_values = m_buffer;
    m_lastModified = m_rowKey;
    m_editMode = 0;
}

void ServerTable::CancelUpdate() {
    m_editMode = 0;
    m_counterPending = false;
    m_buffer.clear();
    m_changed.clear();
    m_original.clear();
}

void ServerTable::Delete() {
    if (m_position != Position::Row) Raise(3021, "Recordset");
    CancelUpdate();
    // Goes by identity alone, without testing the values read. m_rowKey and m_key stay in place
    // afterwards, as Step needs them to find the neighbour of the deleted row.
    Rows gone = m_session.Run("DELETE FROM " + ServerName(m_table.name) + " WHERE " +
                                  RowKeyColumn(m_table) + " = $1",
                              {vb::Variant(static_cast<long long>(m_rowKey))});
    if (gone.Affected() == 0) Raise(3167, "Recordset");
    // No current record until the next move, which goes on from here.
    m_position = Position::None;
    m_deleted = true;
}

} // namespace dao::pg
