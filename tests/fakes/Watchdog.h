#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Fakes {

// Ends the test program when the scope is still running after `limit`: a deadlocked test fails instead of hanging.
// The limit is a safety net far beyond any normal run, never a measurement.
class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(120))
        : mWhat(std::move(what)), mThread([this, limit] { Watch(limit); }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(mMutex);
            mDone = true;
        }
        mCondition.notify_one();
        mThread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(std::chrono::seconds limit) {
        std::unique_lock lock(mMutex);
        if (!mCondition.wait_for(lock, limit, [this] { return mDone; })) {
            std::fprintf(stderr, "Watchdog: %s did not finish; assuming a deadlock\n", mWhat.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    std::string mWhat;
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mDone = false;
    std::thread mThread;
};

} // namespace Fakes
