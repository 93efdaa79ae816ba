#include "port/audio/acmd.h"

#include "fakes/AcmdFrame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

namespace {

// A frame is 552 samples at the console's 32006 Hz.
constexpr double kFrameSeconds = 552.0 / 32006.0;

bool Sounds(const std::vector<int16_t>& out) {
    return std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; });
}

// Goal: at least 300 times real time on one core for a typical frame (8 voices, the effect and the cry mix);
// 24 voices is the player's whole set.
void BM_AudioTaskTypicalFrame(benchmark::State& state) {
    Port::AudioHle::Reset();
    const Fakes::AcmdFrame frame(static_cast<int>(state.range(0)));
    Port_RunAudioTask(frame.Data(), frame.Bytes());
    if (!Sounds(frame.Output())) {
        state.SkipWithError("the frame's list makes no sound");
        return;
    }
    for (auto _ : state) {
        Port_RunAudioTask(frame.Data(), frame.Bytes());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate);
    state.counters["commands"] = static_cast<double>(frame.Bytes() / sizeof(Acmd));
}
BENCHMARK(BM_AudioTaskTypicalFrame)->Arg(8)->Arg(24);

// The pump's path: the copy taken at submission, then run.
void BM_AudioTaskCopyAndRun(benchmark::State& state) {
    Port::AudioHle::Reset();
    const Fakes::AcmdFrame frame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto copy = Port::AudioHle::CopyTask(frame.Data(), frame.Bytes());
        Port::AudioHle::RunTaskCopy(copy.get());
        benchmark::ClobberMemory();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AudioTaskCopyAndRun)->Arg(8);

} // namespace
