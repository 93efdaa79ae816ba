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

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENLOW_WATCHDOG_TSAN 1
#elif __has_feature(address_sanitizer)
#define QUENLOW_WATCHDOG_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUENLOW_WATCHDOG_TSAN 1
#elif defined(__SANITIZE_ADDRESS__)
#define QUENLOW_WATCHDOG_ASAN 1
#endif

namespace Fakes {

// Sanitized code runs several times slower (ThreadSanitizer five to fifteen times): a limit meant for a hang must not
// catch a slow but finishing run there.
#if defined(QUENLOW_WATCHDOG_TSAN)
inline constexpr int kWatchdogSlowdown = 4;
#elif defined(QUENLOW_WATCHDOG_ASAN)
inline constexpr int kWatchdogSlowdown = 2;
#else
inline constexpr int kWatchdogSlowdown = 1;
#endif

// Ends the whole test binary when a scope does not finish in time, so a deadlock fails the run
// instead of hanging it. The limit is generous: it only catches hangs, it measures nothing.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : mWhat(std::move(what)), mThread([this, limit] { Run(limit * kWatchdogSlowdown); }) {}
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
