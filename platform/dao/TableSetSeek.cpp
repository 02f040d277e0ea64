// A table set's index order: the index it follows, Seek, and the probes
// that find the next row along it.
#include <algorithm>

#include "platform/dao/Connection.h"
#include "platform/dao/Database.h"
#include "platform/dao/Recordset.h"
#include "platform/dao/StoredValues.h"

namespace dao {

// Reads one row of the table by its rowid, whatever the index order. The statement text is built
// on the first call and kept in m_rowidSql. When no row has that rowid the result is false and the
// current row is left as it was, because TakeRow runs only on a hit.
bool Recordset::TableFetchByRowid(std::int64_t rowid) {
    if (m_rowidSql.empty())
        m_rowidSql =
            "SELECT " + TableSelectList() + " FROM " + Quote(m_baseTable) + " WHERE rowid=?";
    auto st = m_connection->Prepare(m_rowidSql);
    st.BindInt(1, rowid);
    if (!st.Step()) return false;
    TakeRow(st);
    return true;
}

namespace {

// The kFetch constants repeat the values of the first three enumerators, since callers pass the
// mode as an int that is cast back. AfterRow has no constant: TableFetch picks it itself when it
// is given a rowid. The four values fit in the two low bits of the plan code.
enum class FetchMode { Equal, EqualOrAfter, After, AfterRow };
constexpr int kFetchEqual = 0;
constexpr int kFetchEqualOrAfter = 1;
constexpr int kFetchAfter = 2;

struct Level {
    std::string where;
    std::vector<vb::Variant> binds;
    void Add(const std::string& condition) { where += (where.empty() ? "" : " AND ") + condition; }
};

} // namespace

// The probes that find the nearest row from a key in index order (or
// against it), one indexed probe per level: equal on a prefix of the key,
// then beyond it on the next column. Null keys sort first, as in Jet's
// ascending indexes. Only whether a key part is Null shapes the text.
std::vector<Recordset::FetchLevel> Recordset::FetchPlan(const std::vector<vb::Variant>& key,
                                                        bool forward, int how) const {
    const auto m = static_cast<FetchMode>(how);
    std::vector<FetchLevel> levels;
    struct Draft {
        std::string where;
        // Each entry is a position in the key, or -1 for the rowid, in the order of the question
        // marks in the text.
        std::vector<int> binds;
        void Add(const std::string& condition) {
            where += (where.empty() ? "" : " AND ") + condition;
        }
    };
    std::vector<Draft> drafts;
    std::size_t n = m_keyColumns.size();
    // A key may cover only the leading columns of the index; parts beyond the index columns are
    // ignored.
    std::size_t p = std::min(key.size(), n);
    std::vector<std::string> quoted;
    for (int column : m_keyColumns)
        quoted.push_back(Quote(m_columns[static_cast<std::size_t>(column)].sqlName));
    auto name = [&](std::size_t i) -> const std::string& { return quoted[i]; };
    auto equalPrefix = [&](std::size_t count, Draft& level) {
        for (std::size_t i = 0; i < count; ++i) {
            // In SQL "= NULL" matches no row, so a Null part is written as IS NULL and takes no
            // bind.
            if (key[i].IsNull())
                level.Add(name(i) + " IS NULL");
            else {
                level.Add(name(i) + " = ?");
                level.binds.push_back(static_cast<int>(i));
            }
        }
    };
    // Rows that share the whole key are ordered by rowid, so the rest of the duplicates come
    // before any larger key. Without an index the prefix is empty and this probe alone walks the
    // table by rowid.
    if (m == FetchMode::AfterRow) {
        Draft level;
        equalPrefix(p, level);
        level.Add(forward ? "rowid > ?" : "rowid < ?");
        level.binds.push_back(-1);
        drafts.push_back(level);
    }
    if (m == FetchMode::Equal || m == FetchMode::EqualOrAfter) {
        Draft level;
        equalPrefix(p, level);
        drafts.push_back(level);
    }
    if (m != FetchMode::Equal) {
        // The longest prefix goes first, since its rows lie nearest the key. Going forward after
        // (3, 7) on ascending columns a and b, the probes are "a = ? AND b > ?" and then "a > ?".
        for (std::size_t i = p; i-- > 0;) {
            // Forward on an ascending column and backward on a descending one both lead to larger
            // values.
            bool towardLarger = forward != static_cast<bool>(m_keyDescending[i]);
            std::vector<std::string> pieces;
            // Null is the smallest value: going up from it means any value that is not Null, and
            // going down from it leads nowhere, so no probe is made. Going down from a value takes
            // two probes, because "< ?" does not match the Null rows that come last.
            if (towardLarger)
                pieces.push_back(key[i].IsNull() ? name(i) + " IS NOT NULL" : name(i) + " > ?");
            else if (!key[i].IsNull()) {
                pieces.push_back(name(i) + " < ?");
                pieces.push_back(name(i) + " IS NULL");
            }
            for (const auto& piece : pieces) {
                Draft level;
                equalPrefix(i, level);
                level.Add(piece);
                if (piece.back() == '?') level.binds.push_back(static_cast<int>(i));
                drafts.push_back(level);
            }
        }
    }
    std::string order;
    for (std::size_t i = 0; i < n; ++i) {
        // All index columns take part in the order, also those the key leaves out, so that a
        // partial key lands on the first matching row in the direction of travel. Going backward
        // turns every column round, and the rowid with it.
        bool descending = static_cast<bool>(m_keyDescending[i]) == forward;
        order += name(i) + (descending ? " DESC," : ",");
    }
    order += forward ? "rowid" : "rowid DESC";
    // No constant term in an empty WHERE: SQLite hands a LIMIT to a server
    // table only when every term of the WHERE is one of its own constraints.
    std::string head = "SELECT " + TableSelectList() + " FROM " + Quote(m_baseTable);
    for (auto& draft : drafts)
        levels.push_back({head + (draft.where.empty() ? "" : " WHERE " + draft.where) +
                              " ORDER BY " + order + " LIMIT 1",
                          std::move(draft.binds)});
    return levels;
}

bool Recordset::TableFetch(const std::vector<vb::Variant>& key, bool forward, int fetchMode,
                           std::optional<std::int64_t> rowid) {
    // A rowid overrides the mode passed in. Without rowid or key the mode becomes EqualOrAfter,
    // whose plan is a single probe with no WHERE: the first row in the chosen direction.
    FetchMode mode = rowid ? FetchMode::AfterRow : static_cast<FetchMode>(fetchMode);
    if (key.empty() && !rowid) mode = FetchMode::EqualOrAfter;
    const std::size_t used = std::min(key.size(), m_keyColumns.size());
    // Everything that shapes the SQL text goes into the code: mode in bits 0 and 1, direction in
    // bit 2, number of key parts from bit 3, and a Null flag for each part from bit 8. Mode After,
    // forward, with one part gives 2 + 4 + 8 = 14, or 270 if that part is Null.
    std::uint64_t code = static_cast<std::uint64_t>(mode) | (forward ? 4u : 0u) |
                         (static_cast<std::uint64_t>(used) << 3);
    for (std::size_t i = 0; i < used; ++i)
        if (key[i].IsNull()) code |= std::uint64_t{1} << (8 + i);
    auto plan = m_fetchPlans.find(code);
    if (plan == m_fetchPlans.end())
        plan = m_fetchPlans.emplace(code, FetchPlan(key, forward, static_cast<int>(mode))).first;
    // The probes are sorted from nearest to farthest, so the first one that returns a row ends the
    // search.
    for (const FetchLevel& level : plan->second) {
        auto st = m_connection->Prepare(level.sql);
        for (std::size_t i = 0; i < level.binds.size(); ++i) {
            const int at = level.binds[i];
            if (at < 0)
                st.BindInt(static_cast<int>(i + 1), *rowid);
            else
                st.Bind(static_cast<int>(i + 1), key[static_cast<std::size_t>(at)]);
        }
        if (st.Step()) {
            TakeRow(st);
            return true;
        }
    }
    return false;
}

void Recordset::TableFirst(bool forward) {
    if (TableFetch({}, forward, kFetchEqualOrAfter, std::nullopt)) return;
    // An empty table leaves the set at the end it was moving towards, with no key or rowid to go
    // on from.
    m_position = forward ? Position::Eof : Position::Bof;
    m_key.clear();
    m_keyPending = false;
    m_rowid = 0;
}

// Stepping further out from either end raises 3021. Stepping back in from Eof finds the last row,
// and from Bof the first, through TableFirst.
bool Recordset::TableStep(bool forward) {
    if (m_position == Position::Bof && !forward) Raise(3021, "Recordset");
    if (m_position == Position::Eof && forward) Raise(3021, "Recordset");
    if (m_position == Position::Bof || m_position == Position::Eof ||
        m_position == Position::None) {
        if (m_position == Position::None && m_rowid != 0) {
            // A clone or a set after Delete goes on from the row it knew.
        } else {
            TableFirst(forward);
            return m_position == Position::Row;
        }
    }
    // The fetch reads the key only before it takes the next row.
    if (TableFetch(CurrentKey(), forward, kFetchAfter, m_rowid)) return true;
    m_position = forward ? Position::Eof : Position::Bof;
    return false;
}

void Recordset::SetIndex(std::string_view name) {
    CheckAlive();
    if (m_type != dbOpenTable) Raise(3251, "Recordset");
    DropEdit();
    auto database = OwnerDatabase();
    const TableInfo* table = database->Definitions().FindTable(m_baseTable);
    if (!table) Raise(3078, "Recordset", m_baseTable);
    m_keyColumns.clear();
    m_keyDescending.clear();
    // The cached plans name the old index columns and their code does not tell one index from
    // another, so they cannot outlive a change of index.
    m_fetchPlans.clear();
    if (!name.empty()) {
        const IndexInfo* index = table->FindIndex(name);
        if (!index) Raise(3015, "Recordset", name);
        for (const auto& f : index->fields) {
            int position = -1;
            for (std::size_t i = 0; i < m_columns.size(); ++i)
                if (SameName(m_columns[i].sqlName, f.name)) position = static_cast<int>(i);
            if (position < 0) Raise(3015, "Recordset", name);
            m_keyColumns.push_back(position);
            m_keyDescending.push_back(f.descending);
        }
        m_indexName = index->name;
    } else {
        m_indexName.clear();
    }
    m_firstPending = true;
}

void Recordset::Seek(std::string_view op, std::vector<vb::Variant> keys) {
    CheckAlive();
    if (m_type != dbOpenTable || m_keyColumns.empty()) Raise(3251, "Recordset");
    if (keys.empty() || keys.size() > m_keyColumns.size()) Raise(3251, "Recordset", "Seek");
    DropEdit();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const FieldInfo& field = m_columns[static_cast<std::size_t>(m_keyColumns[i])].info;
        try {
            // The key is converted as the field's own values are, so that the probe compares like
            // with like.
            keys[i] = ToStored(field, keys[i], false);
        } catch (const vb::Error&) {
            Raise(3464, "Recordset", field.name);
        }
        if (keys[i].IsDate()) keys[i] = vb::Variant(keys[i].ToDate());
    }
    // The operators follow index order. On an ascending index holding 10, 20 and 30, ">=" 25 finds
    // 30 and "<=" 25 finds 20. Among equal keys ">=" takes the lowest rowid and "<=" the highest.
    bool forward = true;
    int mode = kFetchEqual;
    if (op == ">=")
        mode = kFetchEqualOrAfter;
    else if (op == ">")
        mode = kFetchAfter;
    else if (op == "<=") {
        forward = false;
        mode = kFetchEqualOrAfter;
    } else if (op == "<") {
        forward = false;
        mode = kFetchAfter;
    } else if (op != "=")
        Raise(3001, "Recordset", op);
    m_firstPending = false;
    const bool found = TableFetch(keys, forward, mode, std::nullopt);
    m_noMatch = !found;
    if (!found) {
        // As in Jet, a failed Seek leaves no current record.
        m_position = Position::None;
        m_rowid = 0;
        m_key.clear();
        m_keyPending = false;
        m_currentDeleted = false;
    }
}

} // namespace dao
