#include "input/brel_poll.h"

namespace {
// The port the next poll looks at; only the game's reading thread polls.
s32 sBrelPollPort = 0;
} // namespace

// Weak: the handheld player's accessory watch, where it is built, takes its place.
extern "C" __attribute__((weak)) void TobikPlayer_PollBrelConnection(void) {
    // No accessory is watched on this host, so a poll only moves on to the next port.
    sBrelPollPort = (sBrelPollPort + 1) % 4;
}

extern "C" s32 TobikPlayer_GetBrelPollPort(void) {
    return sBrelPollPort;
}
