/*
 * Checks the expression parser in two ways: by walking the tree that ParseExpression returns, and
 * by evaluating text whose value depends on how the operators group. Tree tests step down through
 * As, which reports a wrong node as a failure and carries on with an empty one. The parameterised
 * suites run one test body over a table of rows, comparing either an integer result or an error's
 * message, line and column. A tree stays in a local variable while references from As are used,
 * since they point into its nodes.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

namespace shardel {
namespace {

using ast::AddNode;
using ast::AndNode;
using ast::ArrayAccessNode;
using ast::AssignNode;
using ast::ASTPtr;
using ast::EqualNode;
using ast::FloatNode;
using ast::FunctionCallNode;
using ast::InNode;
using ast::IntegerNode;
using ast::NotNode;
using ast::QuoteNode;
using ast::RangeNode;
using testing::ParseExpression;

// The node as kind K. A missing node or another kind fails the test and gives an empty K, whose children are
// missing too, so that a wrong tree shows as failures rather than taking the binary down.
template <typename K> const K& As(const ASTPtr& node) {
    // Static, because the function returns a reference that must outlive the call. There is one
    // empty node for each K, and it is const, so no test can change it for the next.
    static const K sEmpty{};
    if (node == nullptr) {
        ADD_FAILURE() << "no node";
        return sEmpty;
    }
    const K* kind = std::get_if<K>(&node->node);
    // get_if gives null when the variant holds another alternative. The failure then prints the
    // index of the alternative found, counted from 0.
    if (kind == nullptr) {
        ADD_FAILURE() << "node kind " << node->node.index();
        return sEmpty;
    }
    return *kind;
}

TEST(Parser, ParenthesisedArrayAccessHasOneIndex) {
    ASTPtr tree = ParseExpression("(o_textures[i])");
    const auto& access = As<ArrayAccessNode>(tree);
    EXPECT_EQ(access.name.name, "o_textures");
    // ASSERT rather than EXPECT: the next line reads element 0, which is undefined behaviour on an
    // empty vector.
    ASSERT_EQ(access.arrayIndices.size(), 1u);
    EXPECT_EQ(As<ast::VariableNode>(access.arrayIndices[0]).name, "i");
}

TEST(Parser, ComparisonOfThreeIndexAccess) {
    ASTPtr tree = ParseExpression("o_c[c][1][2] == SHADER_COMBINED");
    const auto& equal = As<EqualNode>(tree);
    // Three brackets in a row give one node with three indices, not accesses nested in one
    // another. The comparison is the root, so the brackets bind tighter than ==.
    EXPECT_EQ(As<ArrayAccessNode>(equal.left).arrayIndices.size(), 3u);
    EXPECT_EQ(As<ast::VariableNode>(equal.right).name, "SHADER_COMBINED");
}

TEST(Parser, LoopHeaderIsInOverRange) {
    ASTPtr tree = ParseExpression("(i in 0..o_inputs)");
    const auto& in = As<InNode>(tree);
    EXPECT_EQ(As<ast::VariableNode>(in.left).name, "i");
    const auto& range = As<RangeNode>(in.right);
    // The 0 before the two dots must come out as an integer; a lexer that took "0." as a float
    // would break loop headers.
    EXPECT_EQ(As<IntegerNode>(range.left).value, 0);
    EXPECT_EQ(As<ast::VariableNode>(range.right).name, "o_inputs");
}

TEST(Parser, NotTakesOnePrimary) {
    ASTPtr tree = ParseExpression("!s && !t");
    // ! binds tighter than both && and ==, so "!a == b" groups as (!a) == b and not as !(a == b).
    // A NotNode at the root would make the checks on the outer node fail.
    const auto& both = As<AndNode>(tree);
    EXPECT_EQ(As<ast::VariableNode>(As<NotNode>(both.left).node).name, "s");
    EXPECT_EQ(As<ast::VariableNode>(As<NotNode>(both.right).node).name, "t");
    ASTPtr equal = ParseExpression("!a == b");
    EXPECT_EQ(As<ast::VariableNode>(As<NotNode>(As<EqualNode>(equal).left).node).name, "a");
}

TEST(Parser, AssignmentNamesItsVariable) {
    ASTPtr tree = ParseExpression("f_range = 2");
    const auto& assign = As<AssignNode>(tree);
    EXPECT_EQ(assign.name.name, "f_range");
    EXPECT_EQ(As<IntegerNode>(assign.value).value, 2);
}

TEST(Parser, CallsTakeEmptyTrailingCommaAndMultiLineArguments) {
    // The counts are unsigned to match size(). "f(1,)" has one argument because a trailing comma
    // adds no empty one.
    for (auto [text, count] : {std::pair{"update_floats(2)", 1u}, std::pair{"f()", 0u}, std::pair{"f(1,)", 1u}}) {
        ASTPtr call = ParseExpression(text);
        EXPECT_EQ(As<FunctionCallNode>(call).args.size(), count) << text;
    }
    // Line feeds around arguments count as blanks, also the one before the closing parenthesis.
    ASTPtr multi = ParseExpression("append_formula(\n  o_c[c],\n  1,\n  x\n)");
    EXPECT_EQ(As<FunctionCallNode>(multi).name.name, "append_formula");
    EXPECT_EQ(As<FunctionCallNode>(multi).args.size(), 3u);
}

TEST(Parser, IfExpressionWithElseIfChain) {
    ASTPtr tree = ParseExpression("if a then 1 elseif b then 2 elseif c then 3 else 4");
    const auto& branch = As<ast::IfNode>(tree);
    // Both elseif branches sit side by side in the first if's node instead of nesting in its else,
    // which is why elseBody is the final 4.
    EXPECT_EQ(branch.elseIfs.size(), 2u);
    EXPECT_EQ(As<IntegerNode>(branch.elseBody).value, 4);
    EXPECT_TRUE(std::holds_alternative<ast::IfNode>(ParseExpression("if k then 1 else 2")->node));
}

TEST(Parser, TruthLiteralsAreIntegersAndFloatsParse) {
    ASTPtr yes = ParseExpression("true");
    ASTPtr no = ParseExpression("false");
    ASTPtr number = ParseExpression("2.5");
    ASTPtr quote = ParseExpression("\"vec4\"");
    // true and false have no node kind of their own: they are the integers 1 and 0. A quoted
    // string is kept without its quotation marks.
    EXPECT_EQ(As<IntegerNode>(yes).value, 1);
    EXPECT_EQ(As<IntegerNode>(no).value, 0);
    EXPECT_FLOAT_EQ(As<FloatNode>(number).value, 2.5f);
    EXPECT_EQ(As<QuoteNode>(quote).value, "vec4");
}

TEST(Parser, IgnoresTokensAfterTheFirstExpression) {
    // The parser stops after one complete expression and leaves b unread. Inside parentheses the
    // same text is an error, as the table below has it for "(a b)", because a closing parenthesis
    // must follow there.
    ASTPtr tree = ParseExpression("a b");
    EXPECT_EQ(As<ast::VariableNode>(tree).name, "a");
}

struct ValueCase {
    std::string text;
    std::int32_t value;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValueCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class ParserPrecedence : public ::testing::TestWithParam<ValueCase> {};

// The language's own precedence: * looser than /, / looser than +, + looser than -.
TEST_P(ParserPrecedence, Evaluates) {
    Processor processor;
    processor.populate(
        {{"x", std::int32_t{10}}, {"y", std::int32_t{3}}, {"z", std::int32_t{2}}, {"a", std::int32_t{0}}});
    ContextTypes value = testing::Eval(processor, GetParam().text);
    // The kind is asserted first because std::get throws when the value holds another alternative.
    ASSERT_EQ(value.kind(), ValueKind::Integer) << GetParam().text;
    EXPECT_EQ(std::get<std::int32_t>(value), GetParam().value) << GetParam().text;
}

// "2 * 3 + 4" is 2 * (3 + 4) = 14 and "1 + 2 * 3" is (1 + 2) * 3 = 9. "12 / 2 * 3" is (12 / 2) * 3
// = 18, where the other grouping would give 2. Minus groups from the left: (8 - 2) - 1 = 5. An
// else takes the whole expression after it, so with a at 0 the last but one row gives 2 + 3 = 5.
INSTANTIATE_TEST_SUITE_P(Shardel, ParserPrecedence,
                         ::testing::Values(ValueCase{"2 * 3 + 4", 14}, ValueCase{"1 + 2 * 3", 9},
                                           ValueCase{"8 - 2 - 1", 5}, ValueCase{"x - y + z", 9},
                                           ValueCase{"x + y - z", 11}, ValueCase{"12 / 2 + 1", 4},
                                           ValueCase{"12 / 2 * 3", 18}, ValueCase{"1 + 1 == 2 && 1", 1},
                                           ValueCase{"(2 * 3) + 4", 10}, ValueCase{"if a then 1 else 2 + 3", 5},
                                           ValueCase{"if 1 then if a then 7 else 8 else 9", 8}));

struct ParseError {
    std::string text;
    std::string message;
    SourcePosition position;
};

void PrintTo(const ParseError& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class ParserErrors : public ::testing::TestWithParam<ParseError> {};

TEST_P(ParserErrors, FailWithPosition) {
    const ParseError& c = GetParam();
    // If nothing is thrown, Catch adds a failure and returns an error with the message "none", so
    // the checks below fail as well.
    auto error = testing::Catch<SyntaxError>([&] { ParseExpression(c.text); });
    EXPECT_EQ(error.message(), c.message) << c.text;
    EXPECT_EQ(error.position().line, c.position.line) << c.text;
    EXPECT_EQ(error.position().column, c.position.column) << c.text;
}

// Positions count from 1 and name the token that stopped the parser, or the place just past the
// text: "if k then 1" has 11 characters and fails at column 12. An index takes a sum only in
// parentheses, so "a[i + 1]" fails at the plus. Assignments do not chain, so the second = of "x =
// y = z" is refused. 2147483648 is one more than a signed 32-bit integer holds, and 1 with 60
// zeros is beyond the range of a float.
INSTANTIATE_TEST_SUITE_P(
    Shardel, ParserErrors,
    ::testing::Values(ParseError{"", "Unexpected token", {1, 1}}, ParseError{"(a b)", "Unexpected token", {1, 4}},
                      ParseError{"-1", "Unexpected token", {1, 1}}, ParseError{"a[i + 1]", "Unexpected token", {1, 5}},
                      ParseError{"if k then 1", "Unexpected token", {1, 12}},
                      ParseError{"if k then 1 2", "Unexpected token", {1, 13}},
                      ParseError{"if k 1 else 2", "Unexpected token", {1, 6}},
                      ParseError{"f(1, 2", "Unexpected token", {1, 7}},
                      ParseError{"1 = 2", "Invalid assignment target", {1, 3}},
                      ParseError{"x = y = z", "Invalid assignment target", {1, 7}},
                      ParseError{"a[1] = 2", "Invalid assignment target", {1, 6}},
                      ParseError{"99999999999", "Number out of range", {1, 1}},
                      ParseError{"1 + 2147483648", "Number out of range", {1, 5}},
                      ParseError{"1" + std::string(60, '0') + ".0", "Number out of range", {1, 1}}));

TEST(Parser, IndexInParenthesesParses) {
    ASTPtr tree = ParseExpression("a[(i + 1)]");
    const auto& access = As<ArrayAccessNode>(tree);
    ASSERT_EQ(access.arrayIndices.size(), 1u);
    EXPECT_EQ(As<ast::VariableNode>(As<AddNode>(access.arrayIndices[0]).left).name, "i");
    ASTPtr largest = ParseExpression("2147483647");
    ASSERT_NE(largest, nullptr);
    // The largest 32-bit integer is still accepted, one below the value refused in the error
    // table. A lone literal counts as a tree of height 1.
    EXPECT_EQ(largest->height, 1);
}

TEST(AstPrinter, PrintsKindsWithIndent) {
    std::ostringstream out;
    ASTPtr tree = ParseExpression("(i in 0..n) || !x && a[1]");
    // Each level is indented by one more space. && binds tighter than ||, so AND is a child of OR
    // and stands level with IN.
    print_ast_node(tree.get(), 0, out);
    EXPECT_EQ(out.str(), "OR\n IN\n  Variable: i\n  RANGE\n   Integer: 0\n   Variable: n\n AND\n  NOT\n"
                         "  Array Access: a\n   Integer: 1\n");
}

} // namespace
} // namespace shardel
