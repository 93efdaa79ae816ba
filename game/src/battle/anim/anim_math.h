#ifndef GAME_BATTLE_ANIM_ANIM_MATH_H
#define GAME_BATTLE_ANIM_ANIM_MATH_H

/* The vector, angle, approach and step helpers that the battle's effects, cameras and parts of its rules share.
 * Angles are 16-bit binary angles read through the sine table; y is up and the floor is the XZ plane. Pure except
 * where they write through a pointer; `BattleAnim_RandomRange` draws from the graphics-utility sequence. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Vectors and angles ---- */

/* d = to - from: its length, its elevation and its heading. */
static inline void BattleAnim_CalculateDistanceAngles(Vec3f* from, Vec3f* to, f32* dist, s16* pitch, s16* yaw) {
    Vec3f_CalculateDistanceAngles(from, to, dist, pitch, yaw);
}
void BattleAnim_Vec3fSetZero(Vec3f* v);
/* x = cos(angle) m, z = sin(angle) m; y unchanged. */
void BattleAnim_Vec3fSetPolarXZ(Vec3f* v, s16 angle, f32 m);
/* out = (base.x + sin(angle) m, base.y, base.z + cos(angle) m). */
void BattleAnim_Vec3fOffsetByPolarXZ(Vec3f* out, Vec3f* base, s16 angle, f32 m);
void BattleAnim_Vec3fCopy(Vec3f* dest, Vec3f* src);
void BattleAnim_Vec3sCopy(Vec3s* dest, Vec3s* src);
void BattleAnim_Vec3fScaleComponents(Vec3f* v, f32 sx, f32 sy, f32 sz);
s16 BattleAnim_Atan2sFromPoints(f32 x0, f32 z0, f32 x1, f32 z1);
f32 BattleAnim_Vec3fDistance(Vec3f a, Vec3f b);
/* Exactly 0 for two equal points. */
f32 BattleAnim_Distance2D(f32 x0, f32 z0, f32 x1, f32 z1);

/* ---- Random numbers, approaches and steps ---- */

/* 0 to n: n itself only for the largest 16-bit draw. */
s32 BattleAnim_RandomRange(s32 n);
/* Moves v toward target by |step|, landing on it when closer; 1 while v still differs from target. */
s32 BattleAnim_StepToS16(s16* v, s16 target, s16 step);
/* v += (target - v) x fraction; a result within 0.001 of 0 becomes 0. */
void BattleAnim_ApproachF(f32* v, f32 target, f32 fraction);
/* v += (target - v) x factor in integers: factor 1 jumps to the target, 0 keeps v. */
void BattleAnim_ApproachS16(s16* v, s16 target, s32 factor);
void BattleAnim_ApproachU16(u16* v, u16 target, s32 factor);

/* ---- Spline weights of the camera paths (clamped uniform cubic B-spline, u = 1 - t) ---- */

void Battle_ComputeSplineWeightsVariantA(f32 w[4], f32 t); /* an interior segment */
void Battle_ComputeSplineWeightsVariantB(f32 w[4], f32 t); /* the first */
void Battle_ComputeSplineWeightsVariantC(f32 w[4], f32 t); /* the second */
void Battle_ComputeSplineWeightsVariantD(f32 w[4], f32 t); /* the second to last */
void Battle_ComputeSplineWeightsVariantE(f32 w[4], f32 t); /* the last */

#ifdef __cplusplus
}
#endif

#endif
