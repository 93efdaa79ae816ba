/*
 * Pins down the exact results of the string helpers, edge cases included: splitting, stripping,
 * replacing, joining, formatting, and conversion to and from numbers and hex. Helpers with many
 * inputs are driven by tables, where a case struct holds the input and the expected result and one
 * parameterized test runs each row. The smaller ones are checked by direct calls. Several rows fix
 * behaviour a caller might not expect, such as reading a std::string only up to its first NUL or
 * turning an overflowing number into -1, so a change there changes what callers get.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lumo/utils/StringHelper.h"

using namespace std::string_literals;

namespace {
struct SplitCase {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;

    // GoogleTest prints the parameter with this operator, so a failing row is named by its text
    // and delimiter.
    friend std::ostream& operator<<(std::ostream& os, const SplitCase& c) {
        return os << "'" << c.text << "' at '" << c.delimiter << "'";
    }
};

class StringHelperSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(StringHelperSplit, KeepsEveryPieceInOrder) {
    const auto& c = GetParam();
    EXPECT_EQ(StringHelper::Split(c.text, c.delimiter), c.pieces);

    // The same row goes through the overload that takes a view, which must find the same pieces
    // without copying them.
    const std::vector<std::string_view> views = StringHelper::Split(std::string_view(c.text), c.delimiter);
    ASSERT_EQ(views.size(), c.pieces.size());
    for (size_t i = 0; i < views.size(); i++) {
        EXPECT_EQ(views[i], c.pieces[i]);
        // Views point into the original text rather than into copies.
        EXPECT_GE(views[i].data(), c.text.data());
        // Equality is allowed because an empty last piece, as in ".a.", may start and end at the
        // end of the text.
        EXPECT_LE(views[i].data() + views[i].size(), c.text.data() + c.text.size());
    }
}

// Empty pieces are kept, and an empty text gives one empty piece. The search goes on after each
// delimiter found: "a::b:::c" is cut after a and after b, which leaves ":c", and "aaaa" holds "aa"
// twice, giving three empty pieces.
INSTANTIATE_TEST_SUITE_P(Cases, StringHelperSplit,
                         testing::Values(SplitCase{"a..b", ".", {"a", "", "b"}}, SplitCase{"", ".", {""}},
                                         SplitCase{"abc", ".", {"abc"}}, SplitCase{".a.", ".", {"", "a", ""}},
                                         SplitCase{"Window.Backend.Id", ".", {"Window", "Backend", "Id"}},
                                         SplitCase{"a::b:::c", "::", {"a", "b", ":c"}},
                                         SplitCase{"aaaa", "aa", {"", "", ""}}));

TEST(StringHelper, SplitAcceptsALiteral) {
    // A literal converts to both std::string and std::string_view, so this call must compile
    // without ambiguity, and its result compares with owned strings.
    EXPECT_EQ(StringHelper::Split("x/y", "/"), (std::vector<std::string>{"x", "y"}));
}

TEST(StringHelper, StripRemovesOccurrencesFormedByErasure) {
    // Erasing the inner "ab" of "aabb" joins the outer letters into a new "ab", which must go too.
    // A single pass would leave "ab".
    EXPECT_EQ(StringHelper::Strip("aabb", "ab"), "");
    EXPECT_EQ(StringHelper::Strip("a-b-c", "-"), "abc");
    EXPECT_EQ(StringHelper::Strip("xyz", "q"), "xyz");
    EXPECT_EQ(StringHelper::Strip("", "q"), "");
}

struct ReplaceCase {
    std::string text;
    std::string from;
    std::string to;
    std::string expected;

    friend std::ostream& operator<<(std::ostream& os, const ReplaceCase& c) {
        return os << "'" << c.from << "' to '" << c.to << "' in '" << c.text << "'";
    }
};

class StringHelperReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StringHelperReplace, ReplacesLeftToRightWithoutRescanning) {
    const auto& c = GetParam();
    EXPECT_EQ(StringHelper::Replace(c.text, c.from, c.to), c.expected);
    std::string inPlace = c.text;
    // The in-place form must agree with the one that returns a new string.
    StringHelper::ReplaceOriginal(inPlace, c.from, c.to);
    EXPECT_EQ(inPlace, c.expected);
}

// Text just inserted is not searched again: "aaa" with a replaced by aa gives six letters and
// ends, where rescanning would never finish. An empty search text matches nothing and leaves the
// input as it was.
INSTANTIATE_TEST_SUITE_P(Cases, StringHelperReplace,
                         testing::Values(ReplaceCase{"aaa", "a", "aa", "aaaaaa"}, ReplaceCase{"abc", "", "x", "abc"},
                                         ReplaceCase{"a.b.c", ".", "/", "a/b/c"}, ReplaceCase{"aaaa", "aa", "b", "bb"},
                                         ReplaceCase{"abab", "ab", "", ""}, ReplaceCase{"xyz", "q", "r", "xyz"}));

TEST(StringHelper, StartsWithReadsInputUpToItsFirstNul) {
    EXPECT_TRUE(StringHelper::StartsWith("hello", "he"));
    EXPECT_TRUE(StringHelper::StartsWith("hello", ""));
    EXPECT_FALSE(StringHelper::StartsWith("he", "hello"));
    EXPECT_FALSE(StringHelper::StartsWith("hello", "lo"));
    // The s suffix makes a five-byte string with a NUL inside; only the "he" before it counts as
    // the prefix.
    EXPECT_TRUE(StringHelper::StartsWith("hello", "he\0zz"s));
}

TEST(StringHelper, ContainsAndEndsWith) {
    EXPECT_TRUE(StringHelper::Contains("abcdef", "cd"));
    EXPECT_TRUE(StringHelper::Contains("abc", ""));
    EXPECT_FALSE(StringHelper::Contains("abc", "abcd"));
    EXPECT_TRUE(StringHelper::EndsWith("file.kz2", ".kz2"));
    EXPECT_TRUE(StringHelper::EndsWith("abc", ""));
    // A suffix longer than the text must give false rather than read before the text's start.
    EXPECT_FALSE(StringHelper::EndsWith("z2", ".kz2"));
    EXPECT_FALSE(StringHelper::EndsWith("file.kz2", ".zip"));
}

TEST(StringHelper, SprintfFormatsLikePrintf) {
    EXPECT_EQ(StringHelper::Sprintf("%s=%d (%.2f) 0x%04X", "n", -5, 1.5, 0xABu), "n=-5 (1.50) 0x00AB");
    EXPECT_EQ(StringHelper::Sprintf("plain"), "plain");
    // The result ends at the first NUL in the formatted output.
    EXPECT_EQ(StringHelper::Sprintf("ab%ccd", 0), "ab");
}

TEST(StringHelper, SprintfTruncatesOutputLongerThanItsBuffer) {
    const std::string big(40000, 'x');
    const std::string result = StringHelper::Sprintf("%s", big.c_str());
    // Of 40000 characters 32767 are kept, one less than 32768, which leaves room for the
    // terminating NUL.
    EXPECT_EQ(result.size(), 32767u);
    EXPECT_EQ(result, big.substr(0, 32767));
}

TEST(StringHelper, ImplodeSkipsSeparatorWhileResultIsEmpty) {
    // The separator is added only once the result holds something, so leading empty items leave no
    // trace. An empty item later on still gets its separator: "a", "", "b" gives "a,,b".
    EXPECT_EQ(StringHelper::Implode({"", "", "b"}, "/"), "b");
    EXPECT_EQ(StringHelper::Implode({"", "a"}, ","), "a");
    EXPECT_EQ(StringHelper::Implode({"a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(StringHelper::Implode({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(StringHelper::Implode({}, ","), "");
}

struct StrToLCase {
    std::string text;
    int32_t base;
    int64_t expected;

    friend std::ostream& operator<<(std::ostream& os, const StrToLCase& c) {
        return os << "'" << c.text << "' base " << c.base;
    }
};

class StringHelperStrToL : public testing::TestWithParam<StrToLCase> {};

TEST_P(StringHelperStrToL, FollowsUnsignedConversion) {
    EXPECT_EQ(StringHelper::StrToL(GetParam().text, GetParam().base), GetParam().expected);
}

// Values are read as unsigned 64-bit and then taken as signed. 9223372036854775808 is 2^63 and
// becomes INT64_MIN; a number too large stops at the unsigned maximum, which reads as -1. Base 0
// goes by the prefix, so 017 is octal, 8 + 7 = 15. Reading stops at the first character that is no
// digit, and text without digits gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, StringHelperStrToL,
                         testing::Values(StrToLCase{"42", 10, 42}, StrToLCase{"  42", 10, 42},
                                         StrToLCase{"0x1F", 0, 31}, StrToLCase{"017", 0, 15}, StrToLCase{"ff", 16, 255},
                                         StrToLCase{"-1", 10, -1}, StrToLCase{"-5", 10, -5},
                                         StrToLCase{"12abc", 10, 12}, StrToLCase{"abc", 10, 0},
                                         StrToLCase{"99999999999999999999999", 10, -1},
                                         StrToLCase{"18446744073709551615", 10, -1},
                                         StrToLCase{"9223372036854775808", 10, INT64_MIN}, StrToLCase{"", 10, 0}));

TEST(StringHelper, BoolStrAndHasOnlyDigits) {
    EXPECT_EQ(StringHelper::BoolStr(true), "true");
    EXPECT_EQ(StringHelper::BoolStr(false), "false");
    EXPECT_TRUE(StringHelper::HasOnlyDigits("0123456789"));
    // An empty text passes, so a caller that needs a number must check for emptiness itself.
    EXPECT_TRUE(StringHelper::HasOnlyDigits(""));
    EXPECT_FALSE(StringHelper::HasOnlyDigits("12a"));
    EXPECT_FALSE(StringHelper::HasOnlyDigits("-1"));
    EXPECT_FALSE(StringHelper::HasOnlyDigits(" 1"));
}

struct HexCase {
    std::string text;
    bool validHex;
    bool validOffset;

    friend std::ostream& operator<<(std::ostream& os, const HexCase& c) { return os << "'" << c.text << "'"; }
};

class StringHelperHexChecks : public testing::TestWithParam<HexCase> {};

TEST_P(StringHelperHexChecks, AgreeAcrossTextForms) {
    const auto& c = GetParam();
    EXPECT_EQ(StringHelper::IsValidHex(c.text), c.validHex);
    EXPECT_EQ(StringHelper::IsValidHex(std::string_view(c.text)), c.validHex);
    EXPECT_EQ(StringHelper::IsValidOffset(c.text), c.validOffset);
    EXPECT_EQ(StringHelper::IsValidOffset(std::string_view(c.text)), c.validOffset);
}

// Valid hex needs the 0x or 0X prefix and at least one digit after it. An offset may also be a
// single decimal digit: "7" passes, while "a" and the two-digit "12" do not.
INSTANTIATE_TEST_SUITE_P(Cases, StringHelperHexChecks,
                         testing::Values(HexCase{"0x", false, false}, HexCase{"0X1f", true, true},
                                         HexCase{"0xABCdef09", true, true}, HexCase{"0x1g", false, false},
                                         HexCase{"1x12", false, false}, HexCase{"", false, false},
                                         HexCase{"7", false, true}, HexCase{"a", false, false},
                                         HexCase{"12", false, false}, HexCase{"0x12", true, true}));

TEST(StringHelper, HexChecksOfStdStringStopAtFirstNul) {
    EXPECT_TRUE(StringHelper::IsValidHex("0x1f\0zz"s));
    // The view form reads its full length, so it meets the NUL and refuses the text that the
    // string form accepts.
    EXPECT_FALSE(StringHelper::IsValidHex(std::string_view("0x1f\0zz"s)));
    EXPECT_TRUE(StringHelper::IsValidOffset("0x1f\0zz"s));
    // The one-byte rule goes by the text's length.
    EXPECT_FALSE(StringHelper::IsValidOffset("\0"s));
    // Two bytes long, so the single-digit rule does not apply, and "7" has no prefix to make it
    // hex.
    EXPECT_FALSE(StringHelper::IsValidOffset("7\0"s));
}

TEST(StringHelper, IEqualsIgnoresCase) {
    EXPECT_TRUE(StringHelper::IEquals(".KZ2", ".kz2"));
    EXPECT_TRUE(StringHelper::IEquals("", ""));
    EXPECT_FALSE(StringHelper::IEquals(".kz2", ".kz"));
    EXPECT_FALSE(StringHelper::IEquals("abc", "abd"));
    EXPECT_TRUE(StringHelper::IEquals("\xE9", "\xE9"));
}

TEST(StringHelper, ReadsHexDigitsAndTheHexNumberThatStartsAText) {
    // The refused characters include the direct neighbours of the accepted ranges: / and : around
    // the digits, @ before A, ` before a. The last two entries check that a wide value is not cut
    // down to a byte and that a byte above ASCII is refused.
    const struct {
        uint32_t c;
        int value;
    } digits[] = {{'0', 0},  {'9', 9},  {'a', 10},    {'f', 15},
                  {'A', 10}, {'F', 15}, {'g', -1},    {'G', -1},
                  {'/', -1}, {':', -1}, {'@', -1},    {'`', -1},
                  {' ', -1}, {0, -1},   {0xFF10, -1}, {static_cast<uint32_t>('\xB0'), -1}};
    for (const auto& d : digits) {
        EXPECT_EQ(StringHelper::HexDigitValue(d.c), d.value) << d.c;
    }
    // Reading stops at the first character that is not a hex digit, and no digits give 0. Only the
    // last eight digits fit in 32 bits: "123456789" loses its leading 1.
    const struct {
        std::string_view text;
        uint32_t value;
    } numbers[] = {{"", 0},
                   {"zz", 0},
                   {"0", 0},
                   {"1F", 0x1F},
                   {"c0ffee:rest", 0xC0FFEE},
                   {"FFFFFFFF", ~0u},
                   {"123456789", 0x23456789},
                   {"12 34", 0x12},
                   {"\xC1", 0}};
    for (const auto& n : numbers) {
        EXPECT_EQ(StringHelper::LeadingHexValue(n.text), n.value) << n.text;
    }
}

struct HexToBytesCase {
    std::string text;
    std::vector<uint8_t> bytes;

    friend std::ostream& operator<<(std::ostream& os, const HexToBytesCase& c) { return os << "'" << c.text << "'"; }
};

class StringHelperHexToBytes : public testing::TestWithParam<HexToBytesCase> {};

TEST_P(StringHelperHexToBytes, ConvertsPairsLikeStrtol) {
    EXPECT_EQ(StringHelper::HexToBytes(GetParam().text), GetParam().bytes);
}

// Each pair is converted by itself, and an odd last digit makes a byte of its own: "0a1" gives 0A
// and 01. A pair is read as far as it is valid, so "1g" is 1 and "g1" is 0. A sign or leading
// space is accepted as well: "-1" is cut to the byte FF, and "1 2" splits into "1 " and "2".
INSTANTIATE_TEST_SUITE_P(Cases, StringHelperHexToBytes,
                         testing::Values(HexToBytesCase{"", {}}, HexToBytesCase{"0a1", {0x0A, 0x01}},
                                         HexToBytesCase{"ABff00", {0xAB, 0xFF, 0x00}}, HexToBytesCase{"1g", {0x01}},
                                         HexToBytesCase{"g1", {0x00}}, HexToBytesCase{"-1", {0xFF}},
                                         HexToBytesCase{" 7", {0x07}}, HexToBytesCase{"f", {0x0F}},
                                         HexToBytesCase{"1 2", {0x01, 0x02}}));

TEST(StringHelper, BytesToHexWritesLowerCasePairs) {
    EXPECT_EQ(StringHelper::BytesToHex({0xAB, 0x01}), "ab01");
    EXPECT_EQ(StringHelper::BytesToHex({}), "");
    EXPECT_EQ(StringHelper::BytesToHex({0x00, 0xFF, 0x5C}), "00ff5c");
    const std::vector<uint8_t> all = {0x12, 0x34, 0xFE};
    // Converting to hex and back must return the same bytes.
    EXPECT_EQ(StringHelper::HexToBytes(StringHelper::BytesToHex(all)), all);
}
} // namespace
