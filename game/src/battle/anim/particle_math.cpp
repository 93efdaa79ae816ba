/*
 * Steps, bounces, turns and randomises the values that particle code hands in by pointer, keeping
 * no state of its own. The typed approach functions mostly forward to three templates, OneWayUp,
 * OneWayDown and TwoWay, whose return value tells the caller whether the target was reached.
 * Vector helpers build on one another: a random direction is a fixed vector sent through the yaw
 * and pitch rotations, and a direction matrix goes on to ParticleGfx_PushMatrix. Outside input
 * comes from two places, the guRandom sequence and the effects' camera, which may still be null.
 */
#include "game/battle/anim/particle_math.h"

#include "game/battle/anim/anim_owner_bones.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/math/math_helpers.h"
#include "gu/gu.h"

#include <cmath>
#include <cstdlib>

namespace {

// The cast maps a negative angle to the same direction modulo a full turn: -0x4000 is passed as
// 0xC000.
f32 SinOf(s16 a) {
    return GameMath::Sin(static_cast<u16>(a));
}

f32 CosOf(s16 a) {
    return GameMath::Cos(static_cast<u16>(a));
}

// The effects' draws: guRandom's value divided by 10, unsigned.
u32 DrawTenth() {
    // Dividing before any modulo makes a range depend on the higher digits: a draw of 1234 becomes
    // 123, which a range of 10 turns into 3.
    return static_cast<u32>(guRandom()) / 10u;
}

// Returns 1 just once, on the arriving call: from 10 toward 12 by 5 the sum 15 is clamped to 12
// and gives 1, and the next call gives 0. A caller that misses the 1 can't get it back by calling
// again.
template <typename T, typename Wide> s32 OneWayUp(T* v, T target, Wide step) {
    // Written as a negated less-than so that a NaN also leaves here with the value untouched.
    if (!(*v < target)) {
        return 0;
    }
    // The sum is narrowed to T before the compare, so target plus step has to fit T for the clamp
    // to catch an overshoot.
    const T moved = static_cast<T>(*v + step);
    if (moved >= target) {
        *v = target;
        return 1;
    }
    *v = moved;
    return 0;
}

// Mirror of OneWayUp: from 10 toward 8 by 5 the result 5 is clamped to 8 and returns 1.
template <typename T, typename Wide> s32 OneWayDown(T* v, T target, Wide step) {
    if (!(*v > target)) {
        return 0;
    }
    const T moved = static_cast<T>(*v - step);
    if (moved <= target) {
        *v = target;
        return 1;
    }
    *v = moved;
    return 0;
}

// Moves by |step| toward the target; the moved value is taken at the type's width (Moved) before it is compared.
template <typename T, typename Moved> s32 TwoWay(T* v, T target, Moved magnitude) {
    // A magnitude of 0 leaves the value where it is and returns 0 on every call until the target
    // itself changes.
    if (target > *v) {
        const Moved moved = static_cast<Moved>(*v + magnitude);
        if (moved >= target) {
            *v = target;
            return 1;
        }
        *v = static_cast<T>(moved);
        return 0;
    }
    if (target < *v) {
        const Moved moved = static_cast<Moved>(*v - magnitude);
        if (moved <= target) {
            *v = target;
            return 1;
        }
        *v = static_cast<T>(moved);
        return 0;
    }
    // Reached when the value equals the target, and also when an f32 operand is NaN, since both
    // comparisons above are then false.
    return 1;
}

// Tests just the limit the velocity points to, so a value outside the other limit can travel back
// in without being flipped. With v 9, max 10 and velocity 3, the sum 12 is set to 10 and the
// velocity becomes -3; the next call gives 7. A zero velocity counts as upward.
template <typename T> void Bounce(T* v, T min, T max, T* velocity) {
    *v = static_cast<T>(*v + *velocity);
    if (*velocity >= 0 && *v >= max) {
        *v = max;
        *velocity = static_cast<T>(-*velocity);
    } else if (*velocity < 0 && *v <= min) {
        *v = min;
        *velocity = static_cast<T>(-*velocity);
    }
}

} // namespace

extern "C" {

// ---- Bit sets ----

void ParticleMath_BitwiseOr(s32* p, s32 bits) {
    *p |= bits;
}

void ParticleMath_BitwiseAndNot(s32* p, s32 bits) {
    *p &= ~bits;
}

void ParticleMath_BitwiseXor(s32* p, s32 bits) {
    *p ^= bits;
}

// One shared bit is enough, so this doesn't test for the whole mask: 0b001 against 0b011 gives 1.
// An empty mask gives 0.
s32 ParticleMath_HasBits(s32* p, s32 bits) {
    return (*p & bits) != 0 ? 1 : 0;
}

// Exact opposite of ParticleMath_HasBits: every bit of the mask has to be clear, and an empty mask
// gives 1.
s32 ParticleMath_LacksBits(s32* p, s32 bits) {
    return (*p & bits) == 0 ? 1 : 0;
}

// ---- One-way approaches ----

s32 ParticleMath_ApproachFloatUp(f32* v, f32 target, f32 step) {
    return OneWayUp(v, target, step);
}

s32 ParticleMath_ApproachFloatDown(f32* v, f32 target, f32 step) {
    return OneWayDown(v, target, step);
}

s32 ParticleMath_ApproachS32Up(s32* v, s32 target, s32 step) {
    return OneWayUp(v, target, step);
}

s32 ParticleMath_ApproachS32Down(s32* v, s32 target, s32 step) {
    return OneWayDown(v, target, step);
}

s32 ParticleMath_ApproachS16Up(s16* v, s16 target, s16 step) {
    return OneWayUp(v, target, step);
}

s32 ParticleMath_ApproachS16Down(s16* v, s16 target, s16 step) {
    return OneWayDown(v, target, step);
}

s32 ParticleMath_ApproachU16Up(u16* v, u16 target, u16 step) {
    return OneWayUp(v, target, step);
}

// Works in s32 instead of using OneWayDown, because a u16 can't go below 0: from 3 by 5 toward 0
// the result is -2 and clamps to 0, where narrowing first would give 65534 and miss the target.
s32 ParticleMath_ApproachU16Down(u16* v, s32 target, s32 step) {
    if (static_cast<s32>(*v) <= target) {
        return 0;
    }
    const s32 moved = static_cast<s32>(*v) - step;
    if (moved <= target) {
        *v = static_cast<u16>(target);
        return 1;
    }
    *v = static_cast<u16>(moved);
    return 0;
}

s32 ParticleMath_ApproachFloatUpByPointer(f32* v, f32 target, f32* step) {
    return OneWayUp(v, target, *step);
}

s32 ParticleMath_ApproachFloatDownByPointer(f32* v, f32 target, f32* step) {
    return OneWayDown(v, target, *step);
}

s32 ParticleMath_ApproachS32UpByPointer(s32* v, s32 target, s32* step) {
    return OneWayUp(v, target, *step);
}

s32 ParticleMath_ApproachS32DownByPointer(s32* v, s32 target, s32* step) {
    return OneWayDown(v, target, *step);
}

s32 ParticleMath_ApproachS16UpByPointer(s16* v, s16 target, s16* step) {
    return OneWayUp(v, target, *step);
}

s32 ParticleMath_ApproachS16DownByPointer(s16* v, s16 target, s16* step) {
    return OneWayDown(v, target, *step);
}

// ---- Two-way approaches ----

s32 ParticleMath_ApproachFloat(f32* v, f32 target, f32 step) {
    // The sign of step is dropped; the side the target lies on decides the direction.
    return TwoWay<f32, f32>(v, target, std::fabs(step));
}

s32 ParticleMath_ApproachS32(s32* v, s32 target, s32 step) {
    return TwoWay<s32, s32>(v, target, std::abs(step));
}

s32 ParticleMath_StepS16Toward(s16* v, s16 target, s16 step) {
    return TwoWay<s16, s16>(v, target, static_cast<s16>(std::abs(step)));
}

s32 ParticleMath_StepS8Toward(s8* v, s8 target, s8 step) {
    return TwoWay<s8, s8>(v, target, static_cast<s8>(std::abs(step)));
}

s32 ParticleMath_ApproachU8(u8* v, u8 target, u8 step) {
    // Moving in s32 lets the clamp see an overshoot past the u8 range: 250 + 10 is 260, which
    // stops at a target of 255 instead of wrapping to 4.
    return TwoWay<u8, s32>(v, target, step);
}

f32 ParticleMath_ScaleApproachStep(f32 diff) {
    // Added to the value on each call, this leaves 60% of the gap: 10, 6, 3.6. The gap shrinks
    // without a clamp, so a caller needs its own cut-off to stop.
    return diff * 0.4f;
}

// Both angles are widened to 0 to 0xFFFF, and moved is left unwrapped so that crossing 0 can be
// told from falling short. step keeps its sign, unlike in the TwoWay functions, so a negative one
// moves away from the target.
s32 ParticleMath_ApproachAngle(s16* angle, s16 target, s16 step) {
    const s32 a = static_cast<u16>(*angle);
    const s32 t = static_cast<u16>(target);
    const s32 d = t - a;
    if (d == 0) {
        *angle = target;
        return 1;
    }
    // Within half a turn the angle moves straight; further off the target lies across the wrap.
    const bool up = (d > 0 && d <= 0x7FFF) || d < -0x8000;
    const s32 moved = up ? a + step : a - step;
    bool arrived;
    if (d >= -0x8000 && d < 0) {
        arrived = moved <= t;
    } else if (d > 0 && d <= 0x7FFF) {
        arrived = moved >= t;
    } else if (d < -0x8000) {
        // Upward across the wrap the target really lies at t + 0x10000. From 0xFF00 to 0x0100 by
        // 0x300, moved is 0x10200 and t - moved is -0x10100, so it has arrived; by 0x100 it
        // reaches 0x10000 and is stored as 0.
        arrived = t - moved < -0xFFFF;
    } else {
        // Downward across the wrap the target lies at t - 0x10000. From 0x0100 to 0xFF00 by 0x200,
        // moved is -0x100 and the difference is exactly 0x10000, which counts as arrived.
        arrived = t - moved >= 0x10000;
    }
    *angle = arrived ? target : static_cast<s16>(static_cast<u16>(moved));
    return arrived ? 1 : 0;
}

s16 ParticleMath_ApproachAngleCoarse(s16 current, s16 target) {
    // Snaps when the high bytes match, which isn't the same as being close: 0x12FF and 0x1300
    // differ by 1 yet don't snap. That case turns by 128 to 0x137F and snaps on the next call.
    if (static_cast<u16>(current ^ target) < 0x100) {
        return target;
    }
    const s16 d = static_cast<s16>(target - current);
    // The turn shrinks as the target nears. The last one, 128, is less than the 256 angles that
    // share a high byte, so the turn can't jump over the snap. A target behind gives a negative d
    // and also takes 128.
    const s32 turn = d <= 1023 ? 128 : d <= 2047 ? 512 : d <= 16383 ? 1024 : 1792;
    return static_cast<s16>(current + turn);
}

// ---- Bounces ----

void ParticleMath_BounceFloat(f32* v, f32 min, f32 max, f32* velocity) {
    Bounce(v, min, max, velocity);
}

void ParticleMath_BounceS16(s16* v, s16 min, s16 max, s16* velocity) {
    Bounce(v, min, max, velocity);
}

// ---- Vectors and rotations ----

void ParticleMath_CopyVec3f(Vec3f* dst, Vec3f* src) {
    *dst = *src;
}

void ParticleMath_CopyVec3s(Vec3s* dst, Vec3s* src) {
    *dst = *src;
}

void ParticleMath_AddVec3f(Vec3f* dst, Vec3f* src) {
    dst->x += src->x;
    dst->y += src->y;
    dst->z += src->z;
}

// Sums wrap at 16 bits, as binary angles need: 0x7000 + 0x2000 is stored as -0x7000.
void ParticleMath_AddVec3s(Vec3s* dst, Vec3s* src) {
    dst->x = static_cast<s16>(dst->x + src->x);
    dst->y = static_cast<s16>(dst->y + src->y);
    dst->z = static_cast<s16>(dst->z + src->z);
}

void ParticleMath_ScaleVec3f(Vec3f* v, f32 f) {
    v->x *= f;
    v->y *= f;
    v->z *= f;
}

// Compares squares to avoid a root, and the rim counts as inside: {0, 0} to {3, 4} with r 5 is 25
// <= 25.
s32 ParticleMath_IsWithinRadius2D(f32 x1, f32 y1, f32 x2, f32 y2, f32 r) {
    const f32 dx = x2 - x1, dy = y2 - y1;
    return dx * dx + dy * dy <= r * r ? 1 : 0;
}

f32 ParticleMath_Distance3D(Vec3f* a, Vec3f* b) {
    return GameMath::Length(b->x - a->x, b->y - a->y, b->z - a->z);
}

// unit is a divisor and must not be 0. A distance of 7 with unit 2 gives 3.
s32 ParticleMath_DistanceScaled(Vec3f* a, Vec3f* b, f32 unit) {
    return GameMath::TruncS32(ParticleMath_Distance3D(a, b) / unit);
}

Vec3f* ParticleMath_NormalizedDirection(Vec3f* out, Vec3f* from, Vec3f* to) {
    *out = {to->x - from->x, to->y - from->y, to->z - from->z};
    Vec3f_Normalize(out);
    return out;
}

// For points 10 apart and a length of 3, out is the difference times 0.3 and the result is 3:
// three steps cover 9 and stop short of the target. length is also a divisor and must not be 0.
s32 ParticleMath_ScaleDirectionToLength(Vec3f* out, Vec3f* from, Vec3f* to, f32 length) {
    *out = {to->x - from->x, to->y - from->y, to->z - from->z};
    const f32 distance = GameMath::Length(out->x, out->y, out->z);
    // Two equal points have no direction: no step rather than a vector of NaNs.
    if (distance == 0.0f) {
        // out already holds the zero difference, so a caller that adds it anyway stays in place.
        return 0;
    }
    ParticleMath_ScaleVec3f(out, length / distance);
    return GameMath::TruncS32(distance / length);
}

// Pairs with ParticleMath_Rotate2DY, and both need the original x and y: storing this result over
// x before the second call would spoil it. {1, 0} turned by 0x4000 becomes {0, 1}.
f32 ParticleMath_Rotate2DX(f32 x, f32 y, s16 a) {
    return x * CosOf(a) - y * SinOf(a);
}

f32 ParticleMath_Rotate2DY(f32 x, f32 y, s16 a) {
    return x * SinOf(a) + y * CosOf(a);
}

// v is a copy, so out may point at the vector it came from. angles.x and angles.z are ignored.
Vec3f* ParticleMath_RotateVec3fY(Vec3f* out, Vec3f v, Vec3s angles) {
    const f32 sy = SinOf(angles.y), cy = CosOf(angles.y);
    *out = {v.x * cy + v.z * sy, v.y, v.z * cy - v.x * sy};
    return out;
}

// Yaw comes first, then pitch about the fixed X axis, so {0, 0, L} becomes {L sin y, -L cos y sin
// x, L cos y cos x}. Swapping the two turns gives another direction.
Vec3f* ParticleMath_RotateVec3fXY(Vec3f* out, Vec3f v, Vec3s angles) {
    Vec3f turned;
    ParticleMath_RotateVec3fY(&turned, v, angles);
    const f32 sx = SinOf(angles.x), cx = CosOf(angles.x);
    *out = {turned.x, turned.y * cx - turned.z * sx, turned.y * sx + turned.z * cx};
    return out;
}

Vec3f* ParticleMath_MakeXZVectorFromAngle(Vec3f* out, f32 length, s16 a) {
    *out = {SinOf(a) * length, 0.0f, CosOf(a) * length};
    return out;
}

// Takes two draws, pitch before yaw; separate statements fix that order. Rotation keeps the
// length, so out is as long as the length passed in.
Vec3f* ParticleMath_RandomDirection(Vec3f* out, f32 length) {
    const auto a1 = static_cast<s16>(static_cast<u16>(DrawTenth()));
    const auto a2 = static_cast<s16>(static_cast<u16>(DrawTenth()));
    return ParticleMath_RotateVec3fXY(out, Vec3f{0.0f, 0.0f, length}, Vec3s{a1, a2, 0});
}

// Row 1, the model's Y axis, follows dir, and a turns the model about it through the horizontal
// heading h. dir must not be parallel to h, or their cross product is zero and there is no side
// axis. dir itself isn't changed.
void ParticleGfx_BuildDirectionMatrix(MtxF* out, Vec3f* dir, Vec3f* p, s16 a, f32 k) {
    Vec3f h = {SinOf(a), 0.0f, CosOf(a)};
    Vec3f u = *dir;
    Vec3f_Normalize(&u);
    Vec3f x;
    Vec3f_CrossProduct(&x, &u, &h);
    Vec3f_Normalize(&x);
    Vec3f z;
    // h needn't be perpendicular to u, so the third axis is rebuilt from x and u to make all three
    // perpendicular.
    Vec3f_CrossProduct(&z, &x, &u);
    Vec3f_Normalize(&z);
    const Vec3f rows[3] = {x, u, z};
    for (int r = 0; r < 3; r++) {
        out->mf[r][0] = rows[r].x * k;
        out->mf[r][1] = rows[r].y * k;
        out->mf[r][2] = rows[r].z * k;
        out->mf[r][3] = 0.0f;
    }
    out->mf[3][0] = p->x;
    out->mf[3][1] = p->y;
    out->mf[3][2] = p->z;
    out->mf[3][3] = 1.0f;
}

void ParticleGfx_PushDirectionMatrix(Vec3f* p, Vec3f* dir, f32 k) {
    MtxF m;
    ParticleGfx_BuildDirectionMatrix(&m, dir, p, 0, k);
    ParticleGfx_PushMatrix(&m);
}

// ---- Angles from vectors ----

s16 ParticleMath_Atan2YZ(Vec3f v) {
    return MathUtil_Atan2s(v.y, v.z);
}

s16 ParticleMath_Atan2ZX(Vec3f v) {
    return MathUtil_Atan2s(v.z, v.x);
}

s16 ParticleMath_Atan2XY(Vec3f v) {
    return MathUtil_Atan2s(v.x, v.y);
}

// The three angles are independent, each measured in its own coordinate plane, rather than
// successive turns that would rebuild v.
void ParticleMath_Vec3ToAngles(Vec3s* out, Vec3f v) {
    *out = {ParticleMath_Atan2YZ(v), ParticleMath_Atan2ZX(v), ParticleMath_Atan2XY(v)};
}

// Measured from a to b; swapping the points turns the result by half a turn.
s16 ParticleMath_AngleXBetweenPoints(Vec3f* a, Vec3f* b) {
    return MathUtil_Atan2s(b->y - a->y, b->z - a->z);
}

s16 ParticleMath_AngleYBetweenPoints(Vec3f* a, Vec3f* b) {
    return MathUtil_Atan2s(b->z - a->z, b->x - a->x);
}

s16 ParticleMath_AngleZBetweenPoints(Vec3f* a, Vec3f* b) {
    return MathUtil_Atan2s(b->x - a->x, b->y - a->y);
}

// The camera of the effects is known from the first render on; before it there is no view to face.
s16 ParticleMath_ComputeViewRotationY(void) {
    const CameraNode* cam = BattleAnim_GetCameraContext();
    if (cam == nullptr) {
        return 0;
    }
    Vec3f d = {cam->view.targetPosition.x - cam->view.eyePosition.x,
               cam->view.targetPosition.y - cam->view.eyePosition.y,
               cam->view.targetPosition.z - cam->view.eyePosition.z};
    Vec3f_Normalize(&d);
    return MathUtil_Atan2s(d.z, d.x);
}

// With the eye at {0, 0, 10}, the target at the origin and a distance of 4, the result is {0, 0,
// 6}. A negative distance lands behind the eye.
Vec3f* ParticleMath_GetPointAlongView(Vec3f* out, f32 distance) {
    const CameraNode* cam = BattleAnim_GetCameraContext();
    if (cam == nullptr) {
        *out = Vec3f{0.0f, 0.0f, 0.0f};
        return out;
    }
    const Vec3f& eye = cam->view.eyePosition;
    Vec3f d = {cam->view.targetPosition.x - eye.x, cam->view.targetPosition.y - eye.y,
               cam->view.targetPosition.z - eye.z};
    Vec3f_Normalize(&d);
    *out = Vec3f{eye.x + d.x * distance, eye.y + d.y * distance, eye.z + d.z * distance};
    return out;
}

// ---- Random numbers ----

u32 ParticleMath_RandomRange(u32 n) {
    // Drawn before n is tested, so a zero range still moves the sequence on and later draws don't
    // shift.
    const u32 r = DrawTenth();
    return n == 0 ? 0 : r % n;
}

// n must not be negative, because the cast would make it a huge range. n 5 and base 10 give 10 to
// 14.
s32 ParticleMath_RandomRangeOffset(s32 n, s32 base) {
    return base + static_cast<s32>(ParticleMath_RandomRange(static_cast<u32>(n)));
}

s32 ParticleMath_RandomSigned(s32 n) {
    const u32 r = DrawTenth();
    // For n 3 the remainder modulo 6 is 0 to 5, and subtracting 3 gives -3 to 2.
    return n == 0 ? 0 : static_cast<s32>(r % (2u * static_cast<u32>(n))) - n;
}

s32 ParticleMath_RandomSignedOffset(s32 n, s32 base) {
    return base + ParticleMath_RandomSigned(n);
}

// A draw of 0 goes to the positive side: n 3 and gap 10 give -13 to -11 or 10 to 12.
s32 ParticleMath_RandomSignedOffsetBySign(s32 n, s32 gap) {
    const s32 v = ParticleMath_RandomSigned(n);
    return v >= 0 ? v + gap : v - gap;
}

void ParticleMath_NoopStub(void) {}

void ParticleGfx_NoopStub1(void) {}

} // extern "C"
