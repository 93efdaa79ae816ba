#pragma once

// Cuts the text of one template expression into tokens for the parser.

#include "shardel/Errors.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shardel::lexer {

// The numbers are fixed: other parts store and compare them.
enum class TokenType {
    Identifier = 0,
    Integer = 1,
    Float = 2,
    LParen = 3,
    RParen = 4,
    LBracket = 5,
    RBracket = 6,
    Comma = 7,
    Or = 8,
    And = 9,
    Equal = 10,
    Assign = 11,
    Not = 12,
    Add = 13,
    Sub = 14,
    Mul = 15,
    Div = 16,
    In = 17,
    Quote = 18,
    If = 19,
    Then = 20,
    Else = 21,
    Elseif = 22,
    Range = 23,
    True = 24,
    False = 25,
    EndOfinput = 26,
};

struct Token {
    TokenType type;
    std::string value;
    // Where the token starts in the expression text (line and column from 1).
    SourcePosition position{};
};

// False when one of the keywords starts at `position` (true means no keyword starts there).
bool isKeyWord(const std::string& text, std::size_t position);

class Lexer {
public:
    explicit Lexer(std::string text);

    // Every token of the text, ending with EndOfinput; throws SyntaxError on a character that starts no token.
    std::vector<Token> tokenize();

    char peek() const;
    std::string parseIdentifier();
    std::string parseNumber(bool* flag = nullptr);

private:
    // One token from the current position, by what starts it (tokenize's steps)
    void LexIdentifier(std::vector<Token>& tokens);
    void LexQuote(std::vector<Token>& tokens);
    void LexNumber(std::vector<Token>& tokens);
    void LexKeyword(std::vector<Token>& tokens);
    void LexOperator(std::vector<Token>& tokens);

    void Advance(std::size_t count);
    void Push(std::vector<Token>& tokens, TokenType type, std::string value, SourcePosition at) const;
    // Pushes `word` as a token of `type` at the current position and steps over it.
    void PushWord(std::vector<Token>& tokens, TokenType type, std::string_view word);
    [[noreturn]] void Unexpected(char ch) const;

    std::string input;
    std::size_t pos = 0;
    SourcePosition m_here{1, 1};
};

} // namespace shardel::lexer
