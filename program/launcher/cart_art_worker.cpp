/*
 * Reads and decodes cartridge images on one background thread, started by the first Submit. A
 * ticket ties a queued job to its result, which the caller polls for with Take or gives up with
 * Drop. One mutex guards the queue, tickets and results, and is released while a file is read and
 * decoded.
 */
#include "program/launcher/cart_art_worker.h"

#include "lumo/utils/RegularFile.h"

#include <vector>

namespace Port::Launcher {

// Queued jobs are discarded, but one already being decoded is waited for.
CartArtWorker::~CartArtWorker() {
    {
        std::lock_guard guard(mLock);
        mStop = true;
        mQueue.clear();
    }
    mWake.notify_all();
    if (mThread.joinable()) {
        mThread.join();
    }
}

uint64_t CartArtWorker::Submit(const std::string& path, uint64_t maxBytes) {
    uint64_t ticket = 0;
    {
        std::lock_guard guard(mLock);
        ticket = ++mLastTicket;
        mQueue.push_back({ticket, path, maxBytes});
        mWanted.insert(ticket);
    }
    // Tested outside the lock, so Submit calls must not overlap.
    if (!mThread.joinable()) {
        mThread = std::thread([this] { Run(); });
    }
    mWake.notify_one();
    return ticket;
}

// Empty while the job is pending, and also after a Drop or an earlier Take.
std::optional<TobikCartArt> CartArtWorker::Take(uint64_t ticket) {
    std::lock_guard guard(mLock);
    const auto done = mDone.find(ticket);
    if (done == mDone.end()) {
        return std::nullopt;
    }
    TobikCartArt art = std::move(done->second);
    mDone.erase(done);
    mWanted.erase(ticket);
    return art;
}

void CartArtWorker::Drop(uint64_t ticket) {
    std::lock_guard guard(mLock);
    // Makes Run throw away the result if this job is already being decoded.
    mWanted.erase(ticket);
    mDone.erase(ticket);
    std::erase_if(mQueue, [&](const Job& job) { return job.ticket == ticket; });
    mIdle.notify_all();
}

void CartArtWorker::WaitIdle() {
    std::unique_lock lock(mLock);
    mIdle.wait(lock, [this] { return mQueue.empty() && !mBusy; });
}

void CartArtWorker::Run() {
    std::unique_lock lock(mLock);
    while (true) {
        mWake.wait(lock, [this] { return mStop || !mQueue.empty(); });
        if (mStop) {
            return;
        }
        const Job job = std::move(mQueue.front());
        mQueue.pop_front();
        // Set under the same lock as the pop, so WaitIdle cannot mistake the gap for idleness.
        mBusy = true;
        lock.unlock();
        // Only a regular file is read: a FIFO in the ROM's place is refused at once.
        TobikCartArt art;
        std::vector<uint8_t> rom;
        if (Lumo::RegularFile::ReadPrefix(job.path, rom, job.maxBytes) == Lumo::RegularFile::Problem::None) {
            DecodeTobikCartArt(rom, art);
        }
        lock.lock();
        if (mWanted.contains(job.ticket)) {
            mDone[job.ticket] = std::move(art);
        }
        mBusy = false;
        mIdle.notify_all();
    }
}

} // namespace Port::Launcher
