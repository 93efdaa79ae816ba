// Effect entries named by a move's effect lists play in a booted battle: the lists are run through the lifted
// tables on the battle's own loop and the entries' behaviours run in the battle's particle pool.

#include "fakes/EffectEntryBoot.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/effects/effect_entries.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::BootedPlay;

// Lives 20 frames, shown after its set-up.
void BootedGlow(Particle* p) {
    if (p->lifecycle == 1) {
        Particle_AdvanceLifecycle(p);
        return;
    }
    Particle_TickDelayAndAdvanceLifecycle(p, 20);
    if (p->lifecycle == 3) {
        Particle_MarkInactive(p);
    }
}

void BootedStartEntry() {
    BattleAnim_RequestRepeatEmitter(0, 2, 5, &BootedGlow, 0, 0, 2, 1, 0, 0, 0);
}

void BootedEndEntry() {
    BattleAnim_RequestEmitter(3, &BootedGlow, 0, 0, 4, 1, 0, 0, 0);
}

class EffectEntryBoot : public EffectEntryTesting::BootedEffectTest {};

TEST_F(EffectEntryBoot, AMovesListsRunTheirEntriesAndTheirParticlesLiveInTheBattle) {
    const BootedPlay play =
        PlayEntries({&BootedStartEntry, &BattleAnim_DefaultStartEffect_Init}, {&BootedEndEntry}, {&BootedGlow}, 60, 30);
    EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1, 2}));
    // Five emissions of two, two frames apart, all alive at once; then the end list's four.
    ASSERT_EQ(play.mostParticles.size(), 1u);
    EXPECT_EQ(play.mostParticles[0], 10);
    EXPECT_GE(play.frames, 60); // and on while the battle fades out
}

} // namespace
