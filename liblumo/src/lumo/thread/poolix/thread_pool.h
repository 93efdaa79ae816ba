#pragma once

// The worker pool underneath the thread-pool component: prioritised tasks with futures, and pausing and waiting.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace Poolix {

// Larger runs earlier; signed, so -1 runs after 0.
using priority_t = std::int16_t;
using concurrency_t = std::uint32_t;

namespace pr {
constexpr priority_t lowest = -32768;
constexpr priority_t normal = 0;
constexpr priority_t highest = 32767;
} // namespace pr

class thread_pool;

// What a worker thread knows about itself; other threads get nullopt.
namespace this_thread {
std::optional<std::size_t> get_index();
std::optional<thread_pool*> get_pool();
} // namespace this_thread

// A fixed set of workers that take tasks from one priority queue, the greatest priority first.
class thread_pool {
public:
    // A count of 0 means one worker per hardware thread (1 when the platform reports 0).
    // Every worker runs initTask once before it takes tasks; initTask must not throw.
    explicit thread_pool(concurrency_t threadCount = 0, std::function<void()> initTask = {});
    // Waits like wait(), then stops and joins the workers. Tasks still queued (only possible
    // while paused) are destroyed unrun, so their futures report broken_promise.
    ~thread_pool();

    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;

    // Queues the task and returns its future at once; an exception the task raises is stored
    // in the future and never reaches the worker.
    template <typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
    [[nodiscard]] std::future<R> submit_task(F&& task, priority_t priority = pr::normal) {
        auto packaged = std::make_unique<PackagedTask<std::decay_t<F>, R>>(std::forward<F>(task));
        std::future<R> future = packaged->promise.get_future();
        Enqueue(std::move(packaged), priority);
        return future;
    }

    // Running tasks finish; no queued task starts until unpause().
    void pause();
    void unpause();
    bool is_paused() const;

    // Returns when nothing runs and the queue is empty, or, while paused, once the running
    // tasks are done. Throws std::logic_error from a worker of this pool (it would never return).
    void wait();

    concurrency_t get_thread_count() const { return static_cast<concurrency_t>(mThreads.size()); }
    std::size_t get_tasks_queued() const;
    std::size_t get_tasks_running() const;

    // The count a pool asked for `requested` threads starts on a platform with `hardware` threads.
    static concurrency_t DetermineThreadCount(concurrency_t requested, unsigned hardware);

private:
    struct Task {
        virtual ~Task() = default;
        virtual void Run() = 0;
    };
    // Unlike std::packaged_task, the callable goes with this object, not with the future's
    // shared state: a task dropped unrun releases what it captured at once.
    template <typename F, typename R> struct PackagedTask final : Task {
        template <typename G> explicit PackagedTask(G&& g) : fn(std::forward<G>(g)) {}
        void Run() override {
            try {
                if constexpr (std::is_void_v<R>) {
                    fn();
                    promise.set_value();
                } else {
                    promise.set_value(fn());
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        }
        F fn;
        std::promise<R> promise;
    };

    struct Entry {
        std::unique_ptr<Task> task;
        priority_t priority;
        std::uint64_t sequence;
    };
    // Heap order: greater priority first, then earlier submission.
    static bool RunsLater(const Entry& a, const Entry& b);

    void Enqueue(std::unique_ptr<Task> task, priority_t priority);
    void Worker(std::size_t index, const std::function<void()>& initTask);
    bool IdleLocked() const;

    mutable std::mutex mMutex;
    // All below guarded by mMutex.
    std::condition_variable mTaskAvailable;
    std::condition_variable mTasksDone;
    std::vector<Entry> mQueue;
    std::uint64_t mNextSequence = 0;
    std::size_t mRunning = 0;
    bool mPaused = false;
    bool mStopping = false;
    std::size_t mWaiters = 0;

    std::vector<std::thread> mThreads;
};

} // namespace Poolix
