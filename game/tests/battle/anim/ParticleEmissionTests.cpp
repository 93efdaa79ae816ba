/*
 * Checks what an effect slot or a source particle puts into the pool when it emits: how many
 * particles, with which index and parameters, and what happens when records run out. Most tests
 * build a slot with Slot(), hand it to BattleAnim_DispatchParticleEmission and then scan the pool
 * with Taken(), while the burst tests emit straight from a particle. The slot's anchor mode
 * decides the path: a batched series, a plain count, a particle placed on the screen, or a change
 * to global effect state with no particle at all. Pool and queue are globals, so the fixture sets
 * them up and clears them around each test.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The bodies are empty; their addresses mark the particles a test emitted and tell them from
// records taken by a bare Particle_Alloc.
void EmittedBehaviour(Particle* /*p*/) {}
void BurstBehaviour(Particle* /*p*/) {}

// The two differ only in the chained flag, so a case run with both covers separate spawns and
// spawns taken as a chain.
ParticleDescriptor sPlainDescriptor = {PARTICLE_DESCRIPTOR_DRAW, 0, {nullptr}};
ParticleDescriptor sChainedDescriptor = {PARTICLE_DESCRIPTOR_DRAW, 1, {nullptr}};

class ParticleEmission : public ::testing::Test {
protected:
    void SetUp() override {
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gParticleSystem.battleAnimSpawnDelay = 0;
        gBattleAnimQueue.battleAnimEffectState = 0;
        gBattleAnimQueue.battleAnimQueuedExtraPending = 0;
    }
    void TearDown() override {
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gBattleAnimQueue.battleAnimEffectState = 0;
        gBattleAnimQueue.battleAnimQueuedExtraPending = 0;
        BattleFaults::Reset();
    }

    // What param0 and param1 mean depends on the anchor mode. The batched mode reads them as total
    // and step; mode 0 reads param1 as the number of particles and copies param0 to each of them.
    static BattleAnimEffectSlot* Slot(u8 anchorMode, s16 param0, s16 param1, ParticleDescriptor* descriptor,
                                      ActiveVorplin* owner = nullptr, s8 repeatCount = 1, u8 byteParam0 = 0) {
        return BattleAnim_CreateEffectSlot(1, 1, repeatCount, EmittedBehaviour, descriptor, owner, param0, param1,
                                           anchorMode, byteParam0, 0, 0);
    }
    // Takes plain records until no more than this many are free, and takes none if fewer are free
    // already. The fillers do not carry the test behaviours, which is how the counts below leave
    // them out.
    static void LeaveFree(int records) {
        while (PARTICLE_POOL_SIZE - Particle_CountActive() > records) {
            Particle_Alloc();
        }
    }
    // Taken records in index order.
    static std::vector<Particle*> Taken() {
        // The result is a separate list of pointers, so a caller can destroy the particles while
        // walking it.
        std::vector<Particle*> taken;
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0) {
                taken.push_back(&gParticleSystem.particlePool[i]);
            }
        }
        return taken;
    }

    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

// slotParam0After is the slot's param0 once the emission is over: the step if that is 1 or more,
// otherwise the untouched total.
struct BatchCase {
    s16 total;
    s16 step;
    std::vector<s16> param0s;
    s16 slotParam0After;
};

class BatchedEmission : public ParticleEmission, public ::testing::WithParamInterface<BatchCase> {};

// A total of 30 in steps of 10 gives 30 / 10 = 3 particles with param0 10, 20 and 30. A total of
// 25 gives two, the remainder of 5 being dropped. A step of 0 or -3 emits nothing and leaves the
// slot as it was.
TEST_P(BatchedEmission, SpawnsAStaggeredSeriesUpToTheTotal) {
    const BatchCase c = GetParam();
    for (ParticleDescriptor* descriptor : {&sPlainDescriptor, &sChainedDescriptor}) {
        // Of the cases below this skips 5 in steps of 10, as 5 / 10 is 0. The std::max keeps the
        // division valid for a step of 0, because it is worked out before the step is tested.
        if (descriptor->chained != 0 && c.total / std::max<s16>(c.step, 1) == 0 && c.step >= 1) {
            continue; // a chain of 0 takes 256 particles, as the pool's own test pins
        }
        BattleAnimEffectSlot* slot = Slot(PARTICLE_ANCHOR_BATCHED, c.total, c.step, descriptor);
        BattleAnim_DispatchParticleEmission(slot);
        std::vector<s16> param0s;
        for (Particle* p : Taken()) {
            param0s.push_back(p->param0);
            // The value was pushed just above, so size() - 1 is this particle's place in the
            // series, counted from 0.
            EXPECT_EQ(p->spawnIndex, static_cast<s16>(param0s.size() - 1));
        }
        EXPECT_EQ(param0s, c.param0s);
        EXPECT_EQ(slot->param0, c.slotParam0After);
        // The pass for the next descriptor compares all taken records, so this one must leave none
        // behind.
        for (Particle* p : Taken()) {
            BattleAnim_DestroyParticle(p);
        }
    }
}

// A step of 0 came from effect data: the console would divide by it.
INSTANTIATE_TEST_SUITE_P(Cases, BatchedEmission,
                         ::testing::Values(BatchCase{30, 10, {10, 20, 30}, 10}, BatchCase{25, 10, {10, 20}, 10},
                                           BatchCase{5, 10, {}, 10}, BatchCase{30, 0, {}, 30},
                                           BatchCase{30, -3, {}, 30}));

TEST_F(ParticleEmission, ARepeatingBatchEmitsTheSeriesOnceAndThenOneParticleAtTheStep) {
    BattleAnimEffectSlot* slot = Slot(PARTICLE_ANCHOR_BATCHED, 30, 10, &sPlainDescriptor, nullptr, 3);
    // The first tick makes 30 / 10 = 3 particles and leaves the step, 10, in the slot's param0.
    BattleAnim_TickEffectSlots();
    EXPECT_EQ(Particle_CountActive(), 3);
    // The slot now works out 10 / 10 = 1 particle. The first three are still taken, which makes 4.
    BattleAnim_TickEffectSlots();
    EXPECT_EQ(Particle_CountActive(), 4);
    // The newest particle is the last one taken because the pool hands out its records in rising
    // order here.
    EXPECT_EQ(Taken().back()->param0, 10);
    EXPECT_EQ(slot->repeatCount, 1);
}

struct StandardCase {
    s16 count;
    int freeRecords;
    bool chained;
    std::vector<s16> indices;
};

class StandardEmission : public ParticleEmission, public ::testing::WithParamInterface<StandardCase> {};

// Asking for 5 with 3 records free gives indices 0, 1 and 2, chained or not: a shortage cuts the
// series short but does not cancel it. A count of 0 or -2 emits nothing.
TEST_P(StandardEmission, SpawnsWhatThePoolAllowsWithTheAttemptAsIndex) {
    const StandardCase c = GetParam();
    LeaveFree(c.freeRecords);
    BattleAnim_DispatchParticleEmission(Slot(0, 4, c.count, c.chained ? &sChainedDescriptor : &sPlainDescriptor));
    std::vector<s16> indices;
    for (Particle* p : Taken()) {
        // Skips the fillers from LeaveFree, which hold records too.
        if (p->updateCallback == EmittedBehaviour) {
            indices.push_back(p->spawnIndex);
            EXPECT_EQ(p->param0, 4);
        }
    }
    EXPECT_EQ(indices, c.indices);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandardEmission,
                         ::testing::Values(StandardCase{0, 300, false, {}}, StandardCase{-2, 300, false, {}},
                                           StandardCase{5, 3, false, {0, 1, 2}}, StandardCase{5, 3, true, {0, 1, 2}},
                                           StandardCase{2, 0, true, {}}, StandardCase{4, 300, true, {0, 1, 2, 3}}));

TEST_F(ParticleEmission, ScreenEmissionsPlaceTheirParticleOnTheScreenWithoutTheSlotsOwner) {
    auto owner = std::make_unique<ActiveVorplin>();
    // Far from both expected places, so a particle that took the owner's position would fail the
    // checks.
    owner->displayObject.position = Vec3f{500.0f, 60.0f, -300.0f};
    struct Case {
        u8 mode;
        Vec3f at;
    };
    // 160, 120 is the middle of a 320 by 240 screen.
    for (Case c :
         {Case{PARTICLE_ANCHOR_SCREEN_CENTRE, {160, 120, 0}}, Case{PARTICLE_ANCHOR_SCREEN_ORIGIN, {0, 0, 0}}}) {
        BattleAnim_DispatchParticleEmission(Slot(c.mode, 0, 1, &sPlainDescriptor, owner.get()));
        std::vector<Particle*> taken = Taken();
        ASSERT_EQ(taken.size(), 1u);
        Particle* p = taken[0];
        EXPECT_EQ(p->vorplin, nullptr);
        EXPECT_EQ(p->worldPosition.x, c.at.x);
        EXPECT_EQ(p->worldPosition.y, c.at.y);
        EXPECT_EQ(p->origin.x, 0.0f);
        EXPECT_EQ(p->flags & (PARTICLE_FLAG_SCREEN | PARTICLE_FLAG_UNIT_SCALE),
                  static_cast<u32>(PARTICLE_FLAG_SCREEN | PARTICLE_FLAG_UNIT_SCALE));
        EXPECT_EQ(p->updateCallback, EmittedBehaviour);
        EXPECT_EQ(p->anchorMode, c.mode);
        // Each mode expects exactly one taken record, so this one is given back first.
        BattleAnim_DestroyParticle(p);
    }
}

TEST_F(ParticleEmission, EffectStateAndListEmissionsActWithoutTouchingThePool) {
    LeaveFree(5);
    // The cursor is compared as well as the count, since a record taken and given back would leave
    // the count the same.
    const s32 cursor = gParticleSystem.particlePoolIndex;
    // In mode 0 a param1 of 3 would ask for three particles. In this mode byteParam0 matters
    // instead, and 77 becomes the effect state.
    BattleAnim_DispatchParticleEmission(Slot(PARTICLE_ANCHOR_EFFECT_STATE, 3, 3, &sPlainDescriptor, nullptr, 1, 77));
    EXPECT_EQ(BattleAnim_GetEffectState(), 77);
    // Here byteParam0 is the move id that is queued for list 9.
    BattleAnim_DispatchParticleEmission(Slot(PARTICLE_ANCHOR_EFFECT_LIST9, 3, 3, &sPlainDescriptor, nullptr, 1, 2));
    EXPECT_NE(gBattleAnimQueue.battleAnimQueuedExtraPending, 0);
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedExtraList, 9);
    EXPECT_EQ(gBattleAnimQueue.battleAnimQueuedExtraMoveId, 2);
    EXPECT_EQ(Particle_CountActive(), PARTICLE_POOL_SIZE - 5);
    EXPECT_EQ(gParticleSystem.particlePoolIndex, cursor);
}

TEST_F(ParticleEmission, BurstChildrenOfAStatusParticleCopyItsPlacementButLeaveItsList) {
    Particle* source = Particle_Alloc();
    source->effectList = BATTLE_ANIM_LIST_STATUS;
    source->resourceListId = 6;
    source->anchorMode = 16;
    source->byteParam0 = 9;
    source->byteParam1 = 3;
    source->byteParam2 = 4;
    source->stepMagnitude = 2.5f;
    source->origin = Vec3f{1, 2, 3};
    source->positionOffset = Vec3f{4, 5, 6};
    source->motionOffset = Vec3f{7, 8, 9};
    source->motionStep = Vec3f{-1, -2, -3};
    source->rotation = Vec3s{100, 200, 300};
    source->rotationStep = Vec3s{1, 2, 3};
    source->prim_r = 12;
    BattleAnim_EmitParticleBurst(source, BurstBehaviour, &sChainedDescriptor, 8);
    std::vector<Particle*> children = Taken();
    // The source took the first record of a fresh pool, so it heads the list and is dropped to
    // leave the children.
    children.erase(children.begin());
    ASSERT_EQ(children.size(), 8u);
    for (size_t i = 0; i < children.size(); i++) {
        const Particle& c = *children[i];
        // The source is in the status list but its children go to list 0, so the cleanup at the
        // end can take them and still keep the source.
        EXPECT_EQ(c.effectList, 0);
        EXPECT_EQ(c.anchorMode, PARTICLE_ANCHOR_NONE);
        EXPECT_EQ(c.byteParam0, 255);
        EXPECT_EQ(c.spawnIndex, static_cast<s16>(i));
        EXPECT_EQ(c.updateCallback, BurstBehaviour);
        EXPECT_EQ(c.descriptor, &sChainedDescriptor);
        EXPECT_EQ(c.resourceListId, 6);
        EXPECT_EQ(c.byteParam1, 3);
        EXPECT_EQ(c.stepMagnitude, 2.5f);
        EXPECT_EQ(c.motionOffset.z, 9.0f);
        EXPECT_EQ(c.rotationStep.z, 3);
        EXPECT_EQ(c.prim_r, 255) << "colours are not copied";
        EXPECT_EQ(c.prev, nullptr) << "burst children are not chained";
    }
    // Cleanups keep the status particle but not its children.
    BattleAnim_CleanupEffects(1);
    EXPECT_EQ(Taken(), std::vector<Particle*>{source});
}

TEST_F(ParticleEmission, ABurstStopsAtTheFirstFailureAndTheMetadataVariantKeepsLowBytes) {
    Particle* source = Particle_Alloc();
    // A list other than the status one is passed on to the children, unlike in the test above.
    source->effectList = 2;
    // The source already holds its record, so the burst of 8 finds exactly 3 to use.
    LeaveFree(3);
    // Both values are cut to one byte: 0x1FF becomes 0xFF and 0x102 becomes 0x02.
    BattleAnim_EmitParticleBurstWithMetadata(source, BurstBehaviour, &sPlainDescriptor, 8, 0x1FF, 0x102);
    int children = 0;
    for (Particle* p : Taken()) {
        if (p->updateCallback == BurstBehaviour) {
            children++;
            EXPECT_EQ(p->byteParam1, 0xFF);
            EXPECT_EQ(p->byteParam2, 0x02);
            EXPECT_EQ(p->effectList, 2);
        }
    }
    EXPECT_EQ(children, 3);
}

} // namespace
