/*
 * Exercises the small pool of sparkle effects: allocating an effect, spawning sparkles into it,
 * updating them until they expire and drawing those still live. An effect has to be allocated
 * before it accepts sparkles, and the index it gets is what the other calls take. The effects sit
 * in one global record, which has to be cleared between tests and between game sessions. Drawing
 * also needs the renderer's current camera and frame memory for a matrix, and the fixture supplies
 * both.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "fakes/LogCapture.h"
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/battle_faults.h"
#include "game/composition/game_modules.h"
#include "game/gfx/gfx_words.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

using UiTesting::ListCapture;
using UiTesting::Word;

class SparklePool : public ::testing::Test {
protected:
    void SetUp() override {
        BattleAnim_ReinitAuxiliaryEffects();
        // The renderer's camera pointer is global. It is saved here and put back in TearDown, as
        // it would otherwise point at the destroyed mCamera.
        mSavedCamera = gGeoRender.D_80060488;
        for (int i = 0; i < 4; i++) {
            // With an identity view, a sparkle's size can be read straight off the diagonal of its
            // matrix.
            mCamera.view.floatMatrix.mf[i][i] = 1.0f;
        }
        gGeoRender.D_80060488 = &mCamera;
    }
    void TearDown() override {
        gGeoRender.D_80060488 = mSavedCamera;
        AuxiliaryEffect_Init();
        BattleFaults::Reset();
    }
    CameraNode mCamera{};
    CameraNode* mSavedCamera = nullptr;
    Fakes::FrameArena mArena{4096};
};

// The pool holds two effects. Indices are handed out from 0 upward, and -1 means that none is
// free.
TEST_F(SparklePool, ThirdAllocationWithoutInitIsRefused) {
    EXPECT_EQ(AuxiliaryEffect_Alloc(), 0);
    EXPECT_EQ(AuxiliaryEffect_Alloc(), 1);
    EXPECT_EQ(AuxiliaryEffect_Alloc(), -1);
    BattleAnim_ReinitAuxiliaryEffects();
    EXPECT_EQ(AuxiliaryEffect_Alloc(), 0);
}

// The game's reset ends a session: the effects a trail took and never gave back are free in the next one.
TEST_F(SparklePool, TheGamesResetFreesTheEffectsAnInterruptedTrailHeld) {
    ASSERT_EQ(AuxiliaryEffect_Alloc(), 0);
    ASSERT_EQ(AuxiliaryEffect_Alloc(), 1);
    AuxiliaryEffect_Spawn(1, 0, 100, 0, 10, 0.75f);
    Game::Reset();
    EXPECT_EQ(AuxiliaryEffect_Alloc(), 0);
    EXPECT_EQ(AuxiliaryEffect_Alloc(), 1);
}

// The pool's record: every field its comparison must see, and the reset that clears it.
TEST(SparkleRecord, EveryFieldCountsAndTheResetClearsIt) {
    using Write = void (*)(AuxiliaryEffectsState&);
    // The writes touch both effects, the first and the last node, and integer and float fields, so
    // a comparison that stops short would miss one of them.
    const Write writes[] = {
        [](AuxiliaryEffectsState& s) { s.auxiliaryEffects[1].inUse = 1; },
        [](AuxiliaryEffectsState& s) { s.auxiliaryEffects[0].nodes[0].unused = 2; },
        [](AuxiliaryEffectsState& s) { s.auxiliaryEffects[1].nodes[AUXILIARY_EFFECT_NODES - 1].duration = 3; },
        [](AuxiliaryEffectsState& s) { s.auxiliaryEffects[1].nodes[AUXILIARY_EFFECT_NODES - 1].position.z = 4.0f; },
    };
    for (size_t i = 0; i < std::size(writes); i++) {
        SCOPED_TRACE(i);
        writes[i](gAuxiliaryEffects);
        EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("battle sparkles"));
        // Clearing on every pass leaves the next write as the single difference from the initial
        // state.
        AuxiliaryEffects::Reset();
        EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("battle sparkles")));
    }
}

// A duration of 10 takes 11 updates, because the sparkle still sinks in the one that frees it. At
// 0.75 an update that makes 11 * 0.75 = 8.25.
TEST_F(SparklePool, SparkleSinksOnEveryUpdateUpToTheOneThatFreesIt) {
    const s16 e = AuxiliaryEffect_Alloc();
    AuxiliaryEffect_Spawn(e, 0, 100, 0, 10, 0.75f);
    AuxiliaryEffectNode& node = gAuxiliaryEffects.auxiliaryEffects[e].nodes[0];
    int updates = 0;
    // The bound of 20 ends the loop even if the sparkle is not freed.
    while (node.active != 0 && updates < 20) {
        AuxiliaryEffect_Update(e);
        updates++;
    }
    EXPECT_EQ(updates, 11);
    EXPECT_FLOAT_EQ(node.position.y, 100 - 8.25f);
    AuxiliaryEffect_Update(e);
    EXPECT_FLOAT_EQ(node.position.y, 100 - 8.25f) << "a freed sparkle stays put";
}

TEST_F(SparklePool, SpawnIntoAFullOrFreeEffectIsDropped) {
    const s16 e = AuxiliaryEffect_Alloc();
    // Spawns one sparkle more than there are nodes. X counts up from 0, so a last node that still
    // holds 19 shows that the spawn with x = 20 did not replace it.
    for (int i = 0; i < AUXILIARY_EFFECT_NODES + 1; i++) {
        AuxiliaryEffect_Spawn(e, static_cast<f32>(i), 0, 0, 10, 1.0f);
    }
    EXPECT_EQ(gAuxiliaryEffects.auxiliaryEffects[e].nodes[AUXILIARY_EFFECT_NODES - 1].position.x, 19.0f);
    // Effect 1 was not allocated, so it has to stay empty.
    AuxiliaryEffect_Spawn(1, 5, 5, 5, 10, 1.0f);
    EXPECT_EQ(gAuxiliaryEffects.auxiliaryEffects[1].nodes[0].active, 0);
}

TEST_F(SparklePool, FullPoolIndexIsIgnoredAndLoggedOnce) {
    Fakes::LogCapture log;
    AuxiliaryEffect_Alloc();
    AuxiliaryEffect_Alloc();
    // This is -1. Spawn and update have to ignore it, and draw has to return the list pointer it
    // was given. The three calls share one log line.
    const s16 none = AuxiliaryEffect_Alloc();
    AuxiliaryEffect_Spawn(none, 1, 2, 3, 10, 1.0f);
    AuxiliaryEffect_Update(none);
    Gfx* const from = gGfxBuffer.displayListHead;
    EXPECT_EQ(AuxiliaryEffect_Draw(none, from), from);
    EXPECT_EQ(log.Count("does not exist"), 1u) << log.Text();
}

TEST_F(SparklePool, DrawAppendsFourWordsPerLiveSparkleAndPulsesItsSize) {
    const s16 e = AuxiliaryEffect_Alloc();
    AuxiliaryEffect_Spawn(e, 0, 0, 0, 10, 2.0f);
    AuxiliaryEffect_Spawn(e, 0, 0, 0, 10, 2.0f);
    for (int i = 0; i < 5; i++) {
        AuxiliaryEffect_Update(e);
    }
    // Switches off one of the two sparkles, so the words below come from the single live one.
    gAuxiliaryEffects.auxiliaryEffects[e].nodes[1].active = 0;
    Gfx* const from = gGfxBuffer.displayListHead;
    Gfx* const end = AuxiliaryEffect_Draw(e, from);
    const std::vector<Word> words = ListCapture::Between(from, end);
    ASSERT_EQ(words.size(), 3u) << "no sparkle list in the data: matrix, colour and pop";
    EXPECT_EQ(words[0].w0, GfxWords::kPushAndLoadModelView);
    EXPECT_EQ(words[1], (Word{0xFA000000, 0xFFFFFFC8}));
    // 64 is the size of one matrix in bytes, so this pop undoes the one push above.
    EXPECT_EQ(words[2], (Word{GfxWords::kPopModelView, 64}));
    // At frame 5 the size is the peak: the identity view leaves a scale of 2 on the diagonal.
    float m[4][4];
    // The second half of the matrix word is the address of a fixed-point matrix, which is turned
    // back into floats to read its scale.
    guMtxL2F(m, reinterpret_cast<Mtx*>(words[0].w1));
    EXPECT_NEAR(m[0][0], 2.0f, 1e-3);
    EXPECT_NEAR(m[1][1], 2.0f, 1e-3);
}

TEST_F(SparklePool, SparkleWithoutFrameMemoryIsSkipped) {
    const s16 e = AuxiliaryEffect_Alloc();
    AuxiliaryEffect_Spawn(e, 0, 0, 0, 10, 1.0f);
    // Moves the top of frame memory down to the list head, which leaves no room for a matrix. The
    // sparkle is then left out whole, without a stray colour or pop.
    gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(gGfxBuffer.displayListHead);
    Gfx* const from = gGfxBuffer.displayListHead;
    EXPECT_EQ(AuxiliaryEffect_Draw(e, from), from);
}

} // namespace
