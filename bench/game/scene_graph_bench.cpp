#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/math/vector_math.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A main pool, the frame arenas and a sine table, as a scene finds them.
struct SceneBenchRuntime {
    std::vector<u8> area = std::vector<u8>(8u << 20);

    explicit SceneBenchRuntime(u32 arenaUnits) {
        Game::Reset();
        MainPool_Init(area.data(), area.data() + area.size());
        for (int i = 0; i < 5120; i++) {
            gSineTable[i] = static_cast<f32>(std::sin(2.0 * std::numbers::pi * i / 4096.0));
        }
        Gfx_InitDisplayListBuffers(arenaUnits, MAIN_POOL_SIDE_RIGHT);
    }
    ~SceneBenchRuntime() { Game::Reset(); }
};

// A model-like layout in host form: 250 groups of a node, an opened level with one more node, and its close, under
// one container: 1,000 commands, 500 nodes of the kinds models use most.
std::vector<u64> ModelLayout() {
    std::vector<u64> w = {0x09000000, 0x05000000};
    static const Gfx kEnd = {0xDF000000, 0};
    const u64 dl = reinterpret_cast<uintptr_t>(&kEnd);
    for (int g = 0; g < 250; g++) {
        switch (g % 5) {
        case 0: // animated part
            w.insert(w.end(), {0x1D000000u | static_cast<u64>(g & 0x7F) << 16 | (g & 0xFF), 0x00100020, 0x00300040,
                               0x00500060, 0x10000, 0x10000, 0x10000});
            break;
        case 1: // translate and rotate
            w.insert(w.end(), {0x1B000000, 0x002D005A, 0x00100020, 0x00300040});
            break;
        case 2: // material
            w.insert(w.end(), {0x23010000, dl, 0x00000000, 0xFFFFFFFF});
            break;
        case 3: // display object
            w.insert(w.end(), {0x1F000001, 0x0000005A, 0x00000010, 0x00200030, 0x00640064, 0x00640000});
            break;
        default: // display list with matrix
            w.insert(w.end(), {0x20010000, 0x002D0000, 0x00000010, 0x00200030, dl});
            break;
        }
        w.insert(w.end(), {0x05000000, 0x22010000, dl, 0x06000000});
    }
    w.insert(w.end(), {0x06000000, 0x01000000});
    return w;
}

// Goal: at most 100 us per layout of 1,000 commands into about 500 nodes.
void BM_GeoLayoutModel(benchmark::State& state) {
    SceneBenchRuntime runtime(0x1000);
    const std::vector<u64> layout = ModelLayout();
    MainPoolState* nodes = MainPool_AllocState(1u << 20, MAIN_POOL_SIDE_LEFT);
    for (auto _ : state) {
        MainPool_ResetState(nodes);
        benchmark::DoNotOptimize(GeoLayout_Process(nodes, reinterpret_cast<uintptr_t>(layout.data())));
    }
    state.counters["commands"] = 1000;
}
BENCHMARK(BM_GeoLayoutModel)->Unit(benchmark::kMicrosecond);

// Goal: under 200 us per render of 200 display-list carriers spread over the nine layers, with a material node
// before every tenth, under a camera, model root and perspective list.
void BM_GeoRenderCarriers(benchmark::State& state) {
    SceneBenchRuntime runtime(0x8000);
    static const Gfx kEnd = {0xDF000000, 0};
    MainPoolState* nodes = MainPool_AllocState(256 * 1024, MAIN_POOL_SIDE_LEFT);
    GraphNode* root = GeoNode_CreateContainer(nodes, nullptr);
    CameraNode* camera = GeoNode_CreateCamera(nodes, nullptr, 0, 0, 320, 240);
    GeoModelRootNode* model = GeoNode_CreateType4(nodes, nullptr, 0);
    GeoLayerListNode* list = GeoNode_CreatePerspective(nodes, nullptr, 1);
    GraphNode_AppendChild(root, &camera->node);
    GraphNode_AppendChild(&camera->node, &model->node);
    GraphNode_AppendChild(&model->node, &list->node);
    GraphNode* parent = &list->node;
    for (int i = 0; i < 200; i++) {
        if (i % 10 == 0) {
            GeoMaterialNode* material =
                GeoNode_CreateMaterial(nodes, nullptr, static_cast<s16>(i % 3), -1, nullptr, -1, -1, 200, 100, 50, 255);
            GraphNode_AppendChild(&list->node, &material->node);
            parent = &material->node;
        }
        Vec3f at = {static_cast<f32>(i), 0, 0};
        Vec3s turn = {0, static_cast<s16>(i * 300), 0};
        GeoDisplayListMatrixNode* carrier = GeoNode_CreateDisplayListMatrixFromTransform(
            nodes, nullptr, i % GEO_LAYER_COUNT, const_cast<Gfx*>(&kEnd), &at, &turn);
        GraphNode_AppendChild(parent, &carrier->node);
    }
    for (auto _ : state) {
        Geo_RenderRootNode(root);
        Gfx_DiscardDisplayList();
    }
    state.counters["carriers"] = 200;
}
BENCHMARK(BM_GeoRenderCarriers)->Unit(benchmark::kMicrosecond);

// Goal: under 100 ns per matrix commit (an arena block plus the fixed-point conversion).
void BM_GeoMatrixCommit(benchmark::State& state) {
    SceneBenchRuntime runtime(0x4000);
    GeoRender_InitMatrixStack();
    Vec3f at = {12.5f, -3.25f, 400.0f};
    Vec3s turn = {0x1234, 0x2345, 0x3456};
    MtxF_SetRotationTranslationF(&gGeoRender.D_800AB460.mtx[0], &at, &turn);
    int taken = 0;
    for (auto _ : state) {
        GeoRender_CommitMatrix();
        benchmark::DoNotOptimize(gGeoRender.D_800AB460.fixed[0]);
        if (++taken == 1500) {
            taken = 0;
            Gfx_DiscardDisplayList();
        }
    }
}
BENCHMARK(BM_GeoMatrixCommit);

} // namespace
