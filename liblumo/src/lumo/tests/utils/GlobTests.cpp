/*
 * Pins the pattern language of glob_match through tables of pattern, text and expected result,
 * grouped by feature. A pattern must cover the whole text, and matching is by byte and
 * case-sensitive. The last test uses long texts to check that matching does not depend on stack
 * depth.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "lumo/utils/Glob.h"

namespace {
// Keeps raw high bytes out of the test names.
std::string Printable(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; p++) {
        // Where char is signed, a high byte would be negative and the shift below would give a
        // negative index.
        const auto byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x7F) {
            out += *p;
        } else {
            constexpr char digits[] = "0123456789abcdef";
            out += "\\x";
            // The high half goes first: 0xE9 gives 'e' for 14, then '9'.
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        }
    }
    return out;
}

struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;

    // GoogleTest prints parameters with this operator, so it has to escape the raw bytes.
    friend std::ostream& operator<<(std::ostream& os, const GlobCase& c) {
        return os << "'" << Printable(c.pattern) << "' vs '" << Printable(c.text) << "'";
    }
};

class GlobMatch : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, MatchesWholeText) {
    const auto& c = GetParam();
    EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << "pattern '" << c.pattern << "' text '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(Literals, GlobMatch,
                         testing::Values(GlobCase{"", "", true}, GlobCase{"", "a", false}, GlobCase{"abc", "abc", true},
                                         GlobCase{"abc", "abcd", false}, GlobCase{"abcd", "abc", false},
                                         GlobCase{"A*", "a", false},
                                         GlobCase{"shaders/x.glsl", "shaders/x.glsl", true}));

// Both wildcards also match '/', so these are not the rules of a shell path. A star may cover
// nothing, but "*?" still needs one character. "*aab" against "aaab" needs a second try: with the
// star empty the third letter fails, so the star has to take one 'a' first.
INSTANTIATE_TEST_SUITE_P(Wildcards, GlobMatch,
                         testing::Values(GlobCase{"*.kz2", "dir/x.kz2", true}, GlobCase{"*.kz2", "x.kz2.bak", false},
                                         GlobCase{"*", "", true}, GlobCase{"*", "any/thing", true},
                                         GlobCase{"***", "abc", true}, GlobCase{"a**c", "abbc", true},
                                         GlobCase{"a*", "a", true}, GlobCase{"*a", "", false}, GlobCase{"?", "", false},
                                         GlobCase{"?", "x", true}, GlobCase{"??", "x", false},
                                         GlobCase{"a?c", "a/c", true}, GlobCase{"*b*d", "abcbxd", true},
                                         GlobCase{"*ab", "aab", true}, GlobCase{"*aab", "aaab", true},
                                         GlobCase{"a*b*c", "axbxbxc", true}, GlobCase{"a*b*c", "axbxbx", false},
                                         GlobCase{"*.*", ".hidden", true}, GlobCase{"textures/*", "textures/", true},
                                         GlobCase{"*?", "", false}, GlobCase{"*?", "ab", true}));

// A ']' right after the opening or after '!' is a member, not the end. A '-' before the closing
// bracket stands for itself, and the reversed range c-a does not contain 'b'. Only '!' negates;
// '^' is an ordinary member. A negated class still consumes one character, so "a[!b]" does not
// match "a". Ranges compare unsigned bytes, which puts 0xE9 between 0x80 and 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Classes, GlobMatch,
    testing::Values(GlobCase{"[!a]?", "bc", true}, GlobCase{"[!a]?", "ac", false}, GlobCase{"[]]", "]", true},
                    GlobCase{"[]]", "x", false}, GlobCase{"[!]]", "x", true}, GlobCase{"[!]]", "]", false},
                    GlobCase{"[a-c]", "b", true}, GlobCase{"[a-c]", "d", false}, GlobCase{"[c-a]", "b", false},
                    GlobCase{"[a-]", "-", true}, GlobCase{"[a-]", "a", true}, GlobCase{"[a-]", "b", false},
                    GlobCase{"[abc]x", "cx", true}, GlobCase{"a[!b]", "a", false}, GlobCase{"a[!b]*", "a", false},
                    GlobCase{"a[b]", "a", false}, GlobCase{"[^a]", "^", true}, GlobCase{"[^a]", "b", false},
                    GlobCase{"[\x80-\xff]", "\xe9", true}, GlobCase{"[\x01-\x7f]", "\xe9", false},
                    GlobCase{"*[0-9].bin", "save12.bin", true}, GlobCase{"[!0-9]*", "7up", false}));

// Without a closing bracket, '[' and what follows are plain text: "[a-" matches itself but not
// "a".
INSTANTIATE_TEST_SUITE_P(UnterminatedClasses, GlobMatch,
                         testing::Values(GlobCase{"[a-", "[a-", true}, GlobCase{"[a-", "a", false},
                                         GlobCase{"[", "[", true}, GlobCase{"[", "", false},
                                         GlobCase{"[ab", "[ab", true}, GlobCase{"[!", "[!", true},
                                         GlobCase{"x[", "x[", true}, GlobCase{"*[", "ab[", true}));

// In the C++ source each backslash is doubled. One before a character makes it literal, so an
// escaped '[' opens no class. One at the end of the pattern matches nothing: it is dropped, so the
// text "a" matches and "a\" does not.
INSTANTIATE_TEST_SUITE_P(Escapes, GlobMatch,
                         testing::Values(GlobCase{"a\\*", "a*", true}, GlobCase{"a\\*", "ab", false},
                                         GlobCase{"\\?", "?", true}, GlobCase{"\\?", "x", false},
                                         GlobCase{"\\[a]", "[a]", true}, GlobCase{"\\\\", "\\", true},
                                         GlobCase{"a\\", "a", true}, GlobCase{"a\\", "a\\", false},
                                         GlobCase{"*\\", "abc", true}, GlobCase{"\\a", "a", true}));

TEST(GlobMatch, HandlesLongTextWithoutRecursion) {
    // One stack frame per character would mean 100000 frames here.
    const std::string text(100000, 'a');
    EXPECT_TRUE(glob_match("*a*a*a*a", text.c_str()));
    EXPECT_FALSE(glob_match("*a*b", text.c_str()));
    // The first fifty letters match at once, but text is left over. The star has to grow to 99950
    // letters before the rest ends with the text.
    EXPECT_TRUE(glob_match(("*" + std::string(50, 'a')).c_str(), text.c_str()));
}
} // namespace
