#include <benchmark/benchmark.h>

#include "lumo/thread/poolix/thread_pool.h"

namespace {

// One task handed to a worker and its result read back: the cost of a synchronous resource load's detour.
void BM_PoolSubmitAndFutureRoundTrip(benchmark::State& state) {
    Poolix::thread_pool pool(static_cast<Poolix::concurrency_t>(state.range(0)));
    int value = 0;
    for (auto _ : state) {
        auto future = pool.submit_task([&value] { return ++value; }, Poolix::pr::highest);
        benchmark::DoNotOptimize(future.get());
    }
}
BENCHMARK(BM_PoolSubmitAndFutureRoundTrip)->Arg(1)->Arg(4);

// Many tasks of mixed priority queued at once, then drained.
void BM_PoolBurstOfPrioritisedTasks(benchmark::State& state) {
    Poolix::thread_pool pool(4);
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; i++) {
            (void)pool.submit_task([] {}, static_cast<Poolix::priority_t>(i % 64 - 32));
        }
        pool.wait();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PoolBurstOfPrioritisedTasks)->Arg(1024);

} // namespace
