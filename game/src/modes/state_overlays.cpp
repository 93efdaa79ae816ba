#include "game/modes/state_overlays.h"

#include "game/modes/game_state.h"

#include <bitset>
#include <cstdio>

namespace {

enum StateOverlay { kCupClear, kStateOverlayCount };

// Each stand-in says it is not ready once per run: the loop may call it every frame.
std::bitset<kStateOverlayCount> sStateOverlaysReported;

s32 NotReady(StateOverlay which, const char* name) {
    if (!sStateOverlaysReported.test(which)) {
        sStateOverlaysReported.set(which);
        std::fprintf(stderr, "[game] %s is not ready\n", name);
    }
    return gNextGameState;
}

} // namespace

extern "C" {

s32 CupClear_Main(s32 /*arg*/, intptr_t /*cup*/) {
    return NotReady(kCupClear, "CupClear_Main");
}

} // extern "C"

namespace StateOverlays {

void Reset() {
    sStateOverlaysReported.reset();
}

} // namespace StateOverlays
