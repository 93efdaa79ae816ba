// The effects' per-frame matrix pool: a frame of 364 particle transforms pushed into it (goal: under 40 µs, beside
// 364 x BM_MtxF_ToFixed of the same run, the conversion every push makes).

#include "game/battle/anim/particle_matrix.h"
#include "game/gfx/gfx_buffer.h"

#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"

#include <benchmark/benchmark.h>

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
        benchmark::DoNotOptimize(gDisplayListHead);
    }
    gParticleMatrixPool = nullptr;
    TrigTables::Clear();
}
BENCHMARK(BM_ParticleMatrixFramePush);

} // namespace
