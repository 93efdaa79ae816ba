#include "game/battle/geometry/geometry_reset.h"

#include "game/battle/geometry/geometry_state.h"
#include "lumo/utils/StateRecords.h"

MoveGeometryState gMoveGeometry;

namespace {

[[maybe_unused]] const bool kMoveGeometryRegistered = Lumo::StateRecords::Register("move geometry", gMoveGeometry);

} // namespace

namespace BattleGeometry {

void Reset() {
    // The pools come to some 190 KB: set from the fresh copy rather than through a temporary.
    Lumo::StateRecords::Reset(gMoveGeometry);
}

} // namespace BattleGeometry
