// Effect models as a busy move shows them. Sixteen models (every owner context lent) whose nodes carry the material
// callbacks, drawn by the scene graph under a camera: goal under 50 µs a frame, beside BM_GeoRenderCarriers
// (scene_graph_bench.cpp) of the same run, 200 plain carriers through the same renderer. One frame of the body tint,
// alpha and burst callbacks on both participants' bodies: goal under 2 µs.

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_tints.h"
#include "game/battle/effects/effect_materials.h"
#include "game/battle/effects/effect_models.h"
#include "game/battle/effects/owner_tints.h"
#include "game/gfx/gfx_buffer.h"
#include "game/models/model_renderer.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_node.h"
#include "game/scene/geo_render.h"

#include "fakes/BattleEffects.h"
#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using BattleEffectTesting::EffectWorld;

// One model for each owner context, so every allocation in the set-up loop takes a context of its
// own.
constexpr int kEffectModelBenchModels = BATTLE_ANIM_OWNER_CONTEXTS;
constexpr s16 kEffectModelBenchFirstAsset = 100;

// The callbacks a model's parts carry, three a model, taken in turn.
struct EffectModelBenchPart {
    GraphNodeCallback callback;
    // True when the callback is handed an EffectTexturePair, false when it is handed the texels
    // directly. The argument travels as an untyped pointer, so a wrong flag would make the
    // callback read the wrong kind of data.
    bool pair;
};
// Model i takes entries i, i + 1 and i + 2 modulo 6: model 5 carries entries 5, 0 and 1. Over 16
// models that makes 48 parts, each entry used 8 times.
constexpr std::array<EffectModelBenchPart, 6> kEffectModelBenchParts = {{
    {Particle_CreateDisplayList_CustomColors, true},
    {ParticleEffect_AllocateDisplayList, true},
    {BattleAnim_AllocateEffect49DisplayList, false},
    {Gfx_PaletteParticleDLCallback, false},
    {Particle_CreateDisplayList_Texture4b, false},
    {ParticleEffect_CreateNodeDL, true},
}};

// Builds the graph and places the models once, then times only the render of the root, in which
// the callbacks run. The part nodes are kept in a list so that the end can check what the
// callbacks left in them.
void BM_EffectModelMaterialsDraw(benchmark::State& state) {
    TrigTables::Fill();
    EffectWorld world;
    Fakes::FrameArena arena(1 << 14);
    // Every part starts on this one list, so its address also marks a part whose list was never
    // replaced.
    static const Gfx kEnd = {0xDF000000, 0};
    static u8 texels[32 * 32];
    EffectTexturePair pair = {texels, texels, {0, 0}, 2};
    MainPoolState* nodes = MainPool_AllocState(128 * 1024, MAIN_POOL_SIDE_LEFT);
    GraphNode* root = GeoNode_CreateContainer(nodes, nullptr);
    CameraNode* camera = GeoNode_CreateCamera(nodes, nullptr, 0, 0, 320, 240);
    GeoModelRootNode* modelRoot = GeoNode_CreateType4(nodes, nullptr, 0);
    GeoLayerListNode* layers = GeoNode_CreatePerspective(nodes, nullptr, 1);
    GraphNode_AppendChild(root, &camera->node);
    GraphNode_AppendChild(&camera->node, &modelRoot->node);
    GraphNode_AppendChild(&modelRoot->node, &layers->node);
    // The renderer's own global node hangs below the layers, which is how models started through
    // BattleAnim_InitModel come under this camera.
    GraphNode_AppendChild(&layers->node, &gModelRenderer.D_800AD1D0);
    ActiveVorplin owner{};
    std::vector<GeoDisplayListNode*> parts;
    for (int i = 0; i < kEffectModelBenchModels; i++) {
        GraphNode* model = GeoNode_CreateContainer(nodes, nullptr);
        for (int k = 0; k < 3; k++) {
            const EffectModelBenchPart& part = kEffectModelBenchParts[static_cast<size_t>(i + k) % 6];
            GeoDisplayListNode* dl = GeoNode_CreateDisplayList(nodes, nullptr, 1 + k, const_cast<Gfx*>(&kEnd));
            GraphNode_AppendChild(model, &dl->node);
            parts.push_back(dl);
            const uintptr_t arg = part.pair ? reinterpret_cast<uintptr_t>(&pair) : reinterpret_cast<uintptr_t>(texels);
            GeoNode_SetCallback(&dl->node, reinterpret_cast<uintptr_t>(part.callback), reinterpret_cast<void*>(arg));
        }
        // The model must stand in the asset table before BattleAnim_InitModel below names the same
        // id, 100 + i.
        gBattleAnimAssets.battleAnimAssetPointers[kEffectModelBenchFirstAsset + i] = model;
        Particle* p = Particle_New();
        p->vorplin = &owner;
        p->lifecycle = 1;
        p->byteParam0 = static_cast<u8>(i);
        // Sixteen steps of 4096 spread the models over the whole 16-bit range; from i = 8 on the
        // cast wraps, 32768 becoming -32768.
        p->rotation = Vec3s{0, static_cast<s16>(i * 4096), 0};
        DisplayObject* d = BattleAnim_AllocOwnerDisplayContext(p);
        p->displayObject = d;
        BattleAnim_InitModel(d, static_cast<s16>(kEffectModelBenchFirstAsset + i));
        p->origin = Vec3f{static_cast<f32>(i * 20 - 160), 10, static_cast<f32>(i * 5)};
        p->scale = 0.5f + static_cast<f32>(i) / 16;
        // Runs from 128 to 248 at i = 15, so it stays within a byte.
        p->prim_a = static_cast<u8>(128 + i * 8);
        // Comes after rotation, origin and scale are set, since the transform is worked out from
        // them. The models stand still, so once is enough.
        Particle_UpdateWorldTransform(p);
    }
    for (auto _ : state) {
        // Each frame writes its display lists from the same place again instead of piling them up
        // in the arena.
        arena.Rewind();
        Geo_RenderRootNode(root);
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["models"] = kEffectModelBenchModels;
    // Every part drawn took a list of its callback's own.
    double lists = 0;
    // Reads the nodes as the last frame left them; 48 means that each part got its own list.
    for (const GeoDisplayListNode* dl : parts) {
        lists += dl->displayList != &kEnd && dl->displayList != nullptr ? 1 : 0;
    }
    state.counters["lists"] = lists;
    // This global outlives the benchmark while its links lead into the graph built here, so it is
    // emptied.
    gModelRenderer.D_800AD1D0 = {};
    TrigTables::Clear();
}
BENCHMARK(BM_EffectModelMaterialsDraw)->Unit(benchmark::kMicrosecond);

// Ten particles, five callbacks on each of two bodies, are advanced once before timing; every
// measured frame then runs the same second step. Only the particles are restored, the bodies keep
// what the callbacks wrote.
void BM_OwnerTintCallbacksBothBodies(benchmark::State& state) {
    EffectWorld world;
    for (int n = 0; n < PARTICLE_PALETTE_COLORS; n++) {
        gParticlePalette.colors[n][0] = static_cast<u8>(4 * n);
        gParticlePalette.colors[n][1] = static_cast<u8>(255 - 4 * n);
        gParticlePalette.colors[n][2] = static_cast<u8>(3 * n);
    }
    for (int i = 0; i < PARTICLE_PALETTE_SET_SIZE; i++) {
        gParticlePalette.setA[i] = static_cast<u8>(20 + 5 * i);
    }
    std::array<ActiveVorplin, 2> bodies{};
    const std::array<ParticleCallback, 5> callbacks = {
        BattleAnim_CallbackOwnerTintPaletteFade, BattleAnim_CallbackOwnerTintRandomPaletteCycle,
        BattleAnim_RunRainbowHueChange, BattleAnim_CallbackOwnerModelAlphaFade, BattleAnim_CallbackModelBurstAlphaFade};
    // Each tint one frame into its running stage, restored before every frame so that none arrives and ends.
    std::vector<Particle> running;
    for (ActiveVorplin& body : bodies) {
        for (ParticleCallback cb : callbacks) {
            Particle p{};
            p.vorplin = &body;
            p.lifecycle = 1;
            p.param0 = 200;
            p.param1 = 3;
            p.byteParam0 = 40;
            p.byteParam1 = 12;
            p.byteParam2 = 2;
            cb(&p);
            running.push_back(p);
        }
    }
    std::vector<Particle> frame = running;
    for (auto _ : state) {
        // The vector already has the right size, so this copies ten particles without allocating.
        // The copy is part of the measured time.
        frame = running;
        for (size_t i = 0; i < frame.size(); i++) {
            // Particles were stored body by body in callback order, so the remainder finds the
            // matching callback: index 7 is the second body with callback 2.
            callbacks[i % callbacks.size()](&frame[i]);
        }
        benchmark::DoNotOptimize(bodies[1].displayObject.fogColor);
    }
    state.counters["callbacks"] = static_cast<double>(frame.size());
    gParticlePalette = {};
}
BENCHMARK(BM_OwnerTintCallbacksBothBodies)->Unit(benchmark::kNanosecond);

} // namespace
