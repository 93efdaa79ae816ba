#pragma once

// The world the per-move effect entries and behaviours are tested in: the effect engine of BattleEffects.h with a
// synthetic particle palette (every colour and pair different) and descriptor table, the sine tables filled, entries,
// behaviours and node callbacks named by console address in its lifted function table, and tools that turn what they do
// into data:
//
//   EffectEntryTesting::EffectEntryWorld w;
//   EXPECT_EQ(w.RunEntry(&BattleAnim_InitializeMove052Use), (std::vector<EmitterRow>{{...}, ...}));
//   Particle* p = w.Spawn(&BattleAnim_RunFireBreathFlameFading, {.spawnIndex = 1, .b1 = 0});
//   std::vector<ParticleFrame> trace = w.Trace(p, 60);
//
// Entries run against the real emitter pool; behaviours are stepped one frame at a time exactly as the pool steps
// them (size scale, behaviour, world transform, destruction at lifecycle 0). BootedEffectTest (below) shows
// registered entries playing in a booted battle.

#include "fakes/BattleEffects.h"
#include "fakes/TrigTables.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_emission.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/participants.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <vector>

namespace EffectEntryTesting {

// A descriptor as the entries' tables name it: 0 the default record, 1 to 85 the table, -1 anything else.
inline int DescriptorNumber(const ParticleDescriptor* d) {
    if (d == &gParticleDescriptors.defaultParticleDescriptor) {
        return 0;
    }
    for (int i = 0; i < BATTLE_ANIM_PARTICLE_DESCRIPTORS; i++) {
        if (d == &gParticleDescriptors.battleAnimParticleDescriptors[i]) {
            return i + 1;
        }
    }
    return -1;
}

// One emitter request as the entry tables write it: at delay, behaviour xcount, desc, mode/anchor, p0, b1, b2,
// repeats x every interval.
struct EmitterRow {
    s16 delay = 0;
    s16 interval = 0;
    s8 repeats = 1;
    ParticleCallback behaviour = nullptr;
    int descriptor = 0;
    s16 p0 = 0;
    s16 count = 0; // param1: particles per emission
    u8 mode = 0;
    u8 b0 = 0;
    u8 b1 = 0;
    u8 b2 = 0;
    bool operator==(const EmitterRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const EmitterRow& r) {
    return os << "{at " << r.delay << " every " << r.interval << " x" << int(r.repeats) << " cb "
              << reinterpret_cast<const void*>(r.behaviour) << " desc " << r.descriptor << " p0 " << r.p0 << " count "
              << r.count << " mode " << int(r.mode) << "/" << int(r.b0) << " b1 " << int(r.b1) << " b2 " << int(r.b2)
              << "}";
}

inline EmitterRow RowOf(const BattleAnimEffectSlot& s) {
    return {s.delayTimer, s.repeatInterval, s.repeatCount, s.updateCallback, DescriptorNumber(s.descriptor),
            s.param0,     s.param1,         s.anchorMode,  s.byteParam0,     s.byteParam1,
            s.byteParam2};
}

// What a particle shows after one frame.
struct ParticleFrame {
    bool alive = false; // false once the pool has freed it
    bool shown = false;
    s16 lifecycle = 0;
    s16 phase = 0;
    s16 param0 = 0;
    f32 scale = 0.0f;
    std::array<u8, 4> prim{}; // r, g, b, a
    std::array<u8, 3> env{};
    Vec3s rotation{};
    Vec3f positionOffset{};
    Vec3f motionOffset{};
    Vec3f world{};
    s8 textureFrame = 0;
};

// How a particle is spawned for a trace: the fields an emitter would give it.
struct SpawnSpec {
    s16 spawnIndex = 0;
    s16 param0 = 0;
    s16 param1 = 1;
    u8 b0 = 255;
    u8 b1 = 0;
    u8 b2 = 0;
    u8 anchorMode = PARTICLE_ANCHOR_NONE;
    f32 sizeScale = 1.0f;
    Vec3f origin{};
    Vec3s rotation{};
    int descriptor = 0;
};

// The synthetic palette: colour c = (4c, 255 - 4c, 2c + 1); pair n = colours (n, n + 1) mod 64.
inline std::array<u8, 3> PaletteColour(int c) {
    return {static_cast<u8>(c * 4), static_cast<u8>(255 - c * 4), static_cast<u8>(c * 2 + 1)};
}
inline std::array<u8, 3> PairPrim(int n) {
    return PaletteColour(n % PARTICLE_PALETTE_COLORS);
}
inline std::array<u8, 3> PairEnv(int n) {
    return PaletteColour((n + 1) % PARTICLE_PALETTE_COLORS);
}

class EffectEntryWorld : public BattleEffectTesting::EffectWorld {
public:
    EffectEntryWorld() {
        // Battles and other fixtures leave their running spawn delay behind; rows here are read from 0.
        gParticleSystem.battleAnimSpawnDelay = 0;
        mSavedPalette = gParticlePalette;
        std::memcpy(mSavedDescriptors.data(), gParticleDescriptors.battleAnimParticleDescriptors,
                    sizeof gParticleDescriptors.battleAnimParticleDescriptors);
        for (int c = 0; c < PARTICLE_PALETTE_COLORS; c++) {
            const auto rgb = PaletteColour(c);
            std::copy(rgb.begin(), rgb.end(), gParticlePalette.colors[c]);
        }
        for (int i = 0; i < PARTICLE_PALETTE_SET_SIZE; i++) {
            gParticlePalette.setA[i] = static_cast<u8>(10 + i);
            gParticlePalette.setB[i] = static_cast<u8>(20 + i);
        }
        for (int i = 0; i < PARTICLE_PALETTE_RANDOM_SET_SIZE; i++) {
            gParticlePalette.randomSet[i] = static_cast<u8>(30 + i);
        }
        for (int n = 0; n < PARTICLE_PALETTE_PAIRS; n++) {
            gParticlePalette.pairs[n][0] = static_cast<u8>(n % PARTICLE_PALETTE_COLORS);
            gParticlePalette.pairs[n][1] = static_cast<u8>((n + 1) % PARTICLE_PALETTE_COLORS);
        }
        // Descriptors that draw nothing: entries and behaviours are compared as data here.
        for (ParticleDescriptor& d : gParticleDescriptors.battleAnimParticleDescriptors) {
            d = ParticleDescriptor{};
        }
        gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
        SizeScales().fill(0.0f);
        TrigTables::Fill();
    }
    ~EffectEntryWorld() {
        TrigTables::Clear();
        gParticlePalette = mSavedPalette;
        std::memcpy(gParticleDescriptors.battleAnimParticleDescriptors, mSavedDescriptors.data(),
                    sizeof gParticleDescriptors.battleAnimParticleDescriptors);
        gParticleSystem.particleRenderContext = Vec3f{1.0f, 1.0f, 1.0f};
        gParticleSystem.battleAnimSpawnDelay = 0;
    }

    // Puts `entry` in row `id` of the start (or end) Initialize table, by console address.
    void SetStartEntry(int id, void (*entry)()) {
        sMoveAnimEffectStartInitFuncs[id] = Lift(reinterpret_cast<void*>(entry));
    }
    void SetEndEntry(int id, void (*entry)()) {
        sMoveAnimEffectEndInitFuncs[id] = Lift(reinterpret_cast<void*>(entry));
    }

    // Frees every emitter and particle; both rings start again at their first record.
    static void ClearPools() {
        for (int i = 0; gParticleSystem.battleAnimEffectSlots != nullptr && i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
            if (gParticleSystem.battleAnimEffectSlots[i].inUse != 0) {
                BattleAnim_FreeEffectSlot(&gParticleSystem.battleAnimEffectSlots[i]);
            }
        }
        for (int i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
            if (gParticleSystem.particlePool[i].allocated != 0) {
                BattleAnim_DestroyParticle(&gParticleSystem.particlePool[i]);
            }
        }
        gParticleSystem.battleAnimEffectSlotIndex = 0;
        gParticleSystem.particlePoolIndex = 0;
        SizeScales().fill(0.0f);
    }

    // The emitters in use, in the order they were requested (the ring starts at slot 0 in a fresh world).
    static std::vector<EmitterRow> Emitters() {
        std::vector<EmitterRow> rows;
        for (int i = 0; gParticleSystem.battleAnimEffectSlots != nullptr && i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
            const BattleAnimEffectSlot& s = gParticleSystem.battleAnimEffectSlots[i];
            if (s.inUse != 0) {
                rows.push_back(RowOf(s));
            }
        }
        return rows;
    }

    // Runs one entry as the effect queue runs it: spawn delay 0, the given owners and anchor. Its emitters.
    std::vector<EmitterRow> RunEntry(void (*entry)(), s16 anchor = 9, s32 moveId = 0, ActiveVorplin* owner = nullptr,
                                     ActiveVorplin* user = nullptr) {
        ClearPools();
        BattleAnim_ResetSpawnDelay();
        gBattleAnimQueue.battleAnimCurrentOwner = owner;
        gBattleAnimQueue.battleAnimSecondaryOwner = user != nullptr ? user : owner;
        gBattleAnimQueue.battleAnimCurrentAnchor = anchor;
        gBattleAnimQueue.battleAnimQueuedMoveId = moveId;
        // Through the lifted table, as the runner calls it.
        reinterpret_cast<void (*)()>(FLift_ResolveCode(Lift(reinterpret_cast<void*>(entry))))();
        return Emitters();
    }

    // A fresh particle with the fields an emitter gives, not yet stepped (lifecycle 1).
    static Particle* Spawn(ParticleCallback behaviour, const SpawnSpec& spec = {}) {
        Particle* p = Particle_New();
        if (BattleAnim_IsNoRecord(p)) {
            return p;
        }
        BattleAnim_InitializeParticleChain(
            p, spec.origin, spec.rotation, behaviour,
            spec.descriptor == 0 ? &gParticleDescriptors.defaultParticleDescriptor
                                 : &gParticleDescriptors.battleAnimParticleDescriptors[spec.descriptor - 1]);
        p->spawnIndex = spec.spawnIndex;
        p->param0 = spec.param0;
        p->param1 = spec.param1;
        p->byteParam0 = spec.b0;
        p->byteParam1 = spec.b1;
        p->byteParam2 = spec.b2;
        p->anchorMode = spec.anchorMode;
        SizeScales()[p - gParticleSystem.particlePool] = spec.sizeScale;
        return p;
    }

    static ParticleFrame FrameOf(const Particle* p) {
        ParticleFrame f;
        f.alive = p->allocated != 0;
        f.shown = (p->flags & PARTICLE_FLAG_DRAWABLE) != 0;
        f.lifecycle = p->lifecycle;
        f.phase = p->phase;
        f.param0 = p->param0;
        f.scale = p->scale;
        f.prim = {p->prim_r, p->prim_g, p->prim_b, p->prim_a};
        f.env = {p->env_r, p->env_g, p->env_b};
        f.rotation = p->rotation;
        f.positionOffset = p->positionOffset;
        f.motionOffset = p->motionOffset;
        f.world = p->worldPosition;
        f.textureFrame = p->textureFrame;
        return f;
    }

    // One frame of one particle, as the pool's update runs it: the size scale its spawn gave (SetSizeScale), else
    // the pool's rule. What it shows afterwards.
    static ParticleFrame Step(Particle* p) {
        if (p->allocated == 0) {
            return FrameOf(p);
        }
        f32& given = SizeScales()[p - gParticleSystem.particlePool];
        const f32 s = given > 0.0f ? given
                      : p->vorplin == nullptr || (p->flags & (PARTICLE_FLAG_SCREEN | PARTICLE_FLAG_UNIT_SCALE))
                          ? 1.0f
                          : BattleAnim_GetSpeciesBaseScale(p->vorplin);
        gParticleSystem.particleRenderContext = Vec3f{s, s, s};
        if (p->updateCallback != nullptr) {
            p->updateCallback(p);
        }
        BattleAnim_UpdateOrDestroyParticle(p);
        if (p->allocated == 0) {
            given = 0.0f;
        }
        return FrameOf(p);
    }

    // The size scale the pool would give this particle from now on.
    static void SetSizeScale(Particle* p, f32 s) { SizeScales()[p - gParticleSystem.particlePool] = s; }

    // Up to `frames` frames, stopping after the frame on which the pool freed the particle.
    static std::vector<ParticleFrame> Trace(Particle* p, int frames) {
        std::vector<ParticleFrame> trace;
        for (int i = 0; i < frames; i++) {
            trace.push_back(Step(p));
            if (!trace.back().alive) {
                break;
            }
        }
        return trace;
    }

    // The number of frames a particle lives from its first step until the pool frees it (frames + 1 if it outlives
    // them).
    static int Lifetime(Particle* p, int frames) {
        const std::vector<ParticleFrame> trace = Trace(p, frames);
        return trace.back().alive ? frames + 1 : static_cast<int>(trace.size());
    }

    // Particles in use whose behaviour is `behaviour`.
    static int CountParticles(ParticleCallback behaviour) {
        int n = 0;
        for (int i = 0; gParticleSystem.particlePool != nullptr && i < PARTICLE_POOL_SIZE; i++) {
            n += gParticleSystem.particlePool[i].allocated != 0 &&
                         gParticleSystem.particlePool[i].updateCallback == behaviour
                     ? 1
                     : 0;
        }
        return n;
    }

private:
    static std::array<f32, PARTICLE_POOL_SIZE>& SizeScales() {
        static std::array<f32, PARTICLE_POOL_SIZE> scales{};
        return scales;
    }

    ParticlePalette mSavedPalette{};
    std::array<ParticleDescriptor, BATTLE_ANIM_PARTICLE_DESCRIPTORS> mSavedDescriptors{};
};

} // namespace EffectEntryTesting
