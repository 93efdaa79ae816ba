/*
 * Pins down how the small string helpers treat edge cases such as empty pieces, unclosed groups
 * and repeated keys. Each test calls them directly on short literals and needs no Processor.
 */
#include "shardel/utils/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shardel {
namespace {

using Pieces = std::vector<std::string>;

// Only one empty piece is dropped at the end: "a=" gives just "a", while "a==" still gives "a" and
// one empty piece.
TEST(TextUtils, SplitKeepsInnerAndLeadingEmptyPiecesButNoTrailingOne) {
    EXPECT_EQ(gv::split("", '='), Pieces{});
    EXPECT_EQ(gv::split("a==b", '='), (Pieces{"a", "", "b"}));
    EXPECT_EQ(gv::split("=a", '='), (Pieces{"", "a"}));
    EXPECT_EQ(gv::split("a=", '='), (Pieces{"a"}));
    EXPECT_EQ(gv::split("a==", '='), (Pieces{"a", ""}));
    EXPECT_EQ(gv::new_line_split("x\n\ny\n"), (Pieces{"x", "", "y"}));
    EXPECT_EQ(gv::new_line_split("\n"), (Pieces{""}));
}

// A group runs from an opening parenthesis to the first closing one, without counting nesting, so
// "((a)" gives "(a". Empty and unclosed groups give nothing.
TEST(TextUtils, ParenthesisFindsGroupsWithoutClosingParenthesis) {
    EXPECT_EQ(gv::parenthesis("(type='a', name='b') trailing (x)"), (Pieces{"type='a', name='b'", "x"}));
    EXPECT_EQ(gv::parenthesis("((a)"), (Pieces{"(a"}));
    EXPECT_EQ(gv::parenthesis("() (b)"), (Pieces{"b"}));
    EXPECT_EQ(gv::parenthesis("(open"), Pieces{});
    EXPECT_EQ(gv::parenthesis("no group"), Pieces{});
    EXPECT_EQ(gv::parenthesis("(a\nb)"), (Pieces{"a\nb"}));
}

TEST(TextUtils, FnArgsSplitsAtCommasWithTheirBlanks) {
    // Blanks next to a comma go with it, but those at the two ends of the text stay. Empty pieces
    // are left out.
    EXPECT_EQ(gv::fn_args(" a , b,c ,, d "), (Pieces{" a", "b", "c", "d "}));
    EXPECT_EQ(gv::fn_args(""), Pieces{});
    EXPECT_EQ(gv::fn_args(" , "), Pieces{});
}

TEST(TextUtils, IlArgsMapsKeysToOptionalValues) {
    // A repeated key keeps its last value, so name is 'B' and five keys remain. A second = ends
    // the value: "x=1=2" gives 1.
    auto args = gv::il_args("type='fragment', name='A', flag, empty=, x=1=2, name='B'");
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args.at("type"), std::optional<std::string>("'fragment'"));
    EXPECT_EQ(args.at("name"), std::optional<std::string>("'B'"));
    EXPECT_FALSE(args.at("flag").has_value());
    EXPECT_FALSE(args.at("empty").has_value());
    EXPECT_EQ(args.at("x"), std::optional<std::string>("1"));
}

TEST(TextUtils, TrimRemovesWhiteSpaceInPlace) {
    std::string s = " \t\r x y \n\v";
    gv::ltrim(s);
    EXPECT_EQ(s, "x y \n\v");
    gv::rtrim(s);
    EXPECT_EQ(s, "x y");
    std::string blank = " \t ";
    gv::rtrim(blank);
    EXPECT_EQ(blank, "");
}

} // namespace
} // namespace shardel
