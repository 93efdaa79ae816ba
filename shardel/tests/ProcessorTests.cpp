/*
 * Checks what a template body expands to and which state a Processor carries from one run to the
 * next. Most tests go through Expand, which puts a one-line header before the body, so an error's
 * line is one higher than its line in the body. The context set by populate outlives a run:
 * assignments made by the template stay in it, while a loop variable is erased when its loop ends.
 * The tests of repeated runs call load once and process twice.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace shardel {
namespace {

using testing::Address;

using testing::Expand;

struct OutputCase {
    std::string body;
    std::string output;
};

void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << testing::Printable(c.body);
}

class ProcessorOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ProcessorOutput, Expands) {
    // The items cover the values a condition can meet. An @if holds for the integer 1, but not for
    // the integer 2 or the float 1.0, so the rows with two and fone take their else branch.
    ContextItems items{{"two", std::int32_t{2}}, {"one", std::int32_t{1}},    {"zero", std::int32_t{0}},
                       {"fone", 1.0f},           {"minus", std::int32_t{-1}}, {"name", std::string("uTex")},
                       {"big", 123456789.0f}};
    // Expand builds a new Processor for each row, so the x assigned in the first row is not seen
    // by the others.
    EXPECT_EQ(Expand(items, GetParam().body), GetParam().output) << GetParam().body;
}

// An assignment in @{} prints nothing. Floats print with six significant digits: 123456789 becomes
// 1.23457e+08. A range leaves out its end, so 0..2 gives 0 and 1, while 2..2, 3..1 and a range
// starting at -1 give no rounds at all. Lines lose the blanks at both ends and empty lines are
// dropped; the bar in some rows keeps the line from vanishing, so that an empty result can be
// seen.
INSTANTIATE_TEST_SUITE_P(
    Shardel, ProcessorOutput,
    ::testing::Values(
        OutputCase{"@{0.5} @{fone} @{7} @{x = 3}|\n", "0.5 1 7 |\n"},
        OutputCase{"@{big} @{1.0 / 3}\n", "1.23457e+08 0.333333\n"}, OutputCase{"@{name + \"0\"}\n", "uTex0\n"},
        OutputCase{"@if(two) a\n@else b\n", "b\n"}, OutputCase{"@if(fone) a\n@else b\n", "b\n"},
        OutputCase{"@if(one) a\n@elseif(one) b\n@else c\n", "a\n"},
        OutputCase{"@if(zero) a\n@elseif(one) b\n@else c\n", "b\n"},
        OutputCase{"@if(zero) a\n@elseif(zero) b\n@else c\n", "c\n"}, OutputCase{"@if(zero) a\n@elseif(zero) b\n", ""},
        // Only the first else-if whose condition holds runs.
        OutputCase{"@if(zero) a\n@elseif(one) b\n@elseif(one) c\n@else d\n", "b\n"},
        OutputCase{"int a; @if(zero) int b;\nnext\n", "int a;\nnext\n"},
        OutputCase{"int a; @if(one) int b;\nnext\n", "int a;  int b;\nnext\n"},
        OutputCase{"@for(i in 0..2)v@{i}@end\n", "v0v1\n"}, OutputCase{"@for(i in 2..2)v@{i}@end|\n", "|\n"},
        OutputCase{"@for(i in 3..1)v@{i}@end|\n", "|\n"}, OutputCase{"@for(i in minus..2)v@{i}@end|\n", "|\n"},
        OutputCase{"@for(i in 0..two)\n@for(j in 0..2)@{i}@{j} @end\n@end\n", "00 01\n10 11\n"},
        OutputCase{"a\n  \n\n b \n", "a\nb\n"}, OutputCase{"", ""}, OutputCase{"  \n\t\n", ""},
        // Carriage returns are white space at line ends.
        OutputCase{"@if(one) a\r\n@else b\r\n  c  \r\n", "a\nc\n"}, OutputCase{"@if(one)\r\nx\r\n@end\r\n", "x\n"}));

TEST(Processor, LoopVariableIsErasedAfterTheLoop) {
    Processor processor;
    processor.populate({{"i", std::int32_t{9}}});
    // The loop overwrites the 9 given by populate and does not bring it back afterwards.
    EXPECT_EQ(Expand(processor, "@for(i in 0..2)@{i}@end\n"), "01\n");
    EXPECT_EQ(processor.getTypes().count("i"), 0u);
    processor.populate({{"i", std::int32_t{9}}});
    // Even a loop with no rounds erases the variable, so a template cannot count on the outer
    // value after any loop over that name.
    EXPECT_EQ(Expand(processor, "@for(i in 3..1)@{i}@end\n"), "");
    EXPECT_EQ(processor.getTypes().count("i"), 0u);
}

TEST(Processor, InnerLoopOverSameNameLeavesItMissing) {
    Processor processor;
    auto error = testing::Catch<SyntaxError>(
        [&] { Expand(processor, "@for(i in 0..2)\n@for(i in 0..1)@{i}@end\n@{i}\n@end\n"); });
    EXPECT_EQ(error.message(), "Unknown variable i");
    EXPECT_EQ(error.position().line, 4u);
    EXPECT_EQ(error.position().column, 3u);
}

TEST(Processor, ArrayLoopsWalkTheFlatStorage) {
    // MTDArray is given only the address of these arrays, so they must live until the last Expand
    // has returned.
    int ints[2][3] = {{4, 5, 6}, {7, 8, 9}};
    bool bools[3] = {true, false, true};
    float floats[2] = {0.5f, 2.0f};
    ContextItems items{{"grid", MTDArray<int>{Address(ints), {2, 3}}},
                       {"bools", MTDArray<bool>{Address(bools), {3}}},
                       {"floats", MTDArray<float>{Address(floats), {2}}},
                       {"none", MTDArray<int>{Address(ints), {}}}};
    // The number of rounds comes from the first dimension, here 2, but each round moves on by one
    // element. The loop therefore gives 4 and 5, not two rows.
    EXPECT_EQ(Expand(items, "@for(v in grid)@{v} @end\n"), "4 5\n");
    EXPECT_EQ(Expand(items, "@for(v in bools)@{v}@end\n"), "101\n");
    EXPECT_EQ(Expand(items, "@for(v in floats)@{v * 2} @end\n"), "1 4\n");
    // Indexing first leaves a row of three elements, so the loop walks 7, 8 and 9. An array
    // without dimensions, as in the next check, gives no rounds.
    EXPECT_EQ(Expand(items, "@for(v in grid[1])@{v}@end\n"), "789\n");
    EXPECT_EQ(Expand(items, "@for(v in none)@{v}@end|\n"), "|\n");
}

TEST(Processor, SecondProcessDoesNotRepeatTheFirstOutput) {
    Processor processor;
    processor.populate({{"n", std::int32_t{1}}});
    // The last line prints nothing but raises n, and the context keeps it, so the second run of
    // the same text sees 2.
    processor.load("@shardel(type=x)\nline @{n}\n@{n = n + 1}\n");
    EXPECT_EQ(processor.process(), "line 1\n");
    EXPECT_EQ(processor.process(), "line 2\n");
}

TEST(Processor, FailedProcessLeavesNothingForTheNext) {
    Processor processor;
    processor.populate({{"ok", std::int32_t{0}}});
    processor.load("@shardel(type=x)\nstart\n@if(ok) fine\n@else @{missing}\n");
    // The run fails after "start" has already been expanded. The next run must not begin with that
    // leftover text.
    EXPECT_THROW(processor.process(), SyntaxError);
    processor.populate({{"ok", std::int32_t{1}}});
    // With ok at 1 the else branch is skipped, and the unknown name in it is never evaluated.
    EXPECT_EQ(processor.process(), "start\nfine\n");
}

TEST(Processor, PopulateRefusesReservedKeysAndKeepsTheContext) {
    Processor processor;
    processor.populate({{"kept", std::int32_t{1}}});
    const char* reserved[][2] = {{"@if", "Reserved keyword if"},         {"@else", "Reserved keyword else"},
                                 {"@elseif", "Reserved keyword elseif"}, {"@for", "Reserved keyword for"},
                                 {"@end", "Reserved keyword end"},       {"@shardel", "Reserved keyword shardel"}};
    for (const auto& entry : reserved) {
        const char* key = entry[0];
        // populate must refuse the key before it changes the context, which is why "kept" is still
        // there after each failure.
        auto error = testing::Catch<SyntaxError>([&] { processor.populate({{key, std::int32_t{0}}}); });
        EXPECT_EQ(error.message(), entry[1]);
        EXPECT_EQ(processor.getTypes().count("kept"), 1u);
    }
    // Only the names with the @ are reserved. The size of 2 also shows that populate replaces the
    // context rather than adding to it, since "kept" is gone.
    processor.populate({{"for", std::int32_t{1}}, {"if", std::int32_t{2}}});
    EXPECT_EQ(processor.getTypes().size(), 2u);
    processor.populate(processor.getTypes());
    EXPECT_EQ(processor.getTypes().size(), 2u);
}

struct WriteError {
    std::string body;
    std::string message;
};

void PrintTo(const WriteError& c, std::ostream* os) {
    *os << testing::Printable(c.body);
}

class ProcessorWriteErrors : public ::testing::TestWithParam<WriteError> {};

TEST_P(ProcessorWriteErrors, Fail) {
    int data[2] = {};
    ContextItems items{{"arr", MTDArray<int>{Address(data), {2}}}, {"n", std::int32_t{2}}};
    auto error = testing::Catch<SyntaxError>([&] { Expand(items, GetParam().body); });
    EXPECT_EQ(error.message(), GetParam().message);
    EXPECT_EQ(error.position().line, 3u);
}

// Arrays, ranges and loop headers have no text form, so @{} refuses them. A loop header needs an
// in expression: neither a plain value nor a bare range will do.
INSTANTIATE_TEST_SUITE_P(Shardel, ProcessorWriteErrors,
                         ::testing::Values(WriteError{"a\nb @{arr}\n", "Unsupported type"},
                                           WriteError{"a\nb @{0..2}\n", "Unsupported type"},
                                           WriteError{"a\nb @{i in 0..2}\n", "Unsupported type"},
                                           WriteError{"a\n@for(n)\n@end\n", "Invalid loop header"},
                                           WriteError{"a\n@for(0..2)\n@end\n", "Invalid loop header"}));

} // namespace
} // namespace shardel
