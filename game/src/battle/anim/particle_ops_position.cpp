/*
 * Places a particle by writing positionOffset: directly, along its rotation, at random, or by
 * easing toward a point. Most inputs are multiplied by the size scale, which is also defined here
 * and used by the other operation files; the raw setters, the origin and the easing target are
 * taken in final units. Set functions replace the offset and add functions build on it, so a set
 * has to come before the adds it should combine with. The compute functions leave the particle
 * alone and return an unscaled vector to the caller.
 */
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops_internal.h"

using ParticleOps::Scaled;

namespace {

// Adds d along the yaw plus `turn`, in x and z.
void OpsPositionAlongYaw(Particle* p, f32 d, s32 turn) {
    // A full turn is 0x10000, so the sum may wrap in 16 bits without changing the direction:
    // 0x6000 plus 0x4000 becomes -0x6000, which the sine reads as 0xA000.
    const s16 a = static_cast<s16>(p->rotation.y + turn);
    const f32 s = Particle_SizeScale();
    p->positionOffset.x += ParticleOps::Sin(a) * d * s;
    p->positionOffset.z += ParticleOps::Cos(a) * d * s;
}

void OpsPositionAdd(Vec3f* dst, Vec3f v) {
    dst->x += v.x;
    dst->y += v.y;
    dst->z += v.z;
}

f32 OpsPositionSigned(s32 n) {
    return static_cast<f32>(ParticleMath_RandomSigned(n));
}

// A gap of 0.01 or less is left: the last hundredth would take ever smaller steps.
void OpsPositionApproachAxis(f32* v, f32 target) {
    const f32 diff = target - *v;
    if (diff >= -0.01f && diff <= 0.01f) {
        return;
    }
    // The step is worked out from the remaining gap on each call, so it is not a fixed speed.
    ParticleMath_ApproachFloat(v, target, ParticleMath_ScaleApproachStep(diff));
}

} // namespace

extern "C" {

// Read afresh on each call. Values stored earlier keep the scale that held when they were stored,
// so a change of scale does not resize them.
f32 Particle_SizeScale(void) {
    return gParticleSystem.particleRenderContext.x;
}

void Particle_SetPosition(Particle* p, f32 x, f32 y, f32 z) {
    p->positionOffset = Scaled(Vec3f{x, y, z}, Particle_SizeScale());
}

void Particle_PositionOffset_SetVecScaled(Particle* p, Vec3f v) {
    p->positionOffset = Scaled(v, Particle_SizeScale());
}

// Takes final units, unlike Particle_SetPosition: with a size scale of 2, an x of 5 is stored as 5
// here and as 10 there.
void Particle_SetPositionOffset(Particle* p, f32 x, f32 y, f32 z) {
    p->positionOffset = Vec3f{x, y, z};
}

void Particle_SetPosOffsetXScaled(Particle* p, f32 v) {
    p->positionOffset.x = v * Particle_SizeScale();
}

void Particle_SetPosOffsetYScaled(Particle* p, f32 v) {
    p->positionOffset.y = v * Particle_SizeScale();
}

void Particle_SetPosOffsetZScaled(Particle* p, f32 v) {
    p->positionOffset.z = v * Particle_SizeScale();
}

void Particle_PositionOffset_AddVecScaled(Particle* p, Vec3f v) {
    OpsPositionAdd(&p->positionOffset, Scaled(v, Particle_SizeScale()));
}

// Adds v without the size scale, for vectors already in final units.
void Particle_PositionOffset_AddVecFromVec3f_08DD8(Particle* p, Vec3f v) {
    OpsPositionAdd(&p->positionOffset, v);
}

void Particle_PositionOffset_AddVecScaled_08E18(Particle* p, f32 x, f32 y, f32 z) {
    OpsPositionAdd(&p->positionOffset, Scaled(Vec3f{x, y, z}, Particle_SizeScale()));
}

void Particle_AddPosOffsetXScaled(Particle* p, f32 v) {
    p->positionOffset.x += v * Particle_SizeScale();
}

void Particle_AddPosOffsetYScaled(Particle* p, f32 v) {
    p->positionOffset.y += v * Particle_SizeScale();
}

void Particle_AddPosOffsetZScaled(Particle* p, f32 v) {
    p->positionOffset.z += v * Particle_SizeScale();
}

void Particle_AddPositionOffsetAlongRotationY(Particle* p, f32 d) {
    OpsPositionAlongYaw(p, d, 0);
}

// Does the same as Particle_AddPositionOffsetAlongRotationY: it moves positionOffset once and
// leaves the motion fields untouched.
void Particle_AddVelocityFromDirVector(Particle* p, f32 d) {
    OpsPositionAlongYaw(p, d, 0);
}

// 0x8000 is half a turn, so a positive d moves the particle backwards along its yaw. The next two
// use 0x4000, a quarter turn, to move it sideways.
void Particle_AddPositionOffsetAlongRotationYPlus180(Particle* p, f32 d) {
    OpsPositionAlongYaw(p, d, 0x8000);
}

void Particle_AddPositionOffsetAlongRotationYPlus90(Particle* p, f32 d) {
    OpsPositionAlongYaw(p, d, 0x4000);
}

void Particle_AddPositionOffsetAlongRotationYMinus90(Particle* p, f32 d) {
    OpsPositionAlongYaw(p, d, -0x4000);
}

void Particle_SetPositionFromRotationTemplate1(Particle* p, f32 d) {
    p->positionOffset = Scaled(ParticleOps::Template1(p->rotation, d), Particle_SizeScale());
}

// The two templates combine the angles in different orders and agree only for some rotations. With
// no rotation both give (0, 0, d), but with a quarter turn in both x and y, Template1 gives (0,
// -d, 0) and Template2 gives (d, 0, 0).
void Particle_SetPositionFromRotationTemplate2(Particle* p, f32 d) {
    p->positionOffset = Scaled(ParticleOps::Template2(p->rotation, d), Particle_SizeScale());
}

void Particle_AddPositionFromRotationTemplate1(Particle* p, f32 d) {
    OpsPositionAdd(&p->positionOffset, Scaled(ParticleOps::Template1(p->rotation, d), Particle_SizeScale()));
}

void Particle_AddPositionFromRotationTemplate2(Particle* p, f32 d) {
    OpsPositionAdd(&p->positionOffset, Scaled(ParticleOps::Template2(p->rotation, d), Particle_SizeScale()));
}

// The vector is turned first and scaled after, and the result is added to the offset already
// there.
void Particle_AddPositionRotatedByRotationY(Particle* p, Vec3f v) {
    Vec3f rotated;
    ParticleMath_RotateVec3fY(&rotated, v, p->rotation);
    OpsPositionAdd(&p->positionOffset, Scaled(rotated, Particle_SizeScale()));
}

// The size scale is not applied, here or in the other compute functions, so the caller must apply
// it before mixing the result with scaled offsets.
void Particle_ComputeVectorFromRotationY(Particle* p, f32 d, Vec3f* out) {
    *out = Vec3f{ParticleOps::Sin(p->rotation.y) * d, 0.0f, ParticleOps::Cos(p->rotation.y) * d};
}

void Particle_ComputeVectorFromRotationXYZAlt(Particle* p, f32 d, Vec3f* out) {
    *out = ParticleOps::Template1(p->rotation, d);
}

void Particle_ComputeVectorFromRotationYZVariant(Particle* p, f32 d, Vec3f* out) {
    *out = ParticleOps::Template2(p->rotation, d);
}

// Equals Template1 with a z angle of 0, so the particle's own z angle has no effect.
void Particle_ComputeVectorFromRotationXY(Particle* p, f32 d, Vec3f* out) {
    const ParticleOps::Trig t(p->rotation);
    *out = Vec3f{d * t.cX * t.sY, -d * t.sX, d * t.cX * t.cY};
}

// Equals Template2 with a y angle of 0, so the particle's yaw has no effect.
void Particle_ComputeVectorFromRotationXZ(Particle* p, f32 d, Vec3f* out) {
    const ParticleOps::Trig t(p->rotation);
    *out = Vec3f{d * t.sX * t.sZ, -d * t.sX * t.cZ, d * t.cX};
}

void Particle_SetPosOffsetXRandomScaled(Particle* p, s32 n) {
    p->positionOffset.x = OpsPositionSigned(n) * Particle_SizeScale();
}

void Particle_SetPosOffsetYRandomScaled(Particle* p, s32 n) {
    p->positionOffset.y = OpsPositionSigned(n) * Particle_SizeScale();
}

void Particle_SetPosOffsetZRandomScaled(Particle* p, s32 n) {
    p->positionOffset.z = OpsPositionSigned(n) * Particle_SizeScale();
}

// The base is added after scaling and so stays in final units. With a size scale of 2, a draw of 3
// and a base of 10 give 16, not 26.
void Particle_SetPosOffsetXRandomScaledPlus(Particle* p, s32 n, s32 base) {
    p->positionOffset.x = OpsPositionSigned(n) * Particle_SizeScale() + static_cast<f32>(base);
}

void Particle_SetPosOffsetYRandomScaledPlus(Particle* p, s32 n, s32 base) {
    p->positionOffset.y = OpsPositionSigned(n) * Particle_SizeScale() + static_cast<f32>(base);
}

void Particle_SetPosOffsetZRandomScaledPlus(Particle* p, s32 n, s32 base) {
    p->positionOffset.z = OpsPositionSigned(n) * Particle_SizeScale() + static_cast<f32>(base);
}

// The gap goes into the draw before scaling, so it grows with the size scale, unlike the base of
// the Plus functions.
void Particle_SetRandomPositionOffsetXWithGap(Particle* p, s32 n, s32 gap) {
    p->positionOffset.x = static_cast<f32>(ParticleMath_RandomSignedOffsetBySign(n, gap)) * Particle_SizeScale();
}

void Particle_SetRandomPositionOffsetYWithGap(Particle* p, s32 n, s32 gap) {
    p->positionOffset.y = static_cast<f32>(ParticleMath_RandomSignedOffsetBySign(n, gap)) * Particle_SizeScale();
}

void Particle_SetRandomPositionOffsetZWithGap(Particle* p, s32 n, s32 gap) {
    p->positionOffset.z = static_cast<f32>(ParticleMath_RandomSignedOffsetBySign(n, gap)) * Particle_SizeScale();
}

// Sets positionOffset, not a motion field, so the particle is placed once and does not keep moving
// from this.
void Particle_SetRandomVelocityXYZ(Particle* p, s32 nx, s32 ny, s32 nz) {
    // Named draws: the order x, y, z is part of the effect.
    const f32 x = OpsPositionSigned(nx);
    const f32 y = OpsPositionSigned(ny);
    const f32 z = OpsPositionSigned(nz);
    p->positionOffset = Scaled(Vec3f{x, y, z}, Particle_SizeScale());
}

// Uses RandomRange where its neighbours use the signed draw. The limits are cast to unsigned, so
// they must not be negative: -1 would become 4294967295.
void Particle_SetRandomPositionOffsetXYZ(Particle* p, s32 nx, s32 ny, s32 nz) {
    const f32 x = static_cast<f32>(ParticleMath_RandomRange(static_cast<u32>(nx)));
    const f32 y = static_cast<f32>(ParticleMath_RandomRange(static_cast<u32>(ny)));
    const f32 z = static_cast<f32>(ParticleMath_RandomRange(static_cast<u32>(nz)));
    p->positionOffset = Scaled(Vec3f{x, y, z}, Particle_SizeScale());
}

void Particle_AddRandomPositionOffsetXYZ(Particle* p, s32 nx, s32 ny, s32 nz) {
    const f32 x = OpsPositionSigned(nx);
    const f32 y = OpsPositionSigned(ny);
    const f32 z = OpsPositionSigned(nz);
    OpsPositionAdd(&p->positionOffset, Scaled(Vec3f{x, y, z}, Particle_SizeScale()));
}

// Makes two draws, not three. The z part is 0 before the turn, so the points spread over an
// upright plane that the rotation then turns.
void Particle_SetRandomRotatedVelocityXY(Particle* p, s32 nx, s32 ny) {
    const f32 x = OpsPositionSigned(nx);
    const f32 y = OpsPositionSigned(ny);
    Vec3f rotated;
    ParticleMath_RotateVec3fY(&rotated, Vec3f{x, y, 0.0f}, p->rotation);
    p->positionOffset = Scaled(rotated, Particle_SizeScale());
}

// Stored without the size scale, so the caller passes final units.
void Particle_SetOrigin(Particle* p, f32 x, f32 y, f32 z) {
    p->origin = Vec3f{x, y, z};
}

// The target is compared with the stored offset directly, so it must already include the size
// scale. Each axis eases on its own and may settle earlier than the others. Nothing is returned,
// so a caller that needs to know about arrival must compare the offset itself, allowing for the
// 0.01 that may remain.
void Particle_ApproachPosition(Particle* p, Vec3f target) {
    OpsPositionApproachAxis(&p->positionOffset.x, target.x);
    OpsPositionApproachAxis(&p->positionOffset.y, target.y);
    OpsPositionApproachAxis(&p->positionOffset.z, target.z);
}

} // extern "C"
