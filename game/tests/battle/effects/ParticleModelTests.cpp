#include "fakes/BattleEffects.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/participants.h"
#include "game/models/model_animation_events.h"
#include "game/modes/game_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace BattleEffectTesting;

// The animation ids of the model table; every other asset slot holds a model root.
const std::set<int> kParticleModelAnimIds = {103, 105, 107, 116, 121, 124, 126, 128, 130, 132, 134, 137,
                                             139, 155, 158, 165, 164, 187, 171, 93,  176, 180, 181, 191,
                                             36,  193, 178, 47,  60,  62,  65,  76,  78,  88,  91};

class ParticleModels : public ::testing::Test {
protected:
    void SetUp() override {
        // Each slot gets its own object, so comparing pointers tells exactly which id was used.
        // Ids in the set above must point to animation data and the rest to nodes, because the
        // table holds untyped pointers.
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            // With an end frame of 20 the last frame played is 19, which the forward animation
            // test relies on.
            mAnims[id].endFrame = 20;
            gBattleAnimAssets.battleAnimAssetPointers[id] =
                kParticleModelAnimIds.count(id) != 0 ? static_cast<void*>(&mAnims[id]) : &mRoots[id];
        }
        gParticlePalette = {};
        // Red equals the index, and pair n joins colours n and n + 1. Pair 23 therefore gives (23,
        // 123, 177) and (24, 124, 176), as in the row for variant 8.
        for (int n = 0; n < PARTICLE_PALETTE_COLORS; n++) {
            gParticlePalette.colors[n][0] = static_cast<u8>(n);
            gParticlePalette.colors[n][1] = static_cast<u8>(100 + n);
            gParticlePalette.colors[n][2] = static_cast<u8>(200 - n);
        }
        for (int n = 0; n < PARTICLE_PALETTE_PAIRS; n++) {
            gParticlePalette.pairs[n][0] = static_cast<u8>(n);
            gParticlePalette.pairs[n][1] = static_cast<u8>(n + 1);
        }
        // Bit 0 makes the owner visible; the ember test clears it to hide the ember.
        mOwner.displayObject.node.flags |= 1;
        // A size scale other than 1 shows whether the code applies it: every expected model scale
        // is doubled.
        gParticleSystem.particleRenderContext = Vec3f{2.0f, 2.0f, 2.0f};
        TrigTables::Fill();
    }
    void TearDown() override {
        std::fill(std::begin(gBattleAnimAssets.battleAnimAssetPointers),
                  std::end(gBattleAnimAssets.battleAnimAssetPointers), nullptr);
        gParticlePalette = {};
        gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
        sSleepEffectScale130 = sSleepEffectScale131 = 0.0f;
        TrigTables::Clear();
    }

    // A fresh particle of the owner, as an emitter leaves it before its first update.
    Particle* NewParticle(int species, u8 variant = 0, u8 byte0 = 0) {
        mOwner.displayObject.objectType = static_cast<s16>(species);
        Particle* p = Particle_Alloc();
        // A full pool is reported by a special record rather than a null pointer. This is an
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(BattleAnim_IsNoRecord(p));
        p->vorplin = &mOwner;
        p->byteParam1 = variant;
        p->byteParam0 = byte0;
        p->lifecycle = 1;
        // An unusual alpha, so a set-up that leaves alpha alone can be told from one that writes 0
        // or 100.
        p->prim_a = 77;
        return p;
    }
    const GraphNode* Root(int id) const { return &mRoots[id]; }
    const TransformAnimData* Anim(int id) const { return &mAnims[id]; }

    EffectWorld mWorld;
    ActiveVorplin mOwner{};
    std::array<GraphNode, BATTLE_ANIM_ASSETS> mRoots{};
    std::array<TransformAnimData, BATTLE_ANIM_ASSETS> mAnims{};
};

struct ModelRow {
    int variant;
    int byte0;
    int species;
    int model;
    int anim;
    f32 scale; // before the size scale of 2
    int alpha; // -1: left as it was (77)
    Vec3f offset;
    u16 yaw;
    std::array<int, 6> colours; // prim rgb, env rgb; -1 where untouched
};

constexpr std::array<int, 6> kUntouched = {-1, -1, -1, -1, -1, -1};

TEST_F(ParticleModels, EveryVariantShowsItsModelAnimationScaleAndSetUp) {
    // Several variants appear more than once because byte 0 turns the model (13 and 36) or the
    // species changes scale or offset (3, 16 and 41). Variants 43 and 200 both give the models and
    // scale of variant 5.
    const std::vector<ModelRow> rows = {
        {0, 0, 1, 102, 103, 0.5f, -1, {}, 0, kUntouched},
        {2, 0, 1, 106, 107, 0.5f, -1, {}, 0, kUntouched},
        {3, 0, 1, 115, 116, 0.5f, 0, {0, 10, 0}, 0, kUntouched},
        {3, 0, 95, 115, 116, 0.3f, 0, {0, 10, 0}, 0, kUntouched},
        {4, 0, 1, 120, 121, 1.0f, -1, {}, 0, {80, 70, 60, 255, 0, 0}},
        {5, 0, 1, 123, 124, 1.0f, -1, {}, 0, kUntouched},
        {8, 0, 1, 129, 130, 5.0f, 100, {}, 0, {23, 123, 177, 24, 124, 176}},
        {9, 0, 1, 131, 132, 1.0f, -1, {0, 10, 0}, 0, kUntouched},
        {13, 0, 1, 154, 155, 1.5f, -1, {}, 0, kUntouched},
        {13, 1, 1, 154, 155, 1.5f, -1, {}, 0x6000, kUntouched},
        {13, 2, 1, 154, 155, 1.5f, -1, {}, 0xC000, kUntouched},
        {15, 0, 1, 156, 124, 1.5f, 0, {}, 0, kUntouched},
        {16, 0, 1, 157, 158, 1.0f, -1, {}, 0, kUntouched},
        {16, 0, 130, 157, 158, 1.0f, -1, {0, 0, -30}, 0, kUntouched},
        {16, 0, 95, 157, 158, 1.0f, -1, {0, 30, -30}, 0, kUntouched},
        {17, 0, 1, 163, 165, 1.0f, -1, {}, 0, kUntouched},
        {18, 0, 1, 163, 164, 1.5f, -1, {}, 0, kUntouched},
        {19, 0, 1, 163, 187, 1.5f, -1, {}, 0, kUntouched},
        {21, 0, 1, 173, 124, 1.0f, 0, {}, 0, kUntouched},
        {25, 0, 1, 175, 176, 1.0f, -1, {0, 20, 0}, 0, {255, 255, 0, 255, 0, 0}},
        {27, 0, 1, 179, 180, 0.8f, 100, {}, 0, {255, 255, 0, 255, 0, 0}},
        {28, 0, 1, 179, 181, 0.8f, 100, {}, 0, {255, 255, 0, 255, 0, 0}},
        {32, 0, 1, 177, 178, 1.0f, 0, {}, 0, {0, 100, 200, 1, 101, 199}},
        {34, 0, 1, 46, 47, 0.5f, -1, {}, 0xC000, kUntouched},
        {36, 0, 1, 61, 62, 1.0f, -1, {}, 0x6000, kUntouched},
        {36, 1, 1, 61, 62, 1.0f, -1, {}, 0x4000, kUntouched},
        {36, 2, 1, 61, 62, 1.0f, -1, {}, 0x2000, kUntouched},
        {39, 0, 1, 77, 78, 1.0f, -1, {}, 0, {255, 255, 255, 55, 255, 255}},
        {41, 0, 1, 90, 91, 1.0f, -1, {}, 0, kUntouched},
        {41, 0, 59, 90, 91, 1.45f, -1, {}, 0, kUntouched},
        {42, 0, 1, 129, 130, 5.0f, 100, {0, 0, -600}, 0, {12, 112, 188, 13, 113, 187}},
        {43, 0, 1, 123, 124, 1.0f, -1, {}, 0, kUntouched},
        {200, 0, 1, 123, 124, 1.0f, -1, {}, 0, kUntouched},
    };
    for (const ModelRow& row : rows) {
        SCOPED_TRACE("variant " + std::to_string(row.variant) + " byte0 " + std::to_string(row.byte0) + " species " +
                     std::to_string(row.species));
        Particle* p = NewParticle(row.species, static_cast<u8>(row.variant), static_cast<u8>(row.byte0));
        // Copied before the set-up so that channels marked -1 can be compared with what the
        // particle really held.
        const Particle before = *p;
        BattleAnim_InitializeParticleModel(p);
        ASSERT_NE(p->displayObject, nullptr);
        EXPECT_EQ(p->displayObject->node.children, Root(row.model));
        EXPECT_EQ(p->displayObject->transformAnim.data, Anim(row.anim));
        EXPECT_FLOAT_EQ(p->scale, row.scale * 2.0f);
        EXPECT_EQ(p->lifecycle, 2);
        EXPECT_EQ(p->prim_a, row.alpha < 0 ? 77 : row.alpha);
        EXPECT_NEAR(p->positionOffset.x, row.offset.x, 1e-3f);
        EXPECT_NEAR(p->positionOffset.y, row.offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, row.offset.z, 1e-3f);
        // The cast lets angles from 0x8000 up, such as 0xC000, compare equal even if the field
        // holds them as negative numbers.
        EXPECT_EQ(static_cast<u16>(p->rotation.y), row.yaw);
        const std::array<int, 6> got = {p->prim_r, p->prim_g, p->prim_b, p->env_r, p->env_g, p->env_b};
        const std::array<int, 6> was = {before.prim_r, before.prim_g, before.prim_b,
                                        before.env_r,  before.env_g,  before.env_b};
        for (int c = 0; c < 6; c++) {
            EXPECT_EQ(got[c], row.colours[c] < 0 ? was[c] : row.colours[c]) << "channel " << c;
        }
        // Handing each particle back keeps a long table from using up the pool or the owner
        // contexts, which are limited.
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(ParticleModels, VariantsTwentyOneAndNineSetTheirOwnFields) {
    Particle* p = NewParticle(1, 21);
    BattleAnim_InitializeParticleModel(p);
    EXPECT_EQ(p->scratchA, 190);
    Particle* q = NewParticle(1, 9);
    BattleAnim_InitializeParticleModel(q);
    EXPECT_NE(q->flags & PARTICLE_FLAG_KEEP_SCALE, 0u);
}

TEST_F(ParticleModels, WithEveryContextLentTheModelParticleEndsInItsSetUp) {
    // Takes every context, so that the model particle's own request must fail.
    for (int i = 0; i < BATTLE_ANIM_OWNER_CONTEXTS; i++) {
        ASSERT_NE(BattleAnim_AllocOwnerDisplayContext(nullptr), nullptr);
    }
    Particle* p = NewParticle(1, 0);
    // Set by hand so that the null below proves the failed set-up cleared it.
    p->updateCallback = BattleAnim_InitializeParticleModel;
    BattleAnim_InitializeParticleModel(p);
    EXPECT_EQ(p->lifecycle, 0);
    EXPECT_EQ(p->displayObject, nullptr);
    EXPECT_EQ(p->updateCallback, nullptr);
}

TEST_F(ParticleModels, ModesBindForwardReversedOrNoAnimation) {
    Particle* forward = NewParticle(1, 7);
    BattleAnim_SelectParticleModelFrames(forward, 0);
    EXPECT_GT(forward->displayObject->transformAnim.speedFixed, 0);
    // Playing backwards takes a negative speed and a start position above 0; from frame 0 the
    // animation would be over at once.
    Particle* reversed = NewParticle(1, 7);
    BattleAnim_SelectParticleModelFrames(reversed, 1);
    EXPECT_EQ(reversed->displayObject->transformAnim.data, Anim(128));
    EXPECT_LT(reversed->displayObject->transformAnim.speedFixed, 0);
    EXPECT_GT(reversed->displayObject->transformAnim.frameFixed, 0);
    Particle* still = NewParticle(1, 7);
    // Mode 2 shows the model without an animation, while mode 3 below gets a display object with
    // no model in it. Both still reach stage 2.
    BattleAnim_SelectParticleModelFrames(still, 2);
    EXPECT_EQ(still->displayObject->node.children, Root(127));
    EXPECT_EQ(still->displayObject->transformAnim.data, nullptr);
    Particle* none = NewParticle(1, 7);
    BattleAnim_SelectParticleModelFrames(none, 3);
    ASSERT_NE(none->displayObject, nullptr);
    EXPECT_EQ(none->displayObject->node.children, nullptr);
    EXPECT_EQ(none->lifecycle, 2);
}

TEST_F(ParticleModels, AReversedAnimationEndsItsParticleOnceFrameZeroIsReached) {
    Particle* p = NewParticle(1, 1);
    BattleAnim_RunMove138UseEffect(p);
    ASSERT_EQ(p->lifecycle, 2);
    // Frame positions as the model renderer leaves them while it plays the animation backwards.
    p->displayObject->transformAnim.frameFixed = 1 << 16;
    BattleAnim_RunMove138UseEffect(p);
    EXPECT_EQ(p->lifecycle, 2);
    p->displayObject->transformAnim.frameFixed = 0;
    BattleAnim_RunMove138UseEffect(p);
    EXPECT_EQ(p->lifecycle, 3);
    BattleAnim_RunMove138UseEffect(p);
    EXPECT_EQ(p->lifecycle, 0);
    EXPECT_EQ(p->updateCallback, nullptr);
}

TEST_F(ParticleModels, AForwardAnimationEndsItsParticleAtItsLastFrame) {
    Particle* p = NewParticle(1, 1);
    BattleAnim_CallbackInitModelAnimWait(p);
    p->displayObject->transformAnim.frameFixed = 18 << 16;
    BattleAnim_CallbackInitModelAnimWait(p);
    EXPECT_EQ(p->lifecycle, 2);
    // Frame 19 of 20 is the last. Unlike the reversed case, the particle goes straight to stage 0
    // in the same call, with no stage 3 between.
    p->displayObject->transformAnim.frameFixed = 19 << 16;
    BattleAnim_CallbackInitModelAnimWait(p);
    EXPECT_EQ(p->lifecycle, 0);
}

TEST_F(ParticleModels, ScaryEyesFadeTowardTheLowByteOfParam0) {
    Particle* p = NewParticle(1, 0);
    // 0x1F0 is 496, which does not fit an alpha; masked to its low byte it is 0xF0 = 240.
    p->param0 = 0x1F0; // low byte 240
    p->byteParam2 = 100;
    p->prim_a = 0;
    // The first call is only the set-up. The steps of 100 are counted from the next one.
    BattleAnim_RunScaryEyes(p);
    std::vector<int> alphas;
    for (int i = 0; i < 4; i++) {
        BattleAnim_RunScaryEyes(p);
        alphas.push_back(p->prim_a);
    }
    // The third step would reach 300 and is held at the target of 240.
    EXPECT_EQ(alphas, (std::vector<int>{100, 200, 240, 240}));
    EXPECT_EQ(p->lifecycle, 3);
}

// ---- Species offsets ----

struct SpeciesOffsetRow {
    int species;
    Vec3f offset; // with size scale 2 and the particle facing +z
    f32 scale;    // -1: untouched
};

TEST_F(ParticleModels, TheSpeciesOffsetMovesEachListedSpecies) {
    const std::vector<SpeciesOffsetRow> rows = {
        {15, {0, -26, 0}, -1},    {22, {0, -30, 0}, -1}, {135, {0, -30, 0}, -1},   {34, {0, 20, 0}, -1},
        {59, {0, 50, 0}, -1},     {82, {0, -16, 0}, -1}, {121, {0, -16, 0}, -1},   {91, {0, -24, 0}, -1},
        {103, {0, 10, 20}, -1},   {127, {0, 10, 0}, -1}, {130, {0, -20, 0}, 0.3f}, {25, {0, -20, 0}, -1},
        {134, {-10, -10, 0}, -1}, {1, {0, 0, 0}, -1},
    };
    for (const SpeciesOffsetRow& row : rows) {
        SCOPED_TRACE("species " + std::to_string(row.species));
        Particle* p = NewParticle(row.species);
        // A scale no species sets, so rows marked -1 show that it was left alone.
        p->scale = 9.0f;
        BattleAnim_ApplyModelSpeciesOffset(p);
        EXPECT_NEAR(p->positionOffset.x, row.offset.x, 1e-3f);
        EXPECT_NEAR(p->positionOffset.y, row.offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, row.offset.z, 1e-3f);
        EXPECT_FLOAT_EQ(p->scale, row.scale < 0 ? 9.0f : row.scale);
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(ParticleModels, TheSleepMarkerSitsAndScalesBySpecies) {
    // These scales are variables rather than constants, so the test supplies them. Doubled by the
    // size scale they give 0.4 and 0.6, while the other species get 0.24.
    sSleepEffectScale130 = 0.2f;
    sSleepEffectScale131 = 0.3f;
    const std::vector<SpeciesOffsetRow> rows = {
        {15, {0, 0, 20}, 0.24f},  {145, {0, 0, 16}, 0.24f}, {142, {0, 0, 30}, 0.24f},
        {65, {0, 0, 26}, 0.24f},  {76, {0, 0, 14}, 0.24f},  {115, {0, 0, 34}, 0.24f},
        {130, {0, 10, 10}, 0.4f}, {131, {0, 0, 20}, 0.6f},  {1, {0, 0, 10}, 0.24f},
    };
    for (const SpeciesOffsetRow& row : rows) {
        SCOPED_TRACE("species " + std::to_string(row.species));
        Particle* p = NewParticle(row.species);
        BattleAnim_ApplyEffect1SpeciesMotion(p);
        EXPECT_NEAR(p->positionOffset.y, row.offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, row.offset.z, 1e-3f);
        EXPECT_FLOAT_EQ(p->scale, row.scale);
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(ParticleModels, TheSleepMarkerWaitsForItsStatusListToStopThenFadesOut) {
    gBattleAnimQueue.battleAnimCurrentOwner = &mOwner;
    gBattleAnimQueue.battleAnimCurrentEffectList = BATTLE_ANIM_LIST_STATUS;
    // The list number must match the one passed to the stop call below, since that is how the
    // marker is found again.
    BattleAnim_SetQueuedResourceListId(3);
    BattleAnim_StartEffect1Sleep();
    // Only the slots are ticked. The particle exists but has not been updated, so the test makes
    // every one of its updates itself.
    BattleAnim_TickEffectSlots();
    Particle* marker = nullptr;
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        if (gParticleSystem.particlePool[i].allocated != 0) {
            marker = &gParticleSystem.particlePool[i];
        }
    }
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->updateCallback, BattleAnim_SleepMovePhaseFadeOut);
    marker->prim_a = 100;
    // Nothing but the stop request ends the marker: after 50 updates it is still in stage 2 with
    // its alpha unchanged.
    for (int frame = 0; frame < 50; frame++) {
        BattleAnim_SleepMovePhaseFadeOut(marker);
    }
    EXPECT_EQ(marker->lifecycle, 2);
    EXPECT_EQ(marker->prim_a, 100);
    BattleAnim_StopParticlesForOwnerCategory(3, &mOwner);
    std::vector<int> alphas;
    // The marker is a record inside the pool, so its fields can still be read after the particle
    // has been freed.
    while (marker->lifecycle != 0 && alphas.size() < 10) {
        BattleAnim_SleepMovePhaseFadeOut(marker);
        alphas.push_back(marker->prim_a);
    }
    // Steps of 32 from 100; the fourth is clamped from -28 to 0, and one more call ends the
    // particle.
    EXPECT_EQ(alphas, (std::vector<int>{68, 36, 4, 0, 0}));
    EXPECT_EQ(marker->updateCallback, nullptr);
}

// ---- Move 86 ----

TEST_F(ParticleModels, AMove86StartSparkSitsByItsByteParameter) {
    const std::vector<std::pair<int, Vec3f>> rows = {
        {0, {0, 10, 0}},
        {1, {0, 30, 20}},
        {2, {0, 30, -20}},
    };
    for (const auto& [byte0, offset] : rows) {
        SCOPED_TRACE("byte0 " + std::to_string(byte0));
        Particle* p = NewParticle(1, 0, static_cast<u8>(byte0));
        BattleAnim_CallbackMove86StartDescriptor24(p);
        EXPECT_NEAR(p->positionOffset.x, offset.x, 1e-3f);
        EXPECT_NEAR(p->positionOffset.y, offset.y, 1e-3f);
        EXPECT_NEAR(p->positionOffset.z, offset.z, 1e-3f);
        // Red equals the palette index here, so these two lines say that colours 8 and 23 were
        // chosen.
        EXPECT_EQ(p->prim_r, 8);
        EXPECT_EQ(p->env_r, 23);
        // Set to 0.1, then one approach step of 0.1 toward 20 in the same call.
        EXPECT_NEAR(p->scale, 0.2f, 1e-5f);
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(ParticleModels, AMove86HitSparkWaitsFadesBy64AndShrinks) {
    Particle* p = NewParticle(1);
    // The number of updates to wait before the fade begins.
    p->param0 = 2;
    p->prim_a = 100;
    // The set-up call. It places the spark 20 up and 30 forward, and the negative step then
    // carries it back toward the owner.
    BattleAnim_RunMove086HitEffect(p);
    EXPECT_NEAR(p->positionOffset.y, 20.0f, 1e-3f);
    EXPECT_NEAR(p->positionOffset.z, 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p->stepMagnitude, -10.0f);
    // The first move happens in the set-up call: backward along the facing.
    EXPECT_NEAR(p->motionOffset.z, -10.0f, 1e-3f);
    std::vector<int> lifecycles;
    std::vector<int> alphas;
    while (p->lifecycle != 0 && lifecycles.size() < 10) {
        BattleAnim_RunMove086HitEffect(p);
        lifecycles.push_back(p->lifecycle);
        alphas.push_back(p->prim_a);
    }
    // Two calls use up the wait, the second moving on to stage 3. The fade then goes 100 - 64 = 36
    // and 36 - 64, held at 0, which leads to stage 4, and a last call frees the spark.
    EXPECT_EQ(lifecycles, (std::vector<int>{2, 3, 3, 4, 0}));
    EXPECT_EQ(alphas, (std::vector<int>{100, 100, 36, 0, 0}));
}

// ---- Embers of species 6 ----

class SpeciesSixEmbers : public ParticleModels {
protected:
    void SetUp() override {
        // The base goes first because it prepares the owner and palettes. The state saved after it
        // is restored in TearDown before the base is torn down, so the participant table does not
        // keep a pointer to a dead owner.
        ParticleModels::SetUp();
        mSavedState = gGameLoop.nextGameState;
        mSavedSide = gBattleParticipants.activeVorplin[1];
        gBattleParticipants.activeVorplin[1] = &mOwner;
    }
    void TearDown() override {
        gGameLoop.nextGameState = mSavedState;
        gBattleParticipants.activeVorplin[1] = mSavedSide;
        ParticleModels::TearDown();
    }
    // Counts emitters, not particles, so a spawn can be checked without running a frame.
    static int SlotsInUse() {
        int n = 0;
        for (int i = 0; i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
            n += gParticleSystem.battleAnimEffectSlots[i].inUse != 0 ? 1 : 0;
        }
        return n;
    }
    s32 mSavedState = 0;
    ActiveVorplin* mSavedSide = nullptr;
};

TEST_F(SpeciesSixEmbers, AppearOnlyForSpeciesSixWhenTheNextStateIsTheTitle) {
    const std::vector<std::tuple<s32, int, int>> rows = {
        {0x8080, 6, 1},
        {0x8080, 5, 0},
        {0x0101, 6, 0},
    };
    for (const auto& [state, species, emitters] : rows) {
        SCOPED_TRACE("state " + std::to_string(state) + " species " + std::to_string(species));
        // Frees the slots of the row before at once; otherwise its emitter would be counted again.
        BattleAnim_CleanupEffects(1);
        gGameLoop.nextGameState = state;
        mOwner.displayObject.objectType = static_cast<s16>(species);
        // Cleared so the check below shows that the call sets the current owner in each row, even
        // when it makes no emitter.
        gBattleAnimQueue.battleAnimCurrentOwner = nullptr;
        BattleAnim_SpawnSpecies006BoneDriftEmbers(1);
        EXPECT_EQ(gBattleAnimQueue.battleAnimCurrentOwner, &mOwner);
        EXPECT_EQ(SlotsInUse(), emitters);
    }
    // There is no such side, so these calls only have to return without touching the table.
    BattleAnim_SpawnSpecies006BoneDriftEmbers(2);
    BattleAnim_SpawnSpecies006BoneDriftEmbers(-1);
}

TEST_F(SpeciesSixEmbers, AnEmberDriftsToItsBoneAndHidesWithItsOwner) {
    Particle* p = NewParticle(6);
    p->byteParam0 = 10;
    BattleAnim_CallbackBoneDriftMove052(p);
    EXPECT_EQ(p->lifecycle, 2);
    EXPECT_NEAR(p->scale, 0.32f, 1e-5f);
    EXPECT_NEAR(p->motionOffset.y, -6.4f + 0.88f, 1e-4f);
    EXPECT_EQ(p->prim_a, 255);
    EXPECT_TRUE(Particle_IsRenderingEnabled(p));
    // The ember checks its owner's visible bit on each update, so it disappears with the next call
    // while its fade keeps running.
    mOwner.displayObject.node.flags &= static_cast<u8>(~1);
    BattleAnim_CallbackBoneDriftMove052(p);
    EXPECT_FALSE(Particle_IsRenderingEnabled(p));
    // Green falls by 64 a frame; alpha falls toward 16 by 26 and ends the stage there.
    int frames = 1;
    while (p->lifecycle == 2 && frames < 20) {
        BattleAnim_CallbackBoneDriftMove052(p);
        frames++;
    }
    EXPECT_EQ(p->lifecycle, 3);
    // Nine steps of 26 bring 255 down to 21, and the tenth is clamped to 16, which ends the stage.
    EXPECT_EQ(frames, 10); // (255 - 16) / 26, rounded up
    // At 64 a frame green runs out after at most four updates, well before the alpha is done, and
    // must stay at 0 rather than wrap.
    EXPECT_EQ(p->prim_g, 0);
    BattleAnim_CallbackBoneDriftMove052(p);
    EXPECT_EQ(p->lifecycle, 0);
}

} // namespace
