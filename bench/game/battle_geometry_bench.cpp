// The move geometry's per-frame work, each with its goal: a ripple sheet's Move047Trail_BuildGfx (under 20 µs, beside
// the same number of commands written raw in the same run), 50 move 80 trails updated and drawn (under 40 µs),
// Radial20_Draw with ten kind-2 meshes in flight (under 100 µs) and one water wave step on the 256 points (under
// 10 µs).

#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheets.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/water_grid.h"
#include "game/gfx/gfx_buffer.h"

#include "fakes/FrameArena.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_RippleSheetBuildGfx(benchmark::State& state) {
    Fakes::FrameArena arena(4096);
    std::vector<Gfx> list(4096);
    Move047Trail_InitPool(1800);
    for (int f = 0; f < 20; f++) {
        Move047Trail_AdvanceTimer();
    }
    for (auto _ : state) {
        arena.Rewind();
        benchmark::DoNotOptimize(Move047Trail_BuildGfx(list.data()));
    }
}
BENCHMARK(BM_RippleSheetBuildGfx);

// The floor under the sheet: its 1,136 commands written without computing anything.
void BM_RawCommandsOfASheet(benchmark::State& state) {
    std::vector<Gfx> list(4096);
    for (auto _ : state) {
        Gfx* g = list.data();
        for (uintptr_t i = 0; i < 1136; i++) {
            Gfx_Append(&g, 0x01001002 | (i & 0xF), i);
        }
        benchmark::DoNotOptimize(g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RawCommandsOfASheet);

void BM_FiftyPetalTrailsUpdatedAndDrawn(benchmark::State& state) {
    Fakes::FrameArena arena(8192);
    std::vector<Gfx> list(4096);
    Move080Trail_Init();
    for (int i = 0; i < TRAIL50_POOL; i++) {
        const auto f = static_cast<f32>(i);
        Move080Trail_Start(f * 7 - 175, 60 + f, f * 3 - 75, 4, 0.5f, -1, 255, 150, 200, 200, 0.2f, 3.0f, 10.0f, 30000);
    }
    for (int f = 0; f < 30; f++) {
        Move080Trail_IsComplete(); // past the swirl: flying, with every node spread out
    }
    for (auto _ : state) {
        arena.Rewind();
        Move080Trail_IsComplete();
        benchmark::DoNotOptimize(Move080Trail_Draw(list.data()));
    }
}
BENCHMARK(BM_FiftyPetalTrailsUpdatedAndDrawn);

void BM_TenKind2RadialMeshesDrawn(benchmark::State& state) {
    Fakes::FrameArena arena(16384);
    std::vector<Gfx> list(16384);
    Radial20_ResetPool();
    for (int i = 0; i < RADIAL20_POOL; i++) {
        const auto f = static_cast<f32>(i);
        Radial20_VariantB(f * 20 - 100, 40, 0, 6, 0.5f, 1, 2, 200, 100, 50, 180, 0.15f, 2.0f, 12.0f, 30000);
    }
    for (int f = 0; f < 25; f++) {
        Radial20_IsComplete(); // every node on its way
    }
    for (auto _ : state) {
        arena.Rewind();
        benchmark::DoNotOptimize(Radial20_Draw(list.data()));
    }
}
BENCHMARK(BM_TenKind2RadialMeshesDrawn);

void BM_WaterWaveStep(benchmark::State& state) {
    sMove057RampStep = 0.002;
    sMove057RampLateStep = 0.0005;
    sMove057RampLimit = 0.2;
    sMove057RampReset = 0.1f;
    Move057TerrainGrid_Init(1, 0, 30000);
    for (int f = 0; f < 90; f++) {
        Move057TerrainGrid_UpdateWaves();
    }
    for (auto _ : state) {
        if (gMoveGeometry.waterHeightMap.frame > 29000) {
            gMoveGeometry.waterHeightMap.frame = 100;
        }
        benchmark::DoNotOptimize(Move057TerrainGrid_UpdateWaves());
    }
}
BENCHMARK(BM_WaterWaveStep);

} // namespace
