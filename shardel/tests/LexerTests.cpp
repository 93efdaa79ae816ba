/*
 * Pins down how Lexer splits expression text into typed tokens with values and positions. One
 * table lists texts with their expected tokens, a second lists texts that must fail, with message
 * and place. Separate tests follow positions over several lines and check the keyword helper
 * isKeyWord directly.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace shardel {
namespace {

using lexer::Lexer;
using lexer::Token;
using lexer::TokenType;
using T = TokenType;

struct LexCase {
    std::string text;
    std::vector<std::pair<TokenType, std::string>> tokens; // without the final EndOfinput
};

void PrintTo(const LexCase& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, ProducesTokens) {
    const LexCase& c = GetParam();
    std::vector<Token> tokens = Lexer(c.text).tokenize();
    // Stops the test on a wrong count, since the loop below indexes tokens by the expected size.
    // The extra one is the end token.
    ASSERT_EQ(tokens.size(), c.tokens.size() + 1) << c.text;
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].type, c.tokens[i].first) << c.text << " token " << i;
        EXPECT_EQ(tokens[i].value, c.tokens[i].second) << c.text << " token " << i;
    }
    EXPECT_EQ(tokens.back().type, TokenType::EndOfinput);
    EXPECT_EQ(tokens.back().value, "");
}

// Semicolons and white space yield no token. There is no token for "!=": it comes out as Not and
// Assign, while "==" is one token and "= =" two. A Quote value drops the quotation marks and keeps
// everything between them, line breaks and backslashes included. For numbers, a single dot makes a
// Float, even in "1.", but two dots after an integer are a Range: "12..345" gives 12, "..", 345,
// and "1.5..2" gives 1.5, "..", 2.
INSTANTIATE_TEST_SUITE_P(
    Shardel, LexerTable,
    ::testing::Values(
        LexCase{"", {}}, LexCase{" ;\t\r\n\v\f; ", {}},
        LexCase{"o_textures[i]",
                {{T::Identifier, "o_textures"}, {T::LBracket, "["}, {T::Identifier, "i"}, {T::RBracket, "]"}}},
        LexCase{"(i in 0..o_inputs)",
                {{T::LParen, "("},
                 {T::Identifier, "i"},
                 {T::In, "in"},
                 {T::Integer, "0"},
                 {T::Range, ".."},
                 {T::Identifier, "o_inputs"},
                 {T::RParen, ")"}}},
        LexCase{"a != b", {{T::Identifier, "a"}, {T::Not, "!"}, {T::Assign, "="}, {T::Identifier, "b"}}},
        LexCase{"a==b", {{T::Identifier, "a"}, {T::Equal, "=="}, {T::Identifier, "b"}}},
        LexCase{"a = = b", {{T::Identifier, "a"}, {T::Assign, "="}, {T::Assign, "="}, {T::Identifier, "b"}}},
        LexCase{"-12", {{T::Sub, "-"}, {T::Integer, "12"}}},
        LexCase{"a&&b||c",
                {{T::Identifier, "a"}, {T::And, "&&"}, {T::Identifier, "b"}, {T::Or, "||"}, {T::Identifier, "c"}}},
        LexCase{"(,)*+/",
                {{T::LParen, "("}, {T::Comma, ","}, {T::RParen, ")"}, {T::Mul, "*"}, {T::Add, "+"}, {T::Div, "/"}}},
        LexCase{"\" keep  \n spaces\\ && \"", {{T::Quote, " keep  \n spaces\\ && "}}},
        LexCase{"\"\"", {{T::Quote, ""}}}, LexCase{"elseif", {{T::Elseif, "elseif"}}},
        LexCase{"else if", {{T::Else, "else"}, {T::If, "if"}}},
        LexCase{"if a then true else false",
                {{T::If, "if"},
                 {T::Identifier, "a"},
                 {T::Then, "then"},
                 {T::True, "true"},
                 {T::Else, "else"},
                 {T::False, "false"}}},
        LexCase{"IF True Then", {{T::Identifier, "IF"}, {T::Identifier, "True"}, {T::Identifier, "Then"}}},
        // Keywords are recognised by their first letters only.
        LexCase{"inputs", {{T::In, "in"}, {T::Identifier, "puts"}}},
        LexCase{"trueColor", {{T::True, "true"}, {T::Identifier, "Color"}}},
        LexCase{"include includes", {{T::Identifier, "include"}, {T::Identifier, "includes"}}},
        LexCase{"o_inputs _in begin VERTEX_SHADER",
                {{T::Identifier, "o_inputs"},
                 {T::Identifier, "_in"},
                 {T::Identifier, "begin"},
                 {T::Identifier, "VERTEX_SHADER"}}},
        LexCase{"12..345", {{T::Integer, "12"}, {T::Range, ".."}, {T::Integer, "345"}}},
        LexCase{"1.5..2", {{T::Float, "1.5"}, {T::Range, ".."}, {T::Integer, "2"}}},
        LexCase{"1. 2.25 7", {{T::Float, "1."}, {T::Float, "2.25"}, {T::Integer, "7"}}}));

struct LexError {
    std::string text;
    std::string message;
    // Line and column count from 1, and the column is that of the offending character.
    SourcePosition position;
};

void PrintTo(const LexError& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class LexerErrors : public ::testing::TestWithParam<LexError> {};

// The lexer throws while tokenizing, so a text with one bad character yields no token list at all.
TEST_P(LexerErrors, NamesCharacterAndPosition) {
    const LexError& c = GetParam();
    auto error = testing::Catch<SyntaxError>([&] { Lexer(c.text).tokenize(); });
    EXPECT_EQ(error.message(), c.message);
    EXPECT_EQ(error.position().line, c.position.line) << c.text;
    EXPECT_EQ(error.position().column, c.position.column) << c.text;
}

// A number takes one dot at most, so "1.5.3" fails at its second dot, column 4. A lone "&" or "|"
// is refused because just the doubled forms exist. Input is read byte by byte: a two-byte UTF-8
// letter is reported by its first byte. An open string is reported at its opening quotation mark,
// column 3, not at the end of the text.
INSTANTIATE_TEST_SUITE_P(Shardel, LexerErrors,
                         ::testing::Values(LexError{"a & b", "Unexpected character &", {1, 3}},
                                           LexError{"a | b", "Unexpected character |", {1, 3}},
                                           LexError{".5", "Unexpected character .", {1, 1}},
                                           LexError{"1.5.3", "Unexpected character .", {1, 4}},
                                           LexError{"a % b", "Unexpected character %", {1, 3}},
                                           LexError{"a\n  'b'", "Unexpected character '", {2, 3}},
                                           LexError{"x <", "Unexpected character <", {1, 3}},
                                           LexError{"{", "Unexpected character {", {1, 1}},
                                           LexError{"\xc3\xa9", "Unexpected character \xc3", {1, 1}},
                                           LexError{"a \"open", "Unterminated string", {1, 3}}));

TEST(Lexer, TokensCarryTheirPositionAcrossLines) {
    std::vector<Token> tokens = Lexer("f(\n  a,\n b)").tokenize();
    // Six visible tokens, f ( a , b ), and the end token make 7; index 2 is a and index 4 is b.
    ASSERT_EQ(tokens.size(), 7u);
    EXPECT_EQ(tokens[2].value, "a");
    // The column starts again after a line break and counts the indentation: two spaces put a in
    // column 3, and one space puts b in column 2.
    EXPECT_EQ(tokens[2].position.line, 2u);
    EXPECT_EQ(tokens[2].position.column, 3u);
    EXPECT_EQ(tokens[4].position.line, 3u);
    EXPECT_EQ(tokens[4].position.column, 2u);
}

// Read the result inverted: false means that a keyword starts at the given offset. "inputs" gives
// false because of its leading "in", whereas "begin" gives true, as the "in" at its end is not at
// offset 0.
TEST(Lexer, IsKeyWordIsFalseWhereAKeywordStarts) {
    EXPECT_FALSE(lexer::isKeyWord("inputs", 0));
    EXPECT_FALSE(lexer::isKeyWord("x then", 2));
    EXPECT_TRUE(lexer::isKeyWord("begin", 0));
    // The text ends before "then" is complete, so a mere beginning of a keyword must not match.
    EXPECT_TRUE(lexer::isKeyWord("th", 0));
}

} // namespace
} // namespace shardel
