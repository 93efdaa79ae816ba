/*
 * Times FLift_Resolve over a synthetic set of 2048 symbols. The tables are built first and handed
 * over by pointer through SetTables; the timed loop then looks up changing addresses, and Reset
 * ends the use of the tables before the local ones leave scope.
 */
#include "port/lift/frist_lift.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Resolving a console address inside one of many lifted symbols (binary search plus offset translation).
void BM_ResolveLiftedSymbol(benchmark::State& state) {
    constexpr uint32_t kSymbols = 2048;
    static const FLiftType types[] = {{8, 16, 0, 2}};
    static const FLiftOp ops[] = {{FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0},
                                  {FLIFT_PTR, 4, 8, 4, 1, 4, 8, -1, 0, 0, 0, 0}};
    static std::vector<uint8_t> storage(kSymbols * 64);
    static std::vector<FLiftSym> syms;
    // The library may call this function several times, and the static vector keeps its entries
    // between calls.
    syms.clear();
    for (uint32_t i = 0; i < kSymbols; i++) {
        syms.push_back({0x80100000u + i * 0x40, 32, 4, 0, 0, 0, i * 0x40, storage.data() + i * 64});
    }
    static const FLiftImage images[] = {{"resident", 0x80000000u, 0}};
    const Port::Lift::Tables tables{images,  1, syms.data(), kSymbols, types,   1, ops, 2,
                                    nullptr, 0, nullptr,     0,        nullptr, 0, -1};
    Port::Lift::SetTables(&tables);
    uint32_t i = 0;
    for (auto _ : state) {
        // Iteration 2049 wraps to symbol 1: 0x80100000 + 0x40 + 12 = 0x8010004C.
        const uint32_t addr = 0x80100000u + (i++ % kSymbols) * 0x40 + 12;
        benchmark::DoNotOptimize(FLift_Resolve(addr));
    }
    Port::Lift::Reset();
}
BENCHMARK(BM_ResolveLiftedSymbol);

} // namespace
