// Speed of the creature icons. Goal: the commands of one icon slot (the model posed, both passes over the icon
// scene, the render target and its fill) in under 0.5 ms, for a model of 40 animated parts that each carry a
// display list, as a creature model has.

#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/math/vector_math.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "game/ui/vorp_icon.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr int kIconBenchParts = 40;
constexpr s32 kIconBenchSpecies = 25;

// A texture bank over a row of animated parts, each with a display-list part on the opaque layer, in host words.
std::vector<uintptr_t> IconBenchModelLayout(const Gfx* partList) {
    std::vector<uintptr_t> words = {0x17000000u, 0, 0, 0, 0, 0x05000000u};
    for (uintptr_t i = 0; i < kIconBenchParts; i++) {
        words.insert(words.end(),
                     {0x1D000000u | i << 16 | i, 0x00100020u, 0x00300000u, 0x00400050u, 0x10000u, 0x10000u, 0x10000u,
                      0x05000000u, 0x1E010000u | i, reinterpret_cast<uintptr_t>(partList), 0x06000000u});
    }
    words.insert(words.end(), {0x06000000u, 0x01000000u});
    return words;
}

void BM_IconSlotCommands(benchmark::State& state) {
    Game::Reset();
    std::vector<u8> area((8u << 20) + 64);
    MainPool_Init(area.data(), area.data() + (8u << 20));
    for (int i = 0; i < 5120; i++) {
        gSineTable[i] = static_cast<f32>(std::sin(2.0 * std::numbers::pi * i / 4096.0));
    }
    Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_RIGHT);
    const s16 percent = 120;
    std::memcpy(&D_80064C5C[kIconBenchSpecies - 1][2], &percent, sizeof percent);

    static const Gfx kPartList[] = {{0x01004008u, 0}, {0x05000204u, 0}, {0xDF000000u, 0}};
    const std::vector<uintptr_t> layout = IconBenchModelLayout(kPartList);
    MainPoolState* nodes = MainPool_AllocState(1u << 20, MAIN_POOL_SIDE_LEFT);
    GraphNode* roots[2] = {GeoLayout_Process(nodes, reinterpret_cast<uintptr_t>(layout.data())), nullptr};
    ModelLoadResult model{};
    model.modelId = kIconBenchSpecies;
    model.nodeCount = 1;
    model.modelRoot = roots;
    ModelLoadContext ctx{};
    ctx.flags = MODEL_CONTEXT_MODELS;
    ctx.loadedModel = &model;

    VorpIconRenderer* renderer = VorpIcon_CreateRenderList(&ctx, 6, 64, 64);
    VorpIcon_SetSpeciesSlot(renderer, 0, kIconBenchSpecies, 0x0843);
    size_t commands = 0;
    for (auto _ : state) {
        Gfx_DiscardDisplayList();
        const Gfx* start = gGfxBuffer.displayListHead;
        VorpIcon_RenderSlot(renderer, 0);
        commands = static_cast<size_t>(gGfxBuffer.displayListHead - start);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["commands"] = static_cast<double>(commands);
    std::memset(D_80064C5C, 0, sizeof D_80064C5C);
    Game::Reset();
}
BENCHMARK(BM_IconSlotCommands)->Unit(benchmark::kMicrosecond);

} // namespace
