#pragma once

// The thread-pool component, so that services share one set of workers instead of starting threads of their own.

#include "lumo/core/Component.h"
#include "lumo/thread/poolix/thread_pool.h"

#include <cstddef>
#include <memory>

namespace Lumo {

// The framework's pool of worker threads; ready as soon as it is made.
class ThreadPool : public Component {
public:
    // A count of 0 means one worker per hardware thread.
    explicit ThreadPool(std::size_t threadCount);
    ~ThreadPool() override;

    std::shared_ptr<Poolix::thread_pool> Get() { return mThreadPool; }

    // Running tasks finish; queued ones wait for Unpause.
    void Pause();
    void Unpause();

private:
    std::shared_ptr<Poolix::thread_pool> mThreadPool;
};

} // namespace Lumo
