/*
 * Holds one pick at a time as a small state machine under one lock: idle while the target is None,
 * waiting after Begin, answered once Answer has stored a path, and idle again through Take or
 * Cancel.
 */
#include "program/launcher/file_pick.h"

#include "lumo/utils/StateRecords.h"

namespace Port::Launcher {

std::optional<uint64_t> PickRecord::Begin(PickTarget target, bool tarvelSave) {
    std::lock_guard guard(mLock);
    if (mTarget != PickTarget::None || target == PickTarget::None) {
        return std::nullopt;
    }
    mTarget = target;
    mTarvelSave = tarvelSave;
    mDone = false;
    mResult.clear();
    // Take and Cancel leave the counter as it is: if pick 1 is cancelled, the next one gets 2, and
    // an answer carrying 1 no longer matches.
    return ++mTicket;
}

void PickRecord::Answer(uint64_t ticket, const std::string& path) {
    std::lock_guard guard(mLock);
    // The first answer wins: a second one with the same ticket cannot replace a path that Take has
    // yet to fetch.
    if (mTarget == PickTarget::None || ticket != mTicket || mDone) {
        return;
    }
    mResult = path;
    mDone = true;
}

std::optional<PickAnswer> PickRecord::Take() {
    std::lock_guard guard(mLock);
    if (mTarget == PickTarget::None || !mDone) {
        return std::nullopt;
    }
    PickAnswer answer{mTarget, std::move(mResult), mTarvelSave};
    mTarget = PickTarget::None;
    mResult.clear();
    return answer;
}

void PickRecord::Cancel() {
    std::lock_guard guard(mLock);
    mTarget = PickTarget::None;
    mDone = false;
    mResult.clear();
}

bool PickRecord::Pending() const {
    std::lock_guard guard(mLock);
    return mTarget != PickTarget::None;
}

bool PickRecord::Waiting(uint64_t ticket) const {
    std::lock_guard guard(mLock);
    return mTarget != PickTarget::None && ticket == mTicket && !mDone;
}

PickRecord& Picks() {
    static PickRecord sPicks;
    return sPicks;
}

// The ticket counts on over the process, so that a late answer to an old pick is told apart; what a run leaves is a
// pick still waiting.
[[maybe_unused]] const bool kPicksRegistered =
    Lumo::StateRecords::Register("launcher file pick", &Picks(), [] { return !Picks().Pending(); });

} // namespace Port::Launcher
