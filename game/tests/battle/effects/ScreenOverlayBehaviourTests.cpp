#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/effects/screen_overlays.h"
#include "game/models/model_animation_events.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// Every asset id may be asked for as a model root or as an animation.
union OverlayTestAsset {
    GraphNode node;
    TransformAnimData anim;
};

class ScreenOverlayBehaviours : public ::testing::Test {
protected:
    ScreenOverlayBehaviours() {
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            mAssets[id] = {};
            mAssets[id].anim.endFrame = 12;
            gBattleAnimAssets.battleAnimAssetPointers[id] = &mAssets[id];
        }
    }
    ~ScreenOverlayBehaviours() override {
        EffectEntryWorld::ClearPools();
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            gBattleAnimAssets.battleAnimAssetPointers[id] = nullptr;
        }
        gBattleAnimQueue.battleAnimQueuedMoveId = 0;
    }

    // A particle as its emitter would give it: owned by the test's participant.
    Particle* Spawn(ParticleCallback behaviour, const SpawnSpec& spec = {}) {
        Particle* p = EffectEntryWorld::Spawn(behaviour, spec);
        if (!BattleAnim_IsNoRecord(p)) {
            p->vorplin = &mOwner;
        }
        return p;
    }
    static std::vector<int> Alphas(const std::vector<ParticleFrame>& trace) {
        std::vector<int> alphas;
        for (const ParticleFrame& f : trace) {
            alphas.push_back(f.prim[3]);
        }
        return alphas;
    }
    // The first frame (1-based) on which the alpha is `alpha`, 0 if never.
    static int FirstFrameAt(const std::vector<ParticleFrame>& trace, int alpha) {
        for (size_t i = 0; i < trace.size(); i++) {
            if (trace[i].prim[3] == alpha) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }

    std::vector<OverlayTestAsset> mAssets = std::vector<OverlayTestAsset>(BATTLE_ANIM_ASSETS);
    EffectEntryWorld mWorld;
    ActiveVorplin mOwner{};
};

// The powder screen's colours follow the queued move; it sits mid-screen and fades in by 4 to full.
TEST_F(ScreenOverlayBehaviours, PowderScreenColoursByMoveAndFadesIn) {
    struct PowderCase {
        s32 move;
        int prim;
        int env;
    };
    for (const PowderCase& c : std::vector<PowderCase>{{77, 59, 0}, {79, 51, 8}, {147, 23, 8}, {0, 23, 8}}) {
        SCOPED_TRACE(c.move);
        gBattleAnimQueue.battleAnimQueuedMoveId = c.move;
        Particle* p = Spawn(BattleAnim_RunMove147PowderMoveOverlay);
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 70);
        ASSERT_EQ(trace.size(), 70u);
        const auto prim = PaletteColour(c.prim);
        const auto env = PaletteColour(c.env);
        EXPECT_EQ((std::array<u8, 3>{trace[0].prim[0], trace[0].prim[1], trace[0].prim[2]}), prim);
        EXPECT_EQ(trace[0].env, env);
        EXPECT_EQ(trace[0].prim[3], 0);
        EXPECT_EQ(trace[0].positionOffset.x, 160.0f);
        EXPECT_EQ(trace[0].positionOffset.y, 120.0f);
        EXPECT_EQ(trace[0].positionOffset.z, 0.0f);
        EXPECT_EQ(p->effectList, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
        EXPECT_EQ(trace[1].prim[3], 4);
        EXPECT_EQ(FirstFrameAt(trace, 255), 65);
        EXPECT_TRUE(trace.back().alive);
        EXPECT_EQ(trace.back().lifecycle, 3);
        EffectEntryWorld::ClearPools();
    }
}

TEST_F(ScreenOverlayBehaviours, GasScreenTakesItsPairAndStopsAt180) {
    Particle* p = Spawn(BattleAnim_RunGasAttack, {.b1 = 28});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 40);
    ASSERT_EQ(trace.size(), 40u);
    EXPECT_EQ((std::array<u8, 3>{trace[0].prim[0], trace[0].prim[1], trace[0].prim[2]}), PairPrim(28));
    EXPECT_EQ(trace[0].env, PairEnv(28));
    EXPECT_EQ(p->effectList, BATTLE_ANIM_LIST_KEPT_BY_MODE1);
    EXPECT_EQ(trace[1].prim[3], 8);
    // 22 steps of 8 reach 176, the 23rd stops at 180 and it holds there.
    EXPECT_EQ(FirstFrameAt(trace, 180), 24);
    EXPECT_EQ(trace.back().prim[3], 180);
    EXPECT_EQ(trace.back().lifecycle, 3);
}

// Effect list 7 keeps the powder and gas screens through the ordinary clean-up; only the full one takes them.
TEST_F(ScreenOverlayBehaviours, PowderAndGasScreensSurviveTheOrdinaryCleanUp) {
    Particle* powder = Spawn(BattleAnim_RunMove147PowderMoveOverlay);
    Particle* gas = Spawn(BattleAnim_RunGasAttack, {.b1 = 30});
    Particle* spark = Spawn(BattleAnim_CallbackStart127And128Desc39ScaleFade, {.b1 = 69});
    for (int i = 0; i < 3; i++) {
        EffectEntryWorld::Step(powder);
        EffectEntryWorld::Step(gas);
        EffectEntryWorld::Step(spark);
    }
    BattleAnim_CleanupEffects(1);
    EXPECT_NE(powder->allocated, 0);
    EXPECT_NE(gas->allocated, 0);
    EXPECT_EQ(spark->allocated, 0);
    BattleAnim_CleanupEffects(2);
    EXPECT_EQ(powder->allocated, 0);
    EXPECT_EQ(gas->allocated, 0);
}

// The background model rises to 128 by 8 for rows 0 and 1, is opaque at once for row 3 and takes 64 frames for the
// others; then it holds.
TEST_F(ScreenOverlayBehaviours, PsychedelicBackgroundAlphaByRow) {
    struct PsychCase {
        u8 row;
        int target;
        int framesToTarget; // counted from the first step
        int second;         // alpha after the second step
    };
    const std::vector<PsychCase> cases = {
        {0, 128, 17, 8}, {1, 128, 17, 8}, {2, 255, 65, 4}, {3, 255, 2, 255}, {4, 255, 65, 4}};
    for (const PsychCase& c : cases) {
        SCOPED_TRACE(int(c.row));
        Particle* p = Spawn(BattleAnim_RunPsychedelicOverlay, {.b0 = c.row});
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 80);
        ASSERT_EQ(trace.size(), 80u);
        ASSERT_NE(p->displayObject, nullptr);
        EXPECT_EQ(trace[0].prim[3], 0);
        EXPECT_EQ(trace[1].prim[3], c.second);
        EXPECT_EQ(FirstFrameAt(trace, c.target), c.framesToTarget);
        EXPECT_EQ(trace.back().prim[3], c.target);
        EXPECT_EQ(trace.back().lifecycle, 3);
        EffectEntryWorld::ClearPools();
    }
}

// Keep: with every owner display context lent the background ends at once.
TEST_F(ScreenOverlayBehaviours, PsychedelicBackgroundWithoutAContextEndsAtOnce) {
    std::vector<Particle*> holders;
    for (int i = 0; i < 16; i++) {
        Particle* h = Spawn(BattleAnim_RunPsychedelicOverlay, {.b0 = 0});
        EffectEntryWorld::Step(h);
        holders.push_back(h);
    }
    Particle* p = Spawn(BattleAnim_RunPsychedelicOverlay, {.b0 = 3});
    EXPECT_EQ(EffectEntryWorld::Lifetime(p, 10), 1);
}

// The focus layer: up to the low byte of param0 by b2, 32 frames held, down by 10, gone.
TEST_F(ScreenOverlayBehaviours, FocusHitLayerRisesHoldsAndFades) {
    Particle* p = Spawn(BattleAnim_RunMove093Move094HitEffect, {.param0 = 0x1FF, .b1 = 24, .b2 = 32});
    p->prim_a = 0;
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 120);
    const int full = FirstFrameAt(trace, 255);
    EXPECT_EQ(full, 9); // set-up, then 8 steps of 32
    ASSERT_GT(full, 0);
    // Held for the 32 frames of lifecycle 3.
    EXPECT_EQ(trace[full + 31].prim[3], 255);
    EXPECT_EQ(trace[full + 32].prim[3], 245);
    // 26 steps of 10 reach 0, and the next frame ends it.
    EXPECT_EQ(static_cast<int>(trace.size()), full + 32 + 26 + 1);
    EXPECT_FALSE(trace.back().alive);
}

// The three descriptor-58 particles show 8 frames apart at their three fixed places.
TEST_F(ScreenOverlayBehaviours, Descriptor58ParticlesShowEightFramesApartAtThreePlaces) {
    const std::vector<Vec3f> places = {{0, 0, 0}, {0, 10, 10}, {0, 15, -15}};
    for (ParticleCallback behaviour :
         {BattleAnim_CallbackStart127And128Desc39ScaleFade, BattleAnim_CallbackStart132Desc39DelayedRiseFade}) {
        std::vector<std::vector<ParticleFrame>> traces;
        for (s16 i = 0; i < 3; i++) {
            Particle* p = Spawn(behaviour, {.spawnIndex = i, .b1 = 70, .origin = {5, 6, 7}});
            traces.push_back(EffectEntryWorld::Trace(p, 80));
        }
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            const std::vector<ParticleFrame>& t = traces[i];
            int shownAt = 0;
            for (size_t f = 0; f < t.size(); f++) {
                if (t[f].shown) {
                    shownAt = static_cast<int>(f) + 1;
                    break;
                }
            }
            // Stagger countdowns of 0, 8 and 16 after the set-up frame.
            EXPECT_EQ(shownAt, (std::array<int, 3>{2, 9, 17})[i]);
            EXPECT_EQ(t[0].positionOffset.x, places[i].x);
            EXPECT_EQ(t[0].positionOffset.y, places[i].y);
            EXPECT_EQ(t[0].positionOffset.z, places[i].z);
            EXPECT_EQ(t[0].prim[3], 255);
            EXPECT_FALSE(t.back().alive);
        }
        EffectEntryWorld::ClearPools();
    }
}

TEST_F(ScreenOverlayBehaviours, ExpandingParticleGrowsThenFadesBy16) {
    Particle* p = Spawn(BattleAnim_CallbackStart127And128Desc39ScaleFade, {.b1 = 69});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    EXPECT_FLOAT_EQ(trace[0].scale, 0.1f);
    EXPECT_EQ((std::array<u8, 3>{trace[0].prim[0], trace[0].prim[1], trace[0].prim[2]}), PairPrim(69));
    EXPECT_FALSE(trace[0].shown);
    EXPECT_TRUE(trace[1].shown);
    // Growth by 0.0625 a frame; the countdown of 10 ends on the 10th frame, which already fades by 16.
    EXPECT_FLOAT_EQ(trace[10].scale, 0.1f + 9 * 0.0625f);
    EXPECT_EQ(trace[10].prim[3], 255);
    EXPECT_EQ(trace[11].prim[3], 255 - 16);
    // 16 frames of fading, then the end.
    EXPECT_EQ(trace.size(), 2u + 9 + 16 + 1);
    EXPECT_FALSE(trace.back().alive);
}

TEST_F(ScreenOverlayBehaviours, RisingParticleClimbsThenAcceleratesAndFades) {
    Particle* p = Spawn(BattleAnim_CallbackStart132Desc39DelayedRiseFade, {.b1 = 70});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    EXPECT_FLOAT_EQ(trace[0].scale, 0.01f);
    // Ten frames rising 1 a frame.
    EXPECT_FLOAT_EQ(trace[11].motionOffset.y, 10.0f);
    // Then the step grows by 0.5 toward 4 and the particle rises by it while fading by 16.
    EXPECT_FLOAT_EQ(trace[12].motionOffset.y, 10.5f);
    EXPECT_FLOAT_EQ(trace[13].motionOffset.y, 11.5f);
    EXPECT_EQ(trace[12].prim[3], 255 - 16);
    EXPECT_EQ(trace.size(), 2u + 10 + 16 + 1);
}

} // namespace
