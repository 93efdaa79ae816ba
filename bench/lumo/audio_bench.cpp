#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "lumo/audio/SoundMatrixDecoder.h"

namespace {

constexpr int kMatrixRate = 48000;

// Two seconds of music-like stereo: a chord whose voices sit at different places, under a slow swell, with a
// little noise, so that every band of the decoder has work.
std::vector<int16_t> MakeMusicLikeStereo() {
    const double voices[][3] = {{110.0, 0.9, 0.3}, {277.2, 0.2, 0.8}, {659.3, 0.6, 0.6}, {2637.0, 0.7, -0.4}};
    std::vector<int16_t> stereo;
    uint32_t noise = 12345;
    for (int i = 0; i < 2 * kMatrixRate; ++i) {
        const double t = static_cast<double>(i) / kMatrixRate;
        const double swell = 0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 0.5 * t);
        double left = 0.0;
        double right = 0.0;
        for (const auto& voice : voices) {
            const double v = std::sin(2.0 * std::numbers::pi * voice[0] * t);
            left += v * voice[1];
            right += v * voice[2];
        }
        noise = noise * 1664525u + 1013904223u;
        const double hiss = (static_cast<double>(noise >> 16) / 65536.0 - 0.5) * 0.05;
        stereo.push_back(static_cast<int16_t>(std::lround((left + hiss) * swell * 6000.0)));
        stereo.push_back(static_cast<int16_t>(std::lround((right - hiss) * swell * 6000.0)));
    }
    return stereo;
}

// One player buffer at a time through the same decoder, as playback feeds it; buffers of the given frame count.
void BM_MatrixDecodeBuffers(benchmark::State& state) {
    const auto stereo = MakeMusicLikeStereo();
    const auto frames = static_cast<size_t>(state.range(0));
    const size_t totalFrames = stereo.size() / 2;
    Lumo::SoundMatrixDecoder decoder(kMatrixRate);
    size_t at = 0;
    for (auto _ : state) {
        if (at + frames > totalFrames) {
            at = 0;
        }
        const auto decoded =
            decoder.Process(reinterpret_cast<const uint8_t*>(stereo.data() + at * 2), frames * 2 * sizeof(int16_t));
        benchmark::DoNotOptimize(decoded.Samples);
        benchmark::ClobberMemory();
        at += frames;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frames));
    // Seconds of sound decoded per second of wall time.
    state.counters["realtime_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(frames) / kMatrixRate,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatrixDecodeBuffers)->Arg(256)->Arg(1024)->Arg(4096)->UseRealTime();

} // namespace
