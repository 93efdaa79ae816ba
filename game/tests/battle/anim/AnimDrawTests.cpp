/*
 * Runs the battle's particle draw callbacks on hand-built particles, cameras and assets, and
 * compares the display list words they emit. The fixture fills the global asset and geometry
 * tables, remembers where the list stood, and reads back what was appended since. A draw also
 * takes a matrix from a shared pool and refers to it from the list, so the tests look at both. The
 * pool has to be allocated, and the start of the list marked, before a callback runs. Input that a
 * callback depends on and does not find must stop its draw.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_draw.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_draw.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/battle_faults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

// The particle has a different byte for each colour channel, so a swapped or dropped channel shows
// in the emitted words. The buffers are members because the global tables point into them while a
// test runs.
class ParticleDrawCallbacks : public ::testing::Test {
protected:
    void SetUp() override {
        TrigTables::Fill();
        ParticleGfx_AllocMatrixPool();
        // Marked after the pool is allocated, so Emitted() returns the words of the draws alone.
        mFrom = gGfxBuffer.displayListHead;
        mParticle.worldPosition = {10, 20, 30};
        mParticle.scale = 1.5f;
        mParticle.prim_r = 0x11;
        mParticle.prim_g = 0x22;
        mParticle.prim_b = 0x33;
        mParticle.prim_a = 0x44;
        mParticle.env_r = 0x55;
        mParticle.env_g = 0x66;
        mParticle.env_b = 0x77;
        // The rest of the camera is zero, and an all-zero view would collapse a matrix built from
        // it, so the diagonal is set to 1.
        for (int i = 0; i < 4; i++) {
            mCamera.view.floatMatrix.mf[i][i] = 1.0f;
        }
    }
    void TearDown() override {
        // These tables are globals that outlive the fixture. Left alone, they would point into
        // destroyed members when the next test runs.
        std::fill(std::begin(gBattleAnimAssets.battleAnimAssetPointers),
                  std::end(gBattleAnimAssets.battleAnimAssetPointers), nullptr);
        std::fill(std::begin(gBattleAnimDrawVertices), std::end(gBattleAnimDrawVertices), nullptr);
        gVtx_UI_TriangleSmall = gVtx_UI_ComplexQuad = gVtx_UI_RectVertical = gFullscreenQuadVtx = nullptr;
        gDL_EffectDrawSetupA = gDL_EffectDrawSetupB = gDL_EffectDrawSetupC = gDL_ItemIcon = nullptr;
        gParticleMatrices.particleMatrixPool = nullptr;
        gParticleMatrices.particleMatrixPoolIndex = 0;
        // A claimed fault stays claimed until this reset, so without it the next test could not
        // claim the same one.
        BattleFaults::Reset();
        TrigTables::Clear();
    }
    std::vector<Word> Emitted() const { return ListCapture::Between(mFrom, gGfxBuffer.displayListHead); }
    uintptr_t Addr(const void* p) const { return reinterpret_cast<uintptr_t>(p); }

    // Every asset and every piece of geometry loaded.
    void LoadEverything() {
        // One buffer backs every slot, so a texture address in the list is the start of mAsset
        // plus the frame's offset, whichever asset a callback picks.
        for (void*& asset : gBattleAnimAssets.battleAnimAssetPointers) {
            asset = mAsset.data();
        }
        for (Vtx*& v : gBattleAnimDrawVertices) {
            v = mVtx.data();
        }
        gVtx_UI_TriangleSmall = gVtx_UI_ComplexQuad = gVtx_UI_RectVertical = gFullscreenQuadVtx = mVtx.data();
        // These two slots are drawn by calling them as display lists, not by loading them as
        // textures, so they get a command list. This has to follow the loop above, which filled
        // them with mAsset.
        gBattleAnimAssets.battleAnimAssetPointers[0x20] = gBattleAnimAssets.battleAnimAssetPointers[0xBD] =
            const_cast<Gfx*>(mAssetList);
    }

    // Constructed before SetUp runs, which already allocates the pool and reads displayListHead.
    Fakes::FrameArena mArena{8192};
    Gfx* mFrom = nullptr;
    Particle mParticle{};
    CameraNode mCamera{};
    std::array<u8, 65536> mAsset{};
    std::array<Vtx, 8> mVtx{};
    // A single end-of-list word. The tests compare the address of the list and do not run it.
    const Gfx mSetupList[1] = {{0xDF000000, 0}};
    const Gfx mAssetList[1] = {{0xDF000000, 0}};
};

// Shared input of the missing-asset, missing-geometry and draws-once tests. A callback added here
// has to take one matrix and load vertices once, or be named as an exception in drawsAList.
constexpr ParticleDrawCallback kEveryDrawingCallback[] = {
    &BattleAnim_DrawAsset76Ia8FrameWithAsset77I4Overlay,
    &BattleAnim_DrawFlameHit,
    &BattleAnim_DrawFlameUse,
    &BattleAnim_DrawSleepMoveAnimatedI4,
    &BattleAnim_DrawMove091Rocks,
    &BattleAnim_DrawAssets27And28LayeredI4QuadVariantA,
    &BattleAnim_DrawAssets27And28LayeredI4QuadVariantB,
    &BattleAnim_DrawMove054Lightest,
    &BattleAnim_DrawAsset87AnimatedI4Quad,
    &ParticleGfx_DrawI4AtlasSpriteAsset19,
    &ParticleGfx_DrawI4AtlasSpriteAsset5E,
    &BattleAnim_DrawAsset1AFrameI4Quad,
    &BattleAnim_DrawAsset1CRgba16Quad,
    &BattleAnim_Move080ParticleDraw,
    &BattleAnim_Move017ParticleDraw,
    &BattleAnim_DrawAsset1DRotatedI4Quad,
    &BattleAnim_DrawAsset13FrameI4YScaledQuadA,
    &BattleAnim_DrawAsset13FrameI4YScaledQuadB,
    &ParticleGfx_DrawAnimatedQuadAsset13,
    &BattleAnim_DrawAsset13FrameI4ModelQuadA,
    &ParticleGfx_DrawAnimatedBillboardAsset13,
    &BattleAnim_Move084ParticleDraw,
    &BattleAnim_DrawAsset1BI4TriangleA,
    &ParticleGfx_DrawTriangleAsset1B,
    &BattleAnim_DrawAsset13FrameDiv2I4Quad,
    &BattleAnim_DrawAsset18FrameI4ModelQuad,
    &BattleAnim_DrawAssetA9I4XYScaledQuad,
};

// Frame 3 of a 32 by 32 texture with 4 bits a texel starts at 3 * 512 = 1536 bytes. The load's
// last index 0xFF means 256 texels of 16 bits, the same 512 bytes, and the tile's lower right 0x7C
// is (32 - 1) * 4 in quarter texels. The second word clears geometry mode bit 0x400 and the last
// one sets it again, so culling is on for whatever follows.
TEST_F(ParticleDrawCallbacks, FramedQuadLoadsItsFrameAndDrawsBetweenCullingOffAndOn) {
    LoadEverything();
    gDL_EffectDrawSetupB = mSetupList;
    mParticle.textureFrame = 3;
    BattleAnim_DrawAsset1AFrameI4Quad(&mParticle, nullptr);
    const uintptr_t frame = Addr(mAsset.data()) + 3 * 512;
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0xDE000000, Addr(mSetupList)},
                                            {0xD9FFFBFF, 0},
                                            {0xFD900000, frame},
                                            {0xF5900000, 0x07080200},
                                            {0xE6000000, 0},
                                            {0xF3000000, 0x070FF400},
                                            {0xE7000000, 0},
                                            {0xF5800400, 0x00080200},
                                            {0xF2000000, 0x0007C07C},
                                            {0xE7000000, 0},
                                            {0xFA000000, 0x11223344},
                                            {0xFB000000, 0x55667700},
                                            {0xFC3097FF, 0x5FFEFE38},
                                            {0xDA380003, Addr(&gParticleMatrices.particleMatrixPool[0])},
                                            {0x01004008, Addr(mVtx.data())},
                                            {0xDE000000, Addr(sParticleQuadDisplayList)},
                                            {0xD9FFFFFF, 0x400}}));
}

// Before this was checked, a missing asset was drawn from address 0 plus the frame's offset.
TEST_F(ParticleDrawCallbacks, AssetNotLoadedDrawsNothingAndIsLoggedOnce) {
    // Geometry is loaded and assets are not, so the asset check alone has to stop the draws.
    for (Vtx*& v : gBattleAnimDrawVertices) {
        v = mVtx.data();
    }
    gVtx_UI_TriangleSmall = gVtx_UI_ComplexQuad = gVtx_UI_RectVertical = gFullscreenQuadVtx = mVtx.data();
    mParticle.textureFrame = 2;
    for (ParticleDrawCallback draw : kEveryDrawingCallback) {
        draw(&mParticle, &mCamera);
    }
    EXPECT_TRUE(Emitted().empty());
    // The asset has to be checked before a matrix is taken; an index above 0 would mean a slot was
    // used up for nothing.
    EXPECT_EQ(gParticleMatrices.particleMatrixPoolIndex, 0);
    // A claim that fails here shows the draws have already claimed the fault, which is what keeps
    // repeats out of the log.
    EXPECT_FALSE(BattleFaults::Claim(BattleFault::MissingAsset));
}

TEST_F(ParticleDrawCallbacks, GeometryNotLoadedOrNoCameraDrawsNothing) {
    LoadEverything();
    // The assets stay loaded, so the missing vertices are the one reason left to skip a draw.
    std::fill(std::begin(gBattleAnimDrawVertices), std::end(gBattleAnimDrawVertices), nullptr);
    gVtx_UI_TriangleSmall = gVtx_UI_ComplexQuad = gVtx_UI_RectVertical = gFullscreenQuadVtx = nullptr;
    for (ParticleDrawCallback draw : kEveryDrawingCallback) {
        draw(&mParticle, &mCamera);
    }
    // The sleep draw and the rocks draw a list of the asset table, not geometry of their own.
    const std::vector<Word> drawn = Emitted();
    EXPECT_EQ(OfOpcode(drawn, 0x01).size(), 0u);

    LoadEverything();
    // The order matters: the rewind gives back the frame memory, the pool is then allocated anew,
    // and the mark is taken last because the head has moved.
    mArena.Rewind();
    ParticleGfx_AllocMatrixPool();
    mFrom = gGfxBuffer.displayListHead;
    // These four need the camera's view, so a null camera has to stop them even with asset and
    // geometry present. A callback that does not need it accepts null, as in the framed quad test.
    BattleAnim_DrawFlameHit(&mParticle, nullptr);
    BattleAnim_Move084ParticleDraw(&mParticle, nullptr);
    BattleAnim_DrawAsset18FrameI4ModelQuad(&mParticle, nullptr);
    BattleAnim_DrawSleepMoveAnimatedI4(&mParticle, nullptr);
    EXPECT_TRUE(Emitted().empty());
}

TEST_F(ParticleDrawCallbacks, EveryCallbackWithItsDataDrawsOnce) {
    LoadEverything();
    for (ParticleDrawCallback draw : kEveryDrawingCallback) {
        // Starting over for every callback keeps the words and matrices of one draw out of the
        // counts of the next.
        mArena.Rewind();
        ParticleGfx_AllocMatrixPool();
        mFrom = gGfxBuffer.displayListHead;
        draw(&mParticle, &mCamera);
        const std::vector<Word> words = Emitted();
        const size_t matrices = OfOpcode(words, 0xDA).size();
        EXPECT_EQ(matrices, 1u);
        const size_t geometry = OfOpcode(words, 0x01).size();
        // These two call a list from the asset table. Any vertices they show belong to that list
        // and not to the emitted words, hence the count of 0.
        const bool drawsAList = draw == &BattleAnim_DrawSleepMoveAnimatedI4 || draw == &BattleAnim_DrawMove091Rocks;
        EXPECT_EQ(geometry, drawsAList ? 0u : 1u);
    }
}

TEST_F(ParticleDrawCallbacks, FlameFacesTheCameraWithAScrollingWrappedOverlay) {
    LoadEverything();
    gDL_EffectDrawSetupA = mSetupList;
    // The counter drives the overlay's scroll, while textureFrame picks the flame's image: frame 1
    // starts at byte 2048 and the overlay stays at the start of its asset.
    gBattleAnimQueue.particleFrameCounter = 2;
    mParticle.textureFrame = 1;
    BattleAnim_DrawFlameHit(&mParticle, &mCamera);
    // The counter is a global that TearDown leaves alone, so it goes back to 0 here, before a
    // failed ASSERT can end the test early.
    gBattleAnimQueue.particleFrameCounter = 0;
    const std::vector<Word> words = Emitted();
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.front(), (Word{0xDE000000, Addr(mSetupList)}));
    EXPECT_EQ(OfOpcode(words, 0xFD),
              (std::vector<Word>{{0xFD700000, Addr(mAsset.data()) + 2048}, {0xFD900000, Addr(mAsset.data())}}));
    // Tile 1 scrolls 10 texels a frame in t: at frame 2 it starts 20 texels up.
    EXPECT_EQ(OfOpcode(words, 0xF2).back(), (Word{0xF2000FEC, 0x010FC0AC}));
    // The 0x80 in the first word is the primitive LOD fraction, 128 of 256, where the framed quad
    // sends 0.
    EXPECT_EQ(OfOpcode(words, 0xFA), (std::vector<Word>{{0xFA000080, 0x11223344}}));
    MtxF billboard;
    // The expected matrix comes from the same helpers and is converted to fixed point as well, so
    // the bytes can be compared without a tolerance.
    ParticleGfx_BuildBillboardMatrix(&billboard, &mCamera.view.floatMatrix, &mParticle.worldPosition, 1.5f);
    Mtx fixed;
    MtxF_ToFixed(&fixed, &billboard);
    EXPECT_EQ(0, std::memcmp(&gParticleMatrices.particleMatrixPool[0], &fixed, sizeof fixed));
}

TEST_F(ParticleDrawCallbacks, SleepDrawSetsItsRenderModeThenCallsTheAssetList) {
    LoadEverything();
    // Alpha is all this draw takes from the particle's primitive colour. The colour word is white
    // followed by this 0x80, and the fixture's 0x112233 must not show.
    mParticle.prim_a = 0x80;
    BattleAnim_DrawSleepMoveAnimatedI4(&mParticle, &mCamera);
    const std::vector<Word> words = Emitted();
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words.front().w0, 0xDA380003u);
    // The render mode has to stand directly before the list call, so that it is in force when the
    // list draws.
    EXPECT_EQ(words[words.size() - 2], (Word{0xE200001C, 0x0C1849D8}));
    EXPECT_EQ(words.back(), (Word{0xDE000000, Addr(mAssetList)}));
    EXPECT_EQ(OfOpcode(words, 0xFA), (std::vector<Word>{{0xFA000000, 0xFFFFFF80}}));
}

TEST_F(ParticleDrawCallbacks, ColourOverlayTakesTheParticlesPrimitiveColour) {
    ParticleGfx_DrawFullScreenColorOverlay(&mParticle, nullptr);
    const std::vector<Word> drawn = Emitted();
    // Moving the mark separates the two draws, so the second Emitted() holds the words of the
    // direct call alone.
    mFrom = gGfxBuffer.displayListHead;
    BattleAnim_DrawFullScreenColorOverlay(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(drawn, Emitted());
    EXPECT_EQ(OfOpcode(drawn, 0xFA), (std::vector<Word>{{0xFA000000, 0x11223344}}));
}

TEST_F(ParticleDrawCallbacks, RotatedQuadTurnsXAndYAQuarterFurther) {
    LoadEverything();
    // Angles are 16-bit, with 0x4000 a quarter turn. X goes from 0x1000 to 0x5000; y goes from
    // 0xE000 to 0x12000, which wraps to 0x2000; z stays at 0x0200.
    mParticle.rotation = {0x1000, static_cast<s16>(0xE000), 0x0200};
    BattleAnim_DrawAsset1DRotatedI4Quad(&mParticle, nullptr);
    Vec3s turned{0x5000, 0x2000, 0x0200};
    MtxF m;
    ParticleGfx_BuildTransformMatrix(&m, &mParticle.worldPosition, &turned, 1.5f);
    Mtx fixed;
    MtxF_ToFixed(&fixed, &m);
    EXPECT_EQ(0, std::memcmp(&gParticleMatrices.particleMatrixPool[0], &fixed, sizeof fixed));
}

} // namespace
