#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/address_space.h"
#include "port/os/env_switches.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"
#include "rastra/interpreter/EnvSwitches.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// Logs the game's 64-byte allocations; all: every allocation that meets the LO-HI window.
constinit Lumo::EnvSwitch sAllocLog("PORT_ALLOCLOG");
// The allocation log window's low end, in hexadecimal within each megabyte (unset: 0).
constinit Lumo::EnvSwitch sAllocLogLo("PORT_ALLOCLOG_LO");
// The allocation log window's high end, in hexadecimal within each megabyte (unset: FFFFF).
constinit Lumo::EnvSwitch sAllocLogHi("PORT_ALLOCLOG_HI");
// Prints each change of the game's state number with its frame.
constinit Lumo::EnvSwitch sTraceState("PORT_TRACE_STATE");

constexpr int kF2LLines = 3001;
constexpr int kAlloc64Lines = 401;
constexpr long kAllocAllCalls = 2000001;

struct AllocWindow {
    unsigned long lo = 0;
    unsigned long hi = 0;
    bool operator==(const AllocWindow&) const = default;
};

// Guarded by TraceLoggersState::windowLock.
struct AllocWindowRecord {
    bool windowLoaded = false;
    AllocWindow window{};
    bool operator==(const AllocWindowRecord&) const = default;
};

// The counters are atomics and the lock is not copyable: they stay beside the record.
struct TraceLoggersState {
    // Counters of concurrent callers may miscount by one now and then, which is fine for a trace.
    std::atomic<int> lastState{-1};
    std::atomic<int> f2lCalls{0};
    std::atomic<int> alloc64Count{0};
    std::atomic<long> allocCalls{0};

    std::mutex windowLock;
    AllocWindowRecord record;
};

TraceLoggersState& TheTraceLoggersState() {
    static TraceLoggersState sState;
    return sState;
}

[[maybe_unused]] const bool kTraceLoggersRegistered =
    Lumo::StateRecords::Register("trace loggers", TheTraceLoggersState().record);

// The window is read from its switches on first use.
AllocWindow TheAllocWindow() {
    TraceLoggersState& state = TheTraceLoggersState();
    std::lock_guard lock(state.windowLock);
    if (!state.record.windowLoaded) {
        state.record.window.lo = sAllocLogLo.IsSet() ? std::strtoul(sAllocLogLo.Text().c_str(), nullptr, 16) : 0;
        state.record.window.hi = sAllocLogHi.IsSet() ? std::strtoul(sAllocLogHi.Text().c_str(), nullptr, 16) : 0xFFFFF;
        state.record.windowLoaded = true;
    }
    return state.record.window;
}

} // namespace

void Port::TraceLoggers::Reset() {
    TraceLoggersState& state = TheTraceLoggersState();
    state.lastState.store(-1);
    state.f2lCalls.store(0);
    state.alloc64Count.store(0);
    state.allocCalls.store(0);
    std::lock_guard lock(state.windowLock);
    state.record = {};
}

extern "C" void Port_TraceState(int state) {
    const int previous = TheTraceLoggersState().lastState.exchange(state);
    // The switch is looked at only when the state changes, so it can be set mid-run.
    if (state != previous && sTraceState.IsSetNow()) {
        std::fprintf(stderr, "[state] %d @frame %llu\n", state, static_cast<unsigned long long>(Port_ViTick()));
    }
}

extern "C" void Port_LogF2L(float mf[4][4], void* m) {
    if (!Rastra::Env::MtxLog() || TheTraceLoggersState().f2lCalls.fetch_add(1) >= kF2LLines) {
        return;
    }
    std::fprintf(stderr, "[f2l] %p: r0=%g %g %g %g r1=%g %g %g %g t=%g %g %g %g\n", m, mf[0][0], mf[0][1], mf[0][2],
                 mf[0][3], mf[1][0], mf[1][1], mf[1][2], mf[1][3], mf[3][0], mf[3][1], mf[3][2], mf[3][3]);
}

extern "C" void Port_LogAlloc(void* p, int n, void* caller) {
    if (!sAllocLog.IsSet()) {
        return;
    }
    const unsigned long slide = static_cast<unsigned long>(Port::ProgramSlide());
    if (sAllocLog.Text().rfind('a', 0) != 0) {
        if (n == 64 && TheTraceLoggersState().alloc64Count.fetch_add(1) < kAlloc64Lines) {
            std::fprintf(stderr, "[alloc] %p caller=%p slide=0x%lx\n", p, caller, slide);
        }
        return;
    }
    if (TheTraceLoggersState().allocCalls.fetch_add(1) >= kAllocAllCalls) {
        return;
    }
    const AllocWindow window = TheAllocWindow();
    const unsigned long a = reinterpret_cast<uintptr_t>(p) & 0xFFFFFul;
    if (a + static_cast<unsigned long>(n) > window.lo && a <= window.hi) {
        std::fprintf(stderr, "[alloc] %p size=0x%x caller=%p slide=0x%lx\n", p, static_cast<unsigned>(n), caller,
                     slide);
    }
}

extern "C" void Port_TraceJpeg(const char* what, int a, int b, int c) {
    if (Port::sPortTraceJpeg.IsSet()) {
        std::fprintf(stderr, "[jpeg] %s %d %d %d\n", what, a, b, c);
    }
}
