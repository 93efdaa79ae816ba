#include "game/input/brel_poll.h"

#include "lumo/utils/StateRecords.h"

#include <atomic>

namespace {

// The module's state, reset whole with the rest of the game's.
struct BrelPollState {
    s32 port = 0; // only the game's reading thread polls
    bool operator==(const BrelPollState&) const = default;
};
BrelPollState sBrelPoll;
[[maybe_unused]] const bool kBrelPollRegistered = Lumo::StateRecords::Register("accessory poll", sBrelPoll);
// Set at composition or by a test while no console thread runs; atomic, so kept beside the record (the reset
// clears it too).
std::atomic<void (*)()> sBrelPollWatch{nullptr};

} // namespace

void BrelPoll::SetWatch(void (*watch)()) {
    sBrelPollWatch.store(watch);
}

void BrelPoll::Reset() {
    sBrelPoll = {};
    sBrelPollWatch.store(nullptr);
}

extern "C" void TobikPlayer_PollBrelConnection(void) {
    if (const auto watch = sBrelPollWatch.load()) {
        watch();
        return;
    }
    // No accessory is watched on this host, so a poll only moves on to the next port.
    sBrelPoll.port = (sBrelPoll.port + 1) % 4;
}

extern "C" s32 TobikPlayer_GetBrelPollPort(void) {
    return sBrelPoll.port;
}
