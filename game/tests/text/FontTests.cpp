/*
 * Checks text drawing along two paths: the game's bitmap font, and the port's UTF-8 font used for
 * translated text. The bitmap tests place a context with blank glyph files in gBitmapFont, print,
 * and compare the display list words, mostly rectangle corners and texture addresses. The quad
 * tests instead follow the lists that Font_PrintfToDisplayList builds in an arena. The translated
 * tests add a temporary home folder with a blank font and a chosen language, and cover line
 * fitting, where Port_Font_FitNext has to come before the print it applies to.
 */
#include "fakes/DisplayListWords.h"

#include "game/gfx/gfx_buffer.h"
#include "game/text/font.h"

#include "fakes/LiftedBytes.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/lift/frist_lift.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using ::testing::ElementsAreArray;
using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

namespace {

// A glyph file of a set: 257 images of width x height bytes, the last the second-cycle texture.
struct GlyphFile {
    std::vector<u8> bytes;
    GlyphFile(int width, int height) : bytes(static_cast<size_t>(width * height * 257)) {}
    // Glyphs lie one after another at a byte a texel, so a drawn glyph can be identified by
    // address alone: glyph 17 of a 16 x 16 set starts 4352 bytes in.
    uintptr_t Glyph(int width, int height, int g) const {
        return reinterpret_cast<uintptr_t>(bytes.data()) + static_cast<uintptr_t>(width * height * g);
    }
};

// The left and right edges, in pixels, of the texture rectangles drawn.
std::vector<std::pair<int, int>> RectColumns(const std::vector<Word>& words) {
    std::vector<std::pair<int, int>> columns;
    for (const Word& w : OfOpcode(words, 0xE4)) {
        // Corners are 12-bit fields in quarter pixels, the left edge in the second word and the
        // right edge in the first. A left field of 0x050 is 80 / 4 = 20.
        columns.emplace_back(static_cast<int>((w.w1 >> 12 & 0xFFF) / 4), static_cast<int>((w.w0 >> 12 & 0xFFF) / 4));
    }
    return columns;
}

std::vector<int> RectTops(const std::vector<Word>& words) {
    std::vector<int> tops;
    for (const Word& w : OfOpcode(words, 0xE4)) {
        tops.push_back(static_cast<int>((w.w1 & 0xFFF) / 4));
    }
    return tops;
}

class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        BitmapFont::Reset();
        // The values are advance, height, width and texture. Sets 1, 3 and 4 stay empty, so a
        // drawing test must keep to sets 0, 2 and 5.
        mContext.sets[0] = {10, 10, 16, mSet0.bytes.data()};
        mContext.sets[2] = {16, 16, 16, mSet2.bytes.data()};
        mContext.sets[5] = {32, 32, 32, mSet5.bytes.data()};
        mContext.set = 2;
        mContext.lineHeight = 20;
        gBitmapFont.D_800AD200 = &mContext;
    }
    // The global pointer refers to a member of this fixture and has to be dropped before the
    // fixture goes.
    void TearDown() override { BitmapFont::Reset(); }

    FontContext mContext{};
    GlyphFile mSet0{16, 10};
    GlyphFile mSet2{16, 16};
    GlyphFile mSet5{32, 32};
    ListCapture mList;
};

struct IndexCase {
    const char* name;
    s32 code;
    s32 glyph;
};

class GlyphIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(GlyphIndex, CodeMapsToItsGlyphWithoutTheGameTables) {
    EXPECT_EQ(Font_GetGlyphIndex(GetParam().code), GetParam().glyph);
}

// Digits count up from 16, capitals from 26 and small letters from 149, so 0x235A gives 26 + 25 =
// 51. With no tables lifted, a table lookup adds 0, which leaves the bare bases 175 for hiragana
// and 69 for katakana.
INSTANTIATE_TEST_SUITE_P(
    Codes, GlyphIndex,
    ::testing::Values(IndexCase{"FirstDigit", 0x2330, 16}, IndexCase{"LastDigit", 0x2339, 25},
                      IndexCase{"FirstCapital", 0x2341, 26}, IndexCase{"LastCapital", 0x235A, 51},
                      IndexCase{"FirstSmallLetter", 0x2361, 149}, IndexCase{"LastSmallLetter", 0x237A, 174},
                      IndexCase{"HiraganaRowWithoutTableAt175", 0x2421, 175},
                      IndexCase{"KatakanaRowWithoutTableAt69", 0x2573, 69}, IndexCase{"SmallVu", 0x2574, 255},
                      IndexCase{"AsciiWithoutTableIs0", 0x41, 0}, IndexCase{"BetweenRanges", 0x2340, 0},
                      IndexCase{"Delete", 0x7F, 0}, IndexCase{"OnlyTheLow16BitsCount", 0x12330, 16}),
    [](const ::testing::TestParamInfo<IndexCase>& p) { return std::string(p.param.name); });

// The game's three glyph tables as lifted data: each console address resolves to its host bytes.
class LiftedGlyphTables {
public:
    // The three start values differ so that a result shows which table it came from. The object
    // owns the bytes and has to live as long as the lookups.
    LiftedGlyphTables() {
        Add(0x80060840, 94, 10);
        Add(0x800608A0, 83, 20);
        Add(0x800608F4, 86, 100);
        mBytes.Install();
    }

private:
    // Entry i of the table holds base + i.
    void Add(uint32_t addr, uint32_t count, int base) {
        std::vector<u8> table(count);
        for (uint32_t i = 0; i < count; i++) {
            table[i] = static_cast<u8>(base + static_cast<int>(i));
        }
        mBytes.Add(addr, std::move(table));
    }
    Fakes::LiftedBytes mBytes;
};

// The codes probe the ends of the tables: 0x7E is entry 93 of 94 and 0x2177 is entry 85 of 86.
// Hiragana and katakana share the middle table and differ only in their base, so 0x2523 is 69 plus
// entry 2, which holds 22.
TEST(GlyphIndexTables, AsciiPunctuationAndKanaComeFromTheGameTables) {
    LiftedGlyphTables tables;
    EXPECT_EQ(Font_GetGlyphIndex(0x21), 10);
    EXPECT_EQ(Font_GetGlyphIndex(0x7E), 10 + 93);
    EXPECT_EQ(Font_GetGlyphIndex(0x2122), 100);
    EXPECT_EQ(Font_GetGlyphIndex(0x2177), 100 + 85);
    EXPECT_EQ(Font_GetGlyphIndex(0x2421), 175 + 20);
    EXPECT_EQ(Font_GetGlyphIndex(0x2523), 69 + 22);
}

TEST_F(BitmapFontTest, CharacterLoadsItsGlyphAndDrawsOneAdvanceWide) {
    mContext.spacing = -2;
    // Spacing changes only the returned x, 34 here. The rectangle keeps the glyph's full 16
    // pixels.
    EXPECT_EQ(Font_DrawChar(20, 30, 0x2330), 20 + 16 - 2);
    // The image is loaded as 128 16-bit texels, which are the 256 bytes of a 16 x 16 glyph, and
    // then drawn as 8-bit texels. The rectangle runs from (20, 30) to (36, 46), in quarter pixels
    // 0x050, 0x078 to 0x090, 0x0B8.
    const std::vector<Word> golden = {
        {0xFD700000, mSet2.Glyph(16, 16, 16)},
        {0xF5700000, 0x07080200},
        {0xE6000000, 0},
        {0xF3000000, 0x0707F400},
        {0xE7000000, 0},
        {0xF5680400, 0x00080200},
        {0xF2000000, 0x0003C03C},
        {0xE40900B8, 0x00050078},
        {0xE1000000, 0},
        {0xF1000000, 0x04000400},
    };
    EXPECT_THAT(mList.Words(), ElementsAreArray(golden));
    EXPECT_EQ(mContext.texture, mSet2.Glyph(16, 16, 16)) << "remembered as the texture loaded last";
}

// Texture rectangles as drawn: corners in whole pixels and the texture start row in texels.
struct GlyphRows {
    int top;
    int bottom;
    int t;
    bool operator==(const GlyphRows&) const = default;
};

std::vector<GlyphRows> RectRows(const std::vector<Word>& words) {
    std::vector<GlyphRows> rows;
    // The word after a rectangle holds its texture start, with t in the lower half and five
    // fraction bits. The loop stops one short of the end because it reads that following word.
    for (size_t i = 0; i + 1 < words.size(); i++) {
        if ((words[i].w0 >> 24) == 0xE4) {
            rows.push_back({static_cast<int>((words[i].w1 & 0xFFF) / 4), static_cast<int>((words[i].w0 & 0xFFF) / 4),
                            static_cast<int>((words[i + 1].w1 & 0xFFFF) / 32)});
        }
    }
    return rows;
}

// The command's corners hold no negative row: a glyph starting above the screen is cut at row 0 with its texture
// start moved down by the rows cut, and one wholly above draws nothing.
TEST_F(BitmapFontTest, GlyphRowsAboveTheScreenAreCutWithTheirTextureStartMoved) {
    struct Case {
        s32 y;
        std::vector<GlyphRows> rows;
    };
    // A glyph of set 2 has 16 rows. At y = -6 ten are left, starting at texture row 6, at -15 a
    // single one, and at -16 none.
    const Case cases[] = {{4, {{4, 20, 0}}},   {0, {{0, 16, 0}}}, {-6, {{0, 10, 6}}},
                          {-15, {{0, 1, 15}}}, {-16, {}},         {-40, {}}};
    for (const Case& c : cases) {
        mList.Clear();
        Font_DrawChar(20, c.y, 0x2330);
        EXPECT_EQ(RectRows(mList.Words()), c.rows) << c.y;
    }
}

TEST_F(BitmapFontTest, PrintWalksTwoByteCodesAndBreaksLines) {
    mContext.spacing = 1;
    // The byte pair A3 B0 with its high bits masked off is code 0x2330, the digit 0. Each glyph
    // advances 16 + 1, so the second starts at 27, and the newline returns to x = 10 and adds the
    // line height of 20.
    Font_Printf(10, 40, "\xA3\xB0%c\n\xA3\xB1", 'A');
    const std::vector<Word> words = mList.Words();
    EXPECT_EQ(RectColumns(words), (std::vector<std::pair<int, int>>{{10, 26}, {27, 43}, {10, 26}}));
    EXPECT_EQ(RectTops(words), (std::vector<int>{40, 40, 60}));
    const std::vector<Word> images = OfOpcode(words, 0xFD);
    EXPECT_EQ(images[0].w1, mSet2.Glyph(16, 16, 16));
    EXPECT_EQ(images[2].w1, mSet2.Glyph(16, 16, 17));
}

TEST_F(BitmapFontTest, LoneHighByteAtTheEndIsDrawnAsAOneByteCode) {
    // Without the tables any one-byte code would give glyph 0, and the masking could not be seen.
    LiftedGlyphTables tables;
    Font_Printf(0, 0, "\xA3");
    const std::vector<Word> images = OfOpcode(mList.Words(), 0xFD);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].w1, mSet2.Glyph(16, 16, 10 + 0x23 - 0x21)) << "0xA3 masked to 0x23";
}

TEST_F(BitmapFontTest, WithNewlinesDisabledANewlineIsDrawnAsGlyph0) {
    Font_DisableNewlines();
    Font_Printf(0, 0, "\xA3\xB0\n\xA3\xB0");
    const std::vector<Word> images = OfOpcode(mList.Words(), 0xFD);
    ASSERT_EQ(images.size(), 3u);
    // The newline takes glyph 0, and all three glyphs stay in row 0.
    EXPECT_EQ(images[1].w1, mSet2.Glyph(16, 16, 0));
    EXPECT_EQ(RectTops(mList.Words()), (std::vector<int>{0, 0, 0}));
    Font_EnableNewlines();
    // The flag means that newlines are drawn as glyphs, so enabling line breaks clears it.
    EXPECT_EQ(mContext.flags & FONT_FLAG_DRAW_NEWLINES, 0);
}

TEST_F(BitmapFontTest, LongFormattedTextIsCutToTheBufferInsteadOfOverrunningIt) {
    const std::string longText(600, '!');
    Font_SetActive(0x01, 0);
    Font_Printf(0, 0, "%s", longText.c_str());
    // Each character drawn is one rectangle, so 255 of the 600 characters were kept.
    EXPECT_EQ(OfOpcode(mList.Words(), 0xE4).size(), 255u);
}

struct MaskCase {
    const char* name;
    s32 mask;
    u8 set;
};

class SetMask : public BitmapFontTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(SetMask, OnlySingleBitsSelectTheUpperSets) {
    mContext.flags = FONT_FLAG_TWO_CYCLE | FONT_FLAG_SECOND_TEXTURE_LOADED;
    // The spacing is taken as a signed byte, so 0xFE becomes 254 - 256 = -2. The loaded mark must
    // go because the second texture belongs to the set's own glyph file, while the two-cycle mode
    // itself stays on.
    Font_SetActive(GetParam().mask, 0xFE);
    EXPECT_EQ(mContext.set, GetParam().set);
    EXPECT_EQ(mContext.spacing, -2);
    EXPECT_EQ(mContext.flags, FONT_FLAG_TWO_CYCLE) << "the second-cycle texture is loaded again";
}

// A mask with two bits, no bits or a bit beyond the six sets falls back to set 0.
INSTANTIATE_TEST_SUITE_P(Masks, SetMask,
                         ::testing::Values(MaskCase{"One", 0x01, 0}, MaskCase{"Two", 0x02, 1},
                                           MaskCase{"Four", 0x04, 2}, MaskCase{"Eight", 0x08, 3},
                                           MaskCase{"Sixteen", 0x10, 4}, MaskCase{"ThirtyTwo", 0x20, 5},
                                           MaskCase{"ThreeIsSet0", 0x03, 0}, MaskCase{"Zero", 0x00, 0},
                                           MaskCase{"SixtyFour", 0x40, 0}),
                         [](const ::testing::TestParamInfo<MaskCase>& p) { return std::string(p.param.name); });

TEST(BitmapFontWithoutContext, ChoosingAStyleDoesNothing) {
    BitmapFont::Reset();
    Font_SetActive(0x02, 1);
    EXPECT_EQ(gBitmapFont.D_800AD200, nullptr);
    EXPECT_EQ(Font_PrintfToDisplayList(0, 0, 100, 100, 0xFFFFFFFF, "x"), nullptr);
}

// With no context a drawn character returns its x unchanged, and the other calls leave the list
// empty.
TEST(BitmapFontWithoutContext, PrintingBeforeTheFontsAreLoadedDrawsNothing) {
    BitmapFont::Reset();
    ListCapture list;
    Font_Printf(0, 0, "%d", 5);
    EXPECT_EQ(Font_DrawChar(7, 0, 0x2330), 7);
    Port_Font_PrintUtf8(0, 0, "A");
    Font_SetLineHeight(10);
    EXPECT_TRUE(list.Words().empty());
}

TEST_F(BitmapFontTest, TwoCycleModeLoadsTheSecondTextureOnceUntilTheStyleChanges) {
    Font_EnableTwoCycleTexturing();
    // Two glyphs in one print share a single load of the second texture, which is image 256, the
    // last in the set's file.
    Font_Printf(0, 0, "\xA3\xB0\xA3\xB1");
    std::vector<Word> second = OfOpcode(mList.Words(), 0xFD);
    ASSERT_EQ(second.size(), 3u) << "the second-cycle image and two glyphs";
    EXPECT_EQ(second[0], (Word{0xFD900000, mSet2.Glyph(16, 16, 256)}));
    const std::vector<Word> tiles = OfOpcode(mList.Words(), 0xF5);
    EXPECT_EQ(tiles[1], (Word{0xF5880500, 0x01080200})) << "tile 1, 8-bit intensity, upper half";
    mList.Clear();
    Font_SetActive(0x04, 0);
    Font_Printf(0, 0, "\xA3\xB0");
    // Choosing the style again, even the same set, forces a new load: one second texture and one
    // glyph. With the mode off only the glyph is left.
    EXPECT_EQ(OfOpcode(mList.Words(), 0xFD).size(), 2u);
    mList.Clear();
    Font_DisableTwoCycleTexturing();
    Font_Printf(0, 0, "\xA3\xB0");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xFD).size(), 1u);
}

TEST_F(BitmapFontTest, BeginningTextForgetsTheStyleFlagsAndTheLastTexture) {
    mContext.flags = FONT_FLAG_TWO_CYCLE | FONT_FLAG_DRAW_NEWLINES;
    mContext.texture = 0x1234;
    mContext.lineHeight = 12;
    // Starting text also puts the line height back to 40, so a caller that wants another one has
    // to set it afterwards.
    Font_BeginTranslucentTextRendering();
    EXPECT_EQ(mContext.flags, 0);
    EXPECT_EQ(mContext.texture, 0u);
    EXPECT_EQ(mContext.lineHeight, 40);
    EXPECT_TRUE(mList.Words().empty()) << "no call of a list the game's data does not have";
}

TEST_F(BitmapFontTest, PrimitiveColourRectangleStepsFourTexelsAcross) {
    Ui_DrawPrimColorRect(8, 16, 100, 20, 1, 2, 3, 4);
    // The corners are (8, 16) and (108, 36) in quarter pixels. The step word holds 0x1000 across
    // and 0x0400 down, which is 4.0 and 1.0 with ten fraction bits.
    const std::vector<Word> golden = {
        {0xFA000000, 0x01020304}, {0xE41B0090, 0x00020040}, {0xE1000000, 0},
        {0xF1000000, 0x10000400}, {0xE3000C00, 0x00080000},
    };
    EXPECT_THAT(mList.Words(), ElementsAreArray(golden));
}

TEST_F(BitmapFontTest, ColoursAreOneCommandEach) {
    Gfx_SetEnvColor(0x11, 0x22, 0x33, 0x44);
    Gfx_SetPrimColor(0x55, 0x66, 0x77, 0x88);
    EXPECT_THAT(mList.Words(), ElementsAreArray(std::vector<Word>{{0xFB000000, 0x11223344}, {0xFA000000, 0x55667788}}));
}

TEST_F(BitmapFontTest, CenteredStartMovesLeftByHalfTheScaledWidth) {
    mContext.spacing = 4;
    // 7 bytes: (7 / 2) x (150 x (16 + 4) / 100) / 2 = 3 x 30 / 2 = 45.
    EXPECT_EQ(Font_GetCenteredStartX(100, 150, "ABCDEFG"), 55);
}

// The display list's own arena: quads and glyph lists are taken from its top.
class QuadFontTest : public BitmapFontTest {
protected:
    // One buffer serves both ends: commands grow up from its start while quads and glyph lists are
    // taken from its end downwards. The base set-up runs first, and the head it left is saved and
    // put back in TearDown.
    void SetUp() override {
        BitmapFontTest::SetUp();
        mSavedTop = gGfxBuffer.D_800AA158.top;
        gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(mArena.data() + mArena.size());
        mSavedHead = gGfxBuffer.displayListHead;
        gGfxBuffer.displayListHead = mArena.data();
    }
    void TearDown() override {
        gGfxBuffer.D_800AA158.top = mSavedTop;
        gGfxBuffer.displayListHead = mSavedHead;
        BitmapFontTest::TearDown();
    }
    std::vector<Gfx> mArena = std::vector<Gfx>(2048);
    u8* mSavedTop = nullptr;
    Gfx* mSavedHead = nullptr;
};

TEST_F(QuadFontTest, QuadsAreWrappedInTheTextColourAndChainedLastGlyphFirst) {
    mContext.spacing = 2;
    Gfx* wrap = Font_PrintfToDisplayList(10, 50, 100, 100, 0x80402010, "\xA3\xB0\xA3\xB1");
    ASSERT_NE(wrap, nullptr);
    // Only the wrapping list is read here. Its sixth word calls the glyph lists, whose address is
    // known only from the result, so the expected words borrow it.
    const std::vector<Word> outer = ListCapture::Until(wrap, 0xDF);
    ASSERT_EQ(outer.size(), 8u);
    const std::vector<Word> expectedOuter = {
        {0xE7000000, 0},          {0xD9FDFFFF, 0},           {0xD7000002, 0xFFFFFFFF}, {0xFC129BFF, 0xFFFFFE38},
        {0xFB000000, 0x80402010}, {0xDE000000, outer[5].w1}, {0xD9FFFFFF, 0x00020000}, {0xDF000000, 0},
    };
    EXPECT_THAT(outer, ElementsAreArray(expectedOuter));

    const auto* last = reinterpret_cast<const Gfx*>(outer[5].w1);
    const std::vector<Word> second = ListCapture::Until(last, 0xDE);
    ASSERT_EQ(second.size(), 10u);
    EXPECT_EQ(second[0].w1, mSet2.Glyph(16, 16, 17)) << "the last glyph's list comes first";
    // Four vertices are loaded, and the next command draws them as the triangles 0-1-2 and 0-2-3,
    // with the indices stored doubled.
    EXPECT_EQ(second[7].w0, 0x01004008u);
    EXPECT_EQ(second[8], (Word{0x06000204, 0x00000406}));
    // This is a branch without return, so the glyph lists run on into each other, and the end
    // command of the first glyph leads straight back to the wrapping list.
    EXPECT_EQ(second[9].w0, 0xDE010000u);
    const auto* first = reinterpret_cast<const Gfx*>(second[9].w1);
    const std::vector<Word> firstWords = ListCapture::Until(first, 0xDE);
    ASSERT_EQ(firstWords.size(), 10u);
    EXPECT_EQ(firstWords[0].w1, mSet2.Glyph(16, 16, 16));
    EXPECT_EQ(firstWords[9], (Word{0xDF000000, 0})) << "the first glyph ends the chain";

    const auto* quad = reinterpret_cast<const Vtx*>(second[7].w1);
    // Second glyph at x = 10 + (2 + 16): corners (28, 50), (28, 34), (44, 34), (44, 50).
    const s16 expected[4][4] = {{28, 50, 0, 0}, {28, 34, 0, 511}, {44, 34, 511, 511}, {44, 50, 511, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(quad[i].n.ob[0], expected[i][0]) << i;
        EXPECT_EQ(quad[i].n.ob[1], expected[i][1]) << i;
        EXPECT_EQ(quad[i].n.tc[0], expected[i][2]) << i;
        EXPECT_EQ(quad[i].n.tc[1], expected[i][3]) << i;
        EXPECT_EQ(quad[i].n.n[2], 127);
        EXPECT_EQ(quad[i].n.a, 255);
    }
}

TEST_F(QuadFontTest, SecondLineSitsBelowTheFirst) {
    // Line step 16 x (150 x 11 / 10) / 100 = 26.
    Gfx* wrap = Font_PrintfToDisplayList(10, 100, 100, 150, 0xFFFFFFFF, "\xA3\xB0\n\xA3\xB1");
    ASSERT_NE(wrap, nullptr);
    // The chain starts with the last glyph drawn, which is the one on the second line.
    const auto* second = reinterpret_cast<const Gfx*>(ListCapture::Until(wrap, 0xDF)[5].w1);
    const auto* quad = reinterpret_cast<const Vtx*>(ListCapture::Until(second, 0xDE)[7].w1);
    EXPECT_EQ(quad[0].n.ob[0], 10);
    // With y pointing up the next line has the smaller value, 100 - 26 = 74.
    EXPECT_EQ(quad[0].n.ob[1], 74);
    EXPECT_EQ(quad[1].n.ob[1], 74 - 24) << "150% of 16 rows";
}

TEST_F(QuadFontTest, TabMovesTheRestOfTheLineLeftByHalfItsWidth) {
    // Tab with 4 bytes after it: (100 x (16 + 0) / 100) x (4 / 2) / 2 = 16.
    Gfx* wrap = Font_PrintfToDisplayList(100, 0, 100, 100, 0xFFFFFFFF, "\t\xA3\xB0\xA3\xB1");
    ASSERT_NE(wrap, nullptr);
    const auto* last = reinterpret_cast<const Gfx*>(ListCapture::Until(wrap, 0xDF)[5].w1);
    const auto* quad = reinterpret_cast<const Vtx*>(ListCapture::Until(last, 0xDE)[7].w1);
    // The line starts at 84 after the shift, and the list read first belongs to the second glyph,
    // 16 further on.
    EXPECT_EQ(quad[0].n.ob[0], 100 - 16 + 16);
}

TEST_F(QuadFontTest, FullArenaGivesNoList) {
    // The arena's top is set only four commands above the head, too little for a glyph's list and
    // quad, so the call has to return null.
    gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(gGfxBuffer.displayListHead + 4);
    EXPECT_EQ(Font_PrintfToDisplayList(0, 0, 100, 100, 0xFFFFFFFF, "\xA3\xB0"), nullptr);
}

// ---- The translated path ----

std::string BlankGlyphs() {
    std::string hex;
    char line[80];
    for (unsigned cp = 0x20; cp < 0x7F; cp++) {
        // One line a character: the code point, a colon and 32 hex digits, which are 16 rows of 8
        // pixels. All digits are zero, because the tests look at placement and never at the
        // shapes.
        std::snprintf(line, sizeof line, "%04X:%032d\n", cp, 0);
        hex += line;
    }
    return hex;
}

class TranslatedFontTest : public BitmapFontTest {
protected:
    // The font file has to be in the home folder before anything is printed, and the port's text
    // and font state is reset first so that nothing cached by an earlier test is used. The
    // language comes last and selects the translated path.
    void SetUp() override {
        Port::Text::Reset();
        Port::Font::Reset();
        Fakes::TemporaryFolder::Write(mHome.Path() / "assets/font/unifont_subset.hex", BlankGlyphs());
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
        BitmapFontTest::SetUp();
        Port_Text_SetLanguage(PORT_LANG_EN);
    }
    void TearDown() override {
        BitmapFontTest::TearDown();
        Port::Text::Reset();
        Port::Font::Reset();
        CVarSetConsoleVariable(nullptr);
    }
    std::string Overflows() const { return Fakes::TemporaryFolder::Read(mHome.Path() / "text_overflows.csv"); }

    // Declared before the environment overrides, because members are built in this order and
    // LUMO_HOME takes its path from the folder.
    Fakes::TemporaryFolder mHome{"quenlow-font"};
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mLanguage{"PORT_LANGUAGE", std::nullopt};
    Fakes::ScopedEnv mTextFont{"PORT_TEXT_FONT", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
};

// At 16 pixels a Unifont letter is drawn 9 pixels wide from a 16-texel texture and advances 8.
TEST_F(TranslatedFontTest, LettersAreDrawnAtTheSetHeightAndSpacesOnlyAdvance) {
    Port_Font_PrintUtf8(10, 20, "A B");
    const std::vector<Word> words = mList.Words();
    EXPECT_EQ(RectColumns(words), (std::vector<std::pair<int, int>>{{10, 19}, {26, 35}}));
    EXPECT_EQ(OfOpcode(words, 0xF2)[0], (Word{0xF2000000, 0x0003C03C}));
    EXPECT_EQ(OfOpcode(words, 0xF1)[0], (Word{0xF1000000, 0x04000400}));
}

TEST_F(TranslatedFontTest, MissingCodePointIsDrawnAsAQuestionMark) {
    int tw = 0, dw = 0, adv = 0;
    // The question mark is fetched at the same height as the print uses, so both must get the same
    // texture address.
    const unsigned char* question = Port_Font_Glyph('?', 16, &tw, &dw, &adv);
    // U+2603 is not among the characters 0x20 to 0x7E that the fixture's font file holds.
    Port_Font_PrintUtf8(0, 0, "\xE2\x98\x83");
    const std::vector<Word> images = OfOpcode(mList.Words(), 0xFD);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].w1, reinterpret_cast<uintptr_t>(question));
    // The missing character counts with the advance of its question mark, so the first line
    // measures 8 + 8 = 16.
    EXPECT_EQ(Port_Font_MeasureUtf8("\xE2\x98\x83"
                                    "A\nAAAA"),
              16)
        << "the first line only";
}

TEST_F(TranslatedFontTest, NewlineStartsTheNextLineAtTheStartingX) {
    Port_Font_PrintUtf8(10, 20, "A\nA");
    EXPECT_EQ(RectColumns(mList.Words()), (std::vector<std::pair<int, int>>{{10, 19}, {10, 19}}));
    EXPECT_EQ(RectTops(mList.Words()), (std::vector<int>{20, 40}));
}

TEST_F(TranslatedFontTest, LinesAboveTheScreenAreCutWithTheirTextureStartMoved) {
    Port_Font_PrintUtf8(10, -30, "A\nA\nA");
    // With a line height of 20 the lines start at -30, -10 and 10. The first ends at -14, and the
    // second keeps its last six rows.
    EXPECT_EQ(RectRows(mList.Words()), (std::vector<GlyphRows>{{0, 6, 10}, {10, 26, 0}}))
        << "the first line wholly above, the second cut by 10 rows, the third whole";
}

TEST_F(TranslatedFontTest, ForcedHeightReplacesTheSetHeight) {
    Port_Font_SetHeight(12);
    // At height 12 a letter advances 8 x 12 / 16 = 6 pixels. A height of 0 returns to the current
    // set's 16.
    EXPECT_EQ(Port_Font_MeasureUtf8("AAA"), 18);
    Port_Font_SetHeight(0);
    EXPECT_EQ(Port_Font_MeasureUtf8("AAA"), 24);
}

TEST_F(TranslatedFontTest, LineSlightlyTooWideIsSqueezedFromTheFitsLeftEdge) {
    // Six letters need 48 pixels; the box from 10 to 48 has 38: 6 x 10 <= 2 x 48, so the scale is 38 / 48.
    EXPECT_EQ(Port_Font_FitNext(10, 48, 1), PORT_LANG_EN);
    Port_Font_PrintUtf8(100, 0, "AAAAAA");
    const std::vector<Word> rects = OfOpcode(mList.Words(), 0xE4);
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[0].w1 >> 12 & 0xFFF, 40u) << "starts at the left edge, not at x";
    // 1024 stands for one texel a pixel. A squeezed letter has to step faster through its texture,
    // here 1293.47 cut to 1293.
    EXPECT_EQ(OfOpcode(mList.Words(), 0xF1)[0].w1 >> 16, 1293u) << "s step 1024 x 48 / 38";
    const auto lastRight = static_cast<int>(rects[5].w0 >> 12 & 0xFFF);
    EXPECT_LE(lastRight, 48 * 4 + 4);
    mList.Clear();
    Port_Font_PrintUtf8(100, 0, "AAAAAA");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xE4)[0].w1 >> 12 & 0xFFF, 400u) << "the fit lasts one print";
}

TEST_F(TranslatedFontTest, SqueezeReachesAnOverflowOfTwiceTheWidthOverTheLetters) {
    // Six letters need 48 pixels: an overflow of 16 (6 x 16 = 2 x 48) is squeezed to 32 / 48, one of 17 is not.
    Port_Font_FitNext(10, 42, 1);
    Port_Font_PrintUtf8(100, 0, "AAAAAA");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xF1)[0].w1 >> 16, 1536u);
    EXPECT_EQ(Overflows().find("AAAAAA"), std::string::npos);
    mList.Clear();
    // The box is 31 wide, so the overflow is 17 and 6 x 17 = 102 exceeds 2 x 48 = 96. The step
    // stays at 1024 and the line goes into the overflow file.
    Port_Font_FitNext(10, 41, 1);
    Port_Font_PrintUtf8(100, 0, "AAAAAA");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xF1)[0].w1 >> 16, 1024u);
    EXPECT_NE(Overflows().find("AAAAAA"), std::string::npos);
}

TEST_F(TranslatedFontTest, LineFarTooWideIsLoggedAndDrawnUnscaled) {
    // The box of 20 leaves an overflow of 28, and 6 x 28 = 168 is far above 96. The line still
    // starts at the box's left edge, 10 x 4 = 40, and not at the x passed in.
    Port_Font_FitNext(10, 30, 2);
    Port_Font_PrintUtf8(100, 0, "AAAAAA");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xE4)[0].w1 >> 12 & 0xFFF, 40u);
    EXPECT_EQ(OfOpcode(mList.Words(), 0xF1)[0].w1 >> 16, 1024u);
    EXPECT_NE(Overflows().find("AAAAAA"), std::string::npos);
}

// The empty first line has width 0 and the box a width of -10, so a scale of box over line would
// divide by zero. The letter on the second line must still come out at the box's left edge and at
// its full 9 pixels.
TEST_F(TranslatedFontTest, EmptyLineInANegativeBoxOnlyLogs) {
    Port_Font_FitNext(50, 40, 1);
    Port_Font_PrintUtf8(0, 0, "\nA");
    EXPECT_EQ(RectColumns(mList.Words()), (std::vector<std::pair<int, int>>{{50, 59}}));
}

TEST_F(TranslatedFontTest, BoxWithoutRoomIsAnOverflowNotASqueezeToNothing) {
    // One letter in a box of width 0 passes the squeeze rule (1 x 8 <= 2 x 8) but has no room to be scaled into.
    Port_Font_FitNext(10, 10, 1);
    Port_Font_PrintUtf8(0, 0, "A");
    EXPECT_EQ(RectColumns(mList.Words()), (std::vector<std::pair<int, int>>{{10, 19}}));
    EXPECT_EQ(OfOpcode(mList.Words(), 0xF1)[0].w1 >> 16, 1024u);
    EXPECT_NE(Overflows().find('A'), std::string::npos);
}

TEST_F(TranslatedFontTest, SqueezeStepStaysInsideItsField) {
    // One letter squeezed to 1/8: the s step 8.0 still fits 5.10 fixed point.
    Port_Font_FitNext(10, 11, 1);
    Port_Font_PrintUtf8(0, 0, "A");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xF1)[0].w1 >> 16, 8192u);
}

struct AlignCase {
    const char* name;
    s32 align;
    int left;
};

class FitAlignment : public TranslatedFontTest, public ::testing::WithParamInterface<AlignCase> {};

// "AA" is 16 wide in a box from 20 to 100. Centred it starts at 20 + (80 - 16) / 2 = 52,
// right-aligned at 100 - 16 = 84, and with alignment 0 it keeps the x of 30.
TEST_P(FitAlignment, LineThatFitsIsPlacedByTheAlignment) {
    Port_Font_FitNext(20, 100, GetParam().align);
    Port_Font_PrintUtf8(30, 0, "AA");
    EXPECT_EQ(RectColumns(mList.Words())[0].first, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Alignments, FitAlignment,
                         ::testing::Values(AlignCase{"KeepX", 0, 30}, AlignCase{"Centre", 1, 52},
                                           AlignCase{"Right", 2, 84}),
                         [](const ::testing::TestParamInfo<AlignCase>& p) { return std::string(p.param.name); });

TEST_F(TranslatedFontTest, FitIsIgnoredInTheGamesOwnLanguage) {
    Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
    // The call reports the language and must store no fit, otherwise the print after switching to
    // English would start at the box's edge, 40 in quarter pixels, instead of at 400.
    EXPECT_EQ(Port_Font_FitNext(10, 48, 1), PORT_LANG_ORIGINAL);
    Port_Text_SetLanguage(PORT_LANG_EN);
    Port_Font_PrintUtf8(100, 0, "AAAAAA");
    EXPECT_EQ(OfOpcode(mList.Words(), 0xE4)[0].w1 >> 12 & 0xFFF, 400u);
}

TEST_F(TranslatedFontTest, PrintfFormatsAndDrawsUtf8) {
    Font_Printf(0, 0, "%d", 42);
    // "42" gives one rectangle a digit, so the number was formatted before it was drawn.
    EXPECT_EQ(OfOpcode(mList.Words(), 0xE4).size(), 2u);
}

} // namespace
