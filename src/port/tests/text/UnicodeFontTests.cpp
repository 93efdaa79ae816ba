/*
 * Runs the font layer on small font files that the tests write into their own home directory, and
 * checks the textures and widths it hands back. Glyphs come from the bitmap font by default; an
 * environment switch or a console variable chooses the outline font, and the bitmap font fills in
 * for code points it lacks. The switch holds for the run, so it is set before the first font call
 * or after Port::Font::Reset, while the variable may change between calls. The UTF-8 decoder is
 * tested on its own at the end.
 */
#include "TextFixture.h"

#include "fakes/BuiltinResources.h"
#include "port/tests/text/TinyFont.h"

#include <algorithm>
#include <filesystem>

using namespace TextTesting;

namespace {

// "A" of Unifont, 8 pixels wide, and a 16-pixel-wide box outline.
const std::string kHexA = "0041:0000000018242442427E424242420000\n";
// Sixteen rows of four digits, 64 in all, make a glyph 16 pixels wide; the 32 digits of the "A"
// are two per row.
const std::string kHexBox = "25A1:0000000000003FFC20042004200420042004200420042004200420043FFC0000\n";
constexpr uint32_t kBox = 0x25A1;

class UnicodeFont : public TextTest {
protected:
    void UseHex(const std::string& text) const { AppFile("assets/font/unifont_subset.hex", text); }
    void UsePopFont() const {
        AppFile("assets/font/pop_subset.ttf",
                Fakes::TemporaryFolder::Read("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"));
    }
};

struct FontSizeCase {
    int height;
    int narrow[3]; // draw width, texture width, advance of an 8-pixel glyph
    int wide[3];
};

class UnifontSizes : public UnicodeFont, public ::testing::WithParamInterface<FontSizeCase> {};

TEST_P(UnifontSizes, KeepTheOutlinedCellScaledToTheHeight) {
    UseHex(kHexA + kHexBox);
    const FontSizeCase& c = GetParam();
    int tw = 0, dw = 0, adv = 0;
    ASSERT_NE(Port_Font_Glyph('A', c.height, &tw, &dw, &adv), nullptr);
    // The call hands back the texture width first, but the case lists the draw width first, so the
    // values are reordered.
    EXPECT_EQ((std::vector<int>{dw, tw, adv}), (std::vector<int>{c.narrow[0], c.narrow[1], c.narrow[2]}));
    ASSERT_NE(Port_Font_Glyph(kBox, c.height, &tw, &dw, &adv), nullptr);
    EXPECT_EQ((std::vector<int>{dw, tw, adv}), (std::vector<int>{c.wide[0], c.wide[1], c.wide[2]}));
}

// The outline adds a pixel on every side, so cells are 10 or 18 wide and 18 high, and the advance
// is the glyph width plus one. All of it scales by height / 18 and is rounded: at 16 a narrow
// glyph draws 10 * 16 / 18 = 8.9, so 9, and advances 9 * 16 / 18 = 8. The texture width is the
// draw width rounded up to a multiple of 8, here 16.
INSTANTIATE_TEST_SUITE_P(
    Heights, UnifontSizes,
    ::testing::Values(FontSizeCase{1, {1, 8, 1}, {1, 8, 1}}, FontSizeCase{8, {4, 8, 4}, {8, 8, 8}},
                      FontSizeCase{12, {7, 8, 6}, {12, 16, 11}}, FontSizeCase{16, {9, 16, 8}, {16, 16, 15}},
                      FontSizeCase{18, {10, 16, 9}, {18, 24, 17}}, FontSizeCase{24, {13, 16, 12}, {24, 24, 23}},
                      FontSizeCase{32, {18, 24, 16}, {32, 32, 30}}, FontSizeCase{64, {36, 40, 32}, {64, 64, 60}}),
    [](const ::testing::TestParamInfo<FontSizeCase>& p) { return "Height" + std::to_string(p.param.height); });

TEST_F(UnicodeFont, AtEighteenPixelsInkIsWhiteAndTheOutlineBlackOnePixelAround) {
    UseHex(kHexA);
    int tw = 0, dw = 0, adv = 0;
    const unsigned char* tex = Port_Font_Glyph('A', 18, &tw, &dw, &adv);
    ASSERT_NE(tex, nullptr);
    // Gives false outside the glyph, so the neighbour search may step over its edges. Bit 7 is the
    // leftmost pixel: row 4, 0x18, has ink in columns 3 and 4.
    const auto pixel = [](int x, int y) {
        static const uint8_t rows[16] = {0, 0, 0, 0, 0x18, 0x24, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0};
        return x >= 0 && x < 8 && y >= 0 && y < 16 && (rows[y] >> (7 - x) & 1) != 0;
    };
    for (int y = 0; y < 18; y++) {
        for (int x = 0; x < tw; x++) {
            bool near = false;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    near |= pixel(x - 1 + dx, y - 1 + dy);
                }
            }
            // Nothing is scaled at 18 pixels, so glyph pixel (3, 4) lands on texel (4, 5) and is
            // ink, while texel (3, 5) only touches ink and is outline. Ink is tested before near,
            // because near is also true for ink itself.
            const unsigned char expected = x >= dw ? 0x00 : pixel(x - 1, y - 1) ? 0xFF : near ? 0x0F : 0x00;
            ASSERT_EQ(tex[y * tw + x], expected) << "texel " << x << "," << y;
        }
    }
}

TEST_F(UnicodeFont, SpaceIsEmptyWithItsAdvance) {
    UseHex("0020:00000000000000000000000000000000\n");
    int tw = 0, dw = 0, adv = 0;
    const unsigned char* tex = Port_Font_Glyph(' ', 16, &tw, &dw, &adv);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(adv, 8);
    // A glyph without ink gets no outline either, yet it has a texture rather than null.
    EXPECT_EQ(std::count(tex, tex + tw * 16, 0), tw * 16);
}

TEST_F(UnicodeFont, HexLinesAreReadLikeTheFormatSays) {
    // 'B' stays unknown because its line starts with '#', although a colon and 32 digits follow. A
    // trailing blank and carriage return do no harm, while 30 or 48 digits drop the line.
    UseHex("# comment 0042:0000000018242442427E424242420000\n"
           "0041:0000000018242442427E424242420000 \r\n"
           "0043:0000000018242442427E4242424200\n"             // 30 digits
           "0044:0000000018242442427E4242424200000000000000\n" // 48 digits
           "no colon\n"
           "\n"
           "0045:00000000000000000000000000000000\n"
           "0045:0000000000000000000000000000000000000000000000000000000000000000\n");
    EXPECT_EQ(Port_Font_HasGlyph('A'), 1);
    EXPECT_EQ(Port_Font_HasGlyph('B'), 0);
    EXPECT_EQ(Port_Font_HasGlyph('C'), 0);
    EXPECT_EQ(Port_Font_HasGlyph('D'), 0);
    int tw = 0, dw = 0, adv = 0;
    ASSERT_NE(Port_Font_Glyph('E', 16, &tw, &dw, &adv), nullptr);
    EXPECT_EQ(dw, 16) << "the second line, 16 pixels wide, replaced the first";
}

TEST_F(UnicodeFont, OutOfRangeHeightAndUnknownCodePointGiveNullAndWriteNothing) {
    UseHex(kHexA);
    // The second round still has the Unifont file, so 'A' can be found and the null comes from the
    // height alone.
    for (const bool pop : {false, true}) {
        Port::Font::Reset();
        Fakes::ScopedEnv font("PORT_TEXT_FONT", pop ? std::optional<std::string>("pop") : std::nullopt);
        if (pop) {
            UsePopFont();
        }
        int tw = -7, dw = -7, adv = -7;
        EXPECT_EQ(Port_Font_Glyph('A', 0, &tw, &dw, &adv), nullptr);
        EXPECT_EQ(Port_Font_Glyph('A', 65, &tw, &dw, &adv), nullptr);
        EXPECT_EQ(Port_Font_Glyph(0x4E00, 16, &tw, &dw, &adv), nullptr);
        EXPECT_EQ((std::vector<int>{tw, dw, adv}), (std::vector<int>{-7, -7, -7}));
    }
}

// A font claiming an advance of 32767 units made glyphs up to a hundred thousand pixels wide, seconds each to draw.
TEST_F(UnicodeFont, AGlyphOfAFontThatClaimsAHugeAdvanceIsAtMostTwoEmsWide) {
    AppFile("assets/font/pop_subset.ttf", TinyFont('X', {{100, 0}, {900, 0}, {900, 700}, {100, 700}}, 32767));
    Fakes::ScopedEnv font("PORT_TEXT_FONT", "pop");
    int tw = 0, dw = 0, adv = 0;
    const unsigned char* tex = Port_Font_Glyph('X', 16, &tw, &dw, &adv);
    ASSERT_NE(tex, nullptr);
    // Without a limit, 32767 units at 1000 to the em would be about 524 pixels; two ems at height
    // 16 are 32. A pixel of outline on each side makes 34, which rounds up to a texture of 40.
    EXPECT_EQ(adv, 32);
    EXPECT_LE(dw, tw);
    EXPECT_LE(tw, 40);
    EXPECT_NE(*std::max_element(tex, tex + tw * 16), 0) << "the ink is still drawn";
}

TEST_F(UnicodeFont, SameGlyphTwiceIsTheSameTexture) {
    UseHex(kHexA);
    int tw = 0, dw = 0, adv = 0;
    const unsigned char* first = Port_Font_Glyph('A', 20, &tw, &dw, &adv);
    // A request at another height comes in between, so remembering just the last glyph would not
    // be enough.
    Port_Font_Glyph('A', 21, &tw, &dw, &adv);
    EXPECT_EQ(Port_Font_Glyph('A', 20, &tw, &dw, &adv), first);
}

TEST_F(UnicodeFont, MissingUnifontSaysSoOnce) {
    Fakes::StderrCapture err;
    int tw = 0, dw = 0, adv = 0;
    EXPECT_EQ(Port_Font_Glyph('A', 16, &tw, &dw, &adv), nullptr);
    EXPECT_EQ(Port_Font_HasGlyph('A'), 0);
    const std::string expected = "[font] " + (mHome.Path() / "assets/font/unifont_subset.hex").string() +
                                 " not found: translated text will not draw\n";
    // The whole captured text is compared after two calls that both miss, so a second line would
    // fail the test.
    EXPECT_EQ(err.Text(), expected);
}

constexpr uint32_t kHeart = 0xF004; // a glyph of the icon font that stands in for the rounded font

TEST_F(UnicodeFont, PopGlyphIsInkInsideAnOutlineWithPadding) {
    UseHex(kHexA);
    UsePopFont();
    Fakes::ScopedEnv font("PORT_TEXT_FONT", "pop");
    EXPECT_EQ(Port_Font_HasGlyph(kHeart), 1);
    int tw = 0, dw = 0, adv = 0;
    const unsigned char* tex = Port_Font_Glyph(kHeart, 32, &tw, &dw, &adv);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(dw, adv + 4) << "two columns of room on each side at 32 pixels";
    EXPECT_EQ(tw % 8, 0);
    int ink = 0, outline = 0;
    for (int i = 0; i < tw * 32; i++) {
        ink += tex[i] == 0xFF;
        outline += tex[i] == 0x0F;
    }
    EXPECT_GT(ink, 50);
    EXPECT_GT(outline, 20);
    for (int y = 0; y < 32; y++) {
        for (int x = dw; x < tw; x++) {
            ASSERT_EQ(tex[y * tw + x], 0) << "past the draw width";
        }
    }
}

TEST_F(UnicodeFont, FontChoice) {
    UseHex(kHexA);
    UsePopFont();
    int tw = 0, dw = 0, adv = 0;
    // Console variable 1 chooses the rounded font while the switch is unset.
    CVarSet(Port::kCVarTextFont, 1);
    EXPECT_EQ(Port_Font_HasGlyph(kHeart), 1);
    // No Reset comes before this: unlike the switch, the variable counts again on later calls.
    CVarSet(Port::kCVarTextFont, 0);
    EXPECT_EQ(Port_Font_HasGlyph(kHeart), 0) << "a change takes effect at once";
    // Any other value of the switch keeps Unifont for the run, whatever the variable says.
    Port::Font::Reset();
    {
        Fakes::ScopedEnv font("PORT_TEXT_FONT", "unifont");
        CVarSet(Port::kCVarTextFont, 1);
        EXPECT_EQ(Port_Font_HasGlyph(kHeart), 0);
    }
    // With the rounded font chosen, a code point it lacks comes from Unifont.
    Port::Font::Reset();
    Fakes::ScopedEnv font("PORT_TEXT_FONT", "pop");
    EXPECT_EQ(Port_Font_HasGlyph('A'), 1);
    ASSERT_NE(Port_Font_Glyph('A', 18, &tw, &dw, &adv), nullptr);
    // The icon font has no 'A'; 10 is the 8-pixel glyph plus its outline, unscaled at height 18.
    EXPECT_EQ(dw, 10) << "Unifont's size";
}

TEST_F(UnicodeFont, UnreadablePopFontFallsBackToUnifontWithALine) {
    UseHex(kHexA);
    AppFile("assets/font/pop_subset.ttf", "not a font");
    Fakes::ScopedEnv font("PORT_TEXT_FONT", "pop");
    // The capture starts before the first glyph call, because the line is printed when that call
    // tries to load the font.
    Fakes::StderrCapture err;
    int tw = 0, dw = 0, adv = 0;
    EXPECT_NE(Port_Font_Glyph('A', 16, &tw, &dw, &adv), nullptr);
    EXPECT_TRUE(err.Contains("[font] " + (mHome.Path() / "assets/font/pop_subset.ttf").string() +
                             " not loaded: translated text uses Unifont\n"))
        << err.Text();
}

TEST_F(UnicodeFont, ChoosingPopDrawsWithTheRoundedFontOfTheBuiltInArchive) {
    const Fakes::BuiltinResources resources;
    ResourceSetResourceManager(resources.Manager());
    struct Case {
        const char* name;
        std::optional<std::string> fontSwitch;
        int textFont;
    };
    for (const Case& c : {Case{"Switch", "pop", 0}, Case{"ConsoleVariable", std::nullopt, 1}}) {
        // Each round chooses the font by one route with the other left off, and the Reset keeps
        // the first round's font from serving the second.
        Port::Font::Reset();
        Fakes::ScopedEnv font("PORT_TEXT_FONT", c.fontSwitch);
        CVarSet(Port::kCVarTextFont, c.textFont);
        Fakes::StderrCapture err;
        int tw = 0, dw = 0, adv = 0;
        ASSERT_NE(Port_Font_Glyph(0x3042, 16, &tw, &dw, &adv), nullptr) << c.name;
        // A full-width kana of the outline font spans one em, with a one-pixel outline on either side; Unifont's
        // would be 16 wide and advance 15.
        EXPECT_EQ(adv, 16) << c.name;
        EXPECT_EQ(dw, 18) << c.name;
        // Falling back to Unifont prints a line with this tag, so silence belongs to a font that
        // loaded.
        EXPECT_FALSE(err.Contains("[font]")) << c.name << ": " << err.Text();
    }
    ResourceSetResourceManager(nullptr);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<uint32_t, int>> steps; // code point, bytes moved
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, StepsThroughTheText) {
    const char* p = GetParam().bytes.c_str();
    for (const auto& [cp, moved] : GetParam().steps) {
        const char* before = p;
        // The call moves p itself, so the saved pointer tells how many bytes were used. At the end
        // of the text it gives 0 and stays put, even when called again.
        EXPECT_EQ(Port_Utf8Next(&p), cp);
        EXPECT_EQ(p - before, moved);
    }
}

// C3 A9 decodes to 3 * 64 + 41 = 0xE9. A broken sequence gives one 0xFFFD and stops before the
// byte that does not fit, which is then read afresh: E3 81 41 moves 2, then 41 is 'A'. That letter
// is written as an escape because a plain A would be taken as one more hex digit of the escape
// before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(Utf8Case{"Ascii", "A", {{'A', 1}, {0, 0}, {0, 0}}},
                      Utf8Case{"TwoBytes", "\xc3\xa9", {{0xE9, 2}, {0, 0}}},
                      Utf8Case{"ThreeBytes", "\xe3\x81\x82", {{0x3042, 3}}},
                      Utf8Case{"FourBytes", "\xf0\x9f\x98\x80", {{0x1F600, 4}}},
                      Utf8Case{"LeadBeforeTheEnd", "\xc3", {{0xFFFD, 1}, {0, 0}}},
                      Utf8Case{"ThirdByteNotAContinuation", "\xe3\x81\x41", {{0xFFFD, 2}, {0x41, 1}}},
                      Utf8Case{"FourthByteNotAContinuation", "\xf0\x9f\x98Z", {{0xFFFD, 3}, {'Z', 1}}},
                      Utf8Case{"StrayContinuation", "\x80x", {{0xFFFD, 1}, {'x', 1}}}),
    [](const ::testing::TestParamInfo<Utf8Case>& p) { return p.param.name; });

} // namespace
