/*
 * Draws menu and battle HUD pieces into the fixture's display list and reads that list back as
 * texture rectangles, filled rectangles, called sub-lists or raw command words. The suite names
 * are aliases of one fixture. Drawings within one test are kept apart by rewinding
 * gGfxBuffer.displayListHead to mList, by marking the head first, or by counting the words so far.
 * Where whole vectors are compared, the order of the pieces counts as well as their position,
 * texture and texel step.
 */
#include "UiChromeFixture.h"

#include "game/math/matrix.h"
#include "game/ui/ui_graphics.h"
#include "gu/gu.h"

#include <algorithm>
#include <cstring>
#include <optional>

using namespace ChromeTesting;

namespace {

// One texel per pixel in the 5.10 fixed-point steps of a texture rectangle; a step of 0 repeats
// one texel along the whole length.
constexpr int kOne = 1024;

// Style A tiles: corners top-left, bottom-left, bottom-right, top-right; edges top, bottom, left, right.
constexpr uintptr_t kStyleATiles[8] = {0x010027C0, 0x01002840, 0x010028C0, 0x01002940,
                                       0x010025C0, 0x01002640, 0x010026C0, 0x01002740};

using UiBorder = ChromeTest;

// The 40-pixel width leaves 40 - 16 = 24 pixels between the 8-pixel corners, more than a tile
// holds, so the top and bottom edges have an s step of 0. The 20-pixel height leaves 4, so the
// side edges show part of their tile at its own scale.
TEST_F(UiBorder, FortyByTwentyStretchesTheLongSidesAndShowsTheShortOnesOneToOne) {
    Ui_DrawBorderStyleA(100, 50, 40, 20);
    const std::vector<TexRect> expected = {
        {kStyleATiles[0], 100, 50, 108, 58, 0, 0, kOne, kOne}, {kStyleATiles[1], 100, 62, 108, 70, 0, 0, kOne, kOne},
        {kStyleATiles[2], 132, 62, 140, 70, 0, 0, kOne, kOne}, {kStyleATiles[3], 132, 50, 140, 58, 0, 0, kOne, kOne},
        {kStyleATiles[4], 108, 50, 132, 58, 0, 0, 0, kOne},    {kStyleATiles[5], 108, 62, 132, 70, 0, 0, 0, kOne},
        {kStyleATiles[6], 100, 58, 108, 62, 0, 0, kOne, kOne}, {kStyleATiles[7], 132, 58, 140, 62, 0, 0, kOne, kOne},
    };
    EXPECT_EQ(TexRects(), expected);
}

TEST_F(UiBorder, EdgesAppearPastSixteenAndStretchPastTwentyFour) {
    struct Case {
        int size;
        int edges;    // rectangles beyond the four corners
        int edgeStep; // s step of the top edge, t step of the left edge
    };
    // At 16 the corners meet with nothing between them, and at 17 there is one pixel to cover. At
    // 24 the gap is 24 - 16 = 8, exactly one tile; at 25 it is 9, so the step drops to 0.
    const Case cases[] = {{16, 0, 0}, {17, 4, kOne}, {20, 4, kOne}, {24, 4, kOne}, {25, 4, 0}, {40, 4, 0}};
    for (const Case& c : cases) {
        // Starts again at the beginning of the list, or the rectangles of the earlier sizes would
        // be counted too.
        gGfxBuffer.displayListHead = mList.data();
        Ui_DrawBorderStyleB(0, 0, c.size, c.size);
        const std::vector<TexRect> rects = TexRects();
        ASSERT_EQ(rects.size(), 4u + c.edges) << c.size;
        const std::vector<Gfx> words = Drawn();
        EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const Gfx& g) { return g.w0 >> 24 == 0xFD; }),
                  4 + c.edges)
            << "no tile is loaded for an edge that is not drawn";
        if (c.edges != 0) {
            EXPECT_EQ(rects[4].stepX, c.edgeStep) << c.size;
            EXPECT_EQ(rects[4].x1, c.size - 8) << "top edge ends where the top-right corner starts";
            EXPECT_EQ(rects[6].stepY, c.edgeStep) << c.size;
        }
    }
}

TEST_F(UiBorder, TileFromItsAddressAsAnEightByEightSixteenBitBlock) {
    Ui_DrawTexturedRect8x8(10, 20, 8, 30, reinterpret_cast<u8*>(uintptr_t{0x01001000}));
    const std::vector<Gfx> words = Drawn();
    // Rectangle coordinates carry two fraction bits: right and bottom are (10 + 8) * 4 = 0x48 and
    // (20 + 30) * 4 = 0xC8, left and top 0x28 and 0x50. The last word holds an s step of 1024 and
    // a t step of 0, because the width fits the tile and the height of 30 does not.
    const std::vector<std::pair<uintptr_t, uintptr_t>> expected = {
        {0xFD100000, 0x01001000},                           // texture image: RGBA 16-bit
        {0xF5100000, 0x07080200},                           // load tile 7, clamped
        {0xE6000000, 0},          {0xF3000000, 0x0703F400}, // 64 texels, 2 words a row
        {0xE7000000, 0},          {0xF5100400, 0x00080200}, // render tile 0, 2 words a row
        {0xF2000000, 0x0001C01C},                           // 8 x 8
        {0xE40480C8, 0x00028050}, {0xE1000000, 0},          {0xF1000000, 0x04000000},
    };
    ASSERT_EQ(words.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(words[i].w0, expected[i].first) << i;
        EXPECT_EQ(words[i].w1, expected[i].second) << i;
    }
}

using UiPanel = ChromeTest;

// In high resolution the fill runs from 7 pixels inside the panel to x + w - 8 inclusive: 10 + 7 =
// 17 and 10 + 100 - 8 = 102. In low resolution the figures are 3 and 4, giving 13 and 106. At 15 x
// 15 the high-resolution fill is the single pixel (17, 27). At 14 its end would fall before its
// start, and one side that short is enough to drop the fill.
TEST_F(UiPanel, InteriorFillFollowsResolutionAndTheFourteenPixelRule) {
    struct Case {
        bool high;
        int w, h;
        std::optional<FillRect> fill;
    };
    // A 16 x 16 panel has sides longer than 14, so it takes its (small) fill like any other panel.
    const Case cases[] = {
        {true, 100, 60, FillRect{0x7C017C01, 17, 27, 102, 72}},
        {false, 100, 60, FillRect{0x7C017C01, 13, 23, 106, 76}},
        {true, 16, 16, FillRect{0x7C017C01, 17, 27, 18, 28}},
        {false, 16, 16, FillRect{0x7C017C01, 13, 23, 22, 32}},
        {true, 14, 60, std::nullopt},
        {true, 60, 14, std::nullopt},
        {true, 15, 15, FillRect{0x7C017C01, 17, 27, 17, 27}},
    };
    for (const Case& c : cases) {
        UseStage(c.high);
        gGfxBuffer.displayListHead = mList.data();
        Ui_DrawBorderedPanel(10, 20, c.w, c.h, 0x7C01);
        const std::vector<FillRect> fills = Fills();
        if (c.fill) {
            ASSERT_EQ(fills.size(), 1u) << c.w << "x" << c.h;
            EXPECT_EQ(fills[0], *c.fill) << c.w << "x" << c.h << (c.high ? " high" : " low");
        } else {
            EXPECT_TRUE(fills.empty()) << c.w << "x" << c.h;
        }
        // Width alone decides the top and bottom edges and height the left and right ones, so a 14
        // x 60 panel has 4 + 0 + 2 = 6 pieces.
        EXPECT_EQ(TexRects().size(), 4u + 2 * (c.w > 16) + 2 * (c.h > 16));
    }
}

TEST_F(UiPanel, StyleDependsOnResolutionAndStateListsEnclosePanel) {
    UseStage(false);
    Ui_DrawBorderedPanelStyleB(0, 0, 40, 40, 0xFFFF);
    EXPECT_EQ(TexRects().front().texture, 0x01002FC0u) << "low resolution: style C";
    EXPECT_EQ(Calls(),
              (std::vector<uintptr_t>{ListAddress(D_800602C8), ListAddress(D_80060270), ListAddress(D_80060398)}));
    EXPECT_EQ(Fills().front(), (FillRect{0xFFFFFFFF, 3, 3, 36, 36}));

    UseStage(true);
    gGfxBuffer.displayListHead = mList.data();
    Ui_DrawBorderedPanelStyleB(0, 0, 40, 40, 0xFFFF);
    EXPECT_EQ(TexRects().front().texture, 0x01002BC0u) << "high resolution: style B";
    EXPECT_EQ(Fills().front(), (FillRect{0xFFFFFFFF, 5, 5, 34, 34}));

    gGfxBuffer.displayListHead = mList.data();
    Ui_DrawBorderedPanelNoFill(0, 0, 40, 40);
    EXPECT_TRUE(Fills().empty());
    EXPECT_EQ(Calls(), (std::vector<uintptr_t>{ListAddress(D_800602C8), ListAddress(D_80060398)}));
}

TEST_F(UiPanel, GradientIsTwoShadedTrianglesUnderAnOrthographicProjection) {
    GfxImage image{};
    image.width = 320;
    image.height = 240;
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, &image);
    Gfx* const start = gGfxBuffer.displayListHead;
    Color_RGB8 top{200, 100, 50};
    Color_RGB8 bottom{10, 20, 30};
    BattleHud_DrawGradientRect(40, 30, 100, 50, &top, &bottom);
    const std::vector<Gfx> words(start, gGfxBuffer.displayListHead);
    ASSERT_EQ(words.size(), 11u);
    auto* viewport = reinterpret_cast<Vp*>(words[0].w1);
    EXPECT_EQ(words[0].w0, 0xDC080008u);
    // Viewport scales are half the size with two fraction bits, so 320 gives 320 / 2 * 4 = 640 and
    // 240 gives 480.
    EXPECT_EQ(viewport->vp.vscale[0], 640);
    EXPECT_EQ(viewport->vp.vscale[1], 480);
    // Vertex indices are stored doubled in the triangle command: 0x06000406 is the triangle 0, 2,
    // 3 and its lower word 0x00000602, checked below, is 0, 3, 1. The two share the diagonal from
    // the top-left to the bottom-right vertex and so cover the rectangle.
    const std::vector<uintptr_t> commands = {0xDC080008, 0xE7000000, 0xE3000A01, 0xD9FDFFFE, 0xFCFFFFFF, 0xE200001C,
                                             0xDB0E0000, 0xDA380007, 0xDA380003, 0x01004008, 0x06000406};
    for (size_t i = 0; i < commands.size(); i++) {
        EXPECT_EQ(words[i].w0, commands[i]) << i;
    }
    EXPECT_EQ(words[4].w1, 0xFFFE793Cu) << "shade colour and alpha";
    EXPECT_EQ(words[5].w1, 0x0F0A4000u);
    EXPECT_EQ(words[6].w1, 0xFFFFu);
    EXPECT_EQ(words[8].w1, reinterpret_cast<uintptr_t>(&gIdentityMtx));
    EXPECT_EQ(words[10].w1, 0x00000602u);

    Mtx expectedProjection;
    guOrtho(&expectedProjection, 0.5f, 319.5f, 239.5f, 0.5f, -2, 2, 1);
    EXPECT_EQ(std::memcmp(reinterpret_cast<Mtx*>(words[7].w1), &expectedProjection, sizeof(Mtx)), 0);

    const auto* v = reinterpret_cast<const Vtx*>(words[9].w1);
    struct Corner {
        s16 x, y;
        u8 r;
    };
    // Vertices run top left, top right, bottom left, bottom right. The upper pair carries the red
    // of the top colour and the lower pair that of the bottom one.
    const Corner corners[4] = {{40, 30, 200}, {140, 30, 200}, {40, 80, 10}, {140, 80, 10}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(v[i].v.ob[0], corners[i].x) << i;
        EXPECT_EQ(v[i].v.ob[1], corners[i].y) << i;
        EXPECT_EQ(v[i].v.ob[2], -1);
        EXPECT_EQ(v[i].v.cn[0], corners[i].r) << i;
        EXPECT_EQ(v[i].v.cn[3], 255);
    }
}

TEST_F(UiPanel, GradientNeedsARenderImageAndRoomInTheFrame) {
    Color_RGB8 colour{1, 2, 3};
    BattleHud_DrawGradientRect(0, 0, 10, 10, &colour, &colour);
    EXPECT_TRUE(Drawn().empty()) << "no current image";

    GfxImage image{};
    image.width = 320;
    image.height = 240;
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, &image);
    const size_t before = Drawn().size();
    // Leaves space for four commands while a gradient takes eleven. The drawing must be dropped as
    // a whole, not cut off when the space runs out.
    gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(gGfxBuffer.displayListHead + 4);
    BattleHud_DrawGradientRect(0, 0, 10, 10, &colour, &colour);
    EXPECT_EQ(Drawn().size(), before);
}

TEST_F(UiPanel, GradientPanelInsetsTheGradientByResolution) {
    GfxImage image{};
    image.width = 640;
    image.height = 480;
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, &image);
    Color_RGB8 colour{1, 2, 3};
    for (bool high : {true, false}) {
        UseStage(high);
        Gfx* const start = gGfxBuffer.displayListHead;
        Ui_DrawGradientPanel(100, 100, 60, 40, &colour, &colour);
        // Index 9 is the vertex command when a gradient starts at word 0, so this also shows that
        // the panel draws its gradient before its border. The vertices are read only after the
        // next line has confirmed the command.
        const auto* v = reinterpret_cast<const Vtx*>(start[9].w1);
        ASSERT_EQ(start[9].w0, 0x01004008u);
        EXPECT_EQ(v[0].v.ob[0], high ? 106 : 102);
        EXPECT_EQ(v[3].v.ob[0], high ? 154 : 158);
        EXPECT_EQ(v[3].v.ob[1], high ? 134 : 138);
    }
    gGfxBuffer.displayListHead = mList.data();
    Ui_DrawGradientPanel(100, 100, 14, 40, &colour, &colour);
    for (const Gfx& g : Drawn()) {
        EXPECT_NE(g.w0, 0x01004008u) << "a 14-pixel-wide panel has no gradient";
    }
}

using UiFrame = ChromeTest;

// A frame is never smaller than its four 8-pixel corners, so a request for 10 x 10 covers 16 x 16
// from the same top-left position.
TEST_F(UiFrame, SmallCellIsFramedAsSixteenBySixteen) {
    Color_RGBA8 colour{255, 128, 0, 200};
    Ui_DrawRoundedFrame(50, 60, 10, 10, &colour);
    const std::vector<TexRect> expected = {
        {0x04009E98, 50, 60, 58, 68, 0, 0, kOne, kOne},
        {0x04009F70, 58, 60, 66, 68, 0, 0, kOne, kOne},
        {0x04009F28, 58, 68, 66, 76, 0, 0, kOne, kOne},
        {0x04009EE0, 50, 68, 58, 76, 0, 0, kOne, kOne},
    };
    EXPECT_EQ(TexRects(), expected);
    EXPECT_EQ(Calls(), std::vector<uintptr_t>{ListAddress(D_80073450)});
    const std::vector<Gfx> words = Drawn();
    EXPECT_EQ(words[2].w0, 0xFA000000u);
    EXPECT_EQ(words[2].w1, 0xFF8000C8u);
}

TEST_F(UiFrame, LargerFrameStretchesItsCornersAlongTheSides) {
    Color_RGBA8 colour{255, 255, 255, 255};
    Ui_DrawRoundedFrame(0, 0, 40, 30, &colour);
    // Each piece is a corner together with the side next to it, in clockwise order. Where the
    // corner lies at the far end of its piece, the texture starts at a negative coordinate: the
    // bottom piece is 32 wide, so s starts at 8 - 32 = -24 and column 0 falls on x 32. The left
    // piece is 22 high, so t starts at 8 - 22 = -14.
    const std::vector<TexRect> expected = {
        {0x04009E98, 0, 0, 32, 8, 0, 0, kOne, kOne},
        {0x04009F70, 32, 0, 40, 22, 0, 0, kOne, kOne},
        {0x04009F28, 8, 22, 40, 30, -24, 0, kOne, kOne},
        {0x04009EE0, 0, 8, 8, 30, 0, -14, kOne, kOne},
    };
    EXPECT_EQ(TexRects(), expected);
    // Intensity-alpha 8-bit corners, loaded as 32 16-bit units in one word a row.
    bool sawLoad = false;
    for (const Gfx& g : Drawn()) {
        if (g.w0 >> 24 == 0xF3) {
            EXPECT_EQ(g.w1, 0x0701F800u);
            sawLoad = true;
        }
    }
    // Without this the loop above would also pass on a list that loads no texture.
    EXPECT_TRUE(sawLoad);
}

TEST_F(UiFrame, StillImageIsDrawnTileByTileInsideAStyleAFrame) {
    static u8 image[162 * 512];
    Ui_DrawFramedYuvImage(20, 10, image);
    const std::vector<TexRect> rects = TexRects();
    // The tiles form 9 bands of 18 columns, 17 * 16 + 10 = 282 pixels wide and 8 * 16 + 2 = 130
    // high, and the frame adds 6 on every side. A full tile takes 16 * 16 * 2 = 512 bytes. The
    // eight frame pieces come after the tiles, so they are drawn over the picture.
    ASSERT_EQ(rects.size(), 162u + 8u);
    EXPECT_EQ(rects[0], (TexRect{reinterpret_cast<uintptr_t>(image), 26, 16, 42, 32, 0, 0, kOne, kOne}));
    EXPECT_EQ(rects[17], (TexRect{reinterpret_cast<uintptr_t>(image + 17 * 512), 298, 16, 308, 32, 0, 0, kOne, kOne}))
        << "the last column is 10 wide";
    EXPECT_EQ(rects[161],
              (TexRect{reinterpret_cast<uintptr_t>(image + 161 * 512), 298, 144, 308, 146, 0, 0, kOne, kOne}))
        << "the last band is 2 high";
    EXPECT_EQ(rects[162].texture, kStyleATiles[0]);
    EXPECT_EQ(rects[162 + 2].x1, 20 + 294) << "frame of 294 x 142";
    EXPECT_EQ(rects[162 + 2].y1, 10 + 142);
}

using UiHpBar = ChromeTest;

// Copy mode writes four 16-bit pixels per step, so s advances by 4.0. Right and bottom bounds are
// inclusive in this mode: a cap from x 10 to 11 is two pixels wide.
constexpr int kFour = 4096;
constexpr uintptr_t kLowHp = 0x01006B90;
constexpr uintptr_t kMiddleHp = 0x01006AD0;
constexpr uintptr_t kHighHp = 0x01006A10;
constexpr uintptr_t kEmptyHp = 0x01006950;

TEST_F(UiHpBar, CapsEncloseTheBarInCopyMode) {
    BattleHud_DrawHpBarTexture(10, 20, 100, 96, 96);
    const std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (TexRect{0x010067D0, 10, 20, 11, 31, 0, 0, kFour, kOne}));
    EXPECT_EQ(rects[1], (TexRect{0x01006890, 108, 20, 109, 31, 0, 0, kFour, kOne}));
    EXPECT_EQ(Calls(), (std::vector<uintptr_t>{ListAddress(D_80060290), ListAddress(D_80060398)}));
}

// The fill has hp * 96 / maxHp pixels, here as many as the hp: 54 covers 12 to 12 + 54 - 1 = 65,
// and the empty part takes over at 66.
TEST_F(UiHpBar, FillColourAndEmptyPartFollowTheHp) {
    struct Case {
        int hp, maxHp;
        std::optional<TexRect> fill;
        std::optional<TexRect> empty;
    };
    // A 100-pixel bar at (10, 20): 96 pixels between the caps, from 12 to 107. With maxHp 96 the colour changes at
    // 20 and 54.
    const Case cases[] = {
        {96, 96, TexRect{kHighHp, 12, 20, 107, 31, 0, 0, kFour, kOne}, std::nullopt},
        {54, 96, TexRect{kHighHp, 12, 20, 65, 31, 0, 0, kFour, kOne},
         TexRect{kEmptyHp, 66, 20, 107, 31, 0, 0, kFour, kOne}},
        {53, 96, TexRect{kMiddleHp, 12, 20, 64, 31, 0, 0, kFour, kOne},
         TexRect{kEmptyHp, 65, 20, 107, 31, 0, 0, kFour, kOne}},
        {20, 96, TexRect{kMiddleHp, 12, 20, 31, 31, 0, 0, kFour, kOne},
         TexRect{kEmptyHp, 32, 20, 107, 31, 0, 0, kFour, kOne}},
        {19, 96, TexRect{kLowHp, 12, 20, 30, 31, 0, 0, kFour, kOne},
         TexRect{kEmptyHp, 31, 20, 107, 31, 0, 0, kFour, kOne}},
        {0, 96, std::nullopt, TexRect{kEmptyHp, 12, 20, 107, 31, 0, 0, kFour, kOne}},
        // No maximum: an empty bar, not a division by zero.
        {0, 0, std::nullopt, TexRect{kEmptyHp, 12, 20, 107, 31, 0, 0, kFour, kOne}},
        {30, 0, std::nullopt, TexRect{kEmptyHp, 12, 20, 107, 31, 0, 0, kFour, kOne}},
        // Past the maximum the bar is full, not wider than itself.
        {150, 96, TexRect{kHighHp, 12, 20, 107, 31, 0, 0, kFour, kOne}, std::nullopt},
    };
    for (const Case& c : cases) {
        gGfxBuffer.displayListHead = mList.data();
        BattleHud_DrawHpBarTexture(10, 20, 100, c.hp, c.maxHp);
        std::vector<TexRect> parts = TexRects();
        ASSERT_GE(parts.size(), 2u);
        parts.erase(parts.begin(), parts.begin() + 2);
        std::vector<TexRect> expected;
        if (c.fill) {
            expected.push_back(*c.fill);
        }
        if (c.empty) {
            expected.push_back(*c.empty);
        }
        EXPECT_EQ(parts, expected) << c.hp << "/" << c.maxHp;
    }
}

using UiPicture = ChromeTest;

TEST_F(UiPicture, MarkerTakesTheResolutionsImage) {
    Ui_DrawTextureMarker(30, 40);
    std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], (TexRect{0x010031C0, 30, 40, 61, 61, 0, 0, kFour, kOne}));
    EXPECT_EQ(Calls(), (std::vector<uintptr_t>{ListAddress(D_80060290), ListAddress(D_80060398)}));

    UseStage(false);
    gGfxBuffer.displayListHead = mList.data();
    Ui_DrawTextureMarker(30, 40);
    rects = TexRects();
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].texture, 0x01003880u) << "the second image is loaded last";
    EXPECT_EQ(rects[0].x1, 42);
    EXPECT_EQ(Calls(), (std::vector<uintptr_t>{ListAddress(D_80060308), ListAddress(D_80060398)}));
}

TEST_F(UiPicture, BannerIsElevenStripsOfTwoRows) {
    Ui_DrawSegment1Banner(0, 100);
    const std::vector<TexRect> rects = TexRects();
    ASSERT_EQ(rects.size(), 11u);
    for (int k = 0; k < 11; k++) {
        // A strip holds 132 pixels by 2 rows at 2 bytes each, 528 bytes, so strip k starts 528 * k
        // bytes into the image; strip 10 ends at row 121.
        EXPECT_EQ(rects[k], (TexRect{0x01003920u + 528u * k, 0, 100 + 2 * k, 131, 101 + 2 * k, 0, 0, kFour, kOne}));
    }
}

TEST_F(UiPicture, IconChoosesItsImage) {
    for (int alternate : {0, 1}) {
        gGfxBuffer.displayListHead = mList.data();
        Ui_Draw20x20Icon(5, 6, alternate);
        const std::vector<TexRect> rects = TexRects();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0], (TexRect{alternate ? 0x02004320u : 0x02004000u, 5, 6, 24, 25, 0, 0, kFour, kOne}));
    }
}

using UiMeter = ChromeTest;

// The coloured part is value * 48 / max pixels long from x 16, with an exclusive right bound: 48
// of 96 ends at 16 + 24 = 40. For 19 of 96 the exact length is 9.5 and the meter shows 10, so the
// empty part starts at 26.
TEST_F(UiMeter, ColourAndEmptyPartsSplitTheFortyEightPixels) {
    struct Case {
        int value, max;
        std::optional<TexRect> colour;
        std::optional<TexRect> empty;
    };
    const Case cases[] = {
        {96, 96, TexRect{0x01006D40, 16, 0, 64, 5, 0, 0, 0, kOne}, std::nullopt},
        {48, 96, TexRect{0x01006D68, 16, 0, 40, 5, 0, 0, 0, kOne}, TexRect{0x01006D18, 40, 0, 64, 5, 0, 0, 0, kOne}},
        {19, 96, TexRect{0x01006D90, 16, 0, 26, 5, 0, 0, 0, kOne}, TexRect{0x01006D18, 26, 0, 64, 5, 0, 0, 0, kOne}},
        {0, 96, std::nullopt, TexRect{0x01006D18, 16, 0, 64, 5, 0, 0, 0, kOne}},
        // No maximum: an empty meter, not a division by zero.
        {0, 0, std::nullopt, TexRect{0x01006D18, 16, 0, 64, 5, 0, 0, 0, kOne}},
        {5, 0, std::nullopt, TexRect{0x01006D18, 16, 0, 64, 5, 0, 0, 0, kOne}},
        // A value past the maximum fills the meter and no more.
        {200, 96, TexRect{0x01006D40, 16, 0, 64, 5, 0, 0, 0, kOne}, std::nullopt},
    };
    for (const Case& c : cases) {
        gGfxBuffer.displayListHead = mList.data();
        Widget_DrawMeterBar(0, 0, c.value, c.max);
        std::vector<TexRect> parts;
        for (const TexRect& r : TexRects()) {
            // Both parts of the bar are stretched with an s step of 0; rectangles with another
            // step are not part of what is compared here.
            if (r.stepX == 0) {
                parts.push_back(r);
            }
        }
        std::vector<TexRect> expected;
        if (c.colour) {
            expected.push_back(*c.colour);
        }
        if (c.empty) {
            expected.push_back(*c.empty);
        }
        EXPECT_EQ(parts, expected) << c.value << "/" << c.max;
        const std::vector<Gfx> words = Drawn();
        const auto colourLoads = std::count_if(words.begin(), words.end(), [](const Gfx& g) {
            return g.w0 >> 24 == 0xFD && (g.w1 == 0x01006D40 || g.w1 == 0x01006D68 || g.w1 == 0x01006D90);
        });
        EXPECT_EQ(colourLoads, c.colour ? 1 : 0) << "an empty meter loads no colour texture";
    }
}

} // namespace
