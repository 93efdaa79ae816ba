/*
 * Turns expression text into a token list in one forward pass. tokenize looks at the character at
 * pos and picks a Lex method, which consumes at least one character or throws, so the loop ends.
 * The methods share pos and m_here, the line and column of pos; Advance moves both together.
 * Because m_here moves along with the text, a token's start position has to be taken before its
 * characters are consumed.
 */
#include "shardel/Lexer.h"

#include <array>
#include <string_view>
#include <utility>

namespace shardel::lexer {

namespace {

// Plain range comparisons do not depend on the locale, and bytes outside ASCII match none of these
// tests. Outside a quote such a byte therefore ends in LexOperator's default case as an unexpected
// character.
bool IsAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}
bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
bool IsWhite(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

// `position` must not be past the end of `text`: the unsigned subtraction would wrap to a huge
// value and compare would throw std::out_of_range. Being exactly at the end is fine and matches
// only an empty word.
bool BeginsWith(const std::string& text, std::size_t position, std::string_view word) {
    return text.size() - position >= word.size() && text.compare(position, word.size(), word) == 0;
}

} // namespace

bool isKeyWord(const std::string& text, std::size_t position) {
    static constexpr std::array<std::string_view, 7> sKeywords = {"in",   "if",   "else", "elseif",
                                                                  "then", "true", "false"};
    // Keeps BeginsWith within its precondition, since this function can be called with any
    // position.
    if (position > text.size()) {
        return true;
    }
    for (std::string_view keyword : sKeywords) {
        if (BeginsWith(text, position, keyword)) {
            return false;
        }
    }
    return true;
}

Lexer::Lexer(std::string text) : input(std::move(text)) {}

char Lexer::peek() const {
    // The '\0' at the end matches none of the second characters LexOperator looks for, so a lone
    // '&' as the last character is reported like any other lone '&'.
    return pos + 1 < input.size() ? input[pos + 1] : '\0';
}

void Lexer::Advance(std::size_t count) {
    for (std::size_t i = 0; i < count && pos < input.size(); ++i, ++pos) {
        if (input[pos] == '\n') {
            ++m_here.line;
            m_here.column = 1;
        } else {
            ++m_here.column;
        }
    }
}

// Digits are accepted at any place, also the first; tokenize rules that out by coming here only on
// a letter or underscore.
std::string Lexer::parseIdentifier() {
    std::size_t end = pos;
    while (end < input.size() && (IsAsciiLetter(input[end]) || IsDigit(input[end]) || input[end] == '_')) {
        ++end;
    }
    std::string word = input.substr(pos, end - pos);
    Advance(end - pos);
    return word;
}

std::string Lexer::parseNumber(bool* flag) {
    std::size_t end = pos;
    bool point = false;
    while (end < input.size()) {
        if (IsDigit(input[end])) {
            // Only one point is taken, and only when the caller passed a flag. "1.2.3" thus yields
            // "1.2" and stops before the second point, which LexOperator then rejects because no
            // other point follows it.
            ++end;
        } else if (input[end] == '.' && flag != nullptr && !point) {
            point = true;
            ++end;
        } else {
            break;
        }
    }
    // The flag is only ever set to true, so the caller must initialize it to false.
    if (flag != nullptr && point) {
        *flag = true;
    }
    std::string number = input.substr(pos, end - pos);
    Advance(end - pos);
    return number;
}

void Lexer::Push(std::vector<Token>& tokens, TokenType type, std::string value, SourcePosition at) const {
    tokens.push_back(Token{type, std::move(value), at});
}

void Lexer::Unexpected(char ch) const {
    throw SyntaxError(std::string("Unexpected character ") + ch, m_here);
}

std::vector<Token> Lexer::tokenize() {
    std::vector<Token> tokens;
    while (pos < input.size()) {
        const char ch = input[pos];
        // The order of the tests matters: the identifier branch takes the letters where no keyword
        // starts, which leaves only keyword starts for the later letter branch.
        if (IsWhite(ch)) {
            Advance(1);
        } else if ((IsAsciiLetter(ch) && isKeyWord(input, pos)) || ch == '_') {
            LexIdentifier(tokens);
        } else if (IsDigit(ch)) {
            LexNumber(tokens);
        } else if (IsAsciiLetter(ch)) {
            LexKeyword(tokens);
        } else if (ch == '"') {
            LexQuote(tokens);
        } else {
            LexOperator(tokens);
        }
    }
    // The closing token carries the position just after the last character, so the parser can
    // report a place for an expression that ends too early.
    Push(tokens, TokenType::EndOfinput, std::string(), m_here);
    return tokens;
}

void Lexer::LexQuote(std::vector<Token>& tokens) {
    const SourcePosition start = m_here;
    Advance(1);
    std::string quote;
    while (pos < input.size()) {
        const char ch = input[pos];
        Advance(1);
        // The first '"' closes the string, as there are no escapes; a backslash is copied like any
        // other character. Newlines may stand inside a quote, and Advance still counts them. An
        // empty quote gives a token with an empty value.
        if (ch == '"') {
            Push(tokens, TokenType::Quote, std::move(quote), start);
            return;
        }
        quote += ch;
    }
    // A quote left open would silently swallow the rest of the expression.
    throw SyntaxError("Unterminated string", start);
}

void Lexer::LexIdentifier(std::vector<Token>& tokens) {
    // Copied first because parseIdentifier moves m_here, and the order in which call arguments are
    // evaluated is not fixed.
    const SourcePosition at = m_here;
    Push(tokens, TokenType::Identifier, parseIdentifier(), at);
}

void Lexer::LexNumber(std::vector<Token>& tokens) {
    const SourcePosition at = m_here;
    std::size_t r = pos;
    // Looks ahead without consuming. In "1..5" the digits are followed by "..", so the token is
    // Integer "1" and the points are left for Range. Without this, parseNumber would take "1." as
    // a float and leave ".5", which is an error.
    while (r < input.size() && IsDigit(input[r])) {
        ++r;
    }
    // The start of a range is an integer even where a point follows.
    if (BeginsWith(input, r, "..")) {
        Push(tokens, TokenType::Integer, parseNumber(), at);
        return;
    }
    bool point = false;
    std::string number = parseNumber(&point);
    Push(tokens, point ? TokenType::Float : TokenType::Integer, std::move(number), at);
}

void Lexer::LexKeyword(std::vector<Token>& tokens) {
    const char ch = input[pos];
    switch (ch) {
    case 'e':
        // The longer word is tried first, because "elseif" also begins with "else".
        if (BeginsWith(input, pos, "elseif")) {
            PushWord(tokens, TokenType::Elseif, "elseif");
        } else if (BeginsWith(input, pos, "else")) {
            PushWord(tokens, TokenType::Else, "else");
        } else {
            LexIdentifier(tokens);
        }
        break;
    case 'f':
        if (BeginsWith(input, pos, "false")) {
            PushWord(tokens, TokenType::False, "false");
        } else {
            LexIdentifier(tokens);
        }
        break;
    case 'i':
        // Must be tested before "in", which would otherwise cut "include" into an In token and the
        // name "clude".
        if (BeginsWith(input, pos, "include")) {
            LexIdentifier(tokens);
        } else if (BeginsWith(input, pos, "in")) {
            PushWord(tokens, TokenType::In, "in");
        } else if (BeginsWith(input, pos, "if")) {
            PushWord(tokens, TokenType::If, "if");
        } else {
            LexIdentifier(tokens);
        }
        break;
    case 't':
        if (BeginsWith(input, pos, "then")) {
            PushWord(tokens, TokenType::Then, "then");
        } else if (BeginsWith(input, pos, "true")) {
            PushWord(tokens, TokenType::True, "true");
        } else {
            LexIdentifier(tokens);
        }
        break;
    default:
        Unexpected(ch);
    }
}

void Lexer::LexOperator(std::vector<Token>& tokens) {
    const char ch = input[pos];
    switch (ch) {
    case '!':
        PushWord(tokens, TokenType::Not, "!");
        break;
    case '&':
        // Unexpected is called before anything is consumed, so m_here still points at the
        // offending character.
        if (peek() != '&') {
            Unexpected(ch);
        }
        PushWord(tokens, TokenType::And, "&&");
        break;
    case '(':
        PushWord(tokens, TokenType::LParen, "(");
        break;
    case ')':
        PushWord(tokens, TokenType::RParen, ")");
        break;
    case '[':
        PushWord(tokens, TokenType::LBracket, "[");
        break;
    case ']':
        PushWord(tokens, TokenType::RBracket, "]");
        break;
    case ',':
        PushWord(tokens, TokenType::Comma, ",");
        break;
    case '*':
        PushWord(tokens, TokenType::Mul, "*");
        break;
    case '+':
        PushWord(tokens, TokenType::Add, "+");
        break;
    case '-':
        PushWord(tokens, TokenType::Sub, "-");
        break;
    case '/':
        PushWord(tokens, TokenType::Div, "/");
        break;
    case '.':
        if (peek() != '.') {
            Unexpected(ch);
        }
        PushWord(tokens, TokenType::Range, "..");
        break;
    case ';':
        // A semicolon is skipped like white space and produces no token.
        Advance(1);
        break;
    case '=':
        // One character of lookahead separates comparison from assignment.
        if (peek() == '=') {
            PushWord(tokens, TokenType::Equal, "==");
        } else {
            PushWord(tokens, TokenType::Assign, "=");
        }
        break;
    case '|':
        if (peek() != '|') {
            Unexpected(ch);
        }
        PushWord(tokens, TokenType::Or, "||");
        break;
    default:
        Unexpected(ch);
    }
}

void Lexer::PushWord(std::vector<Token>& tokens, TokenType type, std::string_view word) {
    // Pushing comes before Advance so that the token gets the start of the word. The text is not
    // compared here: the caller must already have matched `word`, as only its length is used for
    // the step.
    Push(tokens, type, std::string(word), m_here);
    Advance(word.size());
}

} // namespace shardel::lexer
