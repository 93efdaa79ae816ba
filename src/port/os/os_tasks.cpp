#include "port/os/os_tasks.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/Env.h"
#include "port/cvar_keys.h"
#include "port/os/os_clock.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "port/pacing/pacing.h"
#include "port/time/steady_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>

namespace Port::Os {

namespace {

constinit Lumo::EnvSwitch sTrace("PORT_TRACE");
constinit Lumo::EnvSwitch sTracePacing("PORT_TRACE_PACING");
constinit Lumo::EnvSwitch sJpegOnWindowThread("PORT_JPEG_ON_WINDOW_THREAD");
constinit Lumo::EnvSwitch sAsyncTasks("PORT_ASYNC_TASKS");
constinit Lumo::EnvSwitch sRenderEvery("PORT_RENDER_EVERY");
constinit Lumo::EnvSwitch sNoFrameSkip("PORT_NO_FRAME_SKIP");

// A queued task keeps its own copy of what the pump reads: in real time (and with PORT_ASYNC_TASKS) the
// submitter runs on and may refill or reuse its OSTask record while the main thread still works on the task.
// What the two sides then share: the queue, its counts and the must-draw marks (gTaskLock), the event table
// and the queues events post to (the emulation lock), the idle epoch (its own lock), the pads, swap state and
// pacing notes (their own locks), gTick and the clock facts (atomics). The task's data itself (display list,
// audio commands, JPEG buffers) belongs to the game, as on the console, where the signal processor also reads
// it while the game runs on.
struct QueuedTask {
    u32 type;
    u32 flags;
    void* data;
    u32 size;
    bool mustDraw; // submitted after Port_MustDrawThisFrame
};

std::mutex gTaskLock;
std::condition_variable gTaskQueuedCv;
std::condition_variable gTaskDoneCv;
// Guarded by gTaskLock.
std::deque<QueuedTask> gTasks;
uint64_t gTasksSubmitted = 0;
uint64_t gTasksProcessed = 0;

std::atomic<OSTask*> gLoaded{nullptr};
std::atomic<int> gMustDrawPending{0};

// Pump statistics: main thread only.
struct PumpStats {
    uint64_t graphicsSeen = 0;
    int skipsInRow = 0;
    uint64_t drawn = 0;
    uint64_t skipped = 0;
    uint64_t reportTick = 0;
    double typeMs[8] = {};
    int typeCount[8] = {};
    uint64_t sumsTick = 0;
};
PumpStats sPump;

uint64_t RenderEvery() {
    if (sRenderEvery.IsSet()) {
        const long long every = sRenderEvery.Integer(1);
        return every < 2 ? 1 : static_cast<uint64_t>(every);
    }
    const double speed = std::min(Port_Speed(), 10.0);
    return std::max<uint64_t>(1, static_cast<uint64_t>(speed));
}

bool CatchUpSkipWanted() {
    return sPump.skipsInRow < 2 && !sNoFrameSkip.Flag() && Port_Speed() == 1.0 && Port_Lockstep() &&
           CVarGet(kCVarFrameSkip) != 0 && Port_ClockLagNs() >= 16'666'668;
}

void FinishTask() {
    {
        std::lock_guard lock(gTaskLock);
        gTasksProcessed++;
    }
    gTaskDoneCv.notify_all();
    BumpIdleEpoch();
}

void RunGraphicsTask(const QueuedTask& task) {
    const OsHooks& hooks = Hooks();
    bool stopFrame = false;
    bool shotFrame = false;
    if (hooks.checkCapture) {
        hooks.checkCapture(&stopFrame, &shotFrame);
    }
    const bool regular = sPump.graphicsSeen++ % RenderEvery() == 0;
    const bool catchUp = regular && CatchUpSkipWanted();
    const bool xcheckDraw = hooks.xcheckWantDraw && hooks.xcheckWantDraw();

    bool skipped = false;
    if (task.mustDraw || (regular && !catchUp) || stopFrame || shotFrame || xcheckDraw) {
        if (hooks.runGameFrame) {
            hooks.runGameFrame(task.data, stopFrame || shotFrame);
        }
    } else if (hooks.trackFrame && hooks.trackFrame(task.data)) {
        if (hooks.cancelInterpolation) {
            hooks.cancelInterpolation();
        }
        if (hooks.runFrame) {
            hooks.runFrame(task.data);
        }
    } else {
        skipped = true;
    }

    if (regular) {
        sPump.skipsInRow = catchUp && skipped ? sPump.skipsInRow + 1 : 0;
        (skipped ? sPump.skipped : sPump.drawn)++;
        const uint64_t tick = gTick.load();
        if (Port_PacingTrace() && tick - sPump.reportTick >= 600) {
            if (sPump.skipped > 0) {
                std::fprintf(stderr,
                             "[pace] last %llu retraces: %llu game frames drawn, %llu skipped to catch up (lag "
                             "now %.1f ms)\n",
                             static_cast<unsigned long long>(tick - sPump.reportTick),
                             static_cast<unsigned long long>(sPump.drawn),
                             static_cast<unsigned long long>(sPump.skipped),
                             static_cast<double>(Port_ClockLagNs()) / 1e6);
            }
            sPump.drawn = 0;
            sPump.skipped = 0;
            sPump.reportTick = tick;
        }
    }

    if (stopFrame) {
        std::fprintf(stderr, "[stop] reached frame %llu\n", static_cast<unsigned long long>(gTick.load()));
        InputFinish();
        ExitProcessNow(0);
    }
    port_PostEvent(OS_EVENT_DP);
}

void NoteTaskTime(u32 type, int64_t startNs) {
    const uint64_t tick = gTick.load();
    if (tick != sPump.sumsTick) {
        for (int slot = 0; slot < 8; slot++) {
            if (sPump.typeMs[slot] > 30.0 || sPump.typeCount[slot] > 20) {
                std::fprintf(stderr, "[task] frame %llu: %d tasks of type %d took %.1f ms\n",
                             static_cast<unsigned long long>(sPump.sumsTick), sPump.typeCount[slot], slot,
                             sPump.typeMs[slot]);
            }
            sPump.typeMs[slot] = 0;
            sPump.typeCount[slot] = 0;
        }
        sPump.sumsTick = tick;
    }
    const int slot = static_cast<int>(std::min<u32>(type, 7));
    sPump.typeMs[slot] += static_cast<double>(Port_SteadyNs() - startNs) / 1e6;
    sPump.typeCount[slot]++;
}

} // namespace

bool TasksDrained() {
    std::lock_guard lock(gTaskLock);
    return gTasks.empty() && gTasksSubmitted == gTasksProcessed;
}

void ResetTasksForTesting() {
    {
        std::lock_guard lock(gTaskLock);
        gTasks.clear();
        gTasksSubmitted = 0;
        gTasksProcessed = 0;
    }
    gLoaded.store(nullptr);
    gMustDrawPending.store(0);
    sPump = PumpStats{};
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" void osSpTaskLoad(OSTask* t) {
    gLoaded.store(t);
}

extern "C" void osSpTaskStartGo(OSTask* t) {
    if (t == nullptr) {
        t = gLoaded.load();
    }
    if (t == nullptr) {
        return;
    }
    const QueuedTask task{t->t.type, t->t.flags, t->t.data_ptr, t->t.data_size, false};
    if (sTrace.IsSet()) {
        std::fprintf(stderr, "[sp] task type=%u flags=0x%x data=%p\n", task.type, task.flags, task.data);
    }
    const bool lockstep = Port_Lockstep();
    const bool async = sAsyncTasks.IsSet();
    std::unique_lock lock(gTaskLock);

    if (task.type == M_NJPEGTASK && !sJpegOnWindowThread.IsSet() && !async && lockstep && gTasks.empty() &&
        gTasksSubmitted == gTasksProcessed) {
        gTasksSubmitted++;
        lock.unlock();
        if (Port::Hooks().runJpegTask) {
            Port::Hooks().runJpegTask(task.data);
        }
        port_PostEvent(OS_EVENT_SP);
        FinishTask();
        return;
    }

    QueuedTask queued = task;
    queued.mustDraw = task.type == M_GFXTASK && gMustDrawPending.exchange(0) != 0;
    gTasks.push_back(queued);
    const uint64_t mine = ++gTasksSubmitted;
    gTaskQueuedCv.notify_one();

    // The submitter keeps the console token while it waits: no other game thread runs meanwhile.
    if (lockstep) {
        while (gTasksProcessed < mine && !gStop.load()) {
            gTaskDoneCv.wait_for(lock, std::chrono::milliseconds(250));
        }
    } else if (!async) {
        gTaskDoneCv.wait_for(lock, std::chrono::milliseconds(250),
                             [&] { return gTasksProcessed >= mine || gStop.load(); });
    }
}

extern "C" void osSpTaskYield(void) {}

extern "C" u32 osSpTaskYielded(OSTask* /*t*/) {
    return 0;
}

extern "C" bool Port_ZspTaskPending(void) {
    std::lock_guard lock(gTaskLock);
    return !gTasks.empty();
}

extern "C" void Port_MustDrawThisFrame(void) {
    gMustDrawPending.store(1);
}

void Port::PumpZspTasks() {
    const OsHooks& hooks = Hooks();
    if (hooks.tryPresentCpuFrame) {
        hooks.tryPresentCpuFrame();
    }
    for (;;) {
        QueuedTask task;
        {
            std::lock_guard lock(gTaskLock);
            if (gTasks.empty()) {
                break;
            }
            task = gTasks.front();
            gTasks.pop_front();
        }
        const int64_t start = Port_SteadyNs();
        if (task.type == M_GFXTASK) {
            RunGraphicsTask(task);
        } else if (task.type == M_NJPEGTASK) {
            if (hooks.runJpegTask) {
                hooks.runJpegTask(task.data);
            }
        } else if (task.type == M_AUDTASK) {
            if (hooks.runAudioTask) {
                hooks.runAudioTask(task.data, task.size);
            }
        }
        if (sTracePacing.IsSet()) {
            NoteTaskTime(task.type, start);
        }
        port_PostEvent(OS_EVENT_SP);
        FinishTask();
    }
    if (hooks.tryPresentCpuFrame) {
        hooks.tryPresentCpuFrame();
    }
}

bool Port::WaitForZspTasks(int timeoutMs) {
    std::unique_lock lock(gTaskLock);
    gTaskQueuedCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !gTasks.empty() || gStop.load(); });
    return !gTasks.empty() && !gStop.load();
}

void Port::StopDevices() {
    gStop.store(true);
    {
        // Taken so that a waiter between its test and its wait cannot miss the wake-up.
        std::lock_guard lock(gTaskLock);
    }
    gTaskQueuedCv.notify_all();
    gTaskDoneCv.notify_all();
    BumpIdleEpoch();
    InterruptSleeps();
}
