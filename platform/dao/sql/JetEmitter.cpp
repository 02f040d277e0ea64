/*
 * Turns a parsed Jet SELECT tree into SQLite text by walking it recursively. EmitSelect drives the
 * work: CollectSources first makes a SourceInfo for each FROM leaf, then the select list, FROM,
 * WHERE and later clauses are emitted against that Scope, and nested selects come back into
 * EmitSelect. Expressions return an Emitted, whose column flag tells Collated whether a collation
 * must be added and whose type travels up to the output columns. Raw SourceInfo pointers are held
 * between these steps, so scope.sources must not grow after CollectSources. Parameters and
 * attachments gather in lists owned by the caller and shared by every nested select.
 */
#include "platform/dao/sql/JetEmitter.h"

#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetFunctionTable.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

namespace dao::sql::detail {

void Emitter::Fail(int number, std::string_view what) const {
    Raise(number, kObject, what);
}

// Writes SQLite's numbered form, so index 3 gives "?3"; the caller has to bind the value at that
// same number.
std::string Emitter::Param(const std::string& name) {
    return "?" + std::to_string(m_params.Index(name));
}

// Gives one schema name per distinct path and connect pair: the first is "jetin1", the next new
// one "jetin2", and a repeated pair gets its earlier name back. The path is compared exactly, the
// connect string through Same. The list must keep its order and entries, since the numbers come
// from its size.
std::string Emitter::AttachSchema(const std::string& path, const std::string& connect) {
    for (const auto& a : m_attachments)
        if (a.path == path && Same(a.connect, connect)) return a.schema;
    Attachment a{"jetin" + std::to_string(m_attachments.size() + 1), path, connect};
    m_attachments.push_back(a);
    return a.schema;
}

// The out parameter receives the source's own spelling and is written only on a match, so a caller
// may preset it with a fallback.
bool Emitter::HasColumn(const SourceInfo& s, std::string_view name, std::string* spelled) {
    for (const auto& c : s.columns) {
        if (Same(c, name)) {
            if (spelled) *spelled = c;
            return true;
        }
    }
    return false;
}

// The first match wins, and the pointer refers into scope.sources, so it lasts only as long as
// that vector is left unchanged.
const SourceInfo* Emitter::FindSource(const Scope& scope, std::string_view alias) {
    for (const auto& s : scope.sources)
        if (Same(s.alias, alias)) return &s;
    return nullptr;
}

// Types carried up from a sub-query are looked at first. Local tables carry none in their
// SourceInfo, so they fall through to the catalog; external tables and unmatched columns give 0,
// unknown.
int Emitter::ColumnType(const SourceInfo& s, const std::string& column) const {
    // Both sizes bound the loop because types may be shorter than columns, or empty.
    for (std::size_t i = 0; i < s.columns.size() && i < s.types.size(); ++i)
        if (Same(s.columns[i], column)) return s.types[i];
    if (s.source && s.source->kind == Source::Kind::Table && !s.source->external)
        return m_catalog.ColumnType(s.baseTable, column);
    return 0;
}

std::string Emitter::ColumnRef(const SourceInfo& s, const std::string& column, const Scope& scope) {
    // While EmitSelect has set this, each resolved column reports its source; that is how it
    // learns which tables an output item draws on.
    if (used) used->insert(&s);
    if (scope.criteria || s.sqlRef.empty()) return QuoteName(column);
    return s.sqlRef + "." + QuoteName(column);
}

// Resolves a name of one or two parts, from the innermost scope outward. A name nothing claims
// becomes a parameter instead of an error, so a misspelt field shows up as an extra parameter.
Emitted Emitter::EmitName(const Expr& e, const Scope& scope) {
    if (e.parts.size() == 2) {
        const std::string& q = e.parts[0];
        const std::string& c = e.parts[1];
        if (scope.criteria) {
            // Criteria run over one set whose columns may be named "T.F".
            const std::string joined = q + "." + c;
            if (!scope.sources.empty() && scope.sources[0].known) {
                // The joined name is tried first because a result set may really hold a column
                // called "T.F"; only then is the qualifier dropped and "F" looked up alone.
                if (HasColumn(scope.sources[0], joined)) return {QuoteName(joined), true};
                if (HasColumn(scope.sources[0], c)) return {QuoteName(c), true};
                return {Param(joined), false};
            }
            return {QuoteName(c), true};
        }
        for (const Scope* s = &scope; s; s = s->parent) {
            // The nearest scope that has the alias decides. If that source is known and lacks the
            // column, the name becomes the parameter "q.c" and outer scopes are not searched for
            // it.
            if (const SourceInfo* src = FindSource(*s, q)) {
                std::string spelled = c;
                if (!src->known || HasColumn(*src, c, &spelled))
                    return {ColumnRef(*src, spelled, *s), true, ColumnType(*src, spelled)};
                return {Param(q + "." + c), false};
            }
        }
        return {Param(q + "." + c), false};
    }
    const std::string& name = e.parts[0];
    // Within one scope the source columns come first, then the select-list aliases, then the guess
    // that an unlisted source owns the name. Only when all three give nothing does the search move
    // to the parent, so inner names hide outer ones.
    for (const Scope* s = &scope; s; s = s->parent) {
        const SourceInfo* found = nullptr;
        std::string spelled;
        bool unknown = false;
        for (const auto& src : s->sources) {
            std::string here;
            if (src.known && HasColumn(src, name, &here)) {
                // Two known sources of the same scope holding the name are an error; the same name
                // in an outer scope is merely hidden.
                if (found) Fail(3075, "nome di campo ambiguo " + name);
                found = &src;
                spelled = here;
            } else if (!src.known) {
                unknown = true;
            }
        }
        if (found) return {ColumnRef(*found, spelled, *s), true, ColumnType(*found, spelled)};
        for (const auto& alias : s->aliases)
            if (Same(alias, name)) return {QuoteName(alias), true};
        // A source whose columns are not listed may own the name, so it is written unqualified for
        // SQLite to resolve. A bare name leaves the loop instead and becomes a function call
        // below: Date with no such column gives jet_date().
        if (unknown) {
            if (e.bare) break;
            return {QuoteName(name), true};
        }
    }
    if (e.bare) return {"jet_" + vb::LCase(name) + "()", false, kTypeDate}; // Now, Date, Time
    return {Param(name), false};
}

Emitted Emitter::Emit(const ExprP& p, const Scope& scope) {
    const Expr& e = *p;
    switch (e.kind) {
    case EK::Literal:
        return {e.text, false};
    case EK::Name:
        return EmitName(e, scope);
    case EK::Param:
        return {Param(e.text), false};
    case EK::Star:
        // Select-list stars are expanded by EmitSelect and COUNT(*) by EmitCall, so a star
        // arriving here stands where no value can be.
        Fail(3075, "*");
    case EK::Unary: {
        const Emitted emitted = Emit(e.args[0], scope);
        const std::string& inner = emitted.sql;
        // Parentheses keep the type but drop the column flag, so a comparison on (F) gets the
        // explicit collation while one on F does not.
        if (e.text == "()") return {"(" + inner + ")", false, emitted.type};
        if (e.text == "NOT") return {"NOT (" + inner + ")", false};
        return {"-(" + inner + ")", false};
    }
    case EK::Binary:
        return {EmitBinary(e, scope), false};
    // Only the left side is given a collation, since SQLite lets the left operand decide which one
    // a comparison uses. This holds for BETWEEN and IN below too.
    case EK::Compare: {
        const Emitted a = Emit(e.args[0], scope);
        const Emitted b = Emit(e.args[1], scope);
        return {"(" + Collated(a) + " " + e.text + " " + b.sql + ")", false};
    }
    // No collation is added here: SQLite sends LIKE to the like function that RegisterJet
    // installs, and that function does the whole match.
    case EK::Like: {
        const Emitted a = Emit(e.args[0], scope);
        const Emitted b = Emit(e.args[1], scope);
        return {"(" + a.sql + (e.negated ? " NOT LIKE " : " LIKE ") + b.sql + ")", false};
    }
    case EK::IsNull:
        return {"(" + Emit(e.args[0], scope).sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"),
                false};
    case EK::Between: {
        const Emitted a = Emit(e.args[0], scope);
        return {"(" + Collated(a) + (e.negated ? " NOT BETWEEN " : " BETWEEN ") +
                    Emit(e.args[1], scope).sql + " AND " + Emit(e.args[2], scope).sql + ")",
                false};
    }
    // The first argument is the tested value and the rest are the list, so three arguments x, 1, 2
    // give "(x IN (1, 2))".
    case EK::InList: {
        std::string out =
            "(" + Collated(Emit(e.args[0], scope)) + (e.negated ? " NOT IN (" : " IN (");
        for (std::size_t i = 1; i < e.args.size(); ++i)
            out += (i > 1 ? ", " : "") + Emit(e.args[i], scope).sql;
        return {out + "))", false};
    }
    case EK::InSelect: {
        const std::string left = Collated(Emit(e.args[0], scope));
        // Passing this scope as parent lets the sub-query refer to outer columns. It is not keyed,
        // because an added rowid column would give IN two columns to compare with.
        const SelectOut sub = EmitSelect(*e.sub, &scope, false);
        return {"(" + left + (e.negated ? " NOT IN (" : " IN (") + sub.sql + "))", false};
    }
    case EK::Exists:
        return {"EXISTS (" + EmitSelect(*e.sub, &scope, false).sql + ")", false};
    case EK::Subquery:
        return {"(" + EmitSelect(*e.sub, &scope, false).sql + ")", false};
    case EK::Call:
        return EmitCall(e, scope);
    }
    Fail(3075, "espressione");
}

// Wraps anything that is not a plain column, so UCase(F) becomes "(jet_ucase(...) COLLATE ...)".
// Numbers are unaffected, as SQLite applies collations to text only.
std::string Emitter::Collated(const Emitted& e) {
    if (e.column) return e.sql;
    return "(" + e.sql + " COLLATE " + kTextCollation + ")";
}

// Both operands are emitted first, then the operator picks the form: SQLite's own operator where
// it serves, otherwise a jet_ function from the function table. An operator not listed ends in
// error 3075.
std::string Emitter::EmitBinary(const Expr& e, const Scope& scope) {
    const std::string a = Emit(e.args[0], scope).sql;
    const std::string b = Emit(e.args[1], scope).sql;
    const std::string& op = e.text;
    if (op == "AND" || op == "OR") return "(" + a + " " + op + " " + b + ")";
    // Comparing each side with 0 reduces it to 0 or 1 first, because true may be -1 or 1: for -1
    // XOR 1 both sides become 1, and the result is 0. EQV does the same.
    if (op == "XOR") return "((" + a + ") <> 0) <> ((" + b + ") <> 0)";
    if (op == "EQV") return "(((" + a + ") <> 0) = ((" + b + ") <> 0))";
    if (op == "IMP") return "(NOT (" + a + ") OR (" + b + "))";
    // The two joins differ on Null: jet_concat receives it as a value, while jet_plus returns Null
    // as soon as either side is Null.
    if (op == "&") return "jet_concat(" + a + ", " + b + ")";
    if (op == "+") return "jet_plus(" + a + ", " + b + ")";
    if (op == "-" || op == "*") return "(" + a + " " + op + " " + b + ")";
    // "/" divides as reals and refuses a zero divisor, as Jet does.
    if (op == "/") return "jet_divide(" + a + ", " + b + ")";
    if (op == "\\") return "jet_intdiv(" + a + ", " + b + ")";
    if (op == "MOD") return "jet_mod(" + a + ", " + b + ")";
    if (op == "^") return "jet_power(" + a + ", " + b + ")";
    Fail(3075, op);
}

std::string Emitter::EmitArgs(const Expr& e, const Scope& scope) {
    std::string out;
    for (std::size_t i = 0; i < e.args.size(); ++i)
        out += (i ? ", " : "") + Emit(e.args[i], scope).sql;
    return out;
}

// MIN, MAX, FIRST and LAST return one of their input values and so keep its type. A sum stays
// currency only over currency; anything else is reported as 0, unknown.
int Emitter::AggregateType(const std::string& name, int argType) {
    if (name == "MIN" || name == "MAX" || name == "FIRST" || name == "LAST") return argType;
    if (name == "SUM" && argType == kTypeCurrency) return kTypeCurrency;
    return 0;
}

// Names are matched in capitals. A date function added to the function table needs an entry here
// as well, or its result column carries no date type.
bool Emitter::ReturnsDate(const std::string& name) {
    static const std::set<std::string> kDates = {"NOW",        "DATE",       "TIME",
                                                 "DATESERIAL", "TIMESERIAL", "DATEADD",
                                                 "DATEVALUE",  "TIMEVALUE",  "CDATE"};
    return kDates.count(name) != 0;
}

Emitted Emitter::EmitCall(const Expr& e, const Scope& scope) {
    const std::string& name = e.text;
    const int n = static_cast<int>(e.args.size());
    // Aggregates take exactly one argument, or a star for COUNT alone. Five of them go to SQLite
    // under their own names; the others, such as FIRST, become jet_first and the like, which
    // RegisterJet supplies.
    if (kAggregates.count(name)) {
        if (e.countStar) {
            if (name != "COUNT") Fail(3075, name + "(*)");
            return {"COUNT(*)"};
        }
        if (n != 1) Fail(3075, name);
        const Emitted arg = Emit(e.args[0], scope);
        const int type = AggregateType(name, arg.type);
        if (name == "COUNT" || name == "SUM" || name == "AVG" || name == "MIN" || name == "MAX")
            return {name + "(" + arg.sql + ")", false, type};
        return {"jet_" + vb::LCase(name) + "(" + arg.sql + ")", false, type};
    }
    // A jet_iif call would have both branches computed before it ran, so IIf(b = 0, 0, a / b)
    // would fail on b = 0; the CASE form leaves the division out. A Null condition takes the ELSE
    // branch.
    if (name == "IIF") {
        if (n != 3) Fail(3075, "IIf");
        // Only the chosen branch is evaluated, as in Jet's queries.
        return {"(CASE WHEN (" + Emit(e.args[0], scope).sql + ") THEN " +
                Emit(e.args[1], scope).sql + " ELSE " + Emit(e.args[2], scope).sql + " END)"};
    }
    int minArgs = 0, maxArgs = 0;
    // The operator helpers are not found by FunctionArity, so a query that writes Concat(a, b)
    // itself is refused although jet_concat exists.
    if (!FunctionArity(name, minArgs, maxArgs)) Fail(3075, "funzione non definita " + name);
    if (n < minArgs || n > maxArgs) Fail(3075, "numero di argomenti errato per " + name);
    return {"jet_" + vb::LCase(name) + "(" + EmitArgs(e, scope) + ")", false,
            ReturnsDate(name) ? kTypeDate : 0};
}

// Searches the arguments at any depth, as in 1 + Sum(F), but does not enter sub-queries, whose
// aggregates belong to their own select. A null expression counts as having none.
bool Emitter::HasAggregate(const ExprP& e) {
    if (!e) return false;
    if (e->kind == EK::Call && kAggregates.count(e->text)) return true;
    for (const auto& a : e->args)
        if (HasAggregate(a)) return true;
    return false;
}

// Appends the leaves left before right and list items in order. EmitFrom walks the same way and
// matches leaves by position alone, so the two must change together.
void Emitter::CollectSources(const SourceP& s, Scope& scope) {
    switch (s->kind) {
    case Source::Kind::Join:
        CollectSources(s->left, scope);
        CollectSources(s->right, scope);
        return;
    case Source::Kind::List:
        for (const auto& item : s->items)
            CollectSources(item, scope);
        return;
    case Source::Kind::Table: {
        SourceInfo info;
        info.source = s.get();
        info.alias = s->alias.empty() ? s->name : s->alias;
        info.sqlRef = QuoteName(info.alias);
        if (s->external) {
            // An external table gets no column list, so known stays false: names it might own are
            // passed to SQLite rather than turned into parameters. It is not updatable either.
            const std::string schema = AttachSchema(s->inPath, s->inConnect);
            info.sql = QuoteName(schema) + "." + QuoteName(s->name) + " AS " + info.sqlRef;
        } else {
            info.columns = m_catalog.TableColumns(s->name);
            // A table for which the catalog gives no columns is treated as unknown, not as a table
            // without fields.
            info.known = !info.columns.empty();
            info.updatable = true;
            info.baseTable = s->name;
            info.sql = QuoteName(s->name) + (s->alias.empty() ? "" : " AS " + info.sqlRef);
        }
        scope.sources.push_back(std::move(info));
        return;
    }
    case Source::Kind::Query:
    case Source::Kind::Subquery: {
        SourceInfo info;
        info.source = s.get();
        info.alias = s->alias.empty() ? s->name : s->alias;
        if (info.alias.empty()) Fail(3131, "sottoquery senza alias");
        info.sqlRef = QuoteName(info.alias);
        // The null parent keeps a FROM sub-query from seeing the sources around it. Its columns,
        // types and base table are copied up, so names and updatability pass through several
        // levels of queries.
        const SelectOut out = EmitSelect(*s->sub, nullptr, false);
        info.columns = out.columns;
        info.types = out.types;
        info.known = out.known;
        info.updatable = out.updatable;
        info.baseTable = out.baseTable;
        info.sql = "(" + out.sql + ") AS " + info.sqlRef;
        scope.sources.push_back(std::move(info));
        return;
    }
    }
}

// Rebuilds the FROM text; leaf counts the leaves written so far and must start at 0 for the whole
// clause, not for each item.
std::string Emitter::EmitFrom(const SourceP& s, Scope& scope, std::size_t& leaf) {
    switch (s->kind) {
    case Source::Kind::Join: {
        const std::string left = EmitFrom(s->left, scope, leaf);
        std::string right = EmitFrom(s->right, scope, leaf);
        // Joins group from the left, so only a join on the right needs parentheses: A LEFT JOIN (B
        // INNER JOIN C ON ...) ON ... keeps its second ON with the outer join.
        if (s->right->kind == Source::Kind::Join) right = "(" + right + ")";
        return left + " " + s->joinType + " JOIN " + right + " ON " + Emit(s->on, scope).sql;
    }
    case Source::Kind::List: {
        std::string out = "(";
        for (std::size_t i = 0; i < s->items.size(); ++i)
            out += (i ? ", " : "") + EmitFrom(s->items[i], scope, leaf);
        return out + ")";
    }
    default:
        return scope.sources[leaf++].sql;
    }
}

// With keyed set, an updatable select carries its base table's rowid as first column, which is in
// the SQL but not in out.columns. The parent scope serves correlated sub-queries and is null for a
// stand-alone select.
SelectOut Emitter::EmitSelect(const Select& sel, const Scope* parent, bool keyed) {
    Scope scope;
    scope.parent = parent;
    // All sources are gathered before any name is resolved, because an item may refer to any of
    // them and pointers into the vector are taken from here on.
    for (const auto& s : sel.from)
        CollectSources(s, scope);
    for (const auto& item : sel.items)
        if (!item.alias.empty()) scope.aliases.push_back(item.alias);

    SelectOut out;
    // Which single source every output column comes from (dynaset rule).
    const SourceInfo* base = nullptr;
    // A result can be updated only if every item is a star or plain column of one and the same
    // source, with no DISTINCT, GROUP BY, HAVING or INTO. An item such as F * 2 leaves from null
    // and ends it.
    bool single = !sel.distinct && sel.groupBy.empty() && !sel.having && sel.into.empty();
    for (const auto& item : sel.items) {
        if (!single) break;
        const Expr& e = *item.expr;
        const SourceInfo* from = nullptr;
        if (e.kind == EK::Star) {
            if (e.parts.empty())
                from = scope.sources.size() == 1 ? &scope.sources[0] : nullptr;
            else
                from = FindSource(scope, e.parts[0]);
        } else if (e.kind == EK::Name) {
            std::set<const SourceInfo*> refs;
            // A trial resolution, run only to learn the source; its text is thrown away. The
            // pointer must be reset afterwards because refs is a local set.
            used = &refs;
            const Emitted r = EmitName(e, scope);
            used = nullptr;
            if (r.column && refs.size() == 1) from = *refs.begin();
        }
        if (!from || (base && base != from)) single = false;
        base = from;
    }
    if (single && base && base->updatable) {
        out.updatable = true;
        out.baseTable = base->baseTable;
        out.baseAlias = base->alias;
    }
    // Re-emits the source query keyed, and the recursion goes down to the table itself: the
    // innermost select names T.rowid, and each level above passes that column on. This must
    // precede EmitFrom, which copies info.sql into the FROM text.
    if (keyed && out.updatable && base->source->kind != Source::Kind::Table) {
        // The sub-query must carry its base table's rowid up.
        SourceInfo& info = const_cast<SourceInfo&>(*base);
        info.sql = "(" + EmitSelect(*base->source->sub, nullptr, true).sql + ") AS " + info.sqlRef;
    }

    std::size_t leaf = 0;
    std::string from;
    for (std::size_t i = 0; i < sel.from.size(); ++i)
        from += (i ? ", " : "") + EmitFrom(sel.from[i], scope, leaf);

    std::vector<OutColumn> cols;
    std::set<const SourceInfo*> outputSources;
    // Unnamed expressions are numbered from Expr1000, and only they advance the counter: F, F + 1,
    // F + 2 come out as F, Expr1000, Expr1001.
    int exprNumber = 1000;
    for (const auto& item : sel.items) {
        const Expr& e = *item.expr;
        if (e.kind == EK::Star) {
            if (!item.alias.empty()) Fail(3075, "* AS " + item.alias);
            std::vector<const SourceInfo*> which;
            if (e.parts.empty()) {
                if (scope.sources.empty()) Fail(3075, "*");
                for (const auto& s : scope.sources)
                    which.push_back(&s);
            } else {
                const SourceInfo* s = FindSource(scope, e.parts[0]);
                if (!s) Fail(3075, e.parts[0] + ".*");
                which.push_back(s);
            }
            for (const SourceInfo* s : which) {
                outputSources.insert(s);
                // The columns cannot be listed, so the star is left for SQLite to expand and the
                // whole result is marked unknown. The entry has an empty name but counts as named,
                // which keeps it out of the renaming and the AS text below.
                if (!s->known) {
                    out.known = false;
                    cols.push_back({e.parts.empty() && which.size() == 1 ? "*" : s->sqlRef + ".*",
                                    "", nullptr, true});
                    continue;
                }
                for (const auto& c : s->columns)
                    cols.push_back(
                        {s->sqlRef + "." + QuoteName(c), c, s, false, ColumnType(*s, c)});
            }
            continue;
        }
        std::set<const SourceInfo*> refs;
        used = &refs;
        const Emitted r = Emit(item.expr, scope);
        used = nullptr;
        outputSources.insert(refs.begin(), refs.end());
        OutColumn col;
        col.sql = r.sql;
        col.type = r.type;
        if (!item.alias.empty()) {
            col.name = item.alias;
            col.named = true;
        } else if (r.column && e.kind == EK::Name) {
            col.name = e.parts.back();
            // Only plain columns without an alias record their source; the renaming below relies
            // on it to leave aliases and expressions as they are.
            col.source = refs.size() == 1 ? *refs.begin() : nullptr;
        } else {
            col.name = "Expr" + std::to_string(exprNumber++);
            col.named = true;
        }
        cols.push_back(std::move(col));
    }
    // Jet names a column "T.F" where two sources share the name F.
    std::vector<bool> shared(cols.size(), false);
    // Clashes are marked first and renamed in a second pass, since renaming at once would hide the
    // clash from the other column. ID from Clienti and ID from Ordini become "Clienti.ID" and
    // "Ordini.ID"; the same column taken twice from one source keeps its name. An alias equal to a
    // column's name makes that column change, not the alias.
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (cols[i].named || !cols[i].source) continue;
        for (std::size_t j = 0; j < cols.size(); ++j)
            if (j != i && !cols[j].name.empty() && Same(cols[j].name, cols[i].name) &&
                cols[j].source != cols[i].source)
                shared[i] = true;
    }
    for (std::size_t i = 0; i < cols.size(); ++i) {
        if (!shared[i]) continue;
        cols[i].name = cols[i].source->alias + "." + cols[i].name;
        cols[i].named = true;
    }

    std::string sql = sel.distinct ? "SELECT DISTINCT " : "SELECT ";
    bool first = true;
    if (keyed && out.updatable) {
        // A table provides its rowid directly and names it here; a sub-query already exposes it
        // under that name.
        sql += base->source->kind == Source::Kind::Table
                   ? base->sqlRef + ".rowid AS " + QuoteName(kRowidColumn)
                   : base->sqlRef + "." + QuoteName(kRowidColumn);
        first = false;
    }
    for (const auto& c : cols) {
        sql += (first ? "" : ", ") + c.sql;
        first = false;
        if (c.named && !c.name.empty()) sql += " AS " + QuoteName(c.name);
        out.columns.push_back(c.name);
        out.types.push_back(c.type);
    }
    // A partial list would make valid names look missing, so both lists are emptied together and
    // callers go by known.
    if (!out.known) out.columns.clear(), out.types.clear();
    if (!from.empty()) sql += " FROM " + from;
    if (sel.where) sql += " WHERE " + Emit(sel.where, scope).sql;
    // Grouping on collated values puts texts that differ only in letter case into one group.
    if (!sel.groupBy.empty()) {
        sql += " GROUP BY ";
        for (std::size_t i = 0; i < sel.groupBy.size(); ++i)
            sql += (i ? ", " : "") + Collated(Emit(sel.groupBy[i], scope));
    } else if (sel.distinctRow && !sel.distinct && !outputSources.empty() &&
               outputSources.size() < scope.sources.size()) {
        // DISTINCTROW: each record of the tables shown once, however many
        // records of the other tables it joins.
        std::string keys;
        // Grouping by rowid works only on real tables. A client with three orders, when only
        // client columns are shown, joins to three rows that share one rowid and fall into one
        // group.
        bool tables = true;
        for (const auto& src : scope.sources) {
            if (!outputSources.count(&src)) continue;
            tables = tables && src.source->kind == Source::Kind::Table;
            keys += (keys.empty() ? "" : ", ") + src.sqlRef + ".rowid";
        }
        // A sub-query among the output sources has no rowid of its own, so plain DISTINCT stands
        // in. The 7 characters replaced are "SELECT ", which is certain here because this branch
        // excludes sel.distinct.
        if (tables)
            sql += " GROUP BY " + keys;
        else
            sql.replace(0, 7, "SELECT DISTINCT ");
    }
    if (sel.having) sql += " HAVING " + Emit(sel.having, scope).sql;
    if (!sel.orderBy.empty()) sql += " ORDER BY " + EmitOrder(sel.orderBy, scope);
    // A negative top means no limit was asked for, while TOP 0 is kept and returns no rows.
    if (sel.top >= 0) sql += " LIMIT " + std::to_string(sel.top);
    for (const auto& item : sel.items)
        if (HasAggregate(item.expr)) out.updatable = false;
    if (!out.updatable) out.baseTable.clear(), out.baseAlias.clear();
    out.sql = std::move(sql);
    return out;
}

// A literal such as 2 is a column position to SQLite and goes out as it is; other expressions that
// are not plain columns sort with the Jet collation.
std::string Emitter::EmitOrder(const std::vector<OrderItem>& list, const Scope& scope) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Emitted e = Emit(list[i].expr, scope);
        const bool literal = list[i].expr->kind == EK::Literal;
        out += (i ? ", " : "") + (literal ? e.sql : Collated(e)) + (list[i].desc ? " DESC" : "");
    }
    return out;
}

} // namespace dao::sql::detail
