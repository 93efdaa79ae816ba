/*
 * Evaluates single expressions against a context with values of every kind and checks the results,
 * their kinds, and the message and column of each failure. EvaluatorTest fills the context from
 * host arrays held in the fixture, and both parameterised suites derive from it, so their tables
 * can use the same variable names. Eval takes the expression text, while two tests hand a tree
 * straight to evaluate(). Tests that assign variables rely on the processor keeping them between
 * calls.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace shardel {
namespace {

using testing::Address;

using testing::Eval;

// A context with host arrays of every element type and values of every kind.
class EvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The only true element, so b2[1][0] and b2[0][1] differ and swapped indices would be
        // noticed.
        bools2[1][0] = true;
        for (int i = 0; i < 16; ++i) {
            // Each element holds its own offset in memory: i = 11 goes to [1][0][3], since 11 / 8
            // = 1, (11 / 4) % 2 = 0 and 11 % 4 = 3. A wrong stride therefore gives a wrong number.
            ints3[i / 8][(i / 4) % 2][i % 4] = i;
        }
        floats1[1] = 0.25f;
        // Arrays are given by address and dimensions, not copied. d5 describes the first two ints
        // of ints3 as a five-dimensional array, to test the limit on indices.
        processor.populate({
            {"n", std::int32_t{5}},
            {"f", 1.5f},
            {"s", std::string("text")},
            {"b1", MTDArray<bool>{Address(bools1), {2}}},
            {"b2", MTDArray<bool>{Address(bools2), {2, 2}}},
            {"i3", MTDArray<int>{Address(ints3), {2, 2, 4}}},
            {"f1", MTDArray<float>{Address(floats1), {2}}},
            {"d5", MTDArray<int>{Address(ints3), {1, 1, 1, 1, 2}}},
            {"v", Void{}},
            {"r", GeneratedRange{0, 2}},
            {"loop", ForContext{"i", GeneratedRange{0, 1}}},
            {"fn", HostFunction{}},
            {"op", Opaque{7}},
        });
    }

    // The host arrays come before the processor, so they are destroyed after it.
    bool bools1[2] = {true, false};
    bool bools2[2][2] = {};
    int ints3[2][2][4] = {};
    float floats1[2] = {};
    Processor processor;
};

// EXPECT_EQ lets the test go on after a wrong kind, so the value is read with get_if and replaced
// by -999, which no test expects.
std::int32_t Int(const ContextTypes& value) {
    EXPECT_EQ(value.kind(), ValueKind::Integer);
    const auto* number = std::get_if<std::int32_t>(&value);
    return number ? *number : -999;
}

struct IntCase {
    std::string text;
    std::int32_t value;
};

// Lets GoogleTest show the expression itself when a case fails.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class EvaluatorInts : public EvaluatorTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(EvaluatorInts, Evaluates) {
    EXPECT_EQ(Int(Eval(processor, GetParam().text)), GetParam().value) << GetParam().text;
}

// Only 1 is true for && and ||, so "2 || 0" is 0, and so is "s && 1" with a string; "!" gives 1
// for 0 and 0 for 2. Division rounds toward zero: -7 / 2 is -3. Sums and products wrap at 32 bits,
// so 65536 * 65536 is 0. Elements of a bool array read as integers. With n = 5, "i3[(n - 4)][(n -
// 5)][(n - 2)]" is i3[1][0][3], which holds 11.
INSTANTIATE_TEST_SUITE_P(Shardel, EvaluatorInts,
                         ::testing::Values(IntCase{"true && 1", 1}, IntCase{"2 || 0", 0}, IntCase{"1 || 0", 1},
                                           IntCase{"!2", 0}, IntCase{"!0", 1}, IntCase{"s && 1", 0},
                                           IntCase{"1.0 == 1.0", 1}, IntCase{"1 == 2", 0}, IntCase{"7 / 2", 3},
                                           IntCase{"(0 - 7) / 2", -3}, IntCase{"2147483647 + 1", -2147483647 - 1},
                                           IntCase{"65536 * 65536", 0}, IntCase{"n", 5}, IntCase{"b1[0]", 1},
                                           IntCase{"b2[1][0]", 1}, IntCase{"b2[0][1]", 0}, IntCase{"i3[1][1][3]", 15},
                                           IntCase{"i3[0][1][2]", 6}, IntCase{"i3[(n - 4)][(n - 5)][(n - 2)]", 11},
                                           IntCase{"if n == 5 then 1 else 2", 1},
                                           IntCase{"if 0 then 1 elseif 1 then 2 else 3", 2},
                                           IntCase{"if 0 then 1 elseif 0 then 2 else 3", 3}));

TEST_F(EvaluatorTest, IfWithNonOneConditionTakesElse) {
    EXPECT_EQ(std::get<std::string>(Eval(processor, "if 2 then \"a\" else \"b\"")), "b");
}

TEST_F(EvaluatorTest, FloatsStringsAndMixedArithmetic) {
    // One float operand is enough to make the whole operation float, whichever side it is on.
    EXPECT_FLOAT_EQ(std::get<float>(Eval(processor, "7 / 2.0")), 3.5f);
    EXPECT_FLOAT_EQ(std::get<float>(Eval(processor, "f + 1")), 2.5f);
    EXPECT_FLOAT_EQ(std::get<float>(Eval(processor, "f1[1] * 4")), 1.0f);
    // Dividing a float by zero gives infinity, while two integers give an error, as the error
    // table below checks.
    EXPECT_TRUE(std::isinf(std::get<float>(Eval(processor, "1.0 / 0"))));
    EXPECT_EQ(std::get<std::string>(Eval(processor, "\"a\" + \"b\" + s")), "abtext");
}

TEST_F(EvaluatorTest, SubArraysAreViews) {
    ContextTypes plane = Eval(processor, "i3[1]");
    ASSERT_EQ(plane.kind(), ValueKind::IntArray);
    const auto& view = std::get<MTDArray<int>>(plane);
    // One index removes the first dimension: {2, 2, 4} becomes {2, 4}.
    EXPECT_EQ(view.dimensions, (std::vector<std::uint64_t>{2, 4}));
    // The view points into the host array, eight ints past its start, so no elements were copied.
    EXPECT_EQ(view.ptr, Address(&ints3[1][0][0]));
    EXPECT_EQ(std::get<MTDArray<int>>(Eval(processor, "i3[1][0]")).dimensions, (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(Eval(processor, "b2").kind(), ValueKind::BoolArray);
}

TEST_F(EvaluatorTest, RangesAndLoopHeaders) {
    ContextTypes range = Eval(processor, "(0 - 1)..2");
    // Bounds are unsigned 64-bit, so -1 becomes the largest value and the start lies above the
    // end. Building such a range is not an error.
    EXPECT_EQ(std::get<GeneratedRange>(range).start, ~std::uint64_t{0});
    EXPECT_EQ(std::get<GeneratedRange>(range).end, 2u);
    ContextTypes header = Eval(processor, "i in 0..2");
    ASSERT_EQ(header.kind(), ValueKind::Loop);
    EXPECT_EQ(std::get<ForContext>(header).name, "i");
    EXPECT_EQ(std::get<GeneratedRange>(std::get<ForContext>(header).iterator).end, 2u);
    ContextTypes overArray = Eval(processor, "x in b2");
    EXPECT_EQ(std::get<MTDArray<bool>>(std::get<ForContext>(overArray).iterator).dimensions.size(), 2u);
    // The loop name is neither read nor required to exist.
    EXPECT_EQ(processor.getTypes().count("x"), 0u);
}

TEST_F(EvaluatorTest, AssignmentStoresAndReplaces) {
    EXPECT_EQ(Eval(processor, "x = 3").kind(), ValueKind::Void);
    EXPECT_EQ(Int(Eval(processor, "x")), 3);
    // An assignment may change the kind of a variable: the array view is replaced by a float.
    EXPECT_EQ(Eval(processor, "b2 = 1.5").kind(), ValueKind::Void);
    EXPECT_EQ(processor.getTypes().at("b2").kind(), ValueKind::Float);
    // Assigning a sub-array stores a view, so y[1][2] reads i3[0][1][2], which is 6.
    Eval(processor, "y = i3[0]");
    EXPECT_EQ(Int(Eval(processor, "y[1][2]")), 6);
}

TEST_F(EvaluatorTest, OperandsAreBothEvaluatedLeftFirst) {
    // The variable ends as 2 only if both assignments run and the right one runs last.
    Eval(processor, "(a = 1) || (a = 2)");
    EXPECT_EQ(Int(Eval(processor, "a")), 2);
}

TEST_F(EvaluatorTest, EmptyTreeIsZero) {
    // A null tree gives the integer 0 and not an error.
    EXPECT_EQ(Int(processor.evaluate(nullptr)), 0);
}

struct ErrorCase {
    std::string text;
    std::string message;
    std::uint32_t column; // on line 1 of the expression
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

class EvaluatorErrors : public EvaluatorTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(EvaluatorErrors, FailWithMessageAndPosition) {
    const ErrorCase& c = GetParam();
    std::string message;
    SourcePosition position;
    try {
        Eval(processor, c.text);
        // Records the failure without leaving the test; the comparisons below then fail against
        // the empty message too.
        ADD_FAILURE() << "no error for " << c.text;
    } catch (const SyntaxError& error) {
        message = error.message();
        position = error.position();
    } catch (const RuntimeError& error) {
        message = error.message();
        position = error.position();
    }
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(position.line, 1u) << c.text;
    EXPECT_EQ(position.column, c.column) << c.text;
}

// Binary errors point at the operator: in the quotient case "/" is at column 22, and -2147483648 /
// -1 would be 2147483648, one more than an integer holds. A bad element index is reported at the
// index, as in "b1[2]" at column 4. A bad index that would give a sub-array, as in "i3[2]", or one
// index too many, as in "b1[0][0]", is reported at the array name. An index that is itself an
// operation is placed at its operator, so "b1[(0 - 1)]" gives column 7.
INSTANTIATE_TEST_SUITE_P(
    Shardel, EvaluatorErrors,
    ::testing::Values(
        ErrorCase{"1 + nope", "Unknown variable nope", 5}, ErrorCase{"nope[0]", "Unknown variable nope", 1},
        ErrorCase{"v", "Unsupported type", 1}, ErrorCase{"r", "Unsupported type", 1},
        ErrorCase{"loop", "Unsupported type", 1}, ErrorCase{"fn", "Unsupported type", 1},
        ErrorCase{"op", "Unsupported type", 1}, ErrorCase{"n[0]", "Invalid array access", 1},
        ErrorCase{"n(1)", "Unsupported function call n", 1},
        ErrorCase{"missing()", "Unsupported function call missing", 1},
        ErrorCase{"x = \"s\"", "Invalid assign operation", 3}, ErrorCase{"x = 1..2", "Invalid assign operation", 3},
        ErrorCase{"x = (i in 0..2)", "Invalid assign operation", 3},
        ErrorCase{"1 == 1.0", "Invalid EQUAL operation", 3}, ErrorCase{"s == s", "Invalid EQUAL operation", 3},
        ErrorCase{"\"a\" + 1", "Invalid ADD operation", 5}, ErrorCase{"s - s", "Invalid SUB operation", 3},
        ErrorCase{"s * 2", "Invalid MUL operation", 3}, ErrorCase{"s / 2", "Invalid DIV operation", 3},
        ErrorCase{"b1 + 1", "Invalid ADD operation", 4},
        ErrorCase{"1 / 0", "Invalid DIV operation, division by zero", 3},
        ErrorCase{"(0 - 2147483647 - 1) / (0 - 1)", "Invalid DIV operation, the quotient does not fit an integer", 22},
        ErrorCase{"1.0 && 1", "Invalid AND operation, float are not supported", 5},
        ErrorCase{"1 || f", "Invalid OR operation, float are not supported", 3},
        ErrorCase{"i in 5", "Invalid IN operation", 3}, ErrorCase{"1 in 0..2", "The left side of in must be a name", 3},
        ErrorCase{"1..2.0", "Invalid range", 2}, ErrorCase{"!1.0", "Invalid NOT operation", 1},
        ErrorCase{"!s", "Invalid NOT operation", 1},
        ErrorCase{"d5[0][0][0][0][0][0]", "We dont support array indexes bigger than 3", 1},
        ErrorCase{"i3[0][0][0][0][0]", "We dont support array indexes bigger than 3", 1},
        ErrorCase{"b1[2]", "Index out of bounds", 4}, ErrorCase{"b1[(0 - 1)]", "Index out of bounds", 7},
        ErrorCase{"b1[0][0]", "Index out of bounds", 1}, ErrorCase{"i3[2]", "Index out of bounds", 1},
        ErrorCase{"i3[1][1][4]", "Index out of bounds", 10}, ErrorCase{"b1[1.0]", "Array index must be an integer", 4},
        ErrorCase{"i3[s]", "Array index must be an integer", 4}));

// Five indices on five dimensions would reach an element, and this refusal names 4 as the limit.
// In the table above, d5 with six indices and i3 with five have more indices than dimensions, and
// there the message names 3.
TEST(Evaluator, ElementAccessBeyondFourIndicesIsRefused) {
    int data[1] = {0};
    Processor processor;
    processor.populate({{"a", MTDArray<int>{reinterpret_cast<std::uintptr_t>(data), {1, 1, 1, 1, 1}}}});
    auto error = testing::Catch<SyntaxError>([&] { Eval(processor, "a[0][0][0][0][0]"); });
    EXPECT_EQ(error.message(), "We dont support array indexes bigger than 4");
}

TEST(Evaluator, ContextKeepsAssignmentsMadeBeforeAnError) {
    Processor processor;
    // The left operand is evaluated first, so x is already stored when nope fails. Nothing is
    // rolled back.
    EXPECT_THROW(Eval(processor, "(x = 1) + nope"), SyntaxError);
    EXPECT_EQ(std::get<std::int32_t>(processor.getTypes().at("x")), 1);
}

TEST(Evaluator, HandMadeDeepTreeIsRefusedNotOverflowed) {
    // Deeper than any parsed tree can be; the evaluator bounds its own recursion too.
    ast::ASTPtr tree = std::make_unique<ast::ASTNode>(ast::ASTNode{ast::IntegerNode{0}});
    for (int i = 0; i < kMaxEvaluationDepth + 10; ++i) {
        // Each step moves the tree built so far into a new NotNode, so the nesting grows by one
        // level each time.
        tree = std::make_unique<ast::ASTNode>(ast::ASTNode{ast::NotNode{std::move(tree)}});
    }
    Processor processor;
    // Calls evaluate() directly, because the parser could not produce this tree from text.
    auto error = testing::Catch<SyntaxError>([&] { processor.evaluate(tree); });
    EXPECT_EQ(error.message(), "Expression nested too deeply");
}

} // namespace
} // namespace shardel
