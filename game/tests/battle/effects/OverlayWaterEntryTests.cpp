/*
 * Runs three battle animation entries in a fake effect world and checks the emitter rows they
 * leave behind. Each test writes the expected rows by hand, runs the entry through the fixture and
 * compares the two vectors whole, so the order and number of rows count as much as their fields.
 * Where an entry builds on another one, the test runs that other entry as well and splices its
 * rows in, shifted if needed.
 */
#include "fakes/EffectEntryWorld.h"
#include "game/battle/effects/bubble_beam_effects.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/overlay_model_entries.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/screen_overlays.h"
#include "game/battle/effects/water_effects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace EffectEntryTesting;

// Reorders its arguments into the row's own field order. With repeats and interval left out, the
// row stands for a single emission.
EmitterRow OverlayWaterRow(s16 delay, ParticleCallback behaviour, s16 count, int desc, u8 mode, u8 anchor = 0,
                           s16 p0 = 0, u8 b1 = 0, u8 b2 = 0, s8 repeats = 1, s16 interval = 0) {
    return {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2};
}

class OverlayWaterEntries : public ::testing::Test {
protected:
    std::vector<EmitterRow> Run(void (*entry)()) { return mWorld.RunEntry(entry, 5, 0, &mOwner, &mOwner); }
    // Takes the rows by value, so the caller's vector keeps its own delays.
    static std::vector<EmitterRow> Shifted(std::vector<EmitterRow> rows, s16 by) {
        for (EmitterRow& r : rows) {
            r.delay = static_cast<s16>(r.delay + by);
        }
        return rows;
    }

    EffectEntryWorld mWorld;
    ActiveVorplin mOwner{};
};

TEST_F(OverlayWaterEntries, Move127HitPoursItsLayerThenTheBeamAndTheLightFades) {
    std::vector<EmitterRow> expected = {OverlayWaterRow(0, BattleAnim_RunFillScreenOverlay, 1, 0, 12, 0, 255, 15, 64)};
    const std::vector<EmitterRow> useB = Run(BattleAnim_InitializeMove127UseB);
    // An empty result would vanish from the expected list unnoticed, so the test stops here.
    ASSERT_FALSE(useB.empty());
    expected.insert(expected.end(), useB.begin(), useB.end());
    // The light starts at 16 and repeats 5 times, 4 frames apart.
    expected.push_back(
        OverlayWaterRow(16, BattleAnim_CallbackSharedAnimatedVerticalFade, 1, 11, 14, 0, 0, 12, 4, 5, 4));
    EXPECT_EQ(Run(BattleAnim_InitializeMove127Hit), expected);
}

TEST_F(OverlayWaterEntries, Move057HitThrowsFourWaterLayersAndItsSpray) {
    const auto water = BattleAnim_RunMove150OfWater;
    EXPECT_EQ(
        Run(BattleAnim_InitializeMove057Hit),
        (std::vector<EmitterRow>{OverlayWaterRow(0, water, 3, 74, 14, 0, 0, 51, 12, 4, 4),
                                 OverlayWaterRow(0, water, 3, 26, 14, 0, 0, 12, 12, 4, 4),
                                 OverlayWaterRow(0, water, 3, 15, 14, 0, 0, 12, 12, 4, 4),
                                 OverlayWaterRow(0, water, 3, 11, 14, 0, 0, 12, 4, 4, 4),
                                 OverlayWaterRow(0, BattleAnim_RunMove057HitSpark, 4, 69, 17, 7, 0, 51, 0, 12, 2)}));
}

// The spawn delay is set to 4, not raised: the beam's hit follows 4 frames after the model whatever came before.
TEST_F(OverlayWaterEntries, Move143HitSetsTheSpawnDelayBeforeTheBeamHit) {
    std::vector<EmitterRow> expected = {OverlayWaterRow(0, BattleAnim_CallbackInitModelAnimWait, 1, 0, 9, 0, 0, 19)};
    const std::vector<EmitterRow> end71 = Shifted(Run(BattleAnim_End71PaletteApproachExpandingScaleFades), 4);
    ASSERT_FALSE(end71.empty());
    expected.insert(expected.end(), end71.begin(), end71.end());
    EXPECT_EQ(Run(BattleAnim_InitializeMove143Hit), expected);
    // Run after another entry that raised the delay, the beam still starts at 4.
    EXPECT_EQ(Run([] {
                  BattleAnim_AddSpawnDelay(30);
                  BattleAnim_InitializeMove143Hit();
              })[1]
                  .delay,
              end71[0].delay);
}

} // namespace
