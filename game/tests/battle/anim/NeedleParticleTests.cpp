// The glowing particle a needle chain carries: its two kinds, how the chain asks for one and places it, and what a
// full pool or a kind without a behaviour gives the chain.

#include "fakes/EffectEntryWorld.h"
#include "fakes/LogCapture.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/needle_particles.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;
using EffectEntryTesting::ParticleFrame;

class NeedleParticles : public ::testing::Test {
protected:
    void SetUp() override { gBattleAnimQueue.battleAnimSecondaryOwner = &mUser; }
    void TearDown() override { gBattleAnimQueue.battleAnimSecondaryOwner = nullptr; }

    EffectEntryWorld mWorld;
    ActiveVorplin mUser{};
};

TEST_F(NeedleParticles, TheChainsParticleIsTheUsersAndPlacedOnlyByItsChain) {
    const Vec3f at{1.0f, 2.0f, 3.0f};
    Particle* p = BattleAnim_SpawnSecondaryOwnerParticle(&at, BATTLE_ANIM_NEEDLE_FADING);
    ASSERT_FALSE(BattleAnim_IsNoRecord(p));
    EXPECT_EQ(p->origin.y, 2.0f);
    EXPECT_EQ(p->vorplin, &mUser);
    EXPECT_EQ(p->displayObject, nullptr);
    EXPECT_EQ(p->anchorMode, PARTICLE_ANCHOR_CHAIN_HEAD);
    EXPECT_EQ(p->byteParam0, 255);
    EXPECT_EQ(p->effectList, 0);
    EXPECT_EQ(p->updateCallback, &BattleAnim_UpdateNeedleBlueFadeGrow);
    EXPECT_EQ(EffectEntryTesting::DescriptorNumber(p->descriptor), 26);
    EXPECT_EQ(p->lifecycle, 1);

    const Vec3f moved{-5.0f, 0.0f, 9.0f};
    BattleAnim_SetParticlePosition(p, &moved);
    EXPECT_EQ(p->origin.x, -5.0f);
    EXPECT_EQ(p->origin.z, 9.0f);

    Particle* held = BattleAnim_SpawnSecondaryOwnerParticle(&at, BATTLE_ANIM_NEEDLE_HELD);
    EXPECT_EQ(held->updateCallback, &BattleAnim_UpdateSecondaryOwnerParticleBlueGrow);
    EXPECT_EQ(EffectEntryTesting::DescriptorNumber(held->descriptor), 23);
}

TEST_F(NeedleParticles, AFullPoolGivesTheMarkerWhichPlacingIgnores) {
    while (!BattleAnim_IsNoRecord(Particle_New())) {
    }
    const Vec3f at{1.0f, 2.0f, 3.0f};
    Particle* p = BattleAnim_SpawnSecondaryOwnerParticle(&at, BATTLE_ANIM_NEEDLE_FADING);
    EXPECT_EQ(p, PARTICLE_ALLOC_FAILED);
    BattleAnim_SetParticlePosition(p, &at);
    BattleAnim_SetParticlePosition(nullptr, &at);
    EXPECT_EQ(Particle_CountActive(), PARTICLE_POOL_SIZE);
}

// A kind other than 1 or 2 would leave a particle without a behaviour, which the pool runs for ever: it is ended
// and logged, and the chain gets the marker rather than a record the pool will hand out again.
TEST_F(NeedleParticles, AKindWithoutABehaviourEndsTheParticleAndIsLogged) {
    Fakes::LogCapture log;
    Particle* loose = EffectEntryWorld::Spawn(nullptr);
    BattleAnim_InitStingerMoveParticle(loose, 3);
    EXPECT_EQ(loose->lifecycle, 0);
    EXPECT_EQ(loose->updateCallback, nullptr);
    EXPECT_TRUE(log.Contains("needle particle of kind 3"));
    EffectEntryWorld::Step(loose);
    EXPECT_EQ(loose->allocated, 0);

    const int before = Particle_CountActive();
    const Vec3f at{0.0f, 0.0f, 0.0f};
    for (const u8 kind : {u8{0}, u8{3}, u8{255}}) {
        EXPECT_EQ(BattleAnim_SpawnSecondaryOwnerParticle(&at, kind), PARTICLE_ALLOC_FAILED) << int(kind);
    }
    EXPECT_EQ(Particle_CountActive(), before);
}

TEST_F(NeedleParticles, TheFadingKindGrowsFadesThroughItsFramesAndEnds) {
    const Vec3f at{0.0f, 0.0f, 0.0f};
    Particle* p = BattleAnim_SpawnSecondaryOwnerParticle(&at, BATTLE_ANIM_NEEDLE_FADING);
    EffectEntryWorld::SetSizeScale(p, 1.0f);
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 40);
    // The set-up frame: white, light blue around it, opaque, at a tenth of its size and already growing (the growth
    // runs after the stage, once the particle is running).
    EXPECT_NEAR(trace[0].scale, 0.15f, 1e-5f);
    EXPECT_EQ(trace[0].prim, (std::array<u8, 4>{255, 255, 255, 255}));
    EXPECT_EQ(trace[0].env, (std::array<u8, 3>{100, 200, 255}));
    EXPECT_EQ(trace[0].lifecycle, 2);
    // Frames 0 to 7, two frames each, once; the frame after the last one ends it.
    ASSERT_EQ(trace.size(), 19u);
    for (size_t i = 1; i <= 16; i++) {
        EXPECT_EQ(trace[i].textureFrame, static_cast<s8>((i - 1) / 2)) << i;
        EXPECT_EQ(trace[i].lifecycle, 2) << i;
    }
    EXPECT_EQ(trace[17].lifecycle, 3);
    EXPECT_EQ(trace[17].textureFrame, 7);
    EXPECT_FALSE(trace[18].alive);
    // Growth by 0.05 up to 0.5, the alpha fade by 8 toward 32 while the frames run.
    EXPECT_NEAR(trace[7].scale, 0.5f, 1e-5f);
    EXPECT_NEAR(trace[17].scale, 0.5f, 1e-5f);
    EXPECT_EQ(trace[1].prim[3], 247);
    EXPECT_EQ(trace[17].prim[3], 255 - 8 * 17);
}

TEST_F(NeedleParticles, TheHeldKindGrowsUntilItsChainEndsIt) {
    const Vec3f at{0.0f, 0.0f, 0.0f};
    Particle* p = BattleAnim_SpawnSecondaryOwnerParticle(&at, BATTLE_ANIM_NEEDLE_HELD);
    EffectEntryWorld::SetSizeScale(p, 1.0f);
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 200);
    ASSERT_EQ(trace.size(), 200u);
    EXPECT_TRUE(trace.back().alive);
    EXPECT_EQ(trace.back().lifecycle, 2);
    EXPECT_NEAR(trace[0].scale, 0.18f, 1e-5f);
    EXPECT_NEAR(trace.back().scale, 0.8f, 1e-5f);
    EXPECT_EQ(trace.back().prim[3], 255);
    Particle_MarkInactive(p);
    EXPECT_FALSE(EffectEntryWorld::Step(p).alive);
}

} // namespace
