/*
 * Checks the helpers that turn save bytes and user input into text, numbers and back: the text
 * form of raw fields, integer reading, upper-casing, UTF-8 decoding and two name codecs. The tests
 * are tables of independent cases without shared state. For the handheld codec the refusals go
 * through the throwing, the boolean and the error-reporting form, which must agree with each
 * other.
 */
#include "save_model/tests/SaveModelFixture.h"

#include "save_model/tarvel_save_text.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;

namespace {

// A single byte counts as all equal and takes the fill form, while no bytes at all give an empty
// string. One differing byte, as in AB AB AC, switches the whole field to hex.
TEST(RawForms, AllEqualBytesUseTheFillFormOthersHex) {
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {Bytes(354, 0), "fill:00*354"},    {B({7}), "fill:07*1"}, {B({1, 2}), "0102"}, {Bytes(), ""},
        {B({0xAB, 0xAB, 0xAC}), "ababac"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ts::RawToJson(c.bytes.data(), c.bytes.size()), c.text);
        EXPECT_EQ(ts::RawFromJson(c.text, static_cast<long long>(c.bytes.size())), c.bytes) << c.text;
    }
}

// An expected size of -1 means that any size will do. A given size is compared before the fill
// limit, so the same huge count is reported as a wrong size with 6 and as a bad fill with -1.
// Blanks may separate pairs of digits but not split one: "0 102" fails at position 0.
TEST(RawForms, ReadingRefusesWrongSizesAndBadForms) {
    const struct {
        std::string text;
        long long expected;
        std::string error;
    } cases[] = {
        {"fill:00*3", 4, "raw field must be 4 bytes, got 3"},
        {"fill:00", -1, "bad fill value fill:00"},
        {"01 02 03", 2, "raw field must be 2 bytes, got 3"},
        {"0 102", -1, "non-hexadecimal number found in fromhex() arg at position 0"},
        {"012", -1, "non-hexadecimal number found in fromhex() arg at position 2"},
        {"0g", -1, "non-hexadecimal number found in fromhex() arg at position 0"},
        // A fill far beyond any record is refused before it would be made.
        {"fill:00*99999999999", -1, "bad fill value fill:00*99999999999"},
        {"fill:00*99999999999", 6, "raw field must be 6 bytes, got 99999999999"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ts::RawFromJson(c.text, c.expected); }), c.error) << c.text;
    }
    EXPECT_EQ(ts::RawFromJson("01 02", -1), B({1, 2}));
    EXPECT_EQ(ts::RawFromJson("fill:1ff*0", -1), Bytes());
    // The fill value keeps its low byte: 0x1FF becomes 0xFF.
    EXPECT_EQ(ts::RawFromJson("fill:1ff*2", -1), B({0xFF, 0xFF}));
    // ErrorOf catches tarvel_save::Error, so this standard exception has to be checked by its
    // type.
    EXPECT_THROW(ts::RawFromJson("fill:zz*2", -1), std::invalid_argument);
}

// Base 0 takes the base from the prefix. "  -0x1_F " loses its blanks, sign, prefix and
// underscore, leaving 1F, so the result is -31. A leading zero alone stays decimal: "012" is 12.
// INT64_MIN needs care because its magnitude is one more than INT64_MAX can hold.
TEST(ParseInt, ReadsLiteralsAsTheScriptLanguageDoes) {
    const struct {
        std::string text;
        int base;
        int64_t value;
    } cases[] = {
        {"  -0x1_F ", 0, -31},
        {"0b101", 0, 5},
        {"012", 0, 12},
        {"0o17", 0, 15},
        {"+42", 10, 42},
        {"0x1F", 16, 31},
        {"1F", 16, 31},
        {"1_000", 10, 1000},
        {"9223372036854775807", 10, INT64_MAX},
        {"-9223372036854775808", 10, INT64_MIN},
        {"0", 10, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ts::ParseInt(c.text, c.base), c.value) << c.text;
    }
}

// Overflow is refused with the same message as text that is no number, and the message quotes the
// input untrimmed. A 0x prefix is accepted for base 0 or 16 but not for 10.
TEST(ParseInt, RefusesWhatIsNoIntegerAndWhatOverflowsSixtyFourBits) {
    const struct {
        std::string text;
        int base;
    } cases[] = {
        {"", 10},
        {"  ", 10},
        {"0x", 0},
        {"-", 10},
        {"12a", 10},
        {"0b102", 0},
        {"0x1F", 10},
        {"9223372036854775808", 10},
        {"-9223372036854775809", 10},
        {"99999999999999999999", 10},
        {"0xFFFFFFFFFFFFFFFFF", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ts::ParseInt(c.text, c.base); }), "invalid literal for int(): '" + c.text + "'")
            << c.text;
    }
}

// Fractions are cut towards zero, so -2.9 gives -2. Numbers too large for 64 bits stop at
// INT64_MAX, unlike text, which is refused. Text is read in base 10, hence the failure of "0x10".
TEST(PyInt, ConvertsEachKindOfValue) {
    EXPECT_EQ(ts::PyInt(true), 1);
    EXPECT_EQ(ts::PyInt(false), 0);
    EXPECT_EQ(ts::PyInt(2.9), 2);
    EXPECT_EQ(ts::PyInt(-2.9), -2);
    EXPECT_EQ(ts::PyInt("10"), 10);
    EXPECT_EQ(ts::PyInt(-7), -7);
    EXPECT_EQ(ts::PyInt(json(18446744073709551615ull)), INT64_MAX);
    EXPECT_EQ(ts::PyInt(1e300), INT64_MAX);
    const std::pair<json, std::string> failures[] = {
        {json(), "int() argument must be a string or a number, not null"},
        {json::object(), "int() argument must be a string or a number, not object"},
        {json::array(), "int() argument must be a string or a number, not array"},
        {json("0x10"), "invalid literal for int(): '0x10'"},
    };
    for (const auto& [value, error] : failures) {
        // The init-capture is needed because C++17 does not let a lambda capture a structured
        // binding by its plain name.
        EXPECT_EQ(ErrorOf([&v = value] { ts::PyInt(v); }), error);
    }
}

// Shifting by 0x20 is not enough: ß grows to two letters, ÿ and µ have capitals outside Latin-1,
// and ÷ sits among the small letters but would turn into ×.
TEST(Upper, UpperCasesLatinLetters) {
    EXPECT_EQ(ts::Upper("straße"), "STRASSE");
    EXPECT_EQ(ts::Upper("ÿ"), "Ÿ");
    EXPECT_EQ(ts::Upper("àé÷µ"), "ÀÉ÷Μ");
    EXPECT_EQ(ts::Upper("abc-1"), "ABC-1");
}

TEST(CodePoints, DecodesLenientlyWithReplacements) {
    EXPECT_EQ(ts::CodePoints("a\xC3\xA9"), (std::vector<uint32_t>{'a', 0xE9}));
    EXPECT_EQ(ts::CodePoints("\x80z"), (std::vector<uint32_t>{0xFFFD, 'z'}));
    // A sequence cut off after two of its three bytes gives one replacement, not one for each
    // byte.
    EXPECT_EQ(ts::CodePoints("a\xE3\x81"), (std::vector<uint32_t>{'a', 0xFFFD}));
}

TEST(TextOf, GivesTheTextOfStringsAndNameObjects) {
    EXPECT_EQ(ts::TextOf("x"), "x");
    // The text wins over the raw bytes beside it; values without a text string give an empty
    // result.
    EXPECT_EQ(ts::TextOf(json{{"text", "y"}, {"raw", "00"}}), "y");
    EXPECT_EQ(ts::TextOf(5), "");
    EXPECT_EQ(ts::TextOf(json{{"text", 5}}), "");
}

TEST(TobikText, DecodesHandheldBytes) {
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {B({0x80, 0xA0, 0x50}), "Aa"}, {B({0x5D, 0x50}), "<PLAYER>"},  {B({0x00, 0x50}), "<00>"},
        {B({0x81, 0x82}), "BC"},       {B({0x7F, 0xEF, 0xF5}), " ♂♀"}, {B({0xE1, 0xE2, 0xBA}), "<VP><CN>à"},
        {B({0x50, 0x80}), ""},         {B({0xF6, 0xFF, 0xF1}), "09×"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ts::DecodeTobik(c.bytes.data(), c.bytes.size()), c.text);
    }
}

// Groups in angle brackets ignore case and stand for one byte each. Several spellings can share a
// byte: ✕ is written as F1, which decodes as ×, so text need not come back exactly as typed.
TEST(TobikText, EncodesTextAliasesAndGroups) {
    const struct {
        std::string text;
        size_t size;
        Bytes bytes;
    } cases[] = {
        {"Ab", 11, B({0x80, 0xA1, 0x50, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"<player>", 2, B({0x5D, 0x50})},
        {"<m><F>", 3, B({0xEF, 0xF5, 0x50})},
        {"<3c>", 2, B({0x3C, 0x50})},
        {" ", 2, B({0x7F, 0x50})},
        {"’—✕", 4, B({0xE0, 0xE3, 0xF1, 0x50})},
        {"<vp>", 2, B({0xE1, 0x50})},
        {"", 1, B({0x50})},
        {"ABCDEFGHIJ", 11, B({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x50})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ts::EncodeTobik(c.text, c.size, 0), c.bytes) << c.text;
        // The form without an exception, which the decoder's round-trip check uses, gives the same bytes; a
        // buffer that held a longer name before holds only these.
        Bytes codes(14, 0xAA);
        // Starting with 14 bytes, more than the largest field of 11, shows that the buffer is cut
        // to the field size.
        EXPECT_TRUE(ts::TryEncodeTobik(c.text, c.size, 0, codes)) << c.text;
        EXPECT_EQ(codes, c.bytes) << c.text;
    }
    EXPECT_EQ(ts::EncodeTobik("A", 4, 0x50), B({0x80, 0x50, 0x50, 0x50}));
}

// The terminator counts: 11 letters need 12 bytes. An unknown group is named whole in the message,
// not just by its opening bracket.
TEST(TobikText, RefusesWhatItCannotWrite) {
    const struct {
        std::string text;
        size_t size;
        std::string error;
    } cases[] = {
        {"ABCDEFGHIJK", 11, "text 'ABCDEFGHIJK' needs 12 bytes, field has 11"},
        {"€", 11, "character '€' has no Tobik encoding"},
        {"<abc>", 11, "character '<abc>' has no Tobik encoding"},
        {"<x1>", 11, "character '<x1>' has no Tobik encoding"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ts::EncodeTobik(c.text, c.size, 0); }), c.error);
        Bytes codes;
        EXPECT_FALSE(ts::TryEncodeTobik(c.text, c.size, 0, codes)) << c.text;
        std::string error;
        EXPECT_FALSE(ts::TobikEncodable(c.text, c.size, &error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // The message names the character that cannot be written, not the text around it.
    EXPECT_FALSE(ts::TobikEncodable("a€", 11, &error));
    EXPECT_EQ(error, "character '€' has no Tobik encoding");
    EXPECT_TRUE(ts::TobikEncodable("", 1));
}

TEST(TobikText, EveryDecodedByteStringEncodesBackToItself) {
    for (int b = 0; b < 256; b++) {
        // 0x50 cannot round-trip in this field: 50 50 00 decodes to an empty text, which encodes
        // as 50 00 00.
        if (b == 0x50) {
            continue;
        }
        const Bytes field = B({b, 0x50, 0});
        const std::string text = ts::DecodeTobik(field.data(), field.size());
        EXPECT_EQ(ts::EncodeTobik(text, 3, 0), field) << b << " " << text;
    }
}

// Console names end at 0x00 instead of 0x50. A literal '<' byte is shown as <3C>, so that it
// cannot be mistaken for the start of a group when the text is encoded again.
TEST(ConsoleText, DecodesAndEncodesLatinOneNames) {
    const Bytes bytes = B({0x3C, 0x41, 0x00});
    EXPECT_EQ(ts::DecodeQZX(bytes.data(), bytes.size()), "<3C>A");
    EXPECT_EQ(ts::EncodeQZX("<3C>A", 4), B({0x3C, 0x41, 0, 0}));
    EXPECT_EQ(ts::EncodeQZX("é♂<VP>", 4), B({0xE9, 0xA9, 0xBC, 0}));
    // What stands between the brackets is read as a hexadecimal number, blanks, prefix and
    // underscore included: 0x4_1 is 0x41.
    EXPECT_EQ(ts::EncodeQZX("< 0x4_1 >", 2), B({0x41, 0}));
    EXPECT_EQ(ErrorOf([] { ts::EncodeQZX("€", 4); }), "'latin-1' codec can't encode character '€'");
    // Named groups depend on case here: <VP> is known, but <vp> falls through to the number reader
    // and fails there.
    EXPECT_EQ(ErrorOf([] { ts::EncodeQZX("<vp>", 4); }), "invalid literal for int(): 'vp'");
    EXPECT_EQ(ErrorOf([] { ts::EncodeQZX("<100>", 4); }), "byte must be in range(0, 256)");
    EXPECT_EQ(ErrorOf([] { ts::EncodeQZX("abcd", 4); }), "text 'abcd' needs 5 bytes, field has 4");
}

} // namespace
