#pragma once
// Recursive-descent parser of Jet SQL into the tree of JetSyntax.h; stored
// queries used as sources are parsed in place through the catalog.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/sql/JetLexer.h"
#include "platform/dao/sql/JetSyntax.h"

namespace dao::sql::detail {

class Parser {
public:
    Parser(std::vector<Token> tokens, const Catalog& catalog, ParameterList& params, int depth)
        : m_tokens(std::move(tokens)), m_catalog(catalog), m_params(params), m_depth(depth) {}

    const Token& Peek(std::size_t ahead = 0) const;
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    bool IsWord(std::string_view word, std::size_t ahead = 0) const;
    bool IsSymbol(std::string_view symbol, std::size_t ahead = 0) const;
    bool AcceptWord(std::string_view word);
    bool AcceptSymbol(std::string_view symbol);
    [[noreturn]] void Fail(int number, std::string_view what) const;
    [[noreturn]] void FailHere(int number = 3075) const;
    std::string Near(const Token& t) const;
    void ExpectWord(std::string_view word, int number = 3075);
    void ExpectSymbol(std::string_view symbol, int number = 3075);
    std::string ExpectName(int number = 3075);
    std::string ExpectString(int number = 3075);
    void RejectUnsupported() const;

    void ParseParameters();

    void ExpectStatementEnd();

    // SELECT ... (the word SELECT already seen or next).
    SelectP ParseSelect();

    void ParseSelectTail(Select& s);

    std::vector<OrderItem> ParseOrderList();

    void ParseInClause(std::string& path, std::string& connect);

    std::vector<SourceP> ParseFromList();

    SourceP ParseJoin();

    void ParseAlias(Source& s);

    SourceP ParseSourcePrimary();

    SelectP ParseStoredQuery(const std::string& name, const std::string& text);

    // ------------------------------------------------------------ expressions
    ExprP Make(EK kind, std::string text = {});
    ExprP Binary(EK kind, std::string op, ExprP a, ExprP b);

    ExprP ParseExpr() { return ParseImp(); }

    ExprP ParseImp();
    ExprP ParseEqv();
    ExprP ParseXor();
    // Long AND and OR chains (a criterion per selected record) become
    // balanced trees, so that their depth stays small for SQLite too.
    ExprP Balanced(const std::string& op, std::vector<ExprP>& items, std::size_t from,
                   std::size_t to);
    ExprP ParseOr();
    ExprP ParseAnd();
    ExprP ParseNot();
    ExprP ParseCompare();
    ExprP ParseConcat();
    ExprP ParseAdd();
    ExprP ParseMod();
    ExprP ParseIntDiv();
    ExprP ParseMul();
    ExprP ParseUnary();
    ExprP ParsePower();

    // Guards the recursion of one nested element.
    struct Nest {
        explicit Nest(Parser& p) : parser(p) {
            if (++parser.m_nesting > kMaxNesting) parser.Fail(3075, "espressione troppo annidata");
        }
        ~Nest() { --parser.m_nesting; }
        Parser& parser;
    };

    ExprP ParsePrimary();

    ExprP ParseNameOrCall();

    std::size_t Position() const { return m_pos; }

private:
    std::vector<Token> m_tokens;
    std::size_t m_pos = 0;
    const Catalog& m_catalog;
    ParameterList& m_params;
    int m_depth;
    int m_nesting = 0;
};

} // namespace dao::sql::detail
