#pragma once

#include "fakes/FakeClock.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/Watchdog.h"
#include "port/engine/runtime.h"
#include "port/os/port_os.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace OsTesting {

// An ordered journal written by console threads (one runs at a time) and read by the test.
class Journal {
public:
    void Add(std::string entry) {
        std::lock_guard lock(mLock);
        mEntries.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() const {
        std::lock_guard lock(mLock);
        return mEntries;
    }
    size_t Size() const {
        std::lock_guard lock(mLock);
        return mEntries.size();
    }

private:
    mutable std::mutex mLock;
    std::vector<std::string> mEntries;
};

// Counts console threads inside game code at once; more than one is a scheduling fault.
class ExclusionProbe {
public:
    void Enter() {
        if (mInside.fetch_add(1) != 0) {
            mOverlaps.fetch_add(1);
        }
    }
    void Leave() { mInside.fetch_sub(1); }
    int Overlaps() const { return mOverlaps.load(); }

private:
    std::atomic<int> mInside{0};
    std::atomic<int> mOverlaps{0};
};

using Fakes::StderrCapture;

// Waits (polling) until cond holds; the watchdog turns a hang into a failure.
inline void Await(const std::function<bool()>& cond) {
    while (!cond()) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A scripted fake game: console threads whose bodies are test lambdas.
class OsTest : public ::testing::Test {
protected:
    struct GameThread {
        OSThread os{};
        std::function<void()> body;
    };

    void SetUp() override {
        mWatchdog = std::make_unique<Fakes::Watchdog>(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                                      std::chrono::seconds(60));
        Port::ResetRuntime();
        mClock = std::make_unique<Fakes::FakeClock>(Fakes::FakeClock::Mode::SleepersMoveTime);
    }

    void TearDown() override {
        Port::ResetRuntime();
        mClock.reset();
        mThreads.clear();
        mWatchdog.reset();
    }

    // Sets an environment switch for the rest of the test; switches are read again at their next use.
    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }

    OSThread* Create(OSId id, OSPri pri, std::function<void()> body) {
        mThreads.push_back(std::make_unique<GameThread>());
        GameThread& thread = *mThreads.back();
        thread.body = std::move(body);
        osCreateThread(&thread.os, id, &Trampoline, &thread, nullptr, pri);
        return &thread.os;
    }

    OSThread* Start(OSId id, OSPri pri, std::function<void()> body) {
        OSThread* t = Create(id, pri, std::move(body));
        osStartThread(t);
        return t;
    }

    static void AwaitIdle() {
        Await([] { return port_ThreadsIdle() != 0; });
    }

    Journal mJournal;
    // The process clock during the test: console time runs as fast as its sleepers ask.
    std::unique_ptr<Fakes::FakeClock> mClock;

private:
    static void* Trampoline(void* arg) {
        static_cast<GameThread*>(arg)->body();
        return nullptr;
    }

    std::unique_ptr<Fakes::Watchdog> mWatchdog;
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
    std::deque<std::unique_ptr<GameThread>> mThreads;
};

// Names a parameterised case after its name field.
template <typename T> std::string CaseName(const ::testing::TestParamInfo<T>& param) {
    return param.param.name;
}

inline OSMesg Msg(uint32_t value) {
    OSMesg msg{};
    msg.data32 = value;
    return msg;
}

} // namespace OsTesting
