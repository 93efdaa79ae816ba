#pragma once

#include "fakes/GlHarness.h"
#include "fakes/SceneGraphFixture.h"

#include "game/gfx/gfx_rect.h"
#include "game/gfx/texture_words.h"
#include "game/modes/stage_loader.h"
#include "game/text/font.h"

#include <memory>
#include <vector>

namespace GlTest {

// Text as the game sets it up: glyph intensity times a white environment colour, blended by the glyph's alpha.
inline void UseWhiteText() {
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, 0x00504240);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kCombineTexelEnv[0], TextureWords::kCombineTexelEnv[1]);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexturePersp, 0);
    Gfx_SetEnvColor(255, 255, 255, 255);
}

// The game's 2D drawing on a real window: a 320 x 240 colour image to draw into, the stage it covers, no console
// address known to the renderer, and a font whose every size draws each glyph as a solid 6 x 7 block, 8 apart.
class GamePictureTest : public SceneTesting::SceneTest {
protected:
    static constexpr uint32_t kW = 320;
    static constexpr uint32_t kH = 240;

    void SetUp() override {
        SceneTest::SetUp();
        mSession = std::make_unique<GlSession>(kW, kH);
        REQUIRE_GL(*mSession);
        mColour = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, kW, kH, MAIN_POOL_SIDE_LEFT);
        ASSERT_NE(mColour, nullptr);
        mStage.width = kW;
        mStage.height = kH;
        mStage.clearRight = kW - 1;
        mStage.clearBottom = kH - 1;
        stage = &mStage;
        // Segment addresses resolve through the list's segment table only while the renderer has a resolver; the
        // kit's images in a segment that no list sets draw blank, and no other console address is known here.
        mSavedResolver = Rastra::gPortServices.addressResolver;
        Rastra::gPortServices.addressResolver = BlankKitSegments;
        MakeBlockFont();
    }

    void TearDown() override {
        Rastra::gPortServices.addressResolver = mSavedResolver;
        BitmapFont::Reset();
        mSession.reset();
        SceneTest::TearDown();
    }

    // Starts a frame into the colour image, filled with `background`.
    Gfx* BeginFrame(u16 background) {
        Gfx* const start = gGfxBuffer.displayListHead;
        GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, mColour);
        GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 0, 0, kW, kH, background);
        return start;
    }

    // Ends the frame begun at `start` and reads it back.
    Picture EndFrame(Gfx* start) {
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kEndList, 0);
        EXPECT_GE(Gfx_GetDisplayListRemaining(), 0);
        return DrawFrame(*mSession, reinterpret_cast<Rastra::RastraGfx*>(start), kW, kH);
    }

    Fakes::TemporaryFolder mTemp{"quenlow-game-picture-gl"};
    GlEnvironment mEnv{mTemp.Path()};
    std::unique_ptr<GlSession> mSession;
    GfxImage* mColour = nullptr;

private:
    void MakeBlockFont() {
        mGlyphs.assign(8 * 8 * 257, 0);
        for (int g = 0; g < 257; g++) {
            for (int row = 0; row < 7; row++) {
                for (int column = 0; column < 6; column++) {
                    mGlyphs[g * 64 + row * 8 + column] = 0xFF;
                }
            }
        }
        for (FontGlyphSet8001A3E4& set : mFont.sets) {
            set = {8, 8, 8, mGlyphs.data()};
        }
        mFont.set = 0;
        mFont.lineHeight = 10;
        gBitmapFont.D_800AD200 = &mFont;
    }

    StageContext mStage{};
    decltype(Rastra::gPortServices.addressResolver) mSavedResolver = nullptr;
    std::vector<u8> mGlyphs;
    FontContext mFont{};
};

} // namespace GlTest
