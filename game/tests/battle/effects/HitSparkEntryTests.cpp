/*
 * Runs the battle effect entries for contact hits, slashes, powders and charges in a fake world
 * and compares the emitters they leave with the rows listed in the tests. The usual path is that a
 * test hands an entry to Run, which starts it with a fixed anchor, a move id, an owner and a user,
 * and the rows that come back are compared as a vector, so both their number and their order
 * count. Where an entry uses a tint spawner or the charge helper, that helper is run alone first
 * and its output is put into the expected list. The last test goes further and ticks the emitter
 * slots to count the particles that come out.
 */
#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/electric_effects.h"
#include "game/battle/effects/hit_spark_effects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// The anchor the entries run with: different from the fixed anchors 7, 9 and 100 they also name.
constexpr s16 kHitSparkEntryAnchor = 5;

// An emitter written as the entry tables write it.
EmitterRow HitSparkEntryRow(s16 delay, ParticleCallback behaviour, s16 count, int desc, u8 mode, u8 anchor = 0,
                            s16 p0 = 0, u8 b1 = 0, u8 b2 = 0, s8 repeats = 1, s16 interval = 0) {
    // The braces fill EmitterRow in the order of its fields, not of the parameters, so interval
    // and repeats move to the front and p0 goes before count. Neighbouring fields are plain
    // integers, so a swapped pair still compiles and shows up as wrong rows. For example (0,
    // sparkle, 8, 67, 17, 5, 0, 24, 2, 6, 8) means count 8, descriptor 67, mode 17, anchor 5, p0
    // 0, b1 24, b2 2, then 6 repeats at an interval of 8.
    return {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2};
}

// googletest builds a new fixture for each test, so a species set in one test does not reach the
// next. Within a test the runs share one world, owner and user, and a change to either participant
// holds for the runs after it.
class HitSparkEntries : public ::testing::Test {
protected:
    // The owner's species is set to 25 so that it is not 123, the value the slash test later
    // assigns on purpose to tell the owner's influence from the user's.
    HitSparkEntries() { mOwner.displayObject.objectType = 25; }

    // The participants are passed by address on each call, so a test changes what an entry sees by
    // assigning to mOwner or mUser before the next Run. The exact comparisons below rely on the
    // result holding the emitters of this one entry and none from earlier runs. The move id stays
    // 0 except in the powder test, where it decides the rows.
    std::vector<EmitterRow> Run(void (*entry)(), s32 moveId = 0) {
        return mWorld.RunEntry(entry, kHitSparkEntryAnchor, moveId, &mOwner, &mUser);
    }
    // The one emitter a tint spawner makes, as made after `spawnDelay` more frames of spawn delay.
    EmitterRow Tint(void (*spawn)(), s16 spawnDelay = 0) {
        std::vector<EmitterRow> rows = Run(spawn);
        // This check marks the test as failed but does not stop it, so the next line still has to
        // cope with an empty vector: reading rows[0] from it would be undefined. A blank row goes
        // into the expected list in that case.
        EXPECT_EQ(rows.size(), 1u);
        EmitterRow row = rows.empty() ? EmitterRow{} : rows[0];
        // The addition is done in int, so the sum is cast back to the s16 of the field. A row with
        // delay 0 and a spawnDelay of 33 is expected at 33, which is how the late tints of move
        // 148 are written.
        row.delay = static_cast<s16>(row.delay + spawnDelay);
        return row;
    }
    // Parts are appended in the order given and keep their own inner order, which matters because
    // the vectors are compared position by position. Loose rows have to be wrapped in braces to
    // form a part, while the whole output of a helper, such as the seven charge rows, goes in as
    // it is.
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

// One line of a test table: a label for failure messages, the entry to run and the emitters it
// must make, in order. The entry is a plain function pointer, and Run and Tint take one as well,
// so the lambdas given to them cannot capture anything and carry their arguments as literals.
struct HitSparkEntryCase {
    std::string name;
    void (*entry)();
    std::vector<EmitterRow> rows;
};

// The five entries share one shape, a spark at delay 0 and smoke at delay 2, both in mode 17 on
// the same anchor. They differ in three numbers: the anchor (7 for the first two, 9 for the rest),
// the spark's b2 (7, 6, 8, 6, 16) and the smoke's b1 (1, 1, 2, 0, 0). None of them expects the
// run's anchor 5, so an entry that passed its own anchor on would fail here.
TEST_F(HitSparkEntries, ImpactSparksPutASparkAndEightPuffsOnTheirAnchor) {
    const auto spark = BattleAnim_RunDefaultHitSpark;
    const auto smoke = BattleAnim_RunPhysicalHitPurpleSmoke;
    const std::vector<HitSparkEntryCase> cases = {
        {"strong contact",
         BattleAnim_RunStrongContactMoveHitSpark,
         {HitSparkEntryRow(0, spark, 1, 53, 17, 7, 0, 0, 7), HitSparkEntryRow(2, smoke, 8, 62, 17, 7, 0, 1)}},
        {"unique shared",
         BattleAnim_InitializeUniqueSharedHitSpark,
         {HitSparkEntryRow(0, spark, 1, 53, 17, 7, 0, 0, 6), HitSparkEntryRow(2, smoke, 8, 62, 17, 7, 0, 1)}},
        {"move 67 hit",
         BattleAnim_InitializeMove067Hit,
         {HitSparkEntryRow(0, spark, 1, 53, 17, 9, 0, 0, 8), HitSparkEntryRow(2, smoke, 8, 62, 17, 9, 0, 2)}},
        {"default limb",
         BattleAnim_InitializeDefaultLimbForMove,
         {HitSparkEntryRow(0, spark, 1, 53, 17, 9, 0, 0, 6), HitSparkEntryRow(2, smoke, 8, 62, 17, 9, 0, 0)}},
        {"special limb",
         BattleAnim_InitializeSpecialLimbForMove,
         {HitSparkEntryRow(0, spark, 1, 53, 17, 9, 0, 0, 16), HitSparkEntryRow(2, smoke, 8, 62, 17, 9, 0, 0)}},
    };
    // All cases share one comparison line, so the trace is what tells which entry failed. EXPECT
    // rather than ASSERT lets the remaining cases run after a mismatch.
    for (const HitSparkEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.entry), c.rows);
    }
}

// Rows with kHitSparkEntryAnchor must take over the anchor the entry was started with, while a 9
// or 100 is fixed by the entry itself. In this table the rows in modes 9, 10 and 14 leave the
// anchor at 0. The list order is not the order in time: move 129 has delays 12, 18 and 32 first
// and then 0, 3, 5 and 8, and sorting the rows would break the comparison.
TEST_F(HitSparkEntries, SparkSandDustAndContactEntriesMakeTheirEmitters) {
    // Six of the entries below use this row, so it is written once and just the delay varies. It
    // has a count of 16 and 2 repeats at an interval of 3, so when heavy body starts it at delay 4
    // the bursts fall on delays 4 and 7.
    const auto dust = HitSparkEntryRow(0, BattleAnim_HeavyHitAnimatedRiseFade, 16, 64, 10, 0, 0, 17, 0, 2, 3);
    // The lambda changes a copy, so the shared row keeps its delay of 0 and the calls in the table
    // do not affect one another.
    const auto dustAt = [&](s16 delay) {
        EmitterRow row = dust;
        row.delay = delay;
        return row;
    };
    const auto gravity = BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade;
    const auto sparkle = BattleAnim_RunSparkleHit;
    const auto heavy = BattleAnim_RunHeavyHitSparksAndSmoke;
    const auto grounded = BattleAnim_RunGroundedCircularHitSpark;
    const auto fade = BattleAnim_CallbackSharedAnimatedVerticalFade;
    const std::vector<HitSparkEntryCase> cases = {
        {"pointy",
         BattleAnim_InitializePointyMoveHitSparks,
         {HitSparkEntryRow(0, BattleAnim_RunPointyMoveHitSpark, 1, 53, 17, 9, 0, 3)}},
        {"move 40/41",
         BattleAnim_InitializeMove040Move041Hit,
         {HitSparkEntryRow(0, BattleAnim_RunPointyMoveHitSpark, 1, 53, 17, 9, 0, 4)}},
        {"move 31/16",
         BattleAnim_InitializeMove031Move016Hit,
         {HitSparkEntryRow(0, BattleAnim_RunDefaultHitSpark, 7, 53, 17, 9, 0, 1, 12)}},
        {"move 8 use",
         BattleAnim_InitializeMove008Use,
         {HitSparkEntryRow(0, sparkle, 8, 67, 17, kHitSparkEntryAnchor, 0, 24, 2, 6, 8),
          HitSparkEntryRow(1, sparkle, 8, 67, 17, kHitSparkEntryAnchor, 0, 24, 2, 6, 8),
          HitSparkEntryRow(2, sparkle, 8, 67, 17, kHitSparkEntryAnchor, 0, 24, 2, 6, 8),
          HitSparkEntryRow(4, sparkle, 8, 67, 17, kHitSparkEntryAnchor, 0, 24, 2, 6, 8),
          HitSparkEntryRow(0, gravity, 2, 74, 17, kHitSparkEntryAnchor, 0, 1, 0, 12, 6),
          HitSparkEntryRow(1, gravity, 2, 74, 17, kHitSparkEntryAnchor, 0, 1, 0, 10, 6)}},
        {"orphan desc 34",
         BattleAnim_OrphanDescriptor34Emitter,
         {HitSparkEntryRow(0, BattleAnim_CallbackOrphanDesc34ColorFadeDetach, 5, 53, 17, kHitSparkEntryAnchor)}},
        {"move 66 use", BattleAnim_InitializeMove066Use, {dustAt(0), dustAt(40)}},
        {"move 23 hit",
         BattleAnim_InitializeMove023Hit,
         {HitSparkEntryRow(0, heavy, 1, 53, 17, 9), HitSparkEntryRow(0, grounded, 1, 55, 10), dustAt(4)}},
        {"grounded circular",
         BattleAnim_InitializeGroundedCircularHitSpark,
         {HitSparkEntryRow(0, heavy, 5, 53, 17, 100, 0, 9), HitSparkEntryRow(8, grounded, 1, 55, 10), dustAt(12)}},
        {"move 66 hit",
         BattleAnim_InitializeMove066Hit,
         {HitSparkEntryRow(0, heavy, 5, 53, 10, 0, 0, 10), HitSparkEntryRow(8, grounded, 1, 55, 10), dustAt(12)}},
        {"biting end", BattleAnim_InitializeBitingMoveEndEffect, {HitSparkEntryRow(0, heavy, 7, 53, 10, 0, 0, 11)}},
        {"move 129 hit",
         BattleAnim_InitializeMove129Hit,
         {HitSparkEntryRow(12, sparkle, 8, 67, 9, 0, 0, 23, 1), HitSparkEntryRow(18, sparkle, 10, 67, 9, 0, 0, 23, 1),
          HitSparkEntryRow(32, sparkle, 5, 67, 9, 0, 0, 23, 1),
          HitSparkEntryRow(0, BattleAnim_RunMove129HitEffect2, 2, 0, 9),
          HitSparkEntryRow(3, BattleAnim_RunMove129HitEffect2, 2, 0, 9),
          HitSparkEntryRow(5, BattleAnim_RunMove129HitEffect2, 2, 0, 9),
          HitSparkEntryRow(8, BattleAnim_RunMove129HitEffect2, 2, 0, 9)}},
        {"rising fade 137", BattleAnim_StartEffect137Descriptor3FRisingFade, {dustAt(0)}},
        {"sand 136",
         BattleAnim_StartEffect136Sand,
         {HitSparkEntryRow(0, BattleAnim_RunSmallSand, 6, 74, 17, kHitSparkEntryAnchor, 0, 17, 0, 2, 3),
          HitSparkEntryRow(0, BattleAnim_RunLargeSand, 4, 74, 17, kHitSparkEntryAnchor, 0, 17, 0, 2, 4)}},
        {"move 7 use",
         BattleAnim_InitializeMove007Use,
         {HitSparkEntryRow(0, BattleAnim_Move007ParticleUpdate, 1, 70, 17, kHitSparkEntryAnchor, 0, 0, 0, 36, 1),
          HitSparkEntryRow(0, BattleAnim_RunMove007UseEffect1, 1, 65, 16, kHitSparkEntryAnchor)}},
        {"move 13 hit",
         BattleAnim_InitializeMove013Hit,
         {HitSparkEntryRow(0, BattleAnim_RunMove013HitEffect, 6, 42, 16, 100)}},
        {"move 80 hit sequence",
         BattleAnim_InitializeMove080HitSequence,
         {HitSparkEntryRow(16, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9, 0, 1),
          HitSparkEntryRow(32, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9, 0, 1),
          HitSparkEntryRow(48, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9, 0, 1),
          HitSparkEntryRow(64, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9, 0, 1)}},
        {"move 28 use",
         BattleAnim_InitializeMove028Use,
         {HitSparkEntryRow(0, BattleAnim_Move028ParticleUpdate, 8, 73, 17, kHitSparkEntryAnchor, 0, 0, 0, 3, 2),
          HitSparkEntryRow(0, BattleAnim_RunSmallSand, 6, 71, 17, kHitSparkEntryAnchor, 0, 49, 0, 2, 3),
          HitSparkEntryRow(0, BattleAnim_RunLargeSand, 4, 71, 17, kHitSparkEntryAnchor, 0, 49, 0, 2, 4)}},
        {"move 28 hit",
         BattleAnim_InitializeMove028Hit,
         {HitSparkEntryRow(0, BattleAnim_RunMove028HitEffect, 5, 73, 16, 100),
          HitSparkEntryRow(3, BattleAnim_RunMove028HitEffect, 5, 73, 16, 100),
          HitSparkEntryRow(0, BattleAnim_PowderCloudScaleMotion, 7, 71, 16, 100, 0, 1)}},
        {"heavy body", BattleAnim_InitializeHeavyBodyUse, {dustAt(4)}},
        {"move 89/90 hit sequence",
         BattleAnim_InitializeMove089Move090HitSequence,
         {HitSparkEntryRow(4, fade, 8, 74, 10, 0, 0, 51, 1), HitSparkEntryRow(5, fade, 8, 74, 10, 0, 0, 51, 1),
          HitSparkEntryRow(6, fade, 8, 74, 10, 0, 0, 51, 1), HitSparkEntryRow(7, fade, 8, 74, 10, 0, 0, 51, 1),
          HitSparkEntryRow(8, BattleAnim_RunDefaultHitSpark, 5, 81, 17, 9, 0, 23, 14),
          HitSparkEntryRow(16, BattleAnim_RunDefaultHitSpark, 5, 81, 17, 9, 0, 23, 14)}},
        {"move 111/159 use",
         BattleAnim_InitializeMove111Move159UseSequence,
         {HitSparkEntryRow(0, fade, 8, 62, 14, 0, 0, 51, 2), HitSparkEntryRow(0, fade, 2, 62, 14, 0, 0, 51, 2),
          HitSparkEntryRow(0, fade, 2, 62, 14, 0, 0, 51, 2), HitSparkEntryRow(0, fade, 2, 62, 14, 0, 0, 51, 2),
          HitSparkEntryRow(4, fade, 8, 62, 14, 0, 0, 51, 2), HitSparkEntryRow(8, fade, 8, 62, 14, 0, 0, 51, 2)}},
    };
    for (const HitSparkEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.entry), c.rows);
    }
    // Both entries must give the same emitters. The right-hand side was compared with literal rows
    // in the loop above, so this also ties the first entry to those numbers without a second copy
    // of them.
    EXPECT_EQ(Run(BattleAnim_SpawnVerticalFadesAndHitSparks), Run(BattleAnim_InitializeMove089Move090HitSequence));
}

// A tint takes a place in the emitter list like any other emitter, so each case fixes where it is
// requested as well as its values. The expected tint rows come from calling the same spawner with
// the arguments the entry is expected to pass. A change inside a spawner therefore moves both
// sides together, while a changed argument, order or delay in an entry makes its case fail.
TEST_F(HitSparkEntries, EntriesWithTintsRequestThemInTheirPlace) {
    const auto sparkle = BattleAnim_RunSparkleHit;
    const auto fade = BattleAnim_CallbackSharedAnimatedVerticalFade;
    const auto spiral = BattleAnim_Move076Move102BurstEmitter;
    // The charge rows are collected before the table is built because three cases splice them in:
    // 14 for moves 102 and 160, 23 for move 76 and 12 for move 105. In those cases the charge sits
    // between an opening tint and the closing rows.
    const std::vector<EmitterRow> qi14 = Run([] { BattleAnim_InitializeQiCharge(14); });
    const std::vector<EmitterRow> qi23 = Run([] { BattleAnim_InitializeQiCharge(23); });
    const std::vector<EmitterRow> qi12 = Run([] { BattleAnim_InitializeQiCharge(12); });
    // In move 148 use, the 33 passed to Tint shifts the last three tints, so they come after the
    // sparks at delay 12; in move 148 hit just the last two are shifted. Move 165/37 pairs two
    // fades that finish close together: 14 repeats every 4 frames from delay 6 reach 6 + 13 * 4 =
    // 58, and 7 repeats every 8 frames from delay 7 reach 7 + 6 * 8 = 55.
    const std::vector<HitSparkEntryCase> cases = {
        {"move 8 hit",
         BattleAnim_InitializeMove008Hit,
         {HitSparkEntryRow(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 3, 5),
          HitSparkEntryRow(2, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 8, 62, 16, 100),
          HitSparkEntryRow(3, BattleAnim_CallbackEnd67Desc3DAnimatedGravityFade, 8, 62, 16, 100),
          HitSparkEntryRow(4, sparkle, 8, 67, 9, 0, 0, 24), HitSparkEntryRow(8, sparkle, 4, 67, 9, 0, 0, 24),
          HitSparkEntryRow(12, sparkle, 4, 67, 9, 0, 0, 24),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 51, 224, 0, 32); })}},
        {"move 9 hit",
         BattleAnim_InitializeMove009Hit,
         {HitSparkEntryRow(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 3, 5),
          HitSparkEntryRow(4, BattleAnim_RunMove009HitEffect, 1, 65, 16, 100),
          HitSparkEntryRow(0, BattleAnim_CallbackStart18And73Desc11ScatterRise, 4, 18, 2, 0, 8, 0, 0, 5, 4),
          Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 0, 64, 8, 200); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 23, 225, 0, 64); })}},
        {"move 129 use", BattleAnim_InitializeMove129Use, {Tint([] {
             BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 32);
         })}},
        {"move 75 use", BattleAnim_InitializeMove075Use, {Tint([] {
             BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 38);
         })}},
        {"move 75 hit",
         BattleAnim_InitializeMove075Hit,
         {HitSparkEntryRow(0, BattleAnim_RunMove080Move075HitEffect, 8, 42, 16, 9),
          HitSparkEntryRow(16, BattleAnim_RunMove080Move075HitEffect, 10, 42, 16, 9),
          Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(70, 4, 8); })}},
        {"move 80 use", BattleAnim_InitializeMove080Use, {Tint([] {
             BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 21);
         })}},
        {"move 151 use",
         BattleAnim_InitializeMove151Use,
         {Tint([] { BattleAnim_SpawnInvisibility(0, 255, 48, 6); }),
          Tint([] { BattleAnim_SpawnInvisibility(36, 0, 0, 255); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 33, 0, 255, 8); }),
          HitSparkEntryRow(8, BattleAnim_Move151ParticleUpdateA, 1, 75, 10, 0, 0, 47),
          HitSparkEntryRow(6, BattleAnim_RunMove151UseEffect2, 3, 62, 9, 0, 0, 48, 0, 4, 8)}},
        {"move 148 use",
         BattleAnim_InitializeMove148Use,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64); }),
          Tint([] { BattleAnim_SpawnDesc25AlphaFadeInHoldFullAlpha(12, 5, 16, 8); }),
          HitSparkEntryRow(12, BattleAnim_RunDefaultHitSpark, 4, 53, 9, 0, 0, 24, 13),
          Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8); }, 33),
          Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 8); }, 33),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16); }, 33)}},
        {"move 148 hit",
         BattleAnim_InitializeMove148Hit,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64); }),
          Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8); }),
          Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 8); }, 33),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 16); }, 33)}},
        {"move 165/37 use",
         BattleAnim_InitializeMove165Move037Use,
         {Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 10, 0, 200, 4); }),
          HitSparkEntryRow(4, BattleAnim_HeavyHitAnimatedRiseFade, 16, 64, 10, 0, 0, 17, 0, 2, 3),
          HitSparkEntryRow(6, fade, 1, 62, 17, 7, 0, 51, 7, 14, 4),
          HitSparkEntryRow(7, fade, 1, 62, 17, 7, 0, 51, 7, 7, 8)}},
        {"move 164/144 use",
         BattleAnim_InitializeMove164Move144Use,
         {Tint([] { BattleAnim_SpawnOwnerTintRampDetach(4, 8, 0, 255, 64); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(9, 8, 255, 0, 64); }),
          HitSparkEntryRow(0, fade, 8, 62, 14, 0, 0, 51, 2), HitSparkEntryRow(1, fade, 8, 62, 14, 0, 0, 51, 2),
          HitSparkEntryRow(2, fade, 8, 62, 14, 0, 0, 51, 2), HitSparkEntryRow(4, fade, 8, 62, 14, 0, 0, 51, 2),
          HitSparkEntryRow(4, fade, 8, 62, 14, 0, 0, 51, 2), HitSparkEntryRow(8, fade, 8, 62, 14, 0, 0, 51, 2)}},
        {"move 102/160 use", BattleAnim_InitializeMove102Move160Use,
         Join({{Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6); })}, qi14, {Tint([] {
                   BattleAnim_SpawnGlobalTintColorFadeDetach(100, 32, 8);
               })}})},
        {"move 76 use", BattleAnim_InitializeMove076UseSequence,
         Join({{Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6); })},
               qi23,
               {HitSparkEntryRow(10, BattleAnim_RunMove076UseEffect, 1, 61, 5, 0, 26, 51),
                Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(100, 32, 8); })}})},
        {"move 74 use", BattleAnim_InitializeMove074Use, {Tint([] {
             BattleAnim_SpawnOwnerTintPulseDetach(10, 1, 8, 0, 255, 32);
         })}},
        {"move 105 use", BattleAnim_InitializeMove105Use,
         Join({{Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6); })},
               qi12,
               {Tint([] { BattleAnim_SpawnRainbowHueChange(4, 50, 32, 160); }),
                HitSparkEntryRow(4, sparkle, 8, 67, 9, 0, 0, 12, 9, 5, 8)}})},
        {"move 106 use",
         BattleAnim_InitializeMove106Use,
         {Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 32); }),
          HitSparkEntryRow(4, sparkle, 8, 67, 9, 0, 0, 23, 1, 2, 2)}},
    };
    for (const HitSparkEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.entry), c.rows);
    }
    // The cases above take the charge rows from the helper itself, so here they are tied to
    // literal numbers once. Each row has a count of 1 and an interval of 1, and the repeats add up
    // to 4 + 4 + 5 * 8 = 48, the total the charge test counts. The rows do not follow on evenly:
    // the one at 32 runs to 39, and the next starts at 48.
    EXPECT_EQ(qi14, (std::vector<EmitterRow>{HitSparkEntryRow(0, spiral, 1, 0, 2, 0, 0, 14, 0, 4, 1),
                                             HitSparkEntryRow(8, spiral, 1, 0, 2, 0, 0, 14, 0, 4, 1),
                                             HitSparkEntryRow(16, spiral, 1, 0, 2, 0, 0, 14, 0, 8, 1),
                                             HitSparkEntryRow(24, spiral, 1, 0, 2, 0, 0, 14, 0, 8, 1),
                                             HitSparkEntryRow(32, spiral, 1, 0, 2, 0, 0, 14, 0, 8, 1),
                                             HitSparkEntryRow(48, spiral, 1, 0, 2, 0, 0, 14, 0, 8, 1),
                                             HitSparkEntryRow(60, spiral, 1, 0, 2, 0, 0, 14, 0, 8, 1)}));
}

// The use and the hit of moves 10 and 163 each have a triple and a single form, and a user of
// species 123 gets the single one. The four expected lists are built first, then the species are
// changed one at a time between runs.
TEST_F(HitSparkEntries, ClawsAndSlashesShowTheMove15MarksForSpecies123) {
    const auto marks = BattleAnim_CallbackSharedDescriptor29ScaleAnimFade;
    const auto flash = BattleAnim_RunSlashingMoveFullScreenMove148;
    const auto grow = BattleAnim_Move163GrowFade;
    const auto overlay = BattleAnim_RunMove163MoveWhiteMove148Overlay;
    // The closing fade of the use and the opening fade of the hit have the same arguments in the
    // single and the triple form, so each is made once and shared by both lists.
    const EmitterRow fade18 = Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(35, 0, 16, 18); });
    const EmitterRow hitFade = Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 2, 16, 18, 255); });
    // The single and triple use lists differ in two places: the count of the marks, 1 or 3, and
    // the descriptor of the flash, 66 or 41. The timing is the same in both, with marks at delays
    // 0, 4 and 10 whose b2 goes 0, 1, 2, and the flash at 30.
    const std::vector<EmitterRow> single = {HitSparkEntryRow(0, marks, 1, 42, 16, kHitSparkEntryAnchor, 0, 11, 0),
                                            HitSparkEntryRow(4, marks, 1, 42, 16, kHitSparkEntryAnchor, 0, 11, 1),
                                            HitSparkEntryRow(10, marks, 1, 42, 16, kHitSparkEntryAnchor, 0, 11, 2),
                                            HitSparkEntryRow(30, flash, 1, 66, 24, 0, 0, 15), fade18};
    const std::vector<EmitterRow> triple = {HitSparkEntryRow(0, marks, 3, 42, 16, kHitSparkEntryAnchor, 0, 11, 0),
                                            HitSparkEntryRow(4, marks, 3, 42, 16, kHitSparkEntryAnchor, 0, 11, 1),
                                            HitSparkEntryRow(10, marks, 3, 42, 16, kHitSparkEntryAnchor, 0, 11, 2),
                                            HitSparkEntryRow(30, flash, 1, 41, 24, 0, 0, 15), fade18};
    const std::vector<EmitterRow> singleHit = {hitFade,
                                               HitSparkEntryRow(3, grow, 1, 43, 16, kHitSparkEntryAnchor, 0, 16, 2),
                                               HitSparkEntryRow(3, overlay, 1, 66, 24, 0, 0, 15)};
    // The triple hit is not made by a higher count, as the triple use is. It has three rows at the
    // same delay 3 with b2 0, 1 and 2, where the single hit keeps just the one with b2 2. The
    // overlay's descriptor changes from 66 to 41 here too.
    const std::vector<EmitterRow> tripleHit = {hitFade,
                                               HitSparkEntryRow(3, grow, 1, 43, 16, kHitSparkEntryAnchor, 0, 16, 0),
                                               HitSparkEntryRow(3, grow, 1, 43, 16, kHitSparkEntryAnchor, 0, 16, 1),
                                               HitSparkEntryRow(3, grow, 1, 43, 16, kHitSparkEntryAnchor, 0, 16, 2),
                                               HitSparkEntryRow(3, overlay, 1, 41, 24, 0, 0, 15)};

    // With the user at 100 and the owner at 25 neither is 123, which gives the triple lists as the
    // starting point for the changes that follow.
    mUser.displayObject.objectType = 100;
    EXPECT_EQ(Run(BattleAnim_InitializeMove010Move163Use), triple);
    EXPECT_EQ(Run(BattleAnim_InitializeMove010Move163Hit), tripleHit);
    // The target's species does not matter: the user's does.
    mOwner.displayObject.objectType = 123;
    EXPECT_EQ(Run(BattleAnim_InitializeMove010Move163Use), triple);
    mUser.displayObject.objectType = 123;
    EXPECT_EQ(Run(BattleAnim_InitializeMove010Move163Use), single);
    EXPECT_EQ(Run(BattleAnim_InitializeMove010Move163Hit), singleHit);
    // The user is still 123 at this point. The move 15 entries must give the same lists as the
    // single form of moves 10 and 163, so one pair of expected lists serves for both.
    EXPECT_EQ(Run(BattleAnim_InitializeMove015Effect), single);
    EXPECT_EQ(Run(BattleAnim_InitializeMove015Move152Hit), singleHit);
    // The timing of the marks and the flash matches the single list above. The differences are b1
    // 13 instead of 11 on the marks, b1 13 and b2 1 instead of 15 and 0 on the flash, and 39
    // instead of 18 as the last argument of the closing fade.
    EXPECT_EQ(Run(BattleAnim_InitializeMove022Use),
              (std::vector<EmitterRow>{HitSparkEntryRow(0, marks, 1, 42, 16, kHitSparkEntryAnchor, 0, 13, 0),
                                       HitSparkEntryRow(4, marks, 1, 42, 16, kHitSparkEntryAnchor, 0, 13, 1),
                                       HitSparkEntryRow(10, marks, 1, 42, 16, kHitSparkEntryAnchor, 0, 13, 2),
                                       HitSparkEntryRow(30, flash, 1, 66, 24, 0, 0, 13, 1),
                                       Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(35, 0, 16, 39); })}));
}

// The move id picks the tint: 77, 123 and 139 get 59, 78 and 147 get 23, and 79 gets 45, each
// placed before the cloud. The ids that expect the cloud alone include direct neighbours of the
// tinted ones, such as 76 and 80 around 77 to 79, 124 after 123 and 146 before 147. An entry that
// tested a range instead of the exact ids would fail on them.
TEST_F(HitSparkEntries, ThePowderHitTintsTheOwnerOnlyForItsSixMoves) {
    const EmitterRow cloud = HitSparkEntryRow(0, BattleAnim_PowderCloudScaleMotion, 7, 71, 16, 100, 0, 1);
    const EmitterRow tint59 = Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 100, 59, 0, 160, 4); });
    const EmitterRow tint23 = Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 100, 23, 0, 160, 4); });
    const EmitterRow tint45 = Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 100, 45, 0, 160, 4); });
    const std::vector<std::pair<s32, std::vector<EmitterRow>>> cases = {
        {77, {tint59, cloud}},  {123, {tint59, cloud}}, {139, {tint59, cloud}}, {78, {tint23, cloud}},
        {147, {tint23, cloud}}, {79, {tint45, cloud}},  {0, {cloud}},           {76, {cloud}},
        {80, {cloud}},          {124, {cloud}},         {146, {cloud}},         {165, {cloud}},
    };
    for (const auto& [move, rows] : cases) {
        SCOPED_TRACE("move " + std::to_string(move));
        EXPECT_EQ(Run(BattleAnim_InitializePowderMove147GasMoveHit, move), rows);
    }
}

TEST_F(HitSparkEntries, TheQiChargeEmits48ParticlesOver68Frames) {
    // The returned rows are not needed here. The run is made for what it leaves behind, the charge
    // emitters waiting in the effect slots for the loop to tick.
    Run([] { BattleAnim_InitializeQiCharge(23); });
    const auto spiral = BattleAnim_Move076Move102BurstEmitter;
    int emitted = 0;
    int firstFrame = -1;
    int lastFrame = -1;
    // The last particle is expected at index 66, so the loop goes on for 13 more ticks, 67 to 79.
    // A particle that came late would raise the count or move lastFrame, and the checks after the
    // loop would catch it.
    for (int frame = 0; frame < 80; frame++) {
        // Only the emitters run: the spirals stay as they were spawned and can be counted.
        BattleAnim_TickEffectSlots();
        const int now = EffectEntryWorld::CountParticles(spiral);
        if (now != emitted) {
            // The value -1 marks that nothing has come out yet, so firstFrame is set on the first
            // change of the count and then kept, while lastFrame moves on with each later change.
            firstFrame = firstFrame < 0 ? frame : firstFrame;
            lastFrame = frame;
        }
        emitted = now;
    }
    EXPECT_EQ(emitted, 48);
    // Delays 0 to 67 (the last emitter: 60, then 7 more a frame apart): 68 frames of delay. A delay of n fires on
    // the n-th tick and a delay of 0 on the first, so the ticks run from the first to the 67th.
    EXPECT_EQ(firstFrame, 0);
    EXPECT_EQ(lastFrame, 66);
    // Once their repeats are used up the emitters must be gone. One left over would mean that its
    // slot was not given back or that it still had particles to make.
    EXPECT_TRUE(EffectEntryWorld::Emitters().empty());
    // The pool is scanned from end to end so that the check does not depend on which places the
    // particles took, and free places are skipped. The argument 23 must arrive in byteParam1, and
    // mode 2 of the charge rows in anchorMode.
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        if (gParticleSystem.particlePool[i].allocated != 0) {
            EXPECT_EQ(gParticleSystem.particlePool[i].byteParam1, 23);
            EXPECT_EQ(gParticleSystem.particlePool[i].anchorMode, 2);
        }
    }
}

} // namespace
