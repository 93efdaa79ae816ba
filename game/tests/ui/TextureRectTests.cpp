/*
 * Checks, word by word, the graphics commands that the 2D texture and pattern drawing functions
 * append to a display list. A ListCapture is opened before the draw, and its words are then
 * compared whole, by position or filtered by opcode with OfOpcode. A visible draw of one image
 * gives seven commands to load and describe the texture and three for the rectangle, and the fixed
 * indices below rest on that order. Corners are held in quarter pixels, texture origins in 1/32
 * texels and steps in 1/1024 texels. The clipped draws also read the global stage, which their
 * fixture sets up.
 */
#include "fakes/DisplayListWords.h"

#include "game/gfx/gfx_rect.h"
#include "game/modes/stage_loader.h"
#include "game/ui/ui_graphics.h"

#include <gtest/gtest.h>

#include <string>

using ::testing::ElementsAreArray;
using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

namespace {

// Shared by the tests as the source image. The expectations use only its address, so its texels
// can stay zero.
u8 sUiImage[128 * 64 * 4];

uintptr_t UiImageAddress() {
    return reinterpret_cast<uintptr_t>(sUiImage);
}

// In copy mode the lower-right corner is the last pixel drawn: x is 10 + 32 - 1 = 41 and y is 20 +
// 22 - 1 = 41, and 41 x 4 = 0xA4 fills both halves of 0xE40A40A4. The horizontal step of 4.0 is
// 0x1000, while the vertical step stays at 1.0, or 0x0400.
TEST(TextureRect, CopyModeDrawsTheInclusiveRectangleWithAStepOfFour) {
    ListCapture list;
    Gfx_DrawTextureRgba16(10, 20, 32, 22, sUiImage, 32, GFX_CYCLE_COPY);
    // The block load ends at texel 32 x 22 - 1 = 703 = 0x2BF. Its row step is 0x100, which is 2048
    // divided by the 8 words of 64 bits in a row. The tile size holds the last column and row in
    // quarter texels: 31 x 4 = 0x7C and 21 x 4 = 0x54.
    const std::vector<Word> golden = {
        {0xFD100000, UiImageAddress()}, {0xF5100000, 0x07080200}, {0xE6000000, 0},
        {0xF3000000, 0x072BF100},       {0xE7000000, 0},          {0xF5101000, 0x00080200},
        {0xF2000000, 0x0007C054},       {0xE40A40A4, 0x00028050}, {0xE1000000, 0x00000000},
        {0xF1000000, 0x10000400},
    };
    EXPECT_THAT(list.Words(), ElementsAreArray(golden));
}

// The same rectangle outside copy mode ends one pixel further on each axis, since the corner is
// exclusive: 10 + 32 = 42 and 42 x 4 = 0xA8. Both steps are then 1.0.
TEST(TextureRect, OtherModesDrawTheExclusiveRectangleWithAStepOfOne) {
    ListCapture list;
    Gfx_DrawTextureRgba16(10, 20, 32, 22, sUiImage, 32, 0);
    const std::vector<Word> rect = OfOpcode(list.Words(), 0xE4);
    ASSERT_EQ(rect.size(), 1u);
    EXPECT_EQ(rect[0], (Word{0xE40A80A8, 0x00028050}));
    EXPECT_EQ(OfOpcode(list.Words(), 0xF1)[0], (Word{0xF1000000, 0x04000400}));
}

// One texture format and size with the commands expected for it. The sync commands between them
// are not listed, because they carry no values that depend on the image.
struct LoadCase {
    const char* name;
    // The arguments are x, y, drawn width, drawn height, image, loaded width and cycle mode.
    void (*draw)(s32, s32, s32, s32, u8*, s32, s32);
    s32 width;
    s32 height;
    Word image; // without the address
    Word loadTile;
    // The upper 12 bits of the second word's low 24 hold the last index to load and the lower 12
    // the row step.
    Word loadBlock;
    // Bits 9 and up of the first word give the row length in 64-bit words, rounded up: 0x1E00 is
    // 15 words for 60 texels of 16 bits.
    Word renderTile;
    Word tileSize;
};

class TextureLoad : public ::testing::TestWithParam<LoadCase> {};

// Draws at the origin with equal drawn and loaded widths, so that the format and the size are all
// that change between cases. Words 2 and 4 are the syncs and are skipped.
TEST_P(TextureLoad, EveryTexelKindIsLoadedAndSetUpForDrawing) {
    const LoadCase& c = GetParam();
    ListCapture list;
    c.draw(0, 0, c.width, c.height, sUiImage, c.width, 0);
    const std::vector<Word> words = list.Words();
    // Stops the test before the fixed indices below could run past the end of a shorter list.
    ASSERT_GE(words.size(), 7u);
    // The table leaves the address at 0, because only the first word of the image command is fixed
    // per case. The real address is put in here.
    EXPECT_EQ(words[0], (Word{c.image.w0, UiImageAddress()}));
    EXPECT_EQ(words[1], c.loadTile);
    EXPECT_EQ(words[3], c.loadBlock);
    EXPECT_EQ(words[5], c.renderTile);
    EXPECT_EQ(words[6], c.tileSize);
}

// The last index is a 12-bit field, so 64 x 64 just fits with 4095, and larger images are held at
// 4095. The row step is 2048 divided by the words in a row, rounded up: 80 texels of 16 bits make
// 20 words, and 102.4 becomes 103 = 0x67. Formats of 8 and 4 bits are loaded as 16-bit units: 9 x
// 3 texels of 8 bits need 14 units, so the last index is 13 = 0xD. A row shorter than a word
// counts as one word, which gives the step of 2048 = 0x800.
INSTANTIATE_TEST_SUITE_P(Kinds, TextureLoad,
                         ::testing::Values(LoadCase{"Rgba16Of60x60LastIndex3599",
                                                    Gfx_DrawTextureRgba16,
                                                    60,
                                                    60,
                                                    {0xFD100000, 0},
                                                    {0xF5100000, 0x07080200},
                                                    {0xF3000000, 0x07E0F089},
                                                    {0xF5101E00, 0x00080200},
                                                    {0xF2000000, 0x000EC0EC}},
                                           LoadCase{"Rgba16Of64x64LastIndex4095",
                                                    Gfx_DrawTextureRgba16,
                                                    64,
                                                    64,
                                                    {0xFD100000, 0},
                                                    {0xF5100000, 0x07080200},
                                                    {0xF3000000, 0x07FFF080},
                                                    {0xF5102000, 0x00080200},
                                                    {0xF2000000, 0x000FC0FC}},
                                           LoadCase{"Rgba16Of128x64AlsoLastIndex4095",
                                                    Gfx_DrawTextureRgba16,
                                                    128,
                                                    64,
                                                    {0xFD100000, 0},
                                                    {0xF5100000, 0x07080200},
                                                    {0xF3000000, 0x07FFF040},
                                                    {0xF5104000, 0x00080200},
                                                    {0xF2000000, 0x001FC0FC}},
                                           LoadCase{"Rgba16Of80x64AlsoLastIndex4095",
                                                    Gfx_DrawTextureRgba16,
                                                    80,
                                                    64,
                                                    {0xFD100000, 0},
                                                    {0xF5100000, 0x07080200},
                                                    {0xF3000000, 0x07FFF067},
                                                    {0xF5102800, 0x00080200},
                                                    {0xF2000000, 0x0013C0FC}},
                                           LoadCase{"Rgba32LinedLikeA16BitImage",
                                                    Gfx_DrawTextureRgba32,
                                                    16,
                                                    8,
                                                    {0xFD180000, 0},
                                                    {0xF5180000, 0x07080200},
                                                    {0xF3000000, 0x0707F100},
                                                    {0xF5180800, 0x00080200},
                                                    {0xF2000000, 0x0003C01C}},
                                           LoadCase{"Ia16",
                                                    Gfx_DrawTextureIa16,
                                                    16,
                                                    8,
                                                    {0xFD700000, 0},
                                                    {0xF5700000, 0x07080200},
                                                    {0xF3000000, 0x0707F200},
                                                    {0xF5700800, 0x00080200},
                                                    {0xF2000000, 0x0003C01C}},
                                           LoadCase{"Ia8LoadedIn16BitUnits",
                                                    Gfx_DrawTextureIa8,
                                                    16,
                                                    10,
                                                    {0xFD700000, 0},
                                                    {0xF5700000, 0x07080200},
                                                    {0xF3000000, 0x0704F400},
                                                    {0xF5680400, 0x00080200},
                                                    {0xF2000000, 0x0003C024}},
                                           LoadCase{"I16",
                                                    Gfx_DrawTextureI16,
                                                    8,
                                                    4,
                                                    {0xFD900000, 0},
                                                    {0xF5900000, 0x07080200},
                                                    {0xF3000000, 0x0701F400},
                                                    {0xF5900400, 0x00080200},
                                                    {0xF2000000, 0x0001C00C}},
                                           LoadCase{"I8OddTexelCountRoundsUp",
                                                    Gfx_DrawTextureI8,
                                                    9,
                                                    3,
                                                    {0xFD900000, 0},
                                                    {0xF5900000, 0x07080200},
                                                    {0xF3000000, 0x0700D800},
                                                    {0xF5880400, 0x00080200},
                                                    {0xF2000000, 0x00020008}},
                                           LoadCase{"I8ThreeWordRows",
                                                    Gfx_DrawTextureI8,
                                                    24,
                                                    3,
                                                    {0xFD900000, 0},
                                                    {0xF5900000, 0x07080200},
                                                    {0xF3000000, 0x070232AB},
                                                    {0xF5880600, 0x00080200},
                                                    {0xF2000000, 0x0005C008}},
                                           LoadCase{"I4",
                                                    Gfx_DrawTextureI4,
                                                    64,
                                                    32,
                                                    {0xFD900000, 0},
                                                    {0xF5900000, 0x07080200},
                                                    {0xF3000000, 0x071FF200},
                                                    {0xF5800800, 0x00080200},
                                                    {0xF2000000, 0x000FC07C}},
                                           LoadCase{"I4RowsShorterThanAWordStepBy2048",
                                                    Gfx_DrawTextureI4,
                                                    8,
                                                    8,
                                                    {0xFD900000, 0},
                                                    {0xF5900000, 0x07080200},
                                                    {0xF3000000, 0x0700F800},
                                                    {0xF5800200, 0x00080200},
                                                    {0xF2000000, 0x0001C01C}}),
                         [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

// The drawn width of 40 reaches only the rectangle, whose right edge is 40 x 4 = 0xA0. The tile is
// sized from the loaded width of 16, so its last column is 15 x 4 = 0x3C.
TEST(TextureRect, DrawWidthAboveTheLoadWidthStretchesOnlyTheRectangle) {
    ListCapture list;
    Gfx_DrawTextureIa8(0, 0, 40, 10, sUiImage, 16, 0);
    const std::vector<Word> words = list.Words();
    EXPECT_EQ(words[6], (Word{0xF2000000, 0x0003C024})) << "the tile stays 16 texels wide";
    EXPECT_EQ(OfOpcode(words, 0xE4)[0], (Word{0xE40A0028, 0})) << "the rectangle is 40 pixels wide";
}

// Both images must be in texture memory together for one rectangle to use them. The second is
// loaded at word 0x100 of the 512, and its commands follow directly on the seven of the first,
// from index 7 on.
TEST(TextureRect, SecondImageGoesToTheUpperHalfOnTileOne) {
    static u8 second[32 * 8];
    ListCapture list;
    Gfx_DrawTextureRgba16Ia8(4, 8, 32, 8, sUiImage, second, 32, 0);
    const std::vector<Word> words = list.Words();
    // Seven commands for each image and three for the shared rectangle.
    ASSERT_EQ(words.size(), 17u) << "two loads and one rectangle";
    EXPECT_EQ(words[7], (Word{0xFD900000, reinterpret_cast<uintptr_t>(second)}));
    EXPECT_EQ(words[8], (Word{0xF5900100, 0x07080200}));
    // The 32 x 8 texels of one byte make 128 units of 16 bits, so the last index is 127 = 0x7F.
    EXPECT_EQ(words[10], (Word{0xF3000000, 0x0707F200}));
    // 0x0900 packs two fields: a row length of 4 words in bits 9 and up, and the start at word
    // 0x100 below them. The leading 01 of the second word selects tile 1.
    EXPECT_EQ(words[12], (Word{0xF5880900, 0x01080200}));
    EXPECT_EQ(words[13], (Word{0xF2000000, 0x0107C01C}));
    EXPECT_EQ(words[14], (Word{0xE4090040, 0x00010020}));
}

// No image or tile command is added, so the caller must have loaded a texture beforehand. The
// corner is inclusive here too: 1 + 3 - 1 = 3 and 2 + 4 - 1 = 5, stored as 0x00C and 0x014.
TEST(TextureRect, LoadedTextureRectangleAddsOnlyTheRectangle) {
    ListCapture list;
    Gfx_DrawLoadedTextureRect(1, 2, 3, 4, GFX_CYCLE_COPY);
    EXPECT_THAT(list.Words(), ElementsAreArray(std::vector<Word>{
                                  {0xE400C014, 0x00004008}, {0xE1000000, 0}, {0xF1000000, 0x10000400}}));
}

// Provides the global stage whose clear bounds limit the draws of Gfx_DrawTextureRgba16Rect.
class ClippedTextureRect : public ::testing::Test {
protected:
    void SetUp() override {
        mStage.clearLeft = 0;
        mStage.clearTop = 0;
        // The bounds are inclusive, so 319 and 239 describe an area of 320 x 240 pixels.
        mStage.clearRight = 319;
        mStage.clearBottom = 239;
        stage = &mStage;
    }
    // The global points into this fixture, so it must be cleared before the fixture is destroyed.
    void TearDown() override { stage = nullptr; }
    StageContext mStage{};
};

// Of the columns from -8 to 24, the first eight are cut. The rectangle starts at x 0 and still
// ends at 24 = 0x60 / 4, and the texture origin moves by the same eight columns. Without that
// shift the picture would slide right instead of being cut.
TEST_F(ClippedTextureRect, ImageCutByTheLeftEdgeStartsItsTextureAtTheFirstShownColumn) {
    ListCapture list;
    Gfx_DrawTextureRgba16Rect(-8, 10, 32, 16, sUiImage, 32, 0);
    const std::vector<Word> words = list.Words();
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[7], (Word{0xE4060068, 0x00000028}));
    // 8 texels x 32 = 256 = 0x0100, held in the upper half of the word.
    EXPECT_EQ(words[8], (Word{0xE1000000, 0x01000000})) << "s starts at texel 8";
    EXPECT_EQ(words[9], (Word{0xF1000000, 0x04000400}));
}

TEST_F(ClippedTextureRect, CopyModeStepsFourTexelsAPixel) {
    ListCapture list;
    Gfx_DrawTextureRgba16Rect(0, 0, 16, 16, sUiImage, 16, GFX_CYCLE_COPY);
    EXPECT_EQ(OfOpcode(list.Words(), 0xF1)[0], (Word{0xF1000000, 0x10000400}));
    EXPECT_EQ(OfOpcode(list.Words(), 0xE4)[0], (Word{0xE403C03C, 0})) << "inclusive corner (15, 15)";
}

// x 400 lies beyond the last column, 319. The seven load commands still go out, and only the three
// rectangle commands are left out.
TEST_F(ClippedTextureRect, NothingIsDrawnOutsideTheStageButTheTextureIsLoaded) {
    ListCapture list;
    Gfx_DrawTextureRgba16Rect(400, 10, 16, 16, sUiImage, 16, 0);
    EXPECT_EQ(list.Words().size(), 7u);
}

// The rectangles' top and bottom rows and the pattern rows each span loads.
struct PatternSpan {
    s32 top;
    s32 bottom;
    uintptr_t rows;
};

// Reduces a pattern's commands to one entry per run of rectangles drawn from the same load. The
// side-by-side pieces of a span share their rows, so only the first piece adds an entry, and its
// top and bottom stand for the whole run. Two loads in a row from the same address would count as
// one span.
std::vector<PatternSpan> PatternSpans(const std::vector<Word>& words) {
    std::vector<PatternSpan> spans;
    uintptr_t rows = 0;
    for (const Word& w : words) {
        if ((w.w0 >> 24) == 0xFD) {
            // Kept until the next image command, as one load can serve several rectangles.
            rows = w.w1;
        } else if ((w.w0 >> 24) == 0xE4 && (spans.empty() || spans.back().rows != rows)) {
            // The low 12 bits hold y in quarter pixels, the top in the second word and the bottom
            // in the first.
            spans.push_back({static_cast<s32>((w.w1 & 0xFFF) / 4), static_cast<s32>((w.w0 & 0xFFF) / 4), rows});
        }
    }
    return spans;
}

// The 40 rows from 10 end at 50. The first span runs only to the next multiple of 16, which makes
// the later loads start on the grid, and the last one takes the two rows left over.
TEST(PatternFill, RectangleStartingOffTheRowGridIsDrawnInSpansOf6_16_16And2Rows) {
    ListCapture list;
    Gfx_DrawPatternRect(0, 10, 128, 40, 1, 2, 3);
    const std::vector<PatternSpan> spans = PatternSpans(list.Words());
    ASSERT_EQ(spans.size(), 4u);
    const s32 tops[] = {10, 16, 32, 48};
    const s32 bottoms[] = {16, 32, 48, 50};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(spans[i].top, tops[i]) << i;
        EXPECT_EQ(spans[i].bottom, bottoms[i]) << i;
        // A pattern row is 128 bytes long, so the span from row 10 reads from 1280 bytes into the
        // segment.
        EXPECT_EQ(spans[i].rows, 0x02000000u + static_cast<uintptr_t>(tops[i]) * 128) << i;
    }
}

// Seven commands set up the drawing, seven load the 16 rows, three draw and two finish. The
// perspective setting is cleared before the rectangle and set again by the last command, so a
// change to either end must keep the pair together.
TEST(PatternFill, SetUpAndFinishSurroundTheSpans) {
    ListCapture list;
    Gfx_DrawPatternRect(0, 0, 128, 16, 0x10, 0x20, 0x30);
    const std::vector<Word> golden = {
        {0xE7000000, 0},          {0xE3000A01, 0},          {0xE200001C, 0x0F0A4000}, {0xFC129A25, 0xFF37FFFF},
        {0xED000000, 0x00A00780}, {0xE3000C00, 0},          {0xFB000000, 0x102030FF}, {0xFD900000, 0x02000000},
        {0xF5900000, 0x07000000}, {0xE6000000, 0},          {0xF3000000, 0x073FF080}, {0xE7000000, 0},
        {0xF5882000, 0x00000000}, {0xF2000000, 0x001FC03C}, {0xE4200040, 0x00000000}, {0xE1000000, 0},
        {0xF1000000, 0x04000400}, {0xE7000000, 0},          {0xE3000C00, 0x00080000},
    };
    EXPECT_THAT(list.Words(), ElementsAreArray(golden));
}

// The arguments are x, y, width and height, so the span runs from 200 to 500. The pattern repeats
// every 128 columns, and each piece stops at a multiple of 128. The first therefore begins inside
// the pattern, at 200 - 128 = 72, and the next ones at column 0.
TEST(PatternFill, SpanOffTheColumnGridBeginsWithThePieceUpToTheNextGridLine) {
    ListCapture list;
    Gfx_DrawPatternSpan(200, 0, 300, 16);
    const std::vector<Word> rects = OfOpcode(list.Words(), 0xE4);
    const std::vector<Word> origins = OfOpcode(list.Words(), 0xE1);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (Word{0xE4400040, 0x00320000})) << "200 to 256";
    EXPECT_EQ(origins[0], (Word{0xE1000000, 72u * 32 << 16})) << "texture from column 72";
    EXPECT_EQ(rects[1], (Word{0xE4600040, 0x00400000})) << "256 to 384";
    EXPECT_EQ(origins[1], (Word{0xE1000000, 0}));
    EXPECT_EQ(rects[2], (Word{0xE47D0040, 0x00600000})) << "384 to 500";
}

// The next grid line is 256, but the span ends at 220, and the nearer of the two must win. 220 x 4
// = 0x370 is the right edge.
TEST(PatternFill, NarrowSpanOffTheGridStaysInsideItsWidth) {
    ListCapture list;
    Gfx_DrawPatternSpan(200, 0, 20, 16);
    const std::vector<Word> rects = OfOpcode(list.Words(), 0xE4);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (Word{0xE4370040, 0x00320000})) << "200 to 220, not to 256";
}

// Row 3 is rounded down to 2, and bands of 16 rows follow until row 40 is covered: 2 to 18, 18 to
// 34 and 34 to 50. Five pieces of 128 columns span the 640 pixels of the screen, which makes 15
// rectangles.
TEST(PatternFill, RowsAreDrawnInBandsOfFiveRectanglesFromAnEvenRow) {
    ListCapture list;
    Gfx_DrawPatternRows(3, 40, 255, 255, 255);
    const std::vector<Word> words = list.Words();
    const std::vector<Word> loads = OfOpcode(words, 0xFD);
    ASSERT_EQ(loads.size(), 3u) << "rows 2, 18 and 34";
    EXPECT_EQ(loads[0].w1, 0x02000000u + 2 * 128);
    EXPECT_EQ(loads[1].w1, 0x02000000u + 18 * 128);
    EXPECT_EQ(loads[2].w1, 0x02000000u + 34 * 128);
    const std::vector<Word> rects = OfOpcode(words, 0xE4);
    ASSERT_EQ(rects.size(), 15u);
    EXPECT_EQ(rects[0], (Word{0xE4200048, 0x00000008}));
    EXPECT_EQ(rects[4], (Word{0xE4A00048, 0x00800008})) << "512 to 640";
}

// Row 130 reads the pattern from row 130 - 128 = 2, while the band's place on the screen is not
// checked here.
TEST(PatternFill, PatternRowsWrapEvery128Rows) {
    ListCapture list;
    Gfx_DrawPatternBand(130);
    EXPECT_EQ(OfOpcode(list.Words(), 0xFD)[0].w1, 0x02000000u + 2 * 128);
}

// The first row, 10, lies after the last, 9, so no band is drawn. What remains are the seven
// set-up commands and the two that finish.
TEST(PatternFill, EmptyRowRangeOnlySetsUpAndFinishes) {
    ListCapture list;
    Gfx_DrawPatternRows(10, 9, 0, 0, 0);
    EXPECT_TRUE(OfOpcode(list.Words(), 0xE4).empty());
    EXPECT_EQ(list.Words().size(), 9u);
}

} // namespace
