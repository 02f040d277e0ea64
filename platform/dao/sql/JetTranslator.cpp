// Jet SQL to SQLite: the statements on top of the tokenizer (JetLexer), the
// parser (JetParser) and the emitter (JetEmitter), and the translation cache.
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetEmitter.h"
#include "platform/dao/sql/JetLexer.h"
#include "platform/dao/sql/JetParser.h"
#include "platform/dao/sql/JetSql.h"

namespace dao::sql {

using namespace detail;

namespace {

// ---------------------------------------------------------------- statements

std::string TargetName(Emitter& emitter, const std::string& table, const std::string& path,
                       const std::string& connect) {
    // An empty path gives the bare quoted name. Otherwise AttachSchema supplies a schema name for
    // the file, and the result has the form schema.table.
    if (path.empty()) return QuoteName(table);
    return QuoteName(emitter.AttachSchema(path, connect)) + "." + QuoteName(table);
}

// Emits the parsed SELECT once for t.sql and, when EmitSelect reports it updatable, a second time
// with the last argument true for keyedSql. A SELECT INTO returns before that, so its updatable
// fields and keyedSql keep their defaults.
Translation TranslateSelect(Parser& parser, const Catalog& catalog, ParameterList& params) {
    SelectP sel = parser.ParseSelect();
    parser.ExpectStatementEnd();
    Translation t;
    // Nothing else here fills t.attachments, so the emitter has to work on the result's own list.
    Emitter emitter(catalog, params, t.attachments);
    const SelectOut out = emitter.EmitSelect(*sel, nullptr, false);
    t.sql = out.sql;
    t.columns = out.columns;
    t.columnTypes = out.types;
    if (!sel->into.empty()) {
        t.kind = StatementKind::SelectInto;
        t.targetTable = sel->into;
        // The schema name is dropped because the call is made for the attachment itself: the
        // target's file need not be mentioned in the SELECT.
        if (!sel->intoPath.empty()) emitter.AttachSchema(sel->intoPath, sel->intoConnect);
        return t;
    }
    t.kind = StatementKind::Select;
    if (out.updatable) {
        t.updatableTable = out.baseTable;
        t.updatableAlias = out.baseAlias;
        t.keyedSql = emitter.EmitSelect(*sel, nullptr, true).sql;
    }
    return t;
}

// Accepts DELETE FROM, DELETE * FROM and DELETE T.* FROM. One plain table becomes a direct DELETE;
// anything else goes through a rowid subquery.
Translation TranslateDelete(Parser& parser, const Catalog& catalog, ParameterList& params) {
    parser.ExpectWord("DELETE");
    parser.AcceptWord("DISTINCTROW");
    std::string qualifier;
    if (parser.AcceptSymbol("*")) {
    } else if (!parser.IsWord("FROM")) {
        // DELETE T.* FROM ... names the table rows go from.
        qualifier = parser.ExpectName();
        if (!(parser.AcceptSymbol(".") || parser.AcceptSymbol("!"))) parser.FailHere();
        parser.ExpectSymbol("*");
    }
    parser.ExpectWord("FROM");
    Select sel;
    sel.from = parser.ParseFromList();
    if (parser.AcceptWord("WHERE")) sel.where = parser.ParseExpr();
    parser.ExpectStatementEnd();

    Translation t;
    t.kind = StatementKind::Delete;
    Emitter emitter(catalog, params, t.attachments);
    Scope scope;
    // target will point into scope.sources, so every source is collected before one is picked.
    for (const auto& s : sel.from)
        emitter.CollectSources(s, scope);
    const SourceInfo* target = nullptr;
    if (!qualifier.empty()) {
        target = Emitter::FindSource(scope, qualifier);
        if (!target) parser.Fail(3078, qualifier);
    } else {
        // With no qualifier the first plain table in the scope is the target: DELETE * FROM A, B
        // takes rows from A.
        for (const auto& s : scope.sources)
            if (s.source->kind == Source::Kind::Table) {
                target = &s;
                break;
            }
    }
    // A qualifier can also match a source that is not a table, and an unqualified list may hold no
    // table at all; both end here.
    if (!target || target->source->kind != Source::Kind::Table)
        parser.Fail(3075, "DELETE senza tabella");
    const Source& table = *target->source;
    t.targetTable = table.name;
    const std::string tableSql = TargetName(emitter, table.name, table.inPath, table.inConnect);
    if (sel.from.size() == 1 && sel.from[0]->kind == Source::Kind::Table) {
        // The alias must be kept, since the WHERE is emitted against the same scope and may refer
        // to the table by it.
        t.sql = "DELETE FROM " + tableSql + (table.alias.empty() ? "" : " AS " + target->sqlRef);
        if (sel.where) t.sql += " WHERE " + emitter.Emit(sel.where, scope).sql;
        return t;
    }
    // Declared outside the loop so that one count runs through the whole comma list instead of
    // restarting at each item.
    std::size_t leaf = 0;
    std::string from;
    for (std::size_t i = 0; i < sel.from.size(); ++i)
        from += (i ? ", " : "") + emitter.EmitFrom(sel.from[i], scope, leaf);
    // SQLite deletes from a single table, so the join moves into a subquery that yields the
    // target's rowids. DELETE T.* FROM T INNER JOIN U becomes, in outline, DELETE FROM T WHERE
    // rowid IN (SELECT T.rowid FROM T INNER JOIN U). A row the join matches twice is still deleted
    // once. The target must have a rowid.
    t.sql = "DELETE FROM " + tableSql + " WHERE rowid IN (SELECT " + target->sqlRef +
            ".rowid FROM " + from;
    if (sel.where) t.sql += " WHERE " + emitter.Emit(sel.where, scope).sql;
    t.sql += ")";
    return t;
}

// Parses the whole statement first, then finds the one table that all assignments belong to. A
// single table gives a direct UPDATE; a join gives an UPDATE filtered by rowid, as in
// TranslateDelete.
Translation TranslateUpdate(Parser& parser, const Catalog& catalog, ParameterList& params) {
    parser.ExpectWord("UPDATE");
    parser.AcceptWord("DISTINCTROW");
    std::vector<SourceP> from{parser.ParseJoin()};
    parser.ExpectWord("SET");
    std::vector<Assignment> sets;
    do {
        Assignment a;
        // Holds one name for a bare field, two for a table and its field; the size decides below
        // how the source is looked up.
        a.target.push_back(parser.ExpectName());
        if (parser.AcceptSymbol(".") || parser.AcceptSymbol("!"))
            a.target.push_back(parser.ExpectName());
        parser.ExpectSymbol("=");
        a.value = parser.ParseExpr();
        sets.push_back(std::move(a));
    } while (parser.AcceptSymbol(","));
    ExprP where;
    if (parser.AcceptWord("WHERE")) where = parser.ParseExpr();
    parser.ExpectStatementEnd();

    Translation t;
    t.kind = StatementKind::Update;
    Emitter emitter(catalog, params, t.attachments);
    Scope scope;
    emitter.CollectSources(from[0], scope);
    const SourceInfo* target = nullptr;
    for (const auto& a : sets) {
        const SourceInfo* s = nullptr;
        if (a.target.size() == 2) {
            s = Emitter::FindSource(scope, a.target[0]);
            if (!s) parser.Fail(3075, a.target[0] + "." + a.target[1]);
        } else {
            // A bare field goes to the first source that has it; a source whose columns are not
            // known is assumed to have it.
            for (const auto& src : scope.sources)
                if (!src.known || Emitter::HasColumn(src, a.target[0])) {
                    s = &src;
                    break;
                }
            if (!s) parser.Fail(3075, a.target[0]);
        }
        // Sources are compared, not table names, so SET A.x = 1, B.y = 2 fails even when A and B
        // are aliases of the same table.
        if (target && target != s) parser.Fail(3075, "UPDATE di campi di tabelle diverse");
        target = s;
    }
    // target is set by now: the SET loop reads at least one assignment, and each one either
    // resolves or fails.
    if (target->source->kind != Source::Kind::Table) parser.Fail(3027, target->alias);
    const Source& table = *target->source;
    t.targetTable = table.name;
    const bool joined = from[0]->kind != Source::Kind::Table;
    std::set<const SourceInfo*> refs;
    // While used is set, the emitter records in refs the sources that the SET values touch. It is
    // cleared before the WHERE is emitted, because conditions may refer to any table of the join.
    emitter.used = &refs;
    std::string assignments;
    for (std::size_t i = 0; i < sets.size(); ++i)
        assignments += (i ? ", " : "") + QuoteName(sets[i].target.back()) + " = " +
                       emitter.Emit(sets[i].value, scope).sql;
    emitter.used = nullptr;
    if (joined) {
        // The join exists only inside the rowid subquery, so a SET value outside it can reach no
        // table but the target.
        for (const SourceInfo* r : refs)
            if (r != target)
                parser.Fail(3075, "UPDATE con valori presi da un'altra tabella della JOIN");
    }
    const std::string tableSql = TargetName(emitter, table.name, table.inPath, table.inConnect);
    t.sql = "UPDATE " + tableSql + (table.alias.empty() || joined ? "" : " AS " + target->sqlRef) +
            " SET " + assignments;
    if (!joined) {
        if (where) t.sql += " WHERE " + emitter.Emit(where, scope).sql;
        return t;
    }
    // The joined form is written without AS, so an alias in the SET values would name nothing
    // there.
    if (!table.alias.empty()) parser.Fail(3075, "UPDATE con JOIN su una tabella con alias");
    std::size_t leaf = 0;
    const std::string fromSql = emitter.EmitFrom(from[0], scope, leaf);
    t.sql += " WHERE rowid IN (SELECT " + target->sqlRef + ".rowid FROM " + fromSql;
    if (where) t.sql += " WHERE " + emitter.Emit(where, scope).sql;
    t.sql += ")";
    return t;
}

Translation TranslateInsert(Parser& parser, const Catalog& catalog, ParameterList& params) {
    parser.ExpectWord("INSERT");
    parser.ExpectWord("INTO");
    const std::string table = parser.ExpectName();
    std::string path, connect;
    if (parser.AcceptWord("IN")) parser.ParseInClause(path, connect);
    std::vector<std::string> columns;
    if (parser.AcceptSymbol("(")) {
        do {
            std::string name = parser.ExpectName();
            // Only the field name is kept from T.F, since SQLite's column list takes bare names.
            if (parser.AcceptSymbol(".") || parser.AcceptSymbol("!")) name = parser.ExpectName();
            columns.push_back(name);
        } while (parser.AcceptSymbol(","));
        parser.ExpectSymbol(")");
    }
    // Jet takes the file after the column list too.
    if (path.empty() && parser.AcceptWord("IN")) parser.ParseInClause(path, connect);
    Translation t;
    t.kind = StatementKind::Insert;
    t.targetTable = table;
    Emitter emitter(catalog, params, t.attachments);
    const std::string tableSql = TargetName(emitter, table, path, connect);
    // The catalog is asked only about tables named without a file; a table in another file is not
    // checked here.
    if (path.empty() && !catalog.IsTable(table)) parser.Fail(3078, table);
    std::string body;
    if (parser.AcceptWord("VALUES")) {
        parser.ExpectSymbol("(");
        // An empty scope: the values have no source to take fields from.
        Scope none;
        body = "VALUES (";
        int count = 0;
        do {
            body += (count++ ? ", " : "") + emitter.Emit(parser.ParseExpr(), none).sql;
        } while (parser.AcceptSymbol(","));
        parser.ExpectSymbol(")");
        body += ")";
        parser.ExpectStatementEnd();
    } else if (parser.IsWord("SELECT")) {
        SelectP sel = parser.ParseSelect();
        parser.ExpectStatementEnd();
        const SelectOut out = emitter.EmitSelect(*sel, nullptr, false);
        body = out.sql;
        // Jet fills the target's columns by name; SQLite by position.
        if (columns.empty() && out.known && path.empty()) {
            const auto targetColumns = catalog.TableColumns(table);
            std::vector<std::string> names;
            for (const auto& c : out.columns) {
                // Drops everything up to the last dot, so T.Nome is matched as Nome.
                const auto dot = c.rfind('.');
                const std::string bare = dot == std::string::npos ? c : c.substr(dot + 1);
                bool found = false;
                for (const auto& tc : targetColumns)
                    found = found || Same(tc, bare);
                if (!found) parser.Fail(3075, "campo di destinazione sconosciuto " + bare);
                names.push_back(bare);
            }
            columns = names;
        }
    } else {
        parser.FailHere();
    }
    t.sql = "INSERT INTO " + tableSql;
    if (!columns.empty()) {
        t.sql += " (";
        for (std::size_t i = 0; i < columns.size(); ++i)
            t.sql += (i ? ", " : "") + QuoteName(columns[i]);
        t.sql += ")";
    }
    t.sql += " " + body;
    return t;
}

// A parameter declaration comes before the statement word, so it is parsed first. IsWord only
// looks at the word; each statement function consumes it again. The parameters are moved out last,
// once parsing and emitting are both done.
Translation TranslateUncached(std::string_view jetSql, const Catalog& catalog) {
    ParameterList params;
    Parser parser(Tokenize(jetSql), catalog, params, 0);
    parser.ParseParameters();
    Translation t;
    if (parser.IsWord("SELECT"))
        t = TranslateSelect(parser, catalog, params);
    else if (parser.IsWord("DELETE"))
        t = TranslateDelete(parser, catalog, params);
    else if (parser.IsWord("UPDATE"))
        t = TranslateUpdate(parser, catalog, params);
    else if (parser.IsWord("INSERT"))
        t = TranslateInsert(parser, catalog, params);
    else if (parser.AtEnd())
        parser.Fail(3075, "istruzione SQL vuota");
    else
        parser.Fail(3075, "istruzione non supportata: " + parser.Peek().text);
    t.parameters = std::move(params.items);
    return t;
}

std::mutex g_cacheMutex;
std::unordered_map<std::string, Translation> g_cache;
// On reaching this size the whole cache is emptied, not just its oldest entries.
constexpr std::size_t kCacheLimit = 4096;

// The cache key's head for a catalog: its address, then its generation.
std::string CatalogKey(const Catalog& catalog) {
    // Writes only the address and a colon; Translate appends the generation. The colon keeps one
    // address from matching as the beginning of a longer one.
    char head[32];
    std::snprintf(head, sizeof head, "%p:", static_cast<const void*>(&catalog));
    return head;
}

} // namespace

// Looks up and stores under the lock but translates outside it, so a slow statement does not hold
// up other threads. Two threads may translate the same text at once; emplace then keeps the first
// entry. A statement that fails throws before the store and is not cached. A new generation
// changes the key, so older entries are no longer found.
Translation Translate(std::string_view jetSql, const Catalog& catalog) {
    std::string key = CatalogKey(catalog) + std::to_string(catalog.Generation()) + ":";
    key += jetSql;
    {
        std::lock_guard lock(g_cacheMutex);
        const auto it = g_cache.find(key);
        if (it != g_cache.end()) return it->second;
    }
    Translation t = TranslateUncached(jetSql, catalog);
    std::lock_guard lock(g_cacheMutex);
    if (g_cache.size() >= kCacheLimit) g_cache.clear();
    g_cache.emplace(std::move(key), t);
    return t;
}

void ClearTranslationCache() {
    std::lock_guard lock(g_cacheMutex);
    g_cache.clear();
}

// Drops a catalog's entries of every generation. Keys hold the address, so a later catalog at the
// same address and generation would otherwise be given these translations.
void ForgetTranslations(const Catalog& catalog) {
    const std::string head = CatalogKey(catalog);
    std::lock_guard lock(g_cacheMutex);
    for (auto it = g_cache.begin(); it != g_cache.end();) {
        if (it->first.compare(0, head.size(), head) == 0)
            it = g_cache.erase(it);
        else
            ++it;
    }
}

// Translates a lone expression against one made-up source that carries the given columns. Empty
// text is an error here, whereas TranslateOrderBy returns an empty string for it.
ExpressionTranslation TranslateExpression(std::string_view jetExpression, const Catalog& catalog,
                                          const std::vector<std::string>& columns) {
    ParameterList params;
    Parser parser(Tokenize(jetExpression), catalog, params, 0);
    if (parser.AtEnd()) Raise(3075, kObject, "espressione vuota");
    ExprP e = parser.ParseExpr();
    if (!parser.AtEnd()) parser.FailHere(3075);
    std::vector<Attachment> attachments;
    Emitter emitter(catalog, params, attachments);
    Scope scope;
    scope.criteria = true;
    SourceInfo set;
    set.columns = columns;
    // With no columns given, the source is marked as not known rather than as having no fields.
    set.known = !columns.empty();
    scope.sources.push_back(set);
    ExpressionTranslation out;
    out.sql = emitter.Emit(e, scope).sql;
    out.parameters = std::move(params.items);
    return out;
}

std::string TranslateOrderBy(std::string_view jetSort, const Catalog& catalog,
                             const std::vector<std::string>& columns) {
    ParameterList params;
    Parser parser(Tokenize(jetSort), catalog, params, 0);
    if (parser.AtEnd()) return {};
    const auto list = parser.ParseOrderList();
    if (!parser.AtEnd()) parser.FailHere(3075);
    std::vector<Attachment> attachments;
    Emitter emitter(catalog, params, attachments);
    Scope scope;
    scope.criteria = true;
    SourceInfo set;
    set.columns = columns;
    set.known = !columns.empty();
    scope.sources.push_back(set);
    const std::string sql = emitter.EmitOrder(list, scope);
    // The result is a bare string with no place for parameters, so the first one found is reported
    // as an error. The test follows EmitOrder because the emitter is handed the list too.
    if (!params.items.empty()) Raise(3075, kObject, params.items.front().name);
    return sql;
}

} // namespace dao::sql
