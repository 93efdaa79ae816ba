#pragma once

// The cover pictures of the cards, decoded on a thread of their own: a ROM is read whole and searched, which would
// hold the launcher's frame for as long as it takes. The cards ask for a decode, draw the cartridge without its
// picture meanwhile, and take the picture once it is done.

#include "program/launcher/cart_art.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

namespace Port::Launcher {

class CartArtWorker {
public:
    CartArtWorker() = default;
    // A decode under way is finished first: the ROM is at most 8 MiB and its decode linear.
    ~CartArtWorker();
    CartArtWorker(const CartArtWorker&) = delete;
    CartArtWorker& operator=(const CartArtWorker&) = delete;

    // Queues the decode of the first `maxBytes` of the ROM at `path`; the ticket (never 0) names its result.
    uint64_t Submit(const std::string& path, uint64_t maxBytes);
    // The picture of `ticket` once it is decoded (an art without picture when the ROM holds none or cannot be
    // read), handed over once.
    std::optional<TobikCartArt> Take(uint64_t ticket);
    // The result of `ticket` is no longer wanted: it is not decoded, or dropped when done.
    void Drop(uint64_t ticket);
    // Blocks until nothing is queued or being decoded.
    void WaitIdle();

private:
    void Run();

    struct Job {
        uint64_t ticket = 0;
        std::string path;
        uint64_t maxBytes = 0;
    };
    std::mutex mLock;
    std::condition_variable mWake;                    // a job was queued, or the worker must stop
    std::condition_variable mIdle;                    // a job ended
    std::deque<Job> mQueue;                           // guarded by mLock
    std::set<uint64_t> mWanted;                       // guarded by mLock; queued, running or done, not dropped
    std::unordered_map<uint64_t, TobikCartArt> mDone; // guarded by mLock
    bool mBusy = false;                               // guarded by mLock; a job is being decoded
    bool mStop = false;                               // guarded by mLock
    uint64_t mLastTicket = 0;                         // guarded by mLock
    std::thread mThread;                              // started with the first job; only Submit and ~ touch it
};

} // namespace Port::Launcher
