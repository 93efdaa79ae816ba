/*
 * Table-driven tests for the UTF-8 helpers, written with raw byte escapes so that each malformed
 * sequence is exact. The first tests compare validation with repair and then read the same bad
 * bytes under five decoding policies. Later ones check single decodes, encoding at the size
 * boundaries and an escaped form for storing byte strings that may not be UTF-8. Most checks work
 * in pairs, such as repair then validate, encode then decode, or store then restore, so a change
 * to one side shows up in the other.
 */
#include "lumo_box/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lumo::Utf8::Policy;

struct Utf8Case {
    const char* name;
    std::string text;
    std::string repaired; // equal to text when valid
};

// Repair works byte by byte: a bad sequence yields one U+FFFD for each of its bytes, not one for
// the whole. "ab" followed by E2 98 therefore ends in two replacements, and the overlong E0 80 AF
// gives three.
TEST(Utf8, FindsAndReplacesEveryMalformedByte) {
    // U+FFFD itself in UTF-8, spelled as bytes so that the expected texts do not depend on the
    // encoder under test.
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
        // Validity has no column of its own: a text counts as valid exactly when its repaired form
        // equals it, so a new row needs a correct third field for both checks.
        EXPECT_EQ(Lumo::Utf8::IsValid(c.text), c.text == c.repaired) << c.name;
        EXPECT_EQ(Lumo::Utf8::Repaired(c.text), c.repaired) << c.name;
        EXPECT_TRUE(Lumo::Utf8::IsValid(Lumo::Utf8::Repaired(c.text))) << c.name;
    }
}

// Each class of bad input, read by every policy.
struct PolicyCase {
    const char* name;
    std::string text;
    // Expected code points, one list for each policy. The values are decoded numbers, so they may
    // be surrogates or lie above 0x10FFFF where a policy lets those through.
    std::vector<uint32_t> strict, replace, lenient, saveLenient, saveReplace;
};

constexpr uint32_t kFffd = Lumo::Utf8::kReplacement;

// Strict gives one replacement per bad byte, while Replace gives one for a whole cut sequence and
// lets overlong forms and surrogates through as numbers. The save policies trust the lead byte's
// length and do not check what follows: E2 98 'z' becomes 0x2000 | 0x18 << 6 | 0x3A = 0x263A,
// swallowing the 'z'. Lead F8 separates Lenient, which reads 0x8000, from SaveLenient, which
// passes the four bytes through singly.
TEST(Utf8, EachPolicyReadsBadBytesItsOwnWay) {
    const PolicyCase cases[] = {
        {"well-formed",
         "a\xC3\xA9\xE2\x98\x86\xF0\x9F\x98\x80",
         {'a', 0xE9, 0x2606, 0x1F600},
         {'a', 0xE9, 0x2606, 0x1F600},
         {'a', 0xE9, 0x2606, 0x1F600},
         {'a', 0xE9, 0x2606, 0x1F600},
         {'a', 0xE9, 0x2606, 0x1F600}},
        {"overlong", "\xC0\xAF", {kFffd, kFffd}, {0x2F}, {0x2F}, {0x2F}, {0x2F}},
        {"surrogate", "\xED\xA0\x80", {kFffd, kFffd, kFffd}, {0xD800}, {0xD800}, {0xD800}, {0xD800}},
        {"truncated before text", "\xE2\x98z", {kFffd, kFffd, 'z'}, {kFffd, 'z'}, {0x98, 'z'}, {0x263A}, {0x263A}},
        {"truncated at the end",
         "a\xE2\x98",
         {'a', kFffd, kFffd},
         {'a', kFffd},
         {'a', 0x98},
         {'a', 0x98},
         {'a', kFffd}},
        {"lone continuation", "\x80z", {kFffd, 'z'}, {kFffd, 'z'}, {0x80, 'z'}, {0x80, 'z'}, {kFffd, 'z'}},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80",
         {kFffd, kFffd, kFffd, kFffd},
         {0x110000},
         {0x110000},
         {0x110000},
         {0x110000}},
        {"lead F8",
         "\xF8\x88\x80\x80",
         {kFffd, kFffd, kFffd, kFffd},
         {0x8000},
         {0x8000},
         {0xF8, 0x88, 0x80, 0x80},
         {kFffd, kFffd, kFffd, kFffd}},
    };
    const auto read = [](const std::string& text, Policy policy) { return Lumo::Utf8::CodePoints(text, policy); };
    for (const PolicyCase& c : cases) {
        EXPECT_EQ(read(c.text, Policy::Strict), c.strict) << c.name;
        EXPECT_EQ(read(c.text, Policy::Replace), c.replace) << c.name;
        EXPECT_EQ(read(c.text, Policy::Lenient), c.lenient) << c.name;
        EXPECT_EQ(read(c.text, Policy::SaveLenient), c.saveLenient) << c.name;
        EXPECT_EQ(read(c.text, Policy::SaveReplace), c.saveReplace) << c.name;
    }
}

TEST(Utf8, DecodeSaysHowManyBytesItReadAndWhetherTheyWereBad) {
    constexpr Lumo::Utf8::Decoded good = Lumo::Utf8::Decode("\xE2\x98\x86!", Policy::Strict);
    // The static_assert makes the build fail if Decode stops being usable in constant expressions.
    // The length is 3 because the '!' after the sequence is not consumed.
    static_assert(good.codePoint == 0x2606 && good.length == 3 && !good.malformed);
    // F0 announces four bytes, but 'z' is no continuation byte. Length 3 leaves the 'z' to be read
    // next, so a caller that advances by length loses no text.
    const Lumo::Utf8::Decoded cut = Lumo::Utf8::Decode("\xF0\x9F\x98z", Policy::Replace);
    EXPECT_EQ(cut.codePoint, kFffd);
    EXPECT_EQ(cut.length, 3u) << "the lead and the continuation bytes it has";
    EXPECT_TRUE(cut.malformed);
}

TEST(Utf8, EncodesByTheSizeOfTheCodePointAndRoundTrips) {
    // The rows sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF
    // and 0x10000.
    const struct {
        uint32_t codePoint;
        std::string bytes;
    } cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // Not checked: written in the form of its size, as the kinder policies read it back.
        {0xD800, "\xED\xA0\x80"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumo::Utf8::Encode(c.codePoint), c.bytes) << c.codePoint;
        // Lenient is needed for the last two rows: Strict would turn ED A0 80 into three
        // replacements and the round trip would not hold.
        EXPECT_EQ(Lumo::Utf8::CodePoints(c.bytes, Policy::Lenient), std::vector<uint32_t>{c.codePoint}) << c.codePoint;
    }
    std::string appended = "a";
    Lumo::Utf8::Append(appended, 0xE9);
    EXPECT_EQ(appended, "a\xC3\xA9");
}

// A file name in another encoding was stored with U+FFFD and named no file after a restart.
TEST(Utf8, StoredTextsKeepEveryByteAndLeaveValidTextsAsTheyAre) {
    using namespace std::string_literals;
    // A leading NUL marks an escaped text. After it, bad bytes become %XX and a literal '%'
    // becomes %25, so FF '%' C3 A9 C3 is stored as NUL, %FF, %25, the intact C3 A9 and %C3. Valid
    // text without a leading NUL stays as it is, even with a '%' in it. Text that itself starts
    // with NUL gets a second one, or reading it back would take its own NUL for the marker.
    const struct {
        std::string bytes;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"/home/u/saves/tarvel.sra", "/home/u/saves/tarvel.sra"},
        {"caf\xC3\xA9 100%.sra", "caf\xC3\xA9 100%.sra"},
        {"caf\xE9.sra", "\0caf%E9.sra"s},
        {"\xFF%\xC3\xA9\xC3", "\0%FF%25\xC3\xA9%C3"s},
        {"\0lead"s, "\0\0lead"s},
        {"\xED\xA0\x80", "\0%ED%A0%80"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumo::Utf8::ToStoredText(c.bytes), c.stored) << c.bytes;
        EXPECT_TRUE(Lumo::Utf8::IsValid(c.stored)) << c.bytes;
        EXPECT_EQ(Lumo::Utf8::FromStoredText(c.stored), c.bytes) << c.bytes;
    }
    // What no store made is read as it is.
    for (const std::string& text : {"\0%G1"s, "\0%E"s, "\0%"s}) {
        EXPECT_EQ(Lumo::Utf8::FromStoredText(text), text);
    }
}

} // namespace
