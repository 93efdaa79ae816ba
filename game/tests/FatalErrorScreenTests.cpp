/*
 * Calls the fatal error screen's drawing functions and checks what they asked to be drawn. Texture
 * draws go through a replaced entry in the game service table into sTextureDraws, while rectangles
 * land in a display list that Rectangles() decodes. Both records grow until cleared, so a test
 * that draws more than once has to rewind them in between.
 */
#include "fragments/fatal_error_screen/fatal_error_screen.h"
#include "game_service_calls.h"
#include "gfx_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct TextureDraw {
    s32 x, y, w, h;
    uintptr_t texture;
};
std::vector<TextureDraw> sTextureDraws;

class FatalErrorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        sTextureDraws.clear();
        mCalls = kGameServiceGameCalls;
        mCalls.drawTextureRgba16 = [](s32 x, s32 y, s32 w, s32 h, u8* texture, s32, s32) {
            sTextureDraws.push_back({x, y, w, h, reinterpret_cast<uintptr_t>(texture)});
        };
        GameService_SetCallsForTesting(&mCalls);
        mList.assign(256, Gfx{});
        mSavedHead = gDisplayListHead;
        gDisplayListHead = mList.data();
    }
    // mCalls and mList die with the fixture, so neither may stay installed.
    void TearDown() override {
        gDisplayListHead = mSavedHead;
        GameService_SetCallsForTesting(nullptr);
    }
    // The texture rectangles written, as (left, top, right, bottom).
    std::vector<std::array<s32, 4>> Rectangles() const {
        std::vector<std::array<s32, 4>> rects;
        for (const Gfx* g = mList.data(); g < gDisplayListHead; g++) {
            // 0xE4 is the texture rectangle opcode. Its coordinates are 10.2 fixed point, and the
            // shifts drop the quarter pixels: 652 is read as 163.
            if ((g->w0 >> 24) == 0xE4) {
                rects.push_back({static_cast<s32>(g->w1 >> 14 & 0x3FF), static_cast<s32>(g->w1 >> 2 & 0x3FF),
                                 static_cast<s32>(g->w0 >> 14 & 0x3FF), static_cast<s32>(g->w0 >> 2 & 0x3FF)});
            }
        }
        return rects;
    }
    GameServiceCalls mCalls{};
    std::vector<Gfx> mList;
    Gfx* mSavedHead = nullptr;
};

TEST_F(FatalErrorScreen, LineRunsToTheGivenPort) {
    struct Case {
        s32 port;
        s32 x;
    };
    // Port 3 lies 45 pixels right of port 0; 7 and -1 fall back to port 0's place.
    for (const Case c : {Case{0, 188}, Case{3, 233}, Case{7, 188}, Case{-1, 188}}) {
        sTextureDraws.clear();
        gDisplayListHead = mList.data();
        FatalError_DrawPortDiagram(c.port);
        const auto rects = Rectangles();
        ASSERT_EQ(rects.size(), 4u);
        // The horizontal leg ends at x, where the corner texture starts, and the 8-pixel vertical
        // leg rises above it.
        EXPECT_EQ(rects[2], (std::array<s32, 4>{163, 212, c.x, 220})) << c.port;
        EXPECT_EQ(rects[3], (std::array<s32, 4>{c.x, 200, c.x + 8, 212})) << c.port;
        ASSERT_EQ(sTextureDraws.size(), 10u);
        EXPECT_EQ(sTextureDraws[8].x, c.x);
        EXPECT_EQ(sTextureDraws[8].y, 212);
        EXPECT_EQ(sTextureDraws[8].texture, 0x02006920u);
        EXPECT_EQ(sTextureDraws[9].x, c.x);
        EXPECT_EQ(sTextureDraws[9].y, 192);
    }
}

TEST_F(FatalErrorScreen, BackgroundTilesFourStripsDownTheScreen) {
    FatalError_DrawBackground();
    // Fifteen rows of five 64 x 16 tiles cover 320 x 240. A row takes strip row % 4, each 0x800
    // bytes long, so row 14 gives strip 2.
    ASSERT_EQ(sTextureDraws.size(), 75u);
    EXPECT_EQ(sTextureDraws[0].texture, 0x02000000u);
    EXPECT_EQ(sTextureDraws[5 * 5].texture, 0x02000800u) << "row 5 uses strip 1";
    EXPECT_EQ(sTextureDraws[5 * 14 + 4].x, 256);
    EXPECT_EQ(sTextureDraws[5 * 14 + 4].y, 224);
    EXPECT_EQ(sTextureDraws[5 * 14].texture, 0x02001000u) << "row 14 uses strip 2";
}

} // namespace
