// The display-list check of PORT_VALIDATE_DL on a frame-sized list, against a walk that only reads the opcodes.

#include "port/capture/list_check.h"
#include "port/gfx/gfx_types.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr size_t kCommands = 200'000;

// Host data a game frame points at: vertices, matrices and textures spread over a few hundred KiB.
struct FrameData {
    std::vector<uint8_t> vertices = std::vector<uint8_t>(256 * 1024);
    std::vector<uint8_t> matrices = std::vector<uint8_t>(64 * 1024);
    std::vector<uint8_t> textures = std::vector<uint8_t>(512 * 1024);
    std::vector<Gfx> sublist;
    std::vector<Gfx> list;
};

uintptr_t At(std::vector<uint8_t>& bytes, uint32_t seed) {
    return reinterpret_cast<uintptr_t>(bytes.data() + (seed % (bytes.size() / 64)) * 64);
}

// Objects of a frame: a matrix, a texture load, vertex loads and triangles, with calls to a shared sub-list.
FrameData& Frame() {
    static FrameData data = [] {
        FrameData d;
        d.sublist = {{0xE7000000, 0}, {0xFCFFFFFF, 0xFFFCF279}, {0xDF000000, 0}};
        uint32_t seed = 99;
        while (d.list.size() + 16 < kCommands) {
            seed = seed * 1664525 + 1013904223;
            d.list.push_back({0xDA380007, At(d.matrices, seed)});
            d.list.push_back({0xFD100000, At(d.textures, seed >> 3)});
            d.list.push_back({0xF5100000, 0x07000000});
            d.list.push_back({0xE6000000, 0});
            d.list.push_back({0xF3000000, 0x073FF100});
            d.list.push_back({0xDE000000, reinterpret_cast<uintptr_t>(d.sublist.data())});
            for (int v = 0; v < 3; v++) {
                d.list.push_back({0x01020040, At(d.vertices, seed >> (v + 5))});
                d.list.push_back({0x05000204, 0});
                d.list.push_back({0x06000204, 0x00060402});
            }
            d.list.push_back({0xD8380002, 0x40});
        }
        d.list.push_back({0xDF000000, 0});
        return d;
    }();
    return data;
}

void BM_ValidateList(benchmark::State& state) {
    FrameData& frame = Frame();
    Port::Shots::ResetListCheck();
    for (auto _ : state) {
        Port::ValidateList(frame.list.data(), 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frame.list.size()));
}
BENCHMARK(BM_ValidateList)->Unit(benchmark::kMillisecond);

// Reference: the same list read once, opcode by opcode, with no checks.
void BM_ReadListOpcodes(benchmark::State& state) {
    FrameData& frame = Frame();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const Gfx& g : frame.list) {
            sum += static_cast<uint32_t>(g.w0 >> 24);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * frame.list.size()));
}
BENCHMARK(BM_ReadListOpcodes)->Unit(benchmark::kMillisecond);

} // namespace
