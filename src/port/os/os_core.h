#pragma once

// The scheduling core shared by threads and message queues. Every console thread runs on a host thread of its
// own, but only the holder of the one token (current) executes game code. All decisions are made under the
// emulation lock, by priority (larger first), ties to the lower sequence number. A console thread gives the
// token up only inside its own OS calls; host threads (main, clock, timers) hand it on only when nobody holds it.

#include "liblumo/libhexos/os_types.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Port::Os {

enum class State : int { Stopped = 0, Runnable = 1, Waiting = 2 };

struct Thread {
    OSThread* os = nullptr;
    OSId id = 0;
    int pri = 0;
    State state = State::Stopped;
    void* (*entry)(void*) = nullptr;
    void* arg = nullptr;
    bool hostStarted = false;
    // The entry returned or the thread was destroyed: never scheduled again.
    bool dead = false;
    uint64_t seq = 0;
    // The host thread waits here for the token.
    std::condition_variable cv;
    OSMesgQueue* waitingOn = nullptr;
    void* blockedAt[16] = {};
    int blockedDepth = 0;
    uint64_t blockCount = 0;
    // When the thread was last given the token (host clock), and how long it spins for the token before it sleeps.
    int64_t givenNs = 0;
    int64_t spinBudgetNs = 0;
    // The host core the thread ran on when it last took the token; read by spinning waiters without the lock.
    std::atomic<int> cpu{-1};
};

struct QueueWaiters {
    std::vector<Thread*> recv;
    std::vector<Thread*> send;
    bool operator==(const QueueWaiters&) const = default;
};

// Thrown out of a console thread's blocking OS call once the threads are shut down, so that its host thread
// unwinds out of game code and ends. Not a std::exception: game code never catches it by accident.
struct ThreadShutdown {};

// The threads' and message queues' resettable state, guarded by Core::lock.
struct CoreRecord {
    std::unordered_map<OSThread*, Thread*> threads;
    std::vector<std::unique_ptr<Thread>> records; // every Thread made since the last reset; none freed before it
    uint64_t seq = 0;
    bool shuttingDown = false;
    // Reschedule found nobody to run: the console thread that goes to wait tells the clock once it has let go of
    // the lock, so the clock does not wake straight into it.
    bool idlePending = false;
    std::unordered_map<OSMesgQueue*, QueueWaiters> waiters;
    std::unordered_map<OSMesgQueue*, std::unique_ptr<OSMesg[]>> queueStorage;
    bool operator==(const CoreRecord&) const = default;
};

// The threads' and message queues' whole state (the event table __osEventStateTab is guarded by its lock too). The
// lock and the token are not copyable and stay beside the record.
struct Core : CoreRecord {
    std::mutex lock; // gLock: guards everything here and all message-queue state
    // The token. Written only under the lock; atomic so that a waiter can watch it while it spins unlocked.
    std::atomic<Thread*> current{nullptr};
};

Core& TheCore();

// The console thread running on this host thread, or null on a host thread.
Thread* Self();
// The id of the console thread running on this host thread, or -1 on a host thread.
inline int CallerId() {
    Thread* self = Self();
    return self ? self->id : -1;
}
void SetSelf(Thread* self);

// ---- With the core's lock held ----
Thread* Find(Core& core, OSThread* t); // null for a record never created
Thread* PickBest(Core& core);
// Makes t (not null) the holder; the caller wakes it.
void GiveToken(Core& core, Thread* t);
uint64_t NextSeq(Core& core);
void Reschedule(Core& core, bool force);
// Waits until me holds the token; throws ThreadShutdown once the threads are shut down.
void WaitForToken(Core& core, std::unique_lock<std::mutex>& lock, Thread* me);
// Sends the idle notification a reschedule left pending, with the lock released meanwhile.
void NotifyPendingIdle(Core& core, std::unique_lock<std::mutex>& lock);
// Called where a console thread is about to block: once the threads are shut down it throws ThreadShutdown, so
// that the thread leaves game code instead of running on with a failed call. Nothing on a host thread.
void LeaveIfShutDown(const Core& core);
// Passes the token on only when no console thread holds it.
void HostHandOver(Core& core);
// The same, but the caller wakes the returned thread (or reports idle when it is null and idle is set) after
// releasing the lock, so the woken thread does not run straight into the held lock.
Thread* HostHandOverDeferred(Core& core, bool* idle);
// The end of every operation that may change who should run: a console thread reschedules and waits for the
// token again; a host thread hands over without waiting.
void AfterChange(Core& core, std::unique_lock<std::mutex>& lock);
// A holder that another thread stopped or destroyed while it ran parks here at its next OS call; true when it
// parked (what it was about to wait for may have changed meanwhile).
bool ParkIfStopped(Core& core, std::unique_lock<std::mutex>& lock, Thread* me);

// After every host thread has ended: forgets every thread, queue and event binding, as at program start.
void ForgetThreads();

} // namespace Port::Os
