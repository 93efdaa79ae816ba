#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/burst_effects.h"

#include "fakes/EffectEntryWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace EffectEntryTesting;

class BurstFx : public ::testing::Test {
protected:
    static Particle* Spawn(ParticleCallback behaviour, s16 spawnIndex = 0, u8 b1 = 0, u8 b2 = 0) {
        SpawnSpec spec;
        spec.spawnIndex = spawnIndex;
        spec.b1 = b1;
        spec.b2 = b2;
        return EffectEntryWorld::Spawn(behaviour, spec);
    }
    static void Frame() {
        BattleAnim_TickEffectSlots();
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0) {
                EffectEntryWorld::Step(&gParticleSystem.particlePool[i]);
            }
        }
    }
    static bool Alive(const Particle* p) { return p->allocated != 0; }
    static std::vector<Particle*> Live(ParticleCallback behaviour) {
        std::vector<Particle*> out;
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0 &&
                gParticleSystem.particlePool[i].updateCallback == behaviour) {
                out.push_back(&gParticleSystem.particlePool[i]);
            }
        }
        return out;
    }

    EffectEntryWorld mWorld;
};

struct BurstFadeRow {
    u8 b2;
    f32 scale;
    f32 dx, dy, dz;       // offset ranges (before the facing and height parts)
    f32 stepMin, stepMax; // the step's range
    int alpha;            // -1: the fresh particle's
    s16 alphaStep;        // scratch A
    int param0;           // for spawn index 3
    bool steep;           // a motion step along a steep random direction
};

// The shared set-up by byte parameter 2, spawn index 3; past the table only the common part is set.
TEST_F(BurstFx, VerticalFadeSetUpByVariant) {
    const std::vector<BurstFadeRow> rows = {
        {0, 1.0f, 10, 10, 10, 0.5f, 0.5f + 0.02f * 49, 100, 4, 6, false},
        {1, 1.0f, 10, 15, 60, 1.0f, 1.0f + 0.04f * 49, 100, 4, 6, false},
        {2, 1.5f, 15, 20, 25, 4.0f, 4.0f + 0.07f * 49, 160, 10, 3, false},
        {3, 1.0f, 10, 0, 25, 0.2f, 0.2f + 0.05f * 9, 255, 2, 6, false},
        {4, 0.5f, 10, 0, 20, 0.5f, 0.5f + 0.05f * 9, 255, 2, 6, false},
        {5, 1.0f, 15, 15, 15, 1.0f, 1.0f + 0.02f * 49, 128, 4, 6, false},
        {6, 0.5f, 5, 5, 5, 0.5f, 0.5f, 200, 4, 6, false},
        {7, 0.5f, 10, 0, 5, 0.5f, 0.5f + 0.02f * 19, 200, 4, 6, false},
        {8, 1.2f, 10, 0, 35, 0.2f, 0.2f + 0.05f * 9, 255, 2, 3, false},
        {9, 1.0f, 10, 0, 10, 3.0f, 3.0f + 0.15f * 19, -1, 10, 3, true},
        {10, 0.8f, 15, 0, 15, 4.0f, 4.0f + 0.15f * 19, -1, 10, 0, true},
        {11, 0.05f, 10, 0, 10, 6.0f, 6.0f + 0.3f * 19, 255, 10, 3, true},
        {12, 1.2f, 10, 0, 40, 0.2f, 0.2f + 0.05f * 9, 255, 2, 3, false},
        {13, 1.0f, 0, 0, 0, 0.0f, 0.0f, -1, 77, 6, false},
        {255, 1.0f, 0, 0, 0, 0.0f, 0.0f, -1, 77, 6, false},
    };
    for (const BurstFadeRow& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.b2));
        for (int draw = 0; draw < 8; draw++) {
            EffectEntryWorld::ClearPools();
            Particle* p = Spawn(BattleAnim_CallbackSharedAnimatedVerticalFade, 3, 17, row.b2);
            // A reused record: past the table its scratch A stays what it was.
            p->scratchA = 77;
            EffectEntryWorld::Step(p);
            EXPECT_EQ(p->lifecycle, 2);
            EXPECT_FALSE(Particle_IsRenderingEnabled(p) != 0);
            EXPECT_EQ(p->scratchB, 2);
            EXPECT_EQ(p->scratchA, row.alphaStep);
            EXPECT_EQ(p->param0, row.param0);
            EXPECT_NEAR(p->scale, row.scale, 1e-6f);
            EXPECT_EQ((std::array<u8, 3>{p->prim_r, p->prim_g, p->prim_b}), PairPrim(17));
            EXPECT_EQ(p->prim_a, row.alpha < 0 ? 255 : row.alpha);
            EXPECT_GE(p->stepMagnitude, row.stepMin - 1e-4f);
            EXPECT_LE(p->stepMagnitude, row.stepMax + 1e-4f);
            // Variants 3, 8 and 12 stand 10 forward (yaw 0: +z) and 5 up.
            const bool placed = row.b2 == 3 || row.b2 == 8 || row.b2 == 12;
            const f32 up = placed ? 5.0f : (row.b2 == 7 ? 10.0f : 0.0f);
            const f32 forward = placed ? 10.0f : 0.0f;
            EXPECT_GE(p->positionOffset.x, -row.dx);
            EXPECT_LT(p->positionOffset.x, row.dx + (row.dx == 0 ? 1e-6f : 0.0f));
            EXPECT_GE(p->positionOffset.y - up, -row.dy);
            EXPECT_LE(p->positionOffset.y - up, std::max(0.0f, row.dy - 1));
            EXPECT_GE(p->positionOffset.z - forward, -row.dz - 1e-4f);
            EXPECT_LE(p->positionOffset.z - forward, std::max(0.0f, row.dz - 1) + 1e-4f);
            if (row.steep) {
                // Pitched up by a quarter turn less a little: the step climbs steeply.
                EXPECT_GT(p->motionStep.y, 0.7f * p->stepMagnitude);
            } else {
                EXPECT_EQ(p->motionStep.y, 0.0f);
            }
        }
    }
}

TEST_F(BurstFx, VerticalFadeColumnRisesThinsAndEnds) {
    Particle* p = Spawn(BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 5, 0);
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 100);
    // Stagger 2 frames, then 8 texture frames 2 frames apart (17 calls with the starting one), then ended.
    ASSERT_GE(trace.size(), 4u);
    EXPECT_FALSE(trace[1].shown);
    EXPECT_TRUE(trace[2].shown);
    EXPECT_EQ(trace[3].lifecycle, 3);
    const f32 step = p->stepMagnitude;
    EXPECT_NEAR(trace[4].motionOffset.y - trace[3].motionOffset.y, step, 1e-4f);
    EXPECT_EQ(trace[3].prim[3], 100 - 4);
    EXPECT_EQ(trace[4].prim[3], 100 - 8);
    EXPECT_EQ(trace.size(), 3u + 17u + 1u);
    EXPECT_FALSE(trace.back().alive);
}

// The shared set-up leaves the growth unset: the burst child must not grow toward what the record held before.
TEST_F(BurstFx, VerticalFadeBurstChildGrowsTowardItsOwnTarget) {
    Particle* p = Spawn(BattleAnim_CallbackVerticalFadeBurstChild, 0, 3, 6);
    p->scaleTarget = 50.0f;
    p->scaleStep = 5.0f;
    EffectEntryWorld::Step(p);
    EXPECT_FLOAT_EQ(p->scaleTarget, 0.25f);
    EXPECT_FLOAT_EQ(p->scaleStep, 0.02f);
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 100);
    f32 largest = 0.0f;
    for (const ParticleFrame& f : trace) {
        largest = std::max(largest, f.scale);
    }
    EXPECT_LE(largest, 0.5f);
    // Gravity 0.2 a frame down to -1.5: it falls.
    EXPECT_LT(trace[trace.size() - 2].motionOffset.y, trace[0].motionOffset.y);
    EXPECT_FALSE(trace.back().alive);
}

TEST_F(BurstFx, Descriptor50BurstThrowsSixArcsThatFall) {
    Particle* p = Spawn(BattleAnim_CallbackDescriptor50BurstEmitter);
    p->param0 = 1;
    EffectEntryWorld::Step(p);
    EXPECT_EQ(p->positionOffset.y, 8.0f);
    EXPECT_EQ(p->positionOffset.z, 8.0f);
    for (int f = 0; f < 6; f++) {
        Frame();
    }
    EXPECT_EQ(static_cast<int>(Live(BattleAnim_CallbackDescriptor50BurstChild).size()), 6);
    Frame();
    EXPECT_FALSE(Alive(p));
    for (Particle* child : Live(BattleAnim_CallbackDescriptor50BurstChild)) {
        EXPECT_FLOAT_EQ(child->scaleTarget, 0.25f);
        EXPECT_GE(child->motionStep.y, -1.5f);
        EXPECT_EQ(child->positionOffset.y, 8.0f); // cloned from the emitter
    }
    for (int f = 0; f < 60; f++) {
        Frame();
    }
    EXPECT_TRUE(Live(BattleAnim_CallbackDescriptor50BurstChild).empty());
}

// The disc keeps growing toward 8 and stays at full alpha until the move's effects are cleaned up.
TEST_F(BurstFx, Move76DiscLastsUntilCleanedUp) {
    Particle* p = Spawn(BattleAnim_RunMove076UseEffect, 0, 12);
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 200);
    ASSERT_EQ(trace.size(), 200u);
    EXPECT_TRUE(trace.back().alive);
    EXPECT_NEAR(trace[10].scale, 0.2f + 10 * 0.1f, 1e-4f);
    EXPECT_NEAR(trace.back().scale, 8.0f, 1e-4f);
    EXPECT_EQ(trace.back().prim[3], 255);
    EXPECT_FLOAT_EQ(trace[0].positionOffset.y, 5.0f);
    BattleAnim_CleanupEffects(1);
    EXPECT_FALSE(Alive(p));
}

// A child whose target lies within one step of it gets no frames of L4 and detaches on the next.
TEST_F(BurstFx, Descriptor26ChildNearItsTargetEndsAtOnce) {
    gBattleAnimQueue.battleAnimScratchPositionB = Vec3f{0.0f, 0.0f, 0.0f};
    Particle* p = Spawn(BattleAnim_CallbackDescriptor26BurstChild, 0);
    p->motionOffset = Vec3f{0.0f, 0.0f, 0.0f};
    std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 40);
    size_t aimed = 0;
    while (aimed < trace.size() && trace[aimed].lifecycle != 4) {
        aimed++;
    }
    ASSERT_LT(aimed, trace.size());
    EXPECT_EQ(trace[aimed].param0, 0);
    EXPECT_EQ(trace.size(), aimed + 3);
    EXPECT_FALSE(trace.back().alive);
}

TEST_F(BurstFx, Descriptor26ChildFliesTowardTheScratchPoint) {
    gBattleAnimQueue.battleAnimScratchPositionB = Vec3f{0.0f, 0.0f, 200.0f};
    Particle* p = Spawn(BattleAnim_CallbackDescriptor26BurstChild, 2);
    EffectEntryWorld::Step(p);
    EXPECT_EQ(p->prim_a, (32 * 2) ^ 0xFF);
    EXPECT_EQ(p->textureFrame, 15);
    std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 80);
    size_t aimed = 0;
    while (aimed < trace.size() && trace[aimed].lifecycle != 4) {
        aimed++;
    }
    ASSERT_LT(aimed, trace.size());
    // Aimed at step 10: whole steps from where it is to the point.
    const s16 steps = trace[aimed].param0;
    EXPECT_GT(steps, 0);
    EXPECT_NEAR(trace[aimed].motionOffset.z + 10.0f * steps, 200.0f, 10.0f);
    EXPECT_FALSE(trace.back().alive);
    gBattleAnimQueue.battleAnimScratchPositionB = Vec3f{};
}

TEST_F(BurstFx, QiChargeSpiralClosesOnItsOrigin) {
    Particle* emitter = Spawn(BattleAnim_Move076Move102BurstEmitter, 0, 9);
    EffectEntryWorld::Step(emitter);
    std::vector<Particle*> children = Live(BattleAnim_RunQiChargeChild);
    ASSERT_EQ(children.size(), 5u);
    const f32 height = emitter->motionOffset.y;
    EXPECT_GE(std::fabs(height), 40.0f);
    EXPECT_LT(std::fabs(height), 80.0f);
    EffectEntryWorld::Step(emitter);
    EXPECT_FALSE(Alive(emitter));
    std::sort(children.begin(), children.end(), [](Particle* a, Particle* b) { return a->spawnIndex < b->spawnIndex; });
    const u8 alphas[] = {255, 239, 223, 207, 191};
    for (int f = 0; f < 80; f++) {
        Frame();
        if (f == 0) {
            for (int i = 0; i < 5; i++) {
                EXPECT_EQ(children[i]->prim_a, alphas[i]);
                // Staggered one frame apart.
                EXPECT_EQ(children[i]->param0, i + 1);
            }
        }
    }
    // The radius has closed and the height eased to 0 by 2 a frame; each has shrunk away and detached.
    for (Particle* c : children) {
        EXPECT_FALSE(Alive(c));
    }
}

TEST_F(BurstFx, QiChargeChildWindsInward) {
    Particle* p = Spawn(BattleAnim_RunQiChargeChild, 0, 9);
    p->motionOffset.y = 50.0f;
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 30);
    const auto radius = [](const ParticleFrame& f) {
        return std::sqrt(f.motionOffset.x * f.motionOffset.x + f.motionOffset.z * f.motionOffset.z);
    };
    EXPECT_NEAR(radius(trace[1]), 97.0f, 1e-3f);
    EXPECT_NEAR(radius(trace[2]), 94.0f, 1e-3f);
    EXPECT_EQ(static_cast<s16>(trace[2].rotation.y - trace[1].rotation.y), 1024);
    EXPECT_NEAR(trace[1].motionOffset.y, 48.0f, 1e-4f);
    EXPECT_NEAR(trace[26].motionOffset.y, 0.0f, 1e-4f);
}

// The splash stands off the owner by its species; unknown species and no owner take (50, 30).
TEST_F(BurstFx, SplashPlacedBySpecies) {
    struct Row {
        s16 species;
        f32 forward, height;
    };
    const std::vector<Row> rows = {{3, 40, 30},   {115, 40, 30}, {95, 25, 30},  {103, 35, 30},
                                   {113, 50, 35}, {130, 20, 30}, {131, 30, 30}, {7, 50, 30}};
    auto owner = std::make_unique<ActiveVorplin>();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.species);
        owner->displayObject.objectType = row.species;
        // Byte parameter 2 past the fade table: no random offset on top.
        Particle* p = Spawn(BattleAnim_RunMove150OfWater, 0, 3, 200);
        p->vorplin = owner.get();
        EffectEntryWorld::Step(p);
        EXPECT_NEAR(p->positionOffset.z, row.forward, 1e-4f);
        EXPECT_NEAR(p->positionOffset.y, row.height, 1e-4f);
        EXPECT_FLOAT_EQ(p->magnitudeStep, 0.4f);
        EffectEntryWorld::ClearPools();
    }
    Particle* p = Spawn(BattleAnim_RunMove150OfWater, 0, 3, 200);
    EffectEntryWorld::Step(p);
    EXPECT_NEAR(p->positionOffset.z, 50.0f, 1e-4f);
}

TEST_F(BurstFx, SplashIsThrownUpThenFallsBack) {
    Particle* p = Spawn(BattleAnim_RunMove150OfWater, 0, 3, 200);
    p->origin.y = 100.0f;
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    // Shown on the second frame with phase 1; the step increase climbs toward 1 for 5 frames, then 0.2 toward -0.5.
    EXPECT_TRUE(trace[1].shown);
    EXPECT_EQ(trace[1].phase, 1);
    EXPECT_EQ(trace[5].phase, 2);
    EXPECT_FLOAT_EQ(p->magnitudeStep, -0.5f);
    // 20 frames of L3, moving 10 a frame backward along its yaw (yaw 0: -z).
    EXPECT_EQ(trace.size(), 2u + 20u + 1u);
    EXPECT_NEAR(trace[3].motionOffset.z - trace[2].motionOffset.z, -10.0f, 1e-3f);
}

TEST_F(BurstFx, RocksFallUntilBelowTheFloor) {
    Particle* p = Spawn(BattleAnim_RunMove091HitRocks, 0, 3, 9);
    p->origin.y = 20.0f;
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 200);
    ASSERT_FALSE(trace.back().alive);
    EXPECT_LT(trace[trace.size() - 2].world.y, 0.0f);
    EXPECT_GE(trace[trace.size() - 3].world.y, 0.0f);
    // Gravity 0.8 a frame down to -10.
    for (size_t i = 3; i + 1 < trace.size(); i++) {
        const f32 fall = (trace[i].motionOffset.y - trace[i - 1].motionOffset.y);
        EXPECT_GE(fall, -10.0f - 1e-4f);
    }
}

} // namespace
