#pragma once

// Builds the expression tree from the tokens of one template expression.

#include "shardel/Ast.h"
#include "shardel/Lexer.h"

#include <cstddef>
#include <vector>

namespace shardel::ast {

// Recursive-descent parser of one expression. Its precedence levels are the language's own: from loosest to
// tightest assignment, ||, &&, ==, *, /, +, -, in, "..".
class Parser {
public:
    explicit Parser(std::vector<lexer::Token> tokens);

    // One expression; tokens after it are ignored.
    ASTPtr parse();

    ASTPtr parseAssign();
    ASTPtr parseOr();
    ASTPtr parseAnd();
    ASTPtr parseEqual();
    ASTPtr parseMul();
    ASTPtr parseDiv();
    ASTPtr parseAdd();
    ASTPtr parseSub();
    ASTPtr parseIn();
    ASTPtr parseRange();
    ASTPtr parsePrimary();

    bool match(lexer::TokenType type);
    lexer::Token expect(lexer::TokenType type);
    bool isNext(lexer::TokenType type) const;
    lexer::Token previous() const;

private:
    template <typename Kind, typename Next> ASTPtr ParseLevel(lexer::TokenType op, Next next);
    SourcePosition Here() const;
    [[noreturn]] void Unexpected() const;

    std::vector<lexer::Token> tokens;
    std::size_t pos = 0;
    int m_nesting = 0;
};

} // namespace shardel::ast
