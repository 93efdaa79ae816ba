/*
 * Feeds the processor templates that are built to exhaust the stack, the running time or the
 * memory, and checks that it stops with its own errors. Nesting and unterminated constructs have
 * to give a SyntaxError, while long loops and large output give a RuntimeError during the run.
 * Companion tests show that input within the limits still expands, so a limit set too low is
 * noticed as well. A final test runs thousands of random templates and accepts either outcome.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace shardel {
namespace {

std::string Repeat(const std::string& part, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += part;
    }
    return out;
}

struct DeepCase {
    // Stands for the case in failure output, because the body can be hundreds of thousands of
    // characters long.
    std::string name;
    std::string body;
    std::string message;
};

void PrintTo(const DeepCase& c, std::ostream* os) {
    *os << testing::Printable(c.name);
}

class HostileTemplates : public ::testing::TestWithParam<DeepCase> {};

// A template from a user archive must not be able to exhaust the stack.
TEST_P(HostileTemplates, AreRefusedWithAClearError) {
    Processor processor;
    // With a = 0 an @if(a) would skip its body, yet the nested blocks must still be refused for
    // their depth.
    processor.populate({{"a", std::int32_t{0}}});
    auto error = testing::Catch<SyntaxError>([&] { testing::Expand(processor, GetParam().body); });
    EXPECT_EQ(error.message(), GetParam().message);
    EXPECT_GE(error.position().line, 2u);
    EXPECT_GE(error.position().column, 1u);
}

// Depth is not a matter of brackets alone: the chains of "+", "!" and else branches count as
// nesting too. The name f is not registered here, so its case also shows that depth is reported
// before an unknown function.
INSTANTIATE_TEST_SUITE_P(
    Shardel, HostileTemplates,
    ::testing::Values(
        DeepCase{"Parentheses", "@{" + Repeat("(", 100000) + "1" + Repeat(")", 100000) + "}\n",
                 "Expression nested too deeply"},
        DeepCase{"OperatorChain", "@{1" + Repeat(" + 1", 100000) + "}\n", "Expression nested too deeply"},
        DeepCase{"NotChain", "@{" + Repeat("!", 100000) + "0}\n", "Expression nested too deeply"},
        DeepCase{"Indices", "@{" + Repeat("a[", 10000) + "0" + Repeat("]", 10000) + "}\n",
                 "Expression nested too deeply"},
        DeepCase{"Calls", "@{" + Repeat("f(", 10000) + Repeat(")", 10000) + "}\n", "Expression nested too deeply"},
        DeepCase{"IfExpressions", "@{" + Repeat("if a then 1 else ", 10000) + "0}\n", "Expression nested too deeply"},
        DeepCase{"Blocks", Repeat("@if(a)\n", 100000) + Repeat("@end\n", 100000), "Blocks nested too deeply"},
        DeepCase{"Loops", Repeat("@for(i in 0..1)", 1000), "Blocks nested too deeply"},
        DeepCase{"UnterminatedBlock", "@if(a)\n@for(i in 0..2)\n", "Unterminated block"},
        DeepCase{"UnterminatedString", "@{\"never closed}\n", "Unterminated string"},
        DeepCase{"UnterminatedAccolade", "@{" + Repeat("{", 1000) + "\n", "Unterminated accolade"}));

TEST(HostileTemplates, NestingUpToTheLimitsWorks) {
    Processor processor;
    // With a = 1 each @if is taken, so the innermost line is printed; the @if and @end lines
    // themselves leave no text behind.
    processor.populate({{"a", std::int32_t{1}}});
    // Uses the limit itself, so exactly kMaxBlockDepth nested blocks must still work and the test
    // follows a change of the constant.
    const int blocks = kMaxBlockDepth;
    EXPECT_EQ(testing::Expand(processor, Repeat("@if(a)\n", blocks) + "deep\n" + Repeat("@end\n", blocks)), "deep\n");
    // Forty levels pass here and 10000 are refused above; the exact expression limit between them
    // is not pinned by these tests.
    EXPECT_EQ(testing::Expand(processor, "@{" + Repeat("(", 40) + "7" + Repeat(")", 40) + "}\n"), "7\n");
    EXPECT_EQ(testing::Expand(processor, "@{1" + Repeat(" + 1", 40) + "}\n"), "41\n");
}

struct RunawayCase {
    std::string name;
    std::string body;
    std::string message;
};

void PrintTo(const RunawayCase& c, std::ostream* os) {
    *os << c.name;
}

class RunawayTemplates : public ::testing::TestWithParam<RunawayCase> {};

// A small template must not be able to run for minutes or fill the memory with text.
TEST_P(RunawayTemplates, StopWithAClearError) {
    Processor processor;
    processor.populate({{"a", std::int32_t{0}}});
    auto error = testing::Catch<RuntimeError>([&] { testing::Expand(processor, GetParam().body); });
    EXPECT_STREQ(error.message(), GetParam().message.c_str());
    EXPECT_GE(error.position().line, 2u);
}

// HugeOutput stays below the 65535 range that LoopsUpToTheBoundWork accepts, so the output limit
// has to stop it: 60000 passes of 401 characters make about 24 million.
INSTANTIATE_TEST_SUITE_P(
    Shardel, RunawayTemplates,
    ::testing::Values(
        RunawayCase{"LongLoop", "@for(i in 0..10000000)\n@end\n", "Too many loop passes"},
        RunawayCase{"NestedLoops", "@for(i in 0..100000)\n@for(j in 0..100000)\n@end\n@end\n", "Too many loop passes"},
        RunawayCase{"HugeOutput", "@for(i in 0..60000)\n" + Repeat("x", 400) + "\n@end\n", "Output too large"}));

TEST(RunawayTemplates, LoopsUpToTheBoundWork) {
    Processor processor;
    processor.populate({{"a", std::int32_t{0}}});
    EXPECT_EQ(testing::Expand(processor, "@for(i in 0..65535)\n@end\nok\n"), "ok\n");
    // The bound is per run: a second run starts counting again.
    EXPECT_EQ(testing::Expand(processor, "@for(i in 0..65535)\n@end\nagain\n"), "again\n");
}

// Random templates built from the language's own characters either expand or fail with the language's errors;
// under the sanitizer build this also checks that none of them reads or writes out of bounds.
TEST(HostileTemplates, RandomTemplatesNeverCrash) {
    static const char* const sPieces[] = {
        "@", "@if", "@else", "@elseif", "@end", "@for", "@include", "@{",  "{", "}",       "(",  ")",
        "[", "]",   "\n",    " ",       "\"",   "a",    "b",        "arr", "f", "i",       "in", "0",
        "1", "2",   "..",    "=",       "==",   "!",    "&&",       "||",  "+", "-",       "*",  "/",
        ",", "if",  "then",  "else",    "1.5",  "x",    "\r",       ";",   "#", "@shardel"};
    constexpr int kPieces = sizeof(sPieces) / sizeof(sPieces[0]);
    int data[2][2] = {{1, 0}, {0, 1}};
    // The fixed seed and plain modulo give the same templates on each platform, as the output of
    // mt19937 is set by the standard while that of the library's distributions is not. Adding a
    // piece changes the whole sequence.
    std::mt19937 random(20240611u);
    int expanded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string body;
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) {
            body += sPieces[random() % kPieces];
        }
        // A new processor for each round keeps variables assigned by one template from affecting
        // the next, so a failing round can be studied alone.
        Processor processor;
        processor.populate(
            {{"a", std::int32_t{1}},
             {"b", 2.5f},
             {"arr", MTDArray<int>{reinterpret_cast<std::uintptr_t>(data), {2, 2}}},
             {"f", HostFunction([](Processor&, std::span<const ContextTypes> args) -> ContextTypes { return args[0]; },
                                {ValueKind::Any})}});
        // Text loaded for a path includes that same path again, so the loader never ends the chain
        // and the processor has to. An empty path counts as not found.
        processor.bind_include_loader([](const std::string& path) -> std::optional<std::string> {
            if (path.empty()) {
                return std::nullopt;
            }
            return "@shardel(type=x)\n" + path + "@include(\"" + path + "\")\n";
        });
        // Just the two error types of the language are swallowed; another exception escapes and
        // fails the test.
        try {
            testing::Expand(processor, body);
            ++expanded;
        } catch (const SyntaxError&) {
        } catch (const RuntimeError&) {
        }
    }
    // Guards against a run where nearly everything is refused. About 50 of the 3000 rounds draw
    // length 0, so passing 100 takes templates with content too.
    EXPECT_GT(expanded, 100);
}

} // namespace
} // namespace shardel
