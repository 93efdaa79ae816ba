/*
 * Passes the overlays' reset on to the party icons' own reset.
 */
#include "game/modes/state_overlays.h"

namespace StateOverlays {

void Reset() {
    TobikPartyIcons::Reset();
}

} // namespace StateOverlays
