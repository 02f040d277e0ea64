/*
 * Presents server tables to SQLite as virtual tables, so that SQLite statements read and write
 * them through the session. The Declare functions store a Spec and create the virtual table that
 * Connect builds from it. For a read, BestIndex writes what the server can do into a plan string,
 * Filter runs that plan, and the cursor walks the rows it got back. Update sends writes and, where
 * it can, tests them against the last short read. RegisterServerModule must come first on a
 * connection, since the other functions look up the state it stores.
 */
#include "platform/dao/ServerTables.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/dao/Connection.h"
#include "platform/dao/DaoTypes.h"
#include "platform/dao/ServerSchema.h"
#include "platform/dao/ServerTextKey.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

namespace dao::pg {

namespace {

// SQLite passes back just a code and a message, so Failed leaves the full error here for
// TakeServerError, which has to be called on the same thread.
thread_local std::optional<dao::Error> t_serverError;

// The letters double as parameter codes in the plan string that BestIndex writes and ParamOf
// reads. Two more codes exist just there: k for a text compared through its key, n for LIMIT and
// OFFSET.
enum class Kind : char { Integer = 'i', Real = 'r', Text = 't', Blob = 'b' };

// An empty field name switches CheckRules off, which is how AutoNumber and description columns go
// untested.
struct Column {
    std::string declared; // SQLite declaration
    std::string server;   // quoted server name
    Kind kind = Kind::Text;
    // The field's rules a write must keep, as on the file (its triggers).
    std::string field;
    bool required = false;
    bool noZeroLength = false;
    bool number = false; // a text that reads as no number is refused
    int size = 0;        // of a Text field
};

// The field rules of a value written: 3314 Required, 3315 zero-length, 3163
// size, 3421 a text in a number field that reads as no number.
void CheckRules(const Column& column, sqlite3_value* value) {
    if (column.field.empty()) return;
    const int type = sqlite3_value_type(value);
    if (column.required && type == SQLITE_NULL) Raise(3314, "Database", column.field);
    // The remaining rules concern text alone, so a number written to a Text field isn't measured.
    // The size is taken from the ANSI form, not from SQLite's UTF-8, where an accented letter
    // takes two bytes.
    if (type != SQLITE_TEXT) return;
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (column.number && sqlite3_value_numeric_type(value) == SQLITE_TEXT)
        Raise(3421, "Database", column.field);
    const std::string text = vb::Utf8ToAnsi(raw ? raw : "");
    if (column.noZeroLength && text.empty()) Raise(3315, "Database", column.field);
    if (column.size > 0 && static_cast<int>(text.size()) > column.size)
        Raise(3163, "Database", column.field);
}

struct Spec {
    std::string name;   // as SQLite sees it (program text)
    std::string server; // quoted server table
    std::string rowKey; // quoted row identity column
    // Stays -1 when the row identity is not among the declared columns; SQLite then knows it just
    // as the rowid.
    int rowKeyColumn = -1;
    std::vector<Column> columns;
    std::vector<bool> indexed; // a column that begins an index
};

struct ModuleState {
    Session* session = nullptr;
    // VTab points at elements of this map, which std::map keeps in place when others are added or
    // an element is assigned anew.
    std::map<std::string, Spec> specs; // by capitals
};

// SQLite holds this as a plain sqlite3_vtab pointer and the callbacks cast it back. lastRows is
// shared with the cursor that read it, so the rows can outlive that cursor; lastRowAt maps a row
// identity to its place in them.
struct VTab : sqlite3_vtab {
    ModuleState* state = nullptr;
    const Spec* spec = nullptr;
    std::string select; // "SELECT rowkey, columns FROM table"
    // What the last read of this table gave: a write checks the row still holds it.
    std::shared_ptr<Rows> lastRows;
    std::unordered_map<std::int64_t, int> lastRowAt;
};

struct Cursor : sqlite3_vtab_cursor {
    std::shared_ptr<Rows> rows;
    int at = 0;
};

// The message must come from sqlite3_mprintf because SQLite frees it, and it goes through %s so
// that percent signs in it aren't taken as formats. The code tells SQLite the sort of failure:
// 3022 is a constraint, a lock error is busy, the rest a plain error.
int Failed(sqlite3_vtab* vtab, const dao::Error& error) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", vb::AnsiToUtf8(error.Description()).c_str());
    t_serverError = error;
    if (error.Number() == 3022) return SQLITE_CONSTRAINT;
    if (dao::IsBusyError(error.Number())) return SQLITE_BUSY;
    return SQLITE_ERROR;
}

Kind KindOf(int type) {
    switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
        return Kind::Integer;
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
        return Kind::Real;
    case dbText:
    case dbMemo:
        return Kind::Text;
    default:
        return Kind::Blob;
    }
}

vb::Bytes FromHex(const char* text, int length) {
    vb::Bytes bytes;
    if (length < 2 || text[0] != '\\' || text[1] != 'x') return bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    bytes.reserve(static_cast<std::size_t>(length / 2));
    for (int i = 2; i + 1 < length; i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(text[i]) * 16 + digit(text[i + 1])));
    return bytes;
}

// A SQLite value as a parameter of a column of the kind.
vb::Variant ParamOf(sqlite3_value* value, char kind) {
    const int type = sqlite3_value_type(value);
    // Null stays null: with = it matches no row, with IS NOT DISTINCT FROM it finds the null rows,
    // just as = and IS do in SQLite.
    if (type == SQLITE_NULL) return vb::Variant::Null();
    auto text = [&] {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return vb::Utf8ToAnsi(raw ? raw : "");
    };
    switch (kind) {
    case 'k': {
        const std::string key = TextKey(text());
        return vb::Variant(vb::Bytes(key.begin(), key.end()));
    }
    case 't':
        return vb::Variant(text());
    case 'b': {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
        return vb::Variant(vb::Bytes(data, data + sqlite3_value_bytes(value)));
    }
    case 'i':
    case 'n':
        if (type == SQLITE_INTEGER)
            return vb::Variant(static_cast<long long>(sqlite3_value_int64(value)));
        if (type == SQLITE_FLOAT) {
            const double real = sqlite3_value_double(value);
            // A whole number held as a float goes over as an integer, 5.0 as 5, while 5.5 stays a
            // double and isn't cut to 5. The 9e18 bound keeps the cast within long long, which
            // ends near 9.22e18.
            if (real == std::floor(real) && std::fabs(real) < 9e18)
                return vb::Variant(static_cast<long long>(real));
            return vb::Variant(real);
        }
        // A text compared with an integer column is parsed as a number below. strtod must use up
        // the whole text: 12 passes, while 12abc and an empty text become null.
        [[fallthrough]];
    default:
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return vb::Variant(sqlite3_value_double(value));
        // A text that reads as no number matches no number.
        {
            char* end = nullptr;
            const std::string t = text();
            const double number = std::strtod(t.c_str(), &end);
            if (t.empty() || (end && *end)) return vb::Variant::Null();
            return vb::Variant(number);
        }
    }
}

// Returns null for an operator that isn't handed over, such as LIKE; BestIndex then leaves the
// condition to SQLite. IS NOT DISTINCT FROM treats two nulls as equal, like SQLite's IS.
const char* OperatorOf(unsigned char op) {
    switch (op) {
    case SQLITE_INDEX_CONSTRAINT_EQ:
        return " = ";
    case SQLITE_INDEX_CONSTRAINT_GT:
        return " > ";
    case SQLITE_INDEX_CONSTRAINT_GE:
        return " >= ";
    case SQLITE_INDEX_CONSTRAINT_LT:
        return " < ";
    case SQLITE_INDEX_CONSTRAINT_LE:
        return " <= ";
    case SQLITE_INDEX_CONSTRAINT_IS:
        return " IS NOT DISTINCT FROM ";
    default:
        return nullptr;
    }
}

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
    auto* state = static_cast<ModuleState*>(aux);
    if (argc < 3) return SQLITE_ERROR;
    // argv[2] is the name of the virtual table. It is looked up in capitals, the form Declare uses
    // for its keys, and the Spec must be stored before CREATE VIRTUAL TABLE gets here.
    const auto found = state->specs.find(vb::UCase(vb::Utf8ToAnsi(argv[2])));
    if (found == state->specs.end()) {
        *error = sqlite3_mprintf("no server table %s", argv[2]);
        return SQLITE_ERROR;
    }
    const Spec& spec = found->second;
    std::string declaration = "CREATE TABLE x(";
    for (std::size_t i = 0; i < spec.columns.size(); ++i)
        declaration += (i ? ", " : "") + spec.columns[i].declared;
    declaration += ")";
    const int rc = sqlite3_declare_vtab(db, declaration.c_str());
    if (rc != SQLITE_OK) return rc;
    // The parentheses zero the sqlite3_vtab base, so zErrMsg starts null and Failed can free it
    // without a test.
    auto* vtab = new VTab();
    vtab->state = state;
    vtab->spec = &spec;
    // The row identity comes first, so declared column n is result column n + 1. Filter, ColumnOf,
    // RowidOf and Update count on that.
    vtab->select = "SELECT " + spec.rowKey;
    for (const auto& column : spec.columns)
        vtab->select += ", " + column.server;
    vtab->select += " FROM " + spec.server;
    *out = vtab;
    return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
    delete static_cast<VTab*>(vtab);
    return SQLITE_OK;
}

// What the server can do of the statement's conditions and order: all of
// them pushed down (texts compared through their keys) or what can be.
int BestIndex(sqlite3_vtab* base, sqlite3_index_info* info) {
    // The plan is a letter for each parameter, a bar, then the rest of the SELECT. An equality on
    // a text column under kTextCollation plus a LIMIT gives the letters kn, with $1 the text's key
    // and $2 the limit. Letters, placeholders and argvIndex must advance together, because Filter
    // pairs them by position.
    auto* vtab = static_cast<VTab*>(base);
    const Spec& spec = *vtab->spec;
    std::string kinds, where;
    int argument = 0;
    bool everything = true;
    double cost = 1e6;
    bool unique = false;
    int limitAt = -1, offsetAt = -1;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& constraint = info->aConstraint[i];
        if (constraint.op == SQLITE_INDEX_CONSTRAINT_LIMIT) {
            if (constraint.usable) limitAt = i;
            continue;
        }
        if (constraint.op == SQLITE_INDEX_CONSTRAINT_OFFSET) {
            if (constraint.usable) offsetAt = i;
            continue;
        }
        if (!constraint.usable) {
            everything = false;
            continue;
        }
        const int column = constraint.iColumn;
        const std::string target =
            column < 0 ? spec.rowKey : spec.columns[static_cast<std::size_t>(column)].server;
        const Kind kind =
            column < 0 ? Kind::Integer : spec.columns[static_cast<std::size_t>(column)].kind;
        std::string term;
        char parameterKind = static_cast<char>(kind);
        if (constraint.op == SQLITE_INDEX_CONSTRAINT_ISNULL) {
            term = target + " IS NULL";
            parameterKind = 0;
        } else if (constraint.op == SQLITE_INDEX_CONSTRAINT_ISNOTNULL) {
            term = target + " IS NOT NULL";
            parameterKind = 0;
        } else {
            const char* op = OperatorOf(constraint.op);
            if (!op) {
                everything = false;
                continue;
            }
            std::string left = target;
            // The number is spent further down, so a condition given up in between leaves no gap
            // in the numbering.
            std::string right = "$" + std::to_string(argument + 1);
            // A text condition goes over if its collation has a counterpart on the server:
            // kTextCollation through jet_key on both sides, BINARY through the byte order of "C".
            // Others stay with SQLite, as the server could judge the same texts differently.
            if (kind == Kind::Text) {
                const char* collation = sqlite3_vtab_collation(info, i);
                if (collation && sqlite3_stricmp(collation, sql::kTextCollation) == 0) {
                    left = "jet_key(" + target + ")";
                    parameterKind = 'k';
                } else if (collation && sqlite3_stricmp(collation, "BINARY") == 0) {
                    left = target + " COLLATE \"C\"";
                } else {
                    everything = false;
                    continue;
                }
            }
            term = left + op + right;
        }
        if (parameterKind) {
            info->aConstraintUsage[i].argvIndex = ++argument;
            kinds += parameterKind;
        }
        // Tells SQLite it need not test the condition again, so the term sent must mean on the
        // server what it means in SQLite.
        info->aConstraintUsage[i].omit = 1;
        where += (where.empty() ? " WHERE " : " AND ") + term;
        const bool indexed = column < 0 || column == spec.rowKeyColumn ||
                             spec.indexed[static_cast<std::size_t>(column)];
        // Rough figures that rank plans: 1 for equality on the row identity, 10 for equality on a
        // column that begins an index, 1000 for another test on such a column, 500000 for the
        // rest. The cheapest condition sets the cost, and an order done by the server takes a
        // tenth off, so 10 becomes 9.
        if (constraint.op == SQLITE_INDEX_CONSTRAINT_EQ && indexed) {
            cost = std::min(cost, column < 0 || column == spec.rowKeyColumn ? 1.0 : 10.0);
            unique = unique || column < 0 || column == spec.rowKeyColumn;
        } else if (indexed) {
            cost = std::min(cost, 1000.0);
        } else {
            cost = std::min(cost, 5e5);
        }
    }
    std::string order;
    bool ordered = info->nOrderBy > 0;
    for (int i = 0; i < info->nOrderBy && ordered; ++i) {
        const int column = info->aOrderBy[i].iColumn;
        if (column >= static_cast<int>(spec.columns.size())) {
            ordered = false;
            break;
        }
        std::string target =
            column < 0 ? spec.rowKey : spec.columns[static_cast<std::size_t>(column)].server;
        if (column >= 0 && spec.columns[static_cast<std::size_t>(column)].kind == Kind::Text)
            target = "jet_key(" + target + ")";
        // SQLite ranks nulls lowest and PostgreSQL by default highest, so their place is written
        // out; SQLite won't sort again once it is told the order is done.
        order += (order.empty() ? " ORDER BY " : ", ") + target +
                 (info->aOrderBy[i].desc ? " DESC NULLS LAST" : " NULLS FIRST");
    }
    if (ordered) {
        info->orderByConsumed = 1;
        where += order;
    } else {
        // The row identity's order, as a file gives rows with no index.
        where += " ORDER BY " + spec.rowKey;
    }
    // LIMIT goes over when SQLite has nothing left to filter or sort. Otherwise the server would
    // cut off rows before SQLite had dropped the ones that fail its own conditions, and too few
    // would remain. OFFSET is sent just along with a LIMIT.
    if (everything && (ordered || info->nOrderBy == 0) && limitAt >= 0) {
        info->aConstraintUsage[limitAt].argvIndex = ++argument;
        info->aConstraintUsage[limitAt].omit = 1;
        kinds += 'n';
        where += " LIMIT $" + std::to_string(argument);
        if (offsetAt >= 0) {
            info->aConstraintUsage[offsetAt].argvIndex = ++argument;
            info->aConstraintUsage[offsetAt].omit = 1;
            kinds += 'n';
            where += " OFFSET $" + std::to_string(argument);
        }
        cost = std::min(cost, 100.0);
    }
    if (ordered) cost *= 0.9;
    info->estimatedCost = cost;
    info->estimatedRows = static_cast<sqlite3_int64>(cost);
    if (unique) info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    const std::string plan = kinds + "|" + where;
    info->idxStr = sqlite3_mprintf("%s", plan.c_str());
    info->needToFreeIdxStr = 1;
    return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    *out = new Cursor();
    return SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int Filter(sqlite3_vtab_cursor* base, int, const char* plan, int argc, sqlite3_value** argv) {
    auto* cursor = static_cast<Cursor*>(base);
    auto* vtab = static_cast<VTab*>(base->pVtab);
    const std::string_view text(plan ? plan : "|");
    // The letters contain no bar, so the first one ends them even if the SQL has bars of its own.
    const auto bar = text.find('|');
    const std::string_view kinds = text.substr(0, bar);
    std::vector<vb::Variant> params;
    for (int i = 0; i < argc; ++i)
        params.push_back(ParamOf(argv[i], i < static_cast<int>(kinds.size())
                                              ? kinds[static_cast<std::size_t>(i)]
                                              : 't'));
    try {
        cursor->rows = std::make_shared<Rows>(
            vtab->state->session->Run(vtab->select + std::string(text.substr(bar + 1)), params));
    } catch (const dao::Error& error) {
        return Failed(base->pVtab, error);
    }
    cursor->at = 0;
    // Cleared before the refill, so that a write after this read can't find a row's place in an
    // earlier result.
    vtab->lastRowAt.clear();
    // Only a short read is kept for the writes' check: a long one would stay
    // in memory until the table's next read, which then paid for freeing it.
    if (cursor->rows->Count() <= 64) {
        vtab->lastRows = cursor->rows;
        for (int row = 0; row < cursor->rows->Count(); ++row)
            vtab->lastRowAt[cursor->rows->Int(row, 0)] = row;
    } else {
        vtab->lastRows.reset();
    }
    return SQLITE_OK;
}

int Next(sqlite3_vtab_cursor* base) {
    ++static_cast<Cursor*>(base)->at;
    return SQLITE_OK;
}

int Eof(sqlite3_vtab_cursor* base) {
    auto* cursor = static_cast<Cursor*>(base);
    return !cursor->rows || cursor->at >= cursor->rows->Count();
}

int ColumnOf(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
    auto* cursor = static_cast<Cursor*>(base);
    const Spec& spec = *static_cast<VTab*>(base->pVtab)->spec;
    const Rows& rows = *cursor->rows;
    const int at = column + 1;
    if (rows.IsNull(cursor->at, at)) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    // The server's text form is parsed according to the kind. SQLITE_TRANSIENT makes SQLite copy
    // at once, which is needed because the decoded bytes end with this call and the rows may go at
    // the next Filter.
    const char* raw = rows.Raw(cursor->at, at);
    const int length = rows.Length(cursor->at, at);
    switch (spec.columns[static_cast<std::size_t>(column)].kind) {
    case Kind::Integer:
        sqlite3_result_int64(context, std::strtoll(raw, nullptr, 10));
        break;
    case Kind::Real:
        sqlite3_result_double(context, std::strtod(raw, nullptr));
        break;
    case Kind::Text:
        sqlite3_result_text(context, raw, length, SQLITE_TRANSIENT);
        break;
    case Kind::Blob: {
        const vb::Bytes bytes = FromHex(raw, length);
        sqlite3_result_blob(context, bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
    }
    return SQLITE_OK;
}

int RowidOf(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
    auto* cursor = static_cast<Cursor*>(base);
    *rowid = cursor->rows->Int(cursor->at, 0);
    return SQLITE_OK;
}

// CheckRules has to run first: sqlite3_value_double reads a text that is no number as 0, which
// would then be stored without an error.
vb::Variant ValueOf(sqlite3_value* value, Kind kind) {
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_NULL) return vb::Variant::Null();
    switch (kind) {
    case Kind::Integer:
        if (type == SQLITE_INTEGER)
            return vb::Variant(static_cast<long long>(sqlite3_value_int64(value)));
        return vb::Variant(sqlite3_value_double(value));
    case Kind::Real:
        return vb::Variant(sqlite3_value_double(value));
    case Kind::Blob: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
        return vb::Variant(vb::Bytes(data, data + sqlite3_value_bytes(value)));
    }
    default: {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return vb::Variant(vb::Utf8ToAnsi(raw ? raw : ""));
    }
    }
}

int Update(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
    auto* vtab = static_cast<VTab*>(base);
    const Spec& spec = *vtab->spec;
    Session& session = *vtab->state->session;
    try {
        // Inside the try like the rest, so that a dao::Error becomes a return code; an exception
        // must not travel through SQLite's C code.
        session.HoldWriter();
        // SQLite's convention: a single argument means delete and a null argv[0] insert. Otherwise
        // argv[0] is the row identity before the update. The column values start at argv[2].
        if (argc == 1) {
            Rows gone =
                session.Run("DELETE FROM " + spec.server + " WHERE " + spec.rowKey + " = $1",
                            {vb::Variant(static_cast<long long>(sqlite3_value_int64(argv[0])))});
            if (gone.Affected() == 0) Raise(3167, "Recordset");
            return SQLITE_OK;
        }
        std::vector<vb::Variant> params;
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            std::string columns, values;
            for (std::size_t i = 0; i < spec.columns.size(); ++i) {
                CheckRules(spec.columns[i], argv[2 + i]);
                vb::Variant value = ValueOf(argv[2 + i], spec.columns[i].kind);
                // An identity given as the rowid instead of through its column is moved into the
                // column, or the INSERT would lose it. If both are null, the column is left out
                // and RETURNING brings back the identity the row got.
                if (static_cast<int>(i) == spec.rowKeyColumn && value.IsNull() &&
                    sqlite3_value_type(argv[1]) != SQLITE_NULL)
                    value = vb::Variant(static_cast<long long>(sqlite3_value_int64(argv[1])));
                if (value.IsNull()) continue;
                params.push_back(value);
                columns += (columns.empty() ? "" : ", ") + spec.columns[i].server;
                values += (values.empty() ? "$" : ", $") + std::to_string(params.size());
            }
            const std::string sql =
                columns.empty()
                    ? "INSERT INTO " + spec.server + " DEFAULT VALUES RETURNING " + spec.rowKey
                    : "INSERT INTO " + spec.server + " (" + columns + ") VALUES (" + values +
                          ") RETURNING " + spec.rowKey;
            Rows added = session.Run(sql, params);
            *rowid = added.Int(0, 0);
            return SQLITE_OK;
        }
        const std::int64_t old = sqlite3_value_int64(argv[0]);
        std::string sets;
        const auto read = vtab->lastRowAt.find(old);
        // False after a read of more than 64 rows, or once this row has been updated since the
        // read. The update then goes by identity alone, and the rules are tested on whatever is
        // written.
        const bool known = read != vtab->lastRowAt.end() && vtab->lastRows;
        for (std::size_t i = 0; i < spec.columns.size(); ++i) {
            if (sqlite3_value_nochange(argv[2 + i])) continue;
            // As the file's update trigger: only a value that changes answers for the rules.
            bool changes = true;
            if (known) {
                const Rows& rows = *vtab->lastRows;
                const int at = static_cast<int>(i) + 1;
                const bool wasNull = rows.IsNull(read->second, at);
                const bool isNull = sqlite3_value_type(argv[2 + i]) == SQLITE_NULL;
                // Null on one side alone is a change. Texts are compared as the server sent them;
                // other kinds count as changed whenever both sides hold a value, so their rules
                // are tested again.
                if (wasNull || isNull)
                    changes = wasNull != isNull;
                else if (spec.columns[i].kind == Kind::Text) {
                    const auto* raw =
                        reinterpret_cast<const char*>(sqlite3_value_text(argv[2 + i]));
                    changes = std::string_view(raw ? raw : "") != rows.Raw(read->second, at);
                }
            }
            if (changes) CheckRules(spec.columns[i], argv[2 + i]);
            params.push_back(ValueOf(argv[2 + i], spec.columns[i].kind));
            sets += (sets.empty() ? "" : ", ") + spec.columns[i].server + " = $" +
                    std::to_string(params.size());
        }
        if (sets.empty()) return SQLITE_OK;
        params.push_back(vb::Variant(static_cast<long long>(old)));
        // With two columns set, the values take $1 and $2, the identity $3, and the tests of the
        // old values start at $4. An old null takes no parameter but IS NULL, since = matches no
        // null.
        std::string where = spec.rowKey + " = $" + std::to_string(params.size());
        // The row must still hold what this statement read of it.
        if (known) {
            const Rows& rows = *vtab->lastRows;
            for (std::size_t i = 0; i < spec.columns.size(); ++i) {
                const int at = static_cast<int>(i) + 1;
                if (rows.IsNull(read->second, at)) {
                    where += " AND " + spec.columns[i].server + " IS NULL";
                } else {
                    params.push_back(vb::Variant(vb::Utf8ToAnsi(rows.Raw(read->second, at))));
                    where +=
                        " AND " + spec.columns[i].server + " = $" + std::to_string(params.size());
                }
            }
        }
        Rows changed =
            session.Run("UPDATE " + spec.server + " SET " + sets + " WHERE " + where, params);
        if (changed.Affected() == 0) {
            Rows still =
                session.Run("SELECT 1 FROM " + spec.server + " WHERE " + spec.rowKey + " = $1",
                            {vb::Variant(static_cast<long long>(old))});
            Raise(still.Count() == 0 ? 3167 : 3197, "Recordset");
        }
        // The remembered values are out of date now. Left in place, they could make a second
        // update of this row fail with 3197 although no other station touched it.
        vtab->lastRowAt.erase(old);
        return SQLITE_OK;
    } catch (const dao::Error& error) {
        return Failed(base, error);
    }
}

// Shared by all connections; what belongs to one comes through aux. Callbacks not set stay null,
// so SQLite gets no transaction hooks here. Destroy is the same as Disconnect: dropping the
// virtual table frees the VTab and leaves the server's table alone.
sqlite3_module kModule = [] {
    sqlite3_module module{};
    module.iVersion = 1;
    module.xCreate = Connect;
    module.xConnect = Connect;
    module.xBestIndex = BestIndex;
    module.xDisconnect = Disconnect;
    module.xDestroy = Disconnect;
    module.xOpen = Open;
    module.xClose = Close;
    module.xFilter = Filter;
    module.xNext = Next;
    module.xEof = Eof;
    module.xColumn = ColumnOf;
    module.xRowid = RowidOf;
    module.xUpdate = Update;
    return module;
}();

struct DescriptionTable {
    const char* name;
    const char* server;
};
constexpr DescriptionTable kDescriptionTables[] = {
    {"MSysFields", "msysfields"},   {"MSysIndexes", "msysindexes"},
    {"MSysQueries", "msysqueries"}, {"MSysProperties", "msysproperties"},
    {"MSysInfo", "msysinfo"},
};

// The columns of a description table are read from the server's catalog, without dropped ones and
// without rowid, which serves as the row key. A type other than text or double precision is
// treated as an integer. No field names are set, so no rules apply, and just the first column
// counts as indexed.
Spec DescriptionSpec(Session& session, const DescriptionTable& table) {
    Spec spec;
    spec.name = table.name;
    spec.server = table.server;
    spec.rowKey = "rowid";
    Rows columns = session.Run(
        "SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
        "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped AND "
        "a.attname <> 'rowid' ORDER BY a.attnum",
        {vb::Variant(std::string(table.server))});
    for (int row = 0; row < columns.Count(); ++row) {
        Column column;
        const std::string name = columns.Text(row, 0);
        const std::string type = columns.Text(row, 1);
        column.server = "\"" + name + "\"";
        if (type == "text") {
            column.kind = Kind::Text;
            column.declared = column.server + " TEXT COLLATE " + sql::kTextCollation;
        } else if (type == "double precision") {
            column.kind = Kind::Real;
            column.declared = column.server + " REAL";
        } else {
            column.kind = Kind::Integer;
            column.declared = column.server + " INTEGER";
        }
        spec.columns.push_back(column);
        spec.indexed.push_back(row == 0);
    }
    return spec;
}

Spec TableSpec(const TableInfo& table) {
    Spec spec;
    spec.name = table.name;
    spec.server = ServerName(table.name);
    spec.rowKey = RowKeyColumn(table);
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const FieldInfo& field = table.fields[i];
        Column column;
        column.server = ServerName(field.name);
        column.kind = KindOf(field.type);
        column.declared = ColumnDeclaration(field);
        // A null in an AutoNumber leaves the number to the server, so the column gets no rules
        // that could refuse it.
        if (!field.AutoIncrement()) {
            column.field = field.name;
            column.required = field.required;
            column.noZeroLength =
                (field.type == dbText || field.type == dbMemo) && !field.allowZeroLength;
            column.size = field.type == dbText ? field.size : 0;
            column.number = IsNumberField(field.type);
        }
        // Compares addresses, which works because field is a reference into table.fields; a copy
        // would not match.
        if (field.AutoIncrement() && table.RowidField() == &field)
            spec.rowKeyColumn = static_cast<int>(i);
        bool indexed = false;
        for (const auto& index : table.indexes)
            indexed =
                indexed || (!index.fields.empty() && SameName(index.fields[0].name, field.name));
        spec.columns.push_back(column);
        spec.indexed.push_back(indexed);
    }
    return spec;
}

ModuleState& StateOf(sqlite3* db);

std::mutex g_statesMutex;

std::map<sqlite3*, std::unique_ptr<ModuleState>>& States() {
    static std::map<sqlite3*, std::unique_ptr<ModuleState>> states;
    return states;
}

// Throws std::out_of_range for a connection that wasn't registered. The lock covers the lookup
// alone; the reference stays good after it, because the states sit behind unique_ptr and don't
// move.
ModuleState& StateOf(sqlite3* db) {
    std::lock_guard lock(g_statesMutex);
    return *States().at(db);
}

void Declare(sqlite3* db, Spec spec) {
    ModuleState& state = StateOf(db);
    const std::string key = vb::UCase(spec.name);
    const std::string name = spec.name;
    const bool known = state.specs.count(key) > 0;
    // Replaces the contents under a VTab that already points to this element, so an open table is
    // planned and checked by the new indexes and rules.
    state.specs[key] = std::move(spec);
    // A table declared already only learns of its new indexes.
    if (known) return;
    const std::string sql = "CREATE VIRTUAL TABLE " + Quote(name) + " USING kora_server";
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "";
        sqlite3_free(message);
        Raise(3146, "Database", vb::Utf8ToAnsi(text));
    }
}

} // namespace

std::optional<dao::Error> TakeServerError() {
    std::optional<dao::Error> error;
    // The swap empties the slot, so an error is handed out once and can't be mistaken for that of
    // a later statement.
    error.swap(t_serverError);
    return error;
}

void RegisterServerModule(sqlite3* db, Session& session) {
    auto state = std::make_unique<ModuleState>();
    state->session = &session;
    ModuleState* raw = state.get();
    {
        // The lock ends with this block. sqlite3_create_module_v2 may call the destructor below at
        // once if it fails, and that takes the same mutex, so holding it would deadlock.
        std::lock_guard lock(g_statesMutex);
        States()[db] = std::move(state);
    }
    sqlite3_create_module_v2(db, "kora_server", &kModule, raw, [](void* aux) {
        std::lock_guard lock(g_statesMutex);
        auto& states = States();
        // The callback receives just the state's address, so the entry is searched for by value,
        // not by connection.
        for (auto it = states.begin(); it != states.end(); ++it)
            if (it->second.get() == aux) {
                states.erase(it);
                break;
            }
    });
}

// May be repeated to catch up with the server: a table whose column declarations are the same gets
// a fresh Spec, a changed one is dropped and created anew, and one that has vanished is dropped.
// Description tables are declared once and not compared again.
void DeclareServerTables(sqlite3* db, Session& session) {
    for (const auto& table : kDescriptionTables) {
        const ModuleState& state = StateOf(db);
        if (state.specs.count(vb::UCase(table.name)) == 0)
            Declare(db, DescriptionSpec(session, table));
    }
    // Tables another station made, changed or dropped since.
    std::set<std::string> present;
    for (const auto& table : LoadServerTables(session)) {
        Spec spec = TableSpec(table);
        const std::string key = vb::UCase(table.name);
        present.insert(key);
        const ModuleState& state = StateOf(db);
        const auto known = state.specs.find(key);
        if (known != state.specs.end()) {
            bool same = known->second.columns.size() == spec.columns.size();
            for (std::size_t i = 0; same && i < spec.columns.size(); ++i)
                same = known->second.columns[i].declared == spec.columns[i].declared;
            if (same) {
                Declare(db, std::move(spec)); // indexes and rules as they are now
                continue;
            }
            ForgetServerTable(db, table.name);
        }
        Declare(db, std::move(spec));
    }
    // Collected first, because ForgetServerTable erases from the map this loop walks. Description
    // tables are spared whether or not the server's list named them.
    std::vector<std::string> gone;
    for (const auto& [key, spec] : StateOf(db).specs) {
        bool description = false;
        for (const auto& table : kDescriptionTables)
            description = description || vb::UCase(table.name) == key;
        if (!description && !present.count(key)) gone.push_back(spec.name);
    }
    for (const auto& name : gone)
        ForgetServerTable(db, name);
}

void ForgetServerTable(sqlite3* db, const std::string& name) {
    // Erasing a missing key does nothing and the DROP has IF EXISTS, so RedeclareServerTable also
    // works for a table not declared before.
    StateOf(db).specs.erase(vb::UCase(name));
    const std::string drop = "DROP TABLE IF EXISTS " + Quote(name);
    char* message = nullptr;
    if (sqlite3_exec(db, drop.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "";
        sqlite3_free(message);
        Raise(3146, "Database", vb::Utf8ToAnsi(text));
    }
}

void RedeclareServerTable(sqlite3* db, Session&, const TableInfo& table) {
    // Forgetting first is what makes SQLite take over changed columns; Declare alone returns early
    // for a known name and keeps the old declaration.
    ForgetServerTable(db, table.name);
    Declare(db, TableSpec(table));
}

void DeclareServerTable(sqlite3* db, Session&, const TableInfo& table) {
    Declare(db, TableSpec(table));
}

} // namespace dao::pg
