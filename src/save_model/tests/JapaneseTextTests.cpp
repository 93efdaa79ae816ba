/*
 * Pins a Japanese byte codec and a romaji converter with tables of literal cases. Codec cases run
 * from bytes to text or from text to a field of fixed size, and a sweep over the byte values joins
 * the two directions; the romaji cases do the same for kana and Latin letters. The tests share no
 * state beyond the small decoding helper, so they can run in any order.
 */
#include "save_model/tests/SaveModelFixture.h"

#include "save_model/frist_text.h"

using namespace SaveModelTesting;
namespace ts = tarvel_save;

namespace {

std::string Decode(const Bytes& bytes) {
    return ts::DecodeJp(bytes.data(), bytes.size());
}

// One code serves both scripts, so its neighbours must decide: 0xCD gives ヘ or へ. The right
// neighbour counts before the left, and with none to decide the letter comes out as hiragana.
TEST(JapaneseText, SharedLettersTakeTheScriptOfTheirNeighbours) {
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {B({0x80, 0xCD, 0x81}), "アヘイ"}, // between katakana
        {B({0xB1, 0xCD, 0xB2}), "あへい"}, // between hiragana
        {B({0xCD, 0x50}), "へ"},           // alone
        {B({0xCD, 0xD8, 0xA6}), "ヘリル"}, // the ル on the right decides ヘ, which then decides リ
        {B({0xB1, 0xCD, 0x80}), "あヘア"}, // hiragana on the left does not decide against the right
        {B({0x80, 0xE3, 0xD8}), "アーリ"}, // the long mark is passed over
        {B({0x3D, 0x47, 0x50}), "べぺ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.text);
    }
}

TEST(JapaneseText, DecodesEndsAndEscapes) {
    // 0x00 is an ordinary code shown in brackets; 0x50 ends the text, and so does the end of the
    // buffer.
    EXPECT_EQ(Decode(B({0x00, 0x50})), "<00>");
    EXPECT_EQ(Decode(B({0x50, 0x80})), "");
    EXPECT_EQ(Decode(B({0x80, 0x81, 0x82})), "アイウ");
    EXPECT_EQ(Decode(B({0xF6, 0xF5, 0x7F, 0xEF})), "０♀\u3000♂");
}

// The size includes the 0x50 terminator, and the pad fills what lies behind it: へり in 4 bytes with
// pad 0 is CD D8 50 00.
TEST(JapaneseText, EncodesNamesWithTheirFill) {
    const struct {
        std::string text;
        size_t size;
        uint8_t pad;
        Bytes bytes;
    } cases[] = {
        {"ヘリ", 3, 0x50, B({0xCD, 0xD8, 0x50})},
        {"へり", 4, 0x00, B({0xCD, 0xD8, 0x50, 0x00})},
        {"1?", 3, 0, B({0xF7, 0xE6, 0x50})},
        {"- ", 3, 0, B({0xE3, 0x7F, 0x50})},
        {"<4F><M><f>", 4, 0, B({0x4F, 0xEF, 0xF5, 0x50})},
        {"", 6, 0x50, B({0x50, 0x50, 0x50, 0x50, 0x50, 0x50})},
        {"アイウエオ", 6, 0, B({0x80, 0x81, 0x82, 0x83, 0x84, 0x50})},
        {"．,.", 4, 0, B({0xE5, 0xE8, 0xE4, 0x50})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ts::EncodeJp(c.text, c.size, c.pad), c.bytes) << c.text;
        // The form without an exception, which the decoder's round-trip check uses, gives the same bytes; a
        // buffer that held a longer name before holds only these.
        Bytes codes(9, 0xAA);
        // The buffer starts with 9 bytes and the largest field has 6, so the comparison below also
        // fails if the encoder does not shrink it.
        EXPECT_TRUE(ts::TryEncodeJp(c.text, c.size, c.pad, codes)) << c.text;
        EXPECT_EQ(codes, c.bytes) << c.text;
    }
}

// A field of 6 bytes holds 5 letters and the terminator. A bracket that opens no two-digit code is
// refused as the single character '<'.
TEST(JapaneseText, RefusesCharactersOutsideTheSetAndLongNames) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"A", "'A' is not in the Japanese Tobik character set"},
        {"Ｏ", "'Ｏ' is not in the Japanese Tobik character set"},
        {"<4", "'<' is not in the Japanese Tobik character set"},
        {"<ABC>", "'<' is not in the Japanese Tobik character set"},
        {"アイウエオカ", "'アイウエオカ' is too long: 5 characters at most"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ts::EncodeJp(c.text, 6, 0x50); }), c.error);
        Bytes codes;
        EXPECT_FALSE(ts::TryEncodeJp(c.text, 6, 0x50, codes)) << c.text;
    }
}

TEST(JapaneseText, EveryCodeDecodesAndEncodesBackToItself) {
    for (int b = 0; b < 256; b++) {
        if (b == 0x50) {
            continue;
        }
        // Padded with 0x50 because the encoder below pads with it; any other filler would break
        // the comparison.
        const Bytes field = B({b, 0x50, 0x50});
        EXPECT_EQ(ts::EncodeJp(Decode(field), 3, 0x50), field) << b;
    }
}

// Case carries the script: small letters for hiragana, capitals for katakana. The apostrophe keeps
// ん apart from a following n or y, so しんや becomes shin'ya.
TEST(Romaji, KanaToRomaji) {
    const std::pair<std::string, std::string> cases[] = {
        {"こんにちは", "kon'nichiha"},
        {"トマト", "TOMATO"},
        {"がっこう", "gakkou"},
        {"っ", "xtsu"},
        {"ー", "-"},
        {"Ａ", "{A}"},
        {"？", "?"},
        {"ッ", "XTSU"},
        {"きゃ", "kya"},
        {"キャ", "KYA"},
        {"しんや", "shin'ya"},
        {"ぱん", "pan"},
        {"１．", "1{.}"},
        {"っぁ", "xxa"},
        {"x", "x"},
        {"ヴ", "ヴ"},
    };
    for (const auto& [kana, romaji] : cases) {
        EXPECT_EQ(ts::KanaToRomaji(kana), romaji) << kana;
    }
}

TEST(Romaji, RomajiToKana) {
    const std::pair<std::string, std::string> cases[] = {
        {"kon'nichiha", "こんにちは"},
        {"konnichiha", "こんにちは"},
        {"Kya", "キャ"},
        {"gakkou", "がっこう"},
        {"{a}", "Ａ"},
        {"{.}", "．"},
        {"12", "12"},
        {"TOMATO", "トマト"},
        {"n", "ん"},
        {"-<4F>", "ー<4F>"},
        {"アa", "アあ"},
        {"xtsu", "っ"},
    };
    for (const auto& [romaji, kana] : cases) {
        EXPECT_EQ(ts::RomajiToKana(romaji), kana) << romaji;
    }
    EXPECT_EQ(ErrorOf([] { ts::RomajiToKana("{1}"); }), "{1} is not a full-width letter");
    // Reading stops at the first part that fits no syllable: "ka" is taken, and the message names
    // the remaining "q".
    EXPECT_EQ(ErrorOf([] { ts::RomajiToKana("kaq"); }),
              "cannot read \"q\" as romaji (capitals: katakana, small letters: hiragana)");
}

TEST(Romaji, NamesSurviveTheWayThroughRomaji) {
    // しんいち needs a mark after ん; a plain "shinichi" could be read back as しにち.
    for (const std::string name : {"ソラト", "みゅうじっく", "ガッツ", "しんいち", "ヘリコプ"}) {
        EXPECT_EQ(ts::RomajiToKana(ts::KanaToRomaji(name)), name);
    }
}

} // namespace
