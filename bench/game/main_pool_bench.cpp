#include "game/runtime/memory/memory_main.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One allocation and its release at either end of the main pool (each takes and returns the pool's lock).
void BM_MainPoolAllocFreePair(benchmark::State& state) {
    static std::vector<u8> area(1 << 20);
    MainPool_Init(area.data(), area.data() + area.size());
    const s32 side = static_cast<s32>(state.range(0));
    for (auto _ : state) {
        void* block = MainPool_Alloc(256, side);
        benchmark::DoNotOptimize(block);
        MainPool_TryFree(block);
    }
}
BENCHMARK(BM_MainPoolAllocFreePair)->Arg(0)->Arg(1);

void BM_MainPoolPushPop(benchmark::State& state) {
    static std::vector<u8> area(1 << 20);
    MainPool_Init(area.data(), area.data() + area.size());
    for (auto _ : state) {
        MainPool_PushState(POOL_TAG('B', 'N', 'C', 'H'));
        benchmark::DoNotOptimize(MainPool_Alloc(64, 0));
        MainPool_PopState(POOL_TAG('B', 'N', 'C', 'H'));
    }
}
BENCHMARK(BM_MainPoolPushPop);

} // namespace
