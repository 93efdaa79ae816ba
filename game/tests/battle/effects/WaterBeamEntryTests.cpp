// The water, bubble and beam entries make their emitter lists and tints as the move tables write them, reached
// through the lifted per-id table by console address.

#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/bubble_beam_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/electric_effects.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/effects/water_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// The anchor the entries run with: apart from the fixed anchors 9 and 100 they also name.
constexpr s16 kWaterCur = 5;

// Builds an expected row from arguments ordered so that the ones most rows leave alone come last,
// with defaults of one repeat and no interval. The order differs from that of EmitterRow, which
// puts interval before repeats and both before the behaviour. Several neighbouring arguments are
// plain integers, so a swapped pair still compiles and shows up as a failed comparison.
EmitterRow WaterRow(s16 delay, ParticleCallback behaviour, s16 count, int desc, u8 mode, u8 anchor = 0, s16 p0 = 0,
                    u8 b1 = 0, u8 b2 = 0, s8 repeats = 1, s16 interval = 0) {
    return {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2};
}

// One entry with the rows it must make, in the order it makes them. The name is there for the
// failure message.
struct WaterEntryCase {
    std::string name;
    void (*entry)();
    std::vector<EmitterRow> rows;
};

// Fixture that runs an entry, collects the emitter rows it requests and compares them with a
// hand-written list. Rows that come from a shared tint spawner or a nested entry are not written
// out: Part runs that function by itself and Join puts its rows at their place in the list. The
// same owner and user records serve all the runs of a test.
class WaterBeamEntries : public ::testing::Test {
protected:
    // Whole lists are compared, so a missing, extra or reordered row fails just as a wrong field
    // does.
    void Expect(const std::vector<WaterEntryCase>& cases) {
        for (const WaterEntryCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Run(c.entry), c.rows);
        }
    }
    // Set in the constructor body, once all the members exist, so that every run sees the same
    // owner type.
    WaterBeamEntries() { mOwner.displayObject.objectType = 25; }

    // Takes a plain function pointer, so a lambda passed here cannot capture anything. That is why
    // the callers write a spawner's arguments as literals inside the lambda.
    std::vector<EmitterRow> Run(void (*entry)()) { return mWorld.RunEntry(entry, kWaterCur, 0, &mOwner, &mUser); }
    // What a tint spawner or a called entry makes on its own, to be joined at its place in the list.
    std::vector<EmitterRow> Part(void (*spawn)()) { return Run(spawn); }
    // The parts are laid end to end in the order given, which must be the order in which the entry
    // makes its requests.
    static std::vector<EmitterRow> Join(std::vector<std::vector<EmitterRow>> parts) {
        std::vector<EmitterRow> all;
        for (auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    EffectEntryWorld mWorld;
    ActiveVorplin mOwner{};
    ActiveVorplin mUser{};
};

// Moves 5 and 25 make the same projectile row and differ in its delay, 4 against 0. In the longer
// rows the last two numbers are repeats and interval, so 15, 1 asks for fifteen emissions one
// frame apart. The three move 55 colouring rows differ in their second byte alone, 0 to 2.
TEST_F(WaterBeamEntries, WaterEntriesMakeTheirEmitters) {
    const auto projectile = BattleAnim_RunMove025AndPunchProjectile;
    const auto fade = BattleAnim_RunMove055AndMove056EmitterFade;
    const auto drops = BattleAnim_RunMove056Move055ProjectileHit;
    // The expected tint row comes from running the spawner with the arguments the entry should
    // pass, so a wrong argument in the entry shows up as a different row.
    const std::vector<EmitterRow> tint56Use = Part([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 64, 6); });
    const std::vector<EmitterRow> hue56Hit = Part([] { BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 51, 16, 255); });
    // Both sides of the comparison use this spawner. If it made nothing, the joined list would
    // still match and the tint would go unchecked, so exactly one row is required first.
    ASSERT_EQ(tint56Use.size(), 1u);
    ASSERT_EQ(hue56Hit.size(), 1u);
    const std::vector<WaterEntryCase> cases = {
        {"move 5 start", BattleAnim_StartMove005Effect, {WaterRow(4, projectile, 4, 9, 17, kWaterCur)}},
        {"move 25 use", BattleAnim_InitializeMove025Use, {WaterRow(0, projectile, 4, 9, 17, kWaterCur)}},
        {"move 55 use",
         BattleAnim_InitializeMove055Use,
         {WaterRow(3, fade, 1, 15, 17, kWaterCur, 0, 0, 1), WaterRow(3, fade, 1, 26, 17, kWaterCur, 0, 0, 1),
          WaterRow(4, BattleAnim_RunMove055Projectile, 1, 0, 17, kWaterCur)}},
        {"move 55 hit",
         BattleAnim_InitializeMove055Hit,
         {WaterRow(0, BattleAnim_RunMove055HitEffect, 1, 26, 16, kWaterCur, 0, 38, 0, 15, 1),
          WaterRow(12, BattleAnim_RunMove055EmitterColoration, 1, 75, 10, 0, 0, 76, 0),
          WaterRow(12, BattleAnim_RunMove055EmitterColoration, 1, 75, 10, 0, 0, 76, 1),
          WaterRow(12, BattleAnim_RunMove055EmitterColoration, 1, 75, 10, 0, 0, 76, 2),
          WaterRow(4, drops, 2, 11, 17, kWaterCur, 0, 76, 0, 16, 1)}},
        {"move 56 use", BattleAnim_InitializeMove056Use,
         Join({tint56Use,
               {WaterRow(3, fade, 1, 15, 17, kWaterCur), WaterRow(3, fade, 1, 26, 17, kWaterCur),
                WaterRow(4, BattleAnim_RunMove056BurstEmitter, 1, 9, 17, kWaterCur)}})},
        {"move 56 hit", BattleAnim_InitializeMove056Hit,
         Join({hue56Hit,
               {WaterRow(0, BattleAnim_RunExpandingHitSpark, 1, 5, 16, kWaterCur, 0, 51),
                WaterRow(0, BattleAnim_RunStrongOutwardMovingLargeHitSpark, 8, 26, 16, kWaterCur, 0, 38, 0, 3, 5),
                WaterRow(10, BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade, 3, 26, 17, kWaterCur, 0, 38, 0, 8, 1),
                WaterRow(12, BattleAnim_RunMove056ColorShiftFade, 1, 75, 10, 0, 0, 76),
                WaterRow(2, drops, 4, 11, 17, kWaterCur, 0, 76, 0, 16, 1)}})},
    };
    Expect(cases);
}

TEST_F(WaterBeamEntries, BubbleAndBeamUseEntriesMakeTheirEmanators) {
    const auto initial = BattleAnim_RunInitialBeamEmanator;
    const auto pulsing = BattleAnim_RunPulsingBeamEmanator;
    const auto bounce = BattleAnim_CallbackEnd34And53Desc45SpinBounceFade;
    const auto white = Part([] { BattleAnim_SpawnWhiteHueChange(0, 0, 32, 8, 160); });
    const auto tint = [&](void (*spawn)()) { return Part(spawn); };
    // The shape shared by the beam uses: the white hue change, the move's own tint, the first
    // emanator at once and the pulsing one six frames later. The pair goes into the first byte of
    // both emanators. The frame count goes into the pulsing one's word parameter, which is how
    // long that particle lives.
    const auto beamUse = [&](void (*tintSpawn)(), u8 pair, s16 frames) {
        return Join({white,
                     tint(tintSpawn),
                     {WaterRow(0, initial, 1, 83, 16, kWaterCur, 0, pair),
                      WaterRow(6, pulsing, 1, 83, 16, kWaterCur, frames, pair, 1)}});
    };
    // Two tints used by several moves, kept without captures so that they convert to the function
    // pointer beamUse takes. They differ in their last argument, 6 or 32.
    const auto tint6 = [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6); };
    const auto tint32 = [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 32); };
    // Move 58 is an ordinary beam use with one more row. The breath is appended last because the
    // entry requests it after the emanators: 30 repeats at an interval of 3, so the last comes 87
    // frames after the first.
    std::vector<EmitterRow> move58 = beamUse([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 51); }, 64, 110);
    move58.push_back(WaterRow(0, BattleAnim_Move058ParticleUpdateA, 1, 74, 17, kWaterCur, 0, 19, 0, 30, 3));
    // Moves 161 and 63 are written out instead of going through beamUse. The first has no pulsing
    // emanator, and the second runs another tint and a nested sequence, whose rows fall between
    // its two emanators.
    const std::vector<WaterEntryCase> cases = {
        {"move 145 use",
         BattleAnim_InitializeMove145Use,
         {WaterRow(0, BattleAnim_RunMove145Bubbles, 1, 69, 17, kWaterCur, 0, 0, 0, 60, 1)}},
        {"move 145 hit",
         BattleAnim_InitializeMove145Hit,
         {WaterRow(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 3, 5), WaterRow(0, bounce, 16, 69, 17, 9),
          WaterRow(8, bounce, 16, 69, 17, 9)}},
        {"move 61 use", BattleAnim_InitializeMove061Use,
         Join({tint(tint6),
               {WaterRow(0, BattleAnim_RunMove061BubblesFast, 4, 69, 17, kWaterCur, 0, 0, 0, 60, 1),
                WaterRow(0, BattleAnim_RunMove061BubblesSlow, 1, 69, 17, kWaterCur, 0, 0, 0, 60, 1)}})},
        {"move 58 use", BattleAnim_InitializeMove058Use, move58},
        {"move 60 use", BattleAnim_InitializeMove060Use, beamUse(tint6, 13, 70)},
        {"move 62 use", BattleAnim_InitializeMove062Use, beamUse(tint6, 65, 70)},
        {"start effect 70", BattleAnim_StartEffect70PulsingBeam, beamUse(tint32, 23, 70)},
        {"move 161 use", BattleAnim_InitializeMove161Use,
         Join({white, tint(tint32), {WaterRow(0, initial, 1, 83, 16, kWaterCur, 0, 23)}})},
        {"move 63 use", BattleAnim_InitializeMove063Use,
         Join({white,
               tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16); }),
               tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 14); }),
               {WaterRow(0, initial, 1, 83, 16, kWaterCur, 0, 44)},
               Part(BattleAnim_InitializeMove063UseSequence),
               {WaterRow(6, pulsing, 1, 83, 16, kWaterCur, 70, 44, 1)}})},
    };
    Expect(cases);
}

// Most sparks use the running anchor 5, while the bouncing bubbles name 9 and the gravity fade of
// move 58 names 100. The running anchor differs from both, so a row that took the wrong source for
// its anchor fails.
TEST_F(WaterBeamEntries, HitEntriesMakeTheirSparksAtTheTarget) {
    const auto expanding = BattleAnim_RunExpandingHitSpark;
    const auto large = BattleAnim_RunStrongOutwardMovingLargeHitSpark;
    const auto small = BattleAnim_CallbackSharedDesc19DelayedAnimGrowFade;
    const auto strong = BattleAnim_RunStrongBeamHitEffect;
    const auto weak = BattleAnim_RunWeakBeamHitEffect;
    const auto bounce = BattleAnim_CallbackEnd34And53Desc45SpinBounceFade;
    // Made last by the hits of moves 58, 60 and 61, so it closes their lists. Move 62 and the end
    // effect 71 close with the variant below, which has 22 in place of 48 as its first argument.
    const auto fadeOut = Part([] { BattleAnim_SpawnGlobalTintColorFadeDetach(48, 32, 8); });
    const auto fadeOut22 = Part([] { BattleAnim_SpawnGlobalTintColorFadeDetach(22, 32, 8); });
    // Moves 60 and 62 both open with this hue change, so its rows are collected once and joined at
    // the head of each list.
    const auto rainbow = Part([] { BattleAnim_SpawnRainbowHueChange(4, 50, 32, 160); });
    const std::vector<WaterEntryCase> cases = {
        {"move 127 use B", BattleAnim_InitializeMove127UseB,
         Join({Part([] { BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 51, 12, 255); }),
               {WaterRow(0, expanding, 1, 5, 16, kWaterCur, 0, 51),
                WaterRow(0, large, 8, 26, 16, kWaterCur, 0, 38, 0, 3, 5),
                WaterRow(10, small, 8, 26, 17, kWaterCur, 0, 38, 0, 3, 1)}})},
        {"move 58 hit", BattleAnim_InitializeMove058Hit,
         Join({Part([] { BattleAnim_SpawnMove058Move059HitHueChange(0, 8, 51, 16, 220, 32); }),
               {WaterRow(3, expanding, 1, 5, 16, kWaterCur, 0, 51),
                WaterRow(0, large, 8, 26, 16, kWaterCur, 0, 38, 0, 3, 5),
                WaterRow(4, strong, 1, 84, 16, kWaterCur, 0, 51, 0, 2, 4),
                WaterRow(12, small, 8, 26, 17, kWaterCur, 0, 38, 0, 3, 1),
                WaterRow(14, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 6, 62, 16, 100, 0, 0, 0, 2, 4),
                WaterRow(0, BattleAnim_Move058ParticleUpdateB, 8, 67, 17, 9, 0, 24, 11, 6, 2)},
               fadeOut})},
        {"move 60 hit", BattleAnim_InitializeMove060Hit,
         Join({rainbow,
               {WaterRow(4, BattleAnim_RunMove060HitSparkFlicker, 1, 84, 16, kWaterCur, 0, 0, 0, 3, 4),
                WaterRow(3, BattleAnim_RunMove060HitSparkDrift, 1, 28, 16, kWaterCur, 0, 33),
                WaterRow(3, weak, 8, 26, 16, kWaterCur, 0, 1, 0, 3, 5)},
               fadeOut})},
        {"move 61 hit", BattleAnim_InitializeMove061Hit,
         Join({Part([] { BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 33, 16, 255); }),
               {WaterRow(3, expanding, 1, 5, 16, kWaterCur, 0, 51),
                WaterRow(3, weak, 8, 26, 16, kWaterCur, 0, 0, 0, 3, 5), WaterRow(0, bounce, 16, 69, 17, 9),
                WaterRow(8, bounce, 16, 69, 17, 9)},
               fadeOut})},
        {"move 62 hit", BattleAnim_InitializeMove062Hit,
         Join({rainbow,
               {WaterRow(4, BattleAnim_RunMove062HitSpark, 9, 84, 16, kWaterCur),
                WaterRow(3, weak, 8, 26, 16, kWaterCur, 0, 0, 0, 3, 5),
                WaterRow(12, small, 8, 26, 17, kWaterCur, 0, 57, 0, 3, 1)},
               fadeOut22})},
        {"move 63 hit", BattleAnim_InitializeMove063Hit,
         Join({Part([] { BattleAnim_SpawnOwnerTintRampDetach(0, 23, 255, 0, 8); }),
               Part([] { BattleAnim_SpawnBeamBoomMove127HueChange(4, 23, 23, 16, 255); }),
               {WaterRow(3, expanding, 1, 5, 16, kWaterCur, 0, 23), WaterRow(0, strong, 1, 53, 16, kWaterCur, 0, 44),
                WaterRow(4, strong, 1, 84, 16, kWaterCur, 0, 44),
                WaterRow(3, large, 8, 26, 16, kWaterCur, 0, 15, 0, 2, 5)},
               Part(BattleAnim_InitializeMove063HitSequence)})},
        {"end effect 71", BattleAnim_End71PaletteApproachExpandingScaleFades,
         Join({Part([] { BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 23, 16, 255); }),
               {WaterRow(0, strong, 1, 53, 16, kWaterCur, 0, 23), WaterRow(4, strong, 1, 84, 16, kWaterCur, 0, 23),
                WaterRow(3, expanding, 1, 5, 16, kWaterCur, 0, 24),
                WaterRow(3, large, 8, 26, 16, kWaterCur, 0, 23, 0, 3, 5),
                WaterRow(12, small, 8, 26, 17, kWaterCur, 0, 23, 0, 3, 1)},
               fadeOut22})},
        // Three emitters at the corners of a triangle, each in its own pair, one spark every 2 frames 8 times.
        {"move 161 hit",
         BattleAnim_InitializeMove161Hit,
         {WaterRow(0, BattleAnim_RunMove161HitSpark, 1, 26, 17, kWaterCur, 0, 73, 0, 8, 2),
          WaterRow(0, BattleAnim_RunMove161HitSpark, 1, 26, 17, kWaterCur, 0, 74, 1, 8, 2),
          WaterRow(0, BattleAnim_RunMove161HitSpark, 1, 26, 17, kWaterCur, 0, 75, 2, 8, 2)}},
    };
    Expect(cases);
}

// The end effect 71 suits this check because it mixes rows of its own with rows from two tint
// spawners. The delay must reach both kinds: a row at 12 has to come out at 16, and one at 0 at 4.
TEST_F(WaterBeamEntries, EntriesAddTheRunningSpawnDelay) {
    // A caller that raised the spawn delay (the move 143 hit) shifts every request of the entry it runs.
    const std::vector<EmitterRow> plain = Run(BattleAnim_End71PaletteApproachExpandingScaleFades);
    // The delay is raised inside the function being run, just before the entry is called, as a
    // calling entry would do it.
    const std::vector<EmitterRow> shifted = Run([] {
        BattleAnim_SetSpawnDelay(4);
        BattleAnim_End71PaletteApproachExpandingScaleFades();
    });
    // The loop reads both lists by one index, so a different number of rows has to stop the test
    // here.
    ASSERT_EQ(plain.size(), shifted.size());
    for (size_t i = 0; i < plain.size(); i++) {
        EXPECT_EQ(shifted[i].delay, plain[i].delay + 4) << "emitter " << i;
    }
}

} // namespace
