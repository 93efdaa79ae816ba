/*
 * Checks the console's thread rules on top of host threads: a single token decides which console
 * thread runs, and OS calls pass it on by priority. Each thread writes to a shared journal, and
 * the order of the entries is the result. The test itself is a host thread without a priority; it
 * waits for idleness or for a condition before it reads the journal. Where a thread must still be
 * inside game code when the host acts, atomic flags bring the two into step. The final cases shut
 * the threads down while one still holds the token.
 */
#include "fakes/ScriptedGameThreads.h"
#include "port/os/host_threads.h"

using namespace OsTesting;
using ::testing::ElementsAre;

namespace {

class ConsoleThreads : public OsTest {};

// A new thread of higher priority runs before osStartThread returns; equal or lower waits for the caller.
struct StartCase {
    const char* name;
    // Compared with the parent's priority of 50.
    OSPri childPri;
    std::vector<std::string> expected;
};

class StartFromConsoleThread : public OsTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartFromConsoleThread, RunsChildFirstOnlyWhenStrictlyHigher) {
    const StartCase& c = GetParam();
    OSMesgQueue done;
    OSMesg slot;
    port_osCreateMesgQueue(&done, &slot, 1);
    // Only created here. The parent starts it, because a start from the host follows another rule
    // and never preempts.
    OSThread* child = Create(3, c.childPri, [&] { mJournal.Add("child"); });
    Start(2, 50, [&] {
        mJournal.Add("parent before");
        osStartThread(child);
        mJournal.Add("parent after");
    });
    AwaitIdle();
    EXPECT_EQ(mJournal.Entries(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Priorities, StartFromConsoleThread,
                         ::testing::Values(StartCase{"Higher", 60, {"parent before", "child", "parent after"}},
                                           StartCase{"Equal", 50, {"parent before", "parent after", "child"}},
                                           StartCase{"Lower", 40, {"parent before", "parent after", "child"}}),
                         CaseName<StartCase>);

TEST_F(ConsoleThreads, EqualPriorityRunInStartOrderAndYieldHandsOver) {
    OSThread* a = Create(2, 10, [&] {
        mJournal.Add("a1");
        osYieldThread();
        mJournal.Add("a2");
    });
    OSThread* b = Create(3, 10, [&] {
        mJournal.Add("b1");
        osYieldThread();
        mJournal.Add("b2");
    });
    // Priority 20 keeps the token through both starts, so a and b are both waiting before either
    // runs. After that each yield goes to the other one of equal priority.
    Start(1, 20, [&] {
        osStartThread(a);
        osStartThread(b);
        mJournal.Add("starter done");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("starter done", "a1", "b1", "a2", "b2"));
}

TEST_F(ConsoleThreads, YieldWithNoOtherRunnableThreadContinuesAtOnce) {
    // With nobody else to run, the yield must give the token straight back instead of waiting for
    // another thread.
    Start(2, 10, [&] {
        mJournal.Add("before");
        osYieldThread();
        mJournal.Add("after");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("before", "after"));
}

TEST_F(ConsoleThreads, HostStartNeverPreemptsTheRunningThread) {
    std::atomic<bool> started{false};
    std::atomic<bool> highRan{false};
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    Start(2, 10, [&] {
        started = true;
        // Game code that runs until the host has started a thread of higher priority.
        Await([&] { return mJournal.Size() > 0; });
        mJournal.Add(highRan ? "high ran while low held the token" : "low still running");
        // The first call that gives up the token; only now may the high thread run.
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
    });
    Await([&] { return started.load(); });
    Start(3, 90, [&] {
        highRan = true;
        mJournal.Add("high");
    });
    mJournal.Add("host started high");
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("host started high", "low still running", "high"));
}

TEST_F(ConsoleThreads, RaisingAnotherThreadAboveTheCallerDoesNotPreempt) {
    OSThread* other = Create(3, 10, [&] { mJournal.Add("other"); });
    Start(2, 50, [&] {
        osStartThread(other);
        // From 10 to 90, well above the caller's 50, yet the other thread waits until the caller
        // ends.
        osSetThreadPri(other, 90);
        mJournal.Add("caller continues");
        EXPECT_EQ(osGetThreadPri(other), 90);
        // The game reads the priority from its own record too, so both must agree.
        EXPECT_EQ(other->priority, 90);
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("caller continues", "other"));
}

TEST_F(ConsoleThreads, EqualPriorityNeverTakesTheTokenFromTheHolder) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    OSThread* other = Create(3, 10, [&] { mJournal.Add("other"); });
    Start(2, 50, [&] {
        osStartThread(other);
        // The other thread is still at 10, so the caller gets the token back at once.
        osYieldThread(); // the caller now queues behind the other thread among equals
        // Now both have 50 and the other thread is ahead in line. A scheduler that simply picked
        // the first in line at the next call would take the token from the caller.
        osSetThreadPri(other, 50);
        port_osSendMesg(&q, Msg(1), OS_MESG_NOBLOCK); // a call that reschedules
        mJournal.Add("caller continues");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("caller continues", "other"));
}

TEST_F(ConsoleThreads, LoweringOwnPriorityBelowARunnableThreadHandsItTheToken) {
    OSThread* other = Create(3, 30, [&] { mJournal.Add("other"); });
    Start(2, 50, [&] {
        osStartThread(other);
        // A null thread means the caller. Going from 50 to 10 puts it below the other's 30, so it
        // waits inside this call until the other has ended.
        osSetThreadPri(nullptr, 10);
        mJournal.Add("caller back");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("other", "caller back"));
}

TEST_F(ConsoleThreads, IdleThreadLoweringItselfToZeroNeverReturns) {
    OSThread* worker = Create(2, 10, [&] { mJournal.Add("worker"); });
    // Thread 1 going to priority 0 stays inside the call for good, even after the worker has ended
    // and nobody needs the token. Thread 5 in the following test makes the same call and does
    // return.
    Start(1, 100, [&] {
        osStartThread(worker);
        mJournal.Add("idle lowers itself");
        osSetThreadPri(nullptr, 0);
        mJournal.Add("idle returned");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("idle lowers itself", "worker"));
}

TEST_F(ConsoleThreads, OtherThreadLoweringItselfToZeroReturnsWhenItGetsTheTokenBack) {
    Start(5, 100, [&] {
        osSetThreadPri(nullptr, 0);
        mJournal.Add("returned");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("returned"));
}

TEST_F(ConsoleThreads, DestroyingItselfNeverReturns) {
    Start(2, 10, [&] {
        mJournal.Add("before");
        // Null again means the caller, which must never come back from this call.
        osDestroyThread(nullptr);
        mJournal.Add("after");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("before"));
}

TEST_F(ConsoleThreads, DestroyedWaiterIsSkippedAndTheMessageReachesTheNextWaiter) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    // With priority 20 this thread would be served before the one at 10, so it is the one to
    // destroy.
    OSThread* first = Start(2, 20, [&] {
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        mJournal.Add("destroyed thread ran");
    });
    Start(3, 10, [&] {
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        mJournal.Add("second waiter got it");
    });
    // Both threads must be blocked in their receive before the first is destroyed.
    AwaitIdle();
    osDestroyThread(first);
    port_PostMesgFromIrq(&q, Msg(1)); // hands the token to the woken waiter before it returns
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("second waiter got it"));
    // The message was taken, not left lying in the queue.
    EXPECT_EQ(q.validCount, 0);
}

TEST_F(ConsoleThreads, StoppedReceiverIsWokenByALaterMessage) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    OSThread* waiter = Start(2, 10, [&] {
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        mJournal.Add("woken");
    });
    AwaitIdle();
    // The thread already waits in the queue when it is stopped, and keeps its place: the message
    // alone wakes it, without osStartThread. A thread stopped while running behaves differently,
    // as a later test shows.
    osStopThread(waiter);
    port_PostMesgFromIrq(&q, Msg(7));
    Await([&] { return mJournal.Size() > 0; });
    EXPECT_THAT(mJournal.Entries(), ElementsAre("woken"));
}

TEST_F(ConsoleThreads, StoppedThreadResumesInsideStopWhenStartedAgain) {
    OSThread* self = nullptr;
    self = Start(2, 10, [&] {
        mJournal.Add("stopping");
        osStopThread(nullptr);
        mJournal.Add("resumed");
    });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("stopping"));
    // The thread goes on after its osStopThread call; it does not begin again, or "stopping" would
    // appear twice.
    osStartThread(self);
    Await([&] { return mJournal.Size() == 2; });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("stopping", "resumed"));
}

TEST_F(ConsoleThreads, UnknownRecordsAnswerZero) {
    // A record that was never passed to a create call. Queries answer 0, while starting it or
    // changing its priority must leave the threads idle.
    OSThread never{};
    EXPECT_EQ(osGetThreadId(&never), 0);
    EXPECT_EQ(osGetThreadPri(&never), 0);
    osStartThread(&never); // nothing happens
    osSetThreadPri(&never, 5);
    EXPECT_EQ(__osGetActiveQueue(), nullptr);
    EXPECT_TRUE(port_ThreadsIdle());
}

TEST_F(ConsoleThreads, CreateFillsTheGameRecord) {
    OSThread* t = Create(7, 42, [] {});
    EXPECT_EQ(t->id, 7);
    EXPECT_EQ(t->priority, 42);
    // The state of a thread that has been created but not started.
    EXPECT_EQ(t->state, 1);
    EXPECT_EQ(osGetThreadId(t), 7);
}

TEST_F(ConsoleThreads, EveryThreadBlockedMeansIdleWithNoToken) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    for (int i = 0; i < 3; i++) {
        // Threads 2, 3 and 4 with priorities 0, 10 and 20 all block on the same empty queue.
        Start(2 + i, 10 * i, [&] { port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK); });
    }
    AwaitIdle();
    EXPECT_TRUE(port_ThreadsIdle());
}

// A host thread that stops or destroys the running console thread must not start a second one beside it.
struct HostKill {
    const char* name;
    // Called from the test thread, so it hits the holder from outside.
    void (*call)(OSThread*);
    // Whether osStartThread brings the thread back: after a stop it does, after a destroy it does
    // not.
    bool resumes;
};

class HostStopsTheHolder : public OsTest, public ::testing::WithParamInterface<HostKill> {};

TEST_P(HostStopsTheHolder, HolderKeepsTheTokenUntilItsNextCall) {
    const HostKill& c = GetParam();
    // Threads enter it while they run game code, so two console threads running at once would show
    // up as an overlap.
    ExclusionProbe probe;
    std::atomic<bool> holderRunning{false};
    std::atomic<bool> hostDone{false};
    OSThread* holder = Start(2, 10, [&] {
        probe.Enter();
        holderRunning = true;
        Await([&] { return hostDone.load(); }); // still inside game code when the host acts
        mJournal.Add("holder still running");
        // Left before the yield, because the thread may lose the token in there and another may
        // enter.
        probe.Leave();
        osYieldThread(); // the next OS call: the stop takes effect here
        probe.Enter();
        mJournal.Add("holder resumed");
        probe.Leave();
    });
    Await([&] { return holderRunning.load(); });
    // Higher in priority and ready, so it would run at once if the stop or destroy freed the token
    // too early.
    Start(3, 50, [&] {
        probe.Enter();
        mJournal.Add("other");
        probe.Leave();
    });
    c.call(holder);
    hostDone = true;
    Await([&] { return mJournal.Size() >= 2; });
    AwaitIdle();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("holder still running", "other"));
    EXPECT_EQ(probe.Overlaps(), 0);

    // The same call for both cases: the stopped thread goes on after its yield and adds a third
    // entry, the destroyed one adds nothing.
    osStartThread(holder);
    if (c.resumes) {
        Await([&] { return mJournal.Size() == 3; });
        EXPECT_EQ(mJournal.Entries().back(), "holder resumed");
    }
    AwaitIdle();
    EXPECT_EQ(probe.Overlaps(), 0);
    EXPECT_EQ(mJournal.Size(), c.resumes ? 3u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Calls, HostStopsTheHolder,
                         ::testing::Values(HostKill{"Stop", osStopThread, true},
                                           HostKill{"Destroy", osDestroyThread, false}),
                         CaseName<HostKill>);

TEST_F(ConsoleThreads, HolderStoppedByTheHostParksInsteadOfBlockingOnAnEmptyQueue) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    std::atomic<bool> hostDone{false};
    std::atomic<bool> running{false};
    OSThread* holder = Start(2, 10, [&] {
        running = true;
        Await([&] { return hostDone.load(); });
        // The stop takes effect in this call. The thread parks as stopped and does not join the
        // queue's waiters, which is why the message posted later cannot wake it.
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        mJournal.Add("received");
    });
    Await([&] { return running.load(); });
    osStopThread(holder);
    EXPECT_FALSE(port_ThreadsIdle()) << "the stopped holder still runs game code";
    hostDone = true;
    AwaitIdle();
    // Stopped, not waiting: a message alone does not wake it.
    port_PostMesgFromIrq(&q, Msg(1));
    AwaitIdle();
    EXPECT_EQ(mJournal.Size(), 0u);
    osStartThread(holder);
    // Once started, the thread carries on with its receive and finds the message that was left in
    // the slot.
    Await([&] { return mJournal.Size() == 1; });
}

TEST_F(ConsoleThreads, TraceLinesNameCreateAndStart) {
    Env("PORT_TRACE", "1");
    ::testing::internal::CaptureStderr();
    OSThread* t = Create(9, 33, [] {});
    osStartThread(t);
    AwaitIdle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[os] create thread id=9 pri=33\n"), std::string::npos) << err;
    // -1 stands for the host: no console thread made this start.
    EXPECT_NE(err.find("[os] start thread id=9 (from -1)\n"), std::string::npos) << err;
}

TEST_F(ConsoleThreads, DumpListsTokenThreadsAndQueues) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    Start(4, 12, [&] { port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK); });
    // The thread must be blocked in its receive, so that the dump shows a free token (-1) and a
    // queue it waits on.
    AwaitIdle();
    ::testing::internal::CaptureStderr();
    port_DumpThreads();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[threads] token: -1\n"), std::string::npos) << err;
    EXPECT_NE(err.find("  id=4 pri=12 state=2 dead=0 waitingOn="), std::string::npos) << err;
    // The queue part reads as 0 messages in 1 slot.
    EXPECT_NE(err.find(" (queue 0/1) blocks=1\n"), std::string::npos) << err;
    EXPECT_NE(err.find("@stack thread=4 slide=0x0:"), std::string::npos) << err;
}

// After the shutdown, a thread that still held the token must leave game code at its next blocking call: were the
// call answered -1, a game loop that ignores the answer (the scheduler's) would spin and the end would never come.
struct BlockingCall {
    const char* name;
    bool full; // the queue holds a message before the thread runs
    s32 (*call)(OSMesgQueue* q);
};

// GoogleTest finds this function by its name and prints the case's name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const BlockingCall& c, std::ostream* out) {
    *out << c.name;
}

class BlockingCallAfterShutdown : public OsTest, public ::testing::WithParamInterface<BlockingCall> {};

TEST_P(BlockingCallAfterShutdown, UnwindsTheThreadInsteadOfFailing) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    if (GetParam().full) {
        // Fills the only slot, so the thread's send has to block.
        ASSERT_EQ(port_osSendMesg(&q, Msg(1), OS_MESG_NOBLOCK), 0);
    }
    std::atomic<bool> running{false};
    std::atomic<bool> shutDown{false};
    std::atomic<int> failed{0};
    Start(2, 10, [&] {
        running = true;
        Await([&] { return shutDown.load(); }); // still inside game code, holding the token
        // A bounded loop: if the call did answer -1, the test would count the failures and end
        // instead of hanging.
        for (int i = 0; i < 100; i++) {
            if (GetParam().call(&q) == -1) {
                failed++;
            }
        }
        mJournal.Add("ran on after the shutdown");
    });
    Await([&] { return running.load(); });
    port_ShutdownThreads();
    // Set only after the shutdown, so that the first blocking call surely comes after it.
    shutDown = true;
    // The threads use the queue and flags on this stack, so they must have ended before the
    // results are read and the test returns.
    Port::Os::WaitForHostThreads();
    EXPECT_EQ(failed.load(), 0);
    // The thread left game code from inside its first call, so it never reached the line after the
    // loop.
    EXPECT_EQ(mJournal.Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BlockingCallAfterShutdown,
    ::testing::Values(BlockingCall{"ReceiveFromAnEmptyQueue", false,
                                   [](OSMesgQueue* q) { return port_osRecvMesg(q, nullptr, OS_MESG_BLOCK); }},
                      BlockingCall{"SendToAFullQueue", true,
                                   [](OSMesgQueue* q) { return port_osSendMesg(q, Msg(2), OS_MESG_BLOCK); }}),
    CaseName<BlockingCall>);

TEST_F(ConsoleThreads, NonBlockingReceiveAfterTheShutdownStillAnswersAtOnce) {
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    std::atomic<bool> running{false};
    std::atomic<bool> shutDown{false};
    Start(2, 10, [&] {
        running = true;
        Await([&] { return shutDown.load(); });
        // A call that does not block has nothing to wait for: it answers -1 for the empty queue,
        // and the thread runs on to write its entry.
        mJournal.Add(port_osRecvMesg(&q, nullptr, OS_MESG_NOBLOCK) == -1 ? "failed" : "received");
    });
    Await([&] { return running.load(); });
    port_ShutdownThreads();
    shutDown = true;
    Port::Os::WaitForHostThreads();
    EXPECT_THAT(mJournal.Entries(), ElementsAre("failed"));
}

} // namespace
