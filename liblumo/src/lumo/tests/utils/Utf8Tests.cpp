#include "lumo/utils/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
    const char* name;
    std::string text;
    std::string repaired; // equal to text when valid
};

TEST(Utf8, FindsAndReplacesEveryMalformedByte) {
    const std::string r = "\xEF\xBF\xBD";
    const Utf8Case cases[] = {
        {"ascii", "plain", "plain"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x98\x86\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x98\x86\xF0\x9F\x98\x80"},
        {"latin-1 byte", "Caf\xE9 Sans", "Caf" + r + " Sans"},
        {"stray continuation", "a\x80z", "a" + r + "z"},
        {"truncated at the end", "ab\xE2\x98", "ab" + r + r},
        {"overlong", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid lead", "\xFF\xFE", r + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumo::Utf8::IsValid(c.text), c.text == c.repaired) << c.name;
        EXPECT_EQ(Lumo::Utf8::Repaired(c.text), c.repaired) << c.name;
        EXPECT_TRUE(Lumo::Utf8::IsValid(Lumo::Utf8::Repaired(c.text))) << c.name;
    }
}

} // namespace
