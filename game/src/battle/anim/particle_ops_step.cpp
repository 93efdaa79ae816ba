/*
 * Builds a particle's motionStep, either from given values or from its rotation and stepMagnitude.
 * The rotation forms compute a direction vector in one of the OpsStep helpers or a ParticleOps
 * template, then hand it to OpsStepStore with a mask of components. The set forms write motionStep
 * alone, while the move forms also add the same vector to motionOffset at once. Values given by
 * the caller to the scaled setters and limit functions are multiplied by Particle_SizeScale,
 * whereas the OpsStep helpers use stepMagnitude as it stands.
 */
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops_internal.h"

using ParticleOps::Scaled;

namespace {

// One bit per component, so masks combine with OR: kOpsStepXZ is 1 | 4 = 5. A component outside
// the mask keeps its old motionStep value rather than becoming zero, which lets a separate
// vertical motion survive an XZ update.
enum OpsStepAxes : u32 {
    kOpsStepX = 1,
    kOpsStepY = 2,
    kOpsStepZ = 4,
    kOpsStepXZ = kOpsStepX | kOpsStepZ,
    kOpsStepXY = kOpsStepX | kOpsStepY
};
constexpr u32 kOpsStepXYZ = kOpsStepX | kOpsStepY | kOpsStepZ;

// Writes the listed components of v into motionStep and, for the move forms, adds the same ones to motionOffset.
void OpsStepStore(Particle* p, Vec3f v, u32 axes, bool move) {
    if (axes & kOpsStepX) {
        p->motionStep.x = v.x;
        if (move) {
            p->motionOffset.x += v.x;
        }
    }
    if (axes & kOpsStepY) {
        p->motionStep.y = v.y;
        if (move) {
            p->motionOffset.y += v.y;
        }
    }
    if (axes & kOpsStepZ) {
        p->motionStep.z = v.z;
        if (move) {
            p->motionOffset.z += v.z;
        }
    }
}

// Yaw 0 points along +z and a quarter turn (0x4000) along +x: with m = 10 these give (0, 0, 10)
// and (10, 0, 0).
Vec3f OpsStepAlongYaw(s16 yaw, f32 m) {
    return Vec3f{ParticleOps::Sin(yaw) * m, 0.0f, ParticleOps::Cos(yaw) * m};
}

// Direction in the XY plane: a z angle of 0 gives +x, and a quarter turn gives +y.
Vec3f OpsStepRollXY(const Particle* p) {
    const f32 m = p->stepMagnitude;
    return Vec3f{ParticleOps::Cos(p->rotation.z) * m, ParticleOps::Sin(p->rotation.z) * m, 0.0f};
}

// The length stays m at any angle. Zero angles give +z, and a quarter turn of x gives (0, -m, 0)
// whatever y is, so a positive x angle points down.
Vec3f OpsStepPitchYaw(const Particle* p) {
    const ParticleOps::Trig t(p->rotation);
    const f32 m = p->stepMagnitude;
    return Vec3f{t.cX * t.sY * m, -t.sX * m, t.cX * t.cY * m};
}

// Here x is the angle away from +z and z turns the result about that axis. With x at 0 the z angle
// has no effect; with x at a quarter turn and z at 0 the step is (0, -m, 0).
Vec3f OpsStepPitchRoll(const Particle* p) {
    const ParticleOps::Trig t(p->rotation);
    const f32 m = p->stepMagnitude;
    return Vec3f{t.sX * t.sZ * m, -t.sX * t.cZ * m, t.cX * m};
}

// Differs from OpsStepPitchYaw in which angle dominates: a quarter turn of y gives (m, 0, 0)
// whatever x is.
Vec3f OpsStepPitchYawAlt(const Particle* p) {
    const ParticleOps::Trig t(p->rotation);
    const f32 m = p->stepMagnitude;
    return Vec3f{t.sY * m, -t.sX * t.cY * m, t.cX * t.cY * m};
}

// y tilts away from +z and z turns the tilt about that axis; quarter turns of both give (0, m, 0).
Vec3f OpsStepYawRoll(const Particle* p) {
    const ParticleOps::Trig t(p->rotation);
    const f32 m = p->stepMagnitude;
    return Vec3f{t.sY * t.cZ * m, t.sY * t.sZ * m, t.cY * m};
}

// With z at 0 this reduces to (sin y cos x, sin x, cos x cos y) times m, so a positive x angle
// points up here, opposite to OpsStepPitchYaw.
Vec3f OpsStepFull(const Particle* p) {
    const ParticleOps::Trig t(p->rotation);
    const f32 m = p->stepMagnitude;
    return Vec3f{(t.cX * t.sY * t.cZ + t.sX * t.sZ) * m, (t.sX * t.cZ - t.cX * t.sY * t.sZ) * m, t.cX * t.cY * m};
}

// This is the OpsStepYawRoll vector turned about the x axis by rotation.x; with that angle at 0
// the two agree.
Vec3f OpsStepYawRollAlt(const Particle* p) {
    const ParticleOps::Trig t(p->rotation);
    const f32 m = p->stepMagnitude;
    return Vec3f{t.sY * t.cZ * m, (t.cX * t.sY * t.sZ - t.sX * t.cY) * m, (t.sX * t.sY * t.sZ + t.cX * t.cY) * m};
}

// One component raised (or lowered) toward a limit; the flag reports the unclamped value.
s32 OpsStepRaise(f32* v, f32 max, f32 inc) {
    // Both the limit and the increment are scaled, because the stored value is already in scaled
    // units. At scale 0.5, a value of 1 with max 3 and inc 1 becomes 1.5, which is the limit, and
    // returns 1.
    const f32 s = Particle_SizeScale();
    const f32 raised = *v + inc * s;
    const f32 limit = max * s;
    *v = raised < limit ? raised : limit;
    // Unlike the rotation decreases, this goes on returning 1 on later calls at the limit, and a
    // value that starts beyond it is pulled back to it.
    return raised >= limit ? 1 : 0;
}

s32 OpsStepLower(f32* v, f32 min, f32 dec) {
    const f32 s = Particle_SizeScale();
    const f32 lowered = *v - dec * s;
    const f32 limit = min * s;
    *v = lowered > limit ? lowered : limit;
    return lowered <= limit ? 1 : 0;
}

} // namespace

extern "C" {

void Particle_SetMotionStepScaled(Particle* p, Vec3f v) {
    p->motionStep = Scaled(v, Particle_SizeScale());
}

void Particle_SetMotionStep(Particle* p, f32 x, f32 y, f32 z) {
    p->motionStep = Scaled(Vec3f{x, y, z}, Particle_SizeScale());
}

void Particle_SetMotionStepXScaled(Particle* p, f32 v) {
    p->motionStep.x = v * Particle_SizeScale();
}

void Particle_SetMotionStepYScaled(Particle* p, f32 v) {
    p->motionStep.y = v * Particle_SizeScale();
}

void Particle_SetMotionStepZScaled(Particle* p, f32 v) {
    p->motionStep.z = v * Particle_SizeScale();
}

s32 Particle_IncreaseMotionStepXTo(Particle* p, f32 max, f32 inc) {
    return OpsStepRaise(&p->motionStep.x, max, inc);
}

s32 Particle_MotionStep_IncrementXUntilAtLeast_0AF54(Particle* p, f32 max, f32 inc) {
    return OpsStepRaise(&p->motionStep.y, max, inc);
}

s32 Particle_MotionStep_IncrementYUntilAtLeast_0AFA8(Particle* p, f32 max, f32 inc) {
    return OpsStepRaise(&p->motionStep.z, max, inc);
}

s32 Particle_MotionStep_DecrementYUntilAtMost(Particle* p, f32 min, f32 dec) {
    return OpsStepLower(&p->motionStep.x, min, dec);
}

s32 Particle_MotionStep_DecrementXUntilAtMost_0B050(Particle* p, f32 min, f32 dec) {
    return OpsStepLower(&p->motionStep.y, min, dec);
}

s32 Particle_MotionStep_DecrementYUntilAtMost_0B0A4(Particle* p, f32 min, f32 dec) {
    return OpsStepLower(&p->motionStep.z, min, dec);
}

void Particle_ScaleMotionStep(Particle* p, f32 f) {
    p->motionStep = Scaled(p->motionStep, f);
}

s32 Particle_ApproachMotionStepY(Particle* p, f32 t, f32 speed) {
    const f32 s = Particle_SizeScale();
    return ParticleMath_ApproachFloat(&p->motionStep.y, t * s, speed * s);
}

void Particle_SetMotionStepXZFromRotationY(Particle* p) {
    OpsStepStore(p, OpsStepAlongYaw(p->rotation.y, p->stepMagnitude), kOpsStepXZ, false);
}

void Particle_MoveXZAlongRotationY(Particle* p) {
    OpsStepStore(p, OpsStepAlongYaw(p->rotation.y, p->stepMagnitude), kOpsStepXZ, true);
}

void Particle_AddVelocityXZFromRotationY(Particle* p) {
    OpsStepStore(p, OpsStepAlongYaw(p->rotation.y, p->stepMagnitude), kOpsStepXZ, true);
}

void Particle_AddVelocityXZFromRotationYPlusHalfTurn(Particle* p) {
    // The half turn goes into a temporary yaw, so the particle moves backward while its rotation
    // stays as it was.
    OpsStepStore(p, OpsStepAlongYaw(static_cast<s16>(p->rotation.y + 0x8000), p->stepMagnitude), kOpsStepXZ, true);
}

void Particle_SetMotionStepFromRotationXZ(Particle* p) {
    OpsStepStore(p, OpsStepRollXY(p), kOpsStepXY, false);
}

void Particle_AddVelocityFromRotationTemplate2(Particle* p) {
    OpsStepStore(p, OpsStepRollXY(p), kOpsStepXY, true);
}

void Particle_SetMotionStepFromRotationXY(Particle* p) {
    OpsStepStore(p, OpsStepPitchYaw(p), kOpsStepXYZ, false);
}

void Particle_AddVelocityFromRotationTemplate1(Particle* p) {
    OpsStepStore(p, OpsStepPitchYaw(p), kOpsStepXYZ, true);
}

void Particle_MotionStep_SetVecFromRotationXZ(Particle* p) {
    OpsStepStore(p, OpsStepPitchRoll(p), kOpsStepXYZ, false);
}

void Particle_MoveAlongRotationXZ(Particle* p) {
    OpsStepStore(p, OpsStepPitchRoll(p), kOpsStepXYZ, true);
}

void Particle_SetMotionStepFromRotationXYAlt(Particle* p) {
    OpsStepStore(p, OpsStepPitchYawAlt(p), kOpsStepXYZ, false);
}

void Particle_MoveAlongRotationXYAlt(Particle* p) {
    OpsStepStore(p, OpsStepPitchYawAlt(p), kOpsStepXYZ, true);
}

void Particle_SetMotionStepFromRotationYZ(Particle* p) {
    OpsStepStore(p, OpsStepYawRoll(p), kOpsStepXYZ, false);
}

void Particle_MoveAlongRotationYZ(Particle* p) {
    OpsStepStore(p, OpsStepYawRoll(p), kOpsStepXYZ, true);
}

void Particle_SetMotionStepFromRotationXYZAlt(Particle* p) {
    OpsStepStore(p, ParticleOps::Template1(p->rotation, p->stepMagnitude), kOpsStepXYZ, false);
}

void Particle_MoveAlongRotationXYZAlt(Particle* p) {
    OpsStepStore(p, ParticleOps::Template1(p->rotation, p->stepMagnitude), kOpsStepXYZ, true);
}

void Particle_SetMotionStepFromRotationXYZ(Particle* p) {
    OpsStepStore(p, OpsStepFull(p), kOpsStepXYZ, false);
}

void Particle_MoveAlongRotationXYZ(Particle* p) {
    OpsStepStore(p, OpsStepFull(p), kOpsStepXYZ, true);
}

void Particle_SetMotionStepFromRotationYZAlt(Particle* p) {
    OpsStepStore(p, OpsStepYawRollAlt(p), kOpsStepXYZ, false);
}

void Particle_MoveAlongRotationYZAlt(Particle* p) {
    OpsStepStore(p, OpsStepYawRollAlt(p), kOpsStepXYZ, true);
}

void Particle_MoveAlongRotationYZAltCopy(Particle* p) {
    OpsStepStore(p, OpsStepYawRollAlt(p), kOpsStepXYZ, true);
}

void Particle_SetMotionStepFromRotationYZVariant(Particle* p) {
    OpsStepStore(p, ParticleOps::Template2(p->rotation, p->stepMagnitude), kOpsStepXYZ, false);
}

void Particle_MotionStep_SetYFromRotationX(Particle* p) {
    p->motionStep.y = ParticleOps::Cos(p->rotation.x) * p->stepMagnitude;
}

// Together with Particle_MotionStep_SetZFromRotationY this gives the same x and z as
// Particle_SetMotionStepXZFromRotationY; alone it leaves z untouched.
void Particle_SetMotionStepXFromRotationY(Particle* p) {
    p->motionStep.x = ParticleOps::Sin(p->rotation.y) * p->stepMagnitude;
}

void Particle_MotionStep_SetZFromRotationY(Particle* p) {
    p->motionStep.z = ParticleOps::Cos(p->rotation.y) * p->stepMagnitude;
}

void Particle_AddVelocityXZFromRotationYViaHelpers(Particle* p) {
    OpsStepStore(p, OpsStepAlongYaw(p->rotation.y, p->stepMagnitude), kOpsStepXZ, false);
    // The offset is assigned, not added, so repeated calls do not build up. x and z stay
    // stepMagnitude away from zero, and a changing rotation.y carries the particle round a circle.
    p->motionOffset.x = p->motionStep.x;
    p->motionOffset.z = p->motionStep.z;
}

// The distance comes from d instead of stepMagnitude. motionStep x and z are overwritten as well,
// so a later use of motionStep continues with this backward step.
void Particle_StepBackwardAlongRotationY(Particle* p, f32 d) {
    OpsStepStore(p, OpsStepAlongYaw(static_cast<s16>(p->rotation.y + 0x8000), d), kOpsStepXZ, true);
}

} // extern "C"
