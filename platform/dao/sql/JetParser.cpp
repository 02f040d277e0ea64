/*
 * Recursive-descent parser that turns the token list into trees of Select, Source and Expr nodes.
 * The methods share the position m_pos: the Accept methods move it only on a match, and the Expect
 * methods raise an error when there is none. Operator precedence lies in the call chain from
 * ParseImp, the loosest level, down to ParsePrimary, which comes back up for parentheses and
 * arguments. Names in FROM are looked up in the catalog, and a stored query found there is parsed
 * at once by a nested Parser. A PARAMETERS clause has to be read before the SELECT, and the end
 * check comes after it.
 */
#include "platform/dao/sql/JetParser.h"

#include <algorithm>
#include <charconv>

#include "platform/dao/sql/DaoError.h"
#include "platform/dao/sql/JetFunctionTable.h"
#include "platform/vb/Ansi.h"
#include "platform/vb/Strings.h"

namespace dao::sql::detail {

// Looking past the end yields the last token, which Tokenize makes End: with 3 tokens, position 2
// and ahead 1, min(3, 2) gives index 2. The list must not be empty, or size() - 1 would wrap
// around.
const Token& Parser::Peek(std::size_t ahead) const {
    const std::size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
    return m_tokens[i];
}

// Only the token is upper-cased, so callers must pass the word in capitals. Bracket tokens do not
// match, which lets [Select] serve as an ordinary name.
bool Parser::IsWord(std::string_view word, std::size_t ahead) const {
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::Name && Upper(t.text) == word;
}

bool Parser::IsSymbol(std::string_view symbol, std::size_t ahead) const {
    const Token& t = Peek(ahead);
    return t.kind == TokenKind::Symbol && t.text == symbol;
}

bool Parser::AcceptWord(std::string_view word) {
    if (!IsWord(word)) return false;
    ++m_pos;
    return true;
}

bool Parser::AcceptSymbol(std::string_view symbol) {
    if (!IsSymbol(symbol)) return false;
    ++m_pos;
    return true;
}

void Parser::Fail(int number, std::string_view what) const {
    Raise(number, kObject, what);
}

// Reports the token at the current position, so call it before moving past the offending one. End
// has no text to show and gets its own message.
void Parser::FailHere(int number) const {
    const Token& t = Peek();
    if (t.kind == TokenKind::End) Fail(number, "fine inattesa del testo");
    Fail(number, Near(t));
}

// Puts back the delimiters that the lexer stripped, for use in messages.
std::string Parser::Near(const Token& t) const {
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

void Parser::ExpectWord(std::string_view word, int number) {
    if (!AcceptWord(word)) FailHere(number);
}

void Parser::ExpectSymbol(std::string_view symbol, int number) {
    if (!AcceptSymbol(symbol)) FailHere(number);
}

// A bracketed name may be a reserved word, a plain one may not. No return follows FailHere because
// it does not come back.
std::string Parser::ExpectName(int number) {
    const Token& t = Peek();
    if (t.kind == TokenKind::Bracket ||
        (t.kind == TokenKind::Name && !kReserved.count(Upper(t.text)))) {
        ++m_pos;
        return t.text;
    }
    FailHere(number);
}

std::string Parser::ExpectString(int number) {
    const Token& t = Peek();
    if (t.kind != TokenKind::String) FailHere(number);
    ++m_pos;
    return t.text;
}

// Looks at the current token only, so it is called where a clause has just ended. It gives these
// words a message of their own instead of the general one.
void Parser::RejectUnsupported() const {
    for (const char* word : {"UNION", "TRANSFORM", "PIVOT"})
        if (IsWord(word)) Fail(3075, std::string("costrutto non supportato: ") + word);
}

void Parser::ParseParameters() {
    if (!AcceptWord("PARAMETERS")) return;
    do {
        const std::string name = ExpectName();
        const Token& t = Peek();
        // -1 stands for no type: a token that is not a plain name, or a word ParameterType answers
        // with a negative number, is refused. m_pos has not moved yet, so the error shows that
        // token.
        int type = -1;
        if (t.kind == TokenKind::Name) type = ParameterType(t.text);
        if (type < 0) FailHere();
        ++m_pos;
        // A length such as the 20 in Text (20) must be a number, but its value is not kept.
        if (AcceptSymbol("(")) {
            if (Peek().kind != TokenKind::Number) FailHere();
            ++m_pos;
            ExpectSymbol(")");
        }
        m_params.Index(name, type);
    } while (AcceptSymbol(","));
    ExpectSymbol(";");
}

void Parser::ExpectStatementEnd() {
    // The WITH OWNERACCESS OPTION suffix is accepted and leaves no trace in the tree.
    if (AcceptWord("WITH")) {
        ExpectWord("OWNERACCESS");
        ExpectWord("OPTION");
    }
    AcceptSymbol(";");
    // Must come before the end check, which would otherwise report UNION as plain leftover text
    // with 3142.
    RejectUnsupported();
    if (!AtEnd()) FailHere(3142);
}

// Serves whole statements, subqueries and stored queries alike. It therefore stops at the first
// token it cannot use and leaves it to the caller to demand a closing parenthesis or the end of
// the text.
SelectP Parser::ParseSelect() {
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
        // The lexer delivers 2.5 and 1E3 as single Number tokens, so fractions and exponents are
        // sorted out here. A number too large for the field is caught by the from_chars error
        // below.
        if (t.kind != TokenKind::Number || t.text.find_first_of(".eE") != std::string::npos)
            FailHere();
        const auto parsed = std::from_chars(t.text.data(), t.text.data() + t.text.size(), s->top);
        if (parsed.ec != std::errc()) FailHere();
        ++m_pos;
        if (IsWord("PERCENT")) Fail(3075, "TOP ... PERCENT");
    }
    do {
        SelectItem item;
        item.expr = ParseExpr();
        // The alias may follow without AS. Reserved words are not taken for one, so they stay
        // unread for the clause checks after the list.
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
    // FROM is optional; without it the source list stays empty.
    if (AcceptWord("FROM")) s->from = ParseFromList();
    ParseSelectTail(*s);
    return s;
}

// The clauses are optional but their order is fixed. One that comes too early or too late stays
// unread, and the caller then fails on it. HAVING is accepted without GROUP BY.
void Parser::ParseSelectTail(Select& s) {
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

std::vector<OrderItem> Parser::ParseOrderList() {
    std::vector<OrderItem> list;
    do {
        OrderItem item;
        item.expr = ParseExpr();
        // ASC is the default and is only skipped over.
        if (AcceptWord("DESC"))
            item.desc = true;
        else
            AcceptWord("ASC");
        list.push_back(std::move(item));
    } while (AcceptSymbol(","));
    return list;
}

void Parser::ParseInClause(std::string& path, std::string& connect) {
    path = ExpectString(3131);
    if (Peek().kind == TokenKind::String)
        connect = ExpectString(3131);
    else if (Peek().kind == TokenKind::Bracket)
        connect = Peek().text, ++m_pos;
    // IN '' [dBASE III;DATABASE=folder]: the path rides in the connect text.
    if (path.empty() && !connect.empty()) {
        // The search runs on an upper-case copy but the offsets are applied to connect, so Upper
        // must keep the length. For dBASE III;DATABASE=C:\data, at is 10, the path starts 9
        // characters later at 19, and connect shrinks to "dBASE III;".
        const std::string upper = Upper(connect);
        const auto at = upper.find("DATABASE=");
        if (at != std::string::npos) {
            auto end = connect.find(';', at);
            path =
                connect.substr(at + 9, end == std::string::npos ? std::string::npos : end - at - 9);
            connect = connect.substr(0, at);
        }
    }
    if (path.empty()) Fail(3131, "IN ''");
}

std::vector<SourceP> Parser::ParseFromList() {
    std::vector<SourceP> list;
    do
        list.push_back(ParseJoin());
    while (AcceptSymbol(","));
    return list;
}

// Joins group to the left: A INNER JOIN B ON x LEFT JOIN C ON y becomes a join of (A, B) with C.
// The right side is a single primary, so any other grouping needs parentheses.
SourceP Parser::ParseJoin() {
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

// A reserved word is not taken as an alias without AS, so it stays available to the join loop and
// to the clauses after FROM.
void Parser::ParseAlias(Source& s) {
    if (AcceptWord("AS"))
        s.alias = ExpectName(3131);
    else if (Peek().kind == TokenKind::Bracket ||
             (Peek().kind == TokenKind::Name && !kReserved.count(Upper(Peek().text))))
        s.alias = ExpectName(3131);
}

SourceP Parser::ParseSourcePrimary() {
    // Lives until the method returns, so it spans the recursion through ParseFromList and
    // ParseSelect.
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
        // Parentheses around a single table or join only group, so that node is returned without a
        // wrapper. A List node is built only for several items, as in (A, B).
        if (list.size() == 1) return list.front();
        s->kind = Source::Kind::List;
        s->items = std::move(list);
        return s;
    }
    const std::string name = ExpectName(3131);
    s->name = name;
    // The order of these tests decides what the name means. With IN it is an external table and
    // the catalog is not asked; otherwise a table wins over a stored query of the same name.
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

// Parses the query's text with its own token list and position, so the outer parser's place is
// undisturbed. The text must be a SELECT without INTO, since the result is used as a row source.
SelectP Parser::ParseStoredQuery(const std::string& name, const std::string& text) {
    // A query that names itself, directly or through others, would recurse without end. The depth
    // passed on grows by one per level, so the cycle stops at kMaxQueryDepth.
    if (m_depth >= kMaxQueryDepth) Fail(3075, "riferimento circolare nella query " + name);
    Parser inner(Tokenize(text), m_catalog, m_params, m_depth + 1);
    inner.ParseParameters();
    if (!inner.IsWord("SELECT")) Fail(3075, "la query " + name + " non restituisce righe");
    SelectP sub = inner.ParseSelect();
    if (!sub->into.empty()) Fail(3075, "la query " + name + " non restituisce righe");
    inner.ExpectStatementEnd();
    return sub;
}

ExprP Parser::Make(EK kind, std::string text) {
    auto e = std::make_shared<Expr>();
    e->kind = kind;
    e->text = std::move(text);
    return e;
}

// A chain like a + b + c adds one level of height per operator although the parser only loops and
// does not recurse. The nesting of calls would not reveal that, so the height is checked here,
// before the node is made.
ExprP Parser::Binary(EK kind, std::string op, ExprP a, ExprP b) {
    const int height = 1 + std::max(a->height, b->height);
    if (height > kMaxNesting * 4) Fail(3075, "espressione troppo complessa");
    auto e = Make(kind, std::move(op));
    e->height = height;
    e->args = {std::move(a), std::move(b)};
    return e;
}

// Each level reads its operands from the next tighter one and folds to the left: a IMP b IMP c
// becomes (a IMP b) IMP c.
ExprP Parser::ParseImp() {
    ExprP e = ParseEqv();
    while (AcceptWord("IMP"))
        e = Binary(EK::Binary, "IMP", e, ParseEqv());
    return e;
}

ExprP Parser::ParseEqv() {
    ExprP e = ParseXor();
    while (AcceptWord("EQV"))
        e = Binary(EK::Binary, "EQV", e, ParseXor());
    return e;
}

ExprP Parser::ParseXor() {
    ExprP e = ParseOr();
    while (AcceptWord("XOR"))
        e = Binary(EK::Binary, "XOR", e, ParseOr());
    return e;
}

// Splits the range [from, to) in halves, so 8 operands need 3 levels instead of 7 and a long AND
// or OR list stays clear of the height limit. The operands keep their order. The range must not be
// empty, or the recursion would not end; both callers start with one item.
ExprP Parser::Balanced(const std::string& op, std::vector<ExprP>& items, std::size_t from,
                       std::size_t to) {
    if (to - from == 1) return items[from];
    const std::size_t mid = from + (to - from) / 2;
    return Binary(EK::Binary, op, Balanced(op, items, from, mid), Balanced(op, items, mid, to));
}

ExprP Parser::ParseOr() {
    std::vector<ExprP> items{ParseAnd()};
    while (AcceptWord("OR"))
        items.push_back(ParseAnd());
    return Balanced("OR", items, 0, items.size());
}

ExprP Parser::ParseAnd() {
    std::vector<ExprP> items{ParseNot()};
    while (AcceptWord("AND"))
        items.push_back(ParseNot());
    return Balanced("AND", items, 0, items.size());
}

// Sits above the comparisons, so NOT a = b means NOT (a = b).
ExprP Parser::ParseNot() {
    if (AcceptWord("NOT")) {
        Nest nest(*this);
        auto e = Make(EK::Unary, "NOT");
        e->args = {ParseNot()};
        return e;
    }
    return ParseCompare();
}

ExprP Parser::ParseCompare() {
    ExprP e = ParseConcat();
    for (;;) {
        const Token& t = Peek();
        if (t.kind == TokenKind::Symbol && (t.text == "=" || t.text == "<>" || t.text == "<" ||
                                            t.text == ">" || t.text == "<=" || t.text == ">=")) {
            const std::string op = t.text;
            ++m_pos;
            // Checked right after the operator to name the unsupported quantifier in the message.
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
        // Looks one token further before taking NOT, so that it is consumed only as part of NOT
        // LIKE, NOT BETWEEN or NOT IN.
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
            // The bounds are read below the AND level, so the AND between them is not taken as a
            // logical one. In a BETWEEN 1 AND 5 AND b the args are a, 1, 5, and the second AND is
            // left to ParseAnd.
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
                // args[0] is the tested value and the list follows it. With a SELECT, args holds
                // just the tested value and the query goes into sub.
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

// Looser than the arithmetic levels: x & 1 + 2 joins x with the sum.
ExprP Parser::ParseConcat() {
    ExprP e = ParseAdd();
    while (AcceptSymbol("&"))
        e = Binary(EK::Binary, "&", e, ParseAdd());
    return e;
}

ExprP Parser::ParseAdd() {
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

// MOD binds looser than \, which in turn binds looser than * and /: 10 MOD 2 * 3 is 10 MOD 6,
// giving 4.
ExprP Parser::ParseMod() {
    ExprP e = ParseIntDiv();
    while (AcceptWord("MOD"))
        e = Binary(EK::Binary, "MOD", e, ParseIntDiv());
    return e;
}

ExprP Parser::ParseIntDiv() {
    ExprP e = ParseMul();
    while (AcceptSymbol("\\"))
        e = Binary(EK::Binary, "\\", e, ParseMul());
    return e;
}

ExprP Parser::ParseMul() {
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

// Signs stand outside the power, so -2 ^ 2 is -(2 ^ 2). A unary plus leaves no node.
ExprP Parser::ParseUnary() {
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

// Powers group to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64. A minus in the exponent has to
// be taken here, because ParsePrimary does not accept a sign.
ExprP Parser::ParsePower() {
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

ExprP Parser::ParsePrimary() {
    Nest nest(*this);
    const Token t = Peek();
    switch (t.kind) {
    case TokenKind::String:
        ++m_pos;
        // Literal nodes carry SQL text, not a raw value, so the string goes through SqlString,
        // while numbers stay as written.
        return Make(EK::Literal, SqlString(t.text));
    case TokenKind::Number:
        ++m_pos;
        return Make(EK::Literal, t.text);
    case TokenKind::Date: {
        ++m_pos;
        // The lexer passes on whatever stands between the # marks; it is first checked as a date
        // here.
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
            // Parentheses stay in the tree as a node of their own, so the written grouping remains
            // visible.
            auto e = Make(EK::Unary, "()");
            e->args = {inner};
            return e;
        }
        // A star where an operand is expected, as in SELECT *. The multiplication sign does not
        // get here, since ParseMul takes it after an operand.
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

ExprP Parser::ParseNameOrCall() {
    const Token t = Peek();
    std::string upper = Upper(t.text);
    // Left$( and Left( become the same function name.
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
        // A reserved word before "(" is a call only if FunctionArity knows it, so LEFT can be a
        // function here and a join word elsewhere. An unreserved name before "(" is taken as a
        // call without that lookup.
        const bool call =
            IsSymbol("(", 1) && (!kReserved.count(upper) || FunctionArity(upper, minArgs, maxArgs));
        if (kReserved.count(upper) && !call) FailHere();
        if (call) {
            m_pos += 2;
            auto e = Make(EK::Call, upper);
            if (AcceptSymbol(")")) return e;
            // COUNT(*) is marked by countStar and has no args. Both tokens are checked together,
            // so a star followed by anything else goes the ordinary way.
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
    // Marks NOW, DATE or TIME written without brackets or parentheses. The loop below clears the
    // mark once a qualifier is present, as in t.Date, and [Date] does not get it at all.
    e->bare = t.kind == TokenKind::Name && (upper == "NOW" || upper == "DATE" || upper == "TIME");
    while ((IsSymbol(".") || IsSymbol("!"))) {
        const Token& next = Peek(1);
        if (next.kind == TokenKind::Symbol && next.text == "*") {
            m_pos += 2;
            // For t.* the node is a Star whose parts hold the qualifier t; a plain star has no
            // parts.
            auto star = Make(EK::Star);
            star->parts = e->parts;
            return star;
        }
        // The dot stays unread here, so whoever reads the next token has to deal with it.
        if (next.kind != TokenKind::Name && next.kind != TokenKind::Bracket) break;
        m_pos += 2;
        e->parts.push_back(next.text);
        e->bare = false;
    }
    // At most a source and a column are allowed: a.b passes, while a.b.c raises 3075 with the
    // joined name.
    if (e->parts.size() > 2) {
        // A schema-qualified name has no meaning here.
        std::string joined;
        for (const auto& p : e->parts)
            joined += (joined.empty() ? "" : ".") + p;
        Fail(3075, joined);
    }
    return e;
}

} // namespace dao::sql::detail
