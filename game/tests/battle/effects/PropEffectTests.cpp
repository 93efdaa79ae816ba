// The seed, rock, wind and move-59 props: their entries as emitter rows, and the behaviours that count, burst and
// sit in front of the camera traced frame by frame.

#include "PropEffectTestWorld.h"

#include "fakes/LogCapture.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/owner_tints.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/prop_effects.h"
#include "game/battle/effects/water_effects.h"

#include <string>

namespace {

using namespace PropEffectTesting;

class PropEffects : public PropWorld {
protected:
    // The one emitter a spawner makes on its own.
    EmitterRow Single(void (*spawn)()) {
        const std::vector<EmitterRow> rows = Run(spawn);
        EXPECT_EQ(rows.size(), 1u);
        return rows.empty() ? EmitterRow{} : rows[0];
    }
};

struct PropEntryCase {
    std::string name;
    void (*entry)();
    std::vector<EmitterRow> rows;
};

TEST_F(PropEffects, EntriesRequestTheirTablesEmitters) {
    const auto seed = BattleAnim_CallbackStartEffect8ModelBurstEmitter;
    const auto column = BattleAnim_CallbackSharedAnimatedVerticalFade;
    const auto rock = BattleAnim_RunFallingRock;
    const auto rise = BattleAnim_HeavyHitAnimatedRiseFade;
    const std::vector<PropEntryCase> cases = {
        // Five emissions of two seed throwers, 4 frames apart, and three columns 8 apart, all at the anchor.
        {"move 73 use",
         BattleAnim_InitializeMove073Use,
         {PropRow(0, seed, 2, 0, 17, kAnchor, 0, 0, 0, 5, 4), PropRow(0, column, 1, 74, 17, kAnchor, 0, 51, 6, 3, 8)}},
        {"type X", ParticleEffect_CreateTypeX, {PropRow(0, BattleAnim_Move109Move133ModelAnimWait, 3, 0, 6, 0, 30)}},
        {"move 146 hit",
         BattleAnim_InitializeMove146Hit,
         {PropRow(0, BattleAnim_RunMove146HitEffect, 1, 0, 6, kAnchor, 30, 0),
          PropRow(0, BattleAnim_RunMove146HitEffect, 1, 0, 6, kAnchor, 30, 1),
          PropRow(0, BattleAnim_RunMove146HitEffect, 1, 0, 6, kAnchor, 30, 2)}},
        {"move 157 and 88 hit",
         BattleAnim_InitializeMove157Move088Hit,
         {PropRow(0, rock, 1, 0, 10, 0, 0, 1), PropRow(2, rock, 1, 0, 10, 0, 0, 2), PropRow(5, rock, 1, 0, 10, 0, 0, 3),
          PropRow(8, rock, 1, 0, 10, 0, 0, 0), PropRow(9, rock, 1, 0, 10, 0, 0, 5),
          PropRow(10, rock, 1, 0, 10, 0, 0, 6), PropRow(13, rock, 1, 0, 10, 0, 0, 7),
          PropRow(10, rise, 16, 64, 10, 0, 0, 17, 0, 2, 3)}},
        {"move 70 hit",
         BattleAnim_InitializeMove070Hit,
         {PropRow(0, rock, 1, 0, 10, 0, 0, 8), PropRow(10, rise, 16, 63, 10, 0, 0, 17, 0, 2, 3)}},
        {"strong wind",
         BattleAnim_InitializeStrongWind,
         {PropRow(0, BattleAnim_CallbackInitModelAnimWait, 1, 0, 14, 0, 0, 37),
          PropRow(0, BattleAnim_CallbackStartEffect10Model60AlphaFadeIn, 1, 0, 20)}},
        {"move 70 use",
         BattleAnim_InitializeMove070Use,
         {PropRow(0, BattleAnim_RockModelAnimWait, 1, 0, 10, 0, 0, 1),
          PropRow(0, BattleAnim_RockModelFadeIn, 1, 0, 10)}},
    };
    for (const PropEntryCase& c : cases) {
        EXPECT_EQ(Run(c.entry), c.rows) << c.name;
    }
}

TEST_F(PropEffects, Move59HitSetsTheSpawnDelayToFourWhateverWasRunning) {
    // The entry as a list runs it after another entry has added 10 frames of spawn delay.
    static void (*const afterDelay)() = [] {
        BattleAnim_AddSpawnDelay(10);
        BattleAnim_InitializeMove059Hit();
    };
    const std::vector<EmitterRow> rows = Run(afterDelay);
    ASSERT_EQ(rows.size(), 6u);
    // The model and the hue change before the call keep the running delay; everything after starts at 4.
    EXPECT_EQ(rows[0], PropRow(10, BattleAnim_CallbackInitModelAnimWait, 1, 0, 12, 0, 0, 42, 0, 3, 8));
    EXPECT_EQ(rows[1].delay, 14);
    EXPECT_EQ(rows[2], PropRow(4, BattleAnim_RunMove059, 4, 74, 11, 9, 0, 19, 0, 6, 4));
    EXPECT_EQ(rows[3], PropRow(4, BattleAnim_RunMove059HitEffect, 4, 68, 11, 9, 0, 24, 11, 12, 2));
    EXPECT_EQ(rows[4], PropRow(4, BattleAnim_RunMove059HitUpwardColdAir, 6, 26, 16, kAnchor, 0, 38, 0, 4, 5));
    EXPECT_EQ(rows[5].delay, 54);
}

TEST_F(PropEffects, Move73HitGrowsOneSproutPerBodyAnchorUpToEight) {
    const auto sprout = BattleAnim_CallbackMove73End31SpawnDesc42;
    for (const int anchors : {0, 1, 3, 8, 9, 12}) {
        mOwner.displayObject.anchorCount = static_cast<u8>(anchors);
        for (int i = 0; i < MODEL_ANCHOR_MAX; i++) {
            mOwner.displayObject.anchors[i].id = static_cast<u16>(0x300 + 20 + i); // only the low byte is passed
        }
        std::vector<EmitterRow> expected;
        for (int i = 0; i < std::min(anchors, 8); i++) {
            expected.push_back(PropRow(0, sprout, 1, 0, 16, static_cast<u8>(20 + i)));
        }
        EXPECT_EQ(Run(BattleAnim_InitializeMove073Hit), expected) << anchors << " anchors";
    }
    // A body count past the record's 12 anchors still grows 8, read inside the record.
    mOwner.displayObject.anchorCount = 255;
    EXPECT_EQ(Run(BattleAnim_InitializeMove073Hit).size(), 8u);
}

TEST_F(PropEffects, DrainingHitTintsOnlyForItsThreeMoves) {
    const EmitterRow model = PropRow(0, BattleAnim_CallbackEndEffect21ModelAnimWait, 1, 0, 2, kAnchor);
    for (const s32 move : {141, 72, 71, 70, 0}) {
        const std::vector<EmitterRow> rows = Run(BattleAnim_InitializeDrainingMoveHit, move);
        const bool tinted = move == 141 || move == 72 || move == 71;
        ASSERT_EQ(rows.size(), tinted ? 2u : 1u) << "move " << move;
        EXPECT_EQ(rows.back(), model) << "move " << move;
    }
    // Each move starts the hue change from its own colour.
    static void (*const drain141)() = [] { BattleAnim_SpawnDrainFlameHueChange(0, 10, 62, 2, 200, 16); };
    EXPECT_EQ(Run(BattleAnim_InitializeDrainingMoveHit, 141).front(), Single(drain141));
}

TEST_F(PropEffects, BurstModelSparklesThirtyTwoFramesAfterSetUpThenEverySixteen) {
    Particle* p = Spawn(BattleAnim_CallbackStartEffect125ModelBurstEmitter, {.anchorMode = 7});
    const auto sparkles = [] { return EffectEntryWorld::CountParticles(BattleAnim_RunSparkleHit); };
    // Frame 1 is the set-up.
    EffectEntryWorld::Step(p);
    ASSERT_EQ(p->lifecycle, 2);
    std::vector<int> counts;
    for (int frame = 2; frame <= 66; frame++) {
        EffectEntryWorld::Step(p);
        if (frame == 32 || frame == 33 || frame == 48 || frame == 49 || frame == 65 || frame == 66) {
            counts.push_back(sparkles());
        }
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 8, 8, 16, 24, 24}));
    EXPECT_EQ(p->lifecycle, 2) << "bursts go on until advanced from outside";
    // Advanced from outside: it shrinks by 0.05 a frame and ends.
    p->lifecycle = 3;
    EXPECT_LE(EffectEntryWorld::Lifetime(p, 60), 60);
}

TEST_F(PropEffects, SeedThrowerArcsOverLeavingAPuffAFrame) {
    Particle* p = Spawn(BattleAnim_CallbackStartEffect8ModelBurstEmitter, {.spawnIndex = 1});
    const s16 pitchBefore = p->rotation.x;
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 80);
    // Set-up, then 2 frames of stagger by its spawn index: shown on the third frame with model 159.
    EXPECT_FALSE(trace[0].shown);
    EXPECT_FALSE(trace[1].shown);
    ASSERT_TRUE(trace[2].shown);
    const s16 upward = static_cast<s16>(trace[0].rotation.x - pitchBefore);
    EXPECT_GE(upward, -14336 - 2048);
    EXPECT_LT(upward, -14336 + 2048);
    // The pitch turns toward 6144 by at most 1024 a frame, and it spins a quarter turn of roll every two frames.
    for (size_t i = 3; i < trace.size() && trace[i].alive; i++) {
        const int turn = static_cast<s16>(trace[i].rotation.x - trace[i - 1].rotation.x);
        EXPECT_LE(std::abs(turn), 1024) << "frame " << i;
        EXPECT_EQ(static_cast<s16>(trace[i].rotation.z - trace[i - 1].rotation.z), 8192) << "frame " << i;
    }
    // One sparkle (after 0 to 2 more frames), then 30 frames on: it ends between frames 33 and 37.
    EXPECT_EQ(EffectEntryWorld::CountParticles(BattleAnim_RunSparkleHit), 1);
    EXPECT_GE(trace.size(), 33u);
    EXPECT_LE(trace.size(), 37u);
    EXPECT_FALSE(trace.back().alive);
    // A trail puff for every frame from the one it was shown on to its last.
    EXPECT_EQ(EffectEntryWorld::CountParticles(BattleAnim_Move073ParticleUpdate), static_cast<int>(trace.size()) - 2);
}

TEST_F(PropEffects, SproutWaitsRandomlyThenGrowsWithASparkleAndHolds) {
    Particle* p = Spawn(BattleAnim_CallbackMove73End31SpawnDesc42, {.b0 = 21, .anchorMode = 16});
    EffectEntryWorld::Step(p);
    ASSERT_GE(p->param0, 0);
    ASSERT_LT(p->param0, 24);
    const int wait = std::max<int>(p->param0, 1);
    for (int i = 0; i < wait; i++) {
        EffectEntryWorld::Step(p);
    }
    EXPECT_EQ(p->lifecycle, 3);
    const std::vector<EmitterRow> emitters = EffectEntryWorld::Emitters();
    ASSERT_EQ(emitters.size(), 1u);
    EXPECT_EQ(emitters[0], PropRow(0, BattleAnim_RunSparkleHit, 1, 67, 16, 21, 0, 23, 4));
    // Once its animation has played it keeps its last frame.
    p->displayObject->transformAnim.frameFixed = 1000 << 16;
    EXPECT_EQ(EffectEntryWorld::Lifetime(p, 100), 101);
}

TEST_F(PropEffects, ModelsHeldInFrontOfTheCameraFollowTheView) {
    PlaceCamera({0.0f, 50.0f, 400.0f}, {0.0f, 50.0f, 0.0f});
    Particle* wind = Spawn(BattleAnim_CallbackStartEffect10Model60AlphaFadeIn, {.anchorMode = 20});
    Particle* cold = Spawn(BattleAnim_Move059ParticleUpdate, {.anchorMode = 20});
    EffectEntryWorld::Step(wind);
    EffectEntryWorld::Step(cold);
    EXPECT_FLOAT_EQ(wind->motionOffset.z, 200.0f);
    EXPECT_FLOAT_EQ(cold->motionOffset.z, 400.0f - 3700.0f);
    // The camera moves; the next frame the models are in front of it again.
    PlaceCamera({300.0f, 50.0f, 0.0f}, {0.0f, 50.0f, 0.0f});
    EffectEntryWorld::Step(wind);
    EXPECT_FLOAT_EQ(wind->motionOffset.x, 100.0f);
    EXPECT_FLOAT_EQ(wind->motionOffset.y, 50.0f);
    // The wind fades in toward 155 by 8 and holds.
    for (int i = 0; i < 30; i++) {
        EffectEntryWorld::Step(wind);
    }
    EXPECT_EQ(wind->prim_a, 155);
    EXPECT_EQ(wind->lifecycle, 2);
}

TEST_F(PropEffects, ModelsHeldInFrontOfTheCameraAreSkippedWithoutOne) {
    Fakes::LogCapture log;
    Particle* wind = Spawn(BattleAnim_CallbackStartEffect10Model60AlphaFadeIn, {.anchorMode = 20});
    Particle* cold = Spawn(BattleAnim_Move059ParticleUpdate, {.anchorMode = 20});
    EXPECT_FALSE(EffectEntryWorld::Step(wind).alive);
    EXPECT_FALSE(EffectEntryWorld::Step(cold).alive);
    EXPECT_EQ(log.Count("no effect camera"), 1u);
}

TEST_F(PropEffects, PuffOfMove59ShowsAfterItsStaggerAndEndsAfterItsFrames) {
    Particle* p = Spawn(BattleAnim_RunMove059, {.spawnIndex = 2, .b1 = 19});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    EXPECT_EQ(trace[0].prim, (std::array<u8, 4>{PairPrim(19)[0], PairPrim(19)[1], PairPrim(19)[2], 200}));
    EXPECT_FLOAT_EQ(trace[0].scale, 1.2f);
    // Stagger of 4 (spawn index x 2): shown on its fourth frame of counting.
    EXPECT_FALSE(trace[3].shown);
    EXPECT_TRUE(trace[4].shown);
    // Texture frames 1 to 7, one every 2 frames, then it ends.
    EXPECT_EQ(trace[5].textureFrame, 1);
    EXPECT_EQ(trace[trace.size() - 2].textureFrame, 7);
    EXPECT_FALSE(trace.back().alive);
    EXPECT_EQ(trace.size(), 21u);
}

} // namespace
