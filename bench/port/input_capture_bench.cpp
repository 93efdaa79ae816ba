// Per-retrace costs of the input stage and the display side: latching and recording the pads, hashing a frame.

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "port/capture/cpu_frames.h"
#include "port/engine/runtime.h"
#include "port/input/input_stage.h"
#include "port/os/os_clock.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A CPU-drawn picture: a gradient with some text-like noise, not one repeated byte.
std::vector<uint16_t> Picture() {
    std::vector<uint16_t> pixels(320 * 240);
    uint32_t seed = 12345;
    for (size_t i = 0; i < pixels.size(); i++) {
        seed = seed * 1664525 + 1013904223;
        const uint16_t shade = static_cast<uint16_t>((i % 320) / 10 << 6 | (i / 320) / 8);
        pixels[i] = (seed >> 28) == 0 ? static_cast<uint16_t>(seed >> 8) : shade;
    }
    return pixels;
}

void BM_HashFrame(benchmark::State& state) {
    const std::vector<uint16_t> pixels = Picture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Port::Capture::HashFrame(pixels.data()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Port::Capture::kFrameBytes));
}
BENCHMARK(BM_HashFrame)->Unit(benchmark::kMicrosecond);

// One lockstep retrace's pad work with a recording open: the published pads change every few retraces (a player
// holding directions and tapping buttons), so a line is written on a fair share of them.
void BM_LatchAndRecordPerRetrace(benchmark::State& state) {
    Fakes::TemporaryFolder folder;
    Fakes::ScopedEnv record("PORT_RECORD", folder.File("bench.rec"));
    Fakes::ScopedEnv replay("PORT_REPLAY", std::nullopt);
    Port::ResetRuntime();
    Port::Input::InstallHooks();
    Port::Input::Setup();
    OSContPad pads[MAXCONTROLLERS] = {};
    uint64_t retrace = 0;
    for (auto _ : state) {
        retrace++;
        if (retrace % 4 == 0) {
            pads[0].button = static_cast<u16>(retrace / 4 * 0x1021);
            pads[0].stick_x = static_cast<s8>(retrace % 97);
            Port::PublishPads(pads);
        }
        Port::Os::gTick.store(retrace);
        Port::Input::SyncAndPlanner(retrace);
        Port::Os::LatchPads(Port_RouteTick());
    }
    Port_InputFinish();
    Port::ResetRuntime();
}
BENCHMARK(BM_LatchAndRecordPerRetrace)->Unit(benchmark::kMicrosecond);

} // namespace
