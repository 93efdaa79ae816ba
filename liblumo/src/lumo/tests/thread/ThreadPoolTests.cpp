/*
 * Checks that the pool component works as soon as it is constructed, picks a default size, holds
 * back tasks while paused, and shares ownership of the pool inside it. Tasks return futures, and a
 * result is fetched only after BecomesReady has confirmed it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "fakes/Watchdog.h"
#include "lumo/core/Context.h"
#include "lumo/thread/ThreadPool.h"

TEST(ThreadPool, IsReadyOnConstructionUnderItsClassName) {
    Fakes::Watchdog watchdog("thread pool component");
    Lumo::ThreadPool pool(2);
    EXPECT_EQ(pool.GetName(), "ThreadPool");
    EXPECT_TRUE(pool.IsInitialized());
    ASSERT_NE(pool.Get(), nullptr);
    EXPECT_EQ(pool.Get()->get_thread_count(), 2u);
    auto answer = pool.Get()->submit_task([] { return 42; });
    ASSERT_TRUE(Fakes::BecomesReady(answer));
    EXPECT_EQ(answer.get(), 42);
}

TEST(ThreadPool, ZeroThreadsMeansOnePerHardwareThread) {
    Fakes::Watchdog watchdog("thread pool of hardware size");
    Lumo::ThreadPool pool(0);
    // hardware_concurrency may return 0 when the count is unknown, and the pool must then still
    // have one thread.
    EXPECT_EQ(pool.Get()->get_thread_count(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(ThreadPool, PauseHoldsQueuedTasksUntilUnpause) {
    Fakes::Watchdog watchdog("thread pool pause");
    Lumo::ThreadPool pool(1);
    pool.Pause();
    EXPECT_TRUE(pool.Get()->is_paused());
    std::atomic<bool> ran{false};
    auto task = pool.Get()->submit_task([&] { ran = true; });
    // Has to return with the task still queued. Waiting for the queue to empty would hang, as only
    // the Unpause below lets the task run.
    pool.Get()->wait();
    EXPECT_FALSE(ran.load());
    pool.Unpause();
    ASSERT_TRUE(Fakes::BecomesReady(task));
    EXPECT_TRUE(ran.load());
}

TEST(ThreadPool, PoolOutlivesTheComponentWhileSomeoneHoldsIt) {
    Fakes::Watchdog watchdog("thread pool lifetime");
    // Declared outside the block so that this reference outlives both context and component.
    std::shared_ptr<Poolix::thread_pool> held;
    {
        auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
        auto component = std::make_shared<Lumo::ThreadPool>(1);
        context->GetChildren().Add(component);
        held = component->Get();
    }
    auto task = held->submit_task([] { return 5; });
    ASSERT_TRUE(Fakes::BecomesReady(task));
    EXPECT_EQ(task.get(), 5);
}
