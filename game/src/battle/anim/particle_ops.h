#ifndef GAME_BATTLE_ANIM_PARTICLE_OPS_H
#define GAME_BATTLE_ANIM_PARTICLE_OPS_H

/* The operations behaviours move, turn, grow and recolour their particles with. Grouped by the field they touch.
 * Members marked "xs" multiply their float arguments by the size scale the pool set for this particle before the
 * call (gParticleSystem.particleRenderContext.x); the others store their arguments as given. Several members change a
 * different component than their name says: they keep the name the effect code calls them by. Approaches return 1 on
 * arrival and on every later call. Angles are 16-bit binary angles and wrap. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The size scale of the particle being updated. */
f32 Particle_SizeScale(void);

/* ---- Position offset (particle_ops_position.cpp) ---- */

void Particle_SetPosition(Particle* p, f32 x, f32 y, f32 z);                       /* xs */
void Particle_PositionOffset_SetVecScaled(Particle* p, Vec3f v);                   /* xs */
void Particle_SetPositionOffset(Particle* p, f32 x, f32 y, f32 z);                 /* as given */
void Particle_SetPosOffsetXScaled(Particle* p, f32 v);                             /* xs */
void Particle_SetPosOffsetYScaled(Particle* p, f32 v);                             /* xs */
void Particle_SetPosOffsetZScaled(Particle* p, f32 v);                             /* xs */
void Particle_PositionOffset_AddVecScaled(Particle* p, Vec3f v);                   /* xs */
void Particle_PositionOffset_AddVecFromVec3f_08DD8(Particle* p, Vec3f v);          /* as given */
void Particle_PositionOffset_AddVecScaled_08E18(Particle* p, f32 x, f32 y, f32 z); /* xs */
void Particle_AddPosOffsetXScaled(Particle* p, f32 v);
void Particle_AddPosOffsetYScaled(Particle* p, f32 v);
void Particle_AddPosOffsetZScaled(Particle* p, f32 v);
/* x += sin(yaw) d, z += cos(yaw) d, xs. */
void Particle_AddPositionOffsetAlongRotationY(Particle* p, f32 d);
void Particle_AddVelocityFromDirVector(Particle* p, f32 d);
void Particle_AddPositionOffsetAlongRotationYPlus180(Particle* p, f32 d);
void Particle_AddPositionOffsetAlongRotationYPlus90(Particle* p, f32 d);
void Particle_AddPositionOffsetAlongRotationYMinus90(Particle* p, f32 d);
void Particle_SetPositionFromRotationTemplate1(Particle* p, f32 d);
void Particle_SetPositionFromRotationTemplate2(Particle* p, f32 d);
void Particle_AddPositionFromRotationTemplate1(Particle* p, f32 d);
void Particle_AddPositionFromRotationTemplate2(Particle* p, f32 d);
void Particle_AddPositionRotatedByRotationY(Particle* p, Vec3f v);

/* Directions from the rotation into out; the particle is not changed and nothing is scaled. */
void Particle_ComputeVectorFromRotationY(Particle* p, f32 d, Vec3f* out);
void Particle_ComputeVectorFromRotationXYZAlt(Particle* p, f32 d, Vec3f* out);
void Particle_ComputeVectorFromRotationYZVariant(Particle* p, f32 d, Vec3f* out);
void Particle_ComputeVectorFromRotationXY(Particle* p, f32 d, Vec3f* out);
void Particle_ComputeVectorFromRotationXZ(Particle* p, f32 d, Vec3f* out);

/* Random offsets, drawn x then y then z; +-n is -n to n - 1, "rand n" 0 to n - 1. */
void Particle_SetPosOffsetXRandomScaled(Particle* p, s32 n);
void Particle_SetPosOffsetYRandomScaled(Particle* p, s32 n);
void Particle_SetPosOffsetZRandomScaled(Particle* p, s32 n);
/* base is not scaled. */
void Particle_SetPosOffsetXRandomScaledPlus(Particle* p, s32 n, s32 base);
void Particle_SetPosOffsetYRandomScaledPlus(Particle* p, s32 n, s32 base);
void Particle_SetPosOffsetZRandomScaledPlus(Particle* p, s32 n, s32 base);
/* Away from 0 by gap. */
void Particle_SetRandomPositionOffsetXWithGap(Particle* p, s32 n, s32 gap);
void Particle_SetRandomPositionOffsetYWithGap(Particle* p, s32 n, s32 gap);
void Particle_SetRandomPositionOffsetZWithGap(Particle* p, s32 n, s32 gap);
/* Despite the name: the position offset. */
void Particle_SetRandomVelocityXYZ(Particle* p, s32 nx, s32 ny, s32 nz);
void Particle_SetRandomPositionOffsetXYZ(Particle* p, s32 nx, s32 ny, s32 nz);
void Particle_AddRandomPositionOffsetXYZ(Particle* p, s32 nx, s32 ny, s32 nz);
void Particle_SetRandomRotatedVelocityXY(Particle* p, s32 nx, s32 ny);

void Particle_SetOrigin(Particle* p, f32 x, f32 y, f32 z);
/* Closes 40% of the gap on each axis; a gap within 0.01 stays. The target is not scaled. */
void Particle_ApproachPosition(Particle* p, Vec3f target);

/* ---- Motion offset (particle_ops_motion.cpp) ---- */

void Particle_SetMotionOffset(Particle* p, f32 x, f32 y, f32 z);
void Particle_SetMotionOffsetXScaled(Particle* p, f32 v);
void Particle_SetMotionOffsetYScaled(Particle* p, f32 v);
void Particle_SetMotionOffsetZScaled(Particle* p, f32 v);
void Particle_SetVelocityRandomDirection(Particle* p, f32 d);
void Particle_AddMotionOffsetScaled(Particle* p, f32 x, f32 y, f32 z);
void Particle_AddMotionOffsetXScaled(Particle* p, f32 v);
void Particle_AddMotionOffsetYScaled(Particle* p, f32 v);
void Particle_AddMotionOffsetZScaled(Particle* p, f32 v);
void Particle_SubMotionOffsetScaled(Particle* p, f32 x, f32 y, f32 z);
void Particle_SubMotionOffsetXScaled(Particle* p, f32 v);
void Particle_SubMotionOffsetYScaled(Particle* p, f32 v);
void Particle_SubMotionOffsetZScaled(Particle* p, f32 v);
/* Toward t xs at the speed in the same component of motionTarget (not scaled). */
s32 Particle_ApproachMotionOffsetX(Particle* p, f32 t);
s32 Particle_ApproachMotionOffsetY(Particle* p, f32 t);
s32 Particle_ApproachMotionOffsetZ(Particle* p, f32 t);
void Particle_CopyMotionStepToOffset(Particle* p);
void Particle_CopyMotionStepToOffsetXZ(Particle* p);
void Particle_CopyMotionStepToOffsetXY(Particle* p);
void Particle_ApplyMotionStep(Particle* p);
void Particle_ApplyMotionStepXZ(Particle* p);
void Particle_ApplyMotionStepXY(Particle* p);
void Particle_ApplyMotionStepX(Particle* p);
void Particle_ApplyMotionStepY(Particle* p);
void Particle_ApplyMotionStepZ(Particle* p);
void Particle_RiseByStepMagnitude(Particle* p);
/* 1 when the world height of the last frame is 0 or below. */
s32 Particle_FallAtStepMagnitude(Particle* p);
s32 Particle_AccelerateFall(Particle* p);
/* rotationStep.y is the orbit angle; motionStep x and z take the move. */
void Particle_UpdateRotatingVelocityXZ(Particle* p, f32 radius, s16 dAngle);
/* Moves on `frames` calls, then returns 1 until the phase is reset. */
s32 Particle_MotionOffset_StepArcWithTimer(Particle* p, f32 vy, f32 gravity, f32 speed, s16 angle, s16 frames);

/* ---- Motion target and step magnitude (particle_ops_motion.cpp) ---- */

void Particle_SetVelocityTarget(Particle* p, f32 x, f32 y, f32 z);
void Particle_SetMotionTargetXScaled(Particle* p, f32 v);
void Particle_SetMotionTargetYScaled(Particle* p, f32 v);
void Particle_SetMotionTargetZScaled(Particle* p, f32 v);
s32 Particle_MotionTarget_ApproachY_0A0C4(Particle* p, f32 t, f32 speed);
void Particle_SetStepMagnitudeScaled(Particle* p, f32 v);
void Particle_SetMagnitudeStepScaled(Particle* p, f32 v);
s32 Particle_ApproachStepMagnitude(Particle* p, f32 t, f32 speed);
s32 Particle_StepMagnitude_ApproachUsingMagnitudeStep(Particle* p, f32 t);
s32 Particle_MagnitudeStep_Approach_0ADBC(Particle* p, f32 t, f32 speed);

/* ---- Motion step (particle_ops_step.cpp) ---- */

void Particle_SetMotionStepScaled(Particle* p, Vec3f v);
void Particle_SetMotionStep(Particle* p, f32 x, f32 y, f32 z);
void Particle_SetMotionStepXScaled(Particle* p, f32 v);
void Particle_SetMotionStepYScaled(Particle* p, f32 v);
void Particle_SetMotionStepZScaled(Particle* p, f32 v);
/* Raise (lower) one component by inc xs, clamped at the limit xs; 1 when the unclamped value reached it. The
 * names are one component off: X acts on x, the XUntil one on y, the YUntil one on z (likewise downward). */
s32 Particle_IncreaseMotionStepXTo(Particle* p, f32 max, f32 inc);
s32 Particle_MotionStep_IncrementXUntilAtLeast_0AF54(Particle* p, f32 max, f32 inc);
s32 Particle_MotionStep_IncrementYUntilAtLeast_0AFA8(Particle* p, f32 max, f32 inc);
s32 Particle_MotionStep_DecrementYUntilAtMost(Particle* p, f32 min, f32 dec);
s32 Particle_MotionStep_DecrementXUntilAtMost_0B050(Particle* p, f32 min, f32 dec);
s32 Particle_MotionStep_DecrementYUntilAtMost_0B0A4(Particle* p, f32 min, f32 dec);
void Particle_ScaleMotionStep(Particle* p, f32 f);
s32 Particle_ApproachMotionStepY(Particle* p, f32 t, f32 speed);

/* From the rotation at stepMagnitude: "Set" stores into motionStep, "Move"/"AddVelocity" also adds the same
 * components to motionOffset. */
void Particle_SetMotionStepXZFromRotationY(Particle* p);
void Particle_MoveXZAlongRotationY(Particle* p);
void Particle_AddVelocityXZFromRotationY(Particle* p);
void Particle_AddVelocityXZFromRotationYPlusHalfTurn(Particle* p);
void Particle_SetMotionStepFromRotationXZ(Particle* p);
void Particle_AddVelocityFromRotationTemplate2(Particle* p);
void Particle_SetMotionStepFromRotationXY(Particle* p);
void Particle_AddVelocityFromRotationTemplate1(Particle* p);
void Particle_MotionStep_SetVecFromRotationXZ(Particle* p);
void Particle_MoveAlongRotationXZ(Particle* p);
void Particle_SetMotionStepFromRotationXYAlt(Particle* p);
void Particle_MoveAlongRotationXYAlt(Particle* p);
void Particle_SetMotionStepFromRotationYZ(Particle* p);
void Particle_MoveAlongRotationYZ(Particle* p);
void Particle_SetMotionStepFromRotationXYZAlt(Particle* p);
void Particle_MoveAlongRotationXYZAlt(Particle* p);
void Particle_SetMotionStepFromRotationXYZ(Particle* p);
void Particle_MoveAlongRotationXYZ(Particle* p);
void Particle_SetMotionStepFromRotationYZAlt(Particle* p);
void Particle_MoveAlongRotationYZAlt(Particle* p);
void Particle_MoveAlongRotationYZAltCopy(Particle* p);
void Particle_SetMotionStepFromRotationYZVariant(Particle* p);
void Particle_MotionStep_SetYFromRotationX(Particle* p);
void Particle_SetMotionStepXFromRotationY(Particle* p);
void Particle_MotionStep_SetZFromRotationY(Particle* p);
/* Replaces motionOffset x and z instead of adding. */
void Particle_AddVelocityXZFromRotationYViaHelpers(Particle* p);
/* d not scaled. */
void Particle_StepBackwardAlongRotationY(Particle* p, f32 d);

/* ---- Rotation (particle_ops_rotation.cpp) ---- */

void Particle_SetRotation(Particle* p, s16 x, s16 y, s16 z);
void Particle_SetRotationX(Particle* p, s16 a);
void Particle_SetRotationY(Particle* p, s16 a);
void Particle_SetRotationZ(Particle* p, s16 a);
void Particle_Rotation_SetVecFromVec3s_0A37C(Particle* p, Vec3s v);
void Particle_AddHalfTurnToRotation(Particle* p);
void Particle_FlipRotationX(Particle* p);
void Particle_FlipRotationY(Particle* p);
void Particle_FlipRotationZ(Particle* p);
void Particle_SetRotationStep(Particle* p, s16 x, s16 y, s16 z);
void Particle_SetRotationStepVec(Particle* p, Vec3s v);
void Particle_SetRotationStepXY(Particle* p, s16 x, s16 y);
void Particle_SetRotationStepX(Particle* p, s16 a);
void Particle_SetRotationStepY(Particle* p, s16 a);
void Particle_SetRotationStepZ(Particle* p, s16 a);
void Particle_SetRotationTargetX(Particle* p, s16 a);
void Particle_SetRotationTargetY(Particle* p, s16 a);
void Particle_SetRotationTargetXY(Particle* p, s16 x, s16 y);
void Particle_SetRotationTargetToRotation(Particle* p);
void Particle_ApplyRotationStep(Particle* p);
void Particle_ApplyRotationStepX(Particle* p);
void Particle_ApplyRotationStepY(Particle* p);
/* Acts on z. */
void Particle_Rotation_AddXFromRotationStep_0A4B4(Particle* p);
void Particle_Rotation_AddVecFromVec3s_0A4F0(Particle* p, Vec3s v);
void Particle_AddRotationXYZ(Particle* p, s16 x, s16 y, s16 z);
void Particle_AddRotationX(Particle* p, s16 a);
void Particle_AddRotationY(Particle* p, s16 a);
void Particle_AddRotationZ(Particle* p, s16 a);
void Particle_AddRotationTargetXY(Particle* p, s16 dx, s16 dy);
void Particle_Rotation_SubVecFromVec3s_0A600(Particle* p, Vec3s v);
void Particle_SubRotationX(Particle* p, s16 a);
void Particle_SubRotationY(Particle* p, s16 a);
/* Acts on z. */
void Particle_Rotation_SubX_0A63C(Particle* p, s16 a);
void Particle_ApproachRotationX(Particle* p);
void Particle_ApproachRotationY(Particle* p);
void Particle_ApproachRotationZ(Particle* p);
void Particle_ApproachRotationTargetXY(Particle* p);
void Particle_ApproachRotationTargetXYZ(Particle* p);
void Particle_ApproachRotationXTo(Particle* p, s16 target, s16 step);
void Particle_ApproachRotationYAngle(Particle* p, s16 target, s16 step);
/* Down to floor by step, clamped; 1 only on the call that reaches it. */
s32 Particle_DecreaseRotationXTo(Particle* p, s32 floor, s32 step);
s32 Particle_DecreaseRotationYTo(Particle* p, s32 floor, s32 step);
s32 Particle_Rotation_DecrementXTo_0A7DC(Particle* p, s32 floor, s32 step);
void Particle_AddRotationRandomSignedXY(Particle* p, s32 nx, s32 ny);
void Particle_AddRotationRandomSignedXYWithXHalfTurn(Particle* p, s32 nx, s32 ny);
void Particle_AddRotationRandomSignedY(Particle* p, s32 n);
void Particle_AddRotationRandomSignedYWithHalfTurn(Particle* p, s32 n);
void Particle_AddRotationRandomXQuarterTurnY(Particle* p);
s16 BattleAnim_GetParticleAngleYToTertiaryOwner(Particle* p);

/* ---- Scale (particle_ops_color.cpp) ---- */

void Particle_SetScaleScaled(Particle* p, f32 v);
void Particle_SetScale(Particle* p, f32 v);
void Particle_SetScaleTarget(Particle* p, f32 v);
void Particle_SetScaleStep(Particle* p, f32 v);
s32 Particle_ApproachScale(Particle* p, f32 t, f32 speed);
s32 Particle_ApproachScaleThenAdvance(Particle* p, f32 t, f32 speed);
s32 Particle_ApproachScaleTarget(Particle* p);
s32 Particle_ApproachScaleTargetThenAdvance(Particle* p);
s32 Particle_StepScaleTarget(Particle* p, f32 t, f32 speed);

/* ---- Colour (particle_ops_color.cpp): targets and steps are taken as u8 ---- */

void Particle_SetPrimColor(Particle* p, u8 r, u8 g, u8 b);
void Particle_SetEnvColor(Particle* p, u8 r, u8 g, u8 b);
void Particle_SetPrimAlpha(Particle* p, u8 a);
s32 Particle_ApproachPrimRed(Particle* p, s32 target, s32 step);
s32 Particle_ApproachPrimGreen(Particle* p, s32 target, s32 step);
s32 Particle_ApproachPrimBlue(Particle* p, s32 target, s32 step);
s32 Particle_ApproachEnvRed(Particle* p, s32 target, s32 step);
s32 Particle_ApproachEnvGreen(Particle* p, s32 target, s32 step);
s32 Particle_ApproachEnvBlue(Particle* p, s32 target, s32 step);
s32 Particle_ApproachPrimAlpha(Particle* p, s32 target, s32 step);
s32 Particle_ApproachPrimAlphaThenAdvance(Particle* p, u8 target, u8 step);
/* The stage tint takes the particle's primitive colour, and back. */
void Particle_StorePrimColorInTemp(Particle* p);
void BattleAnim_LoadGlobalTintToParticle(Particle* p);

#ifdef __cplusplus
}
#endif

#endif
