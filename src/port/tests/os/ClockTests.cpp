/*
 * Checks the clock that drives timers, retraces and controller input, in two modes. In lockstep
 * mode console time is counted in ticks and moves when the game threads are idle or read the time,
 * so exact values can be expected; in real-time mode retraces run free of the game and only their
 * order is checked. Most tests start a game thread, then create the VI manager to set the clock
 * going, and wait on atomics before comparing what the thread recorded. A queue bound to the
 * retrace must be unbound before its storage goes away.
 */
#include "fakes/ScriptedGameThreads.h"

#include "port/os/os_clock.h"
#include "port/os/os_hooks.h"
#include "port/os/stop_frame.h"

#include <csignal>

using namespace OsTesting;
using ::testing::ElementsAre;

namespace {

class LockstepClock : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        // Set before the clock is created, so that the tests run without waiting for real frames.
        Env("PORT_SPEED", "max");
    }

    // A console thread whose body runs a script and then ends; the test waits for the end.
    void RunGame(std::function<void()> script) {
        // The script fills the test's local variables from another thread. Setting this flag last,
        // and waiting for it before returning, makes those writes visible to the test and keeps
        // the captured references alive.
        std::atomic<bool> done{false};
        Start(2, 10, [&] {
            script();
            port_osViSetEvent(nullptr, OSMesg{}, 1); // scripts keep their queues on the stack
            done = true;
        });
        port_osCreateViManager(150);
        Await([&] { return done.load(); });
    }
};

// The first time read returns 1000, since a read itself costs 1000 ticks. A countdown of zero is
// treated as 2000, so the timer fires at 3000 and the next read returns 4000.
TEST_F(LockstepClock, TimerWithCountdownZeroFires2000TicksAfterNow) {
    OSTime before = 0;
    OSTime after = 0;
    uint64_t tick = 99;
    RunGame([&] {
        OSMesgQueue q;
        OSMesg slot;
        port_osCreateMesgQueue(&q, &slot, 1);
        before = port_osGetTime();
        port_osSetTimer(nullptr, 0, 0, &q, Msg(1));
        port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
        after = port_osGetTime();
        tick = Port_ViTick();
    });
    EXPECT_EQ(before, 1000u);
    EXPECT_EQ(after, 1000u + 2000u + 1000u);
    EXPECT_EQ(tick, 0u) << "a timer step is not a retrace";
}

// Timers 2 and 3 are both due at about 30000 and keep their creation order. The read after the
// first moves time to 31000, so the other is already due and fires without a further advance; its
// read gives 32000. Timer 1 then fires at 50000 and reads 51000.
TEST_F(LockstepClock, TimersFireInDueThenCreationOrderEachInItsOwnStep) {
    std::vector<uint32_t> order;
    std::vector<OSTime> times;
    RunGame([&] {
        OSMesgQueue q;
        OSMesg slots[3];
        port_osCreateMesgQueue(&q, slots, 3);
        port_osSetTimer(nullptr, 50000, 0, &q, Msg(1));
        port_osSetTimer(nullptr, 30000, 0, &q, Msg(2));
        port_osSetTimer(nullptr, 30000, 0, &q, Msg(3));
        for (int i = 0; i < 3; i++) {
            OSMesg m;
            port_osRecvMesg(&q, &m, OS_MESG_BLOCK);
            order.push_back(m.data32);
            times.push_back(port_osGetTime());
        }
    });
    EXPECT_THAT(order, ElementsAre(2u, 3u, 1u));
    // Below the first retrace (781,250): no retrace came between them.
    EXPECT_THAT(times, ElementsAre(31000u, 32000u, 51000u));
}

TEST_F(LockstepClock, TimerDueAtTheNextRetraceFiresBeforeIt) {
    OSTime atTimer = 0;
    OSTime atRetrace = 0;
    uint64_t tickAtTimer = 99;
    uint64_t tickAtRetrace = 0;
    RunGame([&] {
        OSMesgQueue q;
        OSMesg slot;
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(0xAA), 1);
        // One retrace is 781,250 ticks, a sixtieth of 46,875,000 per second, so this timer and the
        // first retrace are due at the same moment.
        port_osSetTimer(nullptr, 781250, 0, &q, Msg(0xBB));
        OSMesg m;
        port_osRecvMesg(&q, &m, OS_MESG_BLOCK);
        EXPECT_EQ(m.data32, 0xBBu);
        atTimer = port_osGetTime();
        tickAtTimer = Port_ViTick();
        port_osRecvMesg(&q, &m, OS_MESG_BLOCK);
        EXPECT_EQ(m.data32, 0xAAu);
        atRetrace = port_osGetTime();
        tickAtRetrace = Port_ViTick();
    });
    EXPECT_EQ(tickAtTimer, 0u);
    EXPECT_EQ(atTimer, 781250u + 1000u);
    EXPECT_EQ(tickAtRetrace, 1u);
    // The read at the timer has already moved time to 782,250. The retrace does not set it back,
    // so the second read gives 783,250.
    EXPECT_EQ(atRetrace, 781250u + 2000u);
}

TEST_F(LockstepClock, TimeReadsWithoutBlockingAdvance1000TicksEach) {
    const OSTime a = port_osGetTime();
    const OSTime b = port_osGetTime();
    const u32 c = port_osGetCount();
    EXPECT_EQ(b - a, 1000u);
    // The count is 32 bits wide, so the time is cut to the same width and the difference holds
    // even across a wrap.
    EXPECT_EQ(c - static_cast<u32>(b), 1000u);
}

struct IntervalCase {
    const char* name;
    // Zero behaves like one: a message at each retrace.
    u32 every;
    std::vector<uint64_t> ticks;
};

// LockstepClock already derives from the googletest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class RetraceInterval : public LockstepClock, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(RetraceInterval, PostsTheMessageOnMultiplesOfTheInterval) {
    std::vector<uint64_t> ticks;
    RunGame([&] {
        OSMesgQueue q;
        // One slot is enough, because the clock does not go on to the next retrace while the game
        // thread is still handling this one.
        OSMesg slot;
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(1), GetParam().every);
        for (int i = 0; i < 3; i++) {
            port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
            ticks.push_back(Port_ViTick());
        }
    });
    EXPECT_EQ(ticks, GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(Intervals, RetraceInterval,
                         ::testing::Values(IntervalCase{"Two", 2, {2, 4, 6}}, IntervalCase{"Zero", 0, {1, 2, 3}},
                                           IntervalCase{"One", 1, {1, 2, 3}}),
                         CaseName<IntervalCase>);

TEST_F(LockstepClock, SpinWaitIsOneRetraceOfConsoleTime) {
    OSTime after = 0;
    RunGame([&] {
        Port_SpinWait();
        after = port_osGetTime();
    });
    // One retrace of 781,250 ticks, plus the 1000 that the read costs.
    EXPECT_EQ(after, 781250u + 1000u);
}

TEST_F(LockstepClock, CrossCheckWaitSleepsThatManyRetraces) {
    uint64_t tick = 0;
    RunGame([&] {
        Port_XcheckWaitRetraces(3);
        tick = Port_ViTick();
    });
    // The timer is due exactly at the third retrace and fires first.
    EXPECT_EQ(tick, 2u);
}

// Await inside a game thread does not give up the token, so the thread counts as busy. Even when
// the clock is told that the game may be idle, it must find the thread still running and leave the
// tick at 0; the starting value 99 would show a body that never wrote.
TEST_F(LockstepClock, ClockWaitsWhileAThreadIsRunnable) {
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    uint64_t tickSeen = 99;
    Start(2, 10, [&] {
        running = true;
        Await([&] { return release.load(); });
        tickSeen = Port_ViTick();
    });
    port_osCreateViManager(150);
    Await([&] { return running.load(); });
    port_NotifyMaybeIdle();
    release = true;
    AwaitIdle();
    EXPECT_EQ(tickSeen, 0u);
}

TEST_F(LockstepClock, GameNeverIdleIsReportedOnceWithAThreadDump) {
    StderrCapture err;
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    Start(7, 10, [&] {
        running = true;
        Await([&] { return release.load(); });
    });
    port_osCreateViManager(150);
    Await([&] { return running.load(); });
    // The clock notes its start time when its thread gets going: move time on until it has seen 3 s pass.
    Await([&] {
        mClock->Advance(3'001'000'000);
        return err.Contains("[threads] token: 7");
    });
    mClock->Advance(10'000'000'000);
    // Let the clock go round its wait a few more times, then look again.
    mClock->AwaitWaits(mClock->WaitCount() + 5);
    EXPECT_EQ(err.Count("[clock] frame 0: game not idle for 3000 ms (tasks drained: 1)\n"), 1u) << err.Text();
    EXPECT_EQ(err.Count("[threads] token:"), 1u);
    // The game thread must be let go first, or AwaitIdle would have nothing to wait for but a busy
    // thread.
    release = true;
    AwaitIdle();
}

// Replaces the state of all four pads; the other three are published as zero.
void PublishButton(u16 button) {
    OSContPad pads[4] = {};
    pads[0].button = button;
    Port::PublishPads(pads);
}

u16 ReadButton() {
    OSContPad pads[4];
    port_osContGetReadData(pads);
    return pads[0].button;
}

// Main thread and game thread take turns through the two counters. After retrace 1 the game still
// reads 0 whatever is published; 0x1000 is published after retrace 2, is still hidden in the
// second later read, and appears at retrace 3.
TEST_F(LockstepClock, PadsReachTheGameOnlyAtTheNextRetrace) {
    std::atomic<int> published{0};
    std::atomic<int> read{0};
    std::atomic<bool> done{false};
    std::vector<u16> atRetrace;
    std::vector<u16> later;
    Start(2, 10, [&] {
        OSMesgQueue q;
        OSMesg slot;
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(1), 1);
        for (int i = 1; i <= 3; i++) {
            port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
            atRetrace.push_back(ReadButton());
            read = i;
            // Holding the token keeps the clock still while the main thread publishes.
            Await([&] { return published.load() == i; });
            later.push_back(ReadButton());
        }
        port_osViSetEvent(nullptr, OSMesg{}, 1);
        done = true;
    });
    port_osCreateViManager(150);
    Await([&] { return read.load() == 1; });
    PublishButton(0x8000); // pressed and released between two retraces: never seen
    PublishButton(0);
    published = 1;
    Await([&] { return read.load() == 2; });
    PublishButton(0x1000);
    published = 2;
    Await([&] { return read.load() == 3; });
    published = 3;
    Await([&] { return done.load(); });
    EXPECT_THAT(atRetrace, ElementsAre(0, 0, 0x1000));
    EXPECT_THAT(later, ElementsAre(0, 0, 0x1000));
}

TEST_F(LockstepClock, InputStageRunsInOrderAtEveryRetraceWithTheRouteTick) {
    // The hooks capture nothing, so what they record lives in statics. The lock is needed because
    // they are called while other threads are running, and the list is cleared because statics
    // survive a repeated run.
    static std::mutex sLock;
    static std::vector<std::string> sCalls;
    sCalls.clear();
    Port::OsHooks hooks;
    // The tick has already been raised when the hooks run, so the first retrace gives route 0 and
    // a stick value of 40, the second gives 41.
    hooks.routeTick = [] { return Port_ViTick() - 1; };
    hooks.syncAndPlanner = [](uint64_t retrace) {
        std::lock_guard lock(sLock);
        sCalls.push_back("sync " + std::to_string(retrace));
    };
    hooks.filterLatchedPads = [](uint64_t route, OSContPad pads[4]) {
        std::lock_guard lock(sLock);
        sCalls.push_back("pads " + std::to_string(route));
        pads[1].stick_x = static_cast<s8>(route + 40);
    };
    hooks.freezeCheckEnabled = [] { return true; };
    hooks.freezeCheck = [](uint64_t retrace) {
        std::lock_guard lock(sLock);
        sCalls.push_back("freeze " + std::to_string(retrace));
    };
    Port::SetOsHooks(hooks);
    std::vector<int> sticks;
    RunGame([&] {
        OSMesgQueue q;
        OSMesg slot;
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(1), 1);
        for (int i = 0; i < 2; i++) {
            port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
            OSContPad pads[4];
            port_osContGetReadData(pads);
            sticks.push_back(pads[1].stick_x);
        }
    });
    std::lock_guard lock(sLock);
    // More retraces may have passed before the list is read, so only the first six calls are
    // compared.
    ASSERT_GE(sCalls.size(), 6u);
    EXPECT_THAT(std::vector<std::string>(sCalls.begin(), sCalls.begin() + 6),
                ElementsAre("sync 1", "pads 0", "freeze 1", "sync 2", "pads 1", "freeze 2"));
    EXPECT_THAT(sticks, ElementsAre(40, 41));
}

TEST_F(LockstepClock, UserSignalOneStopsAtTheNextRetraceAndStopAtIsReadAtStart) {
    // Must be set before the VI manager is created, as the value is taken at start.
    Env("PORT_STOP_AT", "1000");
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    // A busy game thread holds the clock still, so the retrace number cannot move under the test.
    Start(2, 10, [&] {
        running = true;
        Await([&] { return release.load(); });
    });
    port_osCreateViManager(150);
    Await([&] { return running.load(); });
    EXPECT_EQ(Port::StopFrame(), 1000u);
    struct sigaction installed {};
    // With a null new action this only asks which handler is installed.
    sigaction(SIGUSR1, nullptr, &installed);
    EXPECT_EQ(installed.sa_handler, &Port_StopSoonSignal);
    Port_StopSoonSignal(SIGUSR1); // as the handler runs it
    // The request replaces the distant stop at 1000 with the very next retrace.
    EXPECT_EQ(Port::StopFrame(), Port_ViTick() + 1);
    release = true;
    AwaitIdle();
}

// Zero is the answer for "unknown", given both when no retrace has been recorded and when the
// period is too short to be useful.
TEST_F(LockstepClock, NextRetraceTimeIsUnknownBeforeTheFirstAndAtMaximumSpeed) {
    EXPECT_EQ(Port_NextRetraceNs(), 0);
    Port::Os::gLastRetraceNs.store(5'000'000'000);
    EXPECT_EQ(Port_NextRetraceNs(), 0) << "at speed max the period is below 1 ms";
}

class NormalSpeed : public OsTest {};

TEST_F(NormalSpeed, NextRetraceFollowsTheLastBy16667Microseconds) {
    EXPECT_EQ(Port_NextRetraceNs(), 0) << "no retrace yet";
    Port::Os::gLastRetraceNs.store(5'000'000'000);
    // A sixtieth of a second is 16,666,667 ns when rounded to a whole number.
    EXPECT_EQ(Port_NextRetraceNs(), 5'016'666'667);
}

class RealTime : public OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Env("PORT_REALTIME", "1");
    }
};

// No retrace is needed here: a published pad is visible to the next read, while lockstep holds it
// back.
TEST_F(RealTime, GameReadsTheLivePads) {
    PublishButton(0x0800);
    EXPECT_EQ(ReadButton(), 0x0800);
}

struct TimerSleepCase {
    const char* name;
    const char* speed;
    int64_t sleepNs;
};

class RealTimeTimer : public RealTime, public ::testing::WithParamInterface<TimerSleepCase> {};

TEST_P(RealTimeTimer, SleepsTheCountdownDividedByTheSpeed) {
    Env("PORT_SPEED", GetParam().speed);
    OSMesgQueue q;
    OSMesg slot;
    port_osCreateMesgQueue(&q, &slot, 1);
    // At 46,875,000 ticks per second, 46875 ticks are 1 ms; speed 2 halves the sleep to 500,000
    // ns.
    port_osSetTimer(nullptr, 46875, 0, &q, Msg(3));
    OSMesg m{};
    ASSERT_EQ(port_osRecvMesg(&q, &m, OS_MESG_BLOCK), 0);
    EXPECT_EQ(m.data32, 3u);
    const auto sleeps = mClock->Sleeps();
    ASSERT_EQ(sleeps.size(), 1u);
    // Each recorded sleep is a pair of times, and their difference is the length asked for.
    EXPECT_EQ(sleeps[0].second - sleeps[0].first, GetParam().sleepNs);
}

INSTANTIATE_TEST_SUITE_P(Speeds, RealTimeTimer,
                         ::testing::Values(TimerSleepCase{"Normal", "1", 1'000'000},
                                           TimerSleepCase{"Double", "2", 500'000}),
                         CaseName<TimerSleepCase>);

TEST_F(RealTime, RetraceThreadPostsNumberedRetracesWithoutWaitingForTheGame) {
    std::vector<uint64_t> ticks;
    std::atomic<bool> done{false};
    // The free-running retrace thread may still post after the game unbinds: the queue must outlive it.
    static OSMesgQueue q;
    static OSMesg slot;
    Start(2, 10, [&] {
        port_osCreateMesgQueue(&q, &slot, 1);
        port_osViSetEvent(&q, Msg(1), 1);
        for (int i = 0; i < 3; i++) {
            port_osRecvMesg(&q, nullptr, OS_MESG_BLOCK);
            // The tick is read after the message arrives and may have moved on by then, so
            // neighbouring values can skip numbers or be equal.
            ticks.push_back(Port_ViTick());
        }
        port_osViSetEvent(nullptr, OSMesg{}, 1);
        done = true;
    });
    port_osCreateViManager(150);
    Await([&] { return done.load(); });
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_GE(ticks[0], 1u);
    // The clock runs free of the game: retraces whose message found the queue full are dropped.
    EXPECT_LE(ticks[0], ticks[1]);
    EXPECT_LE(ticks[1], ticks[2]);
    EXPECT_GT(port_osGetTime(), 0u);
}

} // namespace
