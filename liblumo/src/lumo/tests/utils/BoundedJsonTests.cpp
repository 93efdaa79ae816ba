/*
 * Checks that the bounded JSON parser refuses text nested deeper than its limit and otherwise
 * gives the values nlohmann::json gives. Deep inputs are generated and run through both entry
 * points, which report a refusal differently: ParseOrDiscard returns a discarded value, Parse
 * throws parse_error.
 */
#include "lumo/utils/BoundedJson.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Puts depth openers before inner and depth closers after it. An object level also needs a key, so
// Nested(2, '{', '}') gives {"a":{"a":1}}.
std::string Nested(int depth, char open, char close, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; i++) {
        text += open;
        if (open == '{') {
            text += "\"a\":";
        }
    }
    text += inner;
    text.append(static_cast<size_t>(depth), close);
    return text;
}

struct DepthCase {
    const char* name;
    std::string text;
    bool accepted;
};

TEST(BoundedJson, RefusesNestingPastTheLimitWhateverTheContainer) {
    const int limit = Lumo::BoundedJson::kMaxDepth;
    // Limit and limit + 1 pin the exact boundary, for each container alone. The mixed case puts
    // 10000 objects inside 10000 arrays.
    const DepthCase cases[] = {
        {"objects at the limit", Nested(limit, '{', '}'), true},
        {"arrays at the limit", Nested(limit, '[', ']'), true},
        {"objects one past", Nested(limit + 1, '{', '}'), false},
        {"arrays one past", Nested(limit + 1, '[', ']'), false},
        {"mixed, deep", Nested(10000, '[', ']', Nested(10000, '{', '}')), false},
        {"brackets inside a text do not count", "{\"a\": \"" + std::string(5000, '[') + "\"}", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!Lumo::BoundedJson::ParseOrDiscard(c.text).is_discarded(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_NO_THROW(Lumo::BoundedJson::Parse(c.text)) << c.name;
        } else {
            EXPECT_THROW(Lumo::BoundedJson::Parse(c.text), nlohmann::json::parse_error) << c.name;
        }
    }
}

TEST(BoundedJson, ReadsStreamsAndByteRangesLikeTheLibrary) {
    const std::string text = R"({"b": [1, 2, {"c": "d"}], "e": null})";
    std::istringstream stream(text);
    EXPECT_EQ(Lumo::BoundedJson::Parse(stream), nlohmann::json::parse(text));
    const std::vector<char> bytes(text.begin(), text.end());
    EXPECT_EQ(Lumo::BoundedJson::Parse(bytes.begin(), bytes.end()), nlohmann::json::parse(text));
    // The true argument lets the parser skip comments; without it the same text is a parse error.
    EXPECT_EQ(Lumo::BoundedJson::Parse("// note\n[1]", true), nlohmann::json::array({1}));
    EXPECT_THROW(Lumo::BoundedJson::Parse("// note\n[1]"), nlohmann::json::parse_error);
    EXPECT_TRUE(Lumo::BoundedJson::ParseOrDiscard("{").is_discarded());
}

} // namespace
