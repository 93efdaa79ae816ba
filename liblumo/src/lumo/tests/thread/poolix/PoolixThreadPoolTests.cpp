/*
 * Tests a priority thread pool from outside, through futures, counters and the values its tasks
 * record. Several tests first occupy one worker with a task held behind a gate, queue more work,
 * then open the gate and look at what ran. State shared with tasks is mostly declared before the
 * pool, often outside an inner scope, so it outlives the workers and can be read once the pool's
 * destructor has returned. Futures carry results, exceptions and broken promises back to the test
 * thread, which usually checks that they are ready before calling a get() that could block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fakes/Watchdog.h"
#include "lumo/thread/poolix/thread_pool.h"

using Poolix::priority_t;
using Poolix::thread_pool;

namespace {

// Occupies one worker until Release(), so later tasks pile up in the queue.
class Blocker {
public:
    explicit Blocker(thread_pool& pool) {
        // The task owns its view of the gate: the Blocker may be gone by the time the gate opens.
        mDone = pool.submit_task(
            [this, gate = mGate.get_future().share()] {
                mStarted.set_value();
                gate.wait();
            },
            Poolix::pr::highest);
        // Returns only after the worker is inside the task. Otherwise a later pause() could catch
        // the blocking task still queued, or the worker could pick up tasks meant to pile up.
        EXPECT_TRUE(Fakes::BecomesReady(mStartedFuture));
    }
    // Call at most once, since a second set_value() throws. A Blocker destroyed without it still
    // frees the worker: the abandoned promise makes the shared state ready, and wait() does not
    // throw.
    void Release() { mGate.set_value(); }
    std::future<void>& Done() { return mDone; }

private:
    std::promise<void> mStarted;
    // Must follow mStarted, because members are initialised in declaration order and this one
    // takes its future from it.
    std::future<void> mStartedFuture = mStarted.get_future();
    std::promise<void> mGate;
    std::future<void> mDone;
};

} // namespace

TEST(PoolixThreadCount, ZeroMeansHardwareThreadsOrOne) {
    struct Case {
        Poolix::concurrency_t requested;
        unsigned hardware;
        Poolix::concurrency_t expected;
    };
    // A request of 0 takes the hardware count, and 1 when that is 0 too, as hardware_concurrency()
    // may report. A request of 3 stands whatever the hardware says.
    const Case cases[] = {{0, 8, 8}, {0, 0, 1}, {3, 8, 3}, {3, 0, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(thread_pool::DetermineThreadCount(c.requested, c.hardware), c.expected)
            << "requested " << c.requested << " on " << c.hardware << " hardware threads";
    }
    Fakes::Watchdog watchdog("pool of hardware size");
    thread_pool pool(0);
    EXPECT_EQ(pool.get_thread_count(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(PoolixThreadPool, RunsGreaterPriorityFirstWithSignedComparison) {
    struct Case {
        std::vector<priority_t> submitted;
        std::vector<priority_t> expected;
    };
    // Compared as unsigned 16-bit numbers, -1 would be 65535 and overtake 1, and -32768 would be
    // 32768 and overtake 32767.
    const Case cases[] = {
        {{5, -3, 32767}, {32767, 5, -3}},
        {{-1, 0, -32768, 1}, {1, 0, -1, -32768}},
        {{-32768, 32767}, {32767, -32768}},
    };
    for (const auto& c : cases) {
        Fakes::Watchdog watchdog("priority order");
        std::mutex mutex;
        std::vector<priority_t> ran;
        {
            // With a single worker, the order of the entries in ran is the order in which tasks
            // left the queue.
            thread_pool pool(1);
            Blocker blocker(pool);
            std::vector<std::future<void>> futures;
            for (priority_t p : c.submitted) {
                futures.push_back(pool.submit_task(
                    [&, p] {
                        std::lock_guard lock(mutex);
                        ran.push_back(p);
                    },
                    p));
            }
            blocker.Release();
            pool.wait();
        }
        EXPECT_EQ(ran, c.expected);
    }
}

TEST(PoolixThreadPool, TaskExceptionReachesTheFutureAndWorkerGoesOn) {
    Fakes::Watchdog watchdog("exception in task");
    thread_pool pool(1);
    auto failing = pool.submit_task([]() -> int { throw std::runtime_error("task failed"); });
    // Shares the only worker with the throwing task, so its result shows that the worker survived
    // the exception.
    auto next = pool.submit_task([] { return 7; });
    ASSERT_TRUE(Fakes::BecomesReady(failing));
    try {
        failing.get();
        FAIL() << "the exception was lost";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "task failed");
    }
    ASSERT_TRUE(Fakes::BecomesReady(next));
    EXPECT_EQ(next.get(), 7);
}

TEST(PoolixThreadPool, PauseLetsRunningTaskFinishAndHoldsQueuedOnes) {
    Fakes::Watchdog watchdog("pause");
    thread_pool pool(2);
    Blocker blocker(pool);
    // Comes after the Blocker's task has started, so that task counts as running. The second
    // worker is idle and would take the next two tasks if the pause were ignored.
    pool.pause();
    EXPECT_TRUE(pool.is_paused());
    std::atomic<int> ran{0};
    auto queued = pool.submit_task([&] { ran++; });
    auto queuedToo = pool.submit_task([&] { ran++; });

    blocker.Release();
    pool.wait(); // returns once the running task is done, although two tasks are still queued
    EXPECT_TRUE(blocker.Done().valid());
    // A zero timeout only polls: the task must already be finished when wait() returns.
    EXPECT_EQ(blocker.Done().wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(pool.get_tasks_queued(), 2u);

    pool.unpause();
    pool.wait();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_EQ(pool.get_tasks_queued(), 0u);
}

TEST(PoolixThreadPool, DestroyingUnpausedPoolRunsEveryQueuedTask) {
    Fakes::Watchdog watchdog("destruction runs queue");
    std::atomic<int> ran{0};
    std::vector<std::future<void>> futures;
    {
        thread_pool pool(1);
        Blocker blocker(pool);
        for (int i = 0; i < 50; i++) {
            // Priorities cycle from -3 to 3: i = 0 gives -3, i = 6 gives 3 and i = 7 gives -3
            // again.
            futures.push_back(pool.submit_task([&] { ran++; }, static_cast<priority_t>(i % 7 - 3)));
        }
        blocker.Release();
    }
    EXPECT_EQ(ran.load(), 50);
    for (auto& f : futures) {
        // get() would throw a future_error for a task dropped from the queue.
        EXPECT_NO_THROW(f.get());
    }
}

TEST(PoolixThreadPool, DestroyingPausedPoolBreaksPromisesOfQueuedTasks) {
    Fakes::Watchdog watchdog("destruction while paused");
    std::atomic<int> ran{0};
    std::future<int> dropped;
    auto owned = std::make_shared<int>(1);
    std::weak_ptr<int> ownedWatch = owned;
    {
        thread_pool pool(2);
        // Pausing before the submit keeps both idle workers from taking the task.
        pool.pause();
        // The move leaves the task with the only strong reference, so ownedWatch expires exactly
        // when the task's closure is destroyed.
        dropped = pool.submit_task([&ran, owned = std::move(owned)] { return ran++ + *owned; });
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(ownedWatch.expired()) << "the dropped task was not destroyed";
    try {
        dropped.get();
        FAIL() << "a dropped task reported a result";
    } catch (const std::future_error& e) {
        EXPECT_EQ(e.code(), std::future_errc::broken_promise);
    }
}

TEST(PoolixThreadPool, WorkersKnowTheirIndexAndPoolOtherThreadsDoNot) {
    Fakes::Watchdog watchdog("worker identity");
    constexpr Poolix::concurrency_t kThreads = 3;
    std::mutex mutex;
    std::set<std::size_t> initIndices;
    std::vector<std::future<std::pair<std::optional<std::size_t>, std::optional<thread_pool*>>>> futures;
    {
        // Runs on each worker as it starts, hence the lock. A missing index would enter the set as
        // 999 and fail the comparison with {0, 1, 2}.
        thread_pool pool(kThreads, [&] {
            std::lock_guard lock(mutex);
            // The start-up task already runs as a worker of this pool.
            initIndices.insert(Poolix::this_thread::get_index().value_or(999));
        });
        for (int i = 0; i < 20; i++) {
            futures.push_back(pool.submit_task(
                [] { return std::make_pair(Poolix::this_thread::get_index(), Poolix::this_thread::get_pool()); }));
        }
        pool.wait();
        for (auto& f : futures) {
            auto [index, owner] = f.get();
            ASSERT_TRUE(index.has_value());
            EXPECT_LT(*index, kThreads);
            ASSERT_TRUE(owner.has_value());
            EXPECT_EQ(*owner, &pool);
        }
    }
    EXPECT_EQ(initIndices, (std::set<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(Poolix::this_thread::get_index().has_value());
    EXPECT_FALSE(Poolix::this_thread::get_pool().has_value());
}

TEST(PoolixThreadPool, WaitFromOwnWorkerIsRefusedInsteadOfDeadlocking) {
    Fakes::Watchdog watchdog("wait from worker");
    thread_pool pool(1);
    // The waiting task is itself unfinished work, so a real wait here could never end. The
    // exception leaves the task and reaches the test through the future.
    auto result = pool.submit_task([&pool] { pool.wait(); });
    ASSERT_TRUE(Fakes::BecomesReady(result));
    EXPECT_THROW(result.get(), std::logic_error);
}

TEST(PoolixThreadPool, RunsTasksInParallelUpToThreadCount) {
    Fakes::Watchdog watchdog("parallel tasks");
    thread_pool pool(2);
    // Each task waits for the other: this only finishes when both run at once.
    std::promise<void> a, b;
    // With one worker this task would wait for b, which only the still queued second task sets.
    auto fa = pool.submit_task([&] {
        a.set_value();
        b.get_future().wait();
    });
    auto fb = pool.submit_task([&] {
        b.set_value();
        a.get_future().wait();
    });
    EXPECT_TRUE(Fakes::BecomesReady(fa));
    EXPECT_TRUE(Fakes::BecomesReady(fb));
}
