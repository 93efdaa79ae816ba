#include "port/os/os_core.h"

#include "liblumo/libhexos/os_mesg.h"
#include "lumo/utils/Clock.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/os/env_switches.h"
#include "port/os/host_threads.h"
#include "port/os/os_clock.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sched.h>

namespace Port::Os {

namespace {

// Each console thread's own entry: thread-local, so in no record.
thread_local Thread* tlsSelf = nullptr;

constexpr size_t kAltStackSize = 65536;

// A task's round trip through the scheduler thread hands the token back within microseconds, far sooner than a
// sleep and a wake-up take: a waiter spins about that long before it sleeps. A waiter whose waits outlast that
// spins less, down to a floor: the waits it measures include the other side's own wake-ups, so a budget of zero on
// both sides would never see a short wait again.
constexpr int64_t kTokenSpinNs = 40'000;
constexpr int64_t kTokenSpinFloorNs = 10'000;
constexpr int kLockSpins = 200;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The holder last took the token on the core this waiter runs on: spinning would keep it off that core.
bool HolderSharesCore(const Thread* holder) {
    return holder != nullptr && holder->cpu.load(std::memory_order_relaxed) == sched_getcpu();
}

// Watches the token without the lock for up to the waiter's budget. Only while another console thread runs on
// another core: once nobody holds the token the game is idle and nothing will hand it on soon, so an idle game
// spins no one. Never yields while it spins: a thread that yields often is put behind every other thread of the
// host, and may then wait for a core far longer than it spun.
void SpinForToken(Core& core, std::unique_lock<std::mutex>& lock, Thread* me) {
    if (me->spinBudgetNs <= 0 || core.current == nullptr || HolderSharesCore(core.current)) {
        return;
    }
    lock.unlock();
    const int64_t until = Lumo::HostClock().NowNs() + me->spinBudgetNs;
    for (;;) {
        const Thread* holder = nullptr;
        for (int i = 0; i < 64; i++) {
            holder = core.current.load(std::memory_order_relaxed);
            if (holder == me || holder == nullptr) {
                break;
            }
            CpuRelax();
        }
        if (holder == me || holder == nullptr || HolderSharesCore(holder) || Lumo::HostClock().NowNs() >= until) {
            break;
        }
    }
    // The giver still holds the lock for a moment after it hands the token on; sleeping on the lock would cost a
    // wake-up as long as the one the spin saved.
    for (int i = 0; i < kLockSpins; i++) {
        if (lock.try_lock()) {
            return;
        }
        CpuRelax();
    }
    lock.lock();
}

// The fatal-signal handlers run on this stack when game code overflows its own.
struct AltStack {
    AltStack() {
        mMemory = std::malloc(kAltStackSize);
        if (mMemory == nullptr) {
            return;
        }
        stack_t ss{};
        ss.ss_sp = mMemory;
        ss.ss_size = kAltStackSize;
        if (sigaltstack(&ss, nullptr) != 0) {
            std::free(mMemory);
            mMemory = nullptr;
        }
    }
    ~AltStack() {
        if (mMemory == nullptr) {
            return;
        }
        stack_t ss{};
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        std::free(mMemory);
    }
    AltStack(const AltStack&) = delete;
    AltStack& operator=(const AltStack&) = delete;

    void* mMemory = nullptr;
};

void ThreadMain(Thread* self) {
    SetSelf(self);
    AltStack altStack;
    Core& core = TheCore();
    try {
        std::unique_lock lock(core.lock);
        WaitForToken(core, lock, self);
        lock.unlock();
        self->entry(self->arg);
    } catch (const ThreadShutdown&) {
        SetSelf(nullptr);
        return;
    }
    std::unique_lock lock(core.lock);
    self->dead = true;
    self->state = State::Stopped;
    if (core.current == self) {
        core.current = nullptr;
    }
    HostHandOver(core);
    SetSelf(nullptr);
}

} // namespace

Core& TheCore() {
    // Destroyed only by a normal exit, which comes after every host thread has been joined: the program itself ends
    // with an immediate exit while its threads run.
    static Core sCore;
    return sCore;
}

namespace {

// The token and the console SDK's event table sit outside the record and are checked with it.
bool ConsoleThreadsFresh() {
    static const decltype(__osEventStateTab) kNoEvents{};
    const Core& core = TheCore();
    return static_cast<const CoreRecord&>(core) == Lumo::StateRecords::Fresh<CoreRecord>() &&
           core.current.load() == nullptr && std::memcmp(__osEventStateTab, kNoEvents, sizeof kNoEvents) == 0;
}

[[maybe_unused]] const bool kConsoleThreadsRegistered =
    Lumo::StateRecords::Register("console threads", &TheCore(), &ConsoleThreadsFresh);

} // namespace

Thread* Self() {
    return tlsSelf;
}

void SetSelf(Thread* self) {
    tlsSelf = self;
}

Thread* Find(Core& core, OSThread* t) {
    if (t == nullptr) {
        return Self();
    }
    auto it = core.threads.find(t);
    return it == core.threads.end() ? nullptr : it->second;
}

Thread* PickBest(Core& core) {
    Thread* best = nullptr;
    for (auto& [os, thread] : core.threads) {
        if (thread->state != State::Runnable || thread->dead) {
            continue;
        }
        if (best == nullptr || thread->pri > best->pri || (thread->pri == best->pri && thread->seq < best->seq)) {
            best = thread;
        }
    }
    return best;
}

void GiveToken(Core& core, Thread* t) {
    core.current = t;
    t->givenNs = Lumo::HostClock().NowNs();
}

uint64_t NextSeq(Core& core) {
    return ++core.seq;
}

void Reschedule(Core& core, bool force) {
    Thread* best = PickBest(core);
    Thread* current = core.current;
    if (current == nullptr || current->state != State::Runnable || current->dead) {
        if (best) {
            GiveToken(core, best);
            best->cv.notify_one();
        } else {
            core.current = nullptr;
            core.idlePending = true;
        }
        return;
    }
    if (force && best && best->pri > current->pri) {
        GiveToken(core, best);
        best->cv.notify_one();
    }
}

void NotifyPendingIdle(Core& core, std::unique_lock<std::mutex>& lock) {
    if (!core.idlePending) {
        return;
    }
    core.idlePending = false;
    lock.unlock();
    if (!StepFromIdleThread()) {
        port_NotifyMaybeIdle();
    }
    lock.lock();
}

void WaitForToken(Core& core, std::unique_lock<std::mutex>& lock, Thread* me) {
    NotifyPendingIdle(core, lock);
    if (core.current != me && !core.shuttingDown) {
        const int64_t start = Lumo::HostClock().NowNs();
        SpinForToken(core, lock, me);
        while (core.current != me && !core.shuttingDown) {
            me->cv.wait(lock);
        }
        // A wait that spinning would have covered keeps the full budget; each longer one halves it.
        const int64_t waited = me->givenNs - start;
        me->spinBudgetNs = waited <= kTokenSpinNs ? kTokenSpinNs : std::max(me->spinBudgetNs / 2, kTokenSpinFloorNs);
    }
    if (core.shuttingDown) {
        throw ThreadShutdown{};
    }
    me->cpu.store(sched_getcpu(), std::memory_order_relaxed);
}

void LeaveIfShutDown(const Core& core) {
    if (core.shuttingDown && Self() != nullptr) {
        throw ThreadShutdown{};
    }
}

void HostHandOver(Core& core) {
    // A holder keeps the token until it gives it up itself, even when another thread stopped it meanwhile.
    if (core.current != nullptr) {
        return;
    }
    if (Thread* best = PickBest(core)) {
        GiveToken(core, best);
        best->cv.notify_one();
    } else {
        port_NotifyMaybeIdle();
    }
}

Thread* HostHandOverDeferred(Core& core, bool* idle) {
    *idle = false;
    if (core.current != nullptr) {
        return nullptr;
    }
    Thread* best = PickBest(core);
    if (best) {
        GiveToken(core, best);
    }
    *idle = best == nullptr;
    return best;
}

void AfterChange(Core& core, std::unique_lock<std::mutex>& lock) {
    if (Thread* self = Self()) {
        Reschedule(core, true);
        WaitForToken(core, lock, self);
    } else {
        HostHandOver(core);
    }
}

bool ParkIfStopped(Core& core, std::unique_lock<std::mutex>& lock, Thread* me) {
    bool parked = false;
    while (me->state == State::Stopped || me->dead) {
        parked = true;
        Reschedule(core, true);
        WaitForToken(core, lock, me);
    }
    return parked;
}

} // namespace Port::Os

using namespace Port::Os;

extern "C" void osCreateThread(OSThread* t, OSId id, void* (*entry)(void*), void* arg, void* /*sp*/, OSPri pri) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    auto record = std::make_unique<Thread>();
    record->os = t;
    record->id = id;
    record->pri = pri;
    record->entry = entry;
    record->arg = arg;
    t->priority = pri;
    t->id = id;
    t->state = 1;
    core.threads[t] = record.get();
    core.records.push_back(std::move(record));
    if (Port::sPortTrace.IsSet()) {
        std::fprintf(stderr, "[os] create thread id=%d pri=%d\n", id, pri);
    }
}

extern "C" void osStartThread(OSThread* t) {
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    Thread* thread = Find(core, t);
    if (thread == nullptr || thread->dead) {
        return;
    }
    if (Port::sPortTrace.IsSet()) {
        std::fprintf(stderr, "[os] start thread id=%d (from %d)\n", thread->id, CallerId());
    }
    thread->state = State::Runnable;
    thread->seq = NextSeq(core);
    if (!thread->hostStarted) {
        thread->hostStarted = true;
        StartHostThread([thread] { ThreadMain(thread); });
    }
    AfterChange(core, lock);
}

extern "C" void osStopThread(OSThread* t) {
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    Thread* thread = Find(core, t);
    if (thread == nullptr) {
        return;
    }
    thread->state = State::Stopped;
    if (thread == Self()) {
        Reschedule(core, true);
        WaitForToken(core, lock, thread);
    }
    // A holder stopped from elsewhere keeps running until its next OS call, where it parks; the token stays
    // with it meanwhile so that no second console thread runs beside it.
}

extern "C" void osDestroyThread(OSThread* t) {
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    Thread* thread = Find(core, t);
    if (thread == nullptr) {
        return;
    }
    thread->dead = true;
    thread->state = State::Stopped;
    if (thread == Self()) {
        // Never returns: a dead thread is never given the token again.
        Reschedule(core, true);
        WaitForToken(core, lock, thread);
    }
}

extern "C" void osYieldThread(void) {
    Thread* self = Self();
    if (self == nullptr) {
        return;
    }
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    self->seq = NextSeq(core);
    if (core.current == self) {
        core.current = nullptr;
    }
    Reschedule(core, true);
    WaitForToken(core, lock, self);
}

extern "C" void osSetThreadPri(OSThread* t, OSPri pri) {
    Core& core = TheCore();
    std::unique_lock lock(core.lock);
    Thread* thread = Find(core, t);
    if (thread == nullptr) {
        return;
    }
    thread->pri = pri;
    thread->os->priority = pri;
    Thread* self = Self();
    if (thread != self) {
        HostHandOver(core);
        return;
    }
    if (pri == 0 && self->id == 1) {
        // The game's idle thread lowers itself for good: it never runs game code again.
        self->state = State::Stopped;
        Reschedule(core, true);
        NotifyPendingIdle(core, lock);
        while (!core.shuttingDown) {
            self->cv.wait(lock);
        }
        throw ThreadShutdown{};
    }
    Reschedule(core, true);
    WaitForToken(core, lock, self);
}

extern "C" OSPri osGetThreadPri(OSThread* t) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    Thread* thread = Find(core, t);
    return thread ? thread->pri : 0;
}

extern "C" OSId osGetThreadId(OSThread* t) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    Thread* thread = Find(core, t);
    return thread ? thread->id : 0;
}

extern "C" OSThread* __osGetActiveQueue(void) {
    return nullptr;
}

extern "C" int port_ThreadsIdle(void) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    return core.current == nullptr && PickBest(core) == nullptr;
}

extern "C" void port_DumpThreads(void) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    const Thread* holder = core.current;
    std::fprintf(stderr, "[threads] token: %d\n", holder ? holder->id : -1);
    for (auto& record : core.records) {
        const Thread& t = *record;
        if (Find(core, t.os) != &t) {
            continue; // replaced by a later create of the same record
        }
        std::fprintf(stderr, "  id=%d pri=%d state=%d dead=%d waitingOn=%p", t.id, t.pri, static_cast<int>(t.state),
                     t.dead ? 1 : 0, static_cast<void*>(t.waitingOn));
        if (t.waitingOn) {
            std::fprintf(stderr, " (queue %d/%d)", t.waitingOn->validCount, t.waitingOn->msgCount);
        }
        std::fprintf(stderr, " blocks=%llu\n", static_cast<unsigned long long>(t.blockCount));
        if (t.state == State::Waiting && t.blockedDepth >= 3) {
            std::fprintf(stderr, "@stack thread=%d slide=0x%lx:", t.id, 0UL);
            for (int i = 2; i < t.blockedDepth; i++) {
                std::fprintf(stderr, " %p", t.blockedAt[i]);
            }
            std::fprintf(stderr, "\n");
        }
    }
}

extern "C" void port_ShutdownThreads(void) {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    core.shuttingDown = true;
    for (auto& record : core.records) {
        record->cv.notify_all();
    }
}

namespace Port::Os {

void ForgetThreads() {
    Core& core = TheCore();
    std::lock_guard lock(core.lock);
    static_cast<CoreRecord&>(core) = {};
    core.current = nullptr;
    std::memset(__osEventStateTab, 0, sizeof __osEventStateTab);
}

} // namespace Port::Os
