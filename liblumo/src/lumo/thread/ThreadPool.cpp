#include "lumo/thread/ThreadPool.h"

namespace Lumo {

ThreadPool::ThreadPool(std::size_t threadCount) : Component("ThreadPool", nullptr) {
    mThreadPool = std::make_shared<Poolix::thread_pool>(static_cast<Poolix::concurrency_t>(threadCount), [] {});
    MarkInitialized();
}

// The pool itself goes with its last holder, which may outlive this component.
ThreadPool::~ThreadPool() = default;

void ThreadPool::Pause() {
    mThreadPool->pause();
}

void ThreadPool::Unpause() {
    mThreadPool->unpause();
}

} // namespace Lumo
