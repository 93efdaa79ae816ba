// What every per-move effect entry shares: the request shape with the running spawn delay, descriptor numbers, a
// full emitter pool, the stagger of a behaviour's second lifecycle and the empty entries.

#include "fakes/EffectEntryWorld.h"
#include "fakes/LogCapture.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/effects/effect_entries.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;
using EffectEntryTesting::EmitterRow;

void SkeletonStill(Particle*) {}

// Stays alive: counts emissions.
void SkeletonForever(Particle* p) {
    Particle_EnableRendering(p);
}

// A plain function pointer cannot hand a result back, so SkeletonEntry reports through this flag
// that it reached its last line. The static outlives each test, so a test that reads it has to
// clear it first.
bool& SkeletonEntryFinished() {
    static bool finished = false;
    return finished;
}

// Two requests, a spawn delay of 5, two more; the first is on the current anchor.
void SkeletonEntry() {
    BattleAnim_RequestEmitter(1, &SkeletonStill, 53, 0, 1, 16, BattleAnim_CurrentAnchorByte(), 0, 0);
    BattleAnim_RequestRepeatEmitter(0, 2, 60, &SkeletonStill, 79, 0, 1, 17, 9, 1, 0);
    // The running delay is added only to requests made after this call. The two above keep their
    // own 1 and 0, while the two below become 4 + 5 = 9 and 0 + 5 = 5.
    BattleAnim_AddSpawnDelay(5);
    BattleAnim_RequestEmitter(4, &SkeletonStill, 70, 7, 3, 17, 9, 23, 2);
    BattleAnim_RequestRepeatEmitter(0, 8, 5, &SkeletonStill, 62, 0, 2, 14, 0, 0, 0);
    SkeletonEntryFinished() = true;
}

TEST(EffectEntrySkeleton, RequestsCarryTheirShapeAndLaterOnesTheRunningSpawnDelay) {
    EffectEntryWorld w;
    // The anchor passed in is 0x0109, yet the first row expects 9 in b0, so only the low byte of
    // the anchor reaches a request.
    const std::vector<EmitterRow> rows = w.RunEntry(&SkeletonEntry, 0x0109);
    const ParticleCallback still = &SkeletonStill;
    // delay, interval, repeats, behaviour, desc, p0, count, mode, b0, b1, b2
    EXPECT_EQ(rows, (std::vector<EmitterRow>{
                        {1, 0, 1, still, 53, 0, 1, 16, 9, 0, 0},
                        {0, 2, 60, still, 79, 0, 1, 17, 9, 1, 0},
                        {9, 0, 1, still, 70, 7, 3, 17, 9, 23, 2},
                        {5, 8, 5, still, 62, 0, 2, 14, 0, 0, 0},
                    }));
    // The queue starts every list at spawn delay 0 again.
    EXPECT_EQ(w.RunEntry(&SkeletonEntry, 9)[0].delay, 1);
}

TEST(EffectEntrySkeleton, AFullEmitterPoolDropsRequestsAndTheEntryGoesOn) {
    EffectEntryWorld w;
    EffectEntryWorld::ClearPools();
    // Taking slots until the no-record answer comes back leaves no room for any of SkeletonEntry's
    // four requests.
    while (!BattleAnim_IsNoRecord(BattleAnim_AllocEffectSlot())) {
    }
    SkeletonEntryFinished() = false;
    // The entry is called directly here and not through RunEntry, so the spawn delay is zeroed by
    // hand. It is zeroed again at the end because SkeletonEntry leaves it at 5.
    gParticleSystem.battleAnimSpawnDelay = 0;
    SkeletonEntry();
    EXPECT_TRUE(SkeletonEntryFinished());
    EXPECT_EQ(EffectEntryWorld::Emitters().size(), static_cast<size_t>(BATTLE_ANIM_EFFECT_SLOT_COUNT));
    gParticleSystem.battleAnimSpawnDelay = 0;
}

// Number 0 is the default record and n from 1 to 85 is table index n - 1, so 85 is index 84.
// Numbers outside that range fall back to the default record. The check for an empty log has to
// come before 86 is asked for, since that call logs.
TEST(EffectEntrySkeleton, DescriptorNumbersNameTheDefaultRecordThenTheTable) {
    EffectEntryWorld w;
    Fakes::LogCapture log;
    EXPECT_EQ(BattleAnim_ParticleDescriptor(0), &gParticleDescriptors.defaultParticleDescriptor);
    EXPECT_EQ(BattleAnim_ParticleDescriptor(1), &gParticleDescriptors.battleAnimParticleDescriptors[0]);
    EXPECT_EQ(BattleAnim_ParticleDescriptor(85), &gParticleDescriptors.battleAnimParticleDescriptors[84]);
    EXPECT_FALSE(log.Contains("descriptor"));
    EXPECT_EQ(BattleAnim_ParticleDescriptor(86), &gParticleDescriptors.defaultParticleDescriptor);
    EXPECT_EQ(BattleAnim_ParticleDescriptor(-1), &gParticleDescriptors.defaultParticleDescriptor);
    EXPECT_TRUE(log.Contains("descriptor 86 is past the table"));
}

TEST(EffectEntrySkeleton, ARepeatCountOf127EmitsUntilTheEffectsAreCleanedUp) {
    EffectEntryWorld w;
    EffectEntryWorld::ClearPools();
    gParticleSystem.battleAnimSpawnDelay = 0;
    // One particle every 2 frames gives 40 / 2 = 20 after the loop. SkeletonForever never ends its
    // particles, so the live count equals the number of emissions, and the emitter must still hold
    // its slot afterwards.
    BattleAnim_RequestRepeatEmitter(1, 2, 127, &SkeletonForever, 0, 0, 1, 28, 0, 0, 0);
    for (int frame = 0; frame < 40; frame++) {
        EffectEntryWorld::Update();
    }
    EXPECT_EQ(EffectEntryWorld::CountParticles(&SkeletonForever), 20);
    EXPECT_EQ(EffectEntryWorld::Emitters().size(), 1u);
    BattleAnim_CleanupEffects(1);
    EXPECT_EQ(EffectEntryWorld::CountParticles(&SkeletonForever), 0);
    EXPECT_TRUE(EffectEntryWorld::Emitters().empty());
}

struct StaggerCase {
    s16 param0;
    int shownOnCall; // of lifecycle 2
};

// With param0 at 2, the first call returns 0 and leaves lifecycle at 2; the second shows the
// particle and moves it to 3. The last two arguments, 1 and 11, become the particle's new phase
// and param0.
TEST(EffectEntrySkeleton, TheStaggerShowsOnItsLastCountAndZeroCountsAsOne) {
    EffectEntryWorld w;
    for (const StaggerCase c : {StaggerCase{0, 1}, StaggerCase{1, 1}, StaggerCase{2, 2}, StaggerCase{6, 6}}) {
        Particle* p = EffectEntryWorld::Spawn(&SkeletonStill);
        p->lifecycle = 2;
        p->param0 = c.param0;
        Particle_DisableRendering(p);
        int call = 0;
        // The limit of 20 calls ends the loop with a failed expectation if the lifecycle never
        // advances, where it would otherwise hang.
        while (p->lifecycle == 2 && call < 20) {
            call++;
            const s32 shown = BattleAnim_StaggerThenShow(p, 1, 11);
            EXPECT_EQ(shown != 0, p->lifecycle == 3) << c.param0;
        }
        EXPECT_EQ(call, c.shownOnCall) << c.param0;
        EXPECT_TRUE(Particle_IsRenderingEnabled(p));
        EXPECT_EQ(p->phase, 1);
        EXPECT_EQ(p->param0, 11);
    }
}

TEST(EffectEntrySkeleton, EmptyEntriesRequestNothing) {
    EffectEntryWorld w;
    for (void (*entry)() :
         {&BattleAnim_DefaultStartEffect_Init, &BattleAnim_DefaultEndEffect_Init, &BattleAnim_StartEffect124Nop,
          &BattleAnim_EndEffect16_NoOpInit, &BattleAnim_ColorFadeUnusedNop}) {
        EXPECT_TRUE(w.RunEntry(entry).empty());
        // Counted apart from the emitter rows, because an entry could also create a particle
        // without requesting an emitter.
        EXPECT_EQ(Particle_CountActive(), 0);
    }
}

} // namespace
