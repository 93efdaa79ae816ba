/*
 * Runs the console's message queues as ring buffers, with every change made under the core lock. A
 * console thread that finds a queue full or empty joins a waiter list, gives up the token and
 * tests the queue again once woken; a send wakes one receiver and a receive wakes one sender. Host
 * threads hold no token, so they poll to receive and fail at once on a full queue. Events look up
 * their queue in a table and are then posted like interrupts, without blocking.
 */
#include "port/os/os_core.h"

#include "liblumo/libhexos/os_mesg.h"
#include "lumo/utils/Clock.h"
#include "lumo_box/Env.h"
#include "port/os/env_switches.h"
#include "port/os/port_os.h"

#include <execinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace Port::Os {

namespace {

// Prints every send and receive on a console message queue.
constinit Lumo::EnvSwitch sTraceOps("PORT_TRACE_OPS");

void Remove(std::vector<Thread*>& list, Thread* thread) {
    list.erase(std::remove(list.begin(), list.end(), thread), list.end());
}

// Makes the longest-waiting waiter of the highest priority runnable; the token does not move here. A waiter
// destroyed while it waited is dropped: it would swallow the wake-up and leave the message unread.
void WakeOne(Core& core, std::vector<Thread*>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](Thread* t) { return t->dead; }), list.end());
    if (list.empty()) {
        return;
    }
    auto best = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // Strictly greater keeps the earliest entry among equals: with priorities 10, 20, 20 the
        // first 20 is woken.
        if ((*it)->pri > (*best)->pri) {
            best = it;
        }
    }
    Thread* woken = *best;
    list.erase(best);
    woken->state = State::Runnable;
    woken->seq = NextSeq(core);
    woken->waitingOn = nullptr;
}

// Blocks the calling console thread on one of the queue's waiter lists until it is woken.
void Block(Core& core, std::unique_lock<std::mutex>& lock, Thread* me, OSMesgQueue* mq, bool receiving) {
    // Returning without having waited is harmless, because both callers loop and test the queue
    // again.
    if (ParkIfStopped(core, lock, me)) {
        return;
    }
    QueueWaiters& waiters = core.waiters[mq];
    std::vector<Thread*>& list = receiving ? waiters.recv : waiters.send;
    // A thread stopped and restarted while it waited is still listed: it queues once, at the back.
    Remove(list, me);
    // State and list entry are set before the token is given up and under the same lock, so
    // whoever changes the queue next finds this thread listed.
    me->state = State::Waiting;
    me->waitingOn = mq;
    list.push_back(me);
    Reschedule(core, true);
    WaitForToken(core, lock, me);
}

// Runs on each pass that is about to block, so blockCount also counts wake-ups that found the
// queue empty again.
void CaptureBlockedStack(Thread* me) {
    me->blockedDepth = backtrace(me->blockedAt, 16);
    me->blockCount++;
}

void TraceStack(Thread* me) {
    void* frames[12];
    const int depth = backtrace(frames, 12);
    std::fprintf(stderr, "@stack %s thread=%d slide=0x%lx:", "recv", me->id, 0UL);
    for (int i = 2; i < depth; i++) {
        std::fprintf(stderr, " %p", frames[i]);
    }
    std::fprintf(stderr, "\n");
}

// Shared body of send and jam: a send adds behind the newest message, a jam puts its message in
// front of the oldest. Returns 0 when stored and -1 when not.
s32 Put(OSMesgQueue* mq, OSMesg msg, s32 flag, bool jam) {
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    Thread* self = Self();
    // A loop, since a wake-up only makes the thread runnable and another sender may fill the slot
    // first. A queue of count 0 is always full, so the modulo below never divides by zero.
    while (mq->validCount >= mq->msgCount) {
        // A null self is a host thread, which cannot block here: it gets -1 even if it asked to
        // wait.
        if (flag == OS_MESG_NOBLOCK || self == nullptr) {
            return -1;
        }
        LeaveIfShutDown(core);
        Block(core, lock, self, mq, false);
    }
    if (!jam && sTraceOps.IsSet()) {
        std::fprintf(stderr, "[op] t%d send %p\n", CallerId(), static_cast<void*>(mq));
    }
    if (jam) {
        // Steps the head back one slot; adding msgCount first keeps the value from going negative.
        // With 4 slots and first 0, (0 + 4 - 1) % 4 gives slot 3.
        mq->first = (mq->first + mq->msgCount - 1) % mq->msgCount;
        mq->msg[mq->first] = msg;
    } else {
        mq->msg[(mq->first + mq->validCount) % mq->msgCount] = msg;
    }
    mq->validCount++;
    WakeOne(core, core.waiters[mq].recv);
    AfterChange(core, lock);
    return 0;
}

} // namespace

} // namespace Port::Os

using namespace Port::Os;

extern "C" void port_osCreateMesgQueue(OSMesgQueue* mq, OSMesg* msgBuf, s32 count) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    mq->mtqueue = nullptr;
    mq->fullqueue = nullptr;
    mq->validCount = 0;
    mq->first = 0;
    mq->msgCount = count;
    core.waiters.erase(mq);
    // Above one message the ring lives in an array owned by the core under the queue's address,
    // and msgBuf is not used; creating the queue again with such a count frees the earlier array.
    // Otherwise the caller's buffer is used and must outlive the queue.
    if (count > 1) {
        auto& storage = core.queueStorage[mq];
        storage = std::make_unique<OSMesg[]>(static_cast<size_t>(count));
        mq->msg = storage.get();
    } else {
        mq->msg = msgBuf;
    }
}

extern "C" s32 port_osSendMesg(OSMesgQueue* mq, OSMesg msg, s32 flag) {
    return Put(mq, msg, flag, false);
}

extern "C" s32 port_osJamMesg(OSMesgQueue* mq, OSMesg msg, s32 flag) {
    return Put(mq, msg, flag, true);
}

extern "C" s32 port_osRecvMesg(OSMesgQueue* mq, OSMesg* msg, s32 flag) {
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    Thread* self = Self();
    while (mq->validCount == 0) {
        if (flag == OS_MESG_NOBLOCK) {
            return -1;
        }
        LeaveIfShutDown(core);
        if (core.shuttingDown) {
            return -1; // a host thread's poll ends with the threads
        }
        if (self != nullptr) {
            if (Port::sPortTrace.IsSet()) {
                std::fprintf(stderr, "[os] thread %d blocks on recv %p\n", self->id, static_cast<void*>(mq));
            }
            CaptureBlockedStack(self);
            // A switch text starting with 2 adds the call stack to the line above.
            if (Port::sPortTrace.IsSet() && Port::sPortTrace.Text()[0] == '2') {
                TraceStack(self);
            }
            Block(core, lock, self, mq, true);
        } else {
            // Host threads never take the token: they poll without the lock, in real time whatever clock the
            // console runs on.
            lock.unlock();
            Lumo::HostClock().SleepForNs(200'000);
            lock.lock();
        }
    }
    if (sTraceOps.IsSet()) {
        std::fprintf(stderr, "[op] t%d recv %p\n", CallerId(), static_cast<void*>(mq));
    }
    // A null msg still takes the message off the queue and drops it.
    if (msg != nullptr) {
        *msg = mq->msg[mq->first];
    }
    mq->first = (mq->first + 1) % mq->msgCount;
    mq->validCount--;
    WakeOne(core, core.waiters[mq].send);
    AfterChange(core, lock);
    return 0;
}

// Receives into a destination that may be narrower than an OSMesg. The message goes through a
// temporary, so no bytes past the destination are overwritten, and a failed receive leaves dst
// untouched. Sizes below 8 other than 2 and 4 store a single byte.
extern "C" s32 port_osRecvMesgSz(OSMesgQueue* mq, void* dst, s32 flag, int bytes) {
    if (dst == nullptr || bytes >= 8) {
        return port_osRecvMesg(mq, static_cast<OSMesg*>(dst), flag);
    }
    OSMesg temp{};
    const s32 result = port_osRecvMesg(mq, &temp, flag);
    if (result != 0) {
        return result;
    }
    if (bytes == 2) {
        const u16 value = temp.data16;
        std::memcpy(dst, &value, sizeof value);
    } else if (bytes == 4) {
        const u32 value = temp.data32;
        std::memcpy(dst, &value, sizeof value);
    } else {
        const u8 value = temp.data8;
        std::memcpy(dst, &value, sizeof value);
    }
    return 0;
}

extern "C" void port_PostMesgFromIrq(OSMesgQueue* mq, OSMesg msg) {
    if (mq == nullptr) {
        return;
    }
    Core& core = TheCore();
    Thread* wake;
    bool idle;
    {
        std::lock_guard lock(core.lock);
        // Never waits: on a full queue the new message is dropped, yet a receiver is still woken
        // for those already there.
        if (mq->validCount < mq->msgCount) {
            mq->msg[(mq->first + mq->validCount) % mq->msgCount] = msg;
            mq->validCount++;
        }
        WakeOne(core, core.waiters[mq].recv);
        // The thread to notify is chosen under the lock but notified after its release, so it does
        // not wake straight into a held lock.
        wake = HostHandOverDeferred(core, &idle);
    }
    // Records live until the process ends (or a test reset, which joins every poster first).
    if (wake != nullptr) {
        wake->cv.notify_one();
    } else if (idle) {
        port_NotifyMaybeIdle();
    }
}

extern "C" void port_WakeQueue(OSMesgQueue* mq) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    // Adds no message, so a receiver is woken only if one is waiting to be read; otherwise it
    // would just block again.
    if (mq->validCount > 0) {
        WakeOne(core, core.waiters[mq].recv);
    }
    HostHandOver(core);
}

extern "C" void port_osSetEventMesg(OSEvent event, OSMesgQueue* mq, OSMesg msg) {
    if (event >= OS_NUM_EVENTS) {
        return;
    }
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    // One queue per event: a later registration replaces the earlier, and a null queue turns the
    // event off, since posting ignores null.
    __osEventStateTab[event].queue = mq;
    __osEventStateTab[event].msg = msg;
}

extern "C" void port_PostEvent(OSEvent event) {
    if (event >= OS_NUM_EVENTS) {
        return;
    }
    OSMesgQueue* queue;
    OSMesg msg;
    {
        // The pair is copied under the lock, so queue and message belong together. The lock must
        // be released before posting, which takes it again and would deadlock.
        Core& core = TheCore();
        std::lock_guard lock(core.lock);
        queue = __osEventStateTab[event].queue;
        msg = __osEventStateTab[event].msg;
    }
    port_PostMesgFromIrq(queue, msg);
}
