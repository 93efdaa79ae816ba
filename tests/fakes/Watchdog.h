#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace Fakes {

// Ends the whole test binary when a scope does not finish in time, so a deadlock fails the run
// instead of hanging it. The limit is generous: it only catches hangs, it measures nothing.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : mWhat(std::move(what)), mThread([this, limit] { Run(limit); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mMutex);
            mDone = true;
        }
        mCv.notify_all();
        mThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Run(std::chrono::seconds limit) {
        std::unique_lock lock(mMutex);
        if (!mCv.wait_for(lock, limit, [this] { return mDone; })) {
            std::fprintf(stderr, "Watchdog: '%s' did not finish, treating it as a deadlock\n", mWhat.c_str());
            std::fflush(stderr);
            std::_Exit(3);
        }
    }

    std::string mWhat;
    std::mutex mMutex;
    std::condition_variable mCv;
    bool mDone = false; // guarded by mMutex
    std::thread mThread;
};

// Waits for a future and fails the test (instead of hanging) when it never becomes ready.
template <typename T>
::testing::AssertionResult BecomesReady(const std::future<T>& future,
                                        std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (future.wait_for(limit) == std::future_status::ready) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the future did not become ready (deadlock?)";
}

template <typename T>
::testing::AssertionResult BecomesReady(const std::shared_future<T>& future,
                                        std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (future.wait_for(limit) == std::future_status::ready) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the future did not become ready (deadlock?)";
}

} // namespace Fakes
