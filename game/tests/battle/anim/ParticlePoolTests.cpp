/*
 * Exercises the battle's particle pool and the effect slots that feed it, from allocation through
 * update and drawing to clean-up. A slot ticks down and emits particles, the update pass runs
 * their behaviours and destroys the finished ones, and the draw passes reach those that are
 * running. The state is global: the fixture gives the main pool its memory first, then lets the
 * particle system take its pools from it, and detaches them afterwards. Lifecycle values drive
 * most checks: 0 is finished, 1 fresh and 2 running.
 */
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/participants.h"
#include "game/composition/game_modules.h"
#include "game/math/vector_math.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

// The particles each draw reached, in order.
std::vector<Particle*>& DrawnParticles() {
    // A descriptor holds a plain function pointer, so the draw callback cannot carry a fixture
    // with it and records into this shared list instead.
    static std::vector<Particle*> drawn;
    return drawn;
}

void RecordParticleDraw(Particle* p, CameraNode* /*camera*/) {
    DrawnParticles().push_back(p);
}

// The payload starts empty; SetUp stores RecordParticleDraw in it before a test can draw with it.
ParticleDescriptor sRecordingDescriptor = {PARTICLE_DESCRIPTOR_DRAW, 0, {nullptr}};

// Leaves the lifecycle as it was, so a newly allocated particle stays at 1 and is not drawn.
void StayFresh(Particle* /*p*/) {}

void KeepRunning(Particle* p) {
    p->lifecycle = 2;
}

// Lifecycle 0 makes the update pass that called this destroy the particle as well.
void FinishNow(Particle* p) {
    p->lifecycle = 0;
}

class ParticlePool : public ::testing::Test {
protected:
    void SetUp() override {
        sRecordingDescriptor.payload.draw = RecordParticleDraw;
        // The order matters: BattleAnim_InitParticleSystem takes its pools out of the main pool,
        // which must already own mArea.
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        BattleAnim_InitParticleSystem();
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gParticleSystem.battleAnimSpawnDelay = 0;
        DrawnParticles().clear();
    }
    void TearDown() override {
        // The pool pointers lead into mArea, which goes away with the fixture, so they are dropped
        // before another test could follow them.
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
        gParticleSystem.battleAnimSpawnDelay = 0;
        BattleFaults::Reset();
    }

    // Discards the pointers; tests reach the records by their index in particlePool. Starting from
    // an empty pool, this leaves no record free.
    static void TakeAll() {
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            Particle_Alloc();
        }
    }
    // A running particle that draws itself into DrawnParticles().
    static Particle* Running(ParticleCallback behaviour = KeepRunning) {
        Particle* p = Particle_Alloc();
        p->updateCallback = behaviour;
        p->descriptor = &sRecordingDescriptor;
        // Allocation leaves the lifecycle at 1, which the draw passes skip, so it is raised by
        // hand and no update is needed first.
        p->lifecycle = 2;
        return p;
    }

    std::vector<u8> mArea = std::vector<u8>(size_t{1} << 20);
};

TEST_F(ParticlePool, AFullPoolAnswersTheMarkerAndAFreedRecordIsTakenAgainWithTheCursorPastIt) {
    TakeAll();
    const s32 cursor = gParticleSystem.particlePoolIndex;
    // A failed search must leave the cursor where it was, so that the next allocation starts from
    // the same place.
    EXPECT_EQ(Particle_Alloc(), PARTICLE_ALLOC_FAILED);
    EXPECT_EQ(gParticleSystem.particlePoolIndex, cursor);
    EXPECT_EQ(Particle_CountActive(), PARTICLE_POOL_SIZE);

    Particle_Free(&gParticleSystem.particlePool[17]);
    EXPECT_EQ(Particle_Alloc(), &gParticleSystem.particlePool[17]);
    // The cursor ends one past the record just taken, 17 + 1, wherever the search began.
    EXPECT_EQ(gParticleSystem.particlePoolIndex, 18);
}

// The game's reset ends a session and takes the main pool back: nothing is handed out of the old session's pools until
// the next battle takes new ones, and that battle's rings start at their first record.
TEST_F(ParticlePool, TheGamesResetLeavesNoPoolOfTheOldSession) {
    Running();
    ASSERT_NE(BattleAnim_AllocEffectSlot(), BATTLE_ANIM_SLOT_ALLOC_FAILED);
    Game::Reset();
    // Both allocators must answer their own failure marker when there is no pool, and counting
    // must give 0.
    EXPECT_EQ(Particle_Alloc(), PARTICLE_ALLOC_FAILED);
    EXPECT_EQ(BattleAnim_AllocEffectSlot(), BATTLE_ANIM_SLOT_ALLOC_FAILED);
    EXPECT_EQ(Particle_CountActive(), 0);

    MainPool_Init(mArea.data(), mArea.data() + mArea.size());
    BattleAnim_InitParticleSystem();
    // The old session had already taken a record, so getting record 0 here shows that the cursor
    // started over too.
    EXPECT_EQ(Particle_Alloc(), &gParticleSystem.particlePool[0]);
}

TEST_F(ParticlePool, AllocationAfterTheLastRecordWrapsToTheFirst) {
    TakeAll();
    Particle_Free(&gParticleSystem.particlePool[0]);
    Particle_Free(&gParticleSystem.particlePool[299]);
    // Puts the search on the last record of 300. Taking it must bring the cursor to 0 and not to
    // 300, and the second allocation then finds record 0.
    gParticleSystem.particlePoolIndex = 299;
    EXPECT_EQ(Particle_Alloc(), &gParticleSystem.particlePool[299]);
    EXPECT_EQ(gParticleSystem.particlePoolIndex, 0);
    EXPECT_EQ(Particle_Alloc(), &gParticleSystem.particlePool[0]);
}

TEST_F(ParticlePool, ATakenRecordIsResetWhateverItsLastLifeLeft) {
    // The fields are filled with values that differ from the defaults, so that any left over from
    // this life would show in the next one.
    Particle* p = Particle_Alloc();
    p->scale = 3.0f;
    p->prim_a = 7;
    p->byteParam1 = 9;
    p->lifecycle = 5;
    p->updateCallback = KeepRunning;
    BattleAnim_DestroyParticle(p);
    // Without this the search would go on from the record after p and hand out a different one,
    // which would prove nothing about p.
    gParticleSystem.particlePoolIndex = 0;
    Particle* again = Particle_Alloc();
    ASSERT_EQ(again, p);
    EXPECT_EQ(again->scale, 1.0f);
    EXPECT_EQ(again->prim_a, 255);
    EXPECT_EQ(again->byteParam1, 0);
    EXPECT_EQ(again->lifecycle, 1);
    EXPECT_EQ(again->updateCallback, nullptr);
    EXPECT_EQ(again->descriptor, &gParticleDescriptors.defaultParticleDescriptor);
    // Compares the whole word, so a flag left from the last life would fail it too.
    EXPECT_EQ(again->flags, static_cast<u32>(PARTICLE_FLAG_DRAWABLE));
}

// One chain request against a pool with a known number of free records. Too few records shorten
// the chain, and only when there are none does the request fail: 3 free for a request of 5 gives
// 3.
struct ChainCase {
    int freeRecords;
    u8 count;
    int expectedLength; // 0: the failure marker
};

class ParticleChains : public ParticlePool, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ParticleChains, AChainIsAsLongAsThePoolAllowsAndLinkedBothWays) {
    const ChainCase c = GetParam();
    TakeAll();
    for (int i = 0; i < c.freeRecords; i++) {
        // The spacing of 7 scatters the free records, so the chain has to be linked across gaps.
        // The largest case frees 300 / 7 + 1 = 43 records, the last of them at 42 x 7 = 294, still
        // inside the pool.
        Particle_Free(&gParticleSystem.particlePool[i * 7]);
    }
    Particle* head = Particle_AllocChain(c.count);
    if (c.expectedLength == 0) {
        EXPECT_EQ(head, PARTICLE_ALLOC_FAILED);
        return;
    }
    ASSERT_NE(head, PARTICLE_ALLOC_FAILED);
    EXPECT_EQ(head->prev, nullptr);
    int length = 0;
    for (Particle* p = head; p != nullptr; p = p->next, length++) {
        if (p->next != nullptr) {
            // Following next alone would miss a wrong back link, which freeing a member relies on
            // to join its neighbours.
            EXPECT_EQ(p->next->prev, p);
        }
    }
    EXPECT_EQ(length, c.expectedLength);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticleChains,
                         ::testing::Values(ChainCase{3, 5, 3}, ChainCase{0, 5, 0}, ChainCase{10, 5, 5},
                                           ChainCase{1, 1, 1},
                                           // Kept from the effects: 0 in 8 bits asks for 256.
                                           ChainCase{300 / 7 + 1, 0, 300 / 7 + 1}));

TEST_F(ParticlePool, AChainOfZeroTakes256Particles) {
    // The pool is untouched here and has 300 records, so the length of 256 comes from the request
    // and not from the pool running out.
    Particle* head = Particle_AllocChain(0);
    int length = 0;
    for (Particle* p = head; p != nullptr; p = p->next) {
        length++;
    }
    EXPECT_EQ(length, 256);
}

TEST_F(ParticlePool, FreeingAChainMemberJoinsItsNeighbours) {
    Particle* head = Particle_AllocChain(3);
    Particle* middle = head->next;
    Particle* tail = middle->next;
    // The freed record must also lose its own links, or it would still point into the chain it
    // left.
    Particle_Free(middle);
    EXPECT_EQ(head->next, tail);
    EXPECT_EQ(tail->prev, head);
    EXPECT_EQ(middle->next, nullptr);
    EXPECT_EQ(middle->prev, nullptr);
    EXPECT_EQ(middle->allocated, 0);
}

struct TickCase {
    s32 delay;
    s32 interval;
    // 127 and -1 repeat without end and the slot is kept. 0 emits once, just as 1 does, and -2
    // never emits yet keeps its slot.
    s8 repeatCount;
    s32 spawnDelay;
    std::vector<int> emittingTicks; // within the first `ticks`
    bool freeAfter;
    // Long enough for most cases; the ones around 127 need more ticks to show whether the count
    // runs out.
    int ticks = 20;
};

std::vector<int> EveryTickUpTo(int last) {
    std::vector<int> ticks(last);
    std::iota(ticks.begin(), ticks.end(), 1);
    return ticks;
}

// Runs one slot per case. The first emission falls on the delay plus the spawn delay, at tick 1 at
// the earliest, and later ones follow at the interval. With delay 3, interval 4 and count 2 that
// is tick 3, then 3 + 4 = 7, after which the slot is freed.
class SlotTicks : public ParticlePool, public ::testing::WithParamInterface<TickCase> {};

TEST_P(SlotTicks, ASlotEmitsOnTheTicksItsDelayIntervalAndRepeatCountGive) {
    const TickCase c = GetParam();
    gParticleSystem.battleAnimSpawnDelay = c.spawnDelay;
    BattleAnimEffectSlot* slot = BattleAnim_CreateEffectSlot(c.delay, c.interval, c.repeatCount, StayFresh,
                                                             &sRecordingDescriptor, nullptr, 0, 1, 28, 0, 0, 0);
    ASSERT_NE(slot, BATTLE_ANIM_SLOT_ALLOC_FAILED);
    std::vector<int> emitted;
    for (int tick = 1; tick <= c.ticks; tick++) {
        const s32 before = Particle_CountActive();
        BattleAnim_TickEffectSlots();
        // No update pass runs in this test, so particles are never destroyed and a changed count
        // means an emission. Even 150 single particles fit in the pool, so it cannot fill and hide
        // one.
        if (Particle_CountActive() != before) {
            emitted.push_back(tick);
        }
    }
    EXPECT_EQ(emitted, c.emittingTicks);
    // The slot's record stays in its pool after being freed, so inUse can still be read through
    // the old pointer.
    EXPECT_EQ(slot->inUse == 0, c.freeAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotTicks,
                         ::testing::Values(TickCase{3, 4, 2, 0, {3, 7}, true},
                                           TickCase{3, 4, 127, 0, {3, 7, 11, 15, 19}, false},
                                           TickCase{3, 4, -1, 0, {3, 7, 11, 15, 19}, false},
                                           TickCase{2, 0, 1, 10, {12}, true}, TickCase{0, 0, 1, 0, {1}, true},
                                           TickCase{0, 0, 0, 0, {1}, true}, TickCase{1, 1, 3, 0, {1, 2, 3}, true},
                                           TickCase{2, 0, -2, 0, {}, false},
                                           // 127 never runs out; 126 is a count like any other.
                                           TickCase{1, 1, 127, 0, EveryTickUpTo(150), false, 150},
                                           TickCase{1, 1, 126, 0, EveryTickUpTo(126), true, 150}));

TEST_F(ParticlePool, ASlotCopiesItsFieldsToEveryParticleWithCountedIndices) {
    // The slot takes its effect list from this global when it is created, and the particles get it
    // from the slot.
    gBattleAnimQueue.battleAnimCurrentEffectList = 4;
    BattleAnim_CreateEffectSlot(1, 0, 1, KeepRunning, &sRecordingDescriptor, nullptr, 6, 3, 28, 11, 22, 33);
    BattleAnim_TickEffectSlots();
    // The 3 passed as param1 is also how many particles one emission makes, numbered from 0 by
    // spawnIndex.
    ASSERT_EQ(Particle_CountActive(), 3);
    for (s16 i = 0; i < 3; i++) {
        const Particle& p = gParticleSystem.particlePool[i];
        EXPECT_EQ(p.spawnIndex, i);
        EXPECT_EQ(p.updateCallback, KeepRunning);
        EXPECT_EQ(p.param0, 6);
        EXPECT_EQ(p.param1, 3);
        EXPECT_EQ(p.byteParam0, 11);
        EXPECT_EQ(p.byteParam1, 22);
        EXPECT_EQ(p.byteParam2, 33);
        EXPECT_EQ(p.effectList, 4);
        // Still 1 although KeepRunning would set 2: ticking the slots emits particles but does not
        // run their behaviour.
        EXPECT_EQ(p.lifecycle, 1);
    }
}

TEST_F(ParticlePool, AFinishedParticleIsDestroyedInItsOwnPassAndNeverDrawn) {
    Particle* finishing = Running(FinishNow);
    Particle* fresh = Running(StayFresh);
    // Running raises the lifecycle to 2, so it is put back to 1 to have a live particle that has
    // not started yet.
    fresh->lifecycle = 1;
    Particle* running = Running();
    BattleAnim_UpdateParticlePool();
    EXPECT_EQ(finishing->allocated, 0);
    BattleAnim_DrawWorldParticleChains(nullptr);
    // The fresh particle survives the update but is not drawn, which leaves the one at lifecycle
    // 2.
    EXPECT_EQ(DrawnParticles(), std::vector<Particle*>{running});
}

TEST_F(ParticlePool, ARecordTakenDuringThePassFurtherOnIsUpdatedInTheSamePass) {
    // Static because a lambda can become a plain callback only without captures. It is cleared on
    // the next line so that a repeated run spawns again.
    static Particle* sSpawned;
    sSpawned = nullptr;
    Particle* spawner = Running([](Particle* /*p*/) {
        if (sSpawned == nullptr) {
            sSpawned = Particle_Alloc();
            sSpawned->updateCallback = FinishNow;
        }
    });
    BattleAnim_UpdateParticlePool();
    ASSERT_NE(sSpawned, nullptr);
    // The cursor stands past the spawner, so the new record lies further on in the array and the
    // pass still has it ahead.
    EXPECT_GT(sSpawned, spawner);
    EXPECT_EQ(sSpawned->allocated, 0) << "its behaviour ran and finished it";
}

TEST_F(ParticlePool, TheWorldPassDrawsChainsHeadFirstSkippingUndrawableMembersAndScreenParticles) {
    Particle* head = Particle_AllocChain(3);
    for (Particle* p = head; p != nullptr; p = p->next) {
        p->descriptor = &sRecordingDescriptor;
        p->lifecycle = 2;
    }
    // The middle member is hidden to show that the pass skips it and goes on along the chain to
    // the third.
    head->next->flags &= ~static_cast<u32>(PARTICLE_FLAG_DRAWABLE);
    Particle* screen = Running();
    // The flag moves this particle from the world pass to the screen pass, and each pass is
    // checked for leaving out the other's particles.
    screen->flags |= PARTICLE_FLAG_SCREEN;

    BattleAnim_DrawWorldParticleChains(nullptr);
    EXPECT_EQ(DrawnParticles(), (std::vector<Particle*>{head, head->next->next}));
    DrawnParticles().clear();
    BattleAnim_DrawScreenParticles(nullptr);
    EXPECT_EQ(DrawnParticles(), std::vector<Particle*>{screen});
}

TEST_F(ParticlePool, AParticleWithoutABehaviourIsLeftAloneInsteadOfCalled) {
    // A new record has no callback, so the pass must test for that before calling. The particle
    // stays allocated and fresh.
    Particle* p = Particle_Alloc();
    BattleAnim_UpdateParticlePool();
    EXPECT_EQ(p->allocated, 1);
    EXPECT_EQ(p->lifecycle, 1);
}

TEST_F(ParticlePool, AParticleFollowingAnOwnerItWasNotGivenStaysWhereItIs) {
    Particle* p = Running();
    // Mode 2 reads the owner's body anchor every frame, but no owner has been set. The origin must
    // then stand, and the world position is taken from it.
    p->anchorMode = 2;
    p->origin = {5.0f, 6.0f, 7.0f};
    BattleAnim_UpdateParticlePool();
    EXPECT_EQ(p->worldPosition.x, 5.0f);
    EXPECT_EQ(p->worldPosition.z, 7.0f);
}

// The size a behaviour draws at: 1 without an owner or on the screen, the owner's base scale (a model 50 high at
// scale 1.5 gives 3), or what the particle before it left when it keeps that.
TEST_F(ParticlePool, ABehaviourSeesItsOwnersScaleUnlessItKeepsTheLastOrDrawsUnscaled) {
    struct Case {
        const char* name;
        bool owned;
        u32 flags;
        f32 seen;
    };
    const Case cases[] = {
        {"no owner", false, 0, 1.0f},
        {"owned", true, 0, 3.0f},
        {"on the screen", true, PARTICLE_FLAG_SCREEN, 1.0f},
        {"unit scale", true, PARTICLE_FLAG_UNIT_SCALE, 1.0f},
        {"keeps the last", true, PARTICLE_FLAG_KEEP_SCALE, 7.0f},
    };
    // Static for the same reason as other lambda callbacks here: it has to be reached without a
    // capture.
    static f32 sSeenScale;
    auto owner = std::make_unique<ActiveVorplin>();
    owner->displayObject.objectType = 25;
    owner->displayObject.scale = {1.5f, 1.5f, 1.5f};
    // The height of 50 at scale 1.5 makes 75, and the expected base scale of 3 is 75 / 25.
    sSpeciesModelDimensions[25] = {25.0f, 50.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Particle* p = Running([](Particle* q) {
            sSeenScale = gParticleSystem.particleRenderContext.y;
            // Finishing at once has the pass destroy the particle, so the next case does not run
            // beside this one.
            q->lifecycle = 0;
        });
        p->vorplin = c.owned ? owner.get() : nullptr;
        p->flags |= c.flags;
        // Stands for the scale the particle before left behind: 7 must come through with
        // PARTICLE_FLAG_KEEP_SCALE and be replaced in the other cases.
        gParticleSystem.particleRenderContext = Vec3f{7.0f, 7.0f, 7.0f};
        // A value no case expects, so a behaviour that was not called cannot pass on the result of
        // the case before.
        sSeenScale = 0.0f;
        BattleAnim_UpdateParticlePool();
        EXPECT_FLOAT_EQ(sSeenScale, c.seen);
    }
    sSpeciesModelDimensions[25] = {};
    gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
}

// Where each anchor mode puts a particle, and whether once (when its slot sets it up) or every frame. The owner's
// body anchor is at (10, y, 20), the model faces +x and is 1 across and 2 high, so the forward and backward offsets
// are 25 along x and the raised and lowered ones 50; anchor 7 is at (1, 2, 3); its ball aims 2.5 above (5, 6, 7).
TEST_F(ParticlePool, AnchorModesPlaceAParticleOnItsOwnerOnceOrEveryFrame) {
    // Names the call that places the particle. kNever matches neither pass of the inner loop, so
    // such a mode must leave the origin alone in both.
    enum When { kOnce, kEveryFrame, kNever };
    struct Case {
        u8 mode;
        f32 bodyY;
        When when;
        Vec3f at;
    };
    // Worked from a body anchor at height 80: raised gives 80 + 50 = 130 and lowered 80 - 50 = 30.
    // From height 40 lowering would give -10, and the result stops at 0. Forward is 10 + 25 = 35
    // and backward 10 - 25 = -15; the ball's 8.5 is 6 + 2.5.
    const Case cases[] = {
        {0, 80, kOnce, {10, 0, 20}},         {2, 80, kEveryFrame, {10, 80, 20}},
        {3, 80, kEveryFrame, {10, 0, 20}},   {4, 80, kEveryFrame, {35, 80, 20}},
        {5, 80, kEveryFrame, {-15, 80, 20}}, {6, 80, kEveryFrame, {10, 130, 20}},
        {7, 80, kEveryFrame, {10, 30, 20}},  {7, 40, kEveryFrame, {10, 0, 20}},
        {8, 80, kEveryFrame, {35, 0, 20}},   {9, 80, kOnce, {10, 80, 20}},
        {12, 80, kOnce, {-15, 80, 20}},      {14, 80, kOnce, {10, 30, 20}},
        {16, 80, kEveryFrame, {1, 2, 3}},    {17, 80, kOnce, {1, 2, 3}},
        {18, 80, kEveryFrame, {1, 2, 3}},    {28, 80, kNever, {}},
        {29, 80, kEveryFrame, {5, 8.5f, 7}}, {30, 80, kOnce, {5, 8.5f, 7}},
    };
    auto owner = std::make_unique<ActiveVorplin>();
    owner->displayObject.objectType = 25;
    owner->displayObject.scale = {1.0f, 1.0f, 1.0f};
    owner->displayObject.position = {10.0f, 0.0f, 20.0f};
    // A quarter of a 16-bit full turn, which makes the model face +x.
    owner->displayObject.rotation.y = 0x4000;
    owner->vorpBall.position = {5.0f, 6.0f, 7.0f};
    // The 7 is the anchor's own id, not its place in the array. The particle asks for it through
    // byteParam0, so the lookup has to search the entries.
    owner->displayObject.anchors[1] = {7, {1.0f, 2.0f, 3.0f}};
    owner->displayObject.anchorCount = 2;
    sSpeciesModelDimensions[25] = {25.0f, 50.0f, 0.0f, 0.0f};
    // Only the quarter turns are looked up; the tables are otherwise left as the other tests see them.
    const f32 savedSines[2] = {gSineTable[1024], gSineTable[3072]};
    gSineTable[1024] = 1.0f;
    gSineTable[3072] = -1.0f;
    for (const Case& c : cases) {
        owner->displayObject.anchors[0] = {BATTLE_ANIM_BODY_ANCHOR, {10.0f, c.bodyY, 20.0f}};
        for (const When pass : {kOnce, kEveryFrame}) {
            SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", body at " << c.bodyY
                                            << (pass == kOnce ? ", set up" : ", a frame"));
            // Built on the stack: both anchor functions work on the particle they are given, so no
            // pool record is needed.
            Particle p{};
            p.vorplin = owner.get();
            p.anchorMode = c.mode;
            p.byteParam0 = 7;
            // A position that no mode produces, so an origin left alone can be told from one that
            // was placed.
            p.origin = {-1.0f, -1.0f, -1.0f};
            if (pass == kOnce) {
                BattleAnim_InitializeParticleAnchor(&p);
            } else {
                BattleAnim_UpdateParticleAnchor(&p);
            }
            // A mode must act in its own pass and do nothing in the other; acting in both would
            // fail as surely as acting in neither.
            const Vec3f expected = c.when == pass ? c.at : Vec3f{-1.0f, -1.0f, -1.0f};
            EXPECT_NEAR(p.origin.x, expected.x, 1e-3f);
            EXPECT_NEAR(p.origin.y, expected.y, 1e-3f);
            EXPECT_NEAR(p.origin.z, expected.z, 1e-3f);
        }
    }
    sSpeciesModelDimensions[25] = {};
    gSineTable[1024] = savedSines[0];
    gSineTable[3072] = savedSines[1];
}

// Mode 1 drops the running effects' callbacks only while spawning is enabled; mode 2 always, and enables it.
struct CleanupCase {
    int mode;
    // The effect lists whose particles and slots are left, in the order they were created.
    std::vector<u8> survivingKinds;
    bool spawningDisabled;
    bool callbacksCleared;
};

class Cleanups : public ParticlePool, public ::testing::WithParamInterface<CleanupCase> {
protected:
    // The two sides belong to the test body and are gone by now, so the global pointers to them
    // are cleared. The base TearDown is called last because this override replaces it.
    void TearDown() override {
        gBattleParticipants.activeVorplin[0] = gBattleParticipants.activeVorplin[1] = nullptr;
        gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[3] = nullptr;
        gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[3] = nullptr;
        gParticleSystem.battleAnimSpawningDisabled = 0;
        ParticlePool::TearDown();
    }
};

TEST_P(Cleanups, EachModeKeepsTheKindsItShouldOfParticlesAndSlots) {
    const CleanupCase c = GetParam();
    auto sides = std::make_unique<ActiveVorplin[]>(2);
    gBattleParticipants.activeVorplin[0] = &sides[0];
    gBattleParticipants.activeVorplin[1] = &sides[1];
    // This alpha and the saved colour below differ from 255, so a reset by mode 2 can be seen.
    sides[0].displayObject.alpha = 40;
    gBattleAnimColors.savedPrimColorR = 10;
    gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[3] = [] { return 0; };
    gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[3] = [] {};
    gParticleSystem.battleAnimSpawningDisabled = c.spawningDisabled ? 1 : 0;
    const std::vector<u8> kinds = {0, 3, 4, 7, 9};
    for (u8 kind : kinds) {
        gBattleAnimQueue.battleAnimCurrentEffectList = kind;
        // The delay of 5 is never counted down here, so the slot is still waiting when the
        // clean-up runs.
        BattleAnim_CreateEffectSlot(5, 0, 1, KeepRunning, &sRecordingDescriptor, nullptr, 0, 1, 28, 0, 0, 0);
        Running()->effectList = kind;
    }
    BattleAnim_CleanupEffects(c.mode);

    std::vector<u8> particleKinds;
    std::vector<u8> slotKinds;
    // The records were taken in the order of kinds from an empty pool, so walking by index gives
    // the lists in that same order.
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        if (gParticleSystem.particlePool[i].allocated != 0) {
            particleKinds.push_back(gParticleSystem.particlePool[i].effectList);
        }
        if (gParticleSystem.battleAnimEffectSlots[i].inUse != 0) {
            slotKinds.push_back(gParticleSystem.battleAnimEffectSlots[i].effectList);
        }
    }
    EXPECT_EQ(particleKinds, c.survivingKinds);
    EXPECT_EQ(slotKinds, c.survivingKinds);
    const bool resets = c.mode == 2;
    EXPECT_EQ(sides[0].displayObject.alpha, resets ? 255 : 40);
    EXPECT_EQ(gBattleAnimColors.savedPrimColorR, resets ? 255 : 10);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectUpdateFuncs[3] == nullptr, c.callbacksCleared);
    EXPECT_EQ(gBattleAnimEffectCallbacks.battleAnimEffectDrawFuncs[3] == nullptr, c.callbacksCleared);
    // Mode 2 turns spawning back on; the others leave the switch as the case set it.
    EXPECT_EQ(BattleAnim_IsEffectSpawningEnabled(), resets || !c.spawningDisabled ? 1 : 0);
}

// Mode 1 keeps lists 4 and 7 whether or not spawning is disabled, and only the callbacks differ.
// Mode 2 keeps list 4 alone, and mode 0 removes nothing.
INSTANTIATE_TEST_SUITE_P(Modes, Cleanups,
                         ::testing::Values(CleanupCase{1, {4, 7}, false, true}, CleanupCase{1, {4, 7}, true, false},
                                           CleanupCase{2, {4}, true, true},
                                           CleanupCase{0, {0, 3, 4, 7, 9}, false, false}));

TEST_F(ParticlePool, StoppingAnOwnersStatusParticlesAdvancesOnlyThoseOfItsList) {
    // Used as an address to match on; the test never reads through it. The other owner is one byte
    // before, which is enough to be different.
    ActiveVorplin* owner = reinterpret_cast<ActiveVorplin*>(&mArea.back());
    Particle* mine = Running();
    mine->effectList = 4;
    mine->resourceListId = 3;
    mine->vorplin = owner;
    mine->flags |= PARTICLE_FLAG_STEP_STARTED;
    // Differs from the first particle in its resource list alone, as the third does in its owner
    // alone, so a stop that checked just one of the two would advance one of them.
    Particle* otherList = Running();
    otherList->effectList = 4;
    otherList->resourceListId = 2;
    otherList->vorplin = owner;
    Particle* otherOwner = Running();
    otherOwner->effectList = 4;
    otherOwner->resourceListId = 3;
    otherOwner->vorplin = reinterpret_cast<ActiveVorplin*>(&mArea[mArea.size() - 2]);
    BattleAnim_StopParticlesForOwnerCategory(3, owner);
    EXPECT_EQ(mine->lifecycle, 3);
    // The step flag must fall together with the move from 2 to 3, so the new step counts as not
    // yet begun.
    EXPECT_EQ(mine->flags & PARTICLE_FLAG_STEP_STARTED, 0u);
    EXPECT_EQ(otherList->lifecycle, 2);
    EXPECT_EQ(otherOwner->lifecycle, 2);
}

TEST_F(ParticlePool, AnEndingParticleGivesItsModelBackToThePoolItCameFrom) {
    // With all contexts free, each allocation below takes entry 0 of its own pool.
    BattleAnim_ResetDisplayContexts();
    Particle* own = Running(FinishNow);
    own->displayObject = BattleAnim_AllocParticleDisplayContext(own);
    Particle* lent = Running(FinishNow);
    // Both kinds of model hang on the same displayObject field, so destroying a particle has to
    // work out which pool to give it back to.
    lent->displayObject = BattleAnim_AllocOwnerDisplayContext(lent);
    // Makes sure the entries were in use at first; otherwise the zeros after the update would
    // prove nothing.
    ASSERT_EQ(gBattleAnimAssets.particleDisplayContextInUse[0], 1);
    ASSERT_EQ(gBattleAnimAssets.ownerDisplayContextInUse[0], 1);
    BattleAnim_UpdateParticlePool();
    EXPECT_EQ(gBattleAnimAssets.particleDisplayContextInUse[0], 0);
    EXPECT_EQ(gBattleAnimAssets.ownerDisplayContextInUse[0], 0);
}

using ParticlePoolDeathTest = ParticlePool;

TEST_F(ParticlePoolDeathTest, AMainPoolWithoutRoomEndsWithAClearMessage) {
    // Far too little for the particle pools, so taking them must end the program with a message.
    std::vector<u8> small(4096);
    MainPool_Init(small.data(), small.data() + small.size());
    // The statement runs in a child process, so neither the replaced logger nor the exit reaches
    // the other tests.
    EXPECT_DEATH(
        {
            // The log goes to standard error in the dying child, where the test reads it.
            spdlog::set_default_logger(
                std::make_shared<spdlog::logger>("pool", std::make_shared<spdlog::sinks::stderr_sink_st>()));
            BattleAnim_InitParticleSystem();
        },
        "no room for the battle's particles");
}

} // namespace
