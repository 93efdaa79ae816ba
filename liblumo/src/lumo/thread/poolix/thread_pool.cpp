/*
 * Runs queued tasks on a fixed set of threads that share a heap, counters and flags under mMutex.
 * Enqueue pushes an entry and wakes a worker, which pops the foremost one, runs it with the mutex
 * released and then wakes callers of wait() if the pool has become idle. Pausing and stopping are
 * flags that workers check between tasks, so neither interrupts a running one.
 */
#include "lumo/thread/poolix/thread_pool.h"

#include <algorithm>
#include <stdexcept>

namespace Poolix {

namespace {
// The pool and index of the worker running on this thread; each thread's own, so not in a record.
thread_local std::optional<std::size_t> tWorkerIndex;
thread_local thread_pool* tWorkerPool = nullptr;
} // namespace

std::optional<std::size_t> this_thread::get_index() {
    return tWorkerIndex;
}

std::optional<thread_pool*> this_thread::get_pool() {
    // Returned as it is, a null pointer would make an optional that holds a value.
    if (tWorkerPool == nullptr) {
        return std::nullopt;
    }
    return tWorkerPool;
}

concurrency_t thread_pool::DetermineThreadCount(concurrency_t requested, unsigned hardware) {
    if (requested > 0) {
        return requested;
    }
    return hardware > 0 ? static_cast<concurrency_t>(hardware) : 1;
}

thread_pool::thread_pool(concurrency_t threadCount, std::function<void()> initTask) {
    const concurrency_t count = DetermineThreadCount(threadCount, std::thread::hardware_concurrency());
    mThreads.reserve(count);
    // One shared copy of the start-up task for all workers.
    auto init = std::make_shared<const std::function<void()>>(std::move(initTask));
    for (concurrency_t i = 0; i < count; i++) {
        mThreads.emplace_back([this, i, init] { Worker(i, *init); });
    }
}

thread_pool::~thread_pool() {
    // Must come before mStopping is set: a worker leaves its loop on that flag even with tasks
    // still queued.
    wait();
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
    }
    mTaskAvailable.notify_all();
    for (auto& thread : mThreads) {
        thread.join();
    }
    // mQueue goes with the pool: a task left behind breaks its promise.
}

// The standard heap keeps its greatest element in front, so "less" means later here: at equal
// priority, sequence 3 runs before 5, and a higher priority beats both.
bool thread_pool::RunsLater(const Entry& a, const Entry& b) {
    if (a.priority != b.priority) {
        return a.priority < b.priority;
    }
    return a.sequence > b.sequence;
}

void thread_pool::Enqueue(std::unique_ptr<Task> task, priority_t priority) {
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(Entry{std::move(task), priority, mNextSequence++});
        std::push_heap(mQueue.begin(), mQueue.end(), RunsLater);
    }
    mTaskAvailable.notify_one();
}

void thread_pool::pause() {
    std::lock_guard lock(mMutex);
    mPaused = true;
}

void thread_pool::unpause() {
    {
        std::lock_guard lock(mMutex);
        mPaused = false;
    }
    // Wakes all workers, since several tasks may have queued up while paused.
    mTaskAvailable.notify_all();
}

bool thread_pool::is_paused() const {
    std::lock_guard lock(mMutex);
    return mPaused;
}

bool thread_pool::IdleLocked() const {
    return mRunning == 0 && (mPaused || mQueue.empty());
}

void thread_pool::wait() {
    if (tWorkerPool == this) {
        throw std::logic_error("Poolix::thread_pool::wait called from one of its own workers");
    }
    std::unique_lock lock(mMutex);
    mWaiters++;
    mTasksDone.wait(lock, [this] { return IdleLocked(); });
    mWaiters--;
}

std::size_t thread_pool::get_tasks_queued() const {
    std::lock_guard lock(mMutex);
    return mQueue.size();
}

std::size_t thread_pool::get_tasks_running() const {
    std::lock_guard lock(mMutex);
    return mRunning;
}

void thread_pool::Worker(std::size_t index, const std::function<void()>& initTask) {
    tWorkerIndex = index;
    tWorkerPool = this;
    if (initTask) {
        initTask();
    }

    std::unique_lock lock(mMutex);
    while (true) {
        mTaskAvailable.wait(lock, [this] { return mStopping || (!mPaused && !mQueue.empty()); });
        if (mStopping) {
            break;
        }
        std::pop_heap(mQueue.begin(), mQueue.end(), RunsLater);
        std::unique_ptr<Task> task = std::move(mQueue.back().task);
        mQueue.pop_back();
        // Counted before the mutex is released; otherwise wait() could see an empty queue and
        // nothing running while this task is still to run.
        mRunning++;
        lock.unlock();

        // Exceptions land in the task's future, never here.
        task->Run();
        // Destroys the callable and its captures before the task stops counting as running, so
        // they are gone when wait() returns, and outside the mutex, so their destructors may call
        // the pool.
        task.reset();

        lock.lock();
        mRunning--;
        if (mWaiters > 0 && IdleLocked()) {
            mTasksDone.notify_all();
        }
    }
    tWorkerPool = nullptr;
    tWorkerIndex.reset();
}

} // namespace Poolix
