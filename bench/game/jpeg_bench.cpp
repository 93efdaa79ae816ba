// Speed of the game's JPEG decoding of a 320 x 240 baseline picture (the size of the game's full-screen pictures),
// with libjpeg-turbo's decoding of the same file to the same work as the same-run reference: the float transform,
// chroma replicated, 16-bit pixels. Time per picture. Goals: the stream half and the task together within 3x of
// libjpeg-turbo; the image grid's list in under 20 us.

#include "fakes/JpegDirectDecode.h"
#include "fakes/JpegFiles.h"

#include "game/ui/image_grid.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const std::vector<uint8_t>& Picture() {
    static const std::vector<uint8_t> file = JpegFiles::Encode(JpegFiles::SyntheticRgb(320, 240, 7), 320, 240, 85);
    return file;
}

void BM_JpegDecodeGame(benchmark::State& state) {
    const auto& file = Picture();
    for (auto _ : state) {
        JpegFiles::DirectDecode decode;
        auto slots = decode.Run(file);
        if (slots.size() != 320 * 240 * 2) {
            state.SkipWithError("the picture was refused");
            break;
        }
        benchmark::DoNotOptimize(slots.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 320 * 240);
}
BENCHMARK(BM_JpegDecodeGame)->Unit(benchmark::kMicrosecond);

void BM_JpegDecodeLibjpegTurbo(benchmark::State& state) {
    const auto& file = Picture();
    for (auto _ : state) {
        // 5-6-5 pixels, not dithered, the float transform and chroma replicated.
        auto pixels = JpegFiles::Decode(file, nullptr, nullptr, true);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 320 * 240);
}
BENCHMARK(BM_JpegDecodeLibjpegTurbo)->Unit(benchmark::kMicrosecond);

// The same with 8-bit RGB out, libjpeg-turbo's fastest path here (its colour conversion is vectorised for it).
void BM_JpegDecodeLibjpegTurboRgb24(benchmark::State& state) {
    const auto& file = Picture();
    for (auto _ : state) {
        auto rgb = JpegFiles::Decode(file);
        benchmark::DoNotOptimize(rgb.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 320 * 240);
}
BENCHMARK(BM_JpegDecodeLibjpegTurboRgb24)->Unit(benchmark::kMicrosecond);

void BM_ImageGridBuildDisplayList(benchmark::State& state) {
    std::vector<Vtx> vertices(IMAGE_GRID_VERTEX_BYTES / sizeof(Vtx));
    std::vector<Gfx> list(IMAGE_GRID_LIST_BYTES / sizeof(Gfx));
    static u16 texture[320 * 240];
    for (auto _ : state) {
        Gfx* end = ImageGrid_BuildDisplayList(0, 0, 0, vertices.data(), list.data(), texture, 320, 240);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_ImageGridBuildDisplayList)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The task half alone: one macroblock of typical coefficients, transformed and converted.
void BM_JpegTaskMacroblock(benchmark::State& state) {
    std::vector<s16> coefficients(6 * 64);
    std::vector<s16> work(6 * 64);
    for (int b = 0; b < 6; b++) {
        coefficients[64 * b] = static_cast<s16>(40 - 10 * b);
        coefficients[64 * b + 1] = 3;
        coefficients[64 * b + 2] = -2;
        coefficients[64 * b + 5] = 1;
    }
    u16 q[64];
    for (int i = 0; i < 64; i++) {
        q[i] = static_cast<u16>(4 + i / 4);
    }
    JpegTaskData task{reinterpret_cast<uintptr_t>(work.data()),
                      1,
                      2,
                      reinterpret_cast<uintptr_t>(q),
                      reinterpret_cast<uintptr_t>(q),
                      reinterpret_cast<uintptr_t>(q)};
    for (auto _ : state) {
        work = coefficients;
        Port_RunJpegTask(&task);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_JpegTaskMacroblock)->Unit(benchmark::kMicrosecond);

} // namespace
