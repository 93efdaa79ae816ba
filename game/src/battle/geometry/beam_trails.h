#ifndef GAME_BATTLE_GEOMETRY_BEAM_TRAILS_H
#define GAME_BATTLE_GEOMETRY_BEAM_TRAILS_H

/* The beams of the beam moves, kept in two fixed pools: double-texture tubes stretched from the move's user to its
 * target (4 slots, drawn inside then outside with two scrolling textures and an optional axis line) and strips of 20
 * segments released one after another from the user (6 slots). A spawn into a full pool is dropped. The move
 * wrappers reset the pools, step them every frame and draw them after loading the shared effect matrix. Game-state
 * thread only. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DOUBLE_TEXTURE_TRAIL_POOL 4
#define DOUBLE_TEXTURE_TRAIL_RINGS 10
#define DOUBLE_TEXTURE_TRAIL_VERTICES 90 /* 9 per ring, the ninth closing the texture wrap */
#define BEAM_TRAIL_POOL 6
#define BEAM_TRAIL_SEGMENTS 20
#define BEAM_TRAIL_VERTICES (2 * BEAM_TRAIL_SEGMENTS)

/* One colour-combiner cycle: (a - b) x c + d for colour and for alpha, as the combiner's input selectors. */
typedef struct CombinerCycleArgs {
    s32 colorA;
    s32 colorB;
    s32 colorC;
    s32 colorD;
    s32 alphaA;
    s32 alphaB;
    s32 alphaC;
    s32 alphaD;
} CombinerCycleArgs;

typedef struct TextureScroll {
    s16 s; /* quarter texels */
    s16 t;
    s16 sStep; /* added once per drawn frame */
    s16 tStep;
    s16 shiftS; /* the tile's 4-bit shift fields */
    s16 shiftT;
} TextureScroll;

typedef struct PrimLodColor {
    Color_RGBA8 color;
    u8 lodFrac;
} PrimLodColor;

typedef struct DoubleTextureTrailSegment {
    s32 index;
    u8 alpha; /* not read by the draw */
    f32 radius;
    f32 angle; /* radians */
    Vec3f position;
    Vec3f velocity; /* set at spawn only */
} DoubleTextureTrailSegment;

typedef struct DoubleTextureTrail {
    s16 active;
    s16 frame;
    s16 growFrames;
    f32 maxRadius;
    f32 angleStep;
    f32 radiusStep;
    f32 speed;
    Vtx* vtx;
    s32 textureA; /* battle effect asset ids */
    s32 textureB;
    CombinerCycleArgs combineCycle0;
    CombinerCycleArgs combineCycle1;
    TextureScroll scrollA;
    TextureScroll scrollB;
    PrimLodColor primColor;
    PrimLodColor envColor; /* its lodFrac is not used */
    Color_RGBA8 lineColor; /* all zero: no axis line */
    f32 primAlphaScale;
    f32 envAlphaScale;
    s16 fadeStartFrame;
    DoubleTextureTrailSegment segments[DOUBLE_TEXTURE_TRAIL_RINGS]; /* ring 0 at the user, ring 9 at the target */
} DoubleTextureTrail;

typedef struct BeamTrailSegment {
    f32 startDelay; /* frames still waiting at the user */
    f32 halfWidth;
    f32 angle; /* radians */
    Vec3f position;
    Vec3f velocity;
} BeamTrailSegment;

typedef struct BeamTrail {
    s16 active;
    s16 widthMode; /* 0 rotating width, 1 width facing the camera */
    s16 frame;
    s16 duration;
    PrimLodColor primColor;
    PrimLodColor envColor;
    f32 primAlphaScale;
    f32 envAlphaScale;
    s16 fadeStartFrame;
    s32 textureA;
    s32 textureB;
    CombinerCycleArgs combineCycle0;
    CombinerCycleArgs combineCycle1;
    TextureScroll scrollA;
    TextureScroll scrollB;
    f32 maxHalfWidth;
    f32 angleStep;
    Vtx* vtx;
    BeamTrailSegment segments[BEAM_TRAIL_SEGMENTS];
} BeamTrail;

/* The tube's render-state list from the battle data (null: none called). */
extern Gfx* sDoubleTextureTrailMaterialDL;
/* The strip's render-state list, the program's own (14 commands). */
extern Gfx sBeamTrailMaterialDL[14];

/* ---- double-texture tubes ---- */
void DoubleTextureTrail_InitPool(void);
void DoubleTextureTrail_Spawn(f32 startX, f32 startY, f32 startZ, f32 dirX, f32 dirY, f32 dirZ, f32 angleStep,
                              f32 radiusStep, f32 speed, f32 startRadius, f32 maxRadius, s16 growFrames, s32 textureA,
                              s32 textureB, s16 scrollASStep, s16 scrollATStep, s16 scrollAShiftS, s16 scrollAShiftT,
                              s16 scrollBSStep, s16 scrollBTStep, s16 scrollBShiftS, s16 scrollBShiftT,
                              CombinerCycleArgs* cycle0, CombinerCycleArgs* cycle1, u8 primR, u8 primG, u8 primB,
                              u8 primA, u8 primLodFrac, u8 envR, u8 envG, u8 envB, u8 envA, u8 lineR, u8 lineG,
                              u8 lineB, u8 lineA);
/* Steps every active tube; always 0 (a tube lives until the pool is initialised again). */
s32 DoubleTextureTrail_UpdateAll(void);
Gfx* DoubleTextureTrail_DrawAll(Gfx* gfx);
void DoubleTextureTrail_Update(DoubleTextureTrail* trail);
/* One drawing pass of a tube: pass 0 its inside (and the fade), pass 1 its outside; `unused` is ignored. */
Gfx* WaterParticle_DrawPass(Gfx* gfx, DoubleTextureTrail* trail, s16 unused, s16 pass);
Gfx* DoubleTextureTrail_LoadTextures(Gfx* gfx, DoubleTextureTrail* trail);
void DoubleTextureTrail_RotateVertexOffset(f32 angle, Vec3f* out, f32 radius);

/* ---- beam strips ---- */
void Move063Move058Trail_ResetPool(void);
void Move063Move058Trail_Spawn(s16 widthMode, f32 startX, f32 startY, f32 startZ, f32 velX, f32 velY, f32 velZ,
                               u8 primR, u8 primG, u8 primB, u8 primA, u8 primLodFrac, u8 envR, u8 envG, u8 envB,
                               u8 envA, f32 angleStep, f32 startHalfWidth, f32 maxHalfWidth, s16 duration, s32 textureA,
                               s32 textureB, s16 scrollASStep, s16 scrollATStep, s16 scrollAShiftS, s16 scrollAShiftT,
                               s16 scrollBSStep, s16 scrollBTStep, s16 scrollBShiftS, s16 scrollBShiftT,
                               CombinerCycleArgs* cycle0, CombinerCycleArgs* cycle1);
/* -1 when no slot was stepped this frame, else 0. */
s32 Move063Move058Trail_UpdateAll(void);
Gfx* Move063Move058Trail_DrawAll(Gfx* gfx);
void Move063Move058Trail_UpdateSlot(BeamTrail* trail);
/* side 0: +halfWidth along normalize(velocity x (position - eye)), side 1: the opposite; any other side leaves out. */
void Move063Move058Trail_ComputeCameraRelativeOffset(f32 halfWidth, s32 side, Vec3f* velocity, Vec3f* position,
                                                     Vec3f* out);
void Move063Move058Trail_ComputeRotatedOffset(f32 angle, Vec3f* out, f32 halfWidth);
Gfx* Move063Move058Trail_DrawSegments(Gfx* gfx, BeamTrail* trail);
Gfx* Move063Move058Trail_LoadTextures(Gfx* gfx, BeamTrail* trail);

#ifdef __cplusplus
}
#endif

#endif
