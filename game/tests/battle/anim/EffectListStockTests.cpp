// The stock functions the per-id tables are filled with, reached by console address as the runner reaches them, and
// the end of a status effect's particles.

#include "fakes/EffectEntryWorld.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/camera/camera_paths.h"
#include "game/gfx/gfx_buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;
using EffectEntryTesting::EmitterRow;

void StockStill(Particle*) {}

// The screen tint both default entries make: at once, fading the stage tint to colour 8 by 32 a frame.
EmitterRow DefaultTintRow() {
    EmitterRow row;
    row.behaviour = &BattleAnim_CallbackGlobalTintColorFadeDetach;
    row.descriptor = PARTICLE_TINT_SCREEN_DESCRIPTOR + 1;
    row.count = 32;
    row.mode = PARTICLE_ANCHOR_SCREEN_CENTRE;
    row.b1 = 8;
    return row;
}

TEST(EffectListStock, TheDefaultStartTintAlsoSetsTheEffectStateAt128) {
    EffectEntryWorld w;
    EmitterRow marker;
    marker.delay = 128;
    marker.descriptor = -1; // a marker spawns no particle
    marker.mode = PARTICLE_ANCHOR_EFFECT_STATE;
    marker.b0 = 1;
    EXPECT_EQ(w.RunEntry(&BattleAnim_StartEffectDefaultTint), (std::vector<EmitterRow>{marker, DefaultTintRow()}));
}

TEST(EffectListStock, TheDefaultEndTintIsTheTintAlone) {
    EffectEntryWorld w;
    EXPECT_EQ(w.RunEntry(&BattleAnim_EndEffectDefaultTint), (std::vector<EmitterRow>{DefaultTintRow()}));
}

TEST(EffectListStock, FillersDoNothing) {
    EffectEntryWorld w;
    const Gfx* const listBefore = gGfxBuffer.displayListHead;
    for (void (*filler)() :
         {&BattleAnim_UnusedNopA, &BattleAnim_UnusedNopB, &BattleAnim_UnusedNopC, &ParticipantModels_UnusedNopC,
          &ParticipantModels_UnusedNopD, &Species150Intro_DrawOverlay}) {
        gBattleAnimQueue.battleAnimEffectState = 5;
        EXPECT_TRUE(w.RunEntry(filler).empty());
        EXPECT_EQ(Particle_CountActive(), 0);
        EXPECT_EQ(gBattleAnimQueue.battleAnimEffectState, 5);
        EXPECT_EQ(gGfxBuffer.displayListHead, listBefore);
    }
    gBattleAnimQueue.battleAnimEffectState = 0;
}

struct StatusParticle {
    u8 effectList;
    u8 statusList;
    int owner; // 0 the one stopped, 1 the other
    bool ends;
};

TEST(EffectListStock, StoppingAStatusEffectEndsOnlyWhatItsListSpawnedForThatOwner) {
    EffectEntryWorld w;
    EffectEntryWorld::ClearPools();
    ActiveVorplin owners[2]{};
    const StatusParticle rows[] = {
        {4, 3, 0, true},  // status list 3 of that owner
        {4, 2, 0, false}, // another status list
        {4, 3, 1, false}, // the other participant's
        {0, 3, 0, false}, // a move's list, though its number matches
        {4, 3, 0, true},  // every one of them
    };
    std::vector<Particle*> particles;
    for (const StatusParticle& row : rows) {
        Particle* p = EffectEntryWorld::Spawn(&StockStill);
        ASSERT_FALSE(BattleAnim_IsNoRecord(p));
        p->lifecycle = 2;
        p->effectList = row.effectList;
        p->resourceListId = row.statusList;
        p->vorplin = &owners[row.owner];
        particles.push_back(p);
    }
    BattleAnim_StopOwnerCategoryParticles(3, &owners[0]);
    for (size_t i = 0; i < particles.size(); i++) {
        EXPECT_EQ(particles[i]->lifecycle, rows[i].ends ? 3 : 2) << "particle " << i;
    }
    EffectEntryWorld::ClearPools();
}

} // namespace
