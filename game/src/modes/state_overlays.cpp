#include "game/modes/state_overlays.h"

namespace StateOverlays {

void Reset() {}

} // namespace StateOverlays
