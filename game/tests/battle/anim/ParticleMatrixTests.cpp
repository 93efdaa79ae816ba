/*
 * Checks how particle matrices are built, stored in a pool cut from the frame's arena and loaded
 * by display list commands. A pool has to be allocated before a push can emit anything; each
 * accepted push fills the next entry and adds one load command pointing at it, and a new
 * allocation starts again at entry 0. Tests remember the list head, run the code and compare the
 * words written since then, often along with the bytes of the pool entry. The later tests cover
 * the render pass, which reserves an entry for its screen projection, and the full-screen overlay.
 */
#include "fakes/BattleEffects.h"
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/composition/game_modules.h"
#include "game/gfx/gfx_words.h"
#include "gu/gu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

// This is the top byte of the first word of a matrix load, as in the 0xDA380007 word of the render
// test.
constexpr uintptr_t kMtxOpcode = 0xDA;
constexpr size_t kArenaCommands = 8192;

// Each test has its own arena, and the pool pointer refers to memory inside it. TearDown clears
// the pointer and the index because the arena is destroyed with the fixture, and the globals would
// otherwise carry a dangling pool into the next test.
class ParticleMatrixPool : public ::testing::Test {
protected:
    void SetUp() override { TrigTables::Fill(); }
    void TearDown() override {
        TrigTables::Clear();
        gParticleMatrices.particleMatrixPool = nullptr;
        gParticleMatrices.particleMatrixPoolIndex = 0;
    }
    Fakes::FrameArena mArena{kArenaCommands};

    // Returns the words written since the given head; an empty result means that the code emitted
    // nothing.
    static std::vector<Word> Emitted(Gfx* from) { return ListCapture::Between(from, gGfxBuffer.displayListHead); }
    static MtxF Identity() {
        MtxF m{};
        for (int i = 0; i < 4; i++) {
            m.mf[i][i] = 1.0f;
        }
        return m;
    }
};

// The game's reset ends a session: a push before the next frame cuts a pool emits nothing and writes into no old arena.
TEST_F(ParticleMatrixPool, TheGamesResetLeavesNoPoolOfAnOldFrame) {
    ParticleGfx_AllocMatrixPool();
    ASSERT_NE(gParticleMatrices.particleMatrixPool, nullptr);
    MtxF m = Identity();
    ParticleGfx_PushMatrix(&m);
    Game::Reset();
    TrigTables::Fill();
    const Fakes::FrameArena next{kArenaCommands};
    // The head is read after the new arena exists, so the comparison covers only the push that
    // follows the reset.
    Gfx* const from = gGfxBuffer.displayListHead;
    ParticleGfx_PushMatrix(&m);
    EXPECT_TRUE(Emitted(from).empty());
}

TEST_F(ParticleMatrixPool, PushConvertsIntoTheNextEntryAndLoadsItAsModelView) {
    ParticleGfx_AllocMatrixPool();
    ASSERT_NE(gParticleMatrices.particleMatrixPool, nullptr);
    Gfx* const from = gGfxBuffer.displayListHead;
    MtxF m = Identity();
    // A fractional translation makes the fixed-point conversion carry a fraction as well as whole
    // numbers.
    m.mf[3][0] = 2.5f;
    // Pushing the same matrix twice still takes two entries; equal matrices are not shared.
    ParticleGfx_PushMatrix(&m);
    ParticleGfx_PushMatrix(&m);
    Mtx expected;
    MtxF_ToFixed(&expected, &m);
    EXPECT_EQ(Emitted(from),
              (std::vector<Word>{
                  {GfxWords::kLoadModelView, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[0])},
                  {GfxWords::kLoadModelView, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[1])}}));
    // Entry 1 is compared byte for byte with a separate conversion, so the second push must
    // convert too and not just move the index.
    EXPECT_EQ(0, std::memcmp(&gParticleMatrices.particleMatrixPool[1], &expected, sizeof expected));
    EXPECT_EQ(gParticleMatrices.particleMatrixPoolIndex, 2);
}

TEST_F(ParticleMatrixPool, ThePushAfterThe364thEmitsNothingUntilTheNextPool) {
    ParticleGfx_AllocMatrixPool();
    Gfx* const from = gGfxBuffer.displayListHead;
    MtxF m = Identity();
    // The limit allows entries 0 to 363, so all 364 pushes in this loop emit a load.
    for (int i = 0; i < PARTICLE_MATRIX_PUSH_LIMIT; i++) {
        ParticleGfx_PushMatrix(&m);
    }
    const std::vector<Word> words = Emitted(from);
    ASSERT_EQ(words.size(), 364u);
    EXPECT_EQ(words.back().w1, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[363]));
    Vec3f p = {1, 2, 3};
    Vec3s r = {0, 0x4000, 0};
    // The transform push obeys the same limit as the plain one: the list stays at 364 words.
    ParticleGfx_PushTransformMatrix(&p, &r, 1.0f);
    EXPECT_EQ(Emitted(from).size(), 364u);
    // A fresh allocation lifts the limit, and the next load points at entry 0 again.
    ParticleGfx_AllocMatrixPool();
    ParticleGfx_PushMatrix(&m);
    EXPECT_EQ(Emitted(from).back().w1, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[0]));
}

TEST_F(ParticleMatrixPool, FrameWithoutRoomForThePoolPushesNothing) {
    // Leaves fewer than 23520 bytes between the head and the top.
    gGfxBuffer.displayListHead = reinterpret_cast<Gfx*>(gGfxBuffer.D_800AA158.top) - 100;
    // Only 100 commands of room remain, so the allocation leaves the pool pointer null instead of
    // running past the top.
    ParticleGfx_AllocMatrixPool();
    EXPECT_EQ(gParticleMatrices.particleMatrixPool, nullptr);
    Gfx* const from = gGfxBuffer.displayListHead;
    MtxF m = Identity();
    ParticleGfx_PushMatrix(&m);
    // The whole render pass also has to cope with the missing pool. It may write other commands,
    // so only matrix loads are searched for.
    BattleAnim_RenderEffectsFrame(nullptr);
    EXPECT_TRUE(OfOpcode(Emitted(from), kMtxOpcode).empty());
}

TEST_F(ParticleMatrixPool, TransformRowTwoIsTheDirectionOfMotion) {
    struct Case {
        s16 x, y;
    };
    // With yaw 0x4000 and no pitch, row 2 is (2, 0, 0); with pitch 0x2000 and no yaw it is about
    // (0, -1.414, 1.414). The last case mixes pitch with a negative yaw.
    for (const Case c : {Case{0, 0x4000}, Case{0x2000, 0}, Case{0x1000, -0x3000}}) {
        Vec3f p = {1, 2, 3};
        // The roll of 0x0800 does not appear in the expected row: turning about the direction of
        // motion leaves that direction alone.
        Vec3s r = {c.x, c.y, 0x0800};
        MtxF m;
        ParticleGfx_BuildTransformMatrix(&m, &p, &r, 2.0f);
        // A full turn is 65536 units.
        const double ax = c.x * 2 * std::numbers::pi / 65536.0, ay = c.y * 2 * std::numbers::pi / 65536.0;
        EXPECT_NEAR(m.mf[2][0], 2 * std::sin(ay) * std::cos(ax), 1e-3);
        EXPECT_NEAR(m.mf[2][1], -2 * std::sin(ax), 1e-3);
        EXPECT_NEAR(m.mf[2][2], 2 * std::cos(ax) * std::cos(ay), 1e-3);
        // The scale of 2 must not reach the position row or the last column.
        EXPECT_EQ(m.mf[3][0], 1.0f);
        EXPECT_EQ(m.mf[3][3], 1.0f);
        EXPECT_EQ(m.mf[0][3], 0.0f);
    }
}

TEST_F(ParticleMatrixPool, BillboardRowsAreTheViewColumnsScaled) {
    MtxF view{};
    // Every element gets a different value from 0 to 15, so a swapped row or column shows up in
    // the checks.
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            view.mf[r][c] = static_cast<f32>(r * 4 + c);
        }
    }
    Vec3f p = {7, 8, 9};
    MtxF m;
    ParticleGfx_BuildBillboardMatrixYScaled(&m, &view, &p, 3.0f);
    // The view is read transposed: element [0][1] is the view's [1][0], which is 4. Row 1 also
    // takes the scale, giving 3 * 9 = 27 for [1][2], while the elements checked in rows 0 and 2
    // are unscaled.
    EXPECT_EQ(m.mf[0][1], view.mf[1][0]);
    EXPECT_EQ(m.mf[1][2], 3.0f * view.mf[2][1]);
    EXPECT_EQ(m.mf[2][0], view.mf[0][2]);
    // The position comes from the argument; the view's own [3][2] is 14.
    EXPECT_EQ(m.mf[3][2], 9.0f);
}

TEST_F(ParticleMatrixPool, ScreenTransformTurnsHalfWay) {
    ParticleGfx_AllocMatrixPool();
    ParticleGfx_Push2DTransform(10, 20, 0, 2.0f);
    MtxF expected;
    // An angle of 0 passed to the push must give the matrix built for 0x8000, so the push adds
    // half a turn and the first element becomes -2.
    ParticleGfx_Build2DTransformMatrix(&expected, 10, 20, static_cast<s16>(0x8000), 2.0f);
    EXPECT_NEAR(expected.mf[0][0], -2.0f, 1e-6);
    Mtx fixed;
    MtxF_ToFixed(&fixed, &expected);
    EXPECT_EQ(0, std::memcmp(&gParticleMatrices.particleMatrixPool[0], &fixed, sizeof fixed));
}

// ---- The render pass ----

TEST_F(ParticleMatrixPool, RenderDrawsSlotsThenColoursThenTheScreenProjection) {
    BattleEffectTesting::EffectWorld world;
    mArena.Rewind();
    BattleAnim_RegisterEffectSlot(nullptr, &BattleEffectTesting::RecordDraw<3>);
    // The red value is wider than a byte; only its low byte 0x12 reaches the colour word
    // 0x12345678.
    gBattleAnimColors.effectPrimColor = {0x112, 0x34, 0x56, 0x78};
    gBattleAnimColors.blendColorR = 1;
    gBattleAnimColors.blendColorA = 4;
    gBattleAnimColors.savedPrimColorG = 0x80;
    Gfx* const from = gGfxBuffer.displayListHead;
    EXPECT_EQ(BattleAnim_DispatchPresentation(5, nullptr), 0);
    ASSERT_EQ(BattleEffectTesting::Calls().size(), 1u);
    Mtx ortho;
    // The bottom is 240 and the top is 0, so y grows downward on a 320 by 240 screen.
    guOrtho(&ortho, 0, 320, 240, 0, -2, 2, 1);
    EXPECT_EQ(Emitted(from),
              (std::vector<Word>{{0xFA000000, 0x12345678},
                                 {0xE7000000, 0},
                                 {0xF8000000, 0x000000FF},
                                 {0xE7000000, 0},
                                 {0xFB000000, 0xFFFF64FF},
                                 {0xE7000000, 0},
                                 {0xF9000000, 0x01000004},
                                 {0xDA380007, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[366])},
                                 {0xE7000000, 0}}));
    // Entry 366 lies beyond the 364 entries pushes may use, so the projection cannot overwrite a
    // particle's matrix, however many were pushed.
    EXPECT_EQ(0, std::memcmp(&gParticleMatrices.particleMatrixPool[366], &ortho, sizeof ortho));
    // The saved green of 0x80 ends up in the stage tint; the shift drops the low byte, which is
    // not checked.
    EXPECT_EQ(gBattleAnimColors.stageTintColor >> 8, 0xFF80FFu);
    // The projection does not count as a push, so the index is still 0.
    EXPECT_EQ(gParticleMatrices.particleMatrixPoolIndex, 0);
}

TEST_F(ParticleMatrixPool, FullScreenOverlayWords) {
    Gfx* const from = gGfxBuffer.displayListHead;
    // The three channels become the bytes 0A, 14 and 1E of the first word, with FF added as alpha.
    gBattleAnimColors.savedPrimColorR = 10;
    gBattleAnimColors.savedPrimColorG = 20;
    gBattleAnimColors.savedPrimColorB = 30;
    BattleAnim_DrawStoredColorOverlay();
    EXPECT_EQ(
        Emitted(from),
        (std::vector<Word>{{0xFA000000, 0x0A141EFF}, {0xE44FC3BC, 0}, {0xE1000000, 0}, {0xF1000000, 0x10000400}}));
}

} // namespace
