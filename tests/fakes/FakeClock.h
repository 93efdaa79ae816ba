#pragma once

#include "lumo/utils/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Fakes {

// A process clock whose time moves only when told: by the test (Advance), or, with Mode::SleepersMoveTime, by a
// sleeper, whose sleep then ends at once with the time moved to its target (and on by the oversleep), as if the
// sleep had passed. Waits never move the time; they come back after a short real pause, as a spurious wake-up
// would, so that code polling on them goes round again. Sleeps and waits are counted, so a test can know that the
// code under test got to one instead of guessing with a real pause. The clock is the process clock while it exists.
class FakeClock final : public Lumo::Clock {
public:
    enum class Mode {
        Manual,           // a sleeper waits until the test has advanced the time past its target
        SleepersMoveTime, // a sleeper moves the time to its target
    };

    explicit FakeClock(Mode mode = Mode::Manual, int64_t startNs = 1'000'000'000) : mMode(mode), mNow(startNs) {
        Lumo::SetClockForTesting(this);
    }
    ~FakeClock() override { Lumo::SetClockForTesting(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    using Lumo::Clock::SleepUntilNs;

    int64_t NowNs() override { return mNow.load(); }

    void SleepUntilNs(int64_t targetNs, std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                      const std::function<bool()>& stop) override {
        Note(mSleeps, mSleepJournal, targetNs);
        if (mMode == Mode::SleepersMoveTime) {
            if (!stop()) {
                MoveTo(targetNs + mOversleepNs.load());
            }
            return;
        }
        mSleepers.fetch_add(1);
        Changed();
        while (!stop() && NowNs() < targetNs) {
            wake.wait_for(lock, kPoll);
        }
        mSleepers.fetch_sub(1);
    }

    bool WaitUntilNs(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t deadlineNs,
                     const std::function<bool()>& done) override {
        Note(mWaits, mWaitJournal, deadlineNs);
        if (done()) {
            return true;
        }
        if (NowNs() >= deadlineNs) {
            return false;
        }
        return cv.wait_for(lock, kPoll, done);
    }

    // Moves the time on; sleepers whose target it reaches wake.
    void Advance(int64_t ns) {
        mNow.fetch_add(ns);
        Changed();
    }
    // How far each sleep overshoots its target with Mode::SleepersMoveTime, as a late wake-up would.
    void SetOversleepNs(int64_t ns) { mOversleepNs.store(ns); }

    // Every sleep and every wait so far, as (time it began, its target or deadline).
    std::vector<std::pair<int64_t, int64_t>> Sleeps() const {
        std::lock_guard lock(mLock);
        return mSleepJournal;
    }
    std::vector<std::pair<int64_t, int64_t>> Waits() const {
        std::lock_guard lock(mLock);
        return mWaitJournal;
    }
    void ClearSleeps() {
        std::lock_guard lock(mLock);
        mSleepJournal.clear();
    }
    uint64_t WaitCount() const { return mWaits.load(); }

    // Block in real time (a test's watchdog catches a hang) until so many waits were made in all, or so many
    // threads sleep on the clock at once.
    void AwaitWaits(uint64_t count) {
        AwaitUntil([&] { return mWaits.load() >= count; });
    }
    void AwaitSleepers(int count) {
        AwaitUntil([&] { return mSleepers.load() >= count; });
    }

private:
    static constexpr std::chrono::milliseconds kPoll{1};

    void Note(std::atomic<uint64_t>& count, std::vector<std::pair<int64_t, int64_t>>& journal, int64_t targetNs) {
        {
            std::lock_guard lock(mLock);
            journal.emplace_back(NowNs(), targetNs);
        }
        count.fetch_add(1);
        Changed();
    }

    void MoveTo(int64_t targetNs) {
        int64_t now = mNow.load();
        while (now < targetNs && !mNow.compare_exchange_weak(now, targetNs)) {
        }
        Changed();
    }

    void Changed() {
        { std::lock_guard lock(mLock); }
        mChanged.notify_all();
    }

    void AwaitUntil(const std::function<bool()>& reached) {
        std::unique_lock lock(mLock);
        mChanged.wait(lock, reached);
    }

    const Mode mMode;
    std::atomic<int64_t> mNow;
    std::atomic<int64_t> mOversleepNs{0};
    std::atomic<uint64_t> mWaits{0};
    std::atomic<uint64_t> mSleeps{0};
    std::atomic<int> mSleepers{0};
    mutable std::mutex mLock;         // guards the journals; mChanged waits on it
    std::condition_variable mChanged; // notified whenever the time, a count or the sleepers change
    std::vector<std::pair<int64_t, int64_t>> mSleepJournal;
    std::vector<std::pair<int64_t, int64_t>> mWaitJournal;
};

} // namespace Fakes
