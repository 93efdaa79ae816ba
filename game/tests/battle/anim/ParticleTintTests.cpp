/*
 * Follows the tint, flash and fade effects from the spawn call to the colour they leave. A spawn
 * function fills an effect slot, the slot waits out its delay and starts a particle, and the
 * particle's callback changes the owner's fog colour or alpha, the stage colour in
 * gBattleAnimColors or its own prim colour. Marker slots act without a particle. All of this lives
 * in globals, so the fixture builds the pools, a known palette and an owner for each test, and
 * tests advance time with Frame().
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/battle_faults.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class ParticleTint : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory pool is laid over mArea before the particle system is built. TearDown drops
        // the pointers again, because mArea goes away with the fixture.
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gParticleSystem.battleAnimSpawnDelay = 0;
        gBattleAnimQueue.battleAnimEffectState = 0;
        gParticlePalette = {};
        // Gives the three channels of a colour different values, so that a wrong index or swapped
        // channels show: colour 9 is (36, 219, 9) and colour 10 is (40, 215, 10).
        for (int n = 0; n < PARTICLE_PALETTE_COLORS; n++) {
            gParticlePalette.colors[n][0] = static_cast<u8>(4 * n);
            gParticlePalette.colors[n][1] = static_cast<u8>(255 - 4 * n);
            gParticlePalette.colors[n][2] = static_cast<u8>(n);
        }
        for (int i = 0; i < PARTICLE_PALETTE_SET_SIZE; i++) {
            gParticlePalette.setA[i] = static_cast<u8>(50 + i);
        }
        mOwner = std::make_unique<ActiveVorplin>();
        gBattleAnimQueue.battleAnimCurrentOwner = mOwner.get();
        // White is where the stage tint test starts counting: one step of 32 takes each channel
        // from 255 to 223.
        gBattleAnimColors.savedPrimColorR = gBattleAnimColors.savedPrimColorG = gBattleAnimColors.savedPrimColorB = 255;
    }
    void TearDown() override {
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        gBattleAnimQueue.battleAnimCurrentOwner = nullptr;
        gBattleAnimQueue.battleAnimEffectState = 0;
        gParticlePalette = {};
        gBattleAnimColors.savedPrimColorR = gBattleAnimColors.savedPrimColorG = gBattleAnimColors.savedPrimColorB = 255;
        BattleFaults::Reset();
    }

    static void Frame() {
        // Slots go before particles, so an effect spawned with delay 0 gets its particle and that
        // particle's first update within the same frame. The tests count their frames on this
        // order.
        BattleAnim_TickEffectSlots();
        BattleAnim_UpdateParticlePool();
    }
    // Gives the first allocated particle, or nullptr when there is none. It does not look for a
    // second one, so it suits tests that spawn a single effect.
    static Particle* OnlyParticle() {
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0) {
                return &gParticleSystem.particlePool[i];
            }
        }
        return nullptr;
    }
    u32 OwnerColour() const { return mOwner->displayObject.fogColor; }
    // Packs a palette colour the way fogColor holds it, with the tint strength in the low byte:
    // colour 9 at strength 200 is 0x24DB09C8. Tests therefore mask with 0xFF for the strength and
    // shift right by 8 for the colour.
    static u32 Rgba(int colour, int a) {
        return static_cast<u32>(gParticlePalette.colors[colour][0]) << 24 |
               static_cast<u32>(gParticlePalette.colors[colour][1]) << 16 |
               static_cast<u32>(gParticlePalette.colors[colour][2]) << 8 | static_cast<u32>(a);
    }

    // gBattleAnimQueue.battleAnimCurrentOwner points at this object without owning it, so TearDown
    // clears that pointer before the fixture is destroyed.
    std::unique_ptr<ActiveVorplin> mOwner;
    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

// One spawn call and the slot contents it must produce. A row with screen set expects the
// screen-centre anchor, the screen tint descriptor and no vorplin; the others expect the single
// anchor, the default descriptor and the current owner.
struct SpawnRow {
    std::string name;
    std::function<BattleAnimEffectSlot*()> spawn;
    bool screen;
    ParticleCallback behaviour;
    s16 param0, param1;
    u8 byteParam0, byteParam1, byteParam2;
    // These defaults are what a spawner without repeat arguments must leave in the slot: interval
    // 0 and one run.
    s16 repeatInterval = 0;
    s8 repeatCount = 1;
};

TEST_F(ParticleTint, EverySpawnerPutsItsArgumentsInTheirFields) {
    ParticleDescriptor* screen = &gParticleDescriptors.battleAnimParticleDescriptors[PARTICLE_TINT_SCREEN_DESCRIPTOR];
    // Arguments within a call mostly differ, so that two swapped fields show. They do not land in
    // call order: the white row passes 13 as colour and 14 as alpha, and expects 14 in byteParam0
    // and 13 in byteParam1. The "full" rows pass no alpha and expect 255. Repeat counts 127 and -1
    // must arrive unchanged in the signed byte.
    const std::vector<SpawnRow> rows = {
        {"global", [] { return BattleAnim_SpawnGlobalTintColorFadeDetach(2, 32, 8); }, true,
         BattleAnim_CallbackGlobalTintColorFadeDetach, 0, 32, 0, 8, 0},
        {"white", [] { return BattleAnim_SpawnWhiteHueChange(2, 11, 12, 13, 14); }, true, BattleAnim_RunWhiteHueChange,
         11, 12, 14, 13, 0},
        {"fade out full", [] { return BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(2, 11, 12, 13); }, true,
         BattleAnim_RunFullScreenHueChange, 11, 12, 255, 13, 0},
        {"fade out", [] { return BattleAnim_SpawnDesc25AlphaHoldFadeOut(2, 11, 12, 13, 14); }, true,
         BattleAnim_RunFullScreenHueChange, 11, 12, 14, 13, 0},
        {"fade out repeating", [] { return BattleAnim_SpawnDesc25AlphaHoldFadeOutRepeating(2, 5, 6, 11, 12, 13, 14); },
         true, BattleAnim_RunFullScreenHueChange, 11, 12, 14, 13, 0, 5, 6},
        {"fade in full", [] { return BattleAnim_SpawnDesc25AlphaFadeInHoldFullAlpha(2, 11, 12, 13); }, true,
         BattleAnim_RunVorplinAndFullScreenHueChange, 11, 12, 255, 13, 0},
        {"fade in", [] { return BattleAnim_SpawnDesc25AlphaFadeInHold(2, 11, 12, 13, 14); }, true,
         BattleAnim_RunVorplinAndFullScreenHueChange, 11, 12, 14, 13, 0},
        {"fade in repeating", [] { return BattleAnim_SpawnDesc25AlphaFadeInHoldRepeating(2, 5, 127, 11, 12, 13, 14); },
         true, BattleAnim_RunVorplinAndFullScreenHueChange, 11, 12, 14, 13, 0, 5, 127},
        {"hold full", [] { return BattleAnim_SpawnDesc25AlphaHoldDetachFullAlpha(2, 11, 13); }, true,
         BattleAnim_CallbackDescriptor25AlphaHoldDetach, 11, 0, 255, 13, 0},
        {"hold", [] { return BattleAnim_SpawnDesc25AlphaHoldDetach(2, 11, 13, 14); }, true,
         BattleAnim_CallbackDescriptor25AlphaHoldDetach, 11, 0, 14, 13, 0},
        {"hold repeating", [] { return BattleAnim_SpawnDesc25AlphaHoldDetachRepeating(2, 5, -1, 11, 13, 14); }, true,
         BattleAnim_CallbackDescriptor25AlphaHoldDetach, 11, 0, 14, 13, 0, 5, -1},
        {"palette out", [] { return BattleAnim_SpawnDesc25PaletteFadeOut(2, 11, 12, 13, 14); }, true,
         BattleAnim_CallbackDescriptor25PaletteFadeOut, 11, 12, 14, 13, 0},
        {"palette in", [] { return BattleAnim_SpawnDesc25PaletteFadeIn(2, 11, 12, 13, 14); }, true,
         BattleAnim_CallbackDescriptor25PaletteFadeIn, 11, 12, 14, 13, 0},
        {"ramp", [] { return BattleAnim_SpawnOwnerTintRampDetach(2, 9, 21, 200, 50); }, false,
         BattleAnim_CallbackOwnerTintRampDetach, 21, 50, 200, 9, 0},
        {"pulse", [] { return BattleAnim_SpawnOwnerTintPulseDetach(2, 11, 9, 22, 200, 50); }, false,
         BattleAnim_RunUserHueChange, 11, 50, 200, 9, 22},
        {"hold fade", [] { return BattleAnim_SpawnOwnerTintHoldFadeDetach(2, 11, 9, 22, 50); }, false,
         BattleAnim_CallbackOwnerTintHoldFadeDetach, 11, 50, 0, 9, 22},
        {"boom", [] { return BattleAnim_SpawnBeamBoomMove127HueChange(2, 8, 33, 16, 255); }, false,
         BattleAnim_CallbackOwnerTintPaletteApproachStop, 255, 16, 33, 8, 0},
        {"approach alt", [] { return BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(2, 8, 33, 16, 255); }, false,
         BattleAnim_CallbackOwnerTintPaletteApproachStop, 255, 16, 33, 8, 0},
        {"ice", [] { return BattleAnim_SpawnMove058Move059HitHueChange(2, 8, 51, 16, 220, 32); }, false,
         BattleAnim_RunMove058Move059HitHueChange, 220, 16, 51, 8, 32},
        {"cycle variant", [] { return BattleAnim_SpawnOwnerTintPaletteCycleVariant(2, 8, 51, 16, 220, 32); }, false,
         BattleAnim_RunMove058Move059HitHueChange, 220, 16, 51, 8, 32},
        {"drain", [] { return BattleAnim_SpawnDrainFlameHueChange(2, 10, 62, 2, 200, 16); }, false,
         BattleAnim_CallbackOwnerTintPaletteFade, 200, 2, 62, 10, 16},
        {"random", [] { return BattleAnim_SpawnOwnerTintRandomPaletteCycle(2, 7, 99); }, false,
         BattleAnim_CallbackOwnerTintRandomPaletteCycle, 0, 7, 99, 0, 0},
        {"rainbow", [] { return BattleAnim_SpawnRainbowHueChange(2, 50, 32, 160); }, false,
         BattleAnim_RunRainbowHueChange, 50, 32, 160, 0, 0},
        {"invisibility", [] { return BattleAnim_SpawnInvisibility(2, 45, 0, 32); }, false,
         BattleAnim_CallbackOwnerModelAlphaFade, 45, 32, 0, 0, 0},
        {"alpha full", [] { return BattleAnim_SpawnOwnerModelAlphaFadeFullPreset(2); }, false,
         BattleAnim_CallbackOwnerModelAlphaFade, 255, 255, 255, 0, 0},
        {"alpha zero", [] { return BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(2); }, false,
         BattleAnim_CallbackOwnerModelAlphaFade, 0, 255, 0, 0, 0},
    };
    // Added to the delay of 2 that each row passes, which makes the 5 expected in delayTimer.
    gParticleSystem.battleAnimSpawnDelay = 3;
    // No frame runs between the rows, so all 26 slots stay taken at the same time and the slot
    // array must have room for them.
    for (const SpawnRow& row : rows) {
        BattleAnimEffectSlot* s = row.spawn();
        // Stops the test when a spawner found no slot, since the field checks below would then say
        // nothing about the row.
        ASSERT_FALSE(BattleAnim_IsNoRecord(s)) << row.name;
        EXPECT_EQ(s->delayTimer, 5) << row.name;
        EXPECT_EQ(s->anchorMode, row.screen ? PARTICLE_ANCHOR_SCREEN_CENTRE : PARTICLE_ANCHOR_SINGLE) << row.name;
        EXPECT_EQ(s->descriptor, row.screen ? screen : &gParticleDescriptors.defaultParticleDescriptor) << row.name;
        EXPECT_EQ(s->vorplin, row.screen ? nullptr : mOwner.get()) << row.name;
        EXPECT_EQ(s->updateCallback, row.behaviour) << row.name;
        EXPECT_EQ(s->param0, row.param0) << row.name;
        EXPECT_EQ(s->param1, row.param1) << row.name;
        EXPECT_EQ(s->byteParam0, row.byteParam0) << row.name;
        EXPECT_EQ(s->byteParam1, row.byteParam1) << row.name;
        EXPECT_EQ(s->byteParam2, row.byteParam2) << row.name;
        EXPECT_EQ(s->repeatInterval, row.repeatInterval) << row.name;
        EXPECT_EQ(s->repeatCount, row.repeatCount) << row.name;
    }
}

TEST_F(ParticleTint, AnOwnerRampTintsInStepsAndLeavesTheModelTinted) {
    // Delay 0, colour 9, start strength 0, final strength 200 and step 50. The set-up frame shows
    // strength 0, and the four frames after it give 50, 100, 150 and 200.
    BattleAnim_SpawnOwnerTintRampDetach(0, 9, 0, 200, 50);
    Frame(); // the set-up frame
    EXPECT_EQ(OwnerColour(), Rgba(9, 0));
    std::vector<u32> strengths;
    for (int i = 0; i < 4; i++) {
        Frame();
        strengths.push_back(OwnerColour() & 0xFF);
    }
    EXPECT_EQ(strengths, (std::vector<u32>{50, 100, 150, 200}));
    Frame();
    Frame();
    EXPECT_EQ(Particle_CountActive(), 0);
    // The particle is gone by now, yet the fog colour keeps its last value: ending the effect does
    // not restore the model.
    EXPECT_EQ(OwnerColour(), Rgba(9, 200));
}

TEST_F(ParticleTint, TheStageTintWalksToTheColourAndKeepsIt) {
    BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 9);
    Frame(); // takes the stage's white
    EXPECT_EQ(gBattleAnimColors.savedPrimColorR, 255);
    Frame();
    EXPECT_EQ(gBattleAnimColors.savedPrimColorR, 255 - 32);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorG, 255 - 32);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorB, 255 - 32);
    // Blue has the longest way, from 255 to 9. That is 246 in steps of 32, so eight steps with the
    // last one cut to 22; one is already done, and 12 more frames leave room. The bound also ends
    // the loop if the particle never finishes.
    for (int i = 0; i < 12 && Particle_CountActive() != 0; i++) {
        Frame();
    }
    EXPECT_EQ(Particle_CountActive(), 0);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorR, gParticlePalette.colors[9][0]);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorG, gParticlePalette.colors[9][1]);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorB, gParticlePalette.colors[9][2]);
}

TEST_F(ParticleTint, TheAlphaPresetsHideAndRestoreTheOwnerModel) {
    // Neither 0 nor 255, so the first preset has to write the alpha itself and cannot pass on a
    // value left from before.
    mOwner->displayObject.alpha = 200;
    BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(0);
    Frame();
    EXPECT_EQ(mOwner->displayObject.alpha, 0) << "transparent on the first frame it runs";
    Frame();
    EXPECT_EQ(mOwner->displayObject.alpha, 0);
    Frame();
    // The first fade must be over before the second is spawned, or both would write the same
    // alpha.
    EXPECT_EQ(Particle_CountActive(), 0);
    BattleAnim_SpawnOwnerModelAlphaFadeFullPreset(0);
    Frame();
    EXPECT_EQ(mOwner->displayObject.alpha, 255);
}

TEST_F(ParticleTint, TheDrainTintWalksItsColourOnlyOnceTheStrengthIsThere) {
    // Starts at colour 10, heads for colour 62 in colour steps of 2, and raises the strength by 16
    // up to 200.
    BattleAnim_SpawnDrainFlameHueChange(0, 10, 62, 2, 200, 16);
    Frame();
    // 200 / 16 is 12.5, so the strength needs 13 frames, the last one cut from 208 to 200. The
    // colour must stay at 10 for all of them.
    for (int i = 0; i < 13; i++) {
        Frame();
        EXPECT_EQ(OwnerColour() >> 8, Rgba(10, 0) >> 8) << "frame " << i;
    }
    EXPECT_EQ(OwnerColour() & 0xFF, 200u);
    Frame();
    // Shows only that the colour has begun to move on the 14th frame, not how far; the strength
    // stays at its limit meanwhile.
    EXPECT_NE(OwnerColour() >> 8, Rgba(10, 0) >> 8);
    EXPECT_EQ(OwnerColour() & 0xFF, 200u);
}

TEST_F(ParticleTint, MarkerSlotsActAfterTheirDelayWithoutAParticle) {
    gParticleSystem.battleAnimSpawnDelay = 4;
    BattleAnim_SpawnCategory17MarkerSlot(128, 1);
    BattleAnim_SpawnCategory19MarkerSlot(132, 2);
    // The spawn delay was added when the slots were filled, so clearing it here does not shorten
    // their waits.
    gParticleSystem.battleAnimSpawnDelay = 0;
    for (int i = 0; i < 131; i++) {
        Frame();
    }
    EXPECT_EQ(BattleAnim_GetEffectState(), 0);
    Frame(); // the 132nd: 128 and the spawn delay of 4
    EXPECT_EQ(BattleAnim_GetEffectState(), 1);
    // Frames 133 to 135. The second marker is due on frame 132 + 4 = 136, which the single Frame()
    // further down runs.
    for (int i = 0; i < 3; i++) {
        Frame();
    }
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedExtraPending, 0);
    Frame();
    EXPECT_NE(gBattleAnimQueue.battleAnimQueuedExtraPending, 0);
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedExtraList, 9);
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedExtraMoveId, 2);
    EXPECT_EQ(Particle_CountActive(), 0);
    // TearDown does not reset this flag, so the test clears it to keep the queued extra from
    // reaching later tests.
    gBattleAnimQueue.battleAnimQueuedExtraPending = 0;
}

TEST_F(ParticleTint, AScreenFlashRisesHoldsAndFallsOnItsOverlayParticle) {
    BattleAnim_SpawnWhiteHueChange(0, 2, 128, 7, 255);
    Frame();
    Particle* p = OnlyParticle();
    // The loop below reads through this pointer, so the test has to stop here if no particle was
    // made.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->flags & PARTICLE_FLAG_SCREEN, static_cast<u32>(PARTICLE_FLAG_SCREEN));
    EXPECT_EQ(p->prim_r, gParticlePalette.colors[7][0]);
    std::vector<int> alphas;
    // Reads the alpha before each frame, so the first entry is the set-up value, and stops once
    // the particle is no longer active. The limit of 20 ends the loop if the flash never does.
    while (Particle_CountActive() != 0 && alphas.size() < 20) {
        alphas.push_back(p->prim_a);
        Frame();
    }
    // With a step of 128 the rise is 0, 128, then 256 cut to 255. The hold of 2 adds two more
    // entries of 255, one fall step gives 255 - 128 = 127, and the next would pass zero, where the
    // particle ends.
    EXPECT_EQ(alphas, (std::vector<int>{0, 128, 255, 255, 255, 127}));
}

TEST_F(ParticleTint, AnOwnerTintWithoutAnOwnerColoursNothing) {
    // Cleared before spawning, because the slot takes its vorplin from the current owner at that
    // moment.
    gBattleAnimQueue.battleAnimCurrentOwner = nullptr;
    BattleAnim_SpawnOwnerTintRampDetach(0, 9, 0, 200, 50);
    BattleAnim_SpawnInvisibility(0, 0, 0, 255);
    // The ramp test needs 7 frames for the same arguments: one of set-up, four steps and two to
    // finish. Eight are therefore enough for both effects to run out without an owner.
    for (int i = 0; i < 8; i++) {
        Frame();
    }
    EXPECT_EQ(Particle_CountActive(), 0);
}

} // namespace
