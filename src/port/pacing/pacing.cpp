/*
 * Measures how evenly frames arrive and reports it on stderr while pacing trace is on.
 * Port_PacingNote receives a timestamp for a retrace, a drawn or a shown frame, turns the gap
 * since the previous one into a count of 60 Hz frames, and adds it to that kind's recent and total
 * statistics. Every 600 retraces StatsLine formats both sets and the recent one starts over. The
 * statistics share one lock, while the retrace counter and vblank source are atomics installed
 * from outside. Port_DisplayFollowWindow separately traces which display the window is on.
 */
#include "port/pacing/pacing.h"

#include "port/pacing/pacing_stats.h"

#include "lumo/utils/StateRecords.h"
#include "port/pacing/steady_clock.h"
#include "rastra/backends/BackendEnv.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
// Bins stand for 1, 2, 3, 4 and 5 or more frames.
constexpr int kHist = 5;

// Every interval is kept, since percentiles need the full set; the total therefore grows until
// Reset.
struct Stats {
    std::vector<float> ms;
    uint64_t offGrid = 0;
    uint64_t breaks = 0;
    uint64_t hist[kHist] = {};
    bool operator==(const Stats&) const = default;
};

// The series' names, by kind.
constexpr const char* kSeriesNames[PORT_PACE_KINDS] = {"retrace", "drawn", "shown"};

struct Series {
    // 0 means no timestamp yet, so the first note sets a start and yields no interval.
    int64_t last = 0;
    // -1 means there is no earlier interval to compare with, so the next one cannot count as a
    // rhythm break.
    int32_t lastFrames = -1;
    Stats window;
    Stats total;
    bool operator==(const Series&) const = default;
};

using Rastra::BackendEnv::sTracePacing;

// The resettable part of the pacing state.
struct PacingRecord {
    // Guarded by PacingState::statsLock.
    Series series[PORT_PACE_KINDS] = {};
    uint64_t retraces = 0;

    // Main thread only (Port_DisplayFollowWindow).
    int64_t nextDisplayCheck = 0;
    int lastDisplay = -1;
    bool operator==(const PacingRecord&) const = default;
};

// The lock and the atomic seams are not copyable and stay beside the record.
struct PacingState {
    std::mutex statsLock; // guards record.series and record.retraces
    PacingRecord record;

    // Set at composition or by a test while no clock thread runs.
    std::atomic<uint64_t (*)()> retraceCounter{nullptr};
    std::atomic<bool (*)(int64_t*, int64_t*)> vblankSource{nullptr};
};

PacingState& ThePacingState() {
    static PacingState sState;
    return sState;
}

[[maybe_unused]] const bool kPacingRegistered = Lumo::StateRecords::Register("pacing", ThePacingState().record);

uint64_t RetraceCount() {
    const auto counter = ThePacingState().retraceCounter.load();
    return counter != nullptr ? counter() : 0;
}

void Add(Stats& s, float ms, int frames, bool off, bool brk) {
    s.ms.push_back(ms);
    s.offGrid += off ? 1 : 0;
    s.breaks += brk ? 1 : 0;
    // Intervals that round to 0 frames enter no bin, so the printed shares can add up to less than
    // 100%. A gap of 7 frames goes into the last bin.
    if (frames > 0) {
        s.hist[std::min(frames, kHist) - 1] += 1;
    }
}

void Print(const char* scope, const char* series, const Stats& stats) {
    const std::string line = Port::Pacing::StatsLine(scope, series, stats.ms, stats.offGrid, stats.breaks, stats.hist);
    if (!line.empty()) {
        std::fputs(line.c_str(), stderr);
    }
}

} // namespace

extern "C" bool Port_DisplayVblank(int64_t* period, int64_t* vblank) {
    // This platform learns nothing about the display's refresh; tests may stand in for one.
    const auto source = ThePacingState().vblankSource.load();
    // With no source installed the answer is false and both outputs stay untouched.
    return source != nullptr && source(period, vblank);
}

extern "C" void Port_BeforePresent(void) {}

extern "C" void Port_PreciseTimingThread(void) {}

extern "C" void Port_DisplayFollowWindow(void* sdlWindow) {
    PacingState& state = ThePacingState();
    const int64_t now = Port_SteadyNs();
    if (sdlWindow == nullptr || now < state.record.nextDisplayCheck) {
        return;
    }
    // The display is looked up at most twice a second. The deadline moves before the lookup, so a
    // failed one also waits half a second.
    state.record.nextDisplayCheck = now + 500'000'000;
    const int display = SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(sdlWindow));
    if (display < 0 || display == state.record.lastDisplay) {
        return;
    }
    // Remembered before the mode is queried, so a failed query is not repeated while the window
    // stays on this display.
    state.record.lastDisplay = display;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        return;
    }
    if (Port_PacingTrace()) {
        const char* name = SDL_GetDisplayName(display);
        std::fprintf(stderr, "[pacing] window on display %u (%s): %dx%d at %.2f Hz\n", static_cast<unsigned>(display),
                     name ? name : "?", mode.w, mode.h, static_cast<double>(mode.refresh_rate));
    }
}

extern "C" bool Port_PacingTrace(void) {
    return sTracePacing.IsSet();
}

extern "C" void Port_PacingNote(int32_t kind, int64_t tNs) {
    if (!sTracePacing.IsSet() || kind < 0 || kind >= PORT_PACE_KINDS) {
        return;
    }
    PacingState& state = ThePacingState();
    std::lock_guard lock(state.statsLock);
    Series& s = state.record.series[kind];
    if (s.last != 0 && tNs > s.last) {
        const float ms = static_cast<float>(static_cast<double>(tNs - s.last) / 1'000'000.0);
        if (sTracePacing.Text() == "2") {
            std::fprintf(stderr, "[pacing] %s %.2f phase %.2f at %.3f\n", kSeriesNames[kind], static_cast<double>(ms),
                         -1.0, static_cast<double>(tNs) / 1'000'000.0);
        }
        // A gap of over a second is treated as a pause: it enters no statistics, and the interval
        // after it is not compared with the one before.
        if (ms > 1000.0f) {
            s.lastFrames = -1;
        } else {
            // The gap is rounded to whole frames and is off the grid when more than 2 ms from
            // them. 33.9 ms is 2 frames and on the grid; 20 ms is 1 frame but 3.3 ms off; 8 ms
            // rounds to 0 and counts as off.
            const int frames = static_cast<int>(std::lround(static_cast<double>(ms) / kFrameMs));
            const bool off = frames == 0 || std::fabs(static_cast<double>(ms) - frames * kFrameMs) > 2.0;
            // A break is any change of frame count between neighbours, so 1, 1, 2, 1 holds two.
            const bool brk = s.lastFrames >= 0 && s.lastFrames != frames;
            s.lastFrames = frames;
            Add(s.window, ms, frames, off, brk);
            Add(s.total, ms, frames, off, brk);
        }
    }
    // A timestamp that arrives out of order must not move the mark back, or the next interval
    // would come out too long.
    if (s.last < tNs) {
        s.last = tNs;
    }
    if (kind == PORT_PACE_RETRACE) {
        state.record.retraces += 1;
        if (state.record.retraces % 600 == 0) {
            // The installed counter runs with statsLock held, so it must not call Port_PacingNote,
            // which would deadlock.
            std::fprintf(stderr, "[pacing] frame %llu:\n", static_cast<unsigned long long>(RetraceCount()));
            for (int each = 0; each < PORT_PACE_KINDS; each++) {
                Print("10s", kSeriesNames[each], state.record.series[each].window);
                // Only the statistics restart; last and lastFrames stay, so the interval across
                // the report is still measured.
                state.record.series[each].window = Stats{};
            }
            for (int each = 0; each < PORT_PACE_KINDS; each++) {
                Print("total", kSeriesNames[each], state.record.series[each].total);
            }
        }
    }
}

void Port::SetDisplayVblankForTesting(bool (*source)(int64_t* period, int64_t* vblank)) {
    ThePacingState().vblankSource.store(source);
}

namespace Port::Pacing {

void SetRetraceCounter(uint64_t (*counter)()) {
    ThePacingState().retraceCounter.store(counter);
}

// Also removes the installed counter and vblank source, which must be set again afterwards if they
// are wanted.
void Reset() {
    PacingState& state = ThePacingState();
    {
        std::lock_guard lock(state.statsLock);
        state.record = {};
    }
    state.retraceCounter.store(nullptr);
    state.vblankSource.store(nullptr);
}

// kind indexes the array directly and must be from 0 to PORT_PACE_KINDS - 1.
Totals TotalsForTesting(int kind) {
    PacingState& state = ThePacingState();
    std::lock_guard lock(state.statsLock);
    const Stats& stats = state.record.series[kind].total;
    Totals totals;
    totals.count = stats.ms.size();
    totals.offGrid = stats.offGrid;
    totals.breaks = stats.breaks;
    std::copy(std::begin(stats.hist), std::end(stats.hist), std::begin(totals.hist));
    return totals;
}

// Takes ms by value because it sorts it; the caller's samples keep their order. No samples give an
// empty string, which Print skips.
std::string StatsLine(const char* scope, const char* series, std::vector<float> ms, uint64_t offGrid, uint64_t breaks,
                      const uint64_t (&hist)[5]) {
    if (ms.empty()) {
        return {};
    }
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    auto percentile = [&](double p) {
        // Picks the nearest rank without interpolating: with 5 samples, p 0.5 gives index 2 and p
        // 0.95 gives 4.3, cut to index 4, the largest.
        const size_t at = static_cast<size_t>(static_cast<double>(n - 1) * p + 0.5);
        return static_cast<double>(ms[std::min(n - 1, at)]);
    };
    char histText[128] = "";
    size_t used = 0;
    for (int bin = 0; bin < kHist; bin++) {
        if (hist[bin] == 0) {
            continue;
        }
        const bool last = bin == kHist - 1;
        const int written = std::snprintf(histText + used, sizeof(histText) - used, " %s%d:%.1f%%", last ? ">=" : "",
                                          bin + 1, static_cast<double>(hist[bin]) * 100.0 / static_cast<double>(n));
        // snprintf returns the length it wanted, so a sum that reaches the buffer size means the
        // text was cut. Stopping here keeps used within the buffer.
        if (written < 0 || used + static_cast<size_t>(written) >= sizeof(histText)) {
            break;
        }
        used += static_cast<size_t>(written);
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "[pacing] %-6s %-7s n %5zu  p50 %5.1f  p95 %5.1f  p99 %5.1f  max %6.1f ms  off-grid %5.1f%%  "
                  "rhythm breaks %5.1f%%  frames%s\n",
                  scope, series, n, percentile(0.5), percentile(0.95), percentile(0.99), static_cast<double>(ms.back()),
                  static_cast<double>(offGrid) * 100.0 / static_cast<double>(n),
                  static_cast<double>(breaks) * 100.0 / static_cast<double>(n), histText);
    return line;
}

} // namespace Port::Pacing
