/*
 * Draws into small buffers and whole strips and checks single pixels of the result. The first
 * tests give the blit, blend, tint and pixel-reading functions a few RGBA5551 values each. The
 * strip tests share a fixture with made-up art, an emulator state and two strips: it sets up the
 * screen once, and a test then changes the tier, speed or art and calls a drawing function.
 * Destination pixels are stored big-endian, so expected values pass through a byte swap on the way
 * in or out.
 */
#include "game/handheld/player/tobik_emu_screen.h"
#include "game/handheld/player/tobik_player_text.h"

#include "port/text/text_lookup.h"

#include "fakes/ScriptedGameThreads.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// The swap undoes itself, so it serves for both writing and reading big-endian pixels on a
// little-endian host.
u16 Be(u16 v) {
    return static_cast<u16>((v >> 8) | (v << 8));
}

// The values are written in host order. The source is passed on as it is, and only the destination
// is swapped into the order of the picture.
struct BlitCase {
    const char* name;
    s32 mode;
    u16 src;
    u16 dst;
    u16 out;
};

class EmuScreenBlit : public ::testing::TestWithParam<BlitCase> {};

// One 1x1 source (rows of 4) over one destination pixel: RGBA5551 values, R 15-11, G 10-6, B 5-1, A 0.
TEST_P(EmuScreenBlit, CombinesEachPixelByTheMode) {
    const BlitCase& c = GetParam();
    const std::array<u16, 4> src = {c.src, 0, 0, 0};
    // The second pixel is a guard that shows whether the blit writes past its width.
    std::array<u16, 2> dst = {Be(c.dst), Be(0x1234)};
    TobikEmu_BlitWithPixelOp(dst.data(), src.data(), c.mode, 1, 1);
    EXPECT_EQ(Be(dst[0]), c.out);
    EXPECT_EQ(Be(dst[1]), 0x1234) << "the width is one pixel";
}

// Mode 0 takes the source where its alpha bit is set, and mode 1 where it is clear. For the
// average, 0xF801 has red 31 and 0x07C1 has green 31; each halves to 15, and 15 << 11 plus 15 << 6
// is 0x7BC0 with the alpha bit gone.
INSTANTIATE_TEST_SUITE_P(
    Tobik, EmuScreenBlit,
    ::testing::Values(BlitCase{"AlphaTestedCopyTakesAnOpaqueSource", 0, 0xF801, 0x07C1, 0xF801},
                      BlitCase{"AlphaTestedCopyKeepsTheDestinationUnderAClearSource", 0, 0xF800, 0x07C1, 0x07C1},
                      BlitCase{"OppositeTestKeepsTheDestinationUnderAnOpaqueSource", 1, 0xF801, 0x07C1, 0x07C1},
                      BlitCase{"OppositeTestTakesAClearSource", 1, 0xF800, 0x07C1, 0xF800},
                      BlitCase{"AverageHalvesEachChannelAndDropsAlpha", 2, 0xF801, 0x07C1, 0x7BC0},
                      BlitCase{"AverageRoundsDown", 2, 0x0843, 0x0001, 0x0000},
                      BlitCase{"ReplaceTakesTheSource", 3, 0xF800, 0x07C1, 0xF800},
                      BlitCase{"AnyOtherModeReplaces", 9, 0x0002, 0xFFFF, 0x0002}),
    OsTesting::CaseName<BlitCase>);

struct BlendCase {
    const char* name;
    u16 dst;
    u16 colour;
    u8 alpha;
    u16 out;
};

class EmuScreenBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(EmuScreenBlend, AddsTheColourScaledByAlphaClampingEachChannel) {
    const BlendCase& c = GetParam();
    u16 dst = Be(c.dst);
    TobikEmu_BlendColorWithAlphaMap(&dst, &c.alpha, c.colour, 1, 1, 320);
    EXPECT_EQ(Be(dst), c.out);
}

// Alpha runs from 0 to 15. At 5, a channel of 31 adds 31 * 5 / 15 = 10, rounded down, and 10 in
// all three channels is 0x5294. In the clamping case red is 30 + 8, which stops at 31 and does not
// spill over. The alpha bit of the destination is kept.
INSTANTIATE_TEST_SUITE_P(Tobik, EmuScreenBlend,
                         ::testing::Values(BlendCase{"WhiteOnWhiteStaysWhite", 0xFFFF, 0xFFFE, 15, 0xFFFF},
                                           BlendCase{"FullAlphaAddsTheColour", 0x0001, 0x4210, 15, 0x4211},
                                           BlendCase{"PartialAlphaAddsAPart", 0x0000, 0xFFFE, 5, 0x5294},
                                           BlendCase{"OneChannelClampsAloneAtItsMaximum", 0xF000, 0x4000, 15, 0xF800},
                                           BlendCase{"ZeroAlphaLeavesThePixel", 0x1234, 0xFFFE, 0, 0x1234},
                                           BlendCase{"OnlyTheLowFourBitsAreAlpha", 0x0000, 0xFFFE, 0x10, 0x0000}),
                         OsTesting::CaseName<BlendCase>);

TEST(EmuScreenPixels, ReadsTheThreeSourceByteOrders) {
    const std::array<u16, 2> native = {0x1234, 0xABCD};
    EXPECT_EQ(TobikEmu_PortReadPixel(native.data(), 0, TOBIK_PIXELS_NATIVE), 0x1234);
    // In this order the two pixels of each 32-bit word have changed places, so index 0 reads the
    // second element and index 1 the first.
    EXPECT_EQ(TobikEmu_PortReadPixel(native.data(), 0, TOBIK_PIXELS_SWAPPED_HALVES), 0xABCD);
    EXPECT_EQ(TobikEmu_PortReadPixel(native.data(), 1, TOBIK_PIXELS_SWAPPED_HALVES), 0x1234);
    const std::array<u8, 4> big = {0x12, 0x34, 0xAB, 0xCD};
    EXPECT_EQ(TobikEmu_PortReadPixel(big.data(), 1, TOBIK_PIXELS_BIG_ENDIAN), 0xABCD);
}

TEST(EmuScreenPixels, TintScalesTheColourByA5BitIntensity) {
    const std::array<u16, 4> levels = {31, 0, 16, 8};
    std::array<u16, 4> dst{};
    TobikEmu_BlitTinted(dst.data(), levels.data(), 0xFFFF, 4, 1);
    EXPECT_EQ(Be(dst[0]), 0xFFFF);
    // A level of 0 gives black with the alpha bit set, so the pixel is still opaque.
    EXPECT_EQ(Be(dst[1]), 0x0001);
    EXPECT_EQ(Be(dst[2]), static_cast<u16>((16 << 11) | (16 << 6) | (16 << 1) | 1));
}

// The strips over a made-up edition: colour index 1, plain white bar pieces and a lettered access-icon sheet.
class EmuScreenStrip : public ::testing::Test {
protected:
    void SetUp() override {
        TobikPlayerText::Reset();
        Port_Text_SetLanguage(PORT_LANG_ORIGINAL);
        // 31 is full intensity, so the tinted bar shows the edition's colour unchanged and can be
        // compared exactly.
        mBar.fill(31);
        mArt.barLeft = mBar.data();
        mArt.barMiddle = mBar.data();
        mArt.barRight = mBar.data();
        mArt.editionColours = mColours.data();
        mArt.editionColourCount = static_cast<u32>(mColours.size());
        for (u16 i = 0; i < mIcons.size(); i++) {
            // The colour bits hold the pixel's own index, so a strip pixel tells which icon pixel
            // landed there.
            mIcons[i] = static_cast<u16>((i << 1) | ((i % 3 == 0) ? 1 : 0)); // every third pixel opaque
        }
        mArt.accessIconSheet = mIcons.data();
        mCUp.fill(0x0003);
        mArt.cUpIcon = mCUp.data();
        mEmu.framebuffer = mStrip.data();
        mEmu.accessStrip = mAccess.data();
        mEmu.colorIndex = 1;
        TobikEmu_ScreenInit(&mScreen, &mEmu, &mArt);
    }
    void TearDown() override { TobikPlayerText::Reset(); }
    u16 StripAt(const std::vector<u16>& strip, s32 x, s32 y) const { return Be(strip[y * 320 + x]); }

    std::array<u16, 8 * 16> mBar{};
    std::array<u16, 2> mColours = {0x1111, 0x07C1};
    std::array<u16, 132 * TOBIK_ACCESS_FRAMES> mIcons{};
    std::array<u16, 12 * 12> mCUp{};
    std::vector<u16> mStrip = std::vector<u16>(TOBIK_STRIP_PIXELS, 0);
    std::vector<u16> mAccess = std::vector<u16>(TOBIK_STRIP_PIXELS, 0);
    TobikEmuScreenArt mArt{};
    TobikEmuState mEmu{};
    TobikEmuScreen mScreen{};
};

struct StripCase {
    u8 tier;
    s32 barLeft;
    s32 barWidth;
    s32 iconX;
};

class EmuScreenStripTiers : public EmuScreenStrip, public ::testing::WithParamInterface<StripCase> {};

// The columns just outside the bar must stay 0, which fixes both of its edges. The icon is 12 by
// 12 pixels and starts in row 2, so its last pixel is 11 further in each direction. At tier 0 the
// bar covers columns 103 to 182.
TEST_P(EmuScreenStripTiers, BarAndMenuIconSitWhereTheTierPutsThem) {
    const StripCase& c = GetParam();
    mEmu.unlockTier = c.tier;
    TobikEmu_DrawStatusBar(&mScreen);
    EXPECT_EQ(TobikEmu_ShownStrip(&mScreen), mStrip.data());
    EXPECT_EQ(StripAt(mStrip, c.barLeft - 1, 8), 0);
    EXPECT_EQ(StripAt(mStrip, c.barLeft, 0), 0x07C1) << "the edition's colour";
    EXPECT_EQ(StripAt(mStrip, c.barLeft + c.barWidth - 1, 15), 0x07C1);
    EXPECT_EQ(StripAt(mStrip, c.barLeft + c.barWidth, 8), 0);
    EXPECT_EQ(StripAt(mStrip, c.iconX, 2), 0x0003);
    EXPECT_EQ(StripAt(mStrip, c.iconX + 11, 13), 0x0003);
}

INSTANTIATE_TEST_SUITE_P(Tobik, EmuScreenStripTiers,
                         ::testing::Values(StripCase{0, 103, 80, 107}, StripCase{1, 82, 124, 129},
                                           StripCase{2, 74, 132, 129}));

TEST_F(EmuScreenStrip, ReadingTurnsTheAccessIconAround) {
    TobikEmu_DrawAccessIcon(&mScreen, mAccess.data(), 1, 2);
    // A frame is 12 by 11, or 132 pixels, so frame 2 begins at index 264. That index divides by 3,
    // which makes its first pixel opaque.
    EXPECT_EQ(StripAt(mAccess, 170, 2), Be(Be(mIcons[264]))) << "writing: frame 2 as it is";
    // Clear pixels are skipped when drawing, so without this wipe the writing icon would show
    // through the next one.
    std::fill(mAccess.begin(), mAccess.end(), 0);
    TobikEmu_DrawAccessIcon(&mScreen, mAccess.data(), 0, 2);
    EXPECT_EQ(StripAt(mAccess, 170 + 11, 2 + 10), mIcons[264]) << "reading: its first pixel lands last";
    // Reading draws the frame back to front: source pixel n lands in place 131 - n. Pixel 129
    // therefore lands in place 2 of the first row, at x 170 + 2.
    EXPECT_EQ(StripAt(mAccess, 172, 2), mIcons[264 + 129]);
    EXPECT_EQ(StripAt(mAccess, 170, 2), 0) << "a clear pixel (131 in the frame) is not drawn";
}

TEST_F(EmuScreenStrip, TheAccessOverlayIsShownUntilTheStatusBarReturns) {
    TobikEmu_DrawAccessOverlay(&mScreen, 1);
    EXPECT_EQ(TobikEmu_ShownStrip(&mScreen), mAccess.data());
    EXPECT_EQ(StripAt(mAccess, 87, 0), 0x07C1);
    // The overlay is 112 pixels wide here, from column 87 to column 198.
    EXPECT_EQ(StripAt(mAccess, 87 + 111, 0), 0x07C1);
    TobikEmu_DrawStatusBar(&mScreen);
    EXPECT_EQ(TobikEmu_ShownStrip(&mScreen), mStrip.data());
}

TEST_F(EmuScreenStrip, TheTickerWrapsSeamlesslyAfter320Steps) {
    std::vector<u16> image(320 * 240, 0);
    std::vector<u8> list = {0x02, 0, 210, 10, 1, 2, 1, 2, 0};
    mArt.lists[TOBIK_TEXT_LOADING_TICKER] = list.data();
    std::vector<u8> font(10 * TOBIK_FONT1_CELL_BYTES, 0);
    for (s32 i = 0; i < 16 * 10; i++) {
        // The two glyphs get different stripes, so that a shift by one pixel changes the rows that
        // are compared.
        font[TOBIK_FONT1_CELL_BYTES + i] = static_cast<u8>(i % 3); // glyphs 1 and 2: stripes
        font[2 * TOBIK_FONT1_CELL_BYTES + i] = static_cast<u8>(i % 5 == 0);
    }
    TobikEmu_ScreenSetFonts(&mScreen, font.data(), static_cast<u32>(font.size()), nullptr, 0);
    u16 palettes[TOBIK_TEXT_PALETTES][16] = {};
    palettes[0][1] = 0x7C01;
    palettes[0][2] = 0x03E1;
    TobikPlayerText_SetPalettes(palettes, nullptr);
    TobikEmu_DrawLoadingScreen(&mScreen, image.data(), nullptr, 1, 0);
    const std::vector<u16> first(image.begin() + 209 * 320, image.begin() + 224 * 320);
    // Counting on from the screen's own last tick makes each call below exactly one step later
    // than the one before.
    u32 now = mScreen.tickerLastTick;
    bool moved = false;
    for (s32 step = 1; step <= 320; step++) {
        now += 0x200000;
        TobikEmu_AnimateLoadingScreen(&mScreen, image.data(), now);
        const std::vector<u16> rows(image.begin() + 209 * 320, image.begin() + 224 * 320);
        if (step == 1) {
            moved = rows != first;
        }
        if (step == 320) {
            EXPECT_EQ(rows, first);
        }
    }
    // Guards the comparison after 320 steps, which a ticker that never moved would pass as well.
    EXPECT_TRUE(moved) << "one step scrolls the text";
}

} // namespace

namespace {

struct MarksCase {
    u8 tier;
    u8 speed;
    std::vector<s32> lit;   // columns of the lit marks
    std::vector<s32> unlit; // and of the unlit ones
};

class EmuScreenSpeedMarks : public EmuScreenStrip, public ::testing::WithParamInterface<MarksCase> {};

TEST_P(EmuScreenSpeedMarks, LightOneMarkPerSpeedStep) {
    const MarksCase& c = GetParam();
    std::array<u16, 8 * 6> lit{};
    std::array<u16, 8 * 6> unlit{};
    lit.fill(0x7C01);
    unlit.fill(0x0421);
    mArt.levelLit = lit.data();
    mArt.levelUnlit = unlit.data();
    mEmu.unlockTier = c.tier;
    mScreen.speedFactor = c.speed;
    // The tier sets how many marks there are and the speed how many of them are lit.
    TobikEmu_DrawSpeedIndicator(&mScreen, mStrip.data());
    for (const s32 x : c.lit) {
        EXPECT_EQ(StripAt(mStrip, x, 2), 0x7C01) << "column " << x;
    }
    for (const s32 x : c.unlit) {
        EXPECT_EQ(StripAt(mStrip, x, 2), 0x0421) << "column " << x;
    }
    if (c.tier == 0) {
        // The whole strip is compared here, as both lists of columns are empty for this tier.
        EXPECT_EQ(mStrip, std::vector<u16>(mStrip.size(), 0)) << "no indicator without unlocked speeds";
    }
}

// The marks are 8 columns apart: two from column 113 at tier 1, three from column 103 at tier 2.
// The lit ones count steps and not the factor itself, so speed 4, the third step, lights three
// marks.
INSTANTIATE_TEST_SUITE_P(Tobik, EmuScreenSpeedMarks,
                         ::testing::Values(MarksCase{1, 1, {113}, {121}}, MarksCase{1, 2, {113, 121}, {}},
                                           MarksCase{2, 1, {103}, {111, 119}}, MarksCase{2, 2, {103, 111}, {119}},
                                           MarksCase{2, 4, {103, 111, 119}, {}}, MarksCase{0, 4, {}, {}}));

} // namespace
