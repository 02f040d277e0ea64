// Jet SQL to SQLite: a tokenizer, a recursive-descent parser into a small
// tree, and an emitter that resolves names against the catalog (so that
// unknown names become parameters, as Jet makes them) and writes SQLite text.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetFunctionTable.h"
#include "platform/dao/sql/JetLexer.h"
#include "platform/dao/sql/JetSql.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

namespace dao::sql {

namespace {

constexpr const char* kObject = "Database";
constexpr const char* kRowidColumn = "__jetrowid";
constexpr int kMaxQueryDepth = 16;
constexpr int kMaxNesting = 200; // parentheses and sub-queries, so that no text exhausts the stack
// DAO types the translator gives expressions.
constexpr int kTypeCurrency = 5;
constexpr int kTypeDate = 8;

bool Same(std::string_view a, std::string_view b) {
    return CompareAnsi(a, b) == 0;
}

std::string Upper(std::string_view s) {
    return vb::UCase(s);
}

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

const std::set<std::string> kReserved = {
    "SELECT",    "FROM",   "WHERE",  "GROUP",    "BY",          "HAVING", "ORDER", "AS",
    "INTO",      "IN",     "INNER",  "LEFT",     "RIGHT",       "OUTER",  "JOIN",  "ON",
    "AND",       "OR",     "NOT",    "XOR",      "EQV",         "IMP",    "IS",    "BETWEEN",
    "LIKE",      "MOD",    "UNION",  "DISTINCT", "DISTINCTROW", "TOP",    "SET",   "VALUES",
    "DELETE",    "UPDATE", "INSERT", "ASC",      "DESC",        "EXISTS", "WITH",  "PARAMETERS",
    "TRANSFORM", "PIVOT",  "ALL",    "ANY",      "SOME",        "FULL"};

const std::set<std::string> kAggregates = {"COUNT", "SUM",   "AVG",    "MIN", "MAX", "FIRST",
                                           "LAST",  "STDEV", "STDEVP", "VAR", "VARP"};

int ParameterType(std::string_view word) {
    static const std::pair<const char*, int> kTypes[] = {
        {"BIT", 1},        {"YESNO", 1},    {"BOOLEAN", 1},    {"LOGICAL", 1}, {"BYTE", 2},
        {"SHORT", 3},      {"INTEGER", 3},  {"SMALLINT", 3},   {"LONG", 4},    {"INT", 4},
        {"COUNTER", 4},    {"CURRENCY", 5}, {"MONEY", 5},      {"SINGLE", 6},  {"IEEESINGLE", 6},
        {"REAL", 6},       {"DOUBLE", 7},   {"IEEEDOUBLE", 7}, {"FLOAT", 7},   {"NUMBER", 7},
        {"NUMERIC", 7},    {"DATETIME", 8}, {"DATE", 8},       {"TIME", 8},    {"BINARY", 9},
        {"TEXT", 10},      {"CHAR", 10},    {"VARCHAR", 10},   {"STRING", 10}, {"LONGBINARY", 11},
        {"OLEOBJECT", 11}, {"MEMO", 12},    {"LONGTEXT", 12},  {"VALUE", 0}};
    const std::string upper = Upper(word);
    for (const auto& [name, type] : kTypes)
        if (upper == name) return type;
    return -1;
}

std::string SqlString(std::string_view ansi) {
    std::string out = "'";
    for (char c : vb::AnsiToUtf8(ansi)) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string NumberSql(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// ---------------------------------------------------------------- parser

struct ParameterList {
    std::vector<Parameter> items;

    int Index(const std::string& name, int type = 0) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (Same(items[i].name, name)) {
                if (type > 0 && items[i].type == 0) items[i].type = type;
                return static_cast<int>(i) + 1;
            }
        }
        items.push_back(Parameter{name, type});
        return static_cast<int>(items.size());
    }
};

class Parser {
public:
    Parser(std::vector<Token> tokens, const Catalog& catalog, ParameterList& params, int depth)
        : m_tokens(std::move(tokens)), m_catalog(catalog), m_params(params), m_depth(depth) {}

    const Token& Peek(std::size_t ahead = 0) const {
        const std::size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[i];
    }
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    bool IsWord(std::string_view word, std::size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == TokenKind::Name && Upper(t.text) == word;
    }
    bool IsSymbol(std::string_view symbol, std::size_t ahead = 0) const {
        const Token& t = Peek(ahead);
        return t.kind == TokenKind::Symbol && t.text == symbol;
    }
    bool AcceptWord(std::string_view word) {
        if (!IsWord(word)) return false;
        ++m_pos;
        return true;
    }
    bool AcceptSymbol(std::string_view symbol) {
        if (!IsSymbol(symbol)) return false;
        ++m_pos;
        return true;
    }
    [[noreturn]] void Fail(int number, std::string_view what) const {
        Raise(number, kObject, what);
    }
    [[noreturn]] void FailHere(int number = 3075) const {
        const Token& t = Peek();
        if (t.kind == TokenKind::End) Fail(number, "fine inattesa del testo");
        Fail(number, Near(t));
    }
    std::string Near(const Token& t) const {
        switch (t.kind) {
        case TokenKind::Bracket:
            return "[" + t.text + "]";
        case TokenKind::String:
            return "'" + t.text + "'";
        case TokenKind::Date:
            return "#" + t.text + "#";
        default:
            return t.text;
        }
    }
    void ExpectWord(std::string_view word, int number = 3075) {
        if (!AcceptWord(word)) FailHere(number);
    }
    void ExpectSymbol(std::string_view symbol, int number = 3075) {
        if (!AcceptSymbol(symbol)) FailHere(number);
    }
    std::string ExpectName(int number = 3075) {
        const Token& t = Peek();
        if (t.kind == TokenKind::Bracket ||
            (t.kind == TokenKind::Name && !kReserved.count(Upper(t.text)))) {
            ++m_pos;
            return t.text;
        }
        FailHere(number);
    }
    std::string ExpectString(int number = 3075) {
        const Token& t = Peek();
        if (t.kind != TokenKind::String) FailHere(number);
        ++m_pos;
        return t.text;
    }
    void RejectUnsupported() const {
        for (const char* word : {"UNION", "TRANSFORM", "PIVOT"})
            if (IsWord(word)) Fail(3075, std::string("costrutto non supportato: ") + word);
    }

    void ParseParameters() {
        if (!AcceptWord("PARAMETERS")) return;
        do {
            const std::string name = ExpectName();
            const Token& t = Peek();
            int type = -1;
            if (t.kind == TokenKind::Name) type = ParameterType(t.text);
            if (type < 0) FailHere();
            ++m_pos;
            if (AcceptSymbol("(")) {
                if (Peek().kind != TokenKind::Number) FailHere();
                ++m_pos;
                ExpectSymbol(")");
            }
            m_params.Index(name, type);
        } while (AcceptSymbol(","));
        ExpectSymbol(";");
    }

    void ExpectStatementEnd() {
        if (AcceptWord("WITH")) {
            ExpectWord("OWNERACCESS");
            ExpectWord("OPTION");
        }
        AcceptSymbol(";");
        RejectUnsupported();
        if (!AtEnd()) FailHere(3142);
    }

    // SELECT ... (the word SELECT already seen or next).
    SelectP ParseSelect() {
        ExpectWord("SELECT");
        auto s = std::make_shared<Select>();
        if (AcceptWord("DISTINCT"))
            s->distinct = true;
        else if (AcceptWord("DISTINCTROW"))
            s->distinctRow = true;
        else
            AcceptWord("ALL");
        if (AcceptWord("TOP")) {
            const Token& t = Peek();
            if (t.kind != TokenKind::Number || t.text.find_first_of(".eE") != std::string::npos)
                FailHere();
            const auto parsed =
                std::from_chars(t.text.data(), t.text.data() + t.text.size(), s->top);
            if (parsed.ec != std::errc()) FailHere();
            ++m_pos;
            if (IsWord("PERCENT")) Fail(3075, "TOP ... PERCENT");
        }
        do {
            SelectItem item;
            item.expr = ParseExpr();
            if (AcceptWord("AS"))
                item.alias = ExpectName();
            else if (Peek().kind == TokenKind::Bracket ||
                     (Peek().kind == TokenKind::Name && !kReserved.count(Upper(Peek().text))))
                item.alias = ExpectName();
            s->items.push_back(std::move(item));
        } while (AcceptSymbol(","));
        if (AcceptWord("INTO")) {
            s->into = ExpectName();
            if (AcceptWord("IN")) ParseInClause(s->intoPath, s->intoConnect);
        }
        if (AcceptWord("FROM")) s->from = ParseFromList();
        ParseSelectTail(*s);
        return s;
    }

    void ParseSelectTail(Select& s) {
        if (AcceptWord("WHERE")) s.where = ParseExpr();
        if (AcceptWord("GROUP")) {
            ExpectWord("BY");
            do
                s.groupBy.push_back(ParseExpr());
            while (AcceptSymbol(","));
        }
        if (AcceptWord("HAVING")) s.having = ParseExpr();
        if (AcceptWord("ORDER")) {
            ExpectWord("BY");
            s.orderBy = ParseOrderList();
        }
        RejectUnsupported();
    }

    std::vector<OrderItem> ParseOrderList() {
        std::vector<OrderItem> list;
        do {
            OrderItem item;
            item.expr = ParseExpr();
            if (AcceptWord("DESC"))
                item.desc = true;
            else
                AcceptWord("ASC");
            list.push_back(std::move(item));
        } while (AcceptSymbol(","));
        return list;
    }

    void ParseInClause(std::string& path, std::string& connect) {
        path = ExpectString(3131);
        if (Peek().kind == TokenKind::String)
            connect = ExpectString(3131);
        else if (Peek().kind == TokenKind::Bracket)
            connect = Peek().text, ++m_pos;
        // IN '' [dBASE III;DATABASE=folder]: the path rides in the connect text.
        if (path.empty() && !connect.empty()) {
            const std::string upper = Upper(connect);
            const auto at = upper.find("DATABASE=");
            if (at != std::string::npos) {
                auto end = connect.find(';', at);
                path = connect.substr(at + 9,
                                      end == std::string::npos ? std::string::npos : end - at - 9);
                connect = connect.substr(0, at);
            }
        }
        if (path.empty()) Fail(3131, "IN ''");
    }

    std::vector<SourceP> ParseFromList() {
        std::vector<SourceP> list;
        do
            list.push_back(ParseJoin());
        while (AcceptSymbol(","));
        return list;
    }

    SourceP ParseJoin() {
        SourceP left = ParseSourcePrimary();
        for (;;) {
            std::string type;
            if (AcceptWord("INNER"))
                type = "INNER";
            else if (AcceptWord("LEFT"))
                type = "LEFT", AcceptWord("OUTER");
            else if (AcceptWord("RIGHT"))
                type = "RIGHT", AcceptWord("OUTER");
            else if (IsWord("FULL") || IsWord("CROSS"))
                Fail(3131, Peek().text + " JOIN");
            else if (IsWord("JOIN"))
                Fail(3131, "JOIN");
            else
                break;
            ExpectWord("JOIN", 3131);
            auto join = std::make_shared<Source>();
            join->kind = Source::Kind::Join;
            join->joinType = type;
            join->left = left;
            join->right = ParseSourcePrimary();
            ExpectWord("ON", 3131);
            join->on = ParseExpr();
            left = join;
        }
        return left;
    }

    void ParseAlias(Source& s) {
        if (AcceptWord("AS"))
            s.alias = ExpectName(3131);
        else if (Peek().kind == TokenKind::Bracket ||
                 (Peek().kind == TokenKind::Name && !kReserved.count(Upper(Peek().text))))
            s.alias = ExpectName(3131);
    }

    SourceP ParseSourcePrimary() {
        Nest nest(*this);
        auto s = std::make_shared<Source>();
        if (AcceptSymbol("(")) {
            if (IsWord("SELECT")) {
                s->kind = Source::Kind::Subquery;
                s->sub = ParseSelect();
                ExpectSymbol(")", 3131);
                ParseAlias(*s);
                return s;
            }
            auto list = ParseFromList();
            ExpectSymbol(")", 3131);
            if (list.size() == 1) return list.front();
            s->kind = Source::Kind::List;
            s->items = std::move(list);
            return s;
        }
        const std::string name = ExpectName(3131);
        s->name = name;
        if (AcceptWord("IN")) {
            ParseInClause(s->inPath, s->inConnect);
            s->external = true;
            s->kind = Source::Kind::Table;
        } else if (m_catalog.IsTable(name)) {
            s->kind = Source::Kind::Table;
        } else if (auto text = m_catalog.QuerySql(name)) {
            s->kind = Source::Kind::Query;
            s->sub = ParseStoredQuery(name, *text);
        } else {
            Fail(3078, name);
        }
        ParseAlias(*s);
        return s;
    }

    SelectP ParseStoredQuery(const std::string& name, const std::string& text) {
        if (m_depth >= kMaxQueryDepth) Fail(3075, "riferimento circolare nella query " + name);
        Parser inner(Tokenize(text), m_catalog, m_params, m_depth + 1);
        inner.ParseParameters();
        if (!inner.IsWord("SELECT")) Fail(3075, "la query " + name + " non restituisce righe");
        SelectP sub = inner.ParseSelect();
        if (!sub->into.empty()) Fail(3075, "la query " + name + " non restituisce righe");
        inner.ExpectStatementEnd();
        return sub;
    }

    // ------------------------------------------------------------ expressions
    ExprP Make(EK kind, std::string text = {}) {
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        e->text = std::move(text);
        return e;
    }
    ExprP Binary(EK kind, std::string op, ExprP a, ExprP b) {
        const int height = 1 + std::max(a->height, b->height);
        if (height > kMaxNesting * 4) Fail(3075, "espressione troppo complessa");
        auto e = Make(kind, std::move(op));
        e->height = height;
        e->args = {std::move(a), std::move(b)};
        return e;
    }

    ExprP ParseExpr() { return ParseImp(); }

    ExprP ParseImp() {
        ExprP e = ParseEqv();
        while (AcceptWord("IMP"))
            e = Binary(EK::Binary, "IMP", e, ParseEqv());
        return e;
    }
    ExprP ParseEqv() {
        ExprP e = ParseXor();
        while (AcceptWord("EQV"))
            e = Binary(EK::Binary, "EQV", e, ParseXor());
        return e;
    }
    ExprP ParseXor() {
        ExprP e = ParseOr();
        while (AcceptWord("XOR"))
            e = Binary(EK::Binary, "XOR", e, ParseOr());
        return e;
    }
    // Long AND and OR chains (a criterion per selected record) become
    // balanced trees, so that their depth stays small for SQLite too.
    ExprP Balanced(const std::string& op, std::vector<ExprP>& items, std::size_t from,
                   std::size_t to) {
        if (to - from == 1) return items[from];
        const std::size_t mid = from + (to - from) / 2;
        return Binary(EK::Binary, op, Balanced(op, items, from, mid), Balanced(op, items, mid, to));
    }
    ExprP ParseOr() {
        std::vector<ExprP> items{ParseAnd()};
        while (AcceptWord("OR"))
            items.push_back(ParseAnd());
        return Balanced("OR", items, 0, items.size());
    }
    ExprP ParseAnd() {
        std::vector<ExprP> items{ParseNot()};
        while (AcceptWord("AND"))
            items.push_back(ParseNot());
        return Balanced("AND", items, 0, items.size());
    }
    ExprP ParseNot() {
        if (AcceptWord("NOT")) {
            Nest nest(*this);
            auto e = Make(EK::Unary, "NOT");
            e->args = {ParseNot()};
            return e;
        }
        return ParseCompare();
    }
    ExprP ParseCompare() {
        ExprP e = ParseConcat();
        for (;;) {
            const Token& t = Peek();
            if (t.kind == TokenKind::Symbol &&
                (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == ">" ||
                 t.text == "<=" || t.text == ">=")) {
                const std::string op = t.text;
                ++m_pos;
                if (IsWord("ANY") || IsWord("ALL") || IsWord("SOME"))
                    Fail(3075, Peek().text + " (sottoquery)");
                e = Binary(EK::Compare, op, e, ParseConcat());
                continue;
            }
            if (IsWord("IS")) {
                ++m_pos;
                auto n = Make(EK::IsNull);
                n->negated = AcceptWord("NOT");
                ExpectWord("NULL");
                n->args = {e};
                e = n;
                continue;
            }
            bool negated = false;
            if (IsWord("NOT") && (IsWord("LIKE", 1) || IsWord("BETWEEN", 1) || IsWord("IN", 1))) {
                ++m_pos;
                negated = true;
            }
            if (AcceptWord("LIKE")) {
                auto n = Binary(EK::Like, "LIKE", e, ParseConcat());
                n->negated = negated;
                e = n;
            } else if (AcceptWord("BETWEEN")) {
                auto n = Make(EK::Between);
                ExprP low = ParseConcat();
                ExpectWord("AND");
                n->args = {e, low, ParseConcat()};
                n->negated = negated;
                e = n;
            } else if (AcceptWord("IN")) {
                ExpectSymbol("(");
                ExprP n;
                if (IsWord("SELECT")) {
                    n = Make(EK::InSelect);
                    n->sub = ParseSelect();
                    n->args = {e};
                } else {
                    n = Make(EK::InList);
                    n->args = {e};
                    do
                        n->args.push_back(ParseExpr());
                    while (AcceptSymbol(","));
                }
                ExpectSymbol(")");
                n->negated = negated;
                e = n;
            } else {
                return e;
            }
        }
    }
    ExprP ParseConcat() {
        ExprP e = ParseAdd();
        while (AcceptSymbol("&"))
            e = Binary(EK::Binary, "&", e, ParseAdd());
        return e;
    }
    ExprP ParseAdd() {
        ExprP e = ParseMod();
        for (;;) {
            if (AcceptSymbol("+"))
                e = Binary(EK::Binary, "+", e, ParseMod());
            else if (AcceptSymbol("-"))
                e = Binary(EK::Binary, "-", e, ParseMod());
            else
                return e;
        }
    }
    ExprP ParseMod() {
        ExprP e = ParseIntDiv();
        while (AcceptWord("MOD"))
            e = Binary(EK::Binary, "MOD", e, ParseIntDiv());
        return e;
    }
    ExprP ParseIntDiv() {
        ExprP e = ParseMul();
        while (AcceptSymbol("\\"))
            e = Binary(EK::Binary, "\\", e, ParseMul());
        return e;
    }
    ExprP ParseMul() {
        ExprP e = ParseUnary();
        for (;;) {
            if (AcceptSymbol("*"))
                e = Binary(EK::Binary, "*", e, ParseUnary());
            else if (AcceptSymbol("/"))
                e = Binary(EK::Binary, "/", e, ParseUnary());
            else
                return e;
        }
    }
    ExprP ParseUnary() {
        if (AcceptSymbol("-")) {
            Nest nest(*this);
            auto e = Make(EK::Unary, "-");
            e->args = {ParseUnary()};
            return e;
        }
        if (AcceptSymbol("+")) {
            Nest nest(*this);
            return ParseUnary();
        }
        return ParsePower();
    }
    ExprP ParsePower() {
        ExprP e = ParsePrimary();
        while (AcceptSymbol("^")) {
            ExprP right;
            if (AcceptSymbol("-")) {
                right = Make(EK::Unary, "-");
                right->args = {ParsePrimary()};
            } else {
                right = ParsePrimary();
            }
            e = Binary(EK::Binary, "^", e, right);
        }
        return e;
    }

    // Guards the recursion of one nested element.
    struct Nest {
        explicit Nest(Parser& p) : parser(p) {
            if (++parser.m_nesting > kMaxNesting) parser.Fail(3075, "espressione troppo annidata");
        }
        ~Nest() { --parser.m_nesting; }
        Parser& parser;
    };

    ExprP ParsePrimary() {
        Nest nest(*this);
        const Token t = Peek();
        switch (t.kind) {
        case TokenKind::String:
            ++m_pos;
            return Make(EK::Literal, SqlString(t.text));
        case TokenKind::Number:
            ++m_pos;
            return Make(EK::Literal, t.text);
        case TokenKind::Date: {
            ++m_pos;
            const auto value = ParseDateLiteral(t.text);
            if (!value) Fail(3075, "#" + t.text + "#");
            return Make(EK::Literal, NumberSql(*value));
        }
        case TokenKind::Symbol:
            if (t.text == "(") {
                ++m_pos;
                if (IsWord("SELECT")) {
                    auto e = Make(EK::Subquery);
                    e->sub = ParseSelect();
                    ExpectSymbol(")");
                    return e;
                }
                ExprP inner = ParseExpr();
                ExpectSymbol(")");
                auto e = Make(EK::Unary, "()");
                e->args = {inner};
                return e;
            }
            if (t.text == "*") {
                ++m_pos;
                return Make(EK::Star);
            }
            FailHere();
        case TokenKind::Name:
        case TokenKind::Bracket:
            return ParseNameOrCall();
        case TokenKind::End:
            FailHere();
        }
        FailHere();
    }

    ExprP ParseNameOrCall() {
        const Token t = Peek();
        std::string upper = Upper(t.text);
        if (!upper.empty() && upper.back() == '$') upper.pop_back();
        if (t.kind == TokenKind::Name) {
            if (upper == "TRUE" || upper == "FALSE") {
                ++m_pos;
                return Make(EK::Literal, upper == "TRUE" ? "-1" : "0");
            }
            if (upper == "NULL") {
                ++m_pos;
                return Make(EK::Literal, "NULL");
            }
            if (upper == "EXISTS") {
                ++m_pos;
                ExpectSymbol("(");
                auto e = Make(EK::Exists);
                e->sub = ParseSelect();
                ExpectSymbol(")");
                return e;
            }
            // LEFT, RIGHT and ASC are keywords and functions too.
            int minArgs = 0, maxArgs = 0;
            const bool call = IsSymbol("(", 1) &&
                              (!kReserved.count(upper) || FunctionArity(upper, minArgs, maxArgs));
            if (kReserved.count(upper) && !call) FailHere();
            if (call) {
                m_pos += 2;
                auto e = Make(EK::Call, upper);
                if (AcceptSymbol(")")) return e;
                if (kAggregates.count(upper) && IsSymbol("*") && IsSymbol(")", 1)) {
                    m_pos += 2;
                    e->countStar = true;
                    return e;
                }
                if (kAggregates.count(upper) && IsWord("DISTINCT"))
                    Fail(3075, upper + "(DISTINCT ...)");
                do
                    e->args.push_back(ParseExpr());
                while (AcceptSymbol(","));
                ExpectSymbol(")");
                return e;
            }
        }
        ++m_pos;
        auto e = Make(EK::Name);
        e->parts.push_back(t.text);
        e->bare =
            t.kind == TokenKind::Name && (upper == "NOW" || upper == "DATE" || upper == "TIME");
        while ((IsSymbol(".") || IsSymbol("!"))) {
            const Token& next = Peek(1);
            if (next.kind == TokenKind::Symbol && next.text == "*") {
                m_pos += 2;
                auto star = Make(EK::Star);
                star->parts = e->parts;
                return star;
            }
            if (next.kind != TokenKind::Name && next.kind != TokenKind::Bracket) break;
            m_pos += 2;
            e->parts.push_back(next.text);
            e->bare = false;
        }
        if (e->parts.size() > 2) {
            // A schema-qualified name has no meaning here.
            std::string joined;
            for (const auto& p : e->parts)
                joined += (joined.empty() ? "" : ".") + p;
            Fail(3075, joined);
        }
        return e;
    }

    std::size_t Position() const { return m_pos; }

private:
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    const Catalog& m_catalog;
    ParameterList& m_params;
    int m_depth;
    int m_nesting = 0;
};

// ---------------------------------------------------------------- emitter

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

    [[noreturn]] void Fail(int number, std::string_view what) const {
        Raise(number, kObject, what);
    }

    std::string Param(const std::string& name) {
        return "?" + std::to_string(m_params.Index(name));
    }

    std::string AttachSchema(const std::string& path, const std::string& connect) {
        for (const auto& a : m_attachments)
            if (a.path == path && Same(a.connect, connect)) return a.schema;
        Attachment a{"jetin" + std::to_string(m_attachments.size() + 1), path, connect};
        m_attachments.push_back(a);
        return a.schema;
    }

    static bool HasColumn(const SourceInfo& s, std::string_view name,
                          std::string* spelled = nullptr) {
        for (const auto& c : s.columns) {
            if (Same(c, name)) {
                if (spelled) *spelled = c;
                return true;
            }
        }
        return false;
    }

    static const SourceInfo* FindSource(const Scope& scope, std::string_view alias) {
        for (const auto& s : scope.sources)
            if (Same(s.alias, alias)) return &s;
        return nullptr;
    }

    int ColumnType(const SourceInfo& s, const std::string& column) const {
        for (std::size_t i = 0; i < s.columns.size() && i < s.types.size(); ++i)
            if (Same(s.columns[i], column)) return s.types[i];
        if (s.source && s.source->kind == Source::Kind::Table && !s.source->external)
            return m_catalog.ColumnType(s.baseTable, column);
        return 0;
    }

    std::string ColumnRef(const SourceInfo& s, const std::string& column, const Scope& scope) {
        if (used) used->insert(&s);
        if (scope.criteria || s.sqlRef.empty()) return QuoteName(column);
        return s.sqlRef + "." + QuoteName(column);
    }

    Emitted EmitName(const Expr& e, const Scope& scope) {
        if (e.parts.size() == 2) {
            const std::string& q = e.parts[0];
            const std::string& c = e.parts[1];
            if (scope.criteria) {
                // Criteria run over one set whose columns may be named "T.F".
                const std::string joined = q + "." + c;
                if (!scope.sources.empty() && scope.sources[0].known) {
                    if (HasColumn(scope.sources[0], joined)) return {QuoteName(joined), true};
                    if (HasColumn(scope.sources[0], c)) return {QuoteName(c), true};
                    return {Param(joined), false};
                }
                return {QuoteName(c), true};
            }
            for (const Scope* s = &scope; s; s = s->parent) {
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
        for (const Scope* s = &scope; s; s = s->parent) {
            const SourceInfo* found = nullptr;
            std::string spelled;
            bool unknown = false;
            for (const auto& src : s->sources) {
                std::string here;
                if (src.known && HasColumn(src, name, &here)) {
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
            if (unknown) {
                if (e.bare) break;
                return {QuoteName(name), true};
            }
        }
        if (e.bare) return {"jet_" + vb::LCase(name) + "()", false, kTypeDate}; // Now, Date, Time
        return {Param(name), false};
    }

    Emitted Emit(const ExprP& p, const Scope& scope) {
        const Expr& e = *p;
        switch (e.kind) {
        case EK::Literal:
            return {e.text, false};
        case EK::Name:
            return EmitName(e, scope);
        case EK::Param:
            return {Param(e.text), false};
        case EK::Star:
            Fail(3075, "*");
        case EK::Unary: {
            const Emitted emitted = Emit(e.args[0], scope);
            const std::string& inner = emitted.sql;
            if (e.text == "()") return {"(" + inner + ")", false, emitted.type};
            if (e.text == "NOT") return {"NOT (" + inner + ")", false};
            return {"-(" + inner + ")", false};
        }
        case EK::Binary:
            return {EmitBinary(e, scope), false};
        case EK::Compare: {
            const Emitted a = Emit(e.args[0], scope);
            const Emitted b = Emit(e.args[1], scope);
            return {"(" + Collated(a) + " " + e.text + " " + b.sql + ")", false};
        }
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
        case EK::InList: {
            std::string out =
                "(" + Collated(Emit(e.args[0], scope)) + (e.negated ? " NOT IN (" : " IN (");
            for (std::size_t i = 1; i < e.args.size(); ++i)
                out += (i > 1 ? ", " : "") + Emit(e.args[i], scope).sql;
            return {out + "))", false};
        }
        case EK::InSelect: {
            const std::string left = Collated(Emit(e.args[0], scope));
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

    // A comparison whose left side is no column compares as Jet does, letter
    // case ignored; a column brings its own collation (and keeps its index).
    static std::string Collated(const Emitted& e) {
        if (e.column) return e.sql;
        return "(" + e.sql + " COLLATE " + kTextCollation + ")";
    }

    std::string EmitBinary(const Expr& e, const Scope& scope) {
        const std::string a = Emit(e.args[0], scope).sql;
        const std::string b = Emit(e.args[1], scope).sql;
        const std::string& op = e.text;
        if (op == "AND" || op == "OR") return "(" + a + " " + op + " " + b + ")";
        if (op == "XOR") return "((" + a + ") <> 0) <> ((" + b + ") <> 0)";
        if (op == "EQV") return "(((" + a + ") <> 0) = ((" + b + ") <> 0))";
        if (op == "IMP") return "(NOT (" + a + ") OR (" + b + "))";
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

    std::string EmitArgs(const Expr& e, const Scope& scope) {
        std::string out;
        for (std::size_t i = 0; i < e.args.size(); ++i)
            out += (i ? ", " : "") + Emit(e.args[i], scope).sql;
        return out;
    }

    // The type Jet gives an aggregate of a value of type `argType`.
    static int AggregateType(const std::string& name, int argType) {
        if (name == "MIN" || name == "MAX" || name == "FIRST" || name == "LAST") return argType;
        if (name == "SUM" && argType == kTypeCurrency) return kTypeCurrency;
        return 0;
    }

    // Functions whose result is a date, whatever their arguments.
    static bool ReturnsDate(const std::string& name) {
        static const std::set<std::string> kDates = {"NOW",        "DATE",       "TIME",
                                                     "DATESERIAL", "TIMESERIAL", "DATEADD",
                                                     "DATEVALUE",  "TIMEVALUE",  "CDATE"};
        return kDates.count(name) != 0;
    }

    Emitted EmitCall(const Expr& e, const Scope& scope) {
        const std::string& name = e.text;
        const int n = static_cast<int>(e.args.size());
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
        if (name == "IIF") {
            if (n != 3) Fail(3075, "IIf");
            // Only the chosen branch is evaluated, as in Jet's queries.
            return {"(CASE WHEN (" + Emit(e.args[0], scope).sql + ") THEN " +
                    Emit(e.args[1], scope).sql + " ELSE " + Emit(e.args[2], scope).sql + " END)"};
        }
        int minArgs = 0, maxArgs = 0;
        if (!FunctionArity(name, minArgs, maxArgs)) Fail(3075, "funzione non definita " + name);
        if (n < minArgs || n > maxArgs) Fail(3075, "numero di argomenti errato per " + name);
        return {"jet_" + vb::LCase(name) + "(" + EmitArgs(e, scope) + ")", false,
                ReturnsDate(name) ? kTypeDate : 0};
    }

    static bool HasAggregate(const ExprP& e) {
        if (!e) return false;
        if (e->kind == EK::Call && kAggregates.count(e->text)) return true;
        for (const auto& a : e->args)
            if (HasAggregate(a)) return true;
        return false;
    }

    // Leaves of the FROM tree in order, each made into a SourceInfo.
    void CollectSources(const SourceP& s, Scope& scope) {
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
                const std::string schema = AttachSchema(s->inPath, s->inConnect);
                info.sql = QuoteName(schema) + "." + QuoteName(s->name) + " AS " + info.sqlRef;
            } else {
                info.columns = m_catalog.TableColumns(s->name);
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

    std::string EmitFrom(const SourceP& s, Scope& scope, std::size_t& leaf) {
        switch (s->kind) {
        case Source::Kind::Join: {
            const std::string left = EmitFrom(s->left, scope, leaf);
            std::string right = EmitFrom(s->right, scope, leaf);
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

    struct OutColumn {
        std::string sql;
        std::string name;
        const SourceInfo* source = nullptr; // plain column of this source
        bool named = false;                 // explicit alias
        int type = 0;
    };

    SelectOut EmitSelect(const Select& sel, const Scope* parent, bool keyed) {
        Scope scope;
        scope.parent = parent;
        for (const auto& s : sel.from)
            CollectSources(s, scope);
        for (const auto& item : sel.items)
            if (!item.alias.empty()) scope.aliases.push_back(item.alias);

        SelectOut out;
        // Which single source every output column comes from (dynaset rule).
        const SourceInfo* base = nullptr;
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
        if (keyed && out.updatable && base->source->kind != Source::Kind::Table) {
            // The sub-query must carry its base table's rowid up.
            SourceInfo& info = const_cast<SourceInfo&>(*base);
            info.sql =
                "(" + EmitSelect(*base->source->sub, nullptr, true).sql + ") AS " + info.sqlRef;
        }

        std::size_t leaf = 0;
        std::string from;
        for (std::size_t i = 0; i < sel.from.size(); ++i)
            from += (i ? ", " : "") + EmitFrom(sel.from[i], scope, leaf);

        std::vector<OutColumn> cols;
        std::set<const SourceInfo*> outputSources;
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
                    if (!s->known) {
                        out.known = false;
                        cols.push_back(
                            {e.parts.empty() && which.size() == 1 ? "*" : s->sqlRef + ".*", "",
                             nullptr, true});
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
                col.source = refs.size() == 1 ? *refs.begin() : nullptr;
            } else {
                col.name = "Expr" + std::to_string(exprNumber++);
                col.named = true;
            }
            cols.push_back(std::move(col));
        }
        // Jet names a column "T.F" where two sources share the name F.
        std::vector<bool> shared(cols.size(), false);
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
        if (!out.known) out.columns.clear(), out.types.clear();
        if (!from.empty()) sql += " FROM " + from;
        if (sel.where) sql += " WHERE " + Emit(sel.where, scope).sql;
        if (!sel.groupBy.empty()) {
            sql += " GROUP BY ";
            for (std::size_t i = 0; i < sel.groupBy.size(); ++i)
                sql += (i ? ", " : "") + Collated(Emit(sel.groupBy[i], scope));
        } else if (sel.distinctRow && !sel.distinct && !outputSources.empty() &&
                   outputSources.size() < scope.sources.size()) {
            // DISTINCTROW: each record of the tables shown once, however many
            // records of the other tables it joins.
            std::string keys;
            bool tables = true;
            for (const auto& src : scope.sources) {
                if (!outputSources.count(&src)) continue;
                tables = tables && src.source->kind == Source::Kind::Table;
                keys += (keys.empty() ? "" : ", ") + src.sqlRef + ".rowid";
            }
            if (tables)
                sql += " GROUP BY " + keys;
            else
                sql.replace(0, 7, "SELECT DISTINCT ");
        }
        if (sel.having) sql += " HAVING " + Emit(sel.having, scope).sql;
        if (!sel.orderBy.empty()) sql += " ORDER BY " + EmitOrder(sel.orderBy, scope);
        if (sel.top >= 0) sql += " LIMIT " + std::to_string(sel.top);
        for (const auto& item : sel.items)
            if (HasAggregate(item.expr)) out.updatable = false;
        if (!out.updatable) out.baseTable.clear(), out.baseAlias.clear();
        out.sql = std::move(sql);
        return out;
    }

    std::string EmitOrder(const std::vector<OrderItem>& list, const Scope& scope) {
        std::string out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Emitted e = Emit(list[i].expr, scope);
            const bool literal = list[i].expr->kind == EK::Literal;
            out +=
                (i ? ", " : "") + (literal ? e.sql : Collated(e)) + (list[i].desc ? " DESC" : "");
        }
        return out;
    }

private:
    const Catalog& m_catalog;
    ParameterList& m_params;
    std::vector<Attachment>& m_attachments;
};

// ---------------------------------------------------------------- statements

std::string TargetName(Emitter& emitter, const std::string& table, const std::string& path,
                       const std::string& connect) {
    if (path.empty()) return QuoteName(table);
    return QuoteName(emitter.AttachSchema(path, connect)) + "." + QuoteName(table);
}

Translation TranslateSelect(Parser& parser, const Catalog& catalog, ParameterList& params) {
    SelectP sel = parser.ParseSelect();
    parser.ExpectStatementEnd();
    Translation t;
    Emitter emitter(catalog, params, t.attachments);
    const SelectOut out = emitter.EmitSelect(*sel, nullptr, false);
    t.sql = out.sql;
    t.columns = out.columns;
    t.columnTypes = out.types;
    if (!sel->into.empty()) {
        t.kind = StatementKind::SelectInto;
        t.targetTable = sel->into;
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
    for (const auto& s : sel.from)
        emitter.CollectSources(s, scope);
    const SourceInfo* target = nullptr;
    if (!qualifier.empty()) {
        target = Emitter::FindSource(scope, qualifier);
        if (!target) parser.Fail(3078, qualifier);
    } else {
        for (const auto& s : scope.sources)
            if (s.source->kind == Source::Kind::Table) {
                target = &s;
                break;
            }
    }
    if (!target || target->source->kind != Source::Kind::Table)
        parser.Fail(3075, "DELETE senza tabella");
    const Source& table = *target->source;
    t.targetTable = table.name;
    const std::string tableSql = TargetName(emitter, table.name, table.inPath, table.inConnect);
    if (sel.from.size() == 1 && sel.from[0]->kind == Source::Kind::Table) {
        t.sql = "DELETE FROM " + tableSql + (table.alias.empty() ? "" : " AS " + target->sqlRef);
        if (sel.where) t.sql += " WHERE " + emitter.Emit(sel.where, scope).sql;
        return t;
    }
    std::size_t leaf = 0;
    std::string from;
    for (std::size_t i = 0; i < sel.from.size(); ++i)
        from += (i ? ", " : "") + emitter.EmitFrom(sel.from[i], scope, leaf);
    t.sql = "DELETE FROM " + tableSql + " WHERE rowid IN (SELECT " + target->sqlRef +
            ".rowid FROM " + from;
    if (sel.where) t.sql += " WHERE " + emitter.Emit(sel.where, scope).sql;
    t.sql += ")";
    return t;
}

Translation TranslateUpdate(Parser& parser, const Catalog& catalog, ParameterList& params) {
    parser.ExpectWord("UPDATE");
    parser.AcceptWord("DISTINCTROW");
    std::vector<SourceP> from{parser.ParseJoin()};
    parser.ExpectWord("SET");
    std::vector<Assignment> sets;
    do {
        Assignment a;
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
            for (const auto& src : scope.sources)
                if (!src.known || Emitter::HasColumn(src, a.target[0])) {
                    s = &src;
                    break;
                }
            if (!s) parser.Fail(3075, a.target[0]);
        }
        if (target && target != s) parser.Fail(3075, "UPDATE di campi di tabelle diverse");
        target = s;
    }
    if (target->source->kind != Source::Kind::Table) parser.Fail(3027, target->alias);
    const Source& table = *target->source;
    t.targetTable = table.name;
    const bool joined = from[0]->kind != Source::Kind::Table;
    std::set<const SourceInfo*> refs;
    emitter.used = &refs;
    std::string assignments;
    for (std::size_t i = 0; i < sets.size(); ++i)
        assignments += (i ? ", " : "") + QuoteName(sets[i].target.back()) + " = " +
                       emitter.Emit(sets[i].value, scope).sql;
    emitter.used = nullptr;
    if (joined) {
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
    if (path.empty() && !catalog.IsTable(table)) parser.Fail(3078, table);
    std::string body;
    if (parser.AcceptWord("VALUES")) {
        parser.ExpectSymbol("(");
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
constexpr std::size_t kCacheLimit = 4096;

} // namespace

Translation Translate(std::string_view jetSql, const Catalog& catalog) {
    char head[64];
    std::snprintf(head, sizeof head, "%p:%llu:", static_cast<const void*>(&catalog),
                  static_cast<unsigned long long>(catalog.Generation()));
    std::string key = head;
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
    if (!params.items.empty()) Raise(3075, kObject, params.items.front().name);
    return sql;
}

} // namespace dao::sql
