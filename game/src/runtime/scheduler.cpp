/*
 * Runs submitted tasks one at a time from a single event loop and answers through message queues.
 * A task waits in a next slot, becomes current at a retrace or on submission, and is runningTask
 * while it holds the signal processor. When audio is waiting, a running graphics or JPEG task is
 * asked to yield and resumes after the audio task ends. A graphics task is finished only when both
 * the signal and the display processor are done, in either order, and the later of the two events
 * sends its "DONE".
 */
#include "game/runtime/scheduler.h"

#include "game/runtime/profiler.h"
#include "liblumo/libhexos/os_cache.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

SchedulerState gScheduler;
[[maybe_unused]] const bool kSchedulerRegistered = Lumo::StateRecords::Register("scheduler", gScheduler);

namespace {

constexpr u32 kFpcsr = 0x01000F00;
constexpr u32 kDpClearCounters = 0x3C0;

SchedState& S() {
    return gScheduler.D_800A9710;
}

bool IsGfxOrJpeg(const SchedTask* task) {
    return task->task.t.type == M_GFXTASK || task->task.t.type == M_NJPEGTASK;
}

void SendDone(SchedTask* task) {
    // Not blocking keeps the scheduler from stalling on a submitter that has not yet emptied its
    // one-message queue.
    port_osSendMesg(&task->queue, Port::WordMesg(SCHED_MESG_DONE), OS_MESG_NOBLOCK);
}

// Makes the task current when no graphics or JPEG task is, and tells the scheduler it may start.
void MakeCurrent(SchedTask* task) {
    S().curGfxTask = task;
    S().nextGfxTask = nullptr;
    // The start happens on the scheduler's thread. If an audio task is running when the message
    // arrives, the task stays current and is started when the audio ends.
    port_osSendMesg(&S().queue, Port::WordMesg(SCHED_EVENT_NEW_TASK), OS_MESG_NOBLOCK);
}

// A JPEG task on an idle scheduler, started and answered on its submitter's thread when the task emulation runs it
// there at once: the scheduler would do the same steps in the same order (nothing waits in its queue), only after a
// round trip to its thread and back for the new-task message and the "DONE". False when the task must go the long
// way.
bool AnswerJpegAtOnce(SchedTask* task) {
    SchedState& s = S();
    if (s.runningTask != nullptr) {
        return false;
    }
    // As if the new-task message had been handled: current, then started.
    s.curGfxTask = task;
    s.nextGfxTask = nullptr;
    osSpTaskLoad(&task->task);
    // On false the task is current but still queued, so the caller's MakeCurrent can start it from
    // the beginning.
    if (!Port_RunJpegTaskAtOnce(&task->task, &s.queue)) {
        return false;
    }
    // These are the values Sched_TryStartTask would leave. The completion handler needs
    // runningTask set to find the task, send "DONE" and clear both slots.
    task->zdpState = SCHED_ZDP_DONE;
    task->state = SCHED_TASK_RUNNING;
    s.runningTask = task;
    // Its completion event, handled where it would have been.
    Sched_HandleZspEvent();
    return true;
}

} // namespace

extern "C" {

void Sched_Init(void) {
    SchedState& s = S();
    // The client list is emptied here, so clients have to be added after this call.
    s.clients = nullptr;
    s.runningTask = nullptr;
    s.curAudioTask = nullptr;
    s.curGfxTask = nullptr;
    s.nextAudioTask = nullptr;
    s.nextGfxTask = nullptr;
    // The stack is passed by its end because it grows downwards.
    osCreateThread(&s.thread, SCHED_THREAD_ID, Sched_ThreadEntry, nullptr, s.stack + sizeof(s.stack), SCHED_THREAD_PRI);
    osStartThread(&s.thread);
}

// Appends, so clients are told in the order they were added. The record is linked, not copied, and
// must stay valid until removed. It must not be in the list already: it would end up pointing to
// itself and a broadcast would never finish.
void Sched_AddClient(SchedClient* client) {
    client->next = nullptr;
    SchedClient** link = &S().clients;
    while (*link != nullptr) {
        link = &(*link)->next;
    }
    *link = client;
}

void Sched_RemoveClient(SchedClient* client) {
    for (SchedClient** link = &S().clients; *link != nullptr; link = &(*link)->next) {
        if (*link == client) {
            *link = client->next;
            return;
        }
    }
}

s32 SchedClient_WaitMessage(SchedClient* client) {
    OSMesg msg{};
    port_osRecvMesg(&client->queue, &msg, OS_MESG_BLOCK);
    return static_cast<s32>(msg.data32);
}

// An empty queue gives the word "NULL" instead of waiting.
s32 SchedClient_PollMessage(SchedClient* client) {
    OSMesg msg{};
    if (port_osRecvMesg(&client->queue, &msg, OS_MESG_NOBLOCK) != 0) {
        return static_cast<s32>(SCHED_MESG_NULL);
    }
    return static_cast<s32>(msg.data32);
}

void Sched_BroadcastMessage(s32 message) {
    for (SchedClient* client = S().clients; client != nullptr; client = client->next) {
        // A client whose queue is full misses this message rather than holding up the others.
        port_osSendMesg(&client->queue, Port::WordMesg(static_cast<u32>(message)), OS_MESG_NOBLOCK);
    }
}

void Sched_SubmitTask(SchedTask* task, s32 startNow) {
    if (task == nullptr) {
        return;
    }
    Sched_ResetTaskState(task);
    SchedState& s = S();
    switch (task->task.t.type) {
    case M_AUDTASK:
        // Audio ignores startNow and waits for a retrace to promote it.
        s.nextAudioTask = task;
        break;
    case M_NJPEGTASK:
        if (s.curGfxTask == nullptr) {
            if (!AnswerJpegAtOnce(task)) {
                MakeCurrent(task);
            }
        } else {
            // Dropping it would leave its submitter waiting for a "DONE" that never comes.
            SPDLOG_WARN("scheduler: a JPEG task came while another task was current; it starts at the next retrace");
            s.nextGfxTask = task;
        }
        break;
    case M_GFXTASK:
        // An immediate start needs a free current slot; otherwise a retrace promotes the task once
        // the slot is empty.
        if (startNow != 0 && s.curGfxTask == nullptr) {
            MakeCurrent(task);
        } else {
            s.nextGfxTask = task;
        }
        break;
    default:
        break;
    }
}

s32 Sched_WaitForTaskMessage(SchedTask* task) {
    OSMesg msg{};
    port_osRecvMesg(&task->queue, &msg, OS_MESG_BLOCK);
    return static_cast<s32>(msg.data32);
}

void Sched_ResetTaskState(SchedTask* task) {
    // The signal processor reads memory, not the CPU's cache, so the submitter's data must be
    // written out before the task can start.
    osWritebackDCacheAll();
    task->state = SCHED_TASK_QUEUED;
    task->zdpState = 0;
}

// JPEG tasks count too, as they share these slots; audio tasks do not.
s32 Sched_IsGfxTaskPending(void) {
    return S().curGfxTask != nullptr || S().nextGfxTask != nullptr ? 1 : 0;
}

// Returns the task if it was started and null if not, so callers can store the result straight in
// runningTask. A queued task gets its first-time set-up; a yielded one is only loaded and started
// again, keeping its zdpState. Running and finished tasks are refused.
SchedTask* Sched_TryStartTask(SchedTask* task) {
    if (task == nullptr) {
        return nullptr;
    }
    if (task->state == SCHED_TASK_QUEUED) {
        switch (task->task.t.type) {
        case M_GFXTASK:
            Profiler_LogGfxTime(TASKS_QUEUED);
            task->zdpState = SCHED_ZDP_PENDING;
            osDpSetStatus(kDpClearCounters);
            break;
        case M_NJPEGTASK:
            task->zdpState = SCHED_ZDP_DONE;
            break;
        case M_AUDTASK:
            Profiler_LogVblankTime();
            break;
        default:
            break;
        }
    } else if (task->state != SCHED_TASK_YIELDED) {
        return nullptr;
    }
    osSpTaskLoad(&task->task);
    osSpTaskStartGo(&task->task);
    task->state = SCHED_TASK_RUNNING;
    return task;
}

s32 Sched_StartTask(SchedTask* task) {
    return Sched_TryStartTask(task) != nullptr ? 1 : 0;
}

// This only asks. The task holds the processor until its completion event, and the yielded state
// tells Sched_HandleZspCompletion to check how it ended. Audio tasks and repeated requests are
// refused.
s32 Sched_RequestTaskYield(SchedTask* task) {
    if (task == nullptr || task->state != SCHED_TASK_RUNNING || !IsGfxOrJpeg(task)) {
        return 0;
    }
    task->state = SCHED_TASK_YIELDED;
    osSpTaskYield();
    return 1;
}

s32 Sched_TryYieldActiveTask(void) {
    return Sched_RequestTaskYield(S().runningTask);
}

// Only empty current slots are filled, so a task being served is not displaced.
void Sched_PromotePendingTasks(void) {
    SchedState& s = S();
    if (s.curAudioTask == nullptr && s.nextAudioTask != nullptr) {
        s.curAudioTask = s.nextAudioTask;
        s.nextAudioTask = nullptr;
    }
    if (s.curGfxTask == nullptr && s.nextGfxTask != nullptr) {
        s.curGfxTask = s.nextGfxTask;
        s.nextGfxTask = nullptr;
    }
}

void Sched_StartPendingTask(void) {
    if (S().runningTask == nullptr && S().curGfxTask != nullptr) {
        // A graphics task still waiting for the display processor stays current in the done state;
        // it is refused here and runningTask stays null.
        S().runningTask = Sched_TryStartTask(S().curGfxTask);
    }
}

void Sched_HandleRetrace(void) {
    SchedState& s = S();
    s.retraceTime = port_osGetTime();
    // Zero stays zero. Once a reset sets the counter to 1, it rises by one each retrace and stops
    // at 30; the 25th retrace brings it to 26 and makes the call.
    if (s.preNmiCounter >= 1 && s.preNmiCounter < SCHED_PRE_NMI_MAX) {
        s.preNmiCounter++;
        if (s.preNmiCounter == SCHED_PRE_NMI_AFTER) {
            osAfterPreNMI();
        }
    }
    Sched_PromotePendingTasks();
    if (s.curAudioTask != nullptr) {
        if (s.runningTask != nullptr) {
            // The audio task then starts from Sched_HandleZspEvent, once the other task has
            // stopped. If the audio task itself is running, the request is refused and nothing
            // changes.
            Sched_TryYieldActiveTask();
        } else {
            s.runningTask = Sched_TryStartTask(s.curAudioTask);
        }
    } else {
        Sched_StartPendingTask();
    }
    Sched_BroadcastMessage(static_cast<s32>(SCHED_MESG_VTRE));
}

// Returns 1 when the task had been asked to yield, which tells the caller to start the waiting
// audio task.
s32 Sched_HandleZspCompletion(SchedTask* task) {
    const u32 type = task->task.t.type;
    if (task->state == SCHED_TASK_YIELDED) {
        // Nonzero means the task really stopped midway, so it keeps its yielded state to be
        // resumed. Zero means it finished before the request took effect and is settled as done.
        if (osSpTaskYielded(&task->task) != 0) {
            return 1;
        }
        task->state = SCHED_TASK_DONE;
        if (type == M_NJPEGTASK) {
            SendDone(task);
        } else if (type == M_GFXTASK) {
            Profiler_LogGfxTime(ZSP_COMPLETE);
            if (task->zdpState == SCHED_ZDP_DONE) {
                SendDone(task);
            }
        }
        return 1;
    }
    if (type == M_GFXTASK) {
        Profiler_LogGfxTime(ZSP_COMPLETE);
        if (task->zdpState == SCHED_ZDP_DONE) {
            SendDone(task);
        }
    } else if (type == M_NJPEGTASK) {
        SendDone(task);
    } else if (type == M_AUDTASK && task->state == SCHED_TASK_RUNNING) {
        Profiler_LogVblankTime();
        SendDone(task);
    }
    task->state = SCHED_TASK_DONE;
    return 0;
}

void Sched_HandleZspEvent(void) {
    SchedState& s = S();
    SchedTask* task = s.runningTask;
    if (task == nullptr) {
        return;
    }
    const s32 toAudio = Sched_HandleZspCompletion(task);
    // Cleared before audio starts, because the start below may fill it again.
    s.runningTask = nullptr;
    if (toAudio != 0) {
        s.runningTask = Sched_TryStartTask(s.curAudioTask);
    }
    // A task that yielded midway stays in curGfxTask, ready to resume.
    if (task->state != SCHED_TASK_DONE) {
        return;
    }
    switch (task->task.t.type) {
    case M_GFXTASK:
        // If the display processor is still busy, Sched_HandleZdpCompletion clears the slot later.
        if (s.curGfxTask != nullptr && s.curGfxTask->zdpState == SCHED_ZDP_DONE) {
            s.curGfxTask = nullptr;
        }
        break;
    case M_NJPEGTASK:
        s.curGfxTask = nullptr;
        break;
    case M_AUDTASK:
        s.curAudioTask = nullptr;
        // Resumes the task that yielded, or starts a queued one, without waiting for the next
        // retrace.
        if (s.curGfxTask != nullptr) {
            s.runningTask = Sched_TryStartTask(s.curGfxTask);
        }
        break;
    default:
        break;
    }
}

void Sched_HandleZdpCompletion(SchedTask* task) {
    Profiler_LogGfxTime(ZDP_COMPLETE);
    // If the signal processor is not done yet, only zdpState changes here, and
    // Sched_HandleZspCompletion sends "DONE" later.
    if (task->state == SCHED_TASK_DONE) {
        SendDone(task);
    }
    task->zdpState = SCHED_ZDP_DONE;
    if (task->state == SCHED_TASK_DONE) {
        S().curGfxTask = nullptr;
    }
}

void Sched_HandleZdpEvent(void) {
    if (S().curGfxTask != nullptr) {
        Sched_HandleZdpCompletion(S().curGfxTask);
    }
}

// Null hooks and a fifth hook are ignored. Duplicates are not checked for, so a hook added twice
// runs twice.
void Sched_AddResetHook(SchedResetHook hook) {
    if (hook == nullptr) {
        return;
    }
    if (gScheduler.resetHookCount >= SCHED_RESET_HOOKS) {
        SPDLOG_ERROR("The scheduler holds {} reset hooks already; one more is ignored", SCHED_RESET_HOOKS);
        return;
    }
    gScheduler.resetHooks[gScheduler.resetHookCount++] = hook;
}

void Sched_HandlePreNMI(void) {
    S().preNmiCounter = 1;
    // Hooks run on the scheduler's thread, so one that blocks delays every task and retrace.
    for (s32 i = 0; i < gScheduler.resetHookCount; i++) {
        gScheduler.resetHooks[i]();
    }
}

void Sched_UnusedStub(void) {}

void* Sched_ThreadEntry(void* /*arg*/) {
    __osSetFpcCsr(kFpcsr);
    SchedState& s = S();
    // The queue must exist before the events below are tied to it.
    port_osCreateMesgQueue(&s.queue, s.mesgBuf, 16);
    port_osViSetEvent(&s.queue, Port::WordMesg(SCHED_EVENT_RETRACE), 1);
    port_osSetEventMesg(OS_EVENT_SP, &s.queue, Port::WordMesg(SCHED_EVENT_ZSP_DONE));
    port_osSetEventMesg(OS_EVENT_DP, &s.queue, Port::WordMesg(SCHED_EVENT_ZDP_DONE));
    port_osSetEventMesg(OS_EVENT_PRENMI, &s.queue, Port::WordMesg(SCHED_EVENT_PRE_NMI));
    for (;;) {
        u32 event = 0;
        port_osRecvMesgSz(&s.queue, &event, OS_MESG_BLOCK, 4);
        switch (event) {
        case SCHED_EVENT_ZSP_DONE:
            Sched_HandleZspEvent();
            break;
        case SCHED_EVENT_ZDP_DONE:
            Sched_HandleZdpEvent();
            break;
        case SCHED_EVENT_RETRACE:
            Sched_HandleRetrace();
            break;
        case SCHED_EVENT_NEW_TASK:
            Sched_StartPendingTask();
            break;
        case SCHED_EVENT_PRE_NMI:
            Sched_HandlePreNMI();
            break;
        default:
            break;
        }
    }
}

} // extern "C"

void Scheduler::Reset() {
    Lumo::StateRecords::Reset(gScheduler);
}
