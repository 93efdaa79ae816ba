#include "fakes/GamePictureTest.h"
#include "fakes/GoldenImage.h"

#include "game/battle/anim/anim_draw.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/screen_overlays.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"

#include <array>

using namespace GlTest;

// Named rather than anonymous: the display tests are built in one unity batch.
namespace ScreenOverlayPicture {

constexpr u16 kBackground = 0x003F; // blue
constexpr u8 kGasPair = 28;
constexpr std::array<u8, 3> kGasColour = {240, 200, 40};

// The colour-fill lists are the game's data; these draw the primitive colour blended by its alpha.
const Gfx kBeginColorFill[] = {
    {GfxWords::kPipeSync, 0}, {GfxWords::kCycleType, GfxWords::kCycleOne}, {GfxWords::kRenderMode, 0x00504240},
    {0xFCFFFFFF, 0xFFFDF6FB}, // primitive colour and alpha
    {GfxWords::kEndList, 0},
};
const Gfx kEndColorFill[] = {
    {GfxWords::kPipeSync, 0},
    {GfxWords::kEndList, 0},
};

class ScreenOverlayDisplay : public GamePictureTest {
protected:
    void SetUp() override {
        GamePictureTest::SetUp();
        mSavedPalette = gParticlePalette;
        std::copy(kGasColour.begin(), kGasColour.end(), gParticlePalette.colors[40]);
        gParticlePalette.colors[41][0] = gParticlePalette.colors[41][1] = gParticlePalette.colors[41][2] = 0;
        gParticlePalette.pairs[kGasPair][0] = 40;
        gParticlePalette.pairs[kGasPair][1] = 41;
        gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
        gDL_BeginColorFill = const_cast<Gfx*>(kBeginColorFill);
        gDL_EndColorFill = const_cast<Gfx*>(kEndColorFill);
        // The gas screen's descriptor, whose contents are the game's data: a full-screen layer of its colour.
        mDescriptor.kind = PARTICLE_DESCRIPTOR_DRAW;
        mDescriptor.payload.draw = ParticleGfx_DrawFullScreenColorOverlay;
        mGas.lifecycle = 1;
        mGas.byteParam1 = kGasPair;
        mGas.descriptor = &mDescriptor;
        mGas.updateCallback = BattleAnim_RunGasAttack;
    }
    void TearDown() override {
        gDL_BeginColorFill = nullptr;
        gDL_EndColorFill = nullptr;
        gParticlePalette = mSavedPalette;
        GamePictureTest::TearDown();
    }

    // The gas screen after `frames` of its behaviour, drawn over the blue frame.
    GlTest::Picture GasAfter(int frames) {
        for (int i = 0; i < frames; i++) {
            mGas.updateCallback(&mGas);
        }
        Gfx* const start = BeginFrame(kBackground);
        Particle_DispatchDraw(&mGas, nullptr);
        return EndFrame(start);
    }

    ParticlePalette mSavedPalette{};
    ParticleDescriptor mDescriptor{};
    Particle mGas{};
};

// On its first frame the gas screen is clear; after 24 it covers the whole screen at alpha 180 of its pair's colour.
TEST_F(ScreenOverlayDisplay, GasScreenFadesInToAlpha180OverTheWholeScreen) {
    const GlTest::Picture clear = GasAfter(1);
    EXPECT_TRUE(Near(clear.At(160, 120), 0, 0, 255));
    const GlTest::Picture gas = GasAfter(29);
    ASSERT_EQ(mGas.prim_a, 180);
    const auto blend = [](int over, int under) { return (over * 180 + under * 75) / 255; };
    for (s32 x : {1, 160, 318}) {
        for (s32 y : {1, 120, 238}) {
            EXPECT_TRUE(Near(gas.At(x, y), blend(kGasColour[0], 0), blend(kGasColour[1], 0), blend(kGasColour[2], 255)))
                << x << " " << y;
        }
    }
    EXPECT_TRUE(Fakes::MatchesGolden("GasScreenOverlay", gas.Rgba(), PictureTolerance(kW, kH)));
}

} // namespace ScreenOverlayPicture
