// Speed of the display-list translator: a fresh translation of a long raw list, and the cached prepare call that
// game code makes for every list pointer.

#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// 1,000 raw commands: vertex loads, matrices, triangles and mode words, big-endian, with their data after them.
std::vector<uint8_t> MakeRawList(uint32_t base, size_t* dataOffset) {
    std::vector<uint8_t> bytes;
    // Appends the highest byte first, whatever the host's byte order: 0x01004008 becomes 01 00 40
    // 08.
    auto word = [&bytes](uint32_t w) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(w >> shift));
        }
    };
    constexpr int kCommands = 1000;
    // The data starts right behind the commands, 1000 * 8 = 8000 bytes past base. The loop writes
    // 999 commands and the end command makes 1000; a changed count must keep this sum true.
    const uint32_t data = base + kCommands * 8;
    for (int i = 0; i < kCommands - 1; ++i) {
        switch (i % 4) {
        case 0:
            word(0x01004008); // four vertices
            word(data);
            break;
        case 1:
            word(0xDA380003);
            word(data + 64);
            break;
        case 2:
            word(0x05000204);
            word(0);
            break;
        default:
            word(0xE7000000);
            word(0);
            break;
        }
    }
    word(0xDF000000);
    word(0);
    *dataOffset = bytes.size();
    // 32 words are 128 bytes: 64 for the four vertices at data and 64 for the matrix at data + 64.
    for (int i = 0; i < 32; ++i) {
        word(0x00010002);
    }
    return bytes;
}

void BM_TranslateRawList1000(benchmark::State& state) {
    Port::AddressMap::Reset();
    Port::GfxTranslate::Reset();
    size_t dataOffset = 0;
    // The list's pointers are computed from PORT_VBLOB_BASE before the blob is registered, so this
    // relies on the address map being freshly reset and the first allocation landing at that base.
    std::vector<uint8_t> bytes = MakeRawList(PORT_VBLOB_BASE, &dataOffset);
    const uint32_t addr = Port_VAlloc(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port_GfxPrepareDL(addr));
        // Dropping the cached translation is not timed, but it is needed: without it the second
        // iteration would measure a cache hit.
        state.PauseTiming();
        Port_GfxFlushCache();
        Port_GfxFrameDone();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    Port::GfxTranslate::Reset();
    Port::AddressMap::Reset();
}
BENCHMARK(BM_TranslateRawList1000);

void BM_PrepareDLCached(benchmark::State& state) {
    Port::AddressMap::Reset();
    Port::GfxTranslate::Reset();
    size_t dataOffset = 0;
    std::vector<uint8_t> bytes = MakeRawList(PORT_VBLOB_BASE, &dataOffset);
    const uint32_t addr = Port_VAlloc(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    // The first call does the translation, so the loop sees only hits.
    Port_GfxPrepareDL(addr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port_GfxPrepareDL(addr));
    }
    Port::GfxTranslate::Reset();
    Port::AddressMap::Reset();
}
BENCHMARK(BM_PrepareDLCached);

} // namespace
