/*
 * Plays tint and alpha effects on a battle owner frame by frame and checks what they write to its
 * fog colour and alpha. A spawn call fills an effect slot, ticking the slots turns it into a
 * particle, and the pool update runs that particle's behaviour, which writes the display object of
 * the current owner. All of this goes through global queue, pool and palette state, so the fixture
 * builds it afresh for each test. Most tests record one value per frame and compare the trace with
 * a computed one, including the closing frame in which the particle is freed.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/battle_faults.h"
#include "game/battle/effects/owner_tints.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class OwnerTints : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool has to exist before the particle system is initialised, and it borrows mArea's
        // bytes, so TearDown drops the global pointers before the vector goes away.
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gParticleSystem.battleAnimSpawnDelay = 0;
        gParticlePalette = {};
        // A ramp in which each channel moves at its own rate, so a wrong index or swapped channels
        // show up. Entry 40, for example, is (80, 135, 40).
        for (int n = 0; n < PARTICLE_PALETTE_COLORS; n++) {
            gParticlePalette.colors[n][0] = static_cast<u8>(2 * n);
            gParticlePalette.colors[n][1] = static_cast<u8>(255 - 3 * n);
            gParticlePalette.colors[n][2] = static_cast<u8>(n);
        }
        // These two replace ramp entries and so must come after the loop. They are the start and
        // end colours of the drain test: red has 7 to go, green 4 and blue nothing.
        SetColour(10, 100, 100, 100);
        SetColour(62, 107, 96, 100);
        for (int i = 0; i < PARTICLE_PALETTE_SET_SIZE; i++) {
            // The six cycle entries are palette indices, 40 to 45, not colours. The cycle tests
            // below rely on this range.
            gParticlePalette.setA[i] = static_cast<u8>(40 + i);
        }
        mOwner = std::make_unique<ActiveVorplin>();
        mOwner->displayObject.alpha = 255;
        gBattleAnimQueue.battleAnimCurrentOwner = mOwner.get();
    }
    void TearDown() override {
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        gBattleAnimQueue.battleAnimCurrentOwner = nullptr;
        gParticlePalette = {};
        BattleFaults::Reset();
    }

    static void SetColour(int n, u8 r, u8 g, u8 b) {
        gParticlePalette.colors[n][0] = r;
        gParticlePalette.colors[n][1] = g;
        gParticlePalette.colors[n][2] = b;
    }
    static void Frame() {
        // Slots go first, so a particle emitted by a slot with delay 0 also gets its first update
        // in the same frame. In the other order the traces would start a frame later.
        BattleAnim_TickEffectSlots();
        BattleAnim_UpdateParticlePool();
    }
    static Particle* OnlyParticle() {
        // Returns the first allocated record, so it is meaningful only while one particle is
        // alive. The pointer goes into the pool itself, which lets a test follow or change the
        // particle between frames.
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0) {
                return &gParticleSystem.particlePool[i];
            }
        }
        return nullptr;
    }
    u32 BodyColour() const { return mOwner->displayObject.fogColor; }
    int BodyAlpha() const { return mOwner->displayObject.alpha; }
    // Red sits in the top byte and alpha in the lowest, which is why the tests mask with 0xFF to
    // read the strength.
    static u32 Rgba(u32 r, u32 g, u32 b, u32 a) { return r << 24 | g << 16 | b << 8 | a; }

    std::unique_ptr<ActiveVorplin> mOwner;
    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

TEST_F(OwnerTints, TheDrainTintRisesToItsStrengthThenWalksItsColour) {
    BattleAnim_SpawnDrainFlameHueChange(0, 10, 62, 2, 200, 16);
    Frame();
    EXPECT_EQ(BodyColour(), Rgba(100, 100, 100, 0)) << "palette colour 10 at strength 0";
    std::vector<u32> trace;
    // The count is tested before the frame runs, so the frame that frees the particle is recorded
    // too. The limit of 40 keeps a particle that never ends from hanging the test; the expected
    // trace has 18 entries.
    while (Particle_CountActive() != 0 && trace.size() < 40) {
        Frame();
        trace.push_back(BodyColour());
    }
    std::vector<u32> expected;
    // Twelve steps, 16 to 192. The next would be 208, past the strength of 200, so it is clamped.
    for (u32 a = 16; a < 200; a += 16) {
        expected.push_back(Rgba(100, 100, 100, a));
    }
    expected.push_back(Rgba(100, 100, 100, 200)); // the 13th step stops at 200
    // Then the colour walks toward palette colour 62 by at most 2 a channel, the strength kept.
    expected.push_back(Rgba(102, 98, 100, 200));
    expected.push_back(Rgba(104, 96, 100, 200));
    expected.push_back(Rgba(106, 96, 100, 200));
    expected.push_back(Rgba(107, 96, 100, 200));
    expected.push_back(Rgba(107, 96, 100, 200)); // the call that ends it leaves the colour behind
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(Particle_CountActive(), 0);
    EXPECT_EQ(BodyColour(), Rgba(107, 96, 100, 200));
}

// Runs the frame before reading, so entry 0 is the state after the first frame. The reader is a
// std::function because the callers' lambdas capture the fixture.
std::vector<int> OwnerTintAlphaTrace(const std::function<int()>& alpha, int frames, void (*frame)()) {
    std::vector<int> trace;
    for (int i = 0; i < frames; i++) {
        frame();
        trace.push_back(alpha());
    }
    return trace;
}

TEST_F(OwnerTints, InvisibilityFadesOutInSixteenFramesAndBackAfterFortyFiveInEight) {
    BattleAnim_SpawnInvisibility(0, 255, 0, 16);
    const std::vector<int> out = OwnerTintAlphaTrace([&] { return BodyAlpha(); }, 18, Frame);
    std::vector<int> expected = {255};
    // The sixteenth step would give 255 - 256 = -1 and is held at 0. With the set-up frame before
    // and the ending frame after, that makes 18 entries.
    for (int k = 1; k <= 16; k++) {
        expected.push_back(std::max(0, 255 - 16 * k));
    }
    expected.push_back(0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Particle_CountActive(), 0);

    BattleAnim_SpawnInvisibility(45, 0, 255, 32);
    // The body is still at 0 from the first fade. The 45th frame is the set-up, which shows the
    // start value 0 again, and eight steps of 32 follow, the last clamped from 256 to 255.
    const std::vector<int> wait = OwnerTintAlphaTrace([&] { return BodyAlpha(); }, 44, Frame);
    EXPECT_EQ(wait, std::vector<int>(44, 0)) << "nothing for 44 frames";
    const std::vector<int> back = OwnerTintAlphaTrace([&] { return BodyAlpha(); }, 9, Frame);
    EXPECT_EQ(back, (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224, 255}));
}

TEST_F(OwnerTints, TheAlphaPresetsHoldTwoFramesAndEndOnTheThird) {
    struct Case {
        const char* name;
        BattleAnimEffectSlot* (*spawn)(s32);
        int start, expected;
    };
    // Each start differs from the value the preset should write, so a preset that wrote nothing
    // would fail.
    const Case cases[] = {
        {"zero start", BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset, 200, 0},
        {"full", BattleAnim_SpawnOwnerModelAlphaFadeFullPreset, 30, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mOwner->displayObject.alpha = static_cast<u8>(c.start);
        c.spawn(0);
        Frame();
        EXPECT_EQ(BodyAlpha(), c.expected);
        EXPECT_EQ(Particle_CountActive(), 1);
        mOwner->displayObject.alpha = 99; // the second frame writes it again
        Frame();
        EXPECT_EQ(BodyAlpha(), c.expected);
        mOwner->displayObject.alpha = 99; // the third does not: it ends
        Frame();
        EXPECT_EQ(BodyAlpha(), 99);
        EXPECT_EQ(Particle_CountActive(), 0);
    }
}

TEST_F(OwnerTints, TheRandomCycleTakesAZeroStepAsOneAndRunsUntilCleanedUp) {
    BattleAnim_SpawnOwnerTintRandomPaletteCycle(0, 0, 180);
    Frame();
    Particle* p = OnlyParticle();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->param1, 1);
    EXPECT_EQ(p->param0, 255);
    // Only the low byte is fixed here, because the colour itself heads for random targets.
    for (int i = 0; i < 1000; i++) {
        Frame();
        ASSERT_EQ(BodyColour() & 0xFF, 180u) << "frame " << i;
    }
    EXPECT_EQ(Particle_CountActive(), 1);
    const int target = p->byteParam1;
    EXPECT_GE(target, 40);
    EXPECT_LT(target, 46) << "targets come from the six-entry cycle list";
    // The effect has no end of its own, so it has to be stopped from outside; by the end of the
    // next frame the particle is gone.
    BattleAnim_CleanupEffects(1);
    Frame();
    EXPECT_EQ(Particle_CountActive(), 0);
}

TEST_F(OwnerTints, TheRainbowHoldsItsAlphaForItsDurationThenFadesByEight) {
    BattleAnim_SpawnRainbowHueChange(0, 50, 0, 160);
    Frame();
    Particle* p = OnlyParticle();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->countdown, 255) << "a step of 0 counts as 1";
    int frames = 0;
    // Stage 2 is the hold. The frame that leaves it still shows 160, so the first fade value, 152,
    // belongs to the next frame.
    while (p->lifecycle == 2 && frames < 100) {
        Frame();
        frames++;
        EXPECT_EQ(BodyColour() & 0xFF, 160u);
    }
    EXPECT_EQ(frames, 50);
    std::vector<u32> fade;
    while (Particle_CountActive() != 0 && fade.size() < 40) {
        Frame();
        fade.push_back(BodyColour() & 0xFF);
    }
    ASSERT_FALSE(fade.empty());
    EXPECT_EQ(fade.front(), 152u);
    EXPECT_EQ(fade.size(), 21u) << "152 to 0 by 8, then the detaching call";
}

// The rainbow heads for the next of the six cycle colours every 255 / step frames, from entry 1 on and round again.
TEST_F(OwnerTints, TheRainbowWalksTheSixCycleColoursAtItsPace) {
    struct Case {
        s16 step;
        std::vector<int> entries; // the cycle entry the body shows, frame by frame
    };
    const Case cases[] = {
        {255, {2, 3, 4, 5, 0, 1, 2, 3}}, // a new target every frame, reached at once
        {85, {1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The duration of 100 outlasts both lists, 8 and 18 frames, so the fade never mixes into
        // the comparison.
        BattleAnim_SpawnRainbowHueChange(0, 100, c.step, 160);
        Frame();
        std::vector<u32> shown;
        std::vector<u32> expected;
        // Neighbouring entries differ by at most 3 a channel, and by 15 where entry 5 wraps to 0.
        // Both steps cover that in one frame, so whole colours can be compared without blends.
        for (int entry : c.entries) {
            Frame();
            shown.push_back(BodyColour());
            // Cycle entry i is palette colour 40 + i.
            const u32 n = 40 + static_cast<u32>(entry);
            expected.push_back(Rgba(2 * n, 255 - 3 * n, n, 160));
        }
        EXPECT_EQ(shown, expected);
        // Each case needs the old rainbow gone, or two particles would write the same body.
        BattleAnim_CleanupEffects(1);
        Frame();
        ASSERT_EQ(Particle_CountActive(), 0);
    }
}

TEST_F(OwnerTints, AModelBurstFadeWritesTheBodyFromItsFirstFrame) {
    BattleAnim_CreateEffectSlotForCurrentOwner(0, BattleAnim_CallbackModelBurstAlphaFade,
                                               &gParticleDescriptors.defaultParticleDescriptor, 0, 1, 26, 0, 10, 0);
    // A marker value that the very first frame must overwrite.
    mOwner->displayObject.fogColor = 0x12345678;
    Frame();
    EXPECT_EQ(BodyColour(), Rgba(100, 100, 100, 0)) << "palette colour of byte 1 at alpha 0";
    std::vector<u32> rise;
    for (int i = 0; i < 34; i++) {
        Frame();
        rise.push_back(BodyColour() & 0xFF);
    }
    EXPECT_EQ(rise.front(), 4u);
    // The rise is 4 a frame, so 128 is reached on the 32nd frame, index 31.
    EXPECT_EQ(rise[31], 128u);
    EXPECT_EQ(rise.back(), 128u) << "holds";
    Particle* p = OnlyParticle();
    ASSERT_NE(p, nullptr);
    p->lifecycle = 3; // the effect that made it sets the fade from outside
    std::vector<u32> fall;
    while (Particle_CountActive() != 0 && fall.size() < 40) {
        Frame();
        fall.push_back(BodyColour() & 0xFF);
    }
    // 128 to 0 in 16 frames is 8 a frame. The frame that reaches 0 also frees the particle,
    // without the extra call the rainbow needs.
    EXPECT_EQ(fall.size(), 16u);
    EXPECT_EQ(fall.back(), 0u);
}

// Each set-up is the first stage of its behaviour on its own.
TEST_F(OwnerTints, SetUpsAloneDoWhatTheFirstStageDoes) {
    struct Row {
        const char* name;
        void (*setup)(Particle*);
        void (*behaviour)(Particle*);
    };
    const Row rows[] = {
        {"drain", BattleAnim_SetupDrainFlameHueChange, BattleAnim_CallbackOwnerTintPaletteFade},
        {"rainbow", BattleAnim_SetupRainbowHueChange, BattleAnim_RunRainbowHueChange},
        {"invisibility", BattleAnim_SetupInvisibility, BattleAnim_CallbackOwnerModelAlphaFade},
        {"white", BattleAnim_SetupWhiteHueChange, BattleAnim_RunWhiteHueChange},
        {"hold fade out", BattleAnim_SetupDescriptor25AlphaHoldFadeOut, BattleAnim_RunFullScreenHueChange},
        {"fade in hold", BattleAnim_SetupDescriptor25AlphaFadeInHold, BattleAnim_RunVorplinAndFullScreenHueChange},
        {"hold", BattleAnim_SetupDescriptor25AlphaHold, BattleAnim_CallbackDescriptor25AlphaHoldDetach},
        {"palette fade out", BattleAnim_SetupDescriptor25PaletteFadeOut, BattleAnim_CallbackDescriptor25PaletteFadeOut},
        {"palette fade in", BattleAnim_SetupDescriptor25PaletteFadeIn, BattleAnim_CallbackDescriptor25PaletteFadeIn},
        {"burst", BattleAnim_SetupParticleRecolorTransparent, BattleAnim_CallbackModelBurstAlphaFade},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Particle alone{};
        alone.lifecycle = 1;
        alone.param0 = 77;
        alone.param1 = 5;
        alone.byteParam0 = 140;
        alone.byteParam1 = 10;
        // Both copies start out identical, one for the set-up alone and one for the whole
        // behaviour. If the behaviour ran on into its second stage in the same call, the stage,
        // alpha or counters compared below could differ.
        Particle staged = alone;
        row.setup(&alone);
        row.behaviour(&staged);
        EXPECT_EQ(alone.lifecycle, 2);
        EXPECT_EQ(staged.lifecycle, 2);
        EXPECT_EQ(alone.prim_r, staged.prim_r);
        EXPECT_EQ(alone.prim_a, staged.prim_a);
        EXPECT_EQ(alone.scratchA, staged.scratchA);
        EXPECT_EQ(alone.countdown, staged.countdown);
    }
}

} // namespace
