#include "port/os/os_clock.h"

#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/env_switches.h"
#include "port/os/host_threads.h"
#include "port/os/os_core.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/os_tasks.h"
#include "port/os/port_os.h"
#include "port/os/retrace_schedule.h"
#include "port/os/stop_frame.h"
#include "port/pacing/pacing.h"
#include "port/pacing/steady_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

namespace Port::Os {

// Written by the clock thread, read by the game's and the main thread: atomics, beside the record; the reset clears
// them.
std::atomic<uint64_t> gTick{0};
std::atomic<int64_t> gLastRetraceNs{0};
std::atomic<int64_t> gClockLagNs{0};
std::atomic<bool> gDisplayPaced{false};
std::atomic<int64_t> gRetraceVblank{0};
std::atomic<int64_t> gRetracePeriod{0};
std::atomic<bool> gStop{false};

namespace {

// Prints every lockstep timer set, with its countdown.
constinit Lumo::EnvSwitch sTraceTimers("PORT_TRACE_TIMERS");
// Ends the run with status 0 when the game reaches this route tick.
constinit Lumo::EnvSwitch sStopAt("PORT_STOP_AT");

struct VTimer {
    uint64_t due;
    uint64_t seq;
    OSMesgQueue* mq;
    OSMesg msg;
    bool operator==(const VTimer&) const = default;
};

// The clock's resettable state; the locks that guard it are in ClockState.
struct ClockRecord {
    // Guarded by clockLock.
    uint64_t vTime = 0;     // gVTime
    uint64_t countBump = 0; // gCountBump
    std::vector<VTimer> vTimers;
    uint64_t timerSeq = 0;

    uint64_t idleEpoch = 0; // guarded by idleLock

    // Guarded by viLock.
    OSMesgQueue* viQueue = nullptr;
    OSMesg viMsg{};
    uint32_t viEvery = 1;

    // Guarded by stepLock; made when the lockstep clock starts.
    std::optional<RetraceSchedule> schedule;
    double slowRetraceMs = 0;
    bool operator==(const ClockRecord&) const = default;
};

// The clock's state beside the published facts above: the locks, the condition and the atomics are not copyable
// and stay beside the record.
struct ClockState {
    std::mutex clockLock; // gClockLock
    std::mutex idleLock;  // gIdleLock
    std::condition_variable idleCv;
    std::mutex viLock; // gViLock
    // One lockstep step at a time: the clock thread's, or one that a console thread takes as it leaves the game
    // idle, so that the retrace or timer message goes straight to its receiver without waking the clock first.
    std::mutex stepLock;
    ClockRecord record;

    std::atomic<bool> viRunning{false};       // the clock or the retrace thread was started
    std::atomic<bool> lockstepRunning{false}; // console threads may take steps
    std::atomic<int64_t> waitStartNs{0};      // when the last step set the game going
    std::atomic<uint64_t> steps{0};
};

ClockState& TheClockState() {
    static ClockState sState;
    return sState;
}

[[maybe_unused]] const bool kClockRegistered =
    Lumo::StateRecords::Register("console time and retrace clock", TheClockState().record);

void PostRetraceMessage(uint64_t retrace) {
    OSMesgQueue* queue;
    OSMesg msg;
    uint32_t every;
    {
        ClockState& state = TheClockState();
        std::lock_guard lock(state.viLock);
        queue = state.record.viQueue;
        msg = state.record.viMsg;
        every = state.record.viEvery;
    }
    if (queue != nullptr && retrace % every == 0) {
        port_PostMesgFromIrq(queue, msg);
    }
}

double Ms(int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// No console thread can run and the task queue is drained. Drained is read twice: a task may be queued between
// the first read and the idle test.
bool ClockSeesGameIdle() {
    return TasksDrained() && port_ThreadsIdle() && TasksDrained();
}

// One step of the lockstep clock, with the step lock held and the game idle: the earliest timer due by the next
// retrace fires (time stops at it; no retrace in this step), or else the next retrace comes.
void StepClock(ClockState& state) {
    const uint64_t tick = gTick.load();
    const uint64_t nextVi = (tick + 1) * kTicksPerRetrace;
    {
        std::unique_lock lock(state.clockLock);
        auto& timers = state.record.vTimers;
        auto due = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->due <= nextVi &&
                (due == timers.end() || it->due < due->due || (it->due == due->due && it->seq < due->seq))) {
                due = it;
            }
        }
        if (due != timers.end()) {
            const VTimer timer = *due;
            timers.erase(due);
            state.record.vTime = std::max(state.record.vTime + state.record.countBump, timer.due);
            state.record.countBump = 0;
            lock.unlock();
            port_PostMesgFromIrq(timer.mq, timer.msg);
            state.waitStartNs.store(Port_SteadyNs());
            state.steps.fetch_add(1);
            return;
        }
    }

    if (Port::sPortTracePacing.IsSet()) {
        const int64_t now = Port_SteadyNs();
        const int64_t last = gLastRetraceNs.load();
        if (last != 0 && Ms(now - last) > state.record.slowRetraceMs) {
            std::fprintf(stderr, "[pace] frame %llu: %.1f ms since the last retrace (game busy %.1f ms)\n",
                         static_cast<unsigned long long>(tick), Ms(now - last), Ms(now - state.waitStartNs.load()));
        }
    }
    state.record.schedule->Wait();
    Port_PacingNote(PORT_PACE_RETRACE, Port_SteadyNs());
    {
        std::lock_guard lock(state.clockLock);
        state.record.vTime = std::max(state.record.vTime + state.record.countBump, nextVi);
        state.record.countBump = 0;
    }
    const uint64_t retrace = tick + 1;
    gTick.store(retrace);
    gLastRetraceNs.store(Port_SteadyNs());

    const OsHooks& hooks = Hooks();
    if (hooks.syncAndPlanner) {
        hooks.syncAndPlanner(retrace);
    }
    LatchPads(RouteTick());
    if (hooks.freezeCheck && hooks.freezeCheckEnabled && hooks.freezeCheckEnabled()) {
        hooks.freezeCheck(retrace);
    }
    PostRetraceMessage(retrace);
    state.waitStartNs.store(Port_SteadyNs());
    state.steps.fetch_add(1);
}

void LockstepClock() {
    ClockState& state = TheClockState();
    const double speed = Port_Speed();
    if (speed == 1.0) {
        Port_PreciseTimingThread();
    }
    const int64_t reportAfterMs = Port::sPortTracePacing.IsSet() ? 150 : 3000;
    {
        std::lock_guard step(state.stepLock);
        const auto periodUs = static_cast<int64_t>(16667.0 / speed);
        state.record.slowRetraceMs = static_cast<double>(periodUs) / 1000.0 * 1.5 + 2.0;
        state.record.schedule.emplace();
    }
    state.waitStartNs.store(Port_SteadyNs());
    state.lockstepRunning.store(true);
    // The game not idle for reportAfterMs since the last step is reported once per wait; a step by a console
    // thread starts a new wait.
    bool reported = false;
    uint64_t stepsSeen = state.steps.load();
    for (;;) {
        uint64_t epoch;
        {
            std::lock_guard lock(state.idleLock);
            epoch = state.record.idleEpoch;
        }
        {
            std::lock_guard step(state.stepLock);
            if (gStop.load()) {
                return;
            }
            if (ClockSeesGameIdle()) {
                StepClock(state);
                continue;
            }
        }
        {
            std::unique_lock lock(state.idleLock);
            Lumo::TheClock().WaitForNs(state.idleCv, lock, 1'000'000,
                                       [&] { return state.record.idleEpoch != epoch || gStop.load(); });
        }
        if (const uint64_t steps = state.steps.load(); steps != stepsSeen) {
            stepsSeen = steps;
            reported = false;
        }
        if (!reported && Port_SteadyNs() - state.waitStartNs.load() > reportAfterMs * 1'000'000) {
            std::fprintf(stderr, "[clock] frame %llu: game not idle for %lld ms (tasks drained: %d)\n",
                         static_cast<unsigned long long>(gTick.load()), static_cast<long long>(reportAfterMs),
                         TasksDrained() ? 1 : 0);
            port_DumpThreads();
            reported = true;
        }
    }
}

void RealTimeRetraces() {
    RetraceSchedule schedule;
    if (Port_Speed() == 1.0) {
        Port_PreciseTimingThread();
    }
    for (uint64_t retrace = 1; !gStop.load(); retrace++) {
        schedule.Wait();
        if (gStop.load()) {
            return;
        }
        const int64_t now = Port_SteadyNs();
        Port_PacingNote(PORT_PACE_RETRACE, now);
        gTick.store(retrace);
        gLastRetraceNs.store(now);
        PostRetraceMessage(retrace);
    }
}

void ReceiveTimer(uint64_t countdown) {
    OSMesgQueue queue;
    OSMesg slot;
    port_osCreateMesgQueue(&queue, &slot, 1);
    port_osSetTimer(nullptr, countdown, 0, &queue, OSMesg{});
    port_osRecvMesg(&queue, nullptr, OS_MESG_BLOCK);
}

} // namespace

void BumpIdleEpoch() {
    ClockState& state = TheClockState();
    {
        std::lock_guard lock(state.idleLock);
        state.record.idleEpoch++;
    }
    state.idleCv.notify_all();
}

bool StepFromIdleThread() {
    ClockState& state = TheClockState();
    if (!state.lockstepRunning.load()) {
        return false;
    }
    std::unique_lock step(state.stepLock, std::try_to_lock);
    if (!step.owns_lock() || gStop.load() || !ClockSeesGameIdle()) {
        return false;
    }
    // The step runs as the clock would: on a host thread, which never waits for the token.
    struct AsHostThread {
        Thread* self = Self();
        AsHostThread() { SetSelf(nullptr); }
        ~AsHostThread() { SetSelf(self); }
        AsHostThread(const AsHostThread&) = delete;
        AsHostThread& operator=(const AsHostThread&) = delete;
    };
    {
        const AsHostThread asHost;
        StepClock(state);
    }
    // A step that woke nobody leaves the next one to the clock thread.
    if (ClockSeesGameIdle()) {
        step.unlock();
        BumpIdleEpoch();
    }
    return true;
}

void Clock::Reset() {
    ClockState& state = TheClockState();
    {
        const std::scoped_lock locks(state.stepLock, state.clockLock, state.viLock, state.idleLock);
        // Byte for byte: the retrace message is a union.
        Lumo::StateRecords::Reset(state.record);
    }
    state.lockstepRunning.store(false);
    state.waitStartNs.store(0);
    state.steps.store(0);
    state.viRunning.store(false);
    gTick.store(0);
    gLastRetraceNs.store(0);
    gClockLagNs.store(0);
    gDisplayPaced.store(false);
    gRetraceVblank.store(0);
    gRetracePeriod.store(0);
    gStop.store(false);
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" OSTime port_osGetTime(void) {
    if (!Port_Lockstep()) {
        return osGetTime();
    }
    ClockState& state = TheClockState();
    std::lock_guard lock(state.clockLock);
    state.record.countBump += 1000;
    return state.record.vTime + state.record.countBump;
}

extern "C" u32 port_osGetCount(void) {
    if (!Port_Lockstep()) {
        return osGetCount();
    }
    return static_cast<u32>(port_osGetTime());
}

extern "C" s32 port_osSetTimer(OSTimer* /*timer*/, OSTime countdown, OSTime /*interval*/, OSMesgQueue* mq, OSMesg msg) {
    if (Port_Lockstep()) {
        ClockState& state = TheClockState();
        std::lock_guard lock(state.clockLock);
        state.record.vTimers.push_back(
            VTimer{state.record.vTime + state.record.countBump + std::max<OSTime>(countdown, 2000),
                   ++state.record.timerSeq, mq, msg});
        if (sTraceTimers.IsSet()) {
            std::fprintf(stderr, "[timer] frame %llu countdown %llu\n", static_cast<unsigned long long>(gTick.load()),
                         static_cast<unsigned long long>(countdown));
        }
        return 0;
    }
    const int64_t delayUs = static_cast<int64_t>(static_cast<double>(countdown * 64 / 3000) / Port_Speed());
    const int64_t start = Port_SteadyNs();
    StartHostThread([delayUs, start, mq, msg] {
        if (delayUs > 0) {
            Port::SleepUntilNs(start + delayUs * 1000);
        }
        if (!gStop.load()) {
            port_PostMesgFromIrq(mq, msg);
        }
    });
    return 0;
}

Port::Os::RetraceQueue Port::Os::CurrentRetraceQueue() {
    ClockState& state = TheClockState();
    std::lock_guard lock(state.viLock);
    return {state.record.viQueue, state.record.viEvery};
}

extern "C" void port_osViSetEvent(OSMesgQueue* mq, OSMesg msg, u32 retraceCount) {
    ClockState& state = TheClockState();
    std::lock_guard lock(state.viLock);
    state.record.viQueue = mq;
    state.record.viMsg = msg;
    state.record.viEvery = retraceCount == 0 ? 1 : retraceCount;
}

extern "C" void port_osCreateViManager(OSPri /*pri*/) {
    if (TheClockState().viRunning.exchange(true)) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = Port_StopSoonSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);

    if (Port_Lockstep()) {
        if (Port::Hooks().inputSetup) {
            Port::Hooks().inputSetup();
        }
        if (sStopAt.IsSet()) {
            Port::SetStopFrame(static_cast<uint64_t>(sStopAt.Integer(0)));
        }
        StartHostThread(LockstepClock);
    } else {
        StartHostThread(RealTimeRetraces);
    }
}

extern "C" void port_NotifyMaybeIdle(void) {
    BumpIdleEpoch();
}

extern "C" uint64_t Port_ViTick(void) {
    return gTick.load();
}

extern "C" int64_t Port_NextRetraceNs(void) {
    const int64_t last = gLastRetraceNs.load();
    const int64_t period = static_cast<int64_t>(16'666'667.0 / Port_Speed());
    if (last == 0 || period < 1'000'000) {
        return 0;
    }
    return last + period;
}

extern "C" int64_t Port_ClockLagNs(void) {
    return gClockLagNs.load();
}

extern "C" bool Port_DisplayPaced(void) {
    return gDisplayPaced.load();
}

extern "C" bool Port_LastRetraceVblank(int64_t* vblankNs, int64_t* periodNs) {
    const int64_t vblank = gRetraceVblank.load();
    const int64_t period = gRetracePeriod.load();
    *vblankNs = vblank;
    *periodNs = period;
    return period > 0 && vblank != 0;
}

extern "C" void Port_SpinWait(void) {
    if (Port_Lockstep()) {
        ReceiveTimer(kTicksPerRetrace);
    } else {
        osYieldThread();
    }
}

extern "C" void Port_TobikIoSpin(void) {
    const auto& hooks = Port::Hooks();
    if (hooks.dovkTiming && !hooks.dovkTiming()) {
        return;
    }
    if (Port_Lockstep()) {
        ReceiveTimer(8192);
    } else {
        osYieldThread();
    }
}

extern "C" void Port_XcheckWaitRetraces(uint64_t retraces) {
    ReceiveTimer(retraces * kTicksPerRetrace);
}
