/*
 * Checks the drawing helpers of the menu kit by the commands they write: fills, gradients, texture
 * loads, frames, numbers, backgrounds and image strips. Most tests draw into the fixture's list
 * and compare either raw command words, when the encoding itself matters, or decoded rectangles,
 * when placement does. Text colours are read from the service log instead, and two colour helpers
 * are checked by their return value. A test that draws several times rewinds the list head in
 * between, so that a result holds one drawing.
 */
#include "../../ui/UiChromeFixture.h"
#include "fakes/DisplayListWords.h"
#include "fakes/ServiceLog.h"
#include "fakes/UiServices.h"

#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/tobik_save_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using ChromeTesting::ChromeTest;
using ChromeTesting::FillRect;
using ChromeTesting::TexRect;
using ::testing::ElementsAreArray;
using UiTesting::Word;

namespace {

// The drawing of the menu kit, with synthetic tables of its data and the text calls recorded.
class UiKitDraw : public ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        for (int i = 0; i < UI_TEXT_COLOR_COUNT; i++) {
            // Green is 100 plus the row, so a colour seen in a result can be traced back to its
            // row.
            gUiTextColors[i] = {static_cast<u8>(10 * i), static_cast<u8>(100 + i), 7, 255};
        }
        // The standard frame is global: it is saved here, pointed at the fixture's own buffers and
        // put back in TearDown before those buffers go away.
        mFrame = gUiFrameStandard;
        // Each side has its own buffer, so a rectangle's texture address tells which side was
        // drawn.
        gUiFrameStandard = {3, 0, mTop.data(), mLeft.data(), mBottom.data(), mRight.data()};
    }
    void TearDown() override {
        gUiFrameStandard = mFrame;
        for (Color_RGBA8& c : gUiTextColors) {
            c = {};
        }
        ChromeTest::TearDown();
    }

    std::vector<Word> Words() const {
        std::vector<Word> words;
        for (const Gfx& g : Drawn()) {
            // Copied as plain pairs, so whole lists can be compared with literals.
            words.push_back({g.w0, g.w1});
        }
        return words;
    }
    std::vector<Word> Opcode(uintptr_t op) const { return UiTesting::OfOpcode(Words(), op); }
    static uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    std::array<u8, 128> mTop{}, mLeft{}, mBottom{}, mRight{};
    FrameTextures mFrame{};
};

TEST_F(UiKitDraw, SolidFillIsOpaqueFiveFiveFiveOneInBothHalvesWithInclusiveCorners) {
    // 255, 128 and 64 become 31, 16 and 8 in five bits, which pack to 0xFC11 with the alpha bit
    // set; the alpha of 17 has no effect.
    const Color_RGBA8 colour = {255, 128, 64, 17};
    // The arguments are a corner and a size. The last pixel is (39, 59), and commands hold quarter
    // pixels, so 39 x 4 = 0x09C and 59 x 4 = 0x0EC appear in the fill command.
    Trade_DrawSolidFillRect(10, 20, 30, 40, &colour);
    const std::vector<Word> golden = {{0xE7000000, 0}, {0xF7000000, 0xFC11FC11}, {0xF609C0EC, 0x00028050}};
    EXPECT_THAT(Words(), ElementsAreArray(golden));
}

TEST_F(UiKitDraw, HighlightCallsTheFillModeListAndKeepsTheLowEightBitsOfTheBrightenedChannels) {
    // Brightening gives 140, 24 and 70, in five bits 17, 3 and 8, which pack to 0x88D1.
    const Color_RGBA8 colour = {100, 200, 50, 255};
    Ui_FillRectHighlighted(0, 0, 4, 4, &colour);
    // 200 x 1.4 = 280 keeps 24.
    const std::vector<Word> golden = {
        {0xDE000000, ListAddress(gUiFillModeDL)}, {0xE7000000, 0}, {0xF7000000, 0x88D188D1}, {0xF600C00C, 0}};
    EXPECT_THAT(Words(), ElementsAreArray(golden));
    // 182 is the last channel value that does not wrap: 182 x 1.4 = 254.8 is cut to 254. Alpha is
    // passed through unscaled.
    const Color_RGBA8 bright = Ui_BrightenColor({182, 183, 0, 9});
    EXPECT_EQ(bright.r, 254);
    EXPECT_EQ(bright.g, 0) << "183 x 1.4 = 256 wraps";
    EXPECT_EQ(bright.a, 9);
}

TEST_F(UiKitDraw, GradientStretchesTheRampOverTheRectangle) {
    const Color_RGBA8 prim = {1, 2, 3, 255};
    const Color_RGBA8 env = {4, 5, 6, 7};
    // The ramp is 64 x 64 texels. Over 64 x 32 pixels the steps are 64 / 64 = 1 and 64 / 32 = 2,
    // written with ten fraction bits as 0x0400 and 0x0800 in the last command.
    Ui_FillRectPrimEnvColor(10, 20, 64, 32, &prim, &env);
    const std::vector<Word> golden = {
        {0xE7000000, 0},          {0xE3000A01, 0},          {0xE200001C, 0x0F0A4000}, {0xFC30FE61, 0x55FEF77B},
        {0xE3000C00, 0},          {0xE3001201, 0x2000},     {0xFA000000, 0x010203FF}, {0xFB000000, 0x04050607},
        {0xFD900000, 0x04000008}, {0xF5900000, 0x07080200}, {0xE6000000, 0},          {0xF3000000, 0x077FF100},
        {0xE7000000, 0},          {0xF5881000, 0x00080200}, {0xF2000000, 0x000FC0FC}, {0xE41280D0, 0x00028050},
        {0xE1000000, 0},          {0xF1000000, 0x04000800},
    };
    EXPECT_THAT(Words(), ElementsAreArray(golden));
}

TEST_F(UiKitDraw, TranslucentPrimitiveGradientTakesTheTranslucentSurfaceMode) {
    // 254 is the highest alpha that is not opaque. The test above has an environment alpha of 7
    // and still gets the opaque mode, so the primitive's alpha decides.
    const Color_RGBA8 prim = {1, 2, 3, 254};
    const Color_RGBA8 env = {};
    Ui_FillRectPrimEnvColor(0, 0, 8, 8, &prim, &env);
    EXPECT_EQ(Opcode(0xE2)[0], (Word{0xE200001C, 0x00504240}));
}

// The steps divide by the size: a rectangle of no size has nothing to draw (and must not divide by it).
TEST_F(UiKitDraw, GradientOfNoSizeDrawsNothing) {
    const Color_RGBA8 c = {9, 9, 9, 255};
    // Zero and negative sizes are tried on both axes, because each axis has a division of its own.
    for (const auto& [w, h] : std::vector<std::pair<s32, s32>>{{0, 10}, {10, 0}, {-5, 10}, {10, -1}}) {
        Ui_FillRectPrimEnvColor(0, 0, w, h, &c, &c);
        EXPECT_TRUE(Drawn().empty()) << w << " x " << h;
    }
}

struct BlockLoadCase {
    const char* name;
    bool eightBit;
    s32 width, height;
    uintptr_t loadBlock; // w1 of G_LOADBLOCK
    uintptr_t tile0;     // w0 of tile 0's G_SETTILE
};

class UiKitBlockLoad : public UiKitDraw, public ::testing::WithParamInterface<BlockLoadCase> {};

TEST_P(UiKitBlockLoad, CountsTexelWordsAndStepsAsTheLoaderTableSays) {
    const BlockLoadCase& c = GetParam();
    // Eight bytes serve even the 128 x 64 case, since the texture's address is what goes into the
    // list, not its texels.
    u8 texels[8] = {};
    (c.eightBit ? Gfx_LoadTextureBlock8b : Gfx_LoadTextureBlock16b)(c.width, c.height, texels, 3);
    const std::vector<Word> words = Words();
    // Asserted because the checks below pick commands by position: 0 names the image, 3 loads it
    // and 5 describes tile 0.
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(words[0], (Word{0xFD700000, Address(texels)})) << "intensity-alpha, 16-bit loads";
    EXPECT_EQ(words[3], (Word{0xF3000000, c.loadBlock}));
    EXPECT_EQ(words[5], (Word{c.tile0, 0x00080200}));
}

// A load counts 16-bit words less one, then gives 2048 divided by the 64-bit words in a row.
// Eight-bit 64 x 64 has 2048 words, so 0x7FF, and 8 per row, so 0x100. Eight-bit 128 x 64 would
// need 4095 and is held at 2047, while sixteen-bit 64 x 40 keeps 2559, or 0x9FF. A row shorter
// than 64 bits counts as one word, which gives the step 0x800.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UiKitBlockLoad,
    ::testing::Values(BlockLoadCase{"EightBit64x64", true, 64, 64, 0x077FF100, 0xF5681000},
                      BlockLoadCase{"EightBitFullMemoryCapsAt2047", true, 128, 64, 0x077FF080, 0xF5682000},
                      BlockLoadCase{"EightBitNarrowerThanAWord", true, 4, 4, 0x07007800, 0xF5680200},
                      BlockLoadCase{"SixteenBit8x8", false, 8, 8, 0x0703F400, 0xF5700400},
                      BlockLoadCase{"SixteenBitNarrowerThanAWord", false, 2, 2, 0x07003800, 0xF5700200},
                      BlockLoadCase{"SixteenBitBelowTheCap", false, 64, 40, 0x079FF080, 0xF5702000}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(UiKitDraw, SmallFrameIsDrawnSixteenBySixteenWithTheBottomAndLeftPatternsEndingAtTheCorner) {
    Ui_DrawTexturedFrame(100, 50, 10, 10, &gUiFrameStandard);
    // Drawing order is top, right, bottom, left. The requested 10 x 10 grows to 16 x 16, so the
    // four pieces of 8 x 8 meet at (108, 58) without overlapping.
    const std::vector<TexRect> golden = {{Address(mTop.data()), 100, 50, 108, 58, 0, 0, 1024, 1024},
                                         {Address(mRight.data()), 108, 50, 116, 58, 0, 0, 1024, 1024},
                                         {Address(mBottom.data()), 108, 58, 116, 66, 0, 0, 1024, 1024},
                                         {Address(mLeft.data()), 100, 58, 108, 66, 0, 0, 1024, 1024}};
    EXPECT_THAT(TexRects(), ElementsAreArray(golden));
    Gfx_DiscardDisplayList();
    gGfxBuffer.displayListHead = mList.data();
    Ui_DrawTexturedFrame(0, 0, 40, 30, &gUiFrameStandard);
    const std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 4u);
    // A negative start shifts the pattern so that it ends at the corner whatever the size: 16 - 40
    // = -24 here and 16 - 30 = -14 below. At 16 x 16 both starts are 0, as in the first frame.
    EXPECT_EQ(rects[2].s, -24) << "16 - w";
    EXPECT_EQ(rects[3].t, -14) << "16 - h";
}

TEST_F(UiKitDraw, FrameWithAFormatOutsideTheLoaderTableDrawsNothing) {
    FrameTextures odd = gUiFrameStandard;
    // 4 and then -1 try both ends of the range; an unchecked format would index outside the table.
    odd.format = 4;
    Ui_DrawTexturedFrame(0, 0, 40, 40, &odd);
    odd.format = -1;
    Ui_DrawTexturedFrame(0, 0, 40, 40, &odd);
    EXPECT_TRUE(Drawn().empty());
}

struct NumberCase {
    const char* name;
    // Takes x, y, the value and the number of places in the field.
    void (*draw)(s32, s32, s32, s32);
    s32 value, digits;
    std::vector<std::pair<s32, s32>> digitsAt; // (digit, x) in drawing order
};

class UiKitNumbers : public UiKitDraw, public ::testing::WithParamInterface<NumberCase> {};

std::vector<std::pair<s32, s32>> DrawnDigits(const std::vector<TexRect>& rects) {
    std::vector<std::pair<s32, s32>> digits;
    for (const TexRect& r : rects) {
        for (s32 d = 0; d < 10; d++) {
            // Compares glyph addresses, so other textures are ignored and the drawing order is
            // kept.
            if (r.texture == reinterpret_cast<uintptr_t>(gUiDigitGlyphs[d])) {
                digits.emplace_back(d, r.x0);
            }
        }
    }
    return digits;
}

TEST_P(UiKitNumbers, DigitsTakeTheirPlacesInTheField) {
    const NumberCase& c = GetParam();
    c.draw(100, 10, c.value, c.digits);
    EXPECT_EQ(DrawnDigits(TexRects()), c.digitsAt);
}

// Places are 9 pixels apart, so a field of three at x 100 has columns 100, 109 and 118. Digits are
// drawn from the ones upwards, which is why 107 lists 7, 0, 1. A field too narrow loses the high
// digits: 12345 in two places leaves 45.
INSTANTIATE_TEST_SUITE_P(
    Fields, UiKitNumbers,
    ::testing::Values(NumberCase{"RightAlignedSevenAloneAtTheOnes", Ui_DrawNumber, 7, 3, {{7, 118}}},
                      NumberCase{"RightAlignedKeepsInnerZeros", Ui_DrawNumber, 107, 3, {{7, 118}, {0, 109}, {1, 100}}},
                      NumberCase{"RightAlignedLosesHighDigits", Ui_DrawNumber, 12345, 2, {{5, 109}, {4, 100}}},
                      NumberCase{"RightAlignedNothingForNoField", Ui_DrawNumber, 5, 0, {}},
                      NumberCase{
                          "ZeroPaddedDrawsLeadingZeros", Ui_DrawNumberZeroPadded, 7, 3, {{7, 118}, {0, 109}, {0, 100}}},
                      NumberCase{"ZeroPaddedNegativeIsZero", Ui_DrawNumberZeroPadded, -3, 2, {{0, 109}, {0, 100}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(UiKitDraw, UnpaddedNumbersAreLeftAlignedAndClampedToNineDigits) {
    struct Case {
        s32 value;
        std::vector<s32> digits;
    };
    // Negative values become 0 and anything above 999,999,999 becomes nine nines. The largest
    // value that fits is included to show that it is not changed.
    const Case cases[] = {{0, {0}},
                          {1234, {1, 2, 3, 4}},
                          {-5, {0}},
                          {1'500'000'000, {9, 9, 9, 9, 9, 9, 9, 9, 9}},
                          {999'999'999, {9, 9, 9, 9, 9, 9, 9, 9, 9}}};
    for (const Case& c : cases) {
        gGfxBuffer.displayListHead = mList.data();
        Ui_DrawNumberUnpadded(100, 10, c.value);
        std::vector<std::pair<s32, s32>> expected;
        for (size_t i = 0; i < c.digits.size(); i++) {
            // The first digit stays at x 100 and the rest follow to its right, with the highest
            // digit drawn first, unlike the right-aligned fields.
            expected.emplace_back(c.digits[i], 100 + 9 * static_cast<s32>(i));
        }
        EXPECT_EQ(DrawnDigits(TexRects()), expected) << c.value;
    }
}

TEST_F(UiKitDraw, BackgroundBandsFollowThePatternsRowsAndRepeatEveryHundredTwentyEightPixels) {
    // A row of the pattern takes 128 bytes and the pattern has 128 rows, so screen row y starts at
    // 128 x (y mod 128). Row 100 leaves 28 rows before the wrap, so the first band is shorter than
    // 32; the last one, from 288, stops at row 300.
    Ui_DrawScreenBackgroundRows(100, 300);
    struct Band {
        uintptr_t texture;
        s32 top, bottom;
    };
    // Bands end at 32 rows, at the pattern's last row and at the end row.
    const std::vector<Band> expected = {{0x04009FB0 + 128 * 100, 100, 128}, {0x04009FB0, 128, 160},
                                        {0x04009FB0 + 128 * 32, 160, 192},  {0x04009FB0 + 128 * 64, 192, 224},
                                        {0x04009FB0 + 128 * 96, 224, 256},  {0x04009FB0, 256, 288},
                                        {0x04009FB0 + 128 * 32, 288, 300}};
    const std::vector<TexRect> rects = TexRects();
    // Asserted first, because the loop indexes the expected bands by the number of rectangles
    // drawn.
    ASSERT_EQ(rects.size(), expected.size());
    for (size_t i = 0; i < rects.size(); i++) {
        EXPECT_EQ(rects[i].texture, expected[i].texture) << i;
        EXPECT_EQ(rects[i].y0, expected[i].top) << i;
        EXPECT_EQ(rects[i].y1, expected[i].bottom) << i;
        EXPECT_EQ(rects[i].x0, 0);
        EXPECT_EQ(rects[i].x1, 640);
    }
}

TEST_F(UiKitDraw, TintedBackgroundSetsTheTintAroundTheRows) {
    // The tint 12, 34, 56 is 0x0C2238 in hexadecimal and arrives with full alpha in the
    // environment colour, the last command before the rows.
    Ui_DrawTintedScreenBackground(0, 8, 12, 34, 56);
    const std::vector<Word> words = Words();
    const std::vector<Word> head = {{0xE7000000, 0},         {0xE3000A01, 0}, {0xE200001C, 0x0F0A4000},
                                    {0xE3000C00, 0},         {0xE3001201, 0}, {0xFC12FE25, 0xFFFFF3F9},
                                    {0xFB000000, 0x0C2238FF}};
    // Requires commands between the seven that open the list and the two that close it, so the
    // rows cannot be missing.
    ASSERT_GT(words.size(), head.size() + 2);
    EXPECT_EQ(std::vector<Word>(words.begin(), words.begin() + 7), head);
    EXPECT_EQ(words[words.size() - 2], (Word{0xE7000000, 0}));
    // Turns perspective correction on again after the opening commands switched it off; later
    // textured drawing would otherwise inherit the flat setting.
    EXPECT_EQ(words.back(), (Word{0xE3000C00, 0x00080000}));
}

// One strip must fit the texture memory: 4096 / (2 x stride) rows; a stride of 0 or less has none.
TEST_F(UiKitDraw, ImagesAreCutIntoStripsThatFitTheTextureMemory) {
    std::vector<u8> pixels(64 * 100 * 2);
    // With a stride of 64 pixels of two bytes each, a strip holds 4096 / 128 = 32 rows, so 100
    // rows are cut into 32, 32, 32 and 4.
    UiImage image = {64, 100, 60, pixels.data()};
    Ui_DrawImageInStrips(&image, 10, 20);
    const std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 4u);
    const s32 tops[] = {20, 52, 84, 116};
    for (size_t i = 0; i < rects.size(); i++) {
        EXPECT_EQ(rects[i].y0, tops[i]);
        EXPECT_EQ(rects[i].texture, Address(pixels.data() + 64 * 2 * 32 * i));
        // Copy mode moves four pixels at a time, so the horizontal step is 4.0, or 4096 with ten
        // fraction bits.
        EXPECT_EQ(rects[i].stepX, 4096) << "copy mode";
    }
    EXPECT_EQ(rects[3].y1, 119) << "the last strip holds the 4 rows left, inclusive";
    // A stride of 4097 gives 4096 / 8194 = 0 rows in a strip, which must end the drawing just as 0
    // and -4 do.
    for (s32 stride : {0, -4, 4097}) {
        gGfxBuffer.displayListHead = mList.data();
        image.stride = stride;
        Ui_DrawImageInStrips(&image, 0, 0);
        EXPECT_TRUE(Drawn().empty()) << stride;
    }
}

TEST_F(UiKitDraw, TextColourOfAFlagsWordComesFromItsPair) {
    struct Case {
        s32 flags;
        int colour; // row of gUiTextColors
    };
    // Bit 0x02 picks the first row of a pair and its absence the second. Bit 0x01 selects rows 2
    // and 3, but 0x08 or 0x10 selects rows 4 and 5 and wins over it: 0x1B has all of these bits
    // and takes row 4.
    const Case cases[] = {{0x00, 1}, {0x02, 0}, {0x01, 3}, {0x03, 2}, {0x08, 5},
                          {0x10, 5}, {0x12, 4}, {0x19, 5}, {0x1B, 4}};
    for (const Case& c : cases) {
        mServices.Clear();
        Font_SetColorForFlags(c.flags);
        const Color_RGBA8& want = gUiTextColors[c.colour];
        // Compares the whole log, so an additional colour call would fail as well.
        EXPECT_EQ(mServices.Calls(),
                  (std::vector<std::string>{"env " + std::to_string(want.r) + "," + std::to_string(want.g) + ",7,255"}))
            << c.flags;
    }
    mServices.Clear();
    // The same flags take row 2 in the font's version above but row 6 here, hence red 60 and green
    // 106.
    Ui_SetTextColorForFlags(0x03);
    EXPECT_EQ(mServices.Calls(), (std::vector<std::string>{"env 60,106,7,255"})) << "the second disabled pair";
}

TEST_F(UiKitDraw, InterpolationFromGrayKeepsAlpha) {
    // The gray is 200 and half of the distance to it is kept: 250 gives 225, 100 gives 150, and
    // 200 stays as it is.
    const Color_RGBA8 c = Color_InterpolateFromGray({250, 100, 200, 33}, 0.5f);
    EXPECT_EQ(c.r, 225);
    EXPECT_EQ(c.g, 150);
    EXPECT_EQ(c.b, 200);
    EXPECT_EQ(c.a, 33);
}

} // namespace
