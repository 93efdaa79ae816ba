/*
 * Moves a particle by changing motionOffset, its running displacement, either directly or through
 * motionStep, the change to add per call. Distances from the caller are multiplied by the size
 * scale on the way in, so stored steps, targets and magnitudes are later used as they are. The
 * rise and fall functions take their vertical speed from stepMagnitude, which magnitudeStep can
 * change over time. Fields have to be set before the functions that consume them run, and each
 * call of a stepping function counts as one step of movement.
 */
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops_internal.h"

using ParticleOps::Scaled;

namespace {

void OpsMotionAdd(Vec3f* dst, Vec3f v) {
    dst->x += v.x;
    dst->y += v.y;
    dst->z += v.z;
}

// The floor test reads the world position of the last frame: the pool computes it after the behaviour.
s32 OpsMotionFallBy(Particle* p, f32 m) {
    // The step is recorded as well as applied, so motionStep.y always matches the last fall.
    // Calling Particle_ApplyMotionStepY in the same frame would add the movement a second time.
    p->motionStep.y = -m;
    p->motionOffset.y -= m;
    return p->worldPosition.y <= 0.0f ? 1 : 0;
}

} // namespace

extern "C" {

void Particle_SetMotionOffset(Particle* p, f32 x, f32 y, f32 z) {
    p->motionOffset = Scaled(Vec3f{x, y, z}, Particle_SizeScale());
}

void Particle_SetMotionOffsetXScaled(Particle* p, f32 v) {
    p->motionOffset.x = v * Particle_SizeScale();
}

void Particle_SetMotionOffsetYScaled(Particle* p, f32 v) {
    p->motionOffset.y = v * Particle_SizeScale();
}

void Particle_SetMotionOffsetZScaled(Particle* p, f32 v) {
    p->motionOffset.z = v * Particle_SizeScale();
}

// Writes the random vector to motionOffset, not to motionStep, so Particle_ApplyMotionStep does
// not repeat it on later frames.
void Particle_SetVelocityRandomDirection(Particle* p, f32 d) {
    ParticleMath_RandomDirection(&p->motionOffset, d * Particle_SizeScale());
}

void Particle_AddMotionOffsetScaled(Particle* p, f32 x, f32 y, f32 z) {
    OpsMotionAdd(&p->motionOffset, Scaled(Vec3f{x, y, z}, Particle_SizeScale()));
}

void Particle_AddMotionOffsetXScaled(Particle* p, f32 v) {
    p->motionOffset.x += v * Particle_SizeScale();
}

void Particle_AddMotionOffsetYScaled(Particle* p, f32 v) {
    p->motionOffset.y += v * Particle_SizeScale();
}

void Particle_AddMotionOffsetZScaled(Particle* p, f32 v) {
    p->motionOffset.z += v * Particle_SizeScale();
}

void Particle_SubMotionOffsetScaled(Particle* p, f32 x, f32 y, f32 z) {
    OpsMotionAdd(&p->motionOffset, Scaled(Vec3f{-x, -y, -z}, Particle_SizeScale()));
}

void Particle_SubMotionOffsetXScaled(Particle* p, f32 v) {
    p->motionOffset.x -= v * Particle_SizeScale();
}

void Particle_SubMotionOffsetYScaled(Particle* p, f32 v) {
    p->motionOffset.y -= v * Particle_SizeScale();
}

void Particle_SubMotionOffsetZScaled(Particle* p, f32 v) {
    p->motionOffset.z -= v * Particle_SizeScale();
}

// Here motionTarget.x is the step size and t is the place to reach. With a size scale of 2, t of
// 10 and a motionTarget.x set from 0.5, the offset heads for 20 with a step of 1. The Y and Z
// forms work the same way.
s32 Particle_ApproachMotionOffsetX(Particle* p, f32 t) {
    return ParticleMath_ApproachFloat(&p->motionOffset.x, t * Particle_SizeScale(), p->motionTarget.x);
}

s32 Particle_ApproachMotionOffsetY(Particle* p, f32 t) {
    return ParticleMath_ApproachFloat(&p->motionOffset.y, t * Particle_SizeScale(), p->motionTarget.y);
}

s32 Particle_ApproachMotionOffsetZ(Particle* p, f32 t) {
    return ParticleMath_ApproachFloat(&p->motionOffset.z, t * Particle_SizeScale(), p->motionTarget.z);
}

// Replaces the offset, discarding what had built up, where Particle_ApplyMotionStep adds to it.
void Particle_CopyMotionStepToOffset(Particle* p) {
    p->motionOffset = p->motionStep;
}

void Particle_CopyMotionStepToOffsetXZ(Particle* p) {
    p->motionOffset.x = p->motionStep.x;
    p->motionOffset.z = p->motionStep.z;
}

void Particle_CopyMotionStepToOffsetXY(Particle* p) {
    p->motionOffset.x = p->motionStep.x;
    p->motionOffset.y = p->motionStep.y;
}

// No size scale here: motionStep is already in final units, and scaling it again would make the
// speed depend on the scale twice.
void Particle_ApplyMotionStep(Particle* p) {
    OpsMotionAdd(&p->motionOffset, p->motionStep);
}

void Particle_ApplyMotionStepXZ(Particle* p) {
    p->motionOffset.x += p->motionStep.x;
    p->motionOffset.z += p->motionStep.z;
}

void Particle_ApplyMotionStepXY(Particle* p) {
    p->motionOffset.x += p->motionStep.x;
    p->motionOffset.y += p->motionStep.y;
}

void Particle_ApplyMotionStepX(Particle* p) {
    p->motionOffset.x += p->motionStep.x;
}

void Particle_ApplyMotionStepY(Particle* p) {
    p->motionOffset.y += p->motionStep.y;
}

void Particle_ApplyMotionStepZ(Particle* p) {
    p->motionOffset.z += p->motionStep.z;
}

void Particle_RiseByStepMagnitude(Particle* p) {
    p->motionStep.y = p->stepMagnitude;
    p->motionOffset.y += p->stepMagnitude;
}

s32 Particle_FallAtStepMagnitude(Particle* p) {
    return OpsMotionFallBy(p, p->stepMagnitude);
}

// The speed grows before the move, so the first call already includes the acceleration. From a
// stepMagnitude of 0 and a magnitudeStep of 0.5, three calls drop the particle by 0.5, 1.0 and
// 1.5, which is 3.0 in all.
s32 Particle_AccelerateFall(Particle* p) {
    p->stepMagnitude += p->magnitudeStep;
    return OpsMotionFallBy(p, p->stepMagnitude);
}

void Particle_UpdateRotatingVelocityXZ(Particle* p, f32 radius, s16 dAngle) {
    // The angle is kept in rotationStep.y between calls and wraps in 16 bits: 0x7000 plus 0x2000
    // becomes -0x7000, the same direction as 0x9000.
    p->rotationStep.y = static_cast<s16>(p->rotationStep.y + dAngle);
    const f32 r = radius * Particle_SizeScale();
    const f32 x = ParticleOps::Sin(p->rotationStep.y) * r;
    const f32 z = ParticleOps::Cos(p->rotationStep.y) * r;
    // The step is the new point on the circle minus the old one, so it must be taken before the
    // offset is overwritten. A quarter turn from angle 0 goes from (0, r) to (r, 0) in x and z and
    // leaves a step of (r, -r). On a first call it spans the jump from whatever offset was there.
    p->motionStep.x = x - p->motionOffset.x;
    p->motionStep.z = z - p->motionOffset.z;
    p->motionOffset.x = x;
    p->motionOffset.z = z;
}

// Returns 0 while the arc runs and 1 once it is over. With frames at 3, three calls move the
// particle and the fourth returns 1; with 0, the first call resets the offset and returns 1
// without moving.
s32 Particle_MotionOffset_StepArcWithTimer(Particle* p, f32 vy, f32 gravity, f32 speed, s16 angle, s16 frames) {
    const f32 s = Particle_SizeScale();
    s32 count = p->phaseTimer;
    // The flag marks the setup as done, so vy, speed, angle and frames count on the first call
    // alone. It is not cleared here: if it is still set from earlier use, the setup is skipped and
    // the old phaseTimer carries on.
    if ((p->flags & PARTICLE_FLAG_PHASE_TIMER) == 0) {
        p->flags |= PARTICLE_FLAG_PHASE_TIMER;
        p->motionOffset = Vec3f{0.0f, 0.0f, 0.0f};
        p->stepMagnitude = speed * s;
        p->motionStep.y = vy * s;
        p->rotation.y = angle;
        p->motionStep.x = ParticleOps::Sin(angle) * p->stepMagnitude;
        p->motionStep.z = ParticleOps::Cos(angle) * p->stepMagnitude;
        count = frames;
    }
    p->phaseTimer = static_cast<s16>(count - 1);
    if (count - 1 < 0) {
        // Stays at -1 rather than running down through the s16 range on a long wait.
        p->phaseTimer = -1;
        return 1;
    }
    // Gravity acts before the move. At a size scale of 1, vy of 2 and gravity of 0.5 give vertical
    // moves of 1.5, 1.0 and 0.5. Gravity is read on each call, so the caller must keep passing it.
    p->motionStep.y -= gravity * s;
    OpsMotionAdd(&p->motionOffset, p->motionStep);
    return 0;
}

void Particle_SetVelocityTarget(Particle* p, f32 x, f32 y, f32 z) {
    p->motionTarget = Scaled(Vec3f{x, y, z}, Particle_SizeScale());
}

void Particle_SetMotionTargetXScaled(Particle* p, f32 v) {
    p->motionTarget.x = v * Particle_SizeScale();
}

void Particle_SetMotionTargetYScaled(Particle* p, f32 v) {
    p->motionTarget.y = v * Particle_SizeScale();
}

void Particle_SetMotionTargetZScaled(Particle* p, f32 v) {
    p->motionTarget.z = v * Particle_SizeScale();
}

// Since Particle_ApproachMotionOffsetY uses motionTarget.y as its step, this eases the speed of
// that approach rather than its destination.
s32 Particle_MotionTarget_ApproachY_0A0C4(Particle* p, f32 t, f32 speed) {
    const f32 s = Particle_SizeScale();
    return ParticleMath_ApproachFloat(&p->motionTarget.y, t * s, speed * s);
}

void Particle_SetStepMagnitudeScaled(Particle* p, f32 v) {
    p->stepMagnitude = v * Particle_SizeScale();
}

void Particle_SetMagnitudeStepScaled(Particle* p, f32 v) {
    p->magnitudeStep = v * Particle_SizeScale();
}

s32 Particle_ApproachStepMagnitude(Particle* p, f32 t, f32 speed) {
    const f32 s = Particle_SizeScale();
    return ParticleMath_ApproachFloat(&p->stepMagnitude, t * s, speed * s);
}

// The speed comes from magnitudeStep, which its setter has already scaled, so only t is multiplied
// here. Particle_ApproachStepMagnitude takes an unscaled speed instead.
s32 Particle_StepMagnitude_ApproachUsingMagnitudeStep(Particle* p, f32 t) {
    return ParticleMath_ApproachFloat(&p->stepMagnitude, t * Particle_SizeScale(), p->magnitudeStep);
}

// Changes the acceleration that Particle_AccelerateFall adds, so the fall can build up or ease off
// gradually.
s32 Particle_MagnitudeStep_Approach_0ADBC(Particle* p, f32 t, f32 speed) {
    const f32 s = Particle_SizeScale();
    return ParticleMath_ApproachFloat(&p->magnitudeStep, t * s, speed * s);
}

} // extern "C"
