#ifndef GAME_SCHEDULER_H
#define GAME_SCHEDULER_H

/* The scheduler: the one owner of the signal processor. It starts graphics, audio and JPEG tasks one at a time,
 * audio first (a waiting audio task asks a running graphics or JPEG task to yield), answers each finished task with
 * "DONE" and tells every client of each retrace with "VTRE". It also runs the pre-reset countdown. Its state is
 * shared with the submitting console threads without a lock: console threads run one at a time and no operation
 * blocks in the middle of an update. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SCHED_TASK_QUEUED = 0,
    SCHED_TASK_RUNNING = 1,
    SCHED_TASK_YIELDED = 2, /* yield requested or yielded */
    SCHED_TASK_DONE = 3
};

enum {
    SCHED_ZDP_PENDING = 1, /* the display processor has the list still to finish */
    SCHED_ZDP_DONE = 2
};

/* Events on the scheduler's queue. */
enum {
    SCHED_EVENT_ZSP_DONE = 100,
    SCHED_EVENT_ZDP_DONE = 101,
    SCHED_EVENT_RETRACE = 102,
    SCHED_EVENT_NEW_TASK = 103,
    SCHED_EVENT_PRE_NMI = 104
};

/* Messages the scheduler sends: four letters in one word, the first in the top byte. */
#define SCHED_MESG_DONE 0x444F4E45u /* "DONE" */
#define SCHED_MESG_VTRE 0x56545245u /* "VTRE" */
#define SCHED_MESG_NULL 0x4E554C4Cu /* "NULL" */

#define SCHED_THREAD_ID 3
#define SCHED_THREAD_PRI 100
#define SCHED_PRE_NMI_MAX 30
#define SCHED_PRE_NMI_AFTER 26

/* A task of one submitter, reused for every submission. */
typedef struct SchedTask {
    OSMesg mesg;
    OSMesgQueue queue; /* capacity 1 over mesg: receives "DONE" */
    u16 state;         /* SCHED_TASK_* */
    u16 zdpState;      /* SCHED_ZDP_* for graphics tasks; JPEG tasks start at SCHED_ZDP_DONE */
    OSTask task;
    u8 unk60[8];
} SchedTask;

/* A retrace client; its queue (capacity 4 over mesgBuf) receives "VTRE". */
typedef struct SchedClient {
    OSMesg mesgBuf[4];
    OSMesgQueue queue;
    struct SchedClient* next;
} SchedClient;

typedef struct SchedState_s {
    OSThread thread;
    u8 stack[2048];
    OSMesg mesgBuf[16];
    OSMesgQueue queue;
    OSTime retraceTime; /* console time of the latest retrace */
    SchedClient* clients;
    SchedTask* runningTask;
    SchedTask* curAudioTask;
    SchedTask* curGfxTask; /* the graphics or JPEG task being served */
    SchedTask* nextAudioTask;
    SchedTask* nextGfxTask;
    s16 preNmiCounter; /* 0 normally, 1 to 30 once a reset is announced */
#ifdef __cplusplus
    bool operator==(const SchedState_s&) const = default;
#endif
} SchedState;

/* ---- Set-up and clients ---- */
void Sched_Init(void);
void Sched_AddClient(SchedClient* client);
void Sched_RemoveClient(SchedClient* client);
s32 SchedClient_WaitMessage(SchedClient* client);
s32 SchedClient_PollMessage(SchedClient* client);
void Sched_BroadcastMessage(s32 message);

/* ---- Tasks ---- */
void Sched_SubmitTask(SchedTask* task, s32 startNow);
s32 Sched_WaitForTaskMessage(SchedTask* task);
void Sched_ResetTaskState(SchedTask* task);
s32 Sched_IsGfxTaskPending(void);

/* ---- The scheduler thread and its steps ---- */
void* Sched_ThreadEntry(void* arg);
SchedTask* Sched_TryStartTask(SchedTask* task);
s32 Sched_StartTask(SchedTask* task);
s32 Sched_RequestTaskYield(SchedTask* task);
s32 Sched_TryYieldActiveTask(void);
void Sched_PromotePendingTasks(void);
void Sched_StartPendingTask(void);
void Sched_HandleRetrace(void);
s32 Sched_HandleZspCompletion(SchedTask* task);
void Sched_HandleZspEvent(void);
void Sched_HandleZdpCompletion(SchedTask* task);
void Sched_HandleZdpEvent(void);
void Sched_HandlePreNMI(void);
/* What runs when the reset button is pressed, in the order added: the audio manager fades out and the game-state
 * loop resets the storage device, each adding its hook when its thread starts. */
#define SCHED_RESET_HOOKS 4
typedef void (*SchedResetHook)(void);
void Sched_AddResetHook(SchedResetHook hook);
void Sched_UnusedStub(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Comparisons of the clients' and submitters' records, for the state records that hold them.
inline bool operator==(const SchedClient& a, const SchedClient& b) {
    return a.mesgBuf[0] == b.mesgBuf[0] && a.mesgBuf[1] == b.mesgBuf[1] && a.mesgBuf[2] == b.mesgBuf[2] &&
           a.mesgBuf[3] == b.mesgBuf[3] && a.queue == b.queue && a.next == b.next;
}
inline bool operator==(const SchedTask& a, const SchedTask& b) {
    return a.mesg == b.mesg && a.queue == b.queue && a.state == b.state && a.zdpState == b.zdpState &&
           a.task.t == b.task.t && std::memcmp(a.unk60, b.unk60, sizeof a.unk60) == 0;
}

// The module's state, reset whole with the rest of the game's.
struct SchedulerState {
    SchedState D_800A9710 = {}; // the scheduler: its thread, clients and tasks
    SchedResetHook resetHooks[SCHED_RESET_HOOKS] = {};
    s32 resetHookCount = 0;
    bool operator==(const SchedulerState&) const = default;
};
extern SchedulerState gScheduler;

namespace Scheduler {

// The scheduler's state cleared, as at program start.
void Reset();

} // namespace Scheduler
#endif

#endif
