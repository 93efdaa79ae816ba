/*
 * Checks how template text becomes a tree of nodes and how include directives are resolved on the
 * way. Shape draws a tree as one line, so a table row can compare a whole structure with a string.
 * The Includes fixture binds a loader that reads from sFiles, which SetUp refills before each
 * test, so a test may add files of its own. Included text is merged before blocks are matched,
 * which is why it can close a block opened by its includer.
 */
#include "ShardelTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace shardel {
namespace {

// A compact picture of a tree: text in quotes, other nodes by kind with their children in braces.
std::string Shape(const NodeList& children) {
    std::string out;
    for (const auto& child : children) {
        if (!out.empty()) {
            out += ' ';
        }
        // The cases are positions in the node's variant and must follow the order of its
        // alternatives. If that order changes, std::get throws here or nodes are drawn as the
        // wrong kind.
        switch (child->node.index()) {
        case 1: {
            std::string text = std::get<TextNode>(child->node).text;
            // Starts again two characters on, past the backslash and the n just written. In
            // "a\nb\n" the first line feed is at 1, so the search resumes at 3 and finds the
            // second at 4.
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
                text.replace(at, 1, "\\n");
            }
            out += '"' + text + '"';
            break;
        }
        case 2:
            out += "V";
            break;
        case 3:
            out += "If{" + Shape(std::get<IfNode>(child->node).children) + "}";
            break;
        case 4:
            out += "ElseIf{" + Shape(std::get<ElseIfNode>(child->node).children) + "}";
            break;
        case 5:
            out += "Else{" + Shape(std::get<ElseNode>(child->node).children) + "}";
            break;
        case 6:
            out += "For{" + Shape(std::get<ForNode>(child->node).children) + "}";
            break;
        default:
            out += "?";
        }
    }
    return out;
}

std::string Shape(Processor& processor, const std::string& body) {
    // parse takes the body without a header line, unlike load. The root is held here because
    // get_children refers to a list inside it.
    std::unique_ptr<Node> root = processor.parse(body);
    return Shape(get_children(*root));
}

struct ShapeCase {
    std::string body;
    std::string shape;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << testing::Printable(c.body);
}

class TemplateShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TemplateShapes, ParseTo) {
    Processor processor;
    EXPECT_EQ(Shape(processor, GetParam().body), GetParam().shape) << GetParam().body;
}

// Text and directives alternate, so an empty text stands before a leading directive and between
// two adjacent ones, as in "x@{1}@{2}y". A block whose directive has more than blanks after it on
// its line ends at that line's end, and otherwise runs to @else, @elseif or @end. Keywords are
// case-sensitive and read as whole words: @If, @ifx and @endif are no directives, so the word is
// dropped and the text after it starts a new node.
INSTANTIATE_TEST_SUITE_P(
    Shardel, TemplateShapes,
    ::testing::Values(ShapeCase{"x@{1}@{2}y", R"~("x" V "" V "y")~"},
                      // A line block: the if holds the rest of its line, the else attaches through the line-block rule.
                      ShapeCase{"@if(a) x;\n@else y;\n", R"~("" If{" x;\n"} "\n" Else{" y;\n"} "\n")~"},
                      // Blanks after the directive still make a multi-line block.
                      ShapeCase{"@if(a)  \n@else\n@end\n", R"~("" If{"  \n"} Else{"\n"} "\n")~"},
                      ShapeCase{"@if(a)\nx\n@elseif(b)\ny\n@else\nz\n@end\n",
                                R"~("" If{"\nx\n"} ElseIf{"\ny\n"} Else{"\nz\n"} "\n")~"},
                      // The line feed ends the block's text and starts the parent's next one.
                      ShapeCase{"int a; @if(f) int b;\n", R"~("int a; " If{" int b;\n"} "\n")~"},
                      ShapeCase{"@if(a) @if(b) x\n@end\n", R"~("" If{" " If{" x\n"} "\n"} "\n")~"},
                      ShapeCase{"@if(a)\nx\n@end // done\n", R"~("" If{"\nx\n"} " // done\n")~"},
                      ShapeCase{"@if(a) x @end\ny\n", R"~("" If{" x "} "\ny\n")~"},
                      ShapeCase{"@for(i in 0..2)\n@{i}\n@end\n", R"~("" For{"\n" V "\n"} "\n")~"},
                      ShapeCase{"@If(a)@ifx(a)@endif b@ @", R"~("" "(a)" "(a)" " b" " " "")~"},
                      // Inside an open if block an else belongs to that block, not to a line block just before it.
                      ShapeCase{"@if(a)\n@if(b) x\n@else\ny\n@end\n",
                                R"~("" If{"\n" If{" x\n"} "\n"} Else{"\ny\n"} "\n")~"},
                      ShapeCase{"@if(a) x\n@elseif(b) y\n@else z\n",
                                R"~("" If{" x\n"} "\n" ElseIf{" y\n"} "\n" Else{" z\n"} "\n")~"}));

TEST(TemplateParser, IfRefersToItsElseBlocks) {
    Processor processor;
    std::unique_ptr<Node> root = processor.parse("@if(a)\n@elseif(b)\n@elseif(c)\n@else\n@end\n");
    NodeList& top = get_children(*root);
    // The six are the empty text before the if, the if, two else-ifs, the else, and the line feed
    // after @end. The checks below index this list, so the size is asserted.
    ASSERT_EQ(top.size(), 6u);
    const auto& branch = std::get<IfNode>(top[1]->node);
    ASSERT_EQ(branch.elseIfs.size(), 2u);
    // The if refers to its else blocks by plain pointers to its siblings in the parent's list.
    // They are good only as long as the tree lives.
    EXPECT_EQ(branch.elseIfs[0], top[2].get());
    EXPECT_EQ(branch.elseIfs[1], top[3].get());
    EXPECT_EQ(branch.elseBody, top[4].get());
    EXPECT_EQ(std::get<ElseIfNode>(top[3]->node).parentIf, top[1].get());
    EXPECT_EQ(top[4]->parent, root.get());
    // A text node cannot have children, so asking for them is an error rather than an empty list.
    EXPECT_THROW(get_children(*top[0]), SyntaxError);
}

TEST(TemplateParser, KeywordEndsAtDigitSoIfTakesOneCharacter) {
    Processor processor;
    // Reading the keyword stops at the digit, and without a parenthesis the condition is that
    // single character. "@if1 yes" thus has condition 1 and text " yes", while the condition 2
    // does not hold.
    EXPECT_EQ(testing::Expand(processor, "@if1 yes\n@if2 no\n"), "yes\n");
}

TEST(TemplateParser, PrintNodeShowsBlocksAndExpressions) {
    Processor processor;
    std::unique_ptr<Node> root = processor.parse("a@if(x)b@{y}@end");
    std::ostringstream out;
    for (const auto& child : get_children(*root)) {
        print_node(*child, 0, out);
    }
    // Children of a block are marked with >. The lone > is the empty text between "}" and @end,
    // and the last blank line is the empty text after @end.
    EXPECT_EQ(out.str(), "a\nIf\n Variable: x\n>b\n>Variable\n  Variable: y\n>\nEnd\n\n");
}

// An include loader over an in-memory set of files.
std::map<std::string, std::string> sFiles;
std::optional<std::string> Load(const std::string& path) {
    auto found = sFiles.find(path);
    if (found == sFiles.end()) {
        // An empty optional tells the processor that there is no such file, as opposed to a file
        // without text.
        return std::nullopt;
    }
    return found->second;
}

class Includes : public ::testing::Test {
protected:
    void SetUp() override {
        // Assigning the whole map also drops files added by an earlier test. "tail" has an @end
        // without an opening block, "bare" lacks the header line, and "self" includes itself.
        sFiles = {{"b", "@shardel(type=x)\nb"},
                  {"tail", "@shardel(type=x)\n\nin\n@end"},
                  {"bare", "b\n"},
                  {"self", "@shardel(type=x)\n@include(\"self\")\n"}};
        processor.bind_include_loader(Load);
    }
    Processor processor;
};

TEST_F(Includes, IncludedBodyReplacesTheDirective) {
    // The header of the included file is dropped and a line feed follows its text, so c starts a
    // new line although "b" does not end in one.
    EXPECT_EQ(Shape(processor, "a@include(\"b\")c"), R"~("a" "b\nc")~");
    Processor plain;
    EXPECT_EQ(testing::Expand(processor, "a@include(\"b\")c\n"), testing::Expand(plain, "ab\nc\n"));
}

TEST_F(Includes, IncludedTextMayCloseABlockOpenedBeforeIt) {
    processor.populate({{"a", std::int32_t{1}}, {"name", std::string("tail")}});
    // The @end inside "tail" closes the @if of the including text. The path is a context variable
    // here, so populate has to come first.
    EXPECT_EQ(testing::Expand(processor, "@if(a)\n@include(name)after\n"), "in\nafter\n");
}

TEST_F(Includes, PathMayBeComputedAndAssignmentsStay) {
    // The assignment is made while the path is being worked out, and the || with 1 makes the
    // condition hold whatever n is, so "b" is loaded.
    EXPECT_EQ(testing::Expand(processor, "@include(if (n = 2) || 1 then \"b\" else \"x\")\n"), "b\n");
    EXPECT_EQ(std::get<std::int32_t>(processor.getTypes().at("n")), 2);
}

TEST_F(Includes, SelfIncludeStopsAtTheDepthLimit) {
    auto error = testing::Catch<SyntaxError>([&] { testing::Expand(processor, "@include(\"self\")\n"); });
    EXPECT_EQ(error.message(), "Include depth exceeded");
    EXPECT_EQ(error.source(), "self");
    EXPECT_EQ(error.position().line, 2u);
    EXPECT_EQ(error.position().column, 1u);
}

TEST_F(Includes, SixteenLevelsAreAllowed) {
    // Builds a chain in which l1 includes l2 and so on down to l17. Starting at l2 opens 16 files,
    // which is just allowed. Starting at l1 would make l17 the seventeenth, so the include in l16
    // is refused and the error names l16.
    for (int level = 1; level <= 17; ++level) {
        const std::string next = level < 17 ? "@include(\"l" + std::to_string(level + 1) + "\")" : "deep";
        sFiles["l" + std::to_string(level)] = "@shardel(type=x)\n" + next + "\n";
    }
    sFiles["l17"] = "@shardel(type=x)\ndeep\n";
    EXPECT_EQ(testing::Expand(processor, "@include(\"l2\")\n"), "deep\n");
    auto error = testing::Catch<SyntaxError>([&] { testing::Expand(processor, "@include(\"l1\")\n"); });
    EXPECT_EQ(error.message(), "Include depth exceeded");
    EXPECT_EQ(error.source(), "l16");
}

TEST_F(Includes, SiblingIncludesDoNotCountAsNesting) {
    std::string body;
    // 40 is well above the limit of 16 levels, so this fails if the depth is not lowered again
    // when an included text ends.
    for (int i = 0; i < 40; ++i) {
        body += "@include(\"b\")";
    }
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        expected += "b\n";
    }
    EXPECT_EQ(testing::Expand(processor, body + "\n"), expected);
}

TEST_F(Includes, ExpansionBombIsRefused) {
    // Each leaf is 65536 bytes. Sixteen of them make a fan of 1 MiB, and 32 fans would come to 32
    // MiB. The nesting is only two deep, so the depth limit does not help and the total size has
    // to be limited too.
    const std::string big(1 << 16, 'x');
    sFiles["leaf"] = "@shardel(type=x)\n" + big;
    std::string fan = "@shardel(type=x)\n";
    for (int i = 0; i < 16; ++i) {
        fan += "@include(\"leaf\")";
    }
    sFiles["fan"] = fan;
    std::string body;
    for (int i = 0; i < 32; ++i) {
        body += "@include(\"fan\")";
    }
    auto error = testing::Catch<SyntaxError>([&] { testing::Expand(processor, body); });
    EXPECT_EQ(error.message(), "Included text too large");
}

struct IncludeError {
    std::string body;
    std::string message;
};

void PrintTo(const IncludeError& c, std::ostream* os) {
    *os << testing::Printable(c.body);
}

// Takes its parameter through WithParamInterface because Includes already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class IncludeErrors : public Includes, public ::testing::WithParamInterface<IncludeError> {};

TEST_P(IncludeErrors, Fail) {
    auto error = testing::Catch<SyntaxError>([&] { testing::Expand(processor, GetParam().body); });
    EXPECT_EQ(error.message(), GetParam().message);
    // The blank line right after the header is not part of the body, so the directive is on line 4.
    EXPECT_EQ(error.position().line, 4u);
}

INSTANTIATE_TEST_SUITE_P(Shardel, IncludeErrors,
                         ::testing::Values(IncludeError{"\n\n@include(\"missing\")",
                                                        "Failed to load include frommissing"},
                                           IncludeError{"\n\n@include(\"bare\")", "Invalid shardel file"},
                                           IncludeError{"\n\n@include(1)", "Include path must be a string"},
                                           IncludeError{"\n\n@include(nope)", "Unknown variable nope"},
                                           IncludeError{"\n\n@include(\"b\"", "Unterminated parenthesis"}));

TEST(TemplateParser, IncludeWithoutLoaderIsARuntimeError) {
    Processor processor;
    auto error = testing::Catch<RuntimeError>([&] { testing::Expand(processor, "x\n @include(\"b\")\n"); });
    EXPECT_STREQ(error.message(), "Include loader not set");
    EXPECT_EQ(error.position().line, 3u);
    EXPECT_EQ(error.position().column, 2u);
}

} // namespace
} // namespace shardel
