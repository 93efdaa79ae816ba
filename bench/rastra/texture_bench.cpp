#include "rastra/ProcessState.h"
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/WordRanges.h"

#include "fakes/RecordingRenderingApi.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// An interpreter drawing into the null API, with texture state reset; `maxTexture` sizes the upload buffer.
struct TextureSetup {
    Rastra::GfxRenderingAPINull api;
    Fakes::FakeWindowBackend window;
    std::shared_ptr<Rastra::Interpreter> gfx = std::make_shared<Rastra::Interpreter>();

    explicit TextureSetup(int maxTexture = 64) {
        Rastra::ResetProcessState();
        api.mMaxTextureSize = maxTexture;
        Rastra::GfxSetInstance(gfx);
        gfx->SetGfxDebugger(std::make_shared<Rastra::GfxDebugger>());
        gfx->Init(&window, &api, "Bench", false, 640, 480, 0, 0, nullptr, nullptr);
    }
    ~TextureSetup() { Rastra::ResetProcessState(); }

    // Block-loads `image` (`width` texels of `siz` per row) into TMEM word 0 and points tile 0 at it.
    void Load(const std::vector<uint8_t>& image, uint8_t fmt, uint32_t siz, uint32_t width, uint32_t height) {
        const uint32_t line = siz == 0 ? width / 2 : width << (siz - 1);
        gfx->GfxDpSetTextureImage(fmt, siz, width, nullptr, 0, Rastra::RawTexMetadata{}, image.data());
        gfx->GfxDpSetTile(fmt, siz, 0, 0, 7, 0, 2, 0, 0, 2, 0, 0);
        gfx->GfxDpLoadBlock(7, 0, 0, width * height - 1, 0);
        gfx->GfxDpSetTile(fmt, siz, line / 8, 0, 0, 0, 2, 0, 0, 2, 0, 0);
        gfx->GfxDpSetTileSize(0, 0, 0, static_cast<uint16_t>((width - 1) * 4), static_cast<uint16_t>((height - 1) * 4));
    }
};

// A cached 4 KiB texture drawn again: content hash, cache lookup and bind.
void BM_TextureCacheHit4KiB(benchmark::State& state) {
    TextureSetup s;
    std::vector<uint8_t> image(4096);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<uint8_t>(i * 7);
    }
    s.Load(image, 0, 2, 32, 64);
    s.gfx->ImportTexture(0, 0, false);
    for (auto _ : state) {
        s.gfx->ImportTexture(0, 0, false);
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_TextureCacheHit4KiB);

// A 64 x 64 RGBA16 picture decoded with alpha bleeding (a filtered draw).
void BM_DecodeRgba16WithBleeding(benchmark::State& state) {
    TextureSetup s;
    std::vector<uint8_t> image(64 * 64 * 2);
    for (size_t i = 0; i < image.size(); i += 2) {
        image[i] = static_cast<uint8_t>(i);
        image[i + 1] = (i / 2) % 3 == 0 ? 0 : 1; // every third texel transparent
    }
    s.Load(image, 0, 2, 64, 64);
    s.gfx->mZdp->other_mode_h = 2u << 12;
    for (auto _ : state) {
        s.gfx->ImportTextureRgba16(0, false);
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_DecodeRgba16WithBleeding);

// A 256 x 256 CI8 picture through both palette banks.
void BM_DecodeCi8(benchmark::State& state) {
    TextureSetup s(256);
    std::vector<uint8_t> palette(512);
    for (size_t i = 0; i < palette.size(); i++) {
        palette[i] = static_cast<uint8_t>(i * 13);
    }
    s.gfx->GfxDpSetTextureImage(0, 2, 1, nullptr, 0, Rastra::RawTexMetadata{}, palette.data());
    s.gfx->GfxDpSetTile(0, 2, 0, 256, 6, 0, 2, 0, 0, 2, 0, 0);
    s.gfx->GfxDpLoadTlut(6, 255);
    std::vector<uint8_t> image(256 * 256);
    for (size_t i = 0; i < image.size(); i++) {
        image[i] = static_cast<uint8_t>(i * 31 + i / 256);
    }
    s.Load(image, 2, 1, 256, 256);
    s.gfx->mZdp->other_mode_h = 2u << 14;
    for (auto _ : state) {
        s.gfx->ImportTextureCi8(0, false);
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_DecodeCi8);

// A 4 KiB block load from a lifted array of 16-bit words: copy into texture memory and swap back.
void BM_TmemLoadWithWordSwap(benchmark::State& state) {
    TextureSetup s;
    std::vector<uint8_t> words(4096);
    for (size_t i = 0; i < words.size(); i++) {
        words[i] = static_cast<uint8_t>(i);
    }
    Port_RegisterWordArray(words.data(), words.size(), 2);
    s.gfx->GfxDpSetTextureImage(0, 2, 32, nullptr, 0, Rastra::RawTexMetadata{}, words.data());
    s.gfx->GfxDpSetTile(0, 2, 0, 0, 7, 0, 2, 0, 0, 2, 0, 0);
    for (auto _ : state) {
        s.gfx->GfxDpLoadBlock(7, 0, 0, 2047, 0);
    }
    state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_TmemLoadWithWordSwap);

} // namespace
