#pragma once
// Writes SQLite text from the parsed tree, resolving names against the
// catalog: unknown names become parameters, as Jet makes them.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/sql/JetSyntax.h"

namespace dao::sql::detail {

struct SourceInfo {
    std::string alias;  // the name it goes by
    std::string sqlRef; // quoted, for qualified column references ("" for criteria over one set)
    bool known = false; // columns known
    std::vector<std::string> columns;
    std::vector<int> types; // DAO type of each column, 0 unknown (may be empty)
    const Source* source = nullptr;
    bool updatable = false; // a table, or a sub-query that updates one table
    std::string baseTable;  // the table it updates
    std::string sql;        // text of the FROM item
};

struct Scope {
    std::vector<SourceInfo> sources;
    std::vector<std::string> aliases; // select-list aliases
    const Scope* parent = nullptr;
    bool criteria = false; // names go unqualified
};

struct Emitted {
    std::string sql;
    bool column = false; // a plain column reference
    int type = 0;        // DAO type when known
};

struct SelectOut {
    std::string sql;
    std::vector<std::string> columns;
    std::vector<int> types;
    bool known = true;
    bool updatable = false;
    std::string baseTable;
    std::string baseAlias;
};

class Emitter {
public:
    Emitter(const Catalog& catalog, ParameterList& params, std::vector<Attachment>& attachments)
        : m_catalog(catalog), m_params(params), m_attachments(attachments) {}

    std::set<const SourceInfo*>* used = nullptr;

    [[noreturn]] void Fail(int number, std::string_view what) const;

    std::string Param(const std::string& name);

    std::string AttachSchema(const std::string& path, const std::string& connect);

    static bool HasColumn(const SourceInfo& s, std::string_view name,
                          std::string* spelled = nullptr);

    static const SourceInfo* FindSource(const Scope& scope, std::string_view alias);

    int ColumnType(const SourceInfo& s, const std::string& column) const;

    std::string ColumnRef(const SourceInfo& s, const std::string& column, const Scope& scope);

    Emitted EmitName(const Expr& e, const Scope& scope);

    Emitted Emit(const ExprP& p, const Scope& scope);

    // A comparison whose left side is no column compares as Jet does, letter
    // case ignored; a column brings its own collation (and keeps its index).
    static std::string Collated(const Emitted& e);

    std::string EmitBinary(const Expr& e, const Scope& scope);

    std::string EmitArgs(const Expr& e, const Scope& scope);

    // The type Jet gives an aggregate of a value of type `argType`.
    static int AggregateType(const std::string& name, int argType);

    // Functions whose result is a date, whatever their arguments.
    static bool ReturnsDate(const std::string& name);

    Emitted EmitCall(const Expr& e, const Scope& scope);

    static bool HasAggregate(const ExprP& e);

    // Leaves of the FROM tree in order, each made into a SourceInfo.
    void CollectSources(const SourceP& s, Scope& scope);

    std::string EmitFrom(const SourceP& s, Scope& scope, std::size_t& leaf);

    struct OutColumn {
        std::string sql;
        std::string name;
        const SourceInfo* source = nullptr; // plain column of this source
        bool named = false;                 // explicit alias
        int type = 0;
    };

    SelectOut EmitSelect(const Select& sel, const Scope* parent, bool keyed);

    std::string EmitOrder(const std::vector<OrderItem>& list, const Scope& scope);

private:
    const Catalog& m_catalog;
    ParameterList& m_params;
    std::vector<Attachment>& m_attachments;
};

} // namespace dao::sql::detail
