#pragma once
// Recordsets: table (1) over one local table in the order of its current
// index, navigating by key without reading the table; dynaset (2), whose rows
// are fixed at open and whose values are read live by rowid; snapshot (4),
// whose values are fixed at open.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dao/DaoTypes.h"
#include "platform/dao/Field.h"
#include "platform/dao/Schema.h"
#include "platform/dao/sql/JetSql.h"

namespace dao {

class Connection;

// The rows of a dynaset or snapshot, shared by the set and its clones.
struct RowSet {
    ~RowSet();
    std::uint64_t id = 0;
    std::vector<std::int64_t> rowids;
    std::vector<char> deleted;
    bool sortedByRowid = false;                              // positions follow rowid order
    std::unordered_map<std::int64_t, std::size_t> positions; // built on demand
    std::size_t positionsBuilt = 0;
    std::string source;     // SQLite table the values come from (base or temporary)
    bool temporary = false; // a snapshot's own copy, dropped with the rows
    std::weak_ptr<Connection> connection;
    // A small snapshot keeps its values here, as stored, row by row (rowid
    // n is row n - 1), and gets a table only if criteria must run over it.
    bool inMemory = false;
    std::vector<std::vector<vb::Variant>> values;
    std::vector<std::string> declarations; // of the table it would get

    std::optional<std::size_t> PositionOf(std::int64_t rowid);
    void Append(std::int64_t rowid);
};

struct RecordsetColumn {
    FieldInfo info; // description (name as the set shows it)
    std::string sourceTable;
    std::string sourceField;
    std::string sqlName; // column of RowSet::source / the table it reads
    bool updatable = false;
};

// How a recordset was opened, kept for Requery, Clone and OpenRecordset.
struct RecordsetSource {
    std::string name;  // as given: table, query name or SQL text
    std::string table; // a local table
    sql::Translation translation;
    std::vector<vb::Variant> parameters;
    bool fromTranslation = false;
};

class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    const std::string& Name() const { return m_source.name; }
    int Type() const { return m_type; }
    bool Updatable() const { return m_updatable; }
    // BOF and EOF (a C macro name, hence the spelling).
    bool Bof() const;
    bool Eof() const;
    bool NoMatch() const { return m_noMatch; }
    long RecordCount();
    // Whether no record can be reached: a table set's table has no row; a
    // dynaset's rows were all deleted, by this set or others; a snapshot's
    // by this set. Answered without moving the set.
    bool IsEmpty();
    vb::Variant Bookmark();
    void SetBookmark(const vb::Variant& bookmark);
    bool Bookmarkable() const { return true; }
    vb::Variant LastModified() const;
    int EditMode() const { return m_editMode; }
    bool LockEdits() const { return m_lockEdits; }
    void SetLockEdits(bool lock) { m_lockEdits = lock; }
    const std::string& Index() const { return m_indexName; }
    void SetIndex(std::string_view name);
    const std::string& Sort() const { return m_sort; }
    void SetSort(std::string_view sort) { m_sort = std::string(sort); }
    const std::string& Filter() const { return m_filter; }
    void SetFilter(std::string_view filter) { m_filter = std::string(filter); }
    std::uint64_t ValidationFlags() const { return 0; }

    Collection<Field>& Fields();
    FieldPtr Fields(std::string_view name);
    FieldPtr Fields(int position);
    vb::Variant Value(std::string_view field);
    void SetValue(std::string_view field, const vb::Variant& value);

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long rows);
    void Seek(std::string_view op, std::vector<vb::Variant> keys);
    void FindFirst(std::string_view criteria);
    void FindLast(std::string_view criteria);
    void FindNext(std::string_view criteria);
    void FindPrevious(std::string_view criteria);

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();

    RecordsetPtr Clone();
    void Requery();
    RecordsetPtr OpenRecordset(int type = 0, int options = 0);
    void Close();
    bool IsOpen() const { return m_open; }

    // Used by Field.
    vb::Variant ColumnValue(int column);
    void SetColumnValue(int column, const vb::Variant& value);
    const RecordsetColumn& Column(int column) const {
        return m_columns[static_cast<std::size_t>(column)];
    }

    // Opening, through Database::OpenRecordset.
    static RecordsetPtr Open(const DatabasePtr& database, RecordsetSource source, int type,
                             int options);
    DatabasePtr OwnerDatabase() const { return m_database.lock(); }

private:
    enum class Position { Bof, Row, Eof, None };

    // One opener per kind, each in a file of its own (OpenTableSet.cpp,
    // OpenDynaset.cpp, OpenSnapshot.cpp); OpenSet picks the dynaset's or the
    // snapshot's. OpenDynaset answers false where no single table holds the rows.
    void OpenTable(const TableInfo& table);
    void OpenSet();
    bool OpenDynaset();
    void OpenSnapshot();
    void BuildFields();
    int ColumnOf(std::string_view field);
    // Open, with a table set's first row taken if it is still to be read.
    void CheckOpen() const;
    // Open, leaving a first row still to be read as it is.
    void CheckAlive() const;
    void TakeFirstRow();
    void CheckCurrent() const;
    void CheckWritable() const;
    void DropEdit();
    Connection& Conn() const;

    // Table sets: navigation by index key.
    void TableFirst(bool forward);
    bool TableStep(bool forward);
    // fetchMode: 0 equal to the key, 1 equal or beyond, 2 beyond only.
    bool TableFetch(const std::vector<vb::Variant>& key, bool forward, int fetchMode,
                    std::optional<std::int64_t> rowid);
    bool TableFetchByRowid(std::int64_t rowid);
    void TakeRow(class Statement& st);
    // The row's columns from `first` on, kept raw.
    void TakeRaw(class Statement& st, int first);
    struct FetchLevel;
    std::vector<FetchLevel> FetchPlan(const std::vector<vb::Variant>& key, bool forward,
                                      int how) const;
    // The texts built from the columns, made again when they change.
    void ForgetTexts();
    std::string TableSelectList() const;

    // Sets: rows by position.
    void SetGo(long position);
    void SetStep(bool forward);
    void LoadSetRow();
    void Find(std::string_view criteria, int how);

    bool ValuesStale() const;
    void EnsureValues();
    // The current row's values, converted when first read.
    const vb::Variant& Stored(std::size_t column);
    const vb::Variant& Converted(std::size_t column);
    void ResetRow();
    const std::vector<vb::Variant>& CurrentKey();
    // A snapshot kept in memory gets its table.
    void SpillRows(Connection& scratch);
    void Validate(bool adding);
    std::int64_t WriteRow(bool adding);
    // Column of the table's counter (the rowid) in this set, or kNoCounter.
    int CounterColumn();
    std::int64_t ReserveCounter();
    static constexpr int kCounterUnknown = -2;
    static constexpr int kNoCounter = -1;

    std::weak_ptr<Database> m_database;
    std::shared_ptr<Connection> m_connection;
    RecordsetSource m_source;
    int m_type = dbOpenDynaset;
    int m_options = 0;
    bool m_updatable = false;
    bool m_open = true;
    bool m_noMatch = false;
    bool m_lockEdits = true;
    std::string m_indexName;
    std::string m_sort;
    std::string m_filter;
    std::vector<RecordsetColumn> m_columns;
    Collection<Field> m_fields{"Fields"};
    std::string m_baseTable;          // the table written (table sets and updatable dynasets)
    mutable std::string m_selectList; // "rowid" and the quoted columns, built once

    // Current record.
    Position m_position = Position::Bof;
    std::int64_t m_rowid = 0;
    std::vector<vb::Variant> m_stored; // values as stored, for keys and optimistic checks
    std::vector<vb::Variant> m_values; // values as the field types give them
    // The row as SQLite gave it: numbers, and texts and blobs in m_rawBytes.
    struct RawValue {
        int type = 0;
        std::int64_t integer = 0;
        double real = 0;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    std::vector<RawValue> m_raw;
    std::string m_rawBytes;
    std::vector<char> m_ready; // per column: 0 raw only, 1 stored, 2 converted too
    const std::vector<vb::Variant>* m_memoryRow = nullptr; // a snapshot's row in memory
    bool m_valuesLoaded = false;
    bool m_currentDeleted = false;
    std::uint64_t m_stamp = 0; // the connection's change stamp at the read

    // Table sets.
    std::uint64_t m_setId = 0;
    std::vector<int> m_keyColumns; // columns of the current index
    std::vector<bool> m_keyDescending;
    std::vector<vb::Variant> m_key; // key of the current (or last) row
    bool m_keyPending = false;      // taken from the row when first needed
    // The first row in index order is read when something looks at the
    // set, not at the open or SetIndex: a Seek goes straight to its row.
    bool m_firstPending = false;
    // The seek and step statements, by fetch mode, direction, key length
    // and Null keys; dropped with the index.
    struct FetchLevel {
        std::string sql;
        std::vector<int> binds; // key position, or -1 for the rowid
    };
    std::unordered_map<std::uint64_t, std::vector<FetchLevel>> m_fetchPlans;
    std::string m_rowidSql; // the row by rowid

    // Dynasets and snapshots.
    std::shared_ptr<RowSet> m_rows;
    long m_cursor = -1;

    // Edit buffer.
    int m_editMode = dbEditNone;
    std::vector<vb::Variant> m_buffer;
    std::vector<bool> m_changed;
    std::vector<vb::Variant> m_original;
    std::optional<std::int64_t> m_lastModified;
    int m_counterColumn = kCounterUnknown;
    // INSERT and UPDATE texts by the set of columns written.
    std::map<std::vector<bool>, std::string> m_insertSql;
    std::map<std::vector<bool>, std::string> m_updateSql;
    std::vector<bool> m_written; // the key of the INSERT or UPDATE being made
    std::pair<const std::vector<bool>, std::string>* m_lastInsert = nullptr;
    std::string m_checkSql;  // the row as Edit read it
    std::string m_anyRowSql; // whether the table has a row
    std::string m_rowSql;    // whether a row of a dynaset is still there
    // Columns of the primary and required indexes, by position and name.
    std::vector<std::pair<std::size_t, std::string>> m_indexed;
    bool m_indexedKnown = false;
    std::uint64_t m_indexedGeneration = 0;
    std::optional<std::int64_t> m_reservedRowid; // the counter AddNew gave
};

} // namespace dao
