#include "port/kiv9/kiv9.h"

#include "fakes/Kiv9Encoder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Game-like data: runs of repeated records with small variations, a quarter of it noise.
std::vector<uint8_t> GameLikeData(size_t n) {
    std::mt19937 rng(7);
    std::vector<uint8_t> v;
    v.reserve(n);
    while (v.size() < n) {
        if (rng() % 4 == 0) {
            for (int i = 0; i < 64; i++) {
                v.push_back(static_cast<uint8_t>(rng()));
            }
        } else {
            const uint8_t base = static_cast<uint8_t>(rng());
            for (int i = 0; i < 256; i++) {
                v.push_back(static_cast<uint8_t>(base + (i % 16 == 0 ? rng() % 3 : 0)));
            }
        }
    }
    v.resize(n);
    return v;
}

// Goal: at least 500 MB/s of output.
void BM_Kiv9DecodeThroughput(benchmark::State& state) {
    const auto data = GameLikeData(static_cast<size_t>(state.range(0)));
    const auto stream = Fakes::Kiv9Encode(data);
    std::vector<uint8_t> out(data.size());
    for (auto _ : state) {
        const auto r = Port::Kiv9::Decode(stream.data(), stream.size(), out.data(), out.size());
        benchmark::DoNotOptimize(r.written);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Kiv9DecodeThroughput)->Arg(64 << 10)->Arg(1 << 20);

} // namespace
