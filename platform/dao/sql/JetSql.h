#pragma once
// Jet SQL over SQLite: the text collation, LIKE with Jet's wildcards, the VB
// functions used inside SQL, and the translation of Jet SQL texts into
// SQLite statements.
//
// Program texts (SQL, names, parameter names, paths) are Windows-1252; the
// SQLite texts produced here are UTF-8, ready for sqlite3_prepare_v2.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace dao::sql {

// Collation every text column is declared with ("TEXT COLLATE JETTEXT").
inline constexpr const char* kTextCollation = "JETTEXT";

// Registers on one connection the collation, the LIKE override and the VB
// functions (IIf, Nz, Format, DateAdd, ...). Call once per connection.
void RegisterJet(sqlite3* db);

// Jet's general order on two UTF-8 texts (win::CompareCollation): letter case
// ignored, accented letters beside their plain letter, accents deciding only
// between words otherwise equal ("rossi" equals "ROSSI", "elan" < "élan").
int CompareText(std::string_view utf8Left, std::string_view utf8Right);
// The same order on two program (1252) texts.
int CompareAnsi(std::string_view left, std::string_view right);

// Jet LIKE on program texts: "*", "?", "#", "[a-z]", "[!...]", case ignored.
bool LikeMatch(std::string_view text, std::string_view pattern);

// A Jet/VB date as SQL stores it: the OLE date (days since 30/12/1899).
// Parses the text between the "#" of a Jet date literal ("12/31/2026",
// "12-31-2026 10:30:00", "10.30.00"); nullopt when it is no valid date.
std::optional<double> ParseDateLiteral(std::string_view text);

// A name as an SQLite identifier in double quotes (UTF-8).
std::string QuoteName(std::string_view name);

// What the translator asks about the names of one database. Generation()
// must change whenever a table or stored query is added, dropped, renamed or
// altered, and must be unique in the process (take it from one process-wide
// counter): it keys the translation cache together with the text.
class Catalog {
public:
    virtual ~Catalog() = default;
    virtual std::uint64_t Generation() const = 0;
    // A local table (or an external one loaded under the same name).
    virtual bool IsTable(std::string_view name) const = 0;
    // The Jet text of the stored query of this name; nullopt when none.
    virtual std::optional<std::string> QuerySql(std::string_view name) const = 0;
    // Column names of a table in their order; empty when unknown.
    virtual std::vector<std::string> TableColumns(std::string_view table) const = 0;
    // DAO type of a table's column (8 Date, 5 Currency, ...); 0 when unknown.
    virtual int ColumnType(std::string_view table, std::string_view column) const {
        (void)table;
        (void)column;
        return 0;
    }
};

// Ddl is reserved: the program runs no DDL texts, and CREATE, DROP and ALTER
// raise 3075 naming the statement.
enum class StatementKind { Select, Insert, Update, Delete, SelectInto, Ddl };

// Parameter i (1-based) of a translation is "?i" in its SQL text; a name used
// twice binds once.
struct Parameter {
    std::string name; // as written, without brackets
    int type = 0;     // DAO type declared by PARAMETERS (10 Text, 8 Date, ...); 0 undeclared
};

// A file named by IN 'file' [connect]; attach it as `schema` before running
// (ATTACH DATABASE ?path AS schema, the path bound) or load it through its
// driver when `connect` is not empty.
struct Attachment {
    std::string schema;  // name used in the SQL text ("jetin1", ...)
    std::string path;    // as written in the statement
    std::string connect; // installable driver text ("dBASE III;"), empty for a database
};

struct Translation {
    std::string sql; // SQLite text; for SelectInto, the SELECT that fills the target
    std::vector<Parameter> parameters;
    StatementKind kind = StatementKind::Select;
    std::vector<Attachment> attachments;
    // Insert/Update/Delete: the table written; SelectInto: the table to create.
    std::string targetTable;
    // Select: the one base table its rows update (dynaset rule), else empty;
    // the name it goes by in FROM (alias or table name); and the same SELECT
    // with that table's rowid as an extra first column.
    std::string updatableTable;
    std::string updatableAlias;
    std::string keyedSql;
    // Select: output column names when the translator knows them all (stars
    // expanded through the catalog), Jet style: "T.F" where two sources
    // share the name F; empty otherwise (ask SQLite).
    std::vector<std::string> columns;
    // Select: the DAO type of each output column where the translator knows
    // it (Now(), DateAdd, Max of a date column, Sum of a Currency column, a
    // plain column), 0 elsewhere; empty when `columns` is.
    std::vector<int> columnTypes;
};

// Translates one Jet SQL statement (a PARAMETERS clause may lead). Stored
// queries used as sources are inlined as sub-queries. Unsupported or
// malformed text raises dao::Error 3075/3131/3142 (source "DAO.Database")
// naming the construct. Results are cached per (catalog, generation, text).
Translation Translate(std::string_view jetSql, const Catalog& catalog);

// A criteria expression (FindFirst, Filter, a WHERE part) over the given
// columns; names that are neither columns nor functions become parameters.
// With no columns given every name is taken as a column.
struct ExpressionTranslation {
    std::string sql;
    std::vector<Parameter> parameters;
};
ExpressionTranslation TranslateExpression(std::string_view jetExpression, const Catalog& catalog,
                                          const std::vector<std::string>& columns = {});

// A Sort text ("F1, F2 DESC") as an SQLite ORDER BY list (without the words);
// the columns, when given, resolve "T.F" as for criteria.
std::string TranslateOrderBy(std::string_view jetSort, const Catalog& catalog,
                             const std::vector<std::string>& columns = {});

// Drops every cached translation (tests, or after a catalog is destroyed).
void ClearTranslationCache();
// Drops the cached translations of one catalog, which is going: a closed
// database keeps nothing of its statements.
void ForgetTranslations(const Catalog& catalog);

} // namespace dao::sql
