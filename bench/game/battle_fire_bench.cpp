// The fire family at full load. One frame of the particle pool's update with 300 breath flames on their behaviour
// (goal: under 100 µs a frame, beside BM_EffectUpdateFullPools of the same run: 300 particles on a two-stage test
// behaviour); the world draw pass of 300 shown breath flames (goal: under 60 µs, beside BM_ParticleFrameFullPools of
// the same run, a whole frame of 300 particles); one fire entry's emitter requests, the move-121 hit with its 10
// requests (goal: under 5 µs).

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_textures.h"
#include "game/battle/effects/fire_effects.h"

#include "fakes/EffectEntryWorld.h"
#include "fakes/FrameArena.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;

std::vector<u8>& FireBenchTexels() {
    static std::vector<u8> texels(8 * 1024);
    return texels;
}

uintptr_t sFireBenchTextureArg = 0;
ParticleDescriptorChild sFireBenchChild = {0, 2, ParticleGfx_LoadTexCallbackI4FrameC3_32x32,
                                           ParticleGfx_DrawBillboardPrimEnvRotatedQuad, &sFireBenchTextureArg};
// A flame as the breath emits it: one particle an emission, its own chain.
ParticleDescriptor sFireBenchFlame = {PARTICLE_DESCRIPTOR_CHILD, 0, {&sFireBenchChild}};

// 300 breath flames at the current anchor's height, staggered as the breath's emissions are, both variants.
void FireBenchSpawnFlames() {
    EffectEntryWorld::ClearPools();
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        Particle* p = Particle_New();
        Particle_InitLifecycle(p);
        p->updateCallback = BattleAnim_RunFireBreathFlameFading;
        p->descriptor = &sFireBenchFlame;
        p->anchorMode = 28;
        p->origin = Vec3f{static_cast<f32>(i % 20) * 8.0f - 80.0f, 60.0f, static_cast<f32>(i / 20) * 8.0f};
        p->spawnIndex = static_cast<s16>(i % 4);
        p->byteParam1 = static_cast<u8>(i & 1);
    }
}

void BM_FireBreathFlamesStep300(benchmark::State& state) {
    EffectEntryWorld world;
    FireBenchSpawnFlames();
    int64_t respawns = 0;
    for (auto _ : state) {
        // One frame of all 300 flames; once one has gone, a new set comes in outside the measure.
        if (Particle_CountActive() != PARTICLE_POOL_SIZE) {
            state.PauseTiming();
            FireBenchSpawnFlames();
            respawns++;
            state.ResumeTiming();
        }
        BattleAnim_UpdateParticlePool();
    }
    state.counters["frames_of_300"] = static_cast<double>(state.iterations()) / static_cast<double>(respawns + 1);
}
BENCHMARK(BM_FireBreathFlamesStep300)->Unit(benchmark::kMicrosecond);

void BM_FireBreathFlamesDraw300(benchmark::State& state) {
    EffectEntryWorld world;
    sFireBenchTextureArg = reinterpret_cast<uintptr_t>(FireBenchTexels().data());
    FireBenchSpawnFlames();
    // Into their colour fades: every flame shown, growing and turning.
    for (int f = 0; f < 10; f++) {
        BattleAnim_UpdateParticlePool();
    }
    Fakes::FrameArena arena(16384);
    CameraNode camera{};
    camera.view.eyePosition = Vec3f{0.0f, 80.0f, 600.0f};
    for (auto _ : state) {
        arena.Rewind();
        ParticleGfx_AllocMatrixPool();
        BattleAnim_DrawWorldParticleChains(&camera);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["particles"] = Particle_CountActive();
    gParticleMatrices.particleMatrixPool = nullptr;
}
BENCHMARK(BM_FireBreathFlamesDraw300)->Unit(benchmark::kMicrosecond);

void BM_FireEntryRequests(benchmark::State& state) {
    EffectEntryWorld world;
    gBattleAnimQueue.battleAnimCurrentAnchor = 9;
    int requests = 0;
    for (auto _ : state) {
        BattleAnim_InitializeMove121Hit();
        // Give the emitters back so every round takes free ones from the same place.
        requests = 0;
        for (int i = 0; i < BATTLE_ANIM_EFFECT_SLOT_COUNT && gParticleSystem.battleAnimEffectSlots[i].inUse != 0; i++) {
            BattleAnim_FreeEffectSlot(&gParticleSystem.battleAnimEffectSlots[i]);
            requests++;
        }
        gParticleSystem.battleAnimEffectSlotIndex = 0;
    }
    state.counters["requests"] = requests;
}
BENCHMARK(BM_FireEntryRequests);

} // namespace
