// The Boom effects: both entries played as frame traces (which behaviour and tint starts on which frame after the
// entry ran), and the behaviours whose staggers, offsets and fades the timelines rely on.

#include "PropEffectTestWorld.h"

#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/boom_effects.h"
#include "game/battle/effects/contact_effects.h"
#include "game/battle/effects/effect_entries.h"
#include "game/battle/effects/fire_effects.h"
#include "game/battle/effects/particle_models.h"
#include "game/battle/effects/prop_effects.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>

namespace {

using namespace PropEffectTesting;

// Particles that start on one frame with one behaviour and descriptor.
struct BoomStart {
    // Counted from 1, the first tick after the entry ran.
    int frame;
    ParticleCallback behaviour;
    int desc;
    int count;
    // Compares the count as well, so a burst with too few or too many particles fails even if it
    // starts on the right frame.
    bool operator==(const BoomStart&) const = default;
};

// Lets a failed comparison print readable rows. The callback is cast to a data pointer because a
// function pointer sent to a stream would be converted to bool and print as 1.
std::ostream& operator<<(std::ostream& os, const BoomStart& s) {
    return os << "{frame " << s.frame << " cb " << reinterpret_cast<const void*>(s.behaviour) << " desc " << s.desc
              << " x" << s.count << "}";
}

// Puts both sides of a comparison into one order. Callback addresses differ between builds but not
// within a run, so any fixed order will do. The count is not part of the key, so entries with
// equal keys must be merged beforehand or their order is unspecified.
std::vector<BoomStart> BoomSorted(std::vector<BoomStart> starts) {
    std::sort(starts.begin(), starts.end(), [](const BoomStart& a, const BoomStart& b) {
        return std::make_tuple(a.frame, reinterpret_cast<uintptr_t>(a.behaviour), a.desc) <
               std::make_tuple(b.frame, reinterpret_cast<uintptr_t>(b.behaviour), b.desc);
    });
    return starts;
}

class BoomEffects : public PropWorld {
protected:
    // Runs the entry, then the emitters for `frames` frames (no particle stepped): what started on which frame.
    std::vector<BoomStart> Timeline(void (*entry)(), int frames) {
        Run(entry);
        // Each pool slot is reported once, on the first frame it is found in use. That holds only
        // because no particle is stepped here: none ends, so no slot is given to a second
        // particle.
        std::vector<bool> seen(PARTICLE_POOL_SIZE, false);
        std::map<std::tuple<int, uintptr_t, int>, BoomStart> starts;
        for (int frame = 1; frame <= frames; frame++) {
            BattleAnim_TickEffectSlots();
            for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
                const Particle& p = gParticleSystem.particlePool[i];
                if (p.allocated == 0 || seen[i]) {
                    continue;
                }
                seen[i] = true;
                const int desc = DescriptorNumber(p.descriptor);
                BoomStart& s = starts[{frame, reinterpret_cast<uintptr_t>(p.updateCallback), desc}];
                // A new map entry starts with count 0, so the first particle makes it 1 and others
                // with the same frame, behaviour and descriptor add to it.
                s = {frame, p.updateCallback, desc, s.count + 1};
            }
        }
        std::vector<BoomStart> all;
        for (const auto& [key, s] : starts) {
            all.push_back(s);
        }
        return BoomSorted(all);
    }
    // A tint as it starts on `frame`: the behaviour and descriptor its spawner gives.
    BoomStart Tint(void (*spawn)(), int frame) {
        // The spawner is run by itself, and the row it leaves supplies the behaviour and
        // descriptor; the frame comes from the caller, not from the row's delay.
        const std::vector<EmitterRow> rows = Run(spawn);
        EXPECT_EQ(rows.size(), 1u);
        // EXPECT_EQ does not stop the function, so an empty result must be caught before rows[0]
        // is read.
        return rows.empty() ? BoomStart{} : BoomStart{frame, rows[0].behaviour, rows[0].descriptor, 1};
    }
};

// An emitter with delay 0 fires on the first frame after the entry, one with delay d on frame d.
TEST_F(BoomEffects, UseTimelineStartsEachPartAndTintOnItsFrame) {
    // Parts are listed as starts per frame, not per emitter. The rising puffs pair up as 50 and
    // 52, 51 and 53, 52 and 54, 54 and 56, which is why frames 52 and 54 count two.
    std::vector<BoomStart> expected = {
        {1, BattleAnim_RunBoomUseEffect1, 0, 1},
        {22, BattleAnim_RunBoomUseEffect2, 84, 1},
        {27, BattleAnim_CallbackStart50And82ModelScalePalFade, 0, 1},
        {30, BattleAnim_RunBoomUseEffect6, 0, 1},
        {34, BattleAnim_RunBoomUseEffect6, 0, 1},
        {38, BattleAnim_RunBoomUseEffect6, 0, 1},
        {40, BattleAnim_RunBoomUseEffect3, 72, 6},
        // Four rising-puff emitters at 50, 51, 52 and 54, each emitting twice 2 frames apart.
        {50, BattleAnim_RunBoomUseEffect4, 74, 1},
        {51, BattleAnim_RunBoomUseEffect4, 74, 1},
        {52, BattleAnim_RunBoomUseEffect4, 74, 2},
        {53, BattleAnim_RunBoomUseEffect4, 74, 1},
        {54, BattleAnim_RunBoomUseEffect4, 74, 2},
        {56, BattleAnim_RunBoomUseEffect4, 74, 1},
    };
    // Each spawner is given a delay of 0, since its real start stands in tintFrames. The other
    // arguments reach the comparison only through the behaviour and descriptor they lead to;
    // colours and lengths are not compared.
    static void (*const tints[])() = {
        [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 16, 6); },
        [] { BattleAnim_SpawnDesc25AlphaFadeInHold(0, 0, 4, 8, 128); },
        [] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 0, 255, 64); },
        [] { BattleAnim_SpawnDesc25AlphaHoldFadeOut(0, 3, 32, 8, 200); },
        [] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 220, 12); },
        [] { BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(0, 8, 23, 16, 220); },
        [] { BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(0, 23, 17, 16, 220); },
        [] { BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(0, 17, 14, 16, 220); },
        [] { BattleAnim_SpawnOwnerTintRampDetach(0, 14, 220, 180, 6); },
    };
    // Goes with tints index by index: a tint added or removed above needs the same change here.
    // The first entries read 1 because a delay of 0 fires on frame 1.
    const int tintFrames[] = {1, 1, 22, 26, 36, 40, 56, 64, 72};
    for (size_t i = 0; i < std::size(tints); i++) {
        expected.push_back(Tint(tints[i], tintFrames[i]));
    }
    // Same-frame starts of one behaviour add up.
    std::map<std::tuple<int, uintptr_t, int>, BoomStart> merged;
    for (const BoomStart& s : expected) {
        // Timeline reports one entry with a count for particles that start alike, so separate
        // entries with the same key must be joined here or the vectors would differ in length.
        BoomStart& m = merged[{s.frame, reinterpret_cast<uintptr_t>(s.behaviour), s.desc}];
        m = {s.frame, s.behaviour, s.desc, m.count + s.count};
    }
    expected.clear();
    for (const auto& [key, s] : merged) {
        expected.push_back(s);
    }
    // Running to frame 90, well past the last expected start at 72, also catches particles that
    // should not appear.
    EXPECT_EQ(Timeline(BattleAnim_InitializeBoomUse, 90), BoomSorted(expected));
}

TEST_F(BoomEffects, HitTimelineStartsEachPartAndTintOnItsFrame) {
    std::vector<BoomStart> expected = {
        {1, BattleAnim_RunBoomHitEffect1, 0, 1},
        {4, BattleAnim_RunBoomHitEffect1, 0, 1},
    };
    // The models start at 10, 18, 26 and 34, and the bursts of five at 12, 20, 28, 36 and 44, so
    // each model is followed by a burst 2 frames later.
    for (int k = 0; k < 4; k++) {
        expected.push_back({10 + 8 * k, BattleAnim_CallbackInitModelAnimWait, 0, 1});
    }
    for (int k = 0; k < 5; k++) {
        expected.push_back({12 + 8 * k, BattleAnim_RunBoomSmallMove153, 70, 5});
    }
    // Ten waves 4 frames apart, from 12 to 48, each with four puffs of both kinds. That makes 80
    // of the 118 particles in this timeline, and the pool must hold them all at once because none
    // is freed.
    for (int k = 0; k < 10; k++) {
        expected.push_back({12 + 4 * k, BattleAnim_RunBoomHitEffect2, 74, 4});
        expected.push_back({12 + 4 * k, BattleAnim_RunBoomHitEffect3, 79, 4});
    }
    static void (*const tints[])() = {
        [] { BattleAnim_SpawnGlobalTintColorFadeDetach(0, 255, 6); },
        [] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 0, 255, 64); },
        [] { BattleAnim_SpawnOwnerTintRampDetach(0, 8, 255, 230, 5); },
        [] { BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(0, 8, 23, 16, 220); },
        [] { BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(0, 23, 9, 16, 210); },
        [] { BattleAnim_SpawnOwnerTintPaletteApproachStopAlt(0, 9, 14, 16, 200); },
        [] { BattleAnim_SpawnOwnerTintRampDetach(0, 14, 200, 180, 6); },
    };
    const int tintFrames[] = {1, 3, 10, 16, 24, 40, 48};
    for (size_t i = 0; i < std::size(tints); i++) {
        expected.push_back(Tint(tints[i], tintFrames[i]));
    }
    std::map<std::tuple<int, uintptr_t, int>, BoomStart> merged;
    for (const BoomStart& s : expected) {
        BoomStart& m = merged[{s.frame, reinterpret_cast<uintptr_t>(s.behaviour), s.desc}];
        m = {s.frame, s.behaviour, s.desc, m.count + s.count};
    }
    expected.clear();
    for (const auto& [key, s] : merged) {
        expected.push_back(s);
    }
    EXPECT_EQ(Timeline(BattleAnim_InitializeBoomHit, 90), BoomSorted(expected));
}

TEST_F(BoomEffects, RunningSpawnDelayShiftsTheWholeUseTimeline) {
    const std::vector<EmitterRow> plain = Run(BattleAnim_InitializeBoomUse);
    static void (*const delayed)() = [] {
        // The delay is added inside the function given to Run, so it is in force in the same run
        // as the entry that has to pick it up.
        BattleAnim_AddSpawnDelay(7);
        BattleAnim_InitializeBoomUse();
    };
    const std::vector<EmitterRow> shifted = Run(delayed);
    ASSERT_EQ(shifted.size(), plain.size());
    for (size_t i = 0; i < plain.size(); i++) {
        EmitterRow back = shifted[i];
        // The shift of 7 is taken off again and the whole row compared, which shows that the delay
        // changed and nothing else. The cast is needed because subtracting from an s16 gives an
        // int.
        back.delay = static_cast<s16>(back.delay - 7);
        EXPECT_EQ(back, plain[i]) << "emitter " << i;
    }
}

TEST_F(BoomEffects, SideModelsTakeTheirOffsetByByteTwo) {
    struct SideCase {
        u8 b2;
        Vec3f offset;
    };
    // Byte 2 chooses one of three side offsets, and 3 gives none. The offsets are written for a
    // scale of 1; with sizeScale 2 the first becomes 30, 30, 0.
    const SideCase cases[] = {
        {0, {15.0f, 15.0f, 0.0f}}, {1, {-15.0f, -10.0f, 15.0f}}, {2, {-10.0f, 0.0f, -15.0f}}, {3, {0.0f, 0.0f, 0.0f}}};
    for (const SideCase& c : cases) {
        EffectEntryWorld::ClearPools();
        Particle* p = Spawn(BattleAnim_RunBoomUseEffect6, {.b1 = 33, .b2 = c.b2, .anchorMode = 9, .sizeScale = 2.0f});
        const ParticleFrame f = EffectEntryWorld::Step(p);
        // The byte is printed as an int because a u8 sent to a stream would come out as a
        // character.
        ASSERT_TRUE(f.alive) << int(c.b2);
        EXPECT_FLOAT_EQ(f.positionOffset.x, 2.0f * c.offset.x) << int(c.b2);
        EXPECT_FLOAT_EQ(f.positionOffset.y, 2.0f * c.offset.y) << int(c.b2);
        EXPECT_FLOAT_EQ(f.positionOffset.z, 2.0f * c.offset.z) << int(c.b2);
    }
}

TEST_F(BoomEffects, ExpandingModelRecoloursThenFadesItsEnvironmentAlphaFirst) {
    Particle* p = Spawn(BattleAnim_CallbackStart50And82ModelScalePalFade, {.b1 = 33, .anchorMode = 9});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    EXPECT_FLOAT_EQ(trace[0].scale, 0.5f);
    EXPECT_FLOAT_EQ(trace[1].scale, 0.75f);
    // Pair 23 for the first 5 frames of growth, then toward pair 26 by 25 a channel.
    EXPECT_EQ(trace[5].prim[0], PairPrim(23)[0]);
    EXPECT_NE(trace[6].prim[0], PairPrim(23)[0]);
    // 5 frames later the fade: alpha by 16 a frame to 0, then it ends.
    EXPECT_EQ(trace[10].prim[3], 255 - 16);
    EXPECT_FALSE(trace.back().alive);
    EXPECT_EQ(trace.size(), 27u);
}

TEST_F(BoomEffects, ExpandingModelWithoutAContextEndsAtOnceAndTheTimelineGoesOn) {
    // Every owner context lent out.
    std::vector<Particle*> holders;
    for (int i = 0; i < BATTLE_ANIM_OWNER_CONTEXTS; i++) {
        holders.push_back(Spawn(BattleAnim_CallbackInitModelAnimWait, {.b1 = 33}));
        // A holder takes its owner context when it is stepped, so spawning alone would leave the
        // contexts free.
        EffectEntryWorld::Step(holders.back());
    }
    Particle* p = Spawn(BattleAnim_CallbackStart50And82ModelScalePalFade, {.b1 = 33, .anchorMode = 9});
    EXPECT_FALSE(EffectEntryWorld::Step(p).alive);
}

TEST_F(BoomEffects, PuffsStaggerByTheirSpawnIndex) {
    struct PuffCase {
        std::string name;
        ParticleCallback behaviour;
        s16 spawnIndex;
        // Counted from 1, so frame n is trace[n - 1]. It must be at least 2, because the check of
        // the frame before reads trace[n - 2].
        size_t shownOnFrame; // 1 is the set-up
    };
    // Except for the rising puff, a puff waits 2 frames for each place in its burst: index 5 waits
    // 10 and shows on frame 11, index 2 waits 4 and shows on frame 5. Index 0 still misses the
    // set-up frame and shows on frame 2. The rising puff shows on frame 2 even with index 3.
    const PuffCase cases[] = {
        {"rising puff shows on its first stagger frame", BattleAnim_RunBoomUseEffect4, 3, 2},
        {"outward puff 0", BattleAnim_RunBoomUseEffect3, 0, 2},
        {"outward puff 5 waits 10", BattleAnim_RunBoomUseEffect3, 5, 11},
        {"ground puff 2 waits 4", BattleAnim_RunBoomHitEffect2, 2, 5},
        {"slow ground puff 3 waits 6", BattleAnim_RunBoomHitEffect3, 3, 7},
    };
    for (const PuffCase& c : cases) {
        EffectEntryWorld::ClearPools();
        Particle* p = Spawn(c.behaviour, {.spawnIndex = c.spawnIndex, .b1 = 26});
        const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
        // Guards both trace lookups below, so a puff that ends too early fails here instead of
        // being read past its end.
        ASSERT_GT(trace.size(), c.shownOnFrame) << c.name;
        EXPECT_FALSE(trace[c.shownOnFrame - 2].shown) << c.name;
        EXPECT_TRUE(trace[c.shownOnFrame - 1].shown) << c.name;
        EXPECT_FALSE(trace.back().alive) << c.name;
    }
}

TEST_F(BoomEffects, GroundPuffsTakeColour23AndLoseTheirGreen) {
    Particle* p = Spawn(BattleAnim_RunBoomHitEffect2, {.b1 = 40});
    const std::vector<ParticleFrame> trace = EffectEntryWorld::Trace(p, 60);
    // Both colours come from entry 23 even though the particle was spawned with b1 set to 40.
    EXPECT_EQ(trace[0].prim[0], PaletteColour(23)[0]);
    EXPECT_EQ(trace[0].env[0], PaletteColour(23)[0]);
    EXPECT_EQ(trace[0].prim[3], 200);
    // Green of both colours toward 0 by 32 a frame from the frame after it shows.
    ASSERT_TRUE(trace[1].shown);
    EXPECT_EQ(trace[2].prim[1], PaletteColour(23)[1] - 32);
    // Two steps of 32 have been taken by this frame. The sum is exact only while the green of
    // colour 23 is at least 64, since the fade stops at 0.
    EXPECT_EQ(trace[3].env[1], PaletteColour(23)[1] - 64);
}

} // namespace

namespace {

using namespace PropEffectTesting;

class BoomFullPools : public PropWorld {};

TEST_F(BoomFullPools, FullEmitterPoolDropsTheTimelinesRequests) {
    // The filling and both entries run inside one function, so Run reports the pool as the entries
    // left it.
    static void (*const fullThenBoom)() = [] {
        ParticleDescriptor* d = BattleAnim_ParticleDescriptor(0);
        // The loop has no body: each call takes one slot until the pool answers that none is left.
        while (!BattleAnim_IsNoRecord(
            BattleAnim_CreateEffectSlot(30000, 0, 1, BattleAnim_RunBoomUseEffect1, d, nullptr, 0, 1, 0, 0, 0, 0))) {
        }
        BattleAnim_InitializeBoomUse();
        BattleAnim_InitializeBoomHit();
    };
    const std::vector<EmitterRow> rows = Run(fullThenBoom);
    ASSERT_EQ(rows.size(), static_cast<size_t>(BATTLE_ANIM_EFFECT_SLOT_COUNT));
    for (const EmitterRow& r : rows) {
        // The fillers use a behaviour that the Boom entry also requests, so the delay of 30000 is
        // what marks them. Finding it in every slot shows that no request got in or replaced a
        // filler.
        EXPECT_EQ(r.delay, 30000);
    }
}

TEST_F(BoomFullPools, BurstsOnAFullParticlePoolAreDroppedAndTheEmitterGoesOn) {
    // The burst model's sparkles and the seed thrower's trail find no particle; both behaviours go on.
    Particle* burst = Spawn(BattleAnim_CallbackStartEffect125ModelBurstEmitter, {.anchorMode = 7});
    Particle* seed = Spawn(BattleAnim_CallbackStartEffect8ModelBurstEmitter);
    // Takes every particle still free. The two emitters are spawned before this, because they need
    // slots of their own.
    while (!BattleAnim_IsNoRecord(Particle_New())) {
    }
    for (int i = 0; i < 40; i++) {
        EffectEntryWorld::Step(burst);
    }
    // The burst model still reaches its lifecycle 2 with no sparkle made, so its progress does not
    // depend on its children being created.
    EXPECT_EQ(burst->lifecycle, 2);
    EXPECT_EQ(EffectEntryWorld::CountParticles(BattleAnim_RunSparkleHit), 0);
    EXPECT_FALSE(EffectEntryWorld::Trace(seed, 60).back().alive);
}

} // namespace
