#ifndef GAME_BATTLE_GEOMETRY_WATER_GRID_H
#define GAME_BATTLE_GEOMETRY_WATER_GRID_H

/* The flood of move 57: a 16 x 16 height grid whose first row is driven and whose heights spread each frame, drawn
 * with two scrolling textures, and a water curtain across the view when the camera is below the water line. The
 * move's transform rides the creature on it through the sampler. Game-state thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MOVE057_GRID_SIDE 16

typedef struct Move057WaterGridPoint {
    Vec3f position;
    f32 nextHeight;
    s16 alpha;
} Move057WaterGridPoint;

typedef struct Move057WaterHeightMap {
    s16 frame;
    f32 coupling; /* how strongly a point follows its neighbours; the ramp factor */
    s16 preSteps;
    s16 duration;
    Vtx* vtx;
    Move057WaterGridPoint points[MOVE057_GRID_SIDE * MOVE057_GRID_SIDE]; /* point (i, j) at 16 i + j */
} Move057WaterHeightMap;

typedef struct CameraFacingQuad {
    Vec3f center;
    Vec3f halfRight;
    Vec3f halfUp;
} CameraFacingQuad;

/* The ramp constants R1..R4 of the battle data (R1..R3 double, R4 single). */
extern f64 sMove057RampStep;
extern f64 sMove057RampLateStep;
extern f64 sMove057RampLimit;
extern f32 sMove057RampReset;
/* The battle data's water and curtain set-up lists (null: none called). */
extern Gfx* sMove057WaterSetupDisplayList;
extern Gfx* sMove057CurtainSetupDisplayList;

void Move057TerrainGrid_Init(s32 side, s16 preSteps, s16 duration);
/* One wave step, the scrolls and the view quad; -1 at the end. */
s32 Move057TerrainGrid_Update(void);
s32 Move057TerrainGrid_UpdateWaves(void);
void Move057TerrainGrid_BuildCameraBounds(CameraFacingQuad* quad, f32 distance);
/* The water height under (x, z); the surface tilt in degrees goes to rotationX. */
f32 Move057TerrainGrid_SampleHeightAndSlope(f32 x, f32 z, f32* rotationX);
Gfx* Move057TerrainGrid_Draw(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
