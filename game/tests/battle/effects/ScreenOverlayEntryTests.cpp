/*
 * Runs move and start-effect entry functions in a fake effect world and compares the emitters they
 * request, row by row and in order, with tables written here. The fixture's Run gives an entry a
 * known anchor, move id, owner and user and returns its rows. Layer and particle rows are written
 * out with OverlayRow, while tint rows come from running the tint spawner itself, so for tints the
 * tests pin the call, its arguments and its place in the order rather than the row's fields. The
 * tests look at the requests alone and step no particles.
 */
#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/hit_spark_effects.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/screen_overlays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// The anchor the entries run with: different from the fixed anchors they also name.
constexpr s16 kOverlayEntryAnchor = 5;

// The argument order differs from EmitterRow's, which has interval and repeats right after the
// delay and p0 before the count. `anchor` fills the field that some behaviours read as b0: in
// OverlayRow(0, psych, 1, 0, 12, 4) the 4 is the background's row, not an anchor. Arguments left
// out mean a single emission with zero parameters.
EmitterRow OverlayRow(s16 delay, ParticleCallback behaviour, s16 count, int desc, u8 mode, u8 anchor = 0, s16 p0 = 0,
                      u8 b1 = 0, u8 b2 = 0, s8 repeats = 1, s16 interval = 0) {
    return {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2};
}

// GoogleTest builds a new fixture for each TEST_F, but the cases of one table share its world,
// owner and user.
class ScreenOverlayEntries : public ::testing::Test {
protected:
    ScreenOverlayEntries() { mOwner.displayObject.objectType = 25; }

    // Entries that choose by move need the id passed: with the default 0,
    // BattleAnim_CreateDrainingMoveOverlay makes no rows at all.
    std::vector<EmitterRow> Run(void (*entry)(), s32 moveId = 0) {
        return mWorld.RunEntry(entry, kOverlayEntryAnchor, moveId, &mOwner, &mUser);
    }
    // The one emitter a tint spawner makes, as made after `spawnDelay` more frames of spawn delay.
    EmitterRow Tint(void (*spawn)(), s16 spawnDelay = 0) {
        // The spawner runs as if it were an entry, so its row is made with the same anchor, owner
        // and user as the rows it is compared with. It has to be a plain function pointer, which
        // is why the tables pass lambdas without captures.
        std::vector<EmitterRow> rows = Run(spawn);
        EXPECT_EQ(rows.size(), 1u);
        // The size check above does not stop the test, so an empty result falls back to a default
        // row instead of reading rows[0] out of range.
        EmitterRow row = rows.empty() ? EmitterRow{} : rows[0];
        // Added to the spawner's own delay, not put in its place: with a spawnDelay of 64, a row
        // that already waits 8 comes out at 72.
        row.delay = static_cast<s16>(row.delay + spawnDelay);
        return row;
    }
    // Keeps the parts in the order given. The result is compared as a vector, so the right rows in
    // the wrong order would fail.
    static std::vector<EmitterRow> Join(std::vector<std::vector<EmitterRow>> parts) {
        std::vector<EmitterRow> all;
        for (auto& part : parts) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }
    static std::vector<EmitterRow> Shifted(std::vector<EmitterRow> rows, s16 by) {
        for (EmitterRow& r : rows) {
            r.delay = static_cast<s16>(r.delay + by);
        }
        return rows;
    }

    EffectEntryWorld mWorld;
    ActiveVorplin mOwner{};
    ActiveVorplin mUser{};
};

// `rows` is the complete expected list: an extra emitter fails the case just as a missing one
// does.
struct OverlayEntryCase {
    std::string name;
    void (*entry)();
    s32 move;
    std::vector<EmitterRow> rows;
};

TEST_F(ScreenOverlayEntries, PowderGasAndPsychicEntriesMakeTheirEmitters) {
    const auto psych = BattleAnim_RunPsychedelicOverlay;
    const auto cloud = BattleAnim_PowderCloudScaleMotion;
    // The gas entries differ only in the colour pair, passed as b1. The cloud is listed after the
    // layer although it starts 8 frames earlier, because rows stand in request order, not in time
    // order. Its anchor is the one the entry was run with.
    const auto gas = [&](u8 pair) {
        return std::vector<EmitterRow>{OverlayRow(8, BattleAnim_RunGasAttack, 1, 52, 24, 0, 0, pair),
                                       OverlayRow(0, cloud, 15, 71, 17, kOverlayEntryAnchor)};
    };
    // Nine emitters over 32 frames, b0 0, 1, 2 three times over.
    const auto dreams = [](ParticleCallback behaviour) {
        std::vector<EmitterRow> rows;
        for (int i = 0; i < 9; i++) {
            // The delays run 0, 4, 8 and so on up to 32; i = 5, for example, gives delay 20 and b0
            // 2.
            rows.push_back(OverlayRow(static_cast<s16>(4 * i), behaviour, 1, 0, 9, static_cast<u8>(i % 3), 0, 13));
        }
        return rows;
    };
    // The psychedelic rows are told apart by b0, which picks the background's row: 0 and 1 for
    // move 138, 4 for move 96, 2 and 3 for move 101. For the move 138 use, Join yields eleven
    // rows: the background, nine from dreams and one tint.
    const std::vector<OverlayEntryCase> cases = {
        {"powder screens",
         ParticleEffect_RegisterParticleNodes,
         0,
         {OverlayRow(8, BattleAnim_RunMove147PowderMoveOverlay, 1, 51, 24),
          OverlayRow(8, BattleAnim_RunMove147PowderMoveOverlay, 1, 50, 24),
          OverlayRow(0, cloud, 1, 71, 16, 100, 0, 0, 0, 20, 3)}},
        {"move 114/139/108 gas", BattleAnim_InitializeMove114Move139Move108Use, 0, gas(28)},
        {"move 123 gas", BattleAnim_InitializeMove123Use, 0, gas(30)},
        {"move 54 gas", BattleAnim_InitializeMove054Use, 0, gas(29)},
        {"move 138 use", BattleAnim_InitializeMove138Use, 0,
         Join({{OverlayRow(0, psych, 1, 0, 12, 0)}, dreams(BattleAnim_RunMove138UseEffect), {Tint([] {
                   BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 51);
               })}})},
        {"move 138 hit", BattleAnim_InitializeMove138Hit, 0,
         Join({{OverlayRow(0, psych, 1, 0, 12, 1)}, dreams(BattleAnim_CallbackInitModelAnimWait)})},
        {"move 96 use", BattleAnim_InitializeMove096Use, 0, {OverlayRow(0, psych, 1, 0, 12, 4)}},
        {"move 101 use",
         BattleAnim_InitializeMove101Use,
         0,
         {OverlayRow(0, psych, 1, 0, 12, 2), Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 0); }),
          Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 2, 16, 8); }, 64)}},
        {"move 101 hit",
         BattleAnim_InitializeMove101Hit,
         0,
         {Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 2, 16, 8); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(4, 8, 255, 0, 8); }), OverlayRow(0, psych, 1, 0, 12, 3),
          OverlayRow(4, BattleAnim_RunDefaultHitSpark, 3, 53, 9, 0, 0, 24, 13, 4, 4)}},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the trace names
    // the case that failed.
    for (const OverlayEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.entry, c.move), c.rows);
    }
}

TEST_F(ScreenOverlayEntries, FillScreenEntriesMakeTheirLayersAndTints) {
    const auto fill = BattleAnim_RunFillScreenOverlay;
    const auto fade = BattleAnim_CallbackSharedAnimatedVerticalFade;
    // Moves 94 and 93 share this hit and differ only in the layer's b0 and b1. The owner ramp is
    // requested twice, first with 0, 255 and later with 255, 0; the second has 33 frames added to
    // its own delay.
    const auto focusHit = [&](u8 b0, u8 b1) {
        return std::vector<EmitterRow>{Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 64, 0); }),
                                       OverlayRow(0, BattleAnim_RunMove093Move094HitEffect, 1, 0, 12, b0, 255, b1, 32),
                                       OverlayRow(4, BattleAnim_RunDefaultHitSpark, 3, 53, 9, 0, 0, 24, 13, 4, 4),
                                       Tint([] { BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 64); }),
                                       Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(0, 0, 16, 8); }),
                                       Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 0, 4); }, 33),
                                       Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(8, 4, 8); }, 33)};
    };
    // The second move 76 entry has to request these same rows after its own two, so they are
    // captured by running the sequence alone. This pins that the sequence follows whole and
    // unshifted, not what it contains.
    const std::vector<EmitterRow> move76 = Run(BattleAnim_InitializeMove076UseSequence);
    // Moves 127 and 57 use the same four descriptors, 74, 26, 15 and 11. The move 57 spray starts
    // at 65 instead of 4 and doubles the repeats at unchanged intervals: 16 becomes 32 and 5
    // becomes 10.
    const std::vector<OverlayEntryCase> cases = {
        {"move 94 use",
         BattleAnim_InitializeMove094Use,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 5, 0); }),
          OverlayRow(0, fill, 1, 0, 12, 8, 255, 24, 5),
          Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(50, 1, 8, 0, 255, 32); }),
          Tint([] { BattleAnim_SpawnWhiteHueChange(50, 1, 32, 8, 255); })}},
        {"move 93 use",
         BattleAnim_InitializeMove093Use,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 6, 0); }),
          OverlayRow(0, fill, 1, 0, 12, 7, 255, 23, 6), Tint([] { BattleAnim_SpawnWhiteHueChange(50, 1, 32, 8, 255); }),
          Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(50, 1, 8, 0, 255, 32); })}},
        {"move 94 hit", BattleAnim_InitializeMove094Hit, 0, focusHit(8, 24)},
        {"move 93 hit", BattleAnim_InitializeMove093Hit, 0, focusHit(7, 23)},
        {"move 116 use",
         BattleAnim_InitializeMove116Use,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6); }),
          OverlayRow(0, fill, 1, 0, 12, 10, 128, 26, 4),
          Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 10, 0, 200, 3); }),
          OverlayRow(60, fade, 1, 62, 17, 7, 0, 51, 7, 14, 4), OverlayRow(61, fade, 1, 62, 17, 7, 0, 51, 7, 7, 8)}},
        {"move 117/99 sequence",
         BattleAnim_InitializeMove117Move099UseSequence,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6); }),
          OverlayRow(0, fill, 1, 0, 12, 10, 128, 26, 32)}},
        {"move 76 use 2", BattleAnim_InitializeMove076Use2, 0,
         Join({{OverlayRow(0, fill, 1, 0, 9, 6, 190, 21, 2),
                Tint([] { BattleAnim_SpawnOwnerTintRampDetach(8, 8, 0, 255, 4); })},
               move76})},
        {"move 127 use",
         BattleAnim_InitializeMove127Use,
         0,
         {OverlayRow(0, fill, 1, 0, 12, 0, 255, 14, 8), OverlayRow(4, fade, 2, 74, 14, 0, 0, 51, 3, 16, 4),
          OverlayRow(4, fade, 2, 26, 14, 0, 0, 12, 3, 16, 4), OverlayRow(4, fade, 2, 15, 14, 0, 0, 12, 3, 16, 4),
          OverlayRow(4, fade, 2, 11, 14, 0, 0, 12, 4, 5, 8)}},
        {"move 57 spray",
         BattleAnim_InitializeMove057UseSpray,
         0,
         {OverlayRow(65, fade, 2, 74, 7, 0, 0, 51, 8, 32, 4), OverlayRow(65, fade, 2, 26, 7, 0, 0, 12, 8, 32, 4),
          OverlayRow(65, fade, 2, 15, 7, 0, 0, 12, 8, 32, 4), OverlayRow(65, fade, 2, 11, 7, 0, 0, 12, 4, 10, 8)}},
    };
    for (const OverlayEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.entry, c.move), c.rows);
    }
}

// The draining layer and its tint exist for moves 71, 72 and 141 only.
TEST_F(ScreenOverlayEntries, DrainingOverlayOnlyForTheDrainingMoves) {
    struct DrainCase {
        s32 move;
        void (*tint)();
        u8 layer;
    };
    const std::vector<DrainCase> draining = {
        {71, [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 55); }, 11},
        {72, [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 31); }, 12},
        {141, [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6); }, 13},
    };
    for (const DrainCase& c : draining) {
        SCOPED_TRACE(c.move);
        // Tint runs the spawner with move id 0 while the entry runs with c.move, so the match
        // holds only while the tint's row does not depend on the move.
        const EmitterRow tint = Tint(c.tint);
        EXPECT_EQ(Run(BattleAnim_CreateDrainingMoveOverlay, c.move),
                  (std::vector<EmitterRow>{
                      tint, OverlayRow(0, BattleAnim_RunFillScreenOverlay, 1, 0, 12, c.layer, 128, 26, 32)}));
    }
    // 70 and 73 lie just outside 71 to 72, and 140 and 142 on either side of 141, so a condition
    // that reaches one move too far is caught.
    for (s32 move : {0, 70, 73, 140, 142}) {
        SCOPED_TRACE(move);
        EXPECT_TRUE(Run(BattleAnim_CreateDrainingMoveOverlay, move).empty());
    }
}

TEST_F(ScreenOverlayEntries, Descriptor58SmokeAndScreenMoveEntries) {
    const auto scaleFade = BattleAnim_CallbackStart127And128Desc39ScaleFade;
    const auto rise = BattleAnim_CallbackStart132Desc39DelayedRiseFade;
    // The screen-move entry requests this first whatever the move: its four cases below begin with
    // it, and move 114 gets nothing else.
    const auto model = OverlayRow(0, BattleAnim_InitializeParticleModel, 1, 0, 11, 0, 30, 30);
    // Moves 113 and 115 differ only in the sparkle's b1, 23 against 0. Their tints are shifted by
    // 15 to go with the sparkles, which start at 15. Move 112 has no tints and a sparkle count of
    // 4 instead of 8.
    const std::vector<OverlayEntryCase> cases = {
        {"start 127",
         BattleAnim_StartEffect127Descriptor39ScaleFade,
         0,
         {OverlayRow(0, scaleFade, 3, 58, 2, 0, 8, 69)}},
        {"start 128",
         BattleAnim_StartEffect128Descriptor39ScaleFade,
         0,
         {OverlayRow(0, scaleFade, 3, 58, 2, 0, 8, 71)}},
        {"dual",
         ParticleEffect_CreateDual,
         0,
         {OverlayRow(0, rise, 3, 58, 2, 0, 8, 70), OverlayRow(16, rise, 3, 58, 2, 0, 8, 70)}},
        {"smoke", ParticleEffect_CreateSmoke, 0, {OverlayRow(0, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 0, 6)}},
        {"smoke high priority",
         ParticleEffect_CreateSmokeHighPriority,
         0,
         {OverlayRow(16, BattleAnim_RunDefaultHitSpark, 1, 53, 17, 9, 0, 0, 6)}},
        {"screen move 112",
         BattleAnim_InitializeScreenMove,
         112,
         {model, OverlayRow(15, BattleAnim_RunSparkleHit, 4, 68, 11, 0, 0, 24, 5, 8, 16)}},
        {"screen move 113",
         BattleAnim_InitializeScreenMove,
         113,
         {model, Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 30); }, 15),
          Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 0, 8, 0, 255, 48); }, 15),
          OverlayRow(15, BattleAnim_RunSparkleHit, 8, 68, 11, 0, 0, 23, 5, 8, 16),
          Tint([] { BattleAnim_SpawnWhiteHueChange(0, 1, 32, 8, 255); }, 15)}},
        {"screen move 115",
         BattleAnim_InitializeScreenMove,
         115,
         {model, Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 30); }, 15),
          Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 0, 8, 0, 255, 48); }, 15),
          OverlayRow(15, BattleAnim_RunSparkleHit, 8, 68, 11, 0, 0, 0, 5, 8, 16),
          Tint([] { BattleAnim_SpawnWhiteHueChange(0, 1, 32, 8, 255); }, 15)}},
        {"screen move other", BattleAnim_InitializeScreenMove, 114, {model}},
    };
    for (const OverlayEntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.entry, c.move), c.rows);
    }
}

} // namespace
