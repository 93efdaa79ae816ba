#pragma once

// An opt-in report of where each picture's time goes, for finding stutter without a profiler.

#include "lumo/utils/Clock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace Rastra {

// GPU time and command buffers as a rendering API that measures them reports them; none does yet, so the report's
// GPU figures stay 0. Atomics, so kept beside the module's record.
extern std::atomic<uint64_t> gPortGpuBusyNs;
extern std::atomic<uint64_t> gPortGpuBuffers;
void PortGpuByLabel(const std::string& label, double seconds);

// The frame-time report of PORT_TRACE_FRAMETIME: samples of each picture's phases in milliseconds, one report line
// per period of at least 2 seconds. Main thread only (the label table has its own lock).
struct FrameTimeStats {
    std::array<std::vector<float>, 5> seg; // "wait", "run", "gui", "submit", "cpu"
    // Start of the period; the clock's zero until the first picture starts one.
    Lumo::MonotonicClock::time_point since{};
    uint64_t gpuNs0 = 0;
    uint64_t gpuBuf0 = 0;

    // Adds one picture's phases; when the period is over, builds the report line and starts a new period.
    // Returns the line (empty when the period goes on).
    std::string Add(float wait, float run, float gui, float submit, Lumo::MonotonicClock::time_point now);

    bool operator==(const FrameTimeStats&) const = default;
};

namespace FrameTiming {
// Forgets the report's samples, the GPU figures and the label table.
void Reset();
} // namespace FrameTiming

// Times one picture of the renderer window when PORT_TRACE_FRAMETIME is set; does nothing otherwise.
class FrameTimer {
public:
    FrameTimer();
    // Marks the end of phase 1 (wait), 2 (run) or 3 (gui).
    void Mark(int phase);
    // Ends the picture (submit) and writes a report when one is due.
    void Finish();

private:
    bool mOn;
    std::array<Lumo::MonotonicClock::time_point, 5> mTimes;
};

} // namespace Rastra
