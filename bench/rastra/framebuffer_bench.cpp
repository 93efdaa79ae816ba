/*
 * Times render target lookup, framebuffer read-back and textured rectangles on an interpreter
 * whose rendering API is a null one, so no GPU work enters the figures. Each benchmark builds its
 * own fixture, which installs a fresh interpreter as the process-wide instance and starts a frame.
 * Targets, pixels and command lists are prepared before the timed loop, which then repeats only
 * the path under test. The render target registry is process-wide state, so the fixture resets it
 * at both ends of its life.
 */
#include "rastra/ProcessState.h"
#include "rastra/backends/gfx_null/GfxRenderingAPINull.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"

#include "fakes/RecordingRenderingApi.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A null API whose read-backs hand out a fixed picture, as a real backend's finished read would.
class PictureApi : public Rastra::GfxRenderingAPINull {
public:
    std::vector<uint16_t> mPicture;

    void ReadFramebufferToCPU(int, uint32_t w, uint32_t h, uint16_t* buf) override {
        // The smaller of picture and request bounds the copy; pixels past it keep what the buffer
        // held.
        const size_t n = std::min(mPicture.size(), size_t{w} * h);
        std::memcpy(buf, mPicture.data(), n * 2);
    }
};

struct FramebufferSetup {
    PictureApi api;
    Fakes::FakeWindowBackend window;
    std::shared_ptr<Rastra::Interpreter> gfx = std::make_shared<Rastra::Interpreter>();
    std::unordered_map<Rastra::MtxS*, Rastra::MtxF> none;
    // 4 MiB, which is 64 spans of 0x10000 bytes for the lookup benchmark.
    std::vector<uint8_t> memory = std::vector<uint8_t>(size_t{4} << 20, 0);

    FramebufferSetup() {
        Rastra::ResetProcessState();
        Rastra::GfxSetInstance(gfx);
        gfx->SetGfxDebugger(std::make_shared<Rastra::GfxDebugger>());
        gfx->Init(&window, &api, "Bench", false, 640, 480, 0, 0, nullptr, nullptr);
        gfx->StartFrame();
    }
    // The body runs before the members are destroyed, so the reset happens while the API and
    // window still exist.
    ~FramebufferSetup() { Rastra::ResetProcessState(); }

    uint8_t* At(size_t offset) { return memory.data() + offset; }

    void Target(size_t offset, uint32_t w, uint32_t h) {
        // The width goes in less one, and the height reaches the interpreter only through the
        // scissor, in quarter pixels: 320 x 240 gives 319, then 1280 and 960.
        gfx->GfxDpSetColorImage(0, 2, w - 1, At(offset));
        gfx->GfxDpSetScissor(0, 0, 0, w * 4, h * 4);
    }
};

// Looking a texture address up among 64 render targets, as every textured triangle does.
void BM_RenderTargetLookupAmong64(benchmark::State& state) {
    FramebufferSetup s;
    constexpr size_t kSpan = 0x10000;
    for (size_t i = 0; i < 64; i++) {
        // A 64 x 32 target of 16-bit pixels takes 4,096 bytes, so targets a span apart never
        // overlap.
        s.Target(i * kSpan, 64, 32);
    }
    s.gfx->GfxDpSetColorImage(0, 2, 319, s.At(64 * kSpan));
    Rastra::RttFinishReadbacks();
    Rastra::Interpreter::RttHit hit;
    size_t i = 0;
    for (auto _ : state) {
        // 37 is coprime to 64, so the order 0, 37, 10, ... visits each target once in 64 lookups.
        // Byte 1000 lies inside a target, not at its start.
        const bool found = s.gfx->RttLookup(s.At((i * 37 % 64) * kSpan + 1000), &hit);
        benchmark::DoNotOptimize(found);
        i++;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RenderTargetLookupAmong64);

// Writing a finished 320 x 240 read-back into console memory in big-endian 5-5-5-1.
void BM_ReadbackConversion320x240(benchmark::State& state) {
    FramebufferSetup s;
    s.api.mPicture.resize(320 * 240);
    for (size_t i = 0; i < s.api.mPicture.size(); i++) {
        s.api.mPicture[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
    }
    // The video interface shows two other framebuffers, so a 320-wide image is a render target.
    Rastra::Services().ViFrameBufferState = [](uintptr_t) { return 0; };
    s.Target(0, 320, 240);
    // Without exactly one target the loop would time something other than the intended read-back.
    if (Rastra::gRenderTargets.offscreenFbs.size() != 1) {
        state.SkipWithError("no render target");
        return;
    }
    for (auto _ : state) {
        Rastra::gRenderTargets.curOffscreenAddr = reinterpret_cast<uintptr_t>(s.At(0));
        s.gfx->RttReadback();
        // Finishing inside the loop keeps each read-back's completion in its own iteration's time.
        Rastra::RttFinishReadbacks();
    }
    state.SetBytesProcessed(state.iterations() * 320 * 240 * 2);
}
BENCHMARK(BM_ReadbackConversion320x240)->Unit(benchmark::kMicrosecond);

// One run drawing 2,000 glyphs of 8 x 8 pixels from one font texture, as a text screen does.
void BM_GlyphRectangles2000(benchmark::State& state) {
    FramebufferSetup s;
    std::vector<uint8_t> font(128 * 64 * 2, 0x5A);
    std::vector<Rastra::RastraGfx> list;
    auto add = [&](uint64_t w0, uint64_t w1) {
        list.push_back(Rastra::RastraGfx{{static_cast<uintptr_t>(w0), static_cast<uintptr_t>(w1)}});
    };
    add(0xFC000000 | 0x127E03, 0xFFFFF3F9 & 0x1FCFFFFF); // combiner: texture times primitive
    add(0xFD000000 | (2u << 19) | 127, reinterpret_cast<uintptr_t>(font.data()));
    add(0xF5000000 | (2u << 19), 7u << 24);
    add(0xF3000000, 7u << 24 | (128u * 64 - 1) << 12);
    add(0xF5000000 | (2u << 19) | (32u << 9), 0);
    add(0xF2000000, (127u * 4) << 12 | (63u * 4));
    for (uint32_t g = 0; g < 2000; g++) {
        const uint32_t x = (g % 40) * 8 * 4;
        // 40 x 30 glyphs fill 320 x 240, so glyph 1200 starts again at the top, over the first.
        const uint32_t y = (g / 40 % 30) * 8 * 4;
        // Texture coordinates have five fraction bits: glyph 17 starts at texel (8, 8), sent as
        // (256, 256).
        const uint32_t s0 = (g % 16) * 8 * 32;
        const uint32_t t0 = (g / 16 % 8) * 8 * 32;
        add(uint64_t{0xE4} << 24 | (x + 32) << 12 | (y + 32), x << 12 | y);
        add(uint64_t{0xE1} << 24, uint64_t{s0} << 16 | t0);
        // Steps have ten fraction bits, so 1024 advances one texel per pixel.
        add(uint64_t{0xF1} << 24, 1024u << 16 | 1024u);
    }
    add(0xDF000000, 0);
    for (auto _ : state) {
        s.gfx->Run(list.data(), s.none);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    state.counters["triangles/run"] =
        static_cast<double>(s.api.mTrianglesDrawn) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_GlyphRectangles2000)->Unit(benchmark::kMillisecond);

} // namespace
