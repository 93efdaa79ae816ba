#include "fakes/GamePictureTest.h"
#include "fakes/GoldenImage.h"

#include "game/battle/stage/strip_wipe.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"

#include <algorithm>
#include <array>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace StripWipePicture {

constexpr u16 kBackground = 0x003F; // blue
constexpr s32 kRowBytes = 8;        // 16 four-bit texels

class StripWipeDisplay : public GamePictureTest {
protected:
    void SetUp() override {
        GamePictureTest::SetUp();
        StripWipe::Reset();
        // A ramp over the 12 columns the bands show (intensity 4 to 15), the same in every row.
        for (s32 row = 0; row < STRIP_WIPE_TEXTURE_BYTES / kRowBytes; row++) {
            for (s32 pair = 0; pair < kRowBytes; pair++) {
                const s32 left = std::min(15, 4 + pair * 2);
                const s32 right = std::min(15, 5 + pair * 2);
                mTexture[static_cast<size_t>(row * kRowBytes + pair)] = static_cast<u8>(left << 4 | right);
            }
        }
        gStripWipe.stripWipeTexture = mTexture.data();
    }
    void TearDown() override {
        StripWipe::Reset();
        GamePictureTest::TearDown();
    }

    // The wipe's own set-up list is the game's data; this one draws its texels as grey over the frame.
    GlTest::Picture DrawAt(s16 state, s16 edge) {
        Gfx* const start = BeginFrame(kBackground);
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCycleType, GfxWords::kCycleOne);
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, GfxWords::kOpaqueSurface);
        Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kCombineTexel[0], TextureWords::kCombineTexel[1]);
        Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexturePersp, 0);
        Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTextureFilter, TextureWords::kFilterPoint);
        gStripWipe.stripWipeState = state;
        gStripWipe.stripWipeEdge = edge;
        BattleScene_DrawStripWipe();
        return EndFrame(start);
    }

    std::array<u8, STRIP_WIPE_TEXTURE_BYTES> mTexture{};
};

TEST_F(StripWipeDisplay, HalfwayClosedBothBandKindsReachTheFarBorder) {
    const GlTest::Picture picture = DrawAt(STRIP_WIPE_CLOSING, 160);
    // Every band spans the screen: nothing of the background is left.
    for (s32 band = 0; band < 5; band++) {
        for (s32 x : {1, 160, 318}) {
            EXPECT_FALSE(Near(picture.At(x, band * 48 + 12), 0, 0, 255)) << band << " " << x;
        }
    }
    // Bands 1 and 3 came from the right with their ramp at their left end, now at the left border; bands 0, 2 and 4
    // came from the left with theirs at their right end, now at the right border.
    const auto grey = [&](s32 x, s32 y) { return picture.At(x, y).r; };
    EXPECT_LT(grey(1, 60), grey(170, 60));
    EXPECT_EQ(grey(200, 60), grey(318, 60));
    EXPECT_LT(grey(318, 12), grey(150, 12));
    EXPECT_EQ(grey(1, 12), grey(140, 12));
    EXPECT_TRUE(Fakes::MatchesGolden("StripWipeHalfway", picture.Rgba(), PictureTolerance(kW, kH)));
}

TEST_F(StripWipeDisplay, StateZeroLeavesTheFrameAlone) {
    const GlTest::Picture picture = DrawAt(STRIP_WIPE_NONE, 160);
    EXPECT_TRUE(Near(picture.At(160, 60), 0, 0, 255));
}

} // namespace StripWipePicture
