#include "game/input/brel_poll.h"

#include <atomic>

namespace {

struct BrelPollState {
    s32 port = 0; // only the game's reading thread polls
    // Set at composition or by a test while no console thread runs.
    std::atomic<void (*)()> watch{nullptr};
};

BrelPollState& TheBrelPollState() {
    static BrelPollState sState;
    return sState;
}

} // namespace

void BrelPoll::SetWatch(void (*watch)()) {
    TheBrelPollState().watch.store(watch);
}

void BrelPoll::Reset() {
    TheBrelPollState().port = 0;
    TheBrelPollState().watch.store(nullptr);
}

extern "C" void TobikPlayer_PollBrelConnection(void) {
    if (const auto watch = TheBrelPollState().watch.load()) {
        watch();
        return;
    }
    // No accessory is watched on this host, so a poll only moves on to the next port.
    TheBrelPollState().port = (TheBrelPollState().port + 1) % 4;
}

extern "C" s32 TobikPlayer_GetBrelPollPort(void) {
    return TheBrelPollState().port;
}
