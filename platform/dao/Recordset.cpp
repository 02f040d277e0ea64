/*
 * Moves a cursor over rows in one of two ways: a table-type recordset walks its base table, while
 * the other types walk a RowSet, a list of rowids with deleted marks that clones share. In a
 * RowSet a move only sets the position and the row is read at the first look at a value. Raw
 * SQLite cells are copied out first and turned into stored values and then field values, column by
 * column, when asked for. The connection's change stamp tells when a row must be read again. Edits
 * collect in a separate buffer, which the moves throw away.
 */
#include "platform/dao/Recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/RecordsetOpening.h"
#include "platform/dao/StoredValues.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Clock.h"

namespace dao {

namespace {

// Bytes 0 to 7 hold the set's id and 8 to 15 the rowid, lowest byte first on any machine: rowid
// 258 is stored as 2, 1 and six zeros. The unsigned cast lets a negative rowid come back
// unchanged.
vb::Variant MakeBookmark(std::uint64_t setId, std::int64_t rowid) {
    vb::Bytes bytes(16);
    for (int i = 0; i < 8; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(setId >> (8 * i));
        bytes[static_cast<std::size_t>(8 + i)] =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(rowid) >> (8 * i));
    }
    return vb::Variant(bytes);
}

// The reverse of MakeBookmark. Anything that is not 16 bytes long gives false with the outputs
// untouched, and SetBookmark turns that into 3159.
bool ReadBookmark(const vb::Variant& bookmark, std::uint64_t& setId, std::int64_t& rowid) {
    // The program keeps bookmarks in Strings too: the same bytes.
    if (!bookmark.IsArray() && !bookmark.IsString()) return false;
    vb::Bytes bytes = bookmark.ToBytes();
    if (bytes.size() != 16) return false;
    setId = 0;
    std::uint64_t row = 0;
    for (int i = 0; i < 8; ++i) {
        setId |= static_cast<std::uint64_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
        row |= static_cast<std::uint64_t>(bytes[static_cast<std::size_t>(8 + i)]) << (8 * i);
    }
    rowid = static_cast<std::int64_t>(row);
    return true;
}

} // namespace

// Only a temporary set owns its table. The connection is held weakly, so a set that outlives it
// has nothing left to drop.
RowSet::~RowSet() {
    if (!temporary) return;
    if (auto connection = this->connection.lock()) {
        // Its statements go with it: their texts name it and no other set's.
        connection->ForgetStatements(Quote(source));
        sqlite3_exec(connection->Handle(), ("DROP TABLE IF EXISTS " + Quote(source)).c_str(),
                     nullptr, nullptr, nullptr);
    }
}

// Finds the place of a rowid in the set. In a sorted set a binary search does it: with 10, 20, 30,
// rowid 20 gives 1 and 25 gives nothing.
std::optional<std::size_t> RowSet::PositionOf(std::int64_t rowid) {
    if (sortedByRowid) {
        auto it = std::lower_bound(rowids.begin(), rowids.end(), rowid);
        if (it == rowids.end() || *it != rowid) return std::nullopt;
        return static_cast<std::size_t>(it - rowids.begin());
    }
    // The map is filled only up to the rows added since the last call, which positionsBuilt
    // remembers, so repeated lookups do not build it again.
    for (; positionsBuilt < rowids.size(); ++positionsBuilt)
        positions[rowids[positionsBuilt]] = positionsBuilt;
    auto it = positions.find(rowid);
    if (it == positions.end()) return std::nullopt;
    return it->second;
}

void RowSet::Append(std::int64_t rowid) {
    // After 3 and 7, appending 5 ends the sorted state, and so does a second 7. The flag is not
    // set again here, since one row out of order is enough to mislead the binary search.
    if (sortedByRowid && !rowids.empty() && rowid <= rowids.back()) {
        // Order by rowid no longer holds: positions come from the map now.
        sortedByRowid = false;
    }
    // The two lists grow together, because a position indexes both.
    rowids.push_back(rowid);
    deleted.push_back(0);
}

// ---------------------------------------------------------------- opening

RecordsetPtr Recordset::Open(const DatabasePtr& database, RecordsetSource source, int type,
                             int options) {
    if (type == 8) type = dbOpenSnapshot; // forward-only snapshot
    if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot)
        Raise(3001, "Database", std::to_string(type));
    auto recordset = std::make_shared<Recordset>();
    recordset->m_database = database;
    recordset->m_connection = database->ConnPtr();
    recordset->m_source = std::move(source);
    recordset->m_type = type;
    recordset->m_options = options;
    if (type == dbOpenTable) {
        // A table-type recordset needs a table by name: a source with only SQL raises 3219, and an
        // unknown table 3078.
        if (recordset->m_source.table.empty()) Raise(3219, "Database", recordset->m_source.name);
        const TableInfo* table = database->Definitions().FindTable(recordset->m_source.table);
        if (!table) Raise(3078, "Database", recordset->m_source.table);
        recordset->OpenTable(*table);
    } else {
        recordset->OpenSet();
    }
    // The fields are made from the columns and the updatable flag, which opening has to settle
    // first. Registering comes last, so a failed open leaves nothing registered.
    recordset->BuildFields();
    database->Register(recordset);
    return recordset;
}

void Recordset::OpenSet() {
    // A dynaset keeps the rowids of one table; any other set, and a dynaset
    // over what no single table holds, copies its values.
    m_counterColumn = kCounterUnknown;
    // The pointer may lead into rows that Requery has just let go.
    m_memoryRow = nullptr;
    if (m_type == dbOpenDynaset && OpenDynaset()) return;
    OpenSnapshot();
}

// Makes one Field for each column and resizes the edit buffer to match. The weak_from_this call
// needs the recordset to be owned by a shared_ptr already, which is why Open and Clone create it
// that way.
void Recordset::BuildFields() {
    std::vector<FieldPtr> fields;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        auto field = std::make_shared<Field>(m_columns[i].info);
        field->m_recordset = weak_from_this();
        field->m_column = static_cast<int>(i);
        field->m_ordinal = static_cast<int>(i);
        field->m_sourceTable = m_columns[i].sourceTable;
        field->m_sourceField = m_columns[i].sourceField;
        // A column can be written only if both it and the whole recordset allow it.
        field->m_updatable = m_columns[i].updatable && m_updatable;
        fields.push_back(field);
    }
    m_fields.Items() = fields;
    m_buffer.assign(m_columns.size(), vb::Variant::Null());
    m_changed.assign(m_columns.size(), false);
}

// ---------------------------------------------------------------- state

void Recordset::CheckAlive() const {
    // Close also releases the connection, so this check must pass before m_connection is used.
    if (!m_open) Raise(3420, "Recordset", m_source.name);
    auto database = m_database.lock();
    if (!database || !database->IsOpen()) Raise(3420, "Recordset", m_source.name);
}

// Adds to CheckAlive the fetch of a first row that was put off. Functions that go to a row of
// their own choice, such as MoveFirst, call CheckAlive and save that fetch.
void Recordset::CheckOpen() const {
    CheckAlive();
    // A read of the set's state settles the row it stands on first.
    if (m_firstPending) const_cast<Recordset*>(this)->TakeFirstRow();
}

void Recordset::TakeFirstRow() {
    // The flag goes down first, so that a CheckOpen reached during the fetch cannot start it
    // again.
    m_firstPending = false;
    TableFirst(true);
    // With no row to stand on the position becomes Bof; as long as no key or rowid was taken, Bof
    // and Eof then both answer true.
    if (m_position != Position::Row) m_position = Position::Bof;
}

Connection& Recordset::Conn() const {
    return *m_connection;
}

// Having no current row (3021) is told apart from standing on a deleted one (3167).
void Recordset::CheckCurrent() const {
    CheckOpen();
    if (m_position != Position::Row) Raise(3021, "Recordset");
    if (m_currentDeleted) Raise(3167, "Recordset");
}

void Recordset::CheckWritable() const {
    CheckAlive();
    auto database = m_database.lock();
    if (!m_updatable) Raise(3027, "Recordset", m_source.name);
    database->CheckWritable();
}

bool Recordset::Bof() const {
    CheckOpen();
    // An empty recordset answers true at either end. For a table, no key, none pending and rowid 0
    // together show that no row was taken; for a set, the list of rowids is empty.
    if (m_type == dbOpenTable)
        return m_position == Position::Bof ||
               (m_position == Position::Eof && m_key.empty() && !m_keyPending && m_rowid == 0);
    return m_position == Position::Bof || (m_position == Position::Eof && m_rows->rowids.empty());
}

bool Recordset::Eof() const {
    CheckOpen();
    // The mirror of Bof, with the same test for emptiness.
    if (m_type == dbOpenTable)
        return m_position == Position::Eof ||
               (m_position == Position::Bof && m_key.empty() && !m_keyPending && m_rowid == 0);
    return m_position == Position::Eof || (m_position == Position::Bof && m_rows->rowids.empty());
}

// Ends an edit without saving. A counter reserved for the new record is forgotten too, so the next
// new record reserves its own. The buffer can keep its old values, since ColumnValue reads it only
// during an edit.
void Recordset::DropEdit() {
    m_editMode = dbEditNone;
    m_reservedRowid.reset();
    std::fill(m_changed.begin(), m_changed.end(), false);
}

// Snapshots and copied sets hold their own values, which do not age. For live rows, a row read at
// stamp 41 is stale once the connection shows 42.
bool Recordset::ValuesStale() const {
    if (m_type == dbOpenSnapshot || (m_rows && (m_rows->temporary || m_rows->inMemory)))
        return false;
    // Every move reads the row again; between moves a read notices what the
    // statements run since then saw, at no cost of its own.
    return m_connection->ChangeStamp() != m_stamp;
}

std::string Recordset::TableSelectList() const {
    if (m_selectList.empty()) {
        // The rowid is column 0 and the fields follow, which is why callers pass 1 to TakeRaw as
        // the first column.
        m_selectList = "rowid";
        for (const auto& column : m_columns)
            m_selectList += "," + Quote(column.sqlName);
    }
    return m_selectList;
}

// Forgets the row but keeps the allocated space. In m_ready, 0 means only the raw cell is there, 1
// that m_stored is valid and 2 that m_values is valid. Old variants may therefore stay in place
// until they are overwritten.
void Recordset::ResetRow() {
    const std::size_t n = m_columns.size();
    m_raw.resize(n);
    m_ready.assign(n, 0);
    m_rawBytes.clear();
    m_memoryRow = nullptr;
    if (m_stored.size() != n) {
        m_stored.assign(n, vb::Variant::Null());
        m_values = m_stored;
    }
}

// Copies the cells out of the statement, because SQLite's text and blob pointers end with the next
// step or reset. Bytes go into one shared buffer and are found by offset, as appending may move
// it: "ab" then "cde" lie at 0 with size 2 and at 2 with size 3.
void Recordset::TakeRaw(Statement& st, int first) {
    ResetRow();
    sqlite3_stmt* h = st.Handle();
    for (std::size_t i = 0; i < m_raw.size(); ++i) {
        const int c = first + static_cast<int>(i);
        RawValue& raw = m_raw[i];
        raw.type = sqlite3_column_type(h, c);
        switch (raw.type) {
        case SQLITE_INTEGER:
            raw.integer = sqlite3_column_int64(h, c);
            break;
        case SQLITE_FLOAT:
            raw.real = sqlite3_column_double(h, c);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const void* data = raw.type == SQLITE_TEXT
                                   ? static_cast<const void*>(sqlite3_column_text(h, c))
                                   : sqlite3_column_blob(h, c);
            // The size is asked for after the pointer, since fetching the text may convert the
            // cell and change its length.
            const int size = sqlite3_column_bytes(h, c);
            raw.offset = m_rawBytes.size();
            raw.size = data && size > 0 ? static_cast<std::size_t>(size) : 0;
            if (raw.size) m_rawBytes.append(static_cast<const char*>(data), raw.size);
            break;
        }
        default:
            break;
        }
    }
}

// Turns a raw cell into a variant at its first use and keeps it. A row held in memory is returned
// directly, with no copy and no mark.
const vb::Variant& Recordset::Stored(std::size_t column) {
    if (m_memoryRow) return (*m_memoryRow)[column];
    if (m_ready[column] == 0) {
        const RawValue& raw = m_raw[column];
        const char* bytes = m_rawBytes.data() + raw.offset;
        switch (raw.type) {
        case SQLITE_INTEGER:
            m_stored[column] = vb::Variant(static_cast<long long>(raw.integer));
            break;
        case SQLITE_FLOAT:
            m_stored[column] = vb::Variant(raw.real);
            break;
        case SQLITE_TEXT:
            m_stored[column] = vb::Variant(vb::Utf8ToAnsi(std::string_view(bytes, raw.size)));
            break;
        case SQLITE_BLOB:
            m_stored[column] =
                vb::Variant(vb::Bytes(reinterpret_cast<const std::uint8_t*>(bytes),
                                      reinterpret_cast<const std::uint8_t*>(bytes) + raw.size));
            break;
        default:
            m_stored[column] = vb::Variant::Null();
            break;
        }
        m_ready[column] = 1;
    }
    return m_stored[column];
}

// Adds the field's type to the stored value, once for each row taken. For a row in memory m_ready
// goes straight from 0 to 2.
const vb::Variant& Recordset::Converted(std::size_t column) {
    if (m_ready[column] < 2) {
        m_values[column] = ConvertStored(Stored(column), m_columns[column].info.type);
        m_ready[column] = 2;
    }
    return m_values[column];
}

// The key is worked out only when a caller needs it. That must happen while the raw cells are
// still those of the current row, because TakeRaw replaces them.
const std::vector<vb::Variant>& Recordset::CurrentKey() {
    if (m_keyPending) {
        m_key.clear();
        for (int column : m_keyColumns)
            m_key.push_back(Stored(static_cast<std::size_t>(column)));
        m_keyPending = false;
    }
    return m_key;
}

// Makes the statement's present row the current one. It expects the rowid in column 0 and the
// fields after it, in the order of TableSelectList.
void Recordset::TakeRow(Statement& st) {
    m_rowid = st.Int(0);
    TakeRaw(st, 1);
    m_key.clear();
    m_keyPending = true;
    m_position = Position::Row;
    m_currentDeleted = false;
    m_valuesLoaded = true;
    // The stamp belongs to this read: ValuesStale compares with it until the next one.
    m_stamp = m_connection->ChangeStamp();
}

// Must run before Converted: it makes sure that a current row exists and that its cells are loaded
// and fresh.
void Recordset::EnsureValues() {
    CheckOpen();
    if (m_position != Position::Row) Raise(3021, "Recordset");
    if (m_currentDeleted) Raise(3167, "Recordset");
    if (m_valuesLoaded && !ValuesStale()) return;
    if (m_type == dbOpenTable) {
        // The row has vanished from the table. Marking it deleted makes later reads raise 3167
        // without another query.
        if (!TableFetchByRowid(m_rowid)) {
            m_currentDeleted = true;
            Raise(3167, "Recordset");
        }
        return;
    }
    LoadSetRow();
}

// ---------------------------------------------------------------- sets

void Recordset::SetGo(long position) {
    // The cursor is held between -1 and count, so that a step back from either end meets a row: in
    // a set of 3, position 7 becomes 3 with Eof.
    long count = static_cast<long>(m_rows->rowids.size());
    if (position < 0) {
        m_cursor = -1;
        m_position = Position::Bof;
        return;
    }
    if (position >= count) {
        m_cursor = count;
        m_position = Position::Eof;
        return;
    }
    m_cursor = position;
    m_position = Position::Row;
    m_rowid = m_rows->rowids[static_cast<std::size_t>(position)];
    m_currentDeleted = m_rows->deleted[static_cast<std::size_t>(position)] != 0;
    // The row is not read here, so passing over many rows costs no query.
    m_valuesLoaded = false;
    if (m_currentDeleted) {
        // Rows this set deleted are passed over.
        if (position == 0 && count > 0) {
            long next = position;
            while (next < count && m_rows->deleted[static_cast<std::size_t>(next)])
                ++next;
            SetGo(next);
        }
    }
}

void Recordset::SetStep(bool forward) {
    // The step that reaches an end succeeds; only one more in the same direction raises 3021.
    if (m_position == Position::Bof && !forward) Raise(3021, "Recordset");
    if (m_position == Position::Eof && forward) Raise(3021, "Recordset");
    long count = static_cast<long>(m_rows->rowids.size());
    long next = m_cursor;
    // At least one step is taken, then deleted rows are skipped: from 1, with 2 deleted, forward
    // gives 3. A new clone has cursor -1, so its first step forward gives row 0.
    do {
        next += forward ? 1 : -1;
    } while (next >= 0 && next < count && m_rows->deleted[static_cast<std::size_t>(next)]);
    SetGo(next);
}

void Recordset::LoadSetRow() {
    if (m_rows->inMemory) {
        ResetRow();
        // In memory the rowid is a place counted from 1: rowid 1 is values[0]. The test on the
        // next line also stops rowid 0, for which the subtraction wraps.
        const auto at = static_cast<std::size_t>(m_rowid - 1);
        if (m_rowid < 1 || at >= m_rows->values.size()) Raise(3167, "Recordset");
        // This only points into the shared set; ResetRow clears the pointer before another row is
        // taken.
        m_memoryRow = &m_rows->values[at];
        m_valuesLoaded = true;
        return;
    }
    auto connection = m_rows->connection.lock();
    if (!connection) Raise(3420, "Recordset");
    if (m_rowidSql.empty())
        m_rowidSql =
            "SELECT " + TableSelectList() + " FROM " + Quote(m_rows->source) + " WHERE rowid=?";
    auto st = connection->Prepare(m_rowidSql);
    st.BindInt(1, m_rowid);
    // The set still lists the rowid but the table has no such row any more.
    if (!st.Step()) Raise(3167, "Recordset");
    TakeRaw(st, 1);
    m_valuesLoaded = true;
    m_stamp = m_connection->ChangeStamp();
}

void Recordset::Find(std::string_view criteria, int how) {
    CheckOpen();
    if (m_type == dbOpenTable) Raise(3251, "Recordset");
    DropEdit();
    auto database = OwnerDatabase();
    std::vector<std::string> names;
    for (const auto& column : m_columns)
        names.push_back(column.sqlName);
    sql::ExpressionTranslation expression = sql::TranslateExpression(criteria, *database, names);
    // A name that is no column comes back as a parameter, and the first of them is reported with
    // 3070.
    if (!expression.parameters.empty())
        Raise(3070, "Recordset", expression.parameters.front().name);
    if (m_rows->inMemory && m_rows->source.empty()) {
        // Criteria run over a table: the snapshot gets one now.
        auto scratch = database->Scratch();
        SpillRows(*scratch);
    }
    auto connection = m_rows->connection.lock();
    if (!connection) Raise(3420, "Recordset");
    // how: 0 first, 1 last, 2 next, 3 previous.
    long cursor = m_cursor;
    // Next from before the first row is a search for the first match, and previous from after the
    // last row one for the last. In the opposite cases no rows remain, so NoMatch is set and the
    // cursor stays.
    if (how == 2 && m_position == Position::Bof) how = 0;
    if (how == 3 && m_position == Position::Eof) how = 1;
    if (how == 2 && m_position == Position::Eof) {
        m_noMatch = true;
        return;
    }
    if (how == 3 && m_position == Position::Bof) {
        m_noMatch = true;
        return;
    }
    bool backward = how == 1 || how == 3;
    std::string sqlText =
        "SELECT rowid FROM " + Quote(m_rows->source) + " WHERE (" + expression.sql + ")";
    std::optional<long> best;
    // Here rowid order is also the order of the set, so the query can do the ordering and the
    // first usable hit is the answer: standing on rowid 20, next asks for rowid > 20, ascending.
    if (m_rows->sortedByRowid) {
        if (how == 2) sqlText += " AND rowid > " + std::to_string(m_rowid);
        if (how == 3) sqlText += " AND rowid < " + std::to_string(m_rowid);
        sqlText += backward ? " ORDER BY rowid DESC" : " ORDER BY rowid";
        auto st = connection->Prepare(sqlText);
        while (st.Step()) {
            auto position = m_rows->PositionOf(st.Int(0));
            // The table may hold matching rows that are not in this set, or that it has marked
            // deleted.
            if (!position || m_rows->deleted[*position]) continue;
            best = static_cast<long>(*position);
            break;
        }
    } else {
        // Without that order all matches are visited and the nearest is kept. With next from
        // cursor 4 and hits at 2, 9 and 6, the 2 is skipped, 9 is taken and 6 replaces it.
        auto st = connection->Prepare(sqlText);
        while (st.Step()) {
            auto position = m_rows->PositionOf(st.Int(0));
            if (!position || m_rows->deleted[*position]) continue;
            long at = static_cast<long>(*position);
            if (how == 2 && at <= cursor) continue;
            if (how == 3 && at >= cursor) continue;
            if (!best || (backward ? at > *best : at < *best)) best = at;
        }
    }
    // Without a match the current row stays as it was.
    m_noMatch = !best;
    if (best) SetGo(*best);
}

void Recordset::FindFirst(std::string_view criteria) {
    Find(criteria, 0);
}
void Recordset::FindLast(std::string_view criteria) {
    Find(criteria, 1);
}
void Recordset::FindNext(std::string_view criteria) {
    Find(criteria, 2);
}
void Recordset::FindPrevious(std::string_view criteria) {
    Find(criteria, 3);
}

// ---------------------------------------------------------------- moving

void Recordset::MoveFirst() {
    CheckAlive();
    DropEdit();
    if (m_type == dbOpenTable) {
        // A first row still waiting is dropped, since this call fetches one itself.
        m_firstPending = false;
        TableFirst(true);
        if (m_position != Position::Row) Raise(3021, "Recordset");
        return;
    }
    // Starting before the first row lets SetStep pass over deleted rows. An empty set ends at Eof,
    // which raises 3021.
    SetGo(-1);
    SetStep(true);
    if (m_position != Position::Row) Raise(3021, "Recordset");
}

void Recordset::MoveLast() {
    CheckAlive();
    DropEdit();
    if (m_type == dbOpenTable) {
        m_firstPending = false;
        TableFirst(false);
        if (m_position != Position::Row) Raise(3021, "Recordset");
        return;
    }
    // The cursor is put one past the end, so the step back finds the last row that is not deleted.
    m_cursor = static_cast<long>(m_rows->rowids.size());
    m_position = Position::Eof;
    SetStep(false);
    if (m_position != Position::Row) Raise(3021, "Recordset");
}

void Recordset::MoveNext() {
    CheckOpen();
    DropEdit();
    if (m_type == dbOpenTable)
        TableStep(true);
    else
        SetStep(true);
}

void Recordset::MovePrevious() {
    CheckOpen();
    DropEdit();
    if (m_type == dbOpenTable)
        TableStep(false);
    else
        SetStep(false);
}

void Recordset::Move(long rows) {
    CheckOpen();
    // Move 0 keeps the place but marks the values as unread, so the next look fetches the row
    // again. The check comes before DropEdit, so a failing call leaves the edit alone.
    if (rows == 0) {
        CheckCurrent();
        DropEdit();
        m_valuesLoaded = false;
        return;
    }
    if (m_position != Position::Row) Raise(3021, "Recordset");
    DropEdit();
    bool forward = rows > 0;
    // Reaching an end stops the loop without an error: from cursor 2 in a set of 4, Move 5 takes
    // two steps and stands at Eof.
    for (long i = 0; i < std::labs(rows); ++i) {
        if (m_position != Position::Row) break;
        if (m_type == dbOpenTable)
            TableStep(forward);
        else
            SetStep(forward);
    }
}

long Recordset::RecordCount() {
    CheckOpen();
    if (m_type == dbOpenTable) {
        return static_cast<long>(m_connection->TableRowCount(m_baseTable));
    }
    // Counts by the set's own marks without asking the table: marks 0, 1, 0 give 2.
    long count = 0;
    for (char d : m_rows->deleted)
        count += d ? 0 : 1;
    return count;
}

bool Recordset::IsEmpty() {
    CheckOpen();
    if (m_type == dbOpenTable) {
        // Asking for a single row spares a count of the whole table.
        if (m_anyRowSql.empty()) m_anyRowSql = "SELECT 1 FROM " + Quote(m_baseTable) + " LIMIT 1";
        auto st = m_connection->Prepare(m_anyRowSql);
        return !st.Step();
    }
    // Copied rows cannot vanish, so the first unmarked one settles the answer. Rows of a live
    // table are looked up one by one until one is found.
    const bool live = !(m_rows->temporary || m_rows->inMemory);
    for (std::size_t i = 0; i < m_rows->rowids.size(); ++i) {
        if (m_rows->deleted[i]) continue;
        if (!live) return false;
        // A row another user deleted is passed over.
        if (m_rowSql.empty())
            m_rowSql = "SELECT 1 FROM " + Quote(m_rows->source) + " WHERE rowid=?";
        auto st = m_connection->Prepare(m_rowSql);
        st.BindInt(1, m_rows->rowids[i]);
        if (st.Step()) return false;
    }
    return true;
}

vb::Variant Recordset::Bookmark() {
    CheckCurrent();
    // Clones have the same set id, so a bookmark from one works in the other.
    return MakeBookmark(m_type == dbOpenTable ? m_setId : m_rows->id, m_rowid);
}

void Recordset::SetBookmark(const vb::Variant& bookmark) {
    CheckOpen();
    std::uint64_t setId = 0;
    std::int64_t rowid = 0;
    if (!ReadBookmark(bookmark, setId, rowid)) Raise(3159, "Recordset");
    // A bookmark of another set is refused before DropEdit, so a pending edit survives it.
    if (setId != (m_type == dbOpenTable ? m_setId : m_rows->id)) Raise(3159, "Recordset");
    DropEdit();
    if (m_type == dbOpenTable) {
        if (!TableFetchByRowid(rowid)) Raise(3167, "Recordset");
        return;
    }
    auto position = m_rows->PositionOf(rowid);
    if (!position) Raise(3159, "Recordset");
    if (m_rows->deleted[*position]) Raise(3167, "Recordset");
    // The old place is kept because SetGo must move before LoadSetRow can test the row. Only error
    // 3167 puts the cursor back.
    const long cursor = m_cursor;
    SetGo(static_cast<long>(*position));
    if (m_rows->temporary) return;
    // A row another set deleted is gone from the table: the move fails as
    // under Jet and the set stays where it was.
    try {
        LoadSetRow();
    } catch (const Error& error) {
        if (error.Number() != 3167) throw;
        SetGo(cursor);
        throw;
    }
}

// Raises 3021 until m_lastModified has been set. The bookmark is in the form SetBookmark takes.
vb::Variant Recordset::LastModified() const {
    CheckOpen();
    if (!m_lastModified) Raise(3021, "Recordset");
    return MakeBookmark(m_type == dbOpenTable ? m_setId : m_rows->id, *m_lastModified);
}

// ---------------------------------------------------------------- fields

Collection<Field>& Recordset::Fields() {
    CheckOpen();
    return m_fields;
}

FieldPtr Recordset::Fields(std::string_view name) {
    return Fields()(name);
}
FieldPtr Recordset::Fields(int position) {
    return Fields()(position);
}
// The column of a field by name, as the Fields collection finds it.
int Recordset::ColumnOf(std::string_view field) {
    CheckOpen();
    // With two columns of the same name the first one wins.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (SameName(m_columns[i].info.name, field)) return static_cast<int>(i);
    Raise(3265, "Fields", field);
}
vb::Variant Recordset::Value(std::string_view field) {
    return ColumnValue(ColumnOf(field));
}
void Recordset::SetValue(std::string_view field, const vb::Variant& value) {
    SetColumnValue(ColumnOf(field), value);
}

vb::Variant Recordset::ColumnValue(int column) {
    CheckOpen();
    auto at = static_cast<std::size_t>(column);
    if (m_editMode == dbEditAdd && column == m_counterColumn && !m_reservedRowid) {
        // The new record's counter, as Jet gives it before Update: taken at
        // the first look, so that adding without looking costs no more.
        m_reservedRowid = ReserveCounter();
        // Placed in the buffer, the number stays the same for later looks, and m_changed does not
        // count it as set by the caller.
        m_buffer[at] = vb::Variant(static_cast<long long>(*m_reservedRowid));
    }
    // During an edit the buffer is shown instead of the row, so the caller sees the values set so
    // far.
    if (m_editMode != dbEditNone) return ConvertStored(m_buffer[at], m_columns[at].info.type);
    EnsureValues();
    return Converted(at);
}

void Recordset::SetColumnValue(int column, const vb::Variant& value) {
    CheckOpen();
    auto at = static_cast<std::size_t>(column);
    // Three refusals in order: a read-only recordset (3027), a read-only column (3164), and no
    // edit begun (3020).
    if (!m_updatable) Raise(3027, "Recordset", m_source.name);
    if (!m_columns[at].updatable) Raise(3164, "Field", m_columns[at].info.name);
    if (m_editMode == dbEditNone) Raise(3020, "Field", m_columns[at].info.name);
    // The value is converted to its stored form at once. If that raises, neither the buffer nor
    // the changed mark is touched.
    m_buffer[at] = ToStored(m_columns[at].info, value);
    m_changed[at] = true;
}

// ---------------------------------------------------------------- others

RecordsetPtr Recordset::Clone() {
    CheckOpen();
    // The clone shares the row set, so rows marked deleted through one are marked for both, while
    // cursor, edit buffer and loaded values are its own.
    auto clone = std::make_shared<Recordset>();
    clone->m_database = m_database;
    clone->m_connection = m_connection;
    clone->m_source = m_source;
    clone->m_type = m_type;
    clone->m_options = m_options;
    clone->m_updatable = m_updatable;
    clone->m_columns = m_columns;
    clone->m_baseTable = m_baseTable;
    clone->m_setId = m_setId;
    clone->m_keyColumns = m_keyColumns;
    clone->m_keyDescending = m_keyDescending;
    clone->m_indexName = m_indexName;
    clone->m_rows = m_rows;
    clone->m_stored.assign(m_columns.size(), vb::Variant::Null());
    clone->m_values = clone->m_stored;
    // The columns must be copied before this, because their count sizes the row's storage.
    clone->ResetRow();
    // No current record until the clone is moved.
    clone->m_position = Position::None;
    clone->m_cursor = -1;
    clone->m_rowid = 0;
    clone->BuildFields();
    if (auto database = OwnerDatabase()) database->Register(clone);
    return clone;
}

void Recordset::Requery() {
    CheckAlive();
    DropEdit();
    if (m_type == dbOpenTable) {
        TakeFirstRow();
        return;
    }
    auto database = OwnerDatabase();
    // Definitions are refreshed before the set is built, so that it opens with the present
    // columns. Only this recordset lets go of the old rows; clones keep them.
    database->Definitions().RefreshIfChanged(Conn());
    m_rows.reset();
    OpenSet();
    BuildFields();
}

RecordsetPtr Recordset::OpenRecordset(int type, int options) {
    CheckOpen();
    auto database = OwnerDatabase();
    // Type 0 follows the present recordset: a snapshot gives a snapshot, anything else a dynaset.
    if (type == 0) type = m_type == dbOpenSnapshot ? dbOpenSnapshot : dbOpenDynaset;
    if (type == dbOpenTable) Raise(3219, "Recordset");
    // Over a named table the new set is opened from Jet text: for Orders with filter Qty>5 and
    // sort Id it is SELECT * FROM [Orders] WHERE Qty>5 ORDER BY Id.
    if (!m_source.table.empty()) {
        std::string text = "SELECT * FROM [" + m_source.table + "]";
        if (!m_filter.empty()) text += " WHERE " + m_filter;
        if (!m_sort.empty()) text += " ORDER BY " + m_sort;
        return database->OpenRecordset(text, type, options);
    }
    // Otherwise the translated SQL is wrapped in an outer SELECT. The copied source brings its
    // parameter values along, so they are not asked for again.
    RecordsetSource source = m_source;
    std::vector<std::string> names;
    // The outer SELECT sees the result's column names, so filter and sort are translated against
    // those.
    for (const auto& column : m_columns)
        names.push_back(column.info.name);
    std::string where;
    std::string order;
    if (!m_filter.empty()) {
        auto expression = sql::TranslateExpression(m_filter, *database, names);
        if (!expression.parameters.empty())
            Raise(3061, "Recordset", std::to_string(expression.parameters.size()));
        where = " WHERE (" + expression.sql + ")";
    }
    if (!m_sort.empty()) order = " ORDER BY " + sql::TranslateOrderBy(m_sort, *database, names);
    source.translation.sql = "SELECT * FROM (" + source.translation.sql + ")" + where + order;
    // The keyed form gets the same filter and order, so both texts describe the same rows.
    if (!source.translation.keyedSql.empty())
        source.translation.keyedSql =
            "SELECT * FROM (" + source.translation.keyedSql + ")" + where + order;
    return Recordset::Open(database, std::move(source), type, options);
}

void Recordset::Close() {
    // A second Close does nothing.
    if (!m_open) return;
    m_open = false;
    m_editMode = dbEditNone;
    // The rows go before the connection: if this was the last holder of a temporary set, its
    // destructor still needs the connection to drop the table.
    m_rows.reset();
    // The connection goes with its database, even while handles remain.
    m_connection.reset();
}

} // namespace dao
