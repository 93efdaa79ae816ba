#ifndef GAME_BATTLE_ANIM_PARTICLE_MATH_H
#define GAME_BATTLE_ANIM_PARTICLE_MATH_H

/* The small arithmetic every particle operation and effect shares: bit sets, values stepping toward a target (one
 * way or both, at the width of their type: effects are tuned against the exact rounding), bounces, vectors,
 * rotations, angles from vectors and random numbers drawn from guRandom, one draw per call. Angles are 16-bit
 * binary angles. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Bit sets ---- */

void ParticleMath_BitwiseOr(s32* p, s32 bits);
void ParticleMath_BitwiseAndNot(s32* p, s32 bits);
void ParticleMath_BitwiseXor(s32* p, s32 bits);
s32 ParticleMath_HasBits(s32* p, s32 bits);
s32 ParticleMath_LacksBits(s32* p, s32 bits);

/* ---- One-way approaches: 1 on the call that reaches the target, 0 (and nothing moves) from the wrong side ---- */

s32 ParticleMath_ApproachFloatUp(f32* v, f32 target, f32 step);
s32 ParticleMath_ApproachFloatDown(f32* v, f32 target, f32 step);
s32 ParticleMath_ApproachS32Up(s32* v, s32 target, s32 step);
s32 ParticleMath_ApproachS32Down(s32* v, s32 target, s32 step);
s32 ParticleMath_ApproachS16Up(s16* v, s16 target, s16 step);
s32 ParticleMath_ApproachS16Down(s16* v, s16 target, s16 step);
s32 ParticleMath_ApproachU16Up(u16* v, u16 target, u16 step);
s32 ParticleMath_ApproachU16Down(u16* v, s32 target, s32 step);
s32 ParticleMath_ApproachFloatUpByPointer(f32* v, f32 target, f32* step);
s32 ParticleMath_ApproachFloatDownByPointer(f32* v, f32 target, f32* step);
s32 ParticleMath_ApproachS32UpByPointer(s32* v, s32 target, s32* step);
s32 ParticleMath_ApproachS32DownByPointer(s32* v, s32 target, s32* step);
s32 ParticleMath_ApproachS16UpByPointer(s16* v, s16 target, s16* step);
s32 ParticleMath_ApproachS16DownByPointer(s16* v, s16 target, s16* step);

/* ---- Two-way approaches by |step|: 1 when at the target after the call, also when already there ---- */

s32 ParticleMath_ApproachFloat(f32* v, f32 target, f32 step);
s32 ParticleMath_ApproachS32(s32* v, s32 target, s32 step);
s32 ParticleMath_StepS16Toward(s16* v, s16 target, s16 step);
s32 ParticleMath_StepS8Toward(s8* v, s8 target, s8 step);
s32 ParticleMath_ApproachU8(u8* v, u8 target, u8 step);
/* The shorter way round; half a turn away is approached by decreasing. */
s32 ParticleMath_ApproachAngle(s16* angle, s16 target, s16 step);
/* The next angle of a coarse turn, always increasing. */
s16 ParticleMath_ApproachAngleCoarse(s16 current, s16 target);
/* The speed of an exponential approach: 40% of the remaining difference. */
f32 ParticleMath_ScaleApproachStep(f32 diff);

/* ---- Bounces between min and max ---- */

void ParticleMath_BounceFloat(f32* v, f32 min, f32 max, f32* velocity);
void ParticleMath_BounceS16(s16* v, s16 min, s16 max, s16* velocity);

/* ---- Vectors and rotations ---- */

void ParticleMath_CopyVec3f(Vec3f* dst, Vec3f* src);
void ParticleMath_CopyVec3s(Vec3s* dst, Vec3s* src);
void ParticleMath_AddVec3f(Vec3f* dst, Vec3f* src);
void ParticleMath_AddVec3s(Vec3s* dst, Vec3s* src);
void ParticleMath_ScaleVec3f(Vec3f* v, f32 f);
s32 ParticleMath_IsWithinRadius2D(f32 x1, f32 y1, f32 x2, f32 y2, f32 r);
f32 ParticleMath_Distance3D(Vec3f* a, Vec3f* b);
/* The distance divided by unit, truncated toward 0. */
s32 ParticleMath_DistanceScaled(Vec3f* a, Vec3f* b, f32 unit);
Vec3f* ParticleMath_NormalizedDirection(Vec3f* out, Vec3f* from, Vec3f* to);
/* out = (to - from) at the given length; returns the number of whole steps of that length. */
s32 ParticleMath_ScaleDirectionToLength(Vec3f* out, Vec3f* from, Vec3f* to, f32 length);
f32 ParticleMath_Rotate2DX(f32 x, f32 y, s16 a);
f32 ParticleMath_Rotate2DY(f32 x, f32 y, s16 a);
Vec3f* ParticleMath_RotateVec3fY(Vec3f* out, Vec3f v, Vec3s angles);
Vec3f* ParticleMath_RotateVec3fXY(Vec3f* out, Vec3f v, Vec3s angles);
Vec3f* ParticleMath_MakeXZVectorFromAngle(Vec3f* out, f32 length, s16 a);
Vec3f* ParticleMath_RandomDirection(Vec3f* out, f32 length);
void ParticleGfx_BuildDirectionMatrix(MtxF* out, Vec3f* dir, Vec3f* p, s16 a, f32 k);
void ParticleGfx_PushDirectionMatrix(Vec3f* p, Vec3f* dir, f32 k);

/* ---- Angles from vectors ---- */

s16 ParticleMath_Atan2YZ(Vec3f v);
s16 ParticleMath_Atan2ZX(Vec3f v);
s16 ParticleMath_Atan2XY(Vec3f v);
void ParticleMath_Vec3ToAngles(Vec3s* out, Vec3f v);
s16 ParticleMath_AngleXBetweenPoints(Vec3f* a, Vec3f* b);
s16 ParticleMath_AngleYBetweenPoints(Vec3f* a, Vec3f* b);
s16 ParticleMath_AngleZBetweenPoints(Vec3f* a, Vec3f* b);
/* Of the effects' camera (BattleAnim_GetCameraContext): the yaw it looks along, and the point `distance` in front of
 * its eye. Without a camera yet: 0 and the origin. */
s16 ParticleMath_ComputeViewRotationY(void);
Vec3f* ParticleMath_GetPointAlongView(Vec3f* out, f32 distance);

/* ---- Random numbers: one guRandom draw each, also for a range of 0 ---- */

u32 ParticleMath_RandomRange(u32 n);
s32 ParticleMath_RandomRangeOffset(s32 n, s32 base);
/* -n to n - 1. */
s32 ParticleMath_RandomSigned(s32 n);
s32 ParticleMath_RandomSignedOffset(s32 n, s32 base);
/* Away from 0 by gap. */
s32 ParticleMath_RandomSignedOffsetBySign(s32 n, s32 gap);
void ParticleMath_NoopStub(void);
void ParticleGfx_NoopStub1(void);

#ifdef __cplusplus
}
#endif

#endif
