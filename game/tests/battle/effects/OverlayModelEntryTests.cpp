/*
 * Runs the effect entries that show models, eyes and screen overlays in a fake world and compares
 * the emitters they make, in order, with expected rows. One table covers the entries that need no
 * special setup, with a move id in each case for the entry that depends on it. For an entry built
 * on top of another one, the inner entry is run first and its rows are joined with the extra ones.
 * The remaining tests look at a charge with flames, at an entry that depends on the owner's model,
 * and at contact entries that borrow parts from others.
 */
#include "fakes/EffectEntryWorld.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/electric_effects.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/hit_spark_effects.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/screen_overlays.h"
#include "game/battle/participants.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// Differs from the 0, 1, 2, 7 and 9 that rows below also name, so an anchor passed on from the run
// can be told from those.
constexpr s16 kOverlayModelAnchor = 5;

EmitterRow OverlayModelRow(s16 delay, ParticleCallback behaviour, s16 count, int desc, u8 mode, u8 anchor = 0,
                           s16 p0 = 0, u8 b1 = 0, u8 b2 = 0, s8 repeats = 1, s16 interval = 0) {
    // The order here is that of EmitterRow's fields, not of the parameters. For example (4,
    // sparkle, 4, 67, 9, 0, 0, 23, 1, 4, 2) means delay 4, count 4, descriptor 67, mode 9, anchor
    // 0, p0 0, b1 23, b2 1 and 4 repeats at an interval of 2, so it fires at delays 4, 6, 8 and
    // 10.
    return {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2};
}

class OverlayModelEntries : public ::testing::Test {
protected:
    OverlayModelEntries() { mOwner.displayObject.objectType = 25; }

    // The owner goes in by address, so the model a test assigns to mOwner is the one the next run
    // sees. Expected rows and tested entries go through this same call, which keeps the anchor
    // equal on both sides.
    std::vector<EmitterRow> Run(void (*entry)(), s32 moveId = 0) {
        return mWorld.RunEntry(entry, kOverlayModelAnchor, moveId, &mOwner, &mUser);
    }
    EmitterRow Tint(void (*spawn)(), s16 spawnDelay = 0) {
        std::vector<EmitterRow> rows = Run(spawn);
        // A wrong number of rows fails the test without ending it, so the line after next guards
        // the read of rows[0] against an empty result.
        EXPECT_EQ(rows.size(), 1u);
        EmitterRow row = rows.empty() ? EmitterRow{} : rows[0];
        row.delay = static_cast<s16>(row.delay + spawnDelay);
        return row;
    }
    // Lets an expected list be written as loose rows in braces followed by the complete output of
    // another entry. The order of the parts is part of what is checked.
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

struct OverlayModelCase {
    std::string name;
    void (*entry)();
    // Stays 0 except for the entry shared by moves 89 and 90. There the id decides the last
    // argument of the opening tint, 14 for move 89 and 0 for move 90, while the model row is the
    // same.
    s32 move;
    std::vector<EmitterRow> rows;
};

// The model rows have descriptor 0 and a count of 1, and it is mainly b1 that tells them apart:
// the drill use has 27 and the drill hit 28. Move 32 repeats those two rows with tints added, one
// before the use and one on either side of the hit.
TEST_F(OverlayModelEntries, ParticleModelEntriesPlaceTheirModels) {
    const auto wait = BattleAnim_CallbackInitModelAnimWait;
    const auto model = BattleAnim_InitializeParticleModel;
    const auto sparkle = BattleAnim_RunSparkleHit;
    // Both sequences are entries in their own right. Running them first lets the cases check that
    // the outer entries append the whole sequence after their own rows, without listing its
    // numbers again.
    const std::vector<EmitterRow> seq89 = Run(BattleAnim_InitializeMove089Move090HitSequence);
    const std::vector<EmitterRow> seq111 = Run(BattleAnim_InitializeMove111Move159UseSequence);
    // The model at delay 6 stands before the one at delay 0 because the list follows the order of
    // the emitters, not of time. Two entries in the table must both give this list.
    const std::vector<EmitterRow> hit89 =
        Join({{OverlayModelRow(6, model, 1, 0, 10, 0, 0, 4, 2), OverlayModelRow(0, wait, 1, 0, 10, 0, 0, 5)}, seq89});
    // Move 135 shows three models 8 frames apart on anchors 0, 1 and 2, and its sparkles start at
    // delay 95 with 12 repeats at an interval of 8, so the last burst falls at 95 + 11 * 8 = 183.
    // Moves 111 and 159 both bring in their model at delay 12 but differ in its mode (14 or 10)
    // and b1 (6 or 7), and in the first argument of the tint and the alpha preset.
    const std::vector<OverlayModelCase> cases = {
        {"move 6 hit",
         BattleAnim_InitializeMove006Hit,
         0,
         {OverlayModelRow(0, model, 1, 0, 10, 0, 0, 34), OverlayModelRow(4, sparkle, 4, 67, 9, 0, 0, 23, 1, 4, 2)}},
        {"move 121 use", BattleAnim_InitializeMove121Use, 0, {OverlayModelRow(0, wait, 1, 0, 10, 0, 0, 35)}},
        {"move 135 use",
         BattleAnim_InitializeMove135Use,
         0,
         {OverlayModelRow(0, wait, 1, 0, 10, 0, 0, 36), OverlayModelRow(8, wait, 1, 0, 10, 1, 0, 36),
          OverlayModelRow(16, wait, 1, 0, 10, 2, 0, 36),
          Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(95, 0, 8, 0, 255, 8); }),
          OverlayModelRow(95, sparkle, 8, 67, 9, 0, 0, 23, 6, 12, 8)}},
        {"move 14 use",
         BattleAnim_InitializeMove014Use,
         0,
         {OverlayModelRow(0, wait, 1, 0, 2, 0, 0, 40), OverlayModelRow(4, sparkle, 8, 67, 9, 0, 0, 34, 6, 12, 8)}},
        {"move 91 use", BattleAnim_InitializeMove091Use, 0, {OverlayModelRow(0, model, 1, 0, 10, 0, 0, 22)}},
        {"move 91 hit",
         BattleAnim_InitializeMove091Hit,
         0,
         {OverlayModelRow(0, model, 1, 0, 10, 0, 0, 29),
          OverlayModelRow(0, BattleAnim_RunDefaultHitSpark, 1, 53, 14, 9, 0, 0, 15, 3, 3),
          OverlayModelRow(4, BattleAnim_RunMove091HitDust, 8, 74, 27, 0, 0, 68, 10, 4, 1),
          OverlayModelRow(4, BattleAnim_RunMove091HitRocks, 12, 49, 27, 0, 0, 68, 11)}},
        {"move 134 use",
         BattleAnim_InitializeMove134Use,
         0,
         {OverlayModelRow(0, wait, 1, 0, 11), Tint([] { BattleAnim_SpawnCategory19MarkerSlot(40, 1); }),
          OverlayModelRow(4, sparkle, 4, 67, 11, 0, 0, 23, 10, 3, 4)}},
        {"move 125 use", BattleAnim_InitializeMove125Use, 0, {OverlayModelRow(0, wait, 1, 0, 4, 0, 0, 1), Tint([] {
                                                                  BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(
                                                                      29, 2, 32, 18);
                                                              })}},
        {"move 155 use",
         BattleAnim_InitializeMove155Use,
         0,
         {OverlayModelRow(0, wait, 1, 0, 11, kOverlayModelAnchor, 0, 2)}},
        {"move 137/43 use",
         BattleAnim_InitializeMove137Move043Use,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6); }),
          OverlayModelRow(0, BattleAnim_RunScaryEyes, 1, 0, 11, 0, 100, 3, 6)}},
        {"move 63 sequence",
         BattleAnim_InitializeMove063UseSequence,
         0,
         {OverlayModelRow(0, wait, 1, 0, 10, 0, 0, 38)}},
        {"move 89 use",
         BattleAnim_InitializeMove089Move090Use,
         89,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 14); }),
          OverlayModelRow(0, wait, 1, 0, 10, 0, 0, 38)}},
        {"move 90 use",
         BattleAnim_InitializeMove089Move090Use,
         90,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 0); }),
          OverlayModelRow(0, wait, 1, 0, 10, 0, 0, 38)}},
        {"move 89/90 hit", BattleAnim_InitializeMove089Move090Hit, 0, hit89},
        {"move 89 hit", BattleAnim_InitializeMove089Hit, 0, hit89},
        {"move 111 use", BattleAnim_InitializeMove111Use, 0,
         Join({{Tint([] { BattleAnim_SpawnOwnerTintRampDetach(4, 8, 0, 255, 64); }),
                Tint([] { BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(8); }),
                OverlayModelRow(12, model, 1, 0, 14, 0, 0, 6)},
               seq111})},
        {"move 159 use", BattleAnim_InitializeMove159Use, 0,
         Join({{Tint([] { BattleAnim_SpawnOwnerTintRampDetach(6, 8, 0, 255, 64); }),
                Tint([] { BattleAnim_SpawnOwnerModelAlphaFadeZeroStartPreset(10); }),
                OverlayModelRow(12, model, 1, 0, 10, 0, 0, 7)},
               seq111})},
        {"speed lines", BattleAnim_InitializeSpeedLines, 0, {OverlayModelRow(0, wait, 1, 0, 9, 0, 0, 8, 0, 6, 8)}},
        {"dash 112/130",
         BattleAnim_StartEffect112Move130Dash,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 14); }),
          OverlayModelRow(0, wait, 1, 0, 9, 0, 0, 8, 0, 6, 8)}},
        {"move 110 use", BattleAnim_InitializeMove110Use, 0, {OverlayModelRow(0, model, 1, 0, 14, 0, 0, 9)}},
        {"move 142 use", BattleAnim_InitializeMove142Use, 0, {OverlayModelRow(0, wait, 1, 0, 11, 0, 0, 11), Tint([] {
                                                                  BattleAnim_SpawnGlobalTintColorFadeDetach(42, 16, 21);
                                                              })}},
        {"move 142 hit",
         BattleAnim_InitializeMove142Hit,
         0,
         {Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 22, 255, 0, 8); }),
          OverlayModelRow(0, wait, 1, 0, 9, 0, 0, 12)}},
        {"move 87 hit sequence",
         BattleAnim_InitializeMove087HitSequence,
         0,
         {OverlayModelRow(0, wait, 1, 0, 14, 5, 0, 20)}},
        {"drill use",
         BattleAnim_InitializeDrillPropUse,
         0,
         {OverlayModelRow(0, wait, 1, 0, 17, kOverlayModelAnchor, 0, 27, 1)}},
        {"drill hit",
         BattleAnim_InitializeDrillPropHit,
         0,
         {OverlayModelRow(0, wait, 1, 0, 17, kOverlayModelAnchor, 0, 28, 1)}},
        {"move 32 use",
         BattleAnim_InitializeMove032Use,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 0); }),
          OverlayModelRow(0, wait, 1, 0, 17, kOverlayModelAnchor, 0, 27, 1)}},
        {"move 32 hit",
         BattleAnim_InitializeMove032Hit,
         0,
         {Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 10, 0, 255, 64); }),
          OverlayModelRow(0, wait, 1, 0, 17, kOverlayModelAnchor, 0, 28, 1),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(48, 10, 255, 0, 2); })}},
        {"move 152 use",
         BattleAnim_InitializeMove152Use,
         0,
         {OverlayModelRow(0, wait, 1, 0, 19, kOverlayModelAnchor, 0, 16),
          Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOutFullAlpha(34, 0, 16, 8); })}},
        {"move 143 use 2",
         BattleAnim_InitializeMove143Use2,
         0,
         {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6); }),
          Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 18, 0, 128, 16); }),
          Tint([] { BattleAnim_SpawnInvisibility(0, 255, 0, 16); }),
          OverlayModelRow(0, BattleAnim_RunScaryEyes, 1, 0, 9, kOverlayModelAnchor, 255, 18, 32),
          OverlayModelRow(0, BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 62, 9, 0, 0, 22, 5, 12, 1)}},
        {"move 49 use", BattleAnim_InitializeMove049Use, 0, {Tint([] {
             BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 32);
         })}},
    };
    for (const OverlayModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's own move id is passed here. With the default of 0, the cases for moves 89 and
        // 90 would run the same entry in the same way and could not both match.
        EXPECT_EQ(Run(c.entry, c.move), c.rows);
    }
}

TEST_F(OverlayModelEntries, Move143UseChargesAndLightsTheFlames) {
    const std::vector<EmitterRow> qi = Run([] { BattleAnim_InitializeQiCharge(14); });
    // The charge rows appear on both sides of the comparison below, so a helper that made nothing
    // would go unnoticed there. This check ends the test unless all seven rows are present.
    ASSERT_EQ(qi.size(), 7u);
    // The charge comes first in the list and the flames last. The flames start at delay 64, before
    // the last charge row is done, as that row starts at 60 and its 8 repeats run to 67.
    const std::vector<EmitterRow> expected =
        Join({qi,
              {Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 2, 14); }),
               Tint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 10, 0, 200, 4); }),
               Tint([] { BattleAnim_SpawnBeamBoomMove127HueChange(50, 10, 23, 2, 200); }),
               OverlayModelRow(64, BattleAnim_RunOscillatingFlameUnderneathVorplin, 32, 79, 7)}});
    EXPECT_EQ(Run(BattleAnim_InitializeMove143Use1), expected);
}

// The move 122 prop is left out when the current owner shows model 94.
TEST_F(OverlayModelEntries, Move122UseSkipsModel94) {
    // The two runs differ in the owner's model alone. Model 94 must leave no emitter at all, and
    // its neighbour 93 must give the prop, so a condition that reached below 94 would fail.
    mOwner.displayObject.objectType = 94;
    EXPECT_TRUE(Run(BattleAnim_InitializeMove122Use).empty());
    mOwner.displayObject.objectType = 93;
    EXPECT_EQ(Run(BattleAnim_InitializeMove122Use),
              (std::vector<EmitterRow>{
                  OverlayModelRow(0, BattleAnim_CallbackInitModelAnimWait, 1, 0, 16, kOverlayModelAnchor, 0, 10)}));
}

// The three contact entries that call into the overlays and models: each ends with what it calls.
TEST_F(OverlayModelEntries, ContactEntriesEndWithTheirModelAndLayerParts) {
    const std::vector<EmitterRow> move84Hit = Run(BattleAnim_InitializeMove084Move085Hit);
    // The range that starts at begin() + 1 below is valid just when there is a first row, so an
    // empty list has to end the test here.
    ASSERT_FALSE(move84Hit.empty());
    // The move 87 hit is the hit of moves 84 and 85 with its first row replaced by this fade. The
    // other rows follow unchanged, and the model row added last is the same one that the table
    // expects from the move 87 hit sequence.
    std::vector<EmitterRow> move87 = {Tint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 4, 8, 8, 200); })};
    move87.insert(move87.end(), move84Hit.begin() + 1, move84Hit.end());
    move87.push_back(OverlayModelRow(0, BattleAnim_CallbackInitModelAnimWait, 1, 0, 14, 5, 0, 20));
    EXPECT_EQ(Run(BattleAnim_InitializeMove087Hit), move87);

    const auto fade = BattleAnim_CallbackSharedAnimatedVerticalFade;
    // The entry's own four rows come first and the complete use sequence after them. Within the
    // four, the flames are listed after the fades although they start at delay 0 and the fades at
    // 6 and 7.
    EXPECT_EQ(Run(BattleAnim_InitializeMove117Move099Use),
              Join({{Tint([] { BattleAnim_SpawnOwnerTintPulseDetach(0, 1, 10, 0, 200, 16); }),
                     OverlayModelRow(6, fade, 1, 62, 17, 7, 0, 26, 0, 14, 4),
                     OverlayModelRow(7, fade, 1, 62, 17, 7, 0, 26, 0, 7, 8),
                     OverlayModelRow(0, BattleAnim_RunOscillatingFlameUnderneathVorplin, 32, 79, 7)},
                    Run(BattleAnim_InitializeMove117Move099UseSequence)}));

    // The rows of the speed lines are checked literally in the table test, so what counts here is
    // their place, after the tint and before the dust that starts at delay 8.
    EXPECT_EQ(Run(BattleAnim_InitializeMove038Move036Use),
              Join({{Tint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 32, 6); })},
                    Run(BattleAnim_InitializeSpeedLines),
                    {OverlayModelRow(8, BattleAnim_HeavyHitAnimatedRiseFade, 16, 64, 10, 0, 0, 17, 0, 2, 3)}}));
}

} // namespace
