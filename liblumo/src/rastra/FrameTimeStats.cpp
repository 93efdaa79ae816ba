/*
 * Measures how long the phases of each picture take and turns the samples into a text report on
 * stderr. A FrameTimer stamps five points in time, and its Finish passes the four gaps between
 * them to FrameTimeStats::Add, which collects them in the one record sFrameTiming until a period
 * is over. GPU time arrives separately, as running totals and a table by label, and is joined in
 * when the report is built.
 */
#include "rastra/FrameTimeStats.h"

#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace Rastra {

std::atomic<uint64_t> gPortGpuBusyNs{0};
std::atomic<uint64_t> gPortGpuBuffers{0};

namespace {

struct FrameTimingState {
    FrameTimeStats stats;
    // Guarded by sGpuLabelLock.
    std::map<std::string, double> gpuByLabel;
    bool operator==(const FrameTimingState&) const = default;
};

// Guards sFrameTiming.gpuByLabel; a mutex, so kept beside the record.
std::mutex sGpuLabelLock;
FrameTimingState sFrameTiming;
// Defined after sFrameTiming because objects in one file are initialised in order, so the record
// is constructed before it is registered.
[[maybe_unused]] const bool kFrameTimingRegistered = Lumo::StateRecords::Register("frame timing", sFrameTiming);

// The trace mode, or null when the trace is off.
const char* TraceSwitch() {
    // Prints a frame-time report of the renderer window (2: with GPU time by label).
    static constinit Lumo::EnvSwitch sTrace("PORT_TRACE_FRAMETIME");
    return sTrace.CString();
}

float MsBetween(Lumo::MonotonicClock::time_point a, Lumo::MonotonicClock::time_point b) {
    return std::chrono::duration<float, std::milli>(b - a).count();
}

} // namespace

void FrameTiming::Reset() {
    {
        std::lock_guard lock(sGpuLabelLock);
        sFrameTiming = {};
    }
    // The record's gpuNs0 and gpuBuf0 are zero again, so the totals must be too, or the next
    // report would count GPU time from before the reset.
    gPortGpuBusyNs = 0;
    gPortGpuBuffers = 0;
}

void PortGpuByLabel(const std::string& label, double seconds) {
    std::lock_guard lock(sGpuLabelLock);
    sFrameTiming.gpuByLabel[label] += seconds;
}

std::string FrameTimeStats::Add(float wait, float run, float gui, float submit, Lumo::MonotonicClock::time_point now) {
    if (since == Lumo::MonotonicClock::time_point{}) {
        since = now;
    }
    const float values[5] = {wait, run, gui, submit, run + gui + submit};
    for (size_t i = 0; i < seg.size(); ++i) {
        seg[i].push_back(values[i]);
    }
    const double dt = std::chrono::duration<double>(now - since).count();
    // The first picture has just set since to now, so its dt is 0 and it returns here; the
    // divisions by dt below see 2.0 or more.
    if (dt < 2.0) {
        return {};
    }
    static const char* const kLabels[5] = {"wait", "run", "gui", "submit", "cpu"};
    const size_t n = seg[0].size();
    char line[512];
    size_t used = static_cast<size_t>(
        std::snprintf(line, sizeof line, "[frametime] %5.1f pictures/s", static_cast<double>(n) / dt));
    // snprintf returns the length it wanted, so after a cut used can pass the buffer's size; the
    // check keeps the remaining size from wrapping.
    for (size_t i = 0; i < seg.size() && used < sizeof line; ++i) {
        std::vector<float> sorted = seg[i];
        std::sort(sorted.begin(), sorted.end());
        double sum = 0.0;
        for (const float v : sorted) {
            sum += v;
        }
        // Index of the 95th percentile, rounded to nearest: 120 samples give 119 * 0.95 + 0.5 =
        // 113.55, so sorted[113].
        const auto p95 = std::min(n - 1, static_cast<size_t>(static_cast<double>(n - 1) * 0.95 + 0.5));
        used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, "  %s %.2f/%.2f", kLabels[i],
                                                  sum / static_cast<double>(n), static_cast<double>(sorted[p95])));
    }
    const double gpuMs = static_cast<double>(gPortGpuBusyNs.load() - gpuNs0) / 1e6;
    if (used < sizeof line) {
        // For example, 600 ms of GPU time over 120 pictures in 2 s prints 5.00 ms/picture and 30%
        // busy.
        std::snprintf(line + used, sizeof line - used, "  gpu %.2f ms/picture (%.0f%% busy, %.1f cmdbufs)",
                      gpuMs / static_cast<double>(n), gpuMs * 100.0 / (dt * 1000.0),
                      static_cast<double>(gPortGpuBuffers.load() - gpuBuf0) / static_cast<double>(n));
    }
    std::string report = std::string(line) + "   (avg/p95 ms)\n";
    const char* mode = TraceSwitch();
    if (mode != nullptr && std::strcmp(mode, "2") == 0) {
        // Held through the clear, so seconds added by another thread meanwhile land in the next
        // report.
        std::lock_guard lock(sGpuLabelLock);
        for (const auto& [label, seconds] : sFrameTiming.gpuByLabel) {
            char labelLine[128];
            std::snprintf(labelLine, sizeof labelLine, "[frametime]    gpu %-36s %.2f ms/picture\n", label.c_str(),
                          seconds * 1000.0 / static_cast<double>(n));
            report += labelLine;
        }
        sFrameTiming.gpuByLabel.clear();
    }
    for (auto& series : seg) {
        series.clear();
    }
    since = now;
    gpuNs0 = gPortGpuBusyNs.load();
    gpuBuf0 = gPortGpuBuffers.load();
    return report;
}

FrameTimer::FrameTimer() : mOn(TraceSwitch() != nullptr) {
    if (mOn) {
        mTimes[0] = Lumo::MonotonicClock::now();
    }
}

// The phase indexes mTimes directly; slot 0 is the start and Finish fills slot 4, so callers keep
// to 1, 2 and 3.
void FrameTimer::Mark(int phase) {
    if (mOn) {
        mTimes[static_cast<size_t>(phase)] = Lumo::MonotonicClock::now();
    }
}

void FrameTimer::Finish() {
    if (!mOn) {
        return;
    }
    mTimes[4] = Lumo::MonotonicClock::now();
    const std::string report =
        sFrameTiming.stats.Add(MsBetween(mTimes[0], mTimes[1]), MsBetween(mTimes[1], mTimes[2]),
                               MsBetween(mTimes[2], mTimes[3]), MsBetween(mTimes[3], mTimes[4]), mTimes[4]);
    if (!report.empty()) {
        std::fputs(report.c_str(), stderr);
    }
}

} // namespace Rastra
