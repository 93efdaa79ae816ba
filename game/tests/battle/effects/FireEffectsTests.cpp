/*
 * Steps fire and explosion particle behaviours by hand and checks their size, colour, alpha, angle
 * and lifetime frame by frame, then compares the emitter requests made by whole move entries with
 * expected tables. The behaviour tests spawn a particle, may overwrite fields of its record, and
 * then call Frame, whose first run performs the behaviour's set-up. The entry tests step no
 * particles: they run an entry and read back the emitters it queued. Both kinds work on global
 * state, namely the particle system, the animation queue and the running spawn delay, so pools are
 * cleared before a list is read and a changed delay is put back.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/battle_faults.h"
#include "game/battle/effects/burst_effects.h"
#include "game/battle/effects/fire_effects.h"

#include "fakes/EffectEntryWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace EffectEntryTesting;

// Behaviours stepped one particle at a time in the entry world (size scale 1, no anchor).
class FireFx : public ::testing::Test {
protected:
    // Spawning does not run the behaviour's set-up, which waits for the first Frame. Tests use
    // that gap to plant leftover values in the record. Depending on the behaviour, b1 picks a
    // colour variant, a colour pair or a palette entry, and b2 a size.
    static Particle* Spawn(ParticleCallback behaviour, s16 spawnIndex = 0, u8 b1 = 0, u8 b2 = 0) {
        SpawnSpec spec;
        spec.spawnIndex = spawnIndex;
        spec.b1 = b1;
        spec.b2 = b2;
        return EffectEntryWorld::Spawn(behaviour, spec);
    }
    // One frame of every live particle, in pool order, as the pool runs them.
    static void Frame() {
        // The effect slots tick once per frame, before any particle is stepped.
        BattleAnim_TickEffectSlots();
        for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
            // The flag is read as each slot is reached, so a particle freed earlier in the same
            // frame is skipped, and one placed in a later slot is stepped at once.
            if (gParticleSystem.particlePool[i].allocated != 0) {
                EffectEntryWorld::Step(&gParticleSystem.particlePool[i]);
            }
        }
    }
    static bool Alive(const Particle* p) { return p->allocated != 0; }
    // Frames until the particle is freed, at most `limit`.
    static int RunToEnd(const Particle* p, int limit = 400) {
        // A particle that is already free gives 0, and one that outlives the limit gives the limit
        // itself, so a caller that cares must check the number. The record is still read after it
        // is freed, which works because it is a slot of the pool.
        int frames = 0;
        while (Alive(p) && frames < limit) {
            Frame();
            frames++;
        }
        return frames;
    }
    // Uses the same order as Colours, so the two vectors compare directly: 0 to 2 are primary red,
    // green and blue, 3 to 5 the environment colour. Alpha is left out and checked on its own.
    static std::vector<u8> Pair(int n) {
        const auto prim = PairPrim(n);
        const auto env = PairEnv(n);
        return {prim[0], prim[1], prim[2], env[0], env[1], env[2]};
    }
    static std::vector<u8> Colours(const Particle* p) {
        return {p->prim_r, p->prim_g, p->prim_b, p->env_r, p->env_g, p->env_b};
    }

    // The static helpers act on the global pool rather than on this member, but it has to exist
    // while they run. GoogleTest builds a new fixture, and so a new world, for each test.
    EffectEntryWorld mWorld;
};

// One frame of a particle as the trace keeps it.
struct FireFlameFrame {
    s16 lifecycle;
    // Phase advances apart from lifecycle: in the flame test below it is already 2 on the fifth
    // frame, while lifecycle stays at 3 until the fourteenth.
    s16 phase;
    f32 scale;
    std::vector<u8> colours;
    u8 alpha;
    s16 pitch;
    bool shown;
};

TEST_F(FireFx, BreathFlameStagesScaleColoursAlphaAndPitch) {
    // Spawn index 1 rather than 0 makes the stagger visible: 2 x 1 = 2 frames hidden, which are
    // trace[0] and trace[1].
    Particle* p = Spawn(BattleAnim_RunFireBreathFlameFading, 1, 0);
    std::vector<FireFlameFrame> trace;
    for (int f = 0; f < 60 && Alive(p); f++) {
        // The frame is run before it is recorded, so trace[f] holds the state after f + 1 frames,
        // with set-up in trace[0].
        Frame();
        trace.push_back({p->lifecycle, p->phase, p->scale, Colours(p), p->prim_a, p->rotation.x,
                         Particle_IsRenderingEnabled(p) != 0});
    }
    // Guards the fixed indices below. The full life is 37 entries: alpha reaches 0 at trace[35]
    // and one more frame frees the particle.
    ASSERT_GE(trace.size(), 37u);
    // Set-up: scale 0.25, pair 23, stagger 2 x spawn index, hidden.
    EXPECT_FLOAT_EQ(trace[0].scale, 0.25f);
    EXPECT_EQ(trace[0].colours, Pair(23));
    EXPECT_FALSE(trace[0].shown);
    EXPECT_FALSE(trace[1].shown);
    // Shown with phase 1 on the frame the stagger runs out.
    EXPECT_TRUE(trace[2].shown);
    EXPECT_EQ(trace[2].lifecycle, 3);
    EXPECT_EQ(trace[2].phase, 1);
    // L3: 11 frames growing by 0.03, blue and environment green falling by 24.
    EXPECT_NEAR(trace[3].scale, 0.28f, 1e-5f);
    // A channel smaller than the step stops at 0 and does not wrap round as an unsigned byte
    // would.
    EXPECT_EQ(trace[3].colours[2], Pair(23)[2] > 24 ? Pair(23)[2] - 24 : 0);
    EXPECT_EQ(trace[12].lifecycle, 3);
    EXPECT_EQ(trace[13].lifecycle, 4);
    // trace[3] is the first growth step and trace[13] the eleventh, so the size here is 0.25 +
    // 0.33 = 0.58. Lifecycle already reads 4 on the frame that takes the last step.
    EXPECT_NEAR(trace[13].scale, 0.25f + 11 * 0.03f, 1e-4f);
    // L4: growing by 0.02 to 0.75; green and environment red by 16; alpha only after its 12 frames.
    EXPECT_NEAR(trace[14].scale, 0.25f + 11 * 0.03f + 0.02f, 1e-4f);
    EXPECT_EQ(trace[14].colours[1], Pair(23)[1] - 16);
    // The twelve frames are trace[14] to trace[25], and the twelfth already takes the first 24 off
    // alpha, leaving 231.
    EXPECT_EQ(trace[24].alpha, 255);
    EXPECT_EQ(trace[25].alpha, 255 - 24);
    // Alpha to 0 by 24, then the particle ends the next frame.
    size_t zero = 25;
    while (zero < trace.size() && trace[zero].alpha != 0) {
        zero++;
    }
    ASSERT_LT(zero, trace.size());
    // From 255, ten steps of 24 leave 15 and the eleventh is held at 0. The first step is at
    // trace[25], so the eleventh is at trace[35].
    EXPECT_EQ(zero, 25u + 10u);
    EXPECT_EQ(trace[zero].lifecycle, 5);
    // The last entry was recorded after the frame that freed the particle, hence one entry beyond
    // the index of the zero alpha plus one.
    EXPECT_EQ(trace.size(), zero + 2);
    EXPECT_FALSE(Alive(p));
    // Pitch: set-up at 3584 +- 1024; still in phase 1 (3 frames); in phase 2 it falls toward -1024 by at most 512
    // a frame and never rises; later it stays.
    EXPECT_GE(trace[0].pitch, 3584 - 1024);
    EXPECT_LT(trace[0].pitch, 3584 + 1024);
    EXPECT_EQ(trace[4].pitch, trace[0].pitch);
    EXPECT_EQ(trace[4].phase, 2);
    for (size_t i = 5; i < trace.size(); i++) {
        const int drop = trace[i - 1].pitch - trace[i].pitch;
        EXPECT_GE(drop, 0) << "frame " << i;
        EXPECT_LE(drop, 512) << "frame " << i;
        EXPECT_GE(trace[i].pitch, -1024) << "frame " << i;
    }
    EXPECT_EQ(trace[21].phase, 3);
    // The highest start is 4607, which is 5631 above the target, so eleven full steps of 512 are
    // enough. Starting at trace[5] that ends by trace[15], well before phase 3 begins at
    // trace[21].
    EXPECT_EQ(trace[20].pitch, -1024);
}

TEST_F(FireFx, BreathFlameOfTheMove82VariantFadesItsOwnChannels) {
    Particle* p = Spawn(BattleAnim_RunFireBreathFlameFading, 0, 1);
    Frame();
    EXPECT_EQ(Colours(p), Pair(24));
    Frame(); // shown at once: stagger 0
    // The third frame takes the first colour step, so each channel below has moved exactly once.
    Frame();
    const std::vector<u8> c = Pair(24);
    EXPECT_EQ(p->prim_r, c[0] > 24 ? c[0] - 24 : 0);
    // Environment green approaches 120 from either side by 12 and stops there: 150 would become
    // 138, 100 would become 112, and 115 would become 120.
    EXPECT_EQ(p->env_g, c[4] > 120 ? std::max(120, c[4] - 12) : std::min(120, c[4] + 12));
    EXPECT_EQ(p->prim_b, c[2]);
}

// A variant other than 0 and 1 keeps the fresh white and skips the colour fades, but still grows, fades and ends.
TEST_F(FireFx, FlamesOfAnUnknownVariantStayWhiteAndStillEnd) {
    const ParticleCallback flames[] = {BattleAnim_RunFireBreathFlameFading, BattleAnim_CallbackFireSmokeParticle,
                                       BattleAnim_CallbackEnd15And22And59Desc3DSpinFade,
                                       BattleAnim_RunMove053HitRotationWeak};
    for (ParticleCallback behaviour : flames) {
        SCOPED_TRACE(reinterpret_cast<void*>(behaviour));
        Particle* p = Spawn(behaviour, 0, 7);
        p->origin.y = 1000.0f;
        f32 largest = 0.0f;
        int frames = 0;
        while (Alive(p) && frames < 200) {
            // Checked before each frame, so the first pass sees the fresh record and the second
            // sees what set-up left. A set-up that wrote a colour pair for variant 7 would fail on
            // the second pass.
            EXPECT_EQ(Colours(p), (std::vector<u8>{255, 255, 255, 255, 255, 255}));
            Frame();
            largest = std::max(largest, p->scale);
            frames++;
        }
        EXPECT_FALSE(Alive(p));
        EXPECT_GT(largest, 0.5f);
    }
}

TEST_F(FireFx, FallingFlameGoesOutOnTheFrameItReachesTheFloor) {
    Particle* p = Spawn(BattleAnim_FlameRotatingFallColorCycle, 0, 0);
    p->origin.y = 30.0f;
    Frame();
    Frame(); // shown, phase 1
    ASSERT_TRUE(Particle_IsRenderingEnabled(p) != 0);
    int frames = 0;
    int drawnAtTheFloor = -1;
    while (Alive(p) && frames < 100) {
        // The height is tested before the next step, so this stores how many frames had run when
        // the flame was first drawn at or below 0. If that is 12, the loop steps once more and
        // must stop at 13.
        if (drawnAtTheFloor < 0 && p->worldPosition.y <= 0.0f) {
            drawnAtTheFloor = frames;
        }
        Frame();
        frames++;
    }
    // It ended before its colour stages ran out, on the frame after the first one that drew it at the floor.
    EXPECT_FALSE(Alive(p));
    EXPECT_GE(drawnAtTheFloor, 0);
    EXPECT_EQ(frames, drawnAtTheFloor + 1);
    // Ending this early shows that the floor ended the flame and not its colour stages.
    EXPECT_LT(frames, 40);
}

TEST_F(FireFx, ExplosionAndFadeColumnsByByteParameterOne) {
    struct Row {
        s32 index;
        u8 explosion;
        u8 fade;
    };
    // Indices 0 to 3 have their own colours. The last three rows show that 4, a negative index and
    // 255 fall back to the pair of index 0.
    const std::vector<Row> rows = {{0, 26, 46}, {1, 42, 45},  {2, 36, 45},  {3, 44, 43},
                                   {4, 26, 46}, {-1, 26, 46}, {255, 26, 46}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(BattleAnim_FireExplosionPair(row.index), row.explosion);
        EXPECT_EQ(BattleAnim_FireFadePair(row.index), row.fade);
        // With no behaviour attached, only the two colour functions called here change the
        // particle.
        Particle* p = Spawn(nullptr);
        BattleAnim_GetMove153ParticleColor(p, row.index);
        // The index is stored as a byte, so -1 is kept as 255.
        EXPECT_EQ(p->byteParam1, static_cast<u8>(row.index));
        EXPECT_EQ(Colours(p), Pair(row.explosion));
        // The fade colour is approached by 16 a channel until it is there.
        for (int i = 0; i < 20; i++) {
            BattleAnim_Move007Move052Move121ColorChange(p);
        }
        EXPECT_EQ(Colours(p), Pair(row.fade));
        Particle_Free(p);
    }
}

// The smoke of a burst cycles through the four explosion colours by spawn index.
TEST_F(FireFx, SmokeColoursCycleBySpawnIndex) {
    const u8 expected[] = {26, 42, 36, 44, 26, 42};
    for (s16 i = 0; i < 6; i++) {
        Particle* p = Spawn(BattleAnim_RunAfterImpactSmoke, i);
        // This also steps the smoke spawned in earlier passes. Only the newest particle is
        // checked, on its first frame, when it still shows its set-up colour.
        Frame();
        EXPECT_EQ(Colours(p), Pair(expected[i])) << i;
        // Set-up replaces byte parameter 1 with the spawn index modulo 4, so index 5 stores 1 and
        // gets pair 42.
        EXPECT_EQ(p->byteParam1, i % 4);
    }
}

// The secondary bomb keeps the emitter's byte parameter 1: an out-of-table value fades toward the "other" colour.
TEST_F(FireFx, SecondaryBombFadesTowardTheOtherColumnPastTheTable) {
    Particle* p = Spawn(BattleAnim_RunSecondaryBombMove153, 0, 200);
    Frame();
    EXPECT_EQ(Colours(p), Pair(26));
    EXPECT_EQ(p->byteParam1, 200);
    for (int i = 0; i < 6 && Alive(p); i++) {
        Frame();
    }
    // Red and green also run down: the environment colour is the fade colour's.
    const std::vector<u8> fade = Pair(46);
    EXPECT_EQ(p->env_r, fade[3]);
    EXPECT_EQ(p->env_g, fade[4]);
    EXPECT_EQ(p->env_b, fade[5]);
}

TEST_F(FireFx, BombSizeByByteParameterTwo) {
    struct Row {
        u8 b2;
        f32 start, target, step;
    };
    // Past the table the set-up leaves the record's size alone.
    const std::vector<Row> rows = {{0, 0.5f, 1.0f, 0.1f},
                                   {1, 0.75f, 1.5f, 0.15f},
                                   {2, 1.0f, 2.0f, 0.2f},
                                   {3, 1.0f, 9.0f, 9.0f},
                                   {255, 1.0f, 9.0f, 9.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.b2);
        Particle* p = Spawn(BattleAnim_RunBackgroundBombMove153, 0, 23, row.b2);
        // These stand in for values left by an earlier particle. Rows 3 and 255 expect the 9s
        // back, which shows that set-up wrote nothing there.
        p->scaleTarget = 9.0f;
        p->scaleStep = 9.0f;
        Frame();
        EXPECT_FLOAT_EQ(p->scale, row.start);
        EXPECT_FLOAT_EQ(p->scaleTarget, row.target);
        EXPECT_FLOAT_EQ(p->scaleStep, row.step);
        EXPECT_EQ(Colours(p), Pair(23));
        // Frees the particle before the next row, so one bomb is live at a time.
        RunToEnd(p);
    }
}

// A reused record still holds the last particle's growth: the small boom must set its own.
TEST_F(FireFx, SmallBoomGrowsTowardItsOwnTargetNotALeftover) {
    Particle* p = Spawn(BattleAnim_RunBoomSmallMove153, 0, 26);
    // Were these kept, the first growth step would take the size from 0.75 to 10.75, far past the
    // 1.5 allowed below.
    p->scaleTarget = 40.0f;
    p->scaleStep = 10.0f;
    Frame();
    EXPECT_FLOAT_EQ(p->scale, 0.75f);
    EXPECT_FLOAT_EQ(p->scaleTarget, 1.5f);
    EXPECT_FLOAT_EQ(p->scaleStep, 0.15f);
    f32 largest = 0.0f;
    while (Alive(p)) {
        Frame();
        largest = std::max(largest, p->scale);
    }
    EXPECT_LE(largest, 1.5f);
    // Rules out a boom that stays under the limit merely because it never grew.
    EXPECT_GT(largest, 0.75f);
}

TEST_F(FireFx, RingOfEighteenFlamesSharesTheCircle) {
    std::vector<Particle*> ring;
    for (s16 i = 0; i < 18; i++) {
        // The spawn index alone places a flame on the ring, so the test needs each index from 0 to
        // 17 once.
        ring.push_back(Spawn(BattleAnim_Move083ParticleUpdate, i));
    }
    for (int f = 0; f < 60; f++) {
        Frame();
    }
    for (s16 i = 0; i < 18; i++) {
        const Particle* p = ring[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(Alive(p));
        // A full turn is 0x10000, and the division comes before the narrowing to 16 bits. Flame 1
        // gets 3640, while flame 9 gets 32768, which is stored as -32768. The value is still the
        // starting angle after 60 frames.
        EXPECT_EQ(p->rotationStep.y, static_cast<s16>(i * 0x10000 / 18));
        // 2500 is 50 squared: each flame stays 50 units from the centre in the horizontal plane,
        // wherever it is on its orbit.
        EXPECT_NEAR(p->motionOffset.x * p->motionOffset.x + p->motionOffset.z * p->motionOffset.z, 2500.0f, 1.0f);
        EXPECT_FLOAT_EQ(p->positionOffset.y, 10.0f);
        EXPECT_FLOAT_EQ(p->scale, 1.0f);
    }
    // It never ends by itself.
    for (int f = 0; f < 300; f++) {
        Frame();
    }
    for (const Particle* p : ring) {
        EXPECT_TRUE(Alive(p));
    }
}

TEST_F(FireFx, ExpandingSparkGrowsHoldsFadesAndDetaches) {
    Particle* p = Spawn(BattleAnim_RunExpandingHitSpark, 0, 18);
    Frame();
    EXPECT_FLOAT_EQ(p->scale, 0.67f);
    EXPECT_EQ(p->prim_r, PaletteColour(18)[0]);
    EXPECT_EQ(p->prim_a, 200);
    int growth = 0;
    // Counts only frames that begin in lifecycle 2. The cap of 50 turns a spark that never leaves
    // that stage into a failed count and not an endless loop.
    while (p->lifecycle == 2 && growth < 50) {
        Frame();
        growth++;
    }
    EXPECT_EQ(growth, 9);
    EXPECT_NEAR(p->scale, 6.67f, 1e-4f);
    const int rest = RunToEnd(p);
    // One frame through L3, 21 frames of alpha 200 to 32 by 8, then detached.
    EXPECT_EQ(rest, 1 + 21 + 1);
}

// ---- Entries ----

constexpr s16 kFireCur = 5; // the current anchor the entries run with: "cur" in the tables

// A request that emits once: no interval and one repeat. b0 is the anchor, given as kFireCur where
// the row must follow the entry's current anchor.
EmitterRow FireAt(s16 delay, ParticleCallback cb, int desc, s16 count, u8 mode, u8 b0, u8 b1 = 0, u8 b2 = 0) {
    return {delay, 0, 1, cb, desc, 0, count, mode, b0, b1, b2};
}
// A repeating request. It has no b2 argument and always expects 0 there, so a row that needs a
// size has to use FireAt.
EmitterRow FireEvery(s16 delay, s16 interval, s8 repeats, ParticleCallback cb, int desc, s16 count, u8 mode, u8 b0,
                     u8 b1 = 0) {
    return {delay, interval, repeats, cb, desc, 0, count, mode, b0, b1, 0};
}
// The row a tint spawner makes, made by the spawner itself.
template <typename Spawn> EmitterRow FireTint(Spawn spawn) {
    // The pools are emptied first so that the one row found belongs to this spawner. It also wipes
    // any queued emitters, so expected rows must be built before the entry under test runs.
    EffectEntryWorld::ClearPools();
    spawn();
    const std::vector<EmitterRow> rows = EffectEntryWorld::Emitters();
    EXPECT_EQ(rows.size(), 1u);
    // An empty result gives a blank row, so the later comparison fails in the normal way and
    // nothing reads past the end of the vector.
    return rows.empty() ? EmitterRow{} : rows[0];
}

struct FireEntryCase {
    std::string name;
    void (*entry)();
    // The order counts: rows are compared as a whole vector, in the order the emitters are read
    // back.
    std::vector<EmitterRow> rows;
};

std::vector<FireEntryCase> FireEntryCases() {
    const EmitterRow flash0 = FireTint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 0, 64, 8, 200); });
    const EmitterRow flash2 = FireTint([] { BattleAnim_SpawnDesc25AlphaHoldFadeOut(2, 0, 64, 8, 200); });
    const EmitterRow smokeTint = FireTint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 8, 6); });
    const EmitterRow marker = FireTint([] { BattleAnim_SpawnCategory17MarkerSlot(100, 1); });
    // The 053 and 126 hits share this drain. The 082 version changes two colour arguments, and the
    // 083 version only the first number, 8 for 10. The ramps follow their drains: 14 appears in
    // both for 053, and 44 in both for 082.
    const EmitterRow drain = FireTint([] { BattleAnim_SpawnDrainFlameHueChange(10, 9, 14, 8, 200, 16); });
    const EmitterRow drain82 = FireTint([] { BattleAnim_SpawnDrainFlameHueChange(10, 51, 44, 8, 200, 16); });
    const EmitterRow drain83 = FireTint([] { BattleAnim_SpawnDrainFlameHueChange(8, 9, 14, 8, 200, 16); });
    const EmitterRow ramp53 = FireTint([] { BattleAnim_SpawnOwnerTintRampDetach(60, 14, 200, 0, 8); });
    const EmitterRow ramp82 = FireTint([] { BattleAnim_SpawnOwnerTintRampDetach(60, 44, 200, 0, 8); });
    // The three streams cover the same span when interval times repeats agree: 60 x 2 and 30 x 4
    // are both 120, and for 083 80 x 2 and 40 x 4 are both 160. Changing one count alone would let
    // that stream stop early or run on.
    const auto breath = [&](u8 b1, s8 flames, s8 smoke, s8 falling) {
        return std::vector<EmitterRow>{
            FireEvery(0, 2, flames, BattleAnim_RunFireBreathFlameFading, 79, 1, 17, kFireCur, b1),
            FireEvery(0, 4, smoke, BattleAnim_CallbackFireSmokeParticle, 62, 1, 17, kFireCur, b1),
            FireEvery(0, 4, falling, BattleAnim_FlameRotatingFallColorCycle, 79, 1, 17, kFireCur, b1)};
    };
    // b1 is the variant handed to the swirling flames, while columns is a separate value that goes
    // only to the two vertical fades. The ramp row sits between the spinning flames and the fades
    // because the comparison depends on order.
    const auto swirl = [&](u8 b1, const EmitterRow& drainRow, const EmitterRow& rampRow, u8 columns) {
        return std::vector<EmitterRow>{
            drainRow,
            FireEvery(0, 2, 20, BattleAnim_RunMove053HitRotationWeak, 78, 1, 17, 9, b1),
            FireEvery(0, 2, 2, BattleAnim_RunMove053HitRotationStrong, 78, 12, 17, 9, b1),
            FireEvery(14, 8, 5, BattleAnim_CallbackEnd15And22And59Desc3DSpinFade, 62, 2, 17, 9, b1),
            rampRow,
            FireEvery(58, 2, 2, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 9, 0, columns),
            FireEvery(60, 2, 2, BattleAnim_CallbackSharedAnimatedVerticalFade, 62, 1, 9, 0, columns)};
    };
    // The head is taken by value, so the tail is appended to a copy. It puts the tint rows ahead
    // of the breath streams, as the use entries queue them.
    const auto join = [](std::vector<EmitterRow> head, const std::vector<EmitterRow>& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // In the 126 hit the last five rows differ in byte parameter 1, from 0 to 4, and each covers
    // the same span: 6 x 40, 4 x 60 and 3 x 80 are all 240. In the 121 hit the bombs shrink as the
    // delay grows, with size index 2 at 0, 1 at 6 and 12, and 0 at 18.
    return {
        {"052 use",
         BattleAnim_InitializeMove052Use,
         {flash0, FireAt(1, BattleAnim_Move052ParticleUpdateA, 53, 1, 16, kFireCur),
          FireAt(2, BattleAnim_RunMove052UseEffect, 62, 3, 17, kFireCur),
          FireAt(4, BattleAnim_RunMove052Projectile, 70, 1, 17, kFireCur)}},
        {"052 hit",
         BattleAnim_InitializeMove052Hit,
         {flash2, FireTint([] { BattleAnim_SpawnOwnerTintRampDetach(0, 10, 255, 0, 48); }),
          FireAt(4, BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade, 70, 6, 16, 9),
          FireAt(8, BattleAnim_CallbackEnd56Desc46RisingScaleAlphaFade, 70, 6, 16, 9),
          FireEvery(0, 2, 2, BattleAnim_RunMove007LingeringHitSpark, 62, 4, 16, 9),
          FireEvery(0, 2, 2, BattleAnim_Move052SpreadScaleAlphaRise, 71, 4, 16, 9)}},
        {"007 hit",
         BattleAnim_InitializeMove007Hit,
         {flash2, FireTint([] { BattleAnim_SpawnOwnerTintRampDetach(2, 9, 200, 0, 16); }),
          FireAt(0, BattleAnim_RunMove007HitEffect, 70, 3, 16, 9),
          FireAt(10, BattleAnim_RunAfterImpactSmoke, 70, 8, 17, 9),
          FireEvery(12, 2, 2, BattleAnim_RunMove007LingeringHitSpark, 62, 4, 17, 9)}},
        {"126/053 use", BattleAnim_InitializeMove126Move053UseSmoke, join({marker, smokeTint}, breath(0, 60, 30, 30))},
        {"082 use", BattleAnim_InitializeMove082Use, join({smokeTint}, breath(1, 60, 30, 30))},
        {"083 use", BattleAnim_InitializeMove083Use, join({smokeTint}, breath(0, 80, 40, 40))},
        {"053 hit", BattleAnim_InitializeMove053Hit, swirl(0, drain, ramp53, 51)},
        {"082 hit", BattleAnim_InitializeMove082Hit, swirl(1, drain82, ramp82, 24)},
        {"126 hit",
         BattleAnim_InitializeMove126Hit,
         {FireTint([] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 255, 0); }), drain,
          FireEvery(4, 8, 20, BattleAnim_CallbackEnd15And22And59Desc3DSpinFade, 62, 2, 14, 0),
          FireEvery(4, 8, 20, BattleAnim_RunMove126FiveArmColoration, 79, 2, 9, 0),
          FireEvery(0, 6, 40, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 0),
          FireEvery(0, 4, 60, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 1),
          FireEvery(0, 4, 60, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 2),
          FireEvery(0, 3, 80, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 3),
          FireEvery(0, 3, 80, BattleAnim_RunMove126FiveArm, 79, 1, 9, 0, 4)}},
        {"083 hit",
         BattleAnim_InitializeMove083HitFlames,
         {FireAt(0, BattleAnim_Move083ParticleUpdate, 3, 18, 14, 0),
          FireAt(8, BattleAnim_RunOscillatingFlameUnderneathVorplin, 79, 32, 7, 0), drain83}},
        {"121 hit",
         BattleAnim_InitializeMove121Hit,
         {FireAt(0, BattleAnim_RunExpandingHitSpark, 5, 1, 16, 9, 18), flash0,
          FireTint([] { BattleAnim_SpawnBeamBoomMove127HueChange(4, 8, 23, 32, 255); }),
          FireAt(0, BattleAnim_RunBackgroundBombMove153, 70, 3, 16, 9, 23, 2),
          FireAt(6, BattleAnim_RunBackgroundBombMove153, 70, 3, 16, 9, 44, 1),
          FireAt(12, BattleAnim_RunBackgroundBombMove153, 70, 3, 16, 9, 26, 1),
          FireAt(18, BattleAnim_RunBackgroundBombMove153, 70, 2, 16, 9, 26, 0),
          FireAt(20, BattleAnim_CallbackEnd40Desc48SpreadScaleAlphaFade, 72, 3, 17, 9, 26),
          FireEvery(20, 2, 2, BattleAnim_RunSecondaryBombMove153, 62, 6, 17, 9),
          FireAt(24, BattleAnim_RunAfterImpactSmoke, 70, 8, 17, 9)}},
    };
}

TEST_F(FireFx, EveryEntryMakesItsEmitterList) {
    // The case list is built once, before the first entry runs, so the pool clearing in FireTint
    // cannot remove rows under test.
    for (const FireEntryCase& c : FireEntryCases()) {
        SCOPED_TRACE(c.name);
        // The anchor passed here is 5, which differs from the fixed 9 and 0 in the tables, so an
        // entry that mixes up the current anchor with a fixed one shows as a mismatch.
        EXPECT_EQ(mWorld.RunEntry(c.entry, kFireCur), c.rows);
    }
}

// A spawn delay raised before the entry runs moves every request it makes.
TEST_F(FireFx, EntriesAddTheRunningSpawnDelay) {
    EffectEntryWorld::ClearPools();
    BattleAnim_SetSpawnDelay(7);
    // The entry is called directly here, without RunEntry, so the test sets the current anchor
    // itself.
    gBattleAnimQueue.battleAnimCurrentAnchor = kFireCur;
    BattleAnim_InitializeMove007Hit();
    const std::vector<EmitterRow> rows = EffectEntryWorld::Emitters();
    ASSERT_EQ(rows.size(), 5u);
    // The rows at 0, 10 and 12 in the 007 table become 7, 17 and 19. The first two rows are tints
    // and are only counted.
    EXPECT_EQ(rows[2].delay, 7);
    EXPECT_EQ(rows[3].delay, 17);
    EXPECT_EQ(rows[4].delay, 19);
    // The delay is kept outside the fixture, so it is put back for whatever runs next.
    BattleAnim_ResetSpawnDelay();
}

} // namespace
