/*
 * Checks the process-wide clock and the fake that tests put in its place. In manual mode the test
 * moves time with Advance while another thread sleeps; in SleepersMoveTime mode a sleep itself
 * moves time, so those tests need no second thread. The threaded tests wait for the sleeper to be
 * registered before they act.
 */
#include "fakes/FakeClock.h"
#include "fakes/Watchdog.h"
#include "lumo/utils/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Fakes::FakeClock;

TEST(Clock, TheProcessClockIsTheHostsUnlessATestPutsInItsOwn) {
    EXPECT_EQ(&Lumo::TheClock(), &Lumo::HostClock());
    {
        // Constructing the fake makes it the process clock, and the end of this scope gives the
        // host clock back.
        FakeClock fake(FakeClock::Mode::Manual, 5'000);
        EXPECT_EQ(&Lumo::TheClock(), &fake);
        EXPECT_EQ(Lumo::MonotonicClock::now().time_since_epoch().count(), 5'000);
        fake.Advance(250);
        EXPECT_EQ(Lumo::MonotonicClock::now().time_since_epoch().count(), 5'250);
    }
    EXPECT_EQ(&Lumo::TheClock(), &Lumo::HostClock());
}

TEST(Clock, TheHostClockMovesForwardAcrossASleep) {
    Lumo::Clock& host = Lumo::HostClock();
    const int64_t before = host.NowNs();
    host.SleepForNs(1'000'000);
    EXPECT_GE(host.NowNs() - before, 1'000'000);
}

TEST(FakeClock, ASleeperWakesOnlyOnceTheTestHasMovedTimePastItsTarget) {
    Fakes::Watchdog watchdog("a sleeper on the fake clock");
    FakeClock clock;
    const int64_t start = clock.NowNs();
    std::atomic<int64_t> wokeAt{0};
    std::thread sleeper([&] {
        Lumo::TheClock().SleepForNs(50'000'000);
        wokeAt = Lumo::TheClock().NowNs();
    });
    // Without this wait, time could move before the thread calls SleepForNs. Its target would then
    // be counted from the later time, and the join would not return.
    clock.AwaitSleepers(1);
    clock.Advance(49'000'000);
    clock.Advance(1'000'000);
    sleeper.join();
    // Had it woken at the first step, it would have seen the time before the second.
    EXPECT_EQ(wokeAt.load(), start + 50'000'000);
    ASSERT_EQ(clock.Sleeps().size(), 1u);
    // Each entry pairs the time at which the sleep began with its target.
    EXPECT_EQ(clock.Sleeps()[0], std::make_pair(start, start + 50'000'000));
}

TEST(FakeClock, ASleepThatIsToldToStopEndsBeforeItsTarget) {
    Fakes::Watchdog watchdog("a stopped sleeper on the fake clock");
    FakeClock clock;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread sleeper([&] {
        std::unique_lock lock(mutex);
        Lumo::TheClock().SleepUntilNs(clock.NowNs() + 1'000'000'000, wake, lock, [&] { return stop; });
    });
    clock.AwaitSleepers(1);
    {
        // The flag changes under the mutex the sleeper waits with, so the change cannot fall
        // between its check of the flag and its wait, where the notification would be lost.
        std::lock_guard lock(mutex);
        stop = true;
    }
    wake.notify_all();
    sleeper.join();
    EXPECT_EQ(clock.NowNs(), 1'000'000'000) << "the time did not move";
}

TEST(FakeClock, SleepersMoveTimeToTheirTargetAndOnByTheOversleep) {
    FakeClock clock(FakeClock::Mode::SleepersMoveTime, 0);
    clock.SleepUntilNs(16'000'000);
    EXPECT_EQ(clock.NowNs(), 16'000'000);
    clock.SetOversleepNs(500'000);
    // 16'000'000 already reached, plus 16'000'000 asked for, plus 500'000 of oversleep gives
    // 32'500'000.
    clock.SleepForNs(16'000'000);
    EXPECT_EQ(clock.NowNs(), 32'500'000);
    // A target in the past moves nothing back.
    clock.SetOversleepNs(0);
    clock.SleepUntilNs(1'000);
    EXPECT_EQ(clock.NowNs(), 32'500'000);
}

TEST(FakeClock, AWaitEndsWhenItsEventCameOrItsDeadlinePassedButNeverMovesTime) {
    FakeClock clock(FakeClock::Mode::SleepersMoveTime, 0);
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock lock(mutex);
    EXPECT_TRUE(clock.WaitForNs(cv, lock, 1'000, [] { return true; }));
    const int64_t deadline = clock.NowNs() + 5'000'000;
    // The event never comes, so the wait count ends the loop. Each wait has to return although the
    // fake time stays short of the deadline.
    while (!clock.WaitUntilNs(cv, lock, deadline, [] { return false; }) && clock.WaitCount() < 4) {
    }
    EXPECT_EQ(clock.NowNs(), 0) << "a wait asks for no time to pass";
    clock.Advance(5'000'000);
    EXPECT_FALSE(clock.WaitUntilNs(cv, lock, deadline, [] { return false; }));
    // Time at the call and deadline are both 5'000'000 here, so the last wait began with nothing
    // left to wait for.
    EXPECT_EQ(clock.Waits().back(), std::make_pair(int64_t{5'000'000}, deadline));
}

} // namespace
