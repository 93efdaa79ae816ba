/*
 * Sets, turns and eases the three 16-bit angles of a particle's rotation. Plain additions and
 * subtractions go through OpsRotationAdd and wrap round the circle, while the limited decreases go
 * through OpsRotationDecreaseTo and stop at a floor. rotationStep plays two parts: the apply
 * functions add it as a signed change, and the approach functions pass it as the step toward
 * rotationTarget. Callers therefore fill rotationStep, and rotationTarget for an approach, before
 * the calls that advance the angle.
 */
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_math.h"
#include "game/battle/anim/particle_ops_internal.h"
#include "game/battle/participants.h"

namespace {

// The sum is taken unsigned and cut to 16 bits, so it wraps and a signed overflow cannot arise.
// 0x7000 plus 0x2000 gives 0x9000, stored as -28672; a negative d works too, since its upper bits
// fall away in the cut.
s16 OpsRotationAdd(s16 a, s32 d) {
    return static_cast<s16>(static_cast<u16>(a) + static_cast<u32>(d));
}

// Down toward floor by step; 1 only on the call that reaches it.
s32 OpsRotationDecreaseTo(s16* angle, s32 floor, s32 step) {
    const s32 r = *angle;
    // An angle already at or below the floor stays put and reports 0, so arrival is signalled once
    // per descent. With floor 0 and step 60, 100 becomes 40 (returns 0), then 0 (returns 1), and a
    // further call returns 0.
    if (floor >= r) {
        return 0;
    }
    // Kept in 32 bits so that a step below the s16 range is still seen as under the floor and
    // clamped, not wrapped to a positive angle.
    const s32 lowered = r - step;
    *angle = static_cast<s16>(lowered > floor ? lowered : floor);
    return floor >= lowered ? 1 : 0;
}

} // namespace

extern "C" {

void Particle_SetRotation(Particle* p, s16 x, s16 y, s16 z) {
    p->rotation = Vec3s{x, y, z};
}

void Particle_SetRotationX(Particle* p, s16 a) {
    p->rotation.x = a;
}

void Particle_SetRotationY(Particle* p, s16 a) {
    p->rotation.y = a;
}

void Particle_SetRotationZ(Particle* p, s16 a) {
    p->rotation.z = a;
}

void Particle_Rotation_SetVecFromVec3s_0A37C(Particle* p, Vec3s v) {
    p->rotation = v;
}

// 0x8000 is half of the 65536 units in a circle. As s16 it is -32768, but after the wrap that
// lands on the same angle, and a second call restores the first one.
void Particle_AddHalfTurnToRotation(Particle* p) {
    Particle_AddRotationXYZ(p, static_cast<s16>(0x8000), static_cast<s16>(0x8000), static_cast<s16>(0x8000));
}

void Particle_FlipRotationX(Particle* p) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, 0x8000);
}

void Particle_FlipRotationY(Particle* p) {
    p->rotation.y = OpsRotationAdd(p->rotation.y, 0x8000);
}

void Particle_FlipRotationZ(Particle* p) {
    p->rotation.z = OpsRotationAdd(p->rotation.z, 0x8000);
}

void Particle_SetRotationStep(Particle* p, s16 x, s16 y, s16 z) {
    p->rotationStep = Vec3s{x, y, z};
}

void Particle_SetRotationStepVec(Particle* p, Vec3s v) {
    p->rotationStep = v;
}

void Particle_SetRotationStepXY(Particle* p, s16 x, s16 y) {
    p->rotationStep.x = x;
    p->rotationStep.y = y;
}

void Particle_SetRotationStepX(Particle* p, s16 a) {
    p->rotationStep.x = a;
}

void Particle_SetRotationStepY(Particle* p, s16 a) {
    p->rotationStep.y = a;
}

void Particle_SetRotationStepZ(Particle* p, s16 a) {
    p->rotationStep.z = a;
}

void Particle_SetRotationTargetX(Particle* p, s16 a) {
    p->rotationTarget.x = a;
}

void Particle_SetRotationTargetY(Particle* p, s16 a) {
    p->rotationTarget.y = a;
}

void Particle_SetRotationTargetXY(Particle* p, s16 x, s16 y) {
    p->rotationTarget.x = x;
    p->rotationTarget.y = y;
}

// Makes the current angles the base for the target, so that Particle_AddRotationTargetXY can then
// place it relative to where the particle faces now.
void Particle_SetRotationTargetToRotation(Particle* p) {
    p->rotationTarget = p->rotation;
}

void Particle_ApplyRotationStep(Particle* p) {
    Particle_Rotation_AddVecFromVec3s_0A4F0(p, p->rotationStep);
}

void Particle_ApplyRotationStepX(Particle* p) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, p->rotationStep.x);
}

void Particle_ApplyRotationStepY(Particle* p) {
    p->rotation.y = OpsRotationAdd(p->rotation.y, p->rotationStep.y);
}

void Particle_Rotation_AddXFromRotationStep_0A4B4(Particle* p) {
    p->rotation.z = OpsRotationAdd(p->rotation.z, p->rotationStep.z);
}

void Particle_Rotation_AddVecFromVec3s_0A4F0(Particle* p, Vec3s v) {
    Particle_AddRotationXYZ(p, v.x, v.y, v.z);
}

void Particle_AddRotationXYZ(Particle* p, s16 x, s16 y, s16 z) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, x);
    p->rotation.y = OpsRotationAdd(p->rotation.y, y);
    p->rotation.z = OpsRotationAdd(p->rotation.z, z);
}

void Particle_AddRotationX(Particle* p, s16 a) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, a);
}

void Particle_AddRotationY(Particle* p, s16 a) {
    p->rotation.y = OpsRotationAdd(p->rotation.y, a);
}

void Particle_AddRotationZ(Particle* p, s16 a) {
    p->rotation.z = OpsRotationAdd(p->rotation.z, a);
}

void Particle_AddRotationTargetXY(Particle* p, s16 dx, s16 dy) {
    p->rotationTarget.x = OpsRotationAdd(p->rotationTarget.x, dx);
    p->rotationTarget.y = OpsRotationAdd(p->rotationTarget.y, dy);
}

// Negating -32768 gives -32768 again after the cast; adding it still matches the subtraction,
// because both are half a turn.
void Particle_Rotation_SubVecFromVec3s_0A600(Particle* p, Vec3s v) {
    Particle_AddRotationXYZ(p, static_cast<s16>(-v.x), static_cast<s16>(-v.y), static_cast<s16>(-v.z));
}

// a is promoted to int before the minus, so even -32768 negates without overflow.
void Particle_SubRotationX(Particle* p, s16 a) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, -a);
}

void Particle_SubRotationY(Particle* p, s16 a) {
    p->rotation.y = OpsRotationAdd(p->rotation.y, -a);
}

void Particle_Rotation_SubX_0A63C(Particle* p, s16 a) {
    p->rotation.z = OpsRotationAdd(p->rotation.z, -a);
}

// The angle is changed in place, and any result of the helper is dropped. A caller that must know
// about arrival has to compare rotation with rotationTarget itself.
void Particle_ApproachRotationX(Particle* p) {
    ParticleMath_ApproachAngle(&p->rotation.x, p->rotationTarget.x, p->rotationStep.x);
}

void Particle_ApproachRotationY(Particle* p) {
    ParticleMath_ApproachAngle(&p->rotation.y, p->rotationTarget.y, p->rotationStep.y);
}

void Particle_ApproachRotationZ(Particle* p) {
    ParticleMath_ApproachAngle(&p->rotation.z, p->rotationTarget.z, p->rotationStep.z);
}

void Particle_ApproachRotationTargetXY(Particle* p) {
    Particle_ApproachRotationX(p);
    Particle_ApproachRotationY(p);
}

void Particle_ApproachRotationTargetXYZ(Particle* p) {
    Particle_ApproachRotationX(p);
    Particle_ApproachRotationY(p);
    Particle_ApproachRotationZ(p);
}

// Takes target and step from the caller, leaving rotationTarget and rotationStep free for other
// use.
void Particle_ApproachRotationXTo(Particle* p, s16 target, s16 step) {
    ParticleMath_ApproachAngle(&p->rotation.x, target, step);
}

void Particle_ApproachRotationYAngle(Particle* p, s16 target, s16 step) {
    ParticleMath_ApproachAngle(&p->rotation.y, target, step);
}

// The floor is compared as a signed number, not as a direction on the circle: from -100, a floor
// of 0 counts as already passed.
s32 Particle_DecreaseRotationXTo(Particle* p, s32 floor, s32 step) {
    return OpsRotationDecreaseTo(&p->rotation.x, floor, step);
}

s32 Particle_DecreaseRotationYTo(Particle* p, s32 floor, s32 step) {
    return OpsRotationDecreaseTo(&p->rotation.y, floor, step);
}

s32 Particle_Rotation_DecrementXTo_0A7DC(Particle* p, s32 floor, s32 step) {
    return OpsRotationDecreaseTo(&p->rotation.z, floor, step);
}

// Each axis gets its own draw, x before y; the separate statements fix the order in which random
// numbers are used up.
void Particle_AddRotationRandomSignedXY(Particle* p, s32 nx, s32 ny) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, ParticleMath_RandomSigned(nx));
    p->rotation.y = OpsRotationAdd(p->rotation.y, ParticleMath_RandomSigned(ny));
}

// The half turn is added to x together with its random part, so x scatters about the opposite
// direction while y scatters about its present one.
void Particle_AddRotationRandomSignedXYWithXHalfTurn(Particle* p, s32 nx, s32 ny) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, 0x8000 + ParticleMath_RandomSigned(nx));
    p->rotation.y = OpsRotationAdd(p->rotation.y, ParticleMath_RandomSigned(ny));
}

void Particle_AddRotationRandomSignedY(Particle* p, s32 n) {
    p->rotation.y = OpsRotationAdd(p->rotation.y, ParticleMath_RandomSigned(n));
}

void Particle_AddRotationRandomSignedYWithHalfTurn(Particle* p, s32 n) {
    p->rotation.y = OpsRotationAdd(p->rotation.y, 0x8000 + ParticleMath_RandomSigned(n));
}

// x is scattered over a range of 0x10000, while y turns by exactly 0x4000, a quarter of the
// circle.
void Particle_AddRotationRandomXQuarterTurnY(Particle* p) {
    p->rotation.x = OpsRotationAdd(p->rotation.x, ParticleMath_RandomSigned(0x10000));
    p->rotation.y = OpsRotationAdd(p->rotation.y, 0x4000);
}

s16 BattleAnim_GetParticleAngleYToTertiaryOwner(Particle* p) {
    // Without a second participant the aim point is the floor's centre.
    Vec3f aim = {0.0f, 0.0f, 0.0f};
    if (gBattleAnimQueue.battleAnimTertiaryOwner != nullptr) {
        BattleScene_GetParticipantAimPoint(gBattleAnimQueue.battleAnimTertiaryOwner, &aim);
    }
    // The bearing from origin to the aim point is added to the particle's own yaw, so a yaw of 0
    // returns the bare bearing. The particle is not changed; the caller decides where the angle
    // goes.
    return OpsRotationAdd(p->rotation.y, ParticleMath_AngleYBetweenPoints(&p->origin, &aim));
}

} // extern "C"
