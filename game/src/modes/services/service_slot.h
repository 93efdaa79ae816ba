#pragma once

// The installed table of one service concern: the game's own until a test installs its fake. Swapped only between
// test cases, while no game thread runs; atomic so that a late reader sees a whole pointer.

#include <atomic>

template <typename Table> class ServiceSlot {
public:
    explicit constexpr ServiceSlot(const Table* game) : mGame(game), mCalls(game) {}

    const Table* Get() const { return mCalls.load(std::memory_order_acquire); }
    // Null returns to the game's own table.
    void Set(const Table* calls) { mCalls.store(calls != nullptr ? calls : mGame, std::memory_order_release); }

private:
    const Table* mGame;
    std::atomic<const Table*> mCalls;
};
