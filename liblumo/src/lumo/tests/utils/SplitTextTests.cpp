/*
 * Checks how a command line is cut into tokens at a separator, with double quotes holding a token
 * together, and how text is lowered. One table drives the space-separated cases through a single
 * parameterized test; plain tests cover another separator and the lowering.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lumo/utils/Utils.h"

namespace {
struct SplitTextCase {
    std::string text;
    bool keepQuotes;
    std::vector<std::string> tokens;

    friend std::ostream& operator<<(std::ostream& os, const SplitTextCase& c) {
        return os << "'" << c.text << "'" << (c.keepQuotes ? " keeping quotes" : "");
    }
};

class SplitText : public testing::TestWithParam<SplitTextCase> {};

TEST_P(SplitText, TokenizesCommandLines) {
    const auto& c = GetParam();
    EXPECT_EQ(Lumo::splitText(c.text, ' ', c.keepQuotes), c.tokens) << c.text;
}

// Empty tokens are dropped, so "" vanishes without its quotes but survives with them. Quotes come
// off only around a whole token: x"a b"y keeps them, though its space does not split. An unclosed
// quote stays in its token.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitText,
    testing::Values(SplitTextCase{"set \"two words\" now", false, {"set", "two words", "now"}},
                    SplitTextCase{"set \"two words\" now", true, {"set", "\"two words\"", "now"}},
                    SplitTextCase{"a  b", false, {"a", "b"}}, SplitTextCase{"  a b  ", false, {"a", "b"}},
                    SplitTextCase{"\"\"", false, {}}, SplitTextCase{"\"\"", true, {"\"\""}},
                    SplitTextCase{"\"ab", false, {"\"ab"}}, SplitTextCase{"\"a b", false, {"\"a b"}},
                    SplitTextCase{"x\"a b\"y", false, {"x\"a b\"y"}}, SplitTextCase{"\"", false, {"\""}},
                    SplitTextCase{"", false, {}}, SplitTextCase{"   ", false, {}},
                    SplitTextCase{"bind \"F1\" \"toggle console\"", false, {"bind", "F1", "toggle console"}}));

TEST(SplitText, UsesTheGivenSeparator) {
    EXPECT_EQ(Lumo::splitText("a;b;;\"c;d\"", ';', false), (std::vector<std::string>{"a", "b", "c;d"}));
}

TEST(ToLowerCase, LowersAsciiAndKeepsOtherBytes) {
    EXPECT_EQ(Lumo::toLowerCase("Ctrl+R F11"), "ctrl+r f11");
    EXPECT_EQ(Lumo::toLowerCase(""), "");
    // The two bytes above ASCII pass through unchanged; only the Z is lowered.
    EXPECT_EQ(Lumo::toLowerCase("\xC3\x89Z"), "\xC3\x89z");
}
} // namespace
