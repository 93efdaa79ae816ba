#pragma once

// The hand-over of a file dialog's answer. The dialog answers on a thread of its own, possibly after the launcher
// run that asked has ended, so the record names the field it fills by an id (never a pointer into one run's state),
// and a run cancels its pending pick when it ends: a late answer is then dropped.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Port::Launcher {

// The launcher fields a pick can fill.
enum class PickTarget : int {
    None,
    Rom,
    Save,
    TobikRom1,
    TobikRom2,
    TobikRom3,
    TobikRom4,
    TobikSave1,
    TobikSave2,
    TobikSave3,
    TobikSave4
};

struct PickAnswer {
    PickTarget target = PickTarget::None;
    std::string path;        // empty: cancelled or failed
    bool tarvelSave = false; // the console save: import the file rather than use it in place
};

class PickRecord {
public:
    // Starts a pick; false (and nothing changes) while another one is pending. Returns the ticket the answer must
    // carry.
    std::optional<uint64_t> Begin(PickTarget target, bool tarvelSave);
    // The dialog's answer, from any thread; an answer to a cancelled or finished pick is dropped.
    void Answer(uint64_t ticket, const std::string& path);
    // The answer, once, when the pending pick has been answered; the record is idle again afterwards.
    std::optional<PickAnswer> Take();
    // Drops the pending pick (the end of a run).
    void Cancel();
    bool Pending() const;
    // The pick with `ticket` is pending and not answered yet.
    bool Waiting(uint64_t ticket) const;

private:
    mutable std::mutex mLock;
    PickTarget mTarget = PickTarget::None; // guarded by mLock
    bool mTarvelSave = false;              // guarded by mLock
    bool mDone = false;                    // guarded by mLock
    std::string mResult;                   // guarded by mLock
    uint64_t mTicket = 0;                  // guarded by mLock; the pick now pending
};

// The program's one record: one dialog at a time.
PickRecord& Picks();

} // namespace Port::Launcher
