#include "shardel/Lexer.h"

#include <array>
#include <string_view>
#include <utility>

namespace shardel::lexer {

namespace {

bool IsAsciiLetter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}
bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}
bool IsWhite(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool BeginsWith(const std::string& text, std::size_t position, std::string_view word) {
    return text.size() - position >= word.size() && text.compare(position, word.size(), word) == 0;
}

} // namespace

bool isKeyWord(const std::string& text, std::size_t position) {
    static constexpr std::array<std::string_view, 7> sKeywords = {"in",   "if",   "else", "elseif",
                                                                  "then", "true", "false"};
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
            ++end;
        } else if (input[end] == '.' && flag != nullptr && !point) {
            point = true;
            ++end;
        } else {
            break;
        }
    }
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
    std::string quote;
    bool inQuote = false;
    SourcePosition quoteStart{};

    while (pos < input.size()) {
        const char ch = input[pos];
        const SourcePosition at = m_here;
        if (inQuote) {
            if (ch == '"') {
                Push(tokens, TokenType::Quote, std::move(quote), quoteStart);
                quote.clear();
                inQuote = false;
            } else {
                quote += ch;
            }
            Advance(1);
            continue;
        }
        if (IsWhite(ch)) {
            Advance(1);
            continue;
        }
        if ((IsAsciiLetter(ch) && isKeyWord(input, pos)) || ch == '_') {
            Push(tokens, TokenType::Identifier, parseIdentifier(), at);
            continue;
        }
        if (IsDigit(ch)) {
            std::size_t r = pos;
            while (r < input.size() && IsDigit(input[r])) {
                ++r;
            }
            if (BeginsWith(input, r, "..")) {
                Push(tokens, TokenType::Integer, parseNumber(), at);
            } else {
                bool point = false;
                std::string number = parseNumber(&point);
                Push(tokens, point ? TokenType::Float : TokenType::Integer, std::move(number), at);
            }
            continue;
        }

        auto single = [&](TokenType type) {
            Push(tokens, type, std::string(1, ch), at);
            Advance(1);
        };
        auto keyword = [&](TokenType type, std::string_view word) {
            Push(tokens, type, std::string(word), at);
            Advance(word.size());
        };
        switch (ch) {
        case '!':
            single(TokenType::Not);
            break;
        case '"':
            inQuote = true;
            quoteStart = at;
            Advance(1);
            break;
        case '&':
            if (peek() != '&') {
                Unexpected(ch);
            }
            keyword(TokenType::And, "&&");
            break;
        case '(':
            single(TokenType::LParen);
            break;
        case ')':
            single(TokenType::RParen);
            break;
        case '[':
            single(TokenType::LBracket);
            break;
        case ']':
            single(TokenType::RBracket);
            break;
        case ',':
            single(TokenType::Comma);
            break;
        case '*':
            single(TokenType::Mul);
            break;
        case '+':
            single(TokenType::Add);
            break;
        case '-':
            single(TokenType::Sub);
            break;
        case '/':
            single(TokenType::Div);
            break;
        case '.':
            if (peek() != '.') {
                Unexpected(ch);
            }
            keyword(TokenType::Range, "..");
            break;
        case ';':
            Advance(1);
            break;
        case '=':
            if (peek() == '=') {
                keyword(TokenType::Equal, "==");
            } else {
                single(TokenType::Assign);
            }
            break;
        case '|':
            if (peek() != '|') {
                Unexpected(ch);
            }
            keyword(TokenType::Or, "||");
            break;
        case 'e':
            if (BeginsWith(input, pos, "elseif")) {
                keyword(TokenType::Elseif, "elseif");
            } else if (BeginsWith(input, pos, "else")) {
                keyword(TokenType::Else, "else");
            } else {
                Push(tokens, TokenType::Identifier, parseIdentifier(), at);
            }
            break;
        case 'f':
            if (BeginsWith(input, pos, "false")) {
                keyword(TokenType::False, "false");
            } else {
                Push(tokens, TokenType::Identifier, parseIdentifier(), at);
            }
            break;
        case 'i':
            if (BeginsWith(input, pos, "include")) {
                Push(tokens, TokenType::Identifier, parseIdentifier(), at);
            } else if (BeginsWith(input, pos, "in")) {
                keyword(TokenType::In, "in");
            } else if (BeginsWith(input, pos, "if")) {
                keyword(TokenType::If, "if");
            } else {
                Push(tokens, TokenType::Identifier, parseIdentifier(), at);
            }
            break;
        case 't':
            if (BeginsWith(input, pos, "then")) {
                keyword(TokenType::Then, "then");
            } else if (BeginsWith(input, pos, "true")) {
                keyword(TokenType::True, "true");
            } else {
                Push(tokens, TokenType::Identifier, parseIdentifier(), at);
            }
            break;
        default:
            Unexpected(ch);
        }
    }
    // A quote left open would silently swallow the rest of the expression.
    if (inQuote) {
        throw SyntaxError("Unterminated string", quoteStart);
    }
    Push(tokens, TokenType::EndOfinput, std::string(), m_here);
    return tokens;
}

} // namespace shardel::lexer
