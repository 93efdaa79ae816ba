#include "port/handheld/tobik_core.h"
#include "port/handheld/tobik_core_internal.h"
#include "port/handheld/tobik_present.h"

#include "fakes/TobikProgram.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The Tobik Player's picture of one console frame: a full frame picture with its palette, a handheld screen of
// varied shades under a cell map that uses all four palettes, the status strip and a fade on the frame.
// Goal: at most 0.15 ms.
void BM_TobikPlayerPresent(benchmark::State& state) {
    const std::vector<u8> rom = Fakes::Tobik::MakeRom({0x18, 0xFE});
    auto block = std::make_unique<TobikEmuMemory>();
    Port_TobikCoreSetSeams(TobikCoreSeams{});
    Port_TobikCoreReset(block->addressSpace, rom.data(), static_cast<u32>(rom.size()), nullptr, 0);
    auto& g = Port::TobikCore::G;
    for (int y = 0; y < kTobikScreenHeight; y++) {
        for (int x = 0; x < kTobikScreenWidth; x++) {
            g.shades[y][x] = static_cast<u8>((x / 3 + y / 5 + x * y) & 3);
        }
    }
    for (int y = 0; y < kVexaCellRows; y++) {
        for (int x = 0; x < kVexaCellColumns; x++) {
            g.vexaAttr[y][x] = static_cast<u8>((x + y) & 3);
        }
    }
    std::vector<u8> frame(256 * 224);
    for (size_t i = 0; i < frame.size(); i++) {
        frame[i] = static_cast<u8>(i * 7 + i / 256);
    }
    std::vector<u8> palette(512);
    for (size_t i = 0; i < palette.size(); i++) {
        palette[i] = static_cast<u8>(i * 13);
    }
    std::vector<u16> strip(320 * 16);
    for (size_t i = 0; i < strip.size(); i++) {
        strip[i] = i % 5 == 0 ? 0 : static_cast<u16>(i);
    }
    std::vector<u16> picture(320 * 240);
    for (auto _ : state) {
        Port_TobikPlayerPresent(picture.data(), frame.data(), palette.data(), strip.data(), 209, 0x40 | 12);
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations() * 320 * 240);
}
BENCHMARK(BM_TobikPlayerPresent)->Unit(benchmark::kMicrosecond);

// Same-run reference: copying the finished picture once.
void BM_TobikPictureCopyReference(benchmark::State& state) {
    std::vector<u16> from(320 * 240, 0x1234);
    std::vector<u16> to(320 * 240);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(u16));
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_TobikPictureCopyReference)->Unit(benchmark::kMicrosecond);

} // namespace
