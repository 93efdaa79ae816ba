#include "port/os/os_tasks.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "port/os/env_switches.h"
#include "port/os/os_clock.h"
#include "port/os/os_core.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "port/pacing/pacing.h"
#include "port/pacing/steady_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

namespace Port::Os {

namespace {

// Runs JPEG tasks on the main thread like the others, never at once on the submitting thread.
constinit Lumo::EnvSwitch sJpegOnWindowThread("PORT_JPEG_ON_WINDOW_THREAD");
// In real time, game threads do not wait for the graphics and audio tasks they submit.
constinit Lumo::EnvSwitch sAsyncTasks("PORT_ASYNC_TASKS");
// Draws every Nth game frame (below 2: each one); unset, the speed factor up to 10.
constinit Lumo::EnvSwitch sRenderEvery("PORT_RENDER_EVERY");
// A number other than 0: never skips drawing a frame to catch up with the clock.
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
    bool mustDraw;                         // submitted after Port_MustDrawThisFrame
    std::shared_ptr<const void> audioCopy; // an audio list as it was at submission (OsHooks::copyAudioTask)
    bool operator==(const QueuedTask&) const = default;
};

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
    bool operator==(const PumpStats&) const = default;
};

struct TasksRecord {
    // Guarded by TasksState::taskLock.
    std::deque<QueuedTask> tasks;
    uint64_t submitted = 0;
    uint64_t processed = 0;
    bool swapPosted = false; // a lockstep swap waits for the pump; the next wait for tasks ends at once

    PumpStats pump; // main thread only
    bool operator==(const TasksRecord&) const = default;
};

// The lock, the conditions and the atomics are not copyable and stay beside the record.
struct TasksState {
    std::mutex taskLock;              // gTaskLock
    std::condition_variable queuedCv; // gTaskQueuedCv
    std::condition_variable doneCv;   // gTaskDoneCv
    TasksRecord record;

    std::atomic<OSTask*> loaded{nullptr};
    std::atomic<int> mustDrawPending{0};
};

TasksState& TheTasksState() {
    static TasksState sState;
    return sState;
}

[[maybe_unused]] const bool kTasksRegistered = Lumo::StateRecords::Register("task pump", TheTasksState().record);

uint64_t RenderEvery() {
    if (sRenderEvery.IsSet()) {
        const long long every = sRenderEvery.Integer(1);
        return every < 2 ? 1 : static_cast<uint64_t>(every);
    }
    const double speed = std::min(Port_Speed(), 10.0);
    return std::max<uint64_t>(1, static_cast<uint64_t>(speed));
}

bool CatchUpSkipWanted() {
    return TheTasksState().record.pump.skipsInRow < 2 && !sNoFrameSkip.Flag() && Port_Speed() == 1.0 &&
           Port_Lockstep() && CVarGet(kCVarFrameSkip) != 0 && Port_ClockLagNs() >= 16'666'668;
}

// wakeClock false: the finisher is the console thread holding the token, so the clock cannot find the game idle
// before that thread blocks, which tells the clock itself; waking it now would only have it look and sleep again.
void FinishTask(bool wakeClock = true) {
    TasksState& state = TheTasksState();
    {
        std::lock_guard lock(state.taskLock);
        state.record.processed++;
    }
    state.doneCv.notify_all();
    if (wakeClock) {
        BumpIdleEpoch();
    }
}

void RunGraphicsTask(const QueuedTask& task) {
    PumpStats& pump = TheTasksState().record.pump;
    const OsHooks& hooks = Hooks();
    bool stopFrame = false;
    bool shotFrame = false;
    if (hooks.checkCapture) {
        hooks.checkCapture(&stopFrame, &shotFrame);
    }
    const bool regular = pump.graphicsSeen++ % RenderEvery() == 0;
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
        pump.skipsInRow = catchUp && skipped ? pump.skipsInRow + 1 : 0;
        (skipped ? pump.skipped : pump.drawn)++;
        const uint64_t tick = gTick.load();
        if (Port_PacingTrace() && tick - pump.reportTick >= 600) {
            if (pump.skipped > 0) {
                std::fprintf(stderr,
                             "[pace] last %llu retraces: %llu game frames drawn, %llu skipped to catch up (lag "
                             "now %.1f ms)\n",
                             static_cast<unsigned long long>(tick - pump.reportTick),
                             static_cast<unsigned long long>(pump.drawn), static_cast<unsigned long long>(pump.skipped),
                             static_cast<double>(Port_ClockLagNs()) / 1e6);
            }
            pump.drawn = 0;
            pump.skipped = 0;
            pump.reportTick = tick;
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
    PumpStats& pump = TheTasksState().record.pump;
    const uint64_t tick = gTick.load();
    if (tick != pump.sumsTick) {
        for (int slot = 0; slot < 8; slot++) {
            if (pump.typeMs[slot] > 30.0 || pump.typeCount[slot] > 20) {
                std::fprintf(stderr, "[task] frame %llu: %d tasks of type %d took %.1f ms\n",
                             static_cast<unsigned long long>(pump.sumsTick), pump.typeCount[slot], slot,
                             pump.typeMs[slot]);
            }
            pump.typeMs[slot] = 0;
            pump.typeCount[slot] = 0;
        }
        pump.sumsTick = tick;
    }
    const int slot = static_cast<int>(std::min<u32>(type, 7));
    pump.typeMs[slot] += static_cast<double>(Port_SteadyNs() - startNs) / 1e6;
    pump.typeCount[slot]++;
}

// A JPEG task runs at once on its submitter's thread: lockstep, nothing queued or running, neither switch set.
// Under the task lock.
bool JpegRunsAtOnce(const TasksState& state, bool lockstep, bool async) {
    return !sJpegOnWindowThread.IsSet() && !async && lockstep && state.record.tasks.empty() &&
           state.record.submitted == state.record.processed;
}

} // namespace

bool TasksDrained() {
    TasksState& state = TheTasksState();
    std::lock_guard lock(state.taskLock);
    return state.record.tasks.empty() && state.record.submitted == state.record.processed;
}

void Tasks::Reset() {
    TasksState& state = TheTasksState();
    {
        std::lock_guard lock(state.taskLock);
        state.record = {};
    }
    state.loaded.store(nullptr);
    state.mustDrawPending.store(0);
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" void osSpTaskLoad(OSTask* t) {
    TheTasksState().loaded.store(t);
}

extern "C" void osSpTaskStartGo(OSTask* t) {
    TasksState& state = TheTasksState();
    if (t == nullptr) {
        t = state.loaded.load();
    }
    if (t == nullptr) {
        return;
    }
    const QueuedTask task{t->t.type, t->t.flags, t->t.data_ptr, t->t.data_size, false};
    if (Port::sPortTrace.IsSet()) {
        std::fprintf(stderr, "[sp] task type=%u flags=0x%x data=%p\n", task.type, task.flags, task.data);
    }
    const bool lockstep = Port_Lockstep();
    const bool async = sAsyncTasks.IsSet();
    // A submitter that does not wait for its task (real time, PORT_ASYNC_TASKS) refills its audio lists while the
    // task waits for the pump: the copy keeps the list as it was submitted.
    std::shared_ptr<const void> audioCopy;
    if (task.type == M_AUDTASK && Port::Hooks().copyAudioTask) {
        audioCopy = Port::Hooks().copyAudioTask(task.data, task.size);
    }
    std::unique_lock lock(state.taskLock);

    if (task.type == M_NJPEGTASK && JpegRunsAtOnce(state, lockstep, async)) {
        state.record.submitted++;
        lock.unlock();
        if (Port::Hooks().runJpegTask) {
            Port::Hooks().runJpegTask(task.data, task.size);
        }
        port_PostEvent(OS_EVENT_SP);
        FinishTask(Port::Os::Self() == nullptr);
        return;
    }

    QueuedTask queued = task;
    queued.mustDraw = task.type == M_GFXTASK && state.mustDrawPending.exchange(0) != 0;
    queued.audioCopy = std::move(audioCopy);
    state.record.tasks.push_back(queued);
    const uint64_t mine = ++state.record.submitted;
    state.queuedCv.notify_one();

    // The submitter keeps the console token while it waits: no other game thread runs meanwhile.
    if (lockstep) {
        while (state.record.processed < mine && !gStop.load()) {
            state.doneCv.wait_for(lock, std::chrono::milliseconds(250));
        }
    } else if (!async) {
        state.doneCv.wait_for(lock, std::chrono::milliseconds(250),
                              [&] { return state.record.processed >= mine || gStop.load(); });
    }
}

extern "C" bool Port_RunJpegTaskAtOnce(OSTask* t, OSMesgQueue* events) {
    if (t == nullptr || t->t.type != M_NJPEGTASK || Port::Os::Self() == nullptr) {
        return false;
    }
    if (events != nullptr) {
        // Whatever waits in the events' queue would have been handled before the task was started. Nothing can
        // come meanwhile: in lockstep the clock posts only while every console thread waits.
        std::lock_guard core(TheCore().lock);
        if (events->validCount != 0) {
            return false;
        }
    }
    TasksState& state = TheTasksState();
    {
        std::lock_guard lock(state.taskLock);
        if (!JpegRunsAtOnce(state, Port_Lockstep(), sAsyncTasks.IsSet())) {
            return false;
        }
        state.record.submitted++;
    }
    if (Port::sPortTrace.IsSet()) {
        std::fprintf(stderr, "[sp] task type=%u flags=0x%x data=%p\n", t->t.type, t->t.flags,
                     static_cast<void*>(t->t.data_ptr));
    }
    if (Port::Hooks().runJpegTask) {
        Port::Hooks().runJpegTask(t->t.data_ptr, t->t.data_size);
    }
    FinishTask(false);
    return true;
}

extern "C" void osSpTaskYield(void) {}

extern "C" u32 osSpTaskYielded(OSTask* /*t*/) {
    return 0;
}

extern "C" bool Port_ZspTaskPending(void) {
    TasksState& state = TheTasksState();
    std::lock_guard lock(state.taskLock);
    return !state.record.tasks.empty();
}

extern "C" void Port_MustDrawThisFrame(void) {
    TheTasksState().mustDrawPending.store(1);
}

void Port::PumpZspTasks() {
    TasksState& state = TheTasksState();
    const OsHooks& hooks = Hooks();
    if (hooks.tryPresentCpuFrame) {
        hooks.tryPresentCpuFrame();
    }
    for (;;) {
        QueuedTask task;
        {
            std::lock_guard lock(state.taskLock);
            if (state.record.tasks.empty()) {
                break;
            }
            task = state.record.tasks.front();
            state.record.tasks.pop_front();
        }
        const int64_t start = Port_SteadyNs();
        if (task.type == M_GFXTASK) {
            RunGraphicsTask(task);
        } else if (task.type == M_NJPEGTASK) {
            if (hooks.runJpegTask) {
                hooks.runJpegTask(task.data, task.size);
            }
        } else if (task.type == M_AUDTASK) {
            if (task.audioCopy && hooks.runAudioTaskCopy) {
                hooks.runAudioTaskCopy(task.audioCopy.get());
            } else if (hooks.runAudioTask) {
                hooks.runAudioTask(task.data, task.size);
            }
        }
        if (Port::sPortTracePacing.IsSet()) {
            NoteTaskTime(task.type, start);
        }
        port_PostEvent(OS_EVENT_SP);
        FinishTask();
    }
    if (hooks.tryPresentCpuFrame) {
        hooks.tryPresentCpuFrame();
    }
}

bool Port::Os::GraphicsTaskQueued() {
    TasksState& state = TheTasksState();
    std::lock_guard lock(state.taskLock);
    return std::any_of(state.record.tasks.begin(), state.record.tasks.end(),
                       [](const QueuedTask& task) { return task.type == M_GFXTASK; });
}

bool Port::WaitForZspTasks(int timeoutMs) {
    TasksState& state = TheTasksState();
    std::unique_lock lock(state.taskLock);
    state.queuedCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&state] {
        return !state.record.tasks.empty() || state.record.swapPosted || gStop.load();
    });
    state.record.swapPosted = false;
    return !state.record.tasks.empty() && !gStop.load();
}

void Port::Os::WakePumpForSwap() {
    TasksState& state = TheTasksState();
    {
        std::lock_guard lock(state.taskLock);
        state.record.swapPosted = true;
    }
    state.queuedCv.notify_all();
}

void Port::StopDevices() {
    TasksState& state = TheTasksState();
    gStop.store(true);
    {
        // Taken so that a waiter between its test and its wait cannot miss the wake-up.
        std::lock_guard lock(state.taskLock);
    }
    state.queuedCv.notify_all();
    state.doneCv.notify_all();
    BumpIdleEpoch();
    InterruptSleeps();
}
