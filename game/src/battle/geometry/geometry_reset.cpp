#include "game/battle/geometry/geometry_reset.h"

#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/grid_sheets.h"
#include "game/battle/geometry/lasso_strip.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_effects.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/star_ribbons.h"
#include "game/battle/geometry/stat_ribbons.h"
#include "game/battle/geometry/water_grid.h"

#include <cstddef>

namespace {

template <typename T, size_t N> void GeometryResetAll(T (&records)[N]) {
    for (T& record : records) {
        record = T{};
    }
}

} // namespace

namespace BattleGeometry {

void Reset() {
    gBattleAnimSharedEffectMatrix = {};
    sRippleSheet = {};
    sRadialWaveSheet = {};
    sTrailState = {};
    GeometryResetAll(sTrailPoints);
    GeometryResetAll(sMove080Trails);
    GeometryResetAll(sMove075Trails);
    GeometryResetAll(sMove131Streams);
    sTrappingLassoMoveCounter = 0;
    sMove081UseRadialCounter = 0;
    sMove129UseRibbonCounter = 0;
    GeometryResetAll(sRadial20Pool);
    GeometryResetAll(sMove129RibbonSheets);
    GeometryResetAll(sStatRibbons);
    sStatRibbonScrollA = 0;
    sStatRibbonScrollB = 0;
    sWaterHeightMap = {};
    sMove057ViewQuad = {};
    sMove057ScrollA = 0;
    sMove057ScrollB = 0;
    sMove057ScrollC = 0;
}

} // namespace BattleGeometry
