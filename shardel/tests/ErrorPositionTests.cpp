/*
 * Checks that an error raised while a template is parsed or evaluated reports the right message,
 * line, column and file. Each PositionCase is expanded by the parameterised test, which catches
 * either error type and compares all four parts. Included files come from the in-memory table
 * through LoadErrorFile, so no disk access is involved. The last test checks how what() joins the
 * same parts into one text.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace shardel {
namespace {

// Every error a template can cause names its line and column in the template file (the header is line 1) and,
// inside an included file, that file's path.
struct PositionCase {
    std::string body;
    std::string message;
    std::uint32_t line;
    // Counted from 1.
    std::uint32_t column;
    // Path of the included file, empty when the error lies in the main template.
    std::string source;
};

// GoogleTest finds this overload by its name and argument type, and uses it to show the body when
// a case fails.
void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << testing::Printable(c.body);
}

std::map<std::string, std::string> sErrorFiles = {
    {"inc", "@shardel(type=x)\n\nok\n  @{nope}\n"},
    {"three", "@shardel(type=x)\none\ntwo\nthree\n"},
    {"open", "@shardel(type=x)\n@if(1)\n"},
    {"nested", "@shardel(type=x)\nn\n@include(\"inc\")\n"},
};

// An unknown path gives nullopt, which the "missing" case needs to make the include fail.
std::optional<std::string> LoadErrorFile(const std::string& path) {
    auto found = sErrorFiles.find(path);
    return found == sErrorFiles.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The cases call it only with a wrong count or kind, so they stop at the argument check and this
// body is not reached.
ContextTypes TwoInts(Processor&, std::span<const ContextTypes>) {
    return Void{};
}

class ErrorPositions : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ErrorPositions, NameLineAndColumn) {
    const PositionCase& c = GetParam();
    // Declared before the processor, which holds only its address, so the array outlives it.
    int data[2] = {};
    Processor processor;
    processor.populate({{"arr", MTDArray<int>{reinterpret_cast<std::uintptr_t>(data), {2}}},
                        {"two", HostFunction(TwoInts, {ValueKind::Integer, ValueKind::Integer})},
                        {"one", std::int32_t{1}}});
    processor.bind_include_loader(LoadErrorFile);
    std::string message;
    SourcePosition position;
    std::string source;
    try {
        testing::Expand(processor, c.body);
        // Does not end the test; the comparisons below then fail as well, against an empty
        // message.
        ADD_FAILURE() << "no error for:\n" << c.body;
    } catch (const SyntaxError& error) {
        message = error.message();
        position = error.position();
        source = error.source();
    } catch (const RuntimeError& error) {
        message = error.message();
        position = error.position();
        source = error.source();
    }
    EXPECT_EQ(message, c.message) << c.body;
    EXPECT_EQ(position.line, c.line) << c.body;
    EXPECT_EQ(position.column, c.column) << c.body;
    EXPECT_EQ(source, c.source) << c.body;
}

INSTANTIATE_TEST_SUITE_P(
    Shardel, ErrorPositions,
    ::testing::Values(PositionCase{"ok\n  @if(a\n", "Unterminated parenthesis", 3, 6, ""},
                      PositionCase{"x @{a + \n", "Unterminated accolade", 2, 4, ""},
                      PositionCase{"a\n@end tail\n", "Unmatched end at  tail\n", 3, 1, ""},
                      PositionCase{"@if(one)\nx\n@end\n@else\n", "Else without if", 5, 1, ""},
                      PositionCase{"@for(i in 0..1)@else\n@end\n", "Else without if", 2, 16, ""},
                      PositionCase{"@if(one) x\n@else y\n@elseif(one) z\n", "Else without if", 4, 1, ""},
                      PositionCase{"a\n  @for(i in 0..2)\nb\n", "Unterminated block", 3, 7, ""},
                      PositionCase{"@if(one)\n@else\n", "Unterminated block", 3, 1, ""},
                      PositionCase{"a\n@if(x # y)\n@end\n", "Unexpected character #", 3, 7, ""},
                      PositionCase{"@{f(\n  1,\n  ]\n)}\n", "Unexpected token", 4, 3, ""},
                      PositionCase{"@if (a)\n@end\n", "Unexpected token", 2, 5, ""},
                      PositionCase{"@{\"open}\n", "Unterminated string", 2, 3, ""},
                      PositionCase{"@{a = b = 1}\n", "Invalid assignment target", 2, 9, ""},
                      PositionCase{"@{1 +\n   nope}\n", "Unknown variable nope", 3, 4, ""},
                      PositionCase{"x\n@{arr[5]}\n", "Index out of bounds", 3, 7, ""},
                      PositionCase{"@if(1 == 1.0)\n@end\n", "Invalid EQUAL operation", 2, 7, ""},
                      PositionCase{"@if(0)\n@elseif(!\"s\")\n@end\n", "Invalid NOT operation", 3, 9, ""},
                      PositionCase{"\n\n@for(i in 0..2)\n@{i / 0}\n@end\n", "Invalid DIV operation, division by zero",
                                   5, 5, ""},
                      PositionCase{"@for(one)\n@end\n", "Invalid loop header", 2, 5, ""},
                      PositionCase{"  @{arr}\n", "Unsupported type", 2, 5, ""},
                      PositionCase{"@{two(1)}\n", "Wrong number of arguments to two: expected 2, got 1", 2, 3, ""},
                      PositionCase{"@{two(1, 2.0)}\n", "Argument 2 of two must be an integer, not a float", 2, 3, ""},
                      PositionCase{"@{one(1)}\n", "Unsupported function call one", 2, 3, ""},
                      PositionCase{"@include(\"inc\")\n", "Unknown variable nope", 4, 5, "inc"},
                      PositionCase{"@include(\"nested\")\n", "Unknown variable nope", 4, 5, "inc"},
                      PositionCase{"@include(\"three\")\n@{nope}\n", "Unknown variable nope", 3, 3, ""},
                      PositionCase{"a @include(\"three\") b @{nope}\n", "Unknown variable nope", 2, 25, ""},
                      PositionCase{"@include(\"open\")\n", "Unterminated block", 2, 4, "open"},
                      PositionCase{"x\n@include(\"missing\")\n", "Failed to load include frommissing", 3, 1, ""}));

TEST(ErrorPositions, WhatCarriesMessageAndPlace) {
    Processor processor;
    processor.bind_include_loader(LoadErrorFile);
    // The file name is part of the text only when the error lies in an included file; the error
    // below has none. Its message also quotes what follows "@end", here a line break.
    auto error = testing::Catch<SyntaxError>([&] { testing::Expand(processor, "@include(\"inc\")\n"); });
    EXPECT_STREQ(error.what(), "Unknown variable nope (line 4, column 5 in \"inc\")");
    auto plain = testing::Catch<SyntaxError>([&] { testing::Expand(processor, "\n@end\n"); });
    EXPECT_STREQ(plain.what(), "Unmatched end at \n (line 3, column 1)");
}

} // namespace
} // namespace shardel
