// The effects' per-frame work. The matrix pool: a frame of 364 particle transforms pushed into it (goal: under
// 40 µs, beside 364 x BM_MtxF_ToFixed of the same run, the conversion every push makes). One effect update with 300
// emitters waiting, 300 particles running a two-stage behaviour and 8 callback slots (goal: under 250 µs). One
// particle quad drawn with its transform (goal: under 150 ns a quad).

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_draw.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_pool.h"
#include "game/gfx/gfx_buffer.h"

#include "fakes/BattleEffects.h"
#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

// Particles spread over the stage, each turned and scaled differently, as a busy move draws them.
struct Placement {
    Vec3f position;
    Vec3s rotation;
    f32 scale;
};

std::vector<Placement> Particles() {
    std::vector<Placement> placed(PARTICLE_MATRIX_PUSH_LIMIT);
    for (size_t i = 0; i < placed.size(); i++) {
        const auto f = static_cast<f32>(i);
        placed[i] = {{f * 3.5f - 600, f * 0.75f, 400 - f * 2.25f},
                     {static_cast<s16>(i * 911), static_cast<s16>(i * 1777), static_cast<s16>(i * 3001)},
                     0.25f + f / 512};
    }
    return placed;
}

void BM_ParticleMatrixFramePush(benchmark::State& state) {
    TrigTables::Fill();
    const std::vector<Placement> placed = Particles();
    Fakes::FrameArena arena(8192);
    for (auto _ : state) {
        arena.Rewind();
        ParticleGfx_AllocMatrixPool();
        for (Placement p : placed) {
            ParticleGfx_PushTransformMatrix(&p.position, &p.rotation, p.scale);
        }
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    gParticleMatrices.particleMatrixPool = nullptr;
    TrigTables::Clear();
}
BENCHMARK(BM_ParticleMatrixFramePush);

// A spark: set up once, then it drifts, spins, animates its frames and counts its phases for as long as it lives.
void BenchSparkBehaviour(Particle* p) {
    switch (p->lifecycle) {
    case 1:
        p->motionStep = Vec3f{0.5f, 1.25f, -0.75f};
        p->rotationStep = Vec3s{300, 500, 700};
        Particle_AdvanceLifecycle(p);
        break;
    case 2:
        p->motionOffset.x += p->motionStep.x;
        p->motionOffset.y += p->motionStep.y;
        p->motionOffset.z += p->motionStep.z;
        p->rotation.x = static_cast<s16>(p->rotation.x + p->rotationStep.x);
        p->rotation.y = static_cast<s16>(p->rotation.y + p->rotationStep.y);
        Particle_AnimateFramesForwardLooped(p, 0, 7, 1, 2, -1);
        if (Particle_TickPhaseTimer(p, 20) != 0) {
            Particle_IncrementPhase(p);
        }
        break;
    default:
        break;
    }
}

s32 BenchSlotRun() {
    return 0;
}

void BenchSlotDraw() {}

void BM_EffectUpdateFullPools(benchmark::State& state) {
    TrigTables::Fill();
    BattleEffectTesting::EffectWorld world;
    ParticleDescriptor descriptor{};
    for (int i = 0; i < BATTLE_ANIM_EFFECT_SLOT_COUNT; i++) {
        // Emitters still waiting for their first emission, far past the measured frames.
        BattleAnim_CreateEffectSlot(30000, 4, 3, &BenchSparkBehaviour, &descriptor, nullptr, 0, 0, 0, 255, 0, 0);
    }
    for (int i = 0; i < PARTICLE_POOL_SIZE; i++) {
        Particle* p = Particle_New();
        if (BattleAnim_IsNoRecord(p) != 0) {
            state.SkipWithError("the particle pool is smaller than the benchmark");
            return;
        }
        Particle_InitLifecycle(p);
        p->updateCallback = &BenchSparkBehaviour;
        p->origin = Vec3f{static_cast<f32>(i), 10.0f, static_cast<f32>(-i)};
        p->scale = 1.0f;
    }
    for (int i = 0; i < BATTLE_ANIM_EFFECT_SLOTS; i++) {
        BattleAnim_RegisterEffectSlot(&BenchSlotRun, &BenchSlotDraw);
    }
    for (auto _ : state) {
        BattleEffectTesting::EffectWorld::Update();
    }
    state.counters["particles"] = Particle_CountActive();
    TrigTables::Clear();
}
// The emitters wait 30000 frames: the measured frames stay short of their first emission.
BENCHMARK(BM_EffectUpdateFullPools)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void BM_ParticleTransformedQuad(benchmark::State& state) {
    TrigTables::Fill();
    const std::vector<Placement> placed = Particles();
    std::array<Vtx, 4> quad{};
    Fakes::FrameArena arena(8192);
    int64_t quads = 0;
    for (auto _ : state) {
        arena.Rewind();
        ParticleGfx_AllocMatrixPool();
        for (Placement p : placed) {
            ParticleGfx_DrawTransformedQuad(&p.position, &p.rotation, p.scale, quad.data());
        }
        quads += static_cast<int64_t>(placed.size());
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.SetItemsProcessed(quads);
    state.counters["per_quad"] =
        benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    gParticleMatrices.particleMatrixPool = nullptr;
    TrigTables::Clear();
}
BENCHMARK(BM_ParticleTransformedQuad);

} // namespace
