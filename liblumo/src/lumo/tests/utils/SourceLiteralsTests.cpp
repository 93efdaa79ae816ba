/*
 * Checks the reader that pulls the texts of string and character literals out of C++ source. Each
 * table row is a small piece of source run through Read, which returns the literals with their
 * lines and a list of errors. Accepted sources must give the exact texts and no error; refused
 * ones must give one exact message and no literal.
 */
#include "lumo/utils/SourceLiterals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The expected texts are UTF-8 bytes in source order, whatever prefix the literal had, with one
// entry for each run of joined literals.
struct LiteralCase {
    const char* name;
    std::string source;
    std::vector<std::string> texts;
};

std::vector<std::string> Texts(const Lumo::SourceLiterals::Reading& reading) {
    std::vector<std::string> texts;
    for (const auto& literal : reading.literals) {
        texts.push_back(literal.text);
    }
    return texts;
}

// Each way a C++ source spells a text, read as the compiler reads it. The katakana word コンフィグ is
// E3 82 B3 E3 83 B3 E3 83 95 E3 82 A3 E3 82 B0 in UTF-8.
TEST(SourceLiterals, ReadsWhatEachLiteralMeans) {
    const std::string word = "コンフィグ";
    // Some rows turn on where decoding happens. In "\18" the octal escape stops at 8, giving byte
    // 1 and then the character 8. E3 82 and B3 are no whole character apart, so bytes must be
    // joined before they are judged as UTF-8. The 16-bit units D83D DE00 are a surrogate pair:
    // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is F0 9F 98 80.
    const LiteralCase cases[] = {
        {"plain", R"(f("Options");)", {"Options"}},
        {"UTF-8 in the source", R"(f("ソラト");)", {"ソラト"}},
        {"hex escapes make UTF-8 bytes",
         R"(f("\xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x95\xE3\x82\xA3\xE3\x82\xB0");)",
         {word}},
        {"lower-case hex", R"(f("\xc2\xb7");)", {"·"}},
        {"octal escapes", R"(f("\343\202\263\343\203\263");)", {"コン"}},
        {"short octal before a non-octal digit", R"(f("\18");)", {std::string("\1") + "8"}},
        {"\\u and \\U", R"(f("\u30B3\u30F3 \U0001F600");)", {"コン \xF0\x9F\x98\x80"}},
        {"simple escapes", R"(f("a\"b\\c\'d\?\n\t");)", {"a\"b\\c'd?\n\t"}},
        {"adjacent literals join", "f(\"The \" \"word\"\n  \"s\");", {"The words"}},
        {"a character split between literals", R"(f("\xE3\x82" "\xB3" "x");)", {"コx"}},
        {"a comment between joined literals",
         R"(f("a" /* "no" */ "b" // "no"
  "c");)",
         {"abc"}},
        {"u8 prefix", R"(f(u8"\xE3\x83\xB3" u8"ン");)", {"ンン"}},
        {"u prefix: code units of 16 bits", R"(f(u"\x30B3\u30F3\xD83D\xDE00");)", {"コン\xF0\x9F\x98\x80"}},
        {"U and L prefixes: code points", R"(f(U"\x30B3ン", L"\U0001F600");)", {"コン", "\xF0\x9F\x98\x80"}},
        {"raw string", R"x(f(R"("\x41" \n)");)x", {R"("\x41" \n)"}},
        {"raw string with a delimiter", R"x(f(u8R"d(a)"b)d");)x", {"a)\"b"}},
        {"character literals stand alone", R"(f('\'', '"', "a" 'b' "c");)", {"'", "\"", "a", "b", "c"}},
        {"digit separators are no quotes", R"(f(1'000'000, 0xFF'FF, "x", 1e+5'0);)", {"x"}},
        {"identifiers end a join", R"(f("a" X "b");)", {"a", "b"}},
        {"a user-defined suffix keeps the join", R"(f("a"_s "b");)", {"ab"}},
        {"prefix-like names are names", R"(f(u8, R, "a");)", {"a"}},
        {"comments hide quotes", "// \"no\" it's\n/* \"no\" */ f(\"yes\");", {"yes"}},
        {"an include's file name is no text",
         "#include \"program/x.h\"\n#define K \"kept\"\n\"after\"",
         {"kept", "after"}},
        {"line splice inside a literal", "f(\"ab\\\ncd\");", {"abcd"}},
    };
    for (const auto& c : cases) {
        const auto reading = Lumo::SourceLiterals::Read(c.source);
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(reading.errors.empty()) << c.name << ": " << reading.errors.front();
        EXPECT_EQ(Texts(reading), c.texts) << c.name;
    }
}

TEST(SourceLiterals, GivesTheLineAJoinedLiteralStartsOn) {
    const auto reading = Lumo::SourceLiterals::Read("int a;\n\nf(\"one \"\n  \"two\");\n// x\ng('c');\n");
    ASSERT_EQ(reading.literals.size(), 2u);
    EXPECT_EQ(reading.literals[0].text, "one two");
    EXPECT_EQ(reading.literals[0].line, 3u);
    EXPECT_EQ(reading.literals[1].line, 6u);
}

struct ErrorCase {
    const char* name;
    std::string source;
    std::string error;
};

// A literal the compiler would refuse, or read otherwise than the step could, is named with its line and left out.
TEST(SourceLiterals, RefusesWhatItCannotRead) {
    // The limit depends on the literal's unit: 0x30B3 is refused here in a plain literal, whose
    // units are bytes, yet accepted above with a u prefix. Octal 777 is 511, also past 255. D800
    // is half of a surrogate pair and no character by itself.
    const ErrorCase cases[] = {
        {"unknown escape", "x;\nf(\"a\\qb\");", "line 2: unknown escape \\q"},
        {"\\x past a byte", R"(f("\x30B3");)", "line 1: \\x escape \\x30B3 out of range for its literal"},
        {"octal past a byte", R"(f("\777");)", "line 1: octal escape \\777 out of range for its literal"},
        {"\\x without digits", R"(f("\xg");)", "line 1: \\x without hex digits"},
        {"short \\u", R"(f("\u30");)", "line 1: \\u needs 4 hex digits"},
        {"surrogate \\u", R"(f("\uD800");)", "line 1: \\uD800 names no character"},
        {"not closed", "f(\"abc);\n", "line 1: string literal not closed on its line"},
        {"raw not closed", "f(R\"(abc", "line 1: raw string not closed"},
    };
    for (const auto& c : cases) {
        const auto reading = Lumo::SourceLiterals::Read(c.source);
        // ASSERT guards the index below; a failure leaves the whole test, so later rows are not
        // run.
        ASSERT_EQ(reading.errors.size(), 1u) << c.name;
        EXPECT_EQ(reading.errors[0], c.error) << c.name;
        EXPECT_TRUE(reading.literals.empty()) << c.name << ": " << reading.literals.front().text;
    }
}

} // namespace
