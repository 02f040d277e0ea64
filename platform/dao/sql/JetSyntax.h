#pragma once
// The tree the Jet SQL parser builds and the emitter walks, with the
// constants and small helpers both sides share. Internal to the translator.

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/sql/JetSql.h"

namespace dao::sql::detail {

constexpr const char* kObject = "Database";
constexpr const char* kRowidColumn = "__jetrowid";
constexpr int kMaxQueryDepth = 16;
constexpr int kMaxNesting = 200; // parentheses and sub-queries, so that no text exhausts the stack
// DAO types the translator gives expressions.
constexpr int kTypeCurrency = 5;
constexpr int kTypeDate = 8;

// Names compared as Jet compares them (case ignored).
bool Same(std::string_view a, std::string_view b);
std::string Upper(std::string_view s);

struct Select;
using SelectP = std::shared_ptr<Select>;
struct Expr;
using ExprP = std::shared_ptr<Expr>;

enum class EK {
    Literal,
    Name,
    Call,
    Unary,
    Binary,
    Compare,
    Between,
    InList,
    InSelect,
    Exists,
    Subquery,
    IsNull,
    Like,
    Star,
    Param
};

struct Expr {
    EK kind = EK::Literal;
    std::string text;               // Literal: SQL text; Call: name; operators: the operator
    std::vector<std::string> parts; // Name: qualifier(s) and name; Star: the qualifier, if any
    bool bare = false;              // Name: a bare Now/Date/Time that may be a call
    bool negated = false;           // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL
    bool countStar = false;         // Count(*)
    int height = 1;                 // depth of the operator tree below
    std::vector<ExprP> args;
    SelectP sub;
};

struct Source {
    enum class Kind { Table, Query, Subquery, Join, List } kind = Kind::Table;
    std::string name;
    std::string alias;
    std::string inPath, inConnect;
    bool external = false;
    SelectP sub;
    std::string joinType;
    std::shared_ptr<Source> left, right;
    ExprP on;
    std::vector<std::shared_ptr<Source>> items;
};
using SourceP = std::shared_ptr<Source>;

struct SelectItem {
    ExprP expr;
    std::string alias;
};

struct OrderItem {
    ExprP expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    bool distinctRow = false;
    long long top = -1;
    std::vector<SelectItem> items;
    std::string into, intoPath, intoConnect;
    std::vector<SourceP> from;
    ExprP where, having;
    std::vector<ExprP> groupBy;
    std::vector<OrderItem> orderBy;
};

struct Assignment {
    std::vector<std::string> target;
    ExprP value;
};

extern const std::set<std::string> kReserved;
extern const std::set<std::string> kAggregates;

// The DAO type a PARAMETERS declaration names; -1 for no type word.
int ParameterType(std::string_view word);
// A program text as an SQLite string literal (UTF-8).
std::string SqlString(std::string_view ansi);
// A number as an SQLite real literal.
std::string NumberSql(double value);

// The parameters of one statement, by name; a name used twice binds once.
struct ParameterList {
    std::vector<Parameter> items;

    int Index(const std::string& name, int type = 0);
};

} // namespace dao::sql::detail
