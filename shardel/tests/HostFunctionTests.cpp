/*
 * Exercises calls from template expressions into C++ functions registered through
 * Processor::populate. The fixture registers small callbacks, an integer and a view of a local
 * table; the tests evaluate expression text and then inspect the result or the global sCalls
 * record. Refusals follow an order: a wrong name or argument count is reported before any argument
 * is evaluated, and wrong kinds before the host function runs.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace shardel {
namespace {

using testing::Eval;

// Host functions are plain functions; the tests observe them through this record.
struct Calls {
    // Raised by UpdateFloats alone; the other callbacks leave it at zero.
    int count = 0;
    // Running sum of the integers passed to UpdateFloats, not a number of floats.
    int floats = 0;
    // Kept for comparing identity. It points into a fixture that dies with its test, so it must
    // not be dereferenced later.
    Processor* processor = nullptr;
    // Arguments of Record in the order of its calls, which makes evaluation order visible.
    std::vector<std::int32_t> seen;
};
Calls sCalls;

// Reads args[0] without a size check and relies on the signature given in SetUp, one Integer, to
// have refused other calls beforehand.
ContextTypes UpdateFloats(Processor& processor, std::span<const ContextTypes> args) {
    ++sCalls.count;
    sCalls.processor = &processor;
    sCalls.floats += std::get<std::int32_t>(args[0]);
    return Void{};
}

ContextTypes Concat(Processor&, std::span<const ContextTypes> args) {
    return std::get<std::string>(args[0]) + std::get<std::string>(args[1]);
}

ContextTypes Record(Processor&, std::span<const ContextTypes> args) {
    sCalls.seen.push_back(std::get<std::int32_t>(args[0]));
    return args[0];
}

// Takes as many integers as it is given; the limit on their number comes from HostFunction, not
// from here.
ContextTypes Sum(Processor&, std::span<const ContextTypes> args) {
    std::int32_t total = 0;
    for (const ContextTypes& arg : args) {
        total += std::get<std::int32_t>(arg);
    }
    return total;
}

// Returns the raw index of the variant alternative, so reordering the alternatives changes the
// numbers expected in AnyParameterTakesEveryKind.
ContextTypes KindOf(Processor&, std::span<const ContextTypes> args) {
    return std::int32_t(args[0].index());
}

// Reads a cycle table the way a combiner formula generator does.
ContextTypes Corner(Processor&, std::span<const ContextTypes> args) {
    const auto& table = std::get<MTDArray<int>>(args[0]);
    return table.at(1, 3) + (std::get<std::int32_t>(args[1]) == 1 ? 100 : 0);
}

ContextTypes Throws(Processor&, std::span<const ContextTypes>) {
    throw std::logic_error("host failed");
}

// Twenty parameter kinds is the longest signature the constructor takes; one more must throw
// std::invalid_argument, as TwentyArgumentsAreTheLimit checks.
HostFunction Twenty() {
    using K = ValueKind;
    const K i = K::Integer;
    return HostFunction(Sum, {i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i});
}

class HostFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest builds a new fixture for each test, but this record is global and would carry
        // counts over from the test before.
        sCalls = {};
        for (int i = 0; i < 16; ++i) {
            // Fills the table in memory order, so a cell holds its own flat offset: i = 13 goes to
            // [1][1][1], and 8 + 4 + 1 = 13.
            table[i / 8][(i / 4) % 2][i % 4] = i;
        }
        processor.populate({
            {"update_floats", HostFunction(UpdateFloats, {ValueKind::Integer})},
            {"concat", HostFunction(Concat, {ValueKind::String, ValueKind::String})},
            {"rec", HostFunction(Record, {ValueKind::Integer})},
            {"sum20", Twenty()},
            {"kind", HostFunction(KindOf, {ValueKind::Any})},
            {"corner", HostFunction(Corner, {ValueKind::IntArray, ValueKind::Integer})},
            {"boom", HostFunction(Throws, {})},
            {"o_c", MTDArray<int>{reinterpret_cast<std::uintptr_t>(table), {2, 2, 4}}},
            {"n", std::int32_t{3}},
        });
    }

    // The value o_c stores just the address of this array, so the array must outlive its use;
    // being declared before processor, it is also destroyed after it.
    int table[2][2][4] = {};
    Processor processor;
};

TEST_F(HostFunctions, ReceiveProcessorAndTypedArguments) {
    EXPECT_EQ(Eval(processor, "update_floats(2)").kind(), ValueKind::Void);
    EXPECT_EQ(Eval(processor, "update_floats(n + 1)").kind(), ValueKind::Void);
    EXPECT_EQ(sCalls.count, 2);
    EXPECT_EQ(sCalls.floats, 6);
    EXPECT_EQ(sCalls.processor, &processor);
    EXPECT_EQ(std::get<std::string>(Eval(processor, "concat(\"vec\", \"4\")")), "vec4");
}

// Corner reads at(1, 3) of the view it gets. For o_c[1] that is table[1][1][3] = 15, plus 100 for
// the flag, giving 115; for o_c[0] it is table[0][1][3] = 7.
TEST_F(HostFunctions, SubArrayArgumentIsAView) {
    EXPECT_EQ(std::get<std::int32_t>(Eval(processor, "corner(o_c[1], 1)")), 115);
    EXPECT_EQ(std::get<std::int32_t>(Eval(processor, "corner(o_c[0], 0)")), 7);
}

TEST_F(HostFunctions, ArgumentsRunLeftToRight) {
    Eval(processor, "sum20(rec(1), rec(2), rec(3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)");
    EXPECT_EQ(sCalls.seen, (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(HostFunctions, TwentyArgumentsAreTheLimit) {
    std::string args = "1";
    for (int i = 2; i <= 20; ++i) {
        args += ", " + std::to_string(i);
    }
    // The numbers 1 to 20 add up to 20 * 21 / 2 = 210, so a dropped or repeated argument would
    // show.
    EXPECT_EQ(std::get<std::int32_t>(Eval(processor, "sum20(" + args + ")")), 210);
    // The extra argument is a call to rec, so an early evaluation would leave a trace in
    // sCalls.seen.
    auto error = testing::Catch<SyntaxError>([&] { Eval(processor, "sum20(" + args + ", rec(21))"); });
    EXPECT_EQ(error.message(), "Too many arguments to sum20: at most 20");
    EXPECT_TRUE(sCalls.seen.empty()) << "arguments ran although the call was refused";
    using K = ValueKind;
    const K i = K::Integer;
    EXPECT_THROW(HostFunction(Sum, {i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i}),
                 std::invalid_argument);
}

TEST_F(HostFunctions, AnyParameterTakesEveryKind) {
    EXPECT_EQ(std::get<std::int32_t>(Eval(processor, "kind(1.5)")), 2);
    EXPECT_EQ(std::get<std::int32_t>(Eval(processor, "kind(o_c)")), 4);
    // An assignment is accepted as an argument and arrives as alternative 0, not as the integer 1
    // it assigned.
    EXPECT_EQ(std::get<std::int32_t>(Eval(processor, "kind(x = 1)")), 0);
}

struct CallError {
    std::string text;
    std::string message;
    std::uint32_t column;
};

void PrintTo(const CallError& c, std::ostream* os) {
    *os << testing::Printable(c.text);
}

// WithParamInterface adds the parameter without a second ::testing::Test base, so the callbacks
// and SetUp of HostFunctions are reused.
class HostFunctionErrors : public HostFunctions, public ::testing::WithParamInterface<CallError> {};

TEST_P(HostFunctionErrors, AreCheckedBeforeTheHostRuns) {
    const CallError& c = GetParam();
    auto error = testing::Catch<SyntaxError>([&] { Eval(processor, c.text); });
    EXPECT_EQ(error.message(), c.message) << c.text;
    EXPECT_EQ(error.position().column, c.column) << c.text;
    EXPECT_EQ(sCalls.count, 0);
}

// The column is that of the function name, not of the faulty argument: "1 + update_floats" reports
// 5, and a bad second argument of concat still reports 1.
INSTANTIATE_TEST_SUITE_P(
    Shardel, HostFunctionErrors,
    ::testing::Values(
        CallError{"update_floats()", "Wrong number of arguments to update_floats: expected 1, got 0", 1},
        CallError{"update_floats(1, 2)", "Wrong number of arguments to update_floats: expected 1, got 2", 1},
        CallError{"update_floats(1.5)", "Argument 1 of update_floats must be an integer, not a float", 1},
        CallError{"1 + update_floats(\"x\")", "Argument 1 of update_floats must be an integer, not a string", 5},
        CallError{"concat(\"a\", 1)", "Argument 2 of concat must be a string, not an integer", 1},
        CallError{"corner(1, 1)", "Argument 1 of corner must be an int array, not an integer", 1},
        CallError{"n(1)", "Unsupported function call n", 1}));

TEST_F(HostFunctions, NameAndCountAreCheckedBeforeArgumentsRun) {
    EXPECT_THROW(Eval(processor, "n(x = 1)"), SyntaxError);
    EXPECT_THROW(Eval(processor, "concat((x = 1))"), SyntaxError);
    // The assignments above would have created x if the arguments had been evaluated before the
    // refusal.
    EXPECT_EQ(processor.getTypes().count("x"), 0u);
}

// o_c[1][1] has one dimension left while Corner passes two indices, so at() refuses the read. The
// kind check cannot catch this, as the argument is still an int array. The error carries the
// column of the call, 5.
TEST_F(HostFunctions, WronglyShapedViewCannotMakeTheHostReadOutside) {
    auto error = testing::Catch<RuntimeError>([&] { Eval(processor, "1 + corner(o_c[1][1], 1)"); });
    EXPECT_STREQ(error.message(), "Index out of bounds");
    EXPECT_EQ(error.position().column, 5u);
}

TEST_F(HostFunctions, HostExceptionsPassThroughUnchanged) {
    EXPECT_THROW(Eval(processor, "boom()"), std::logic_error);
}

TEST_F(HostFunctions, EmptyCallbackIsRefused) {
    // A default-constructed HostFunction holds no callback; the call must end in a SyntaxError.
    processor.populate({{"nothing", HostFunction{}}});
    EXPECT_THROW(Eval(processor, "nothing()"), SyntaxError);
}

TEST_F(HostFunctions, VoidResultPrintsNothingInATemplate) {
    EXPECT_EQ(testing::Expand(processor, "a@{update_floats(4)}b\n"), "ab\n");
    EXPECT_EQ(sCalls.floats, 4);
}

} // namespace
} // namespace shardel
