// The Boom use effect at its busiest: one effect update on the frame of its timeline with the most particles alive
// (its held model, pulse, expanding and side models, outward and rising puffs, screen and owner tints), goal under
// 150 µs, beside BM_EffectUpdateFullPools of the same run (300 emitters waiting and 300 particles on a two-stage
// behaviour).

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/boom_effects.h"
#include "game/models/model_animation_events.h"

#include "fakes/EffectEntryWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using EffectEntryTesting::EffectEntryWorld;

union BoomBenchAsset {
    GraphNode node;
    TransformAnimData anim;
};

// Every effect asset a model whose animation lasts 40 frames: the models stay for the whole timeline.
struct BoomBenchAssets {
    BoomBenchAssets() {
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            assets[id] = {};
            assets[id].anim.endFrame = 40;
            gBattleAnimAssets.battleAnimAssetPointers[id] = &assets[id];
        }
    }
    ~BoomBenchAssets() {
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            gBattleAnimAssets.battleAnimAssetPointers[id] = nullptr;
        }
    }
    std::vector<BoomBenchAsset> assets = std::vector<BoomBenchAsset>(BATTLE_ANIM_ASSETS);
};

// Runs the use entry and its first `frames` frames.
void BoomBenchPlayTo(EffectEntryWorld& world, ActiveVorplin* user, int frames) {
    world.RunEntry(&BattleAnim_InitializeBoomUse, 9, 0, user, user);
    for (int f = 0; f < frames; f++) {
        EffectEntryWorld::Update();
    }
}

void BM_BoomUseBusiestFrame(benchmark::State& state) {
    EffectEntryWorld world;
    BoomBenchAssets assets;
    ActiveVorplin user{};
    user.displayObject.objectType = 1;
    // The busiest frame: the most particles alive after it.
    int busiest = 1;
    int most = 0;
    world.RunEntry(&BattleAnim_InitializeBoomUse, 9, 0, &user, &user);
    for (int f = 1; f <= 90; f++) {
        EffectEntryWorld::Update();
        if (Particle_CountActive() > most) {
            most = Particle_CountActive();
            busiest = f;
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        BoomBenchPlayTo(world, &user, busiest - 1);
        state.ResumeTiming();
        EffectEntryWorld::Update();
    }
    state.counters["frame"] = busiest;
    state.counters["particles"] = most;
}
BENCHMARK(BM_BoomUseBusiestFrame)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace
