#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

namespace Fakes {

// Runs `work` on a thread of its own and waits for it. If it has not finished within `limit` (a deadlock guard
// far above any honest run time, not a timing check) the test fails and the process ends at once, since the stuck
// threads can neither be joined nor abandoned safely. Exceptions thrown by `work` reach the caller.
inline void RunWithWatchdog(const std::function<void()>& work, std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::packaged_task<void()> task(work);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "watchdog: the work did not finish (deadlock?)";
        std::fprintf(stderr, "watchdog: the work did not finish within %lld s (deadlock?)\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    runner.join();
    done.get();
}

} // namespace Fakes
