/*
 * Works out the geometry, easing and curve weights behind battle effects and camera moves. The
 * functions keep no state and use their pointers without a null check. The five spline functions
 * form a chain: each segment ends on the weights the next one starts with, so changing one set
 * means changing its neighbours.
 */
#include "game/battle/anim/anim_math.h"

#include <cmath>
#include <cstdlib>

namespace {

f32 AnimSin(s16 angle) {
    // Going through u16 keeps the index from being negative: angle -16 becomes 65520 and reads
    // entry 4095. The low four bits are dropped, so 0 to 15 share entry 0.
    return gSineTable[static_cast<u16>(angle) >> 4];
}

f32 AnimCos(s16 angle) {
    return gCosineTable[static_cast<u16>(angle) >> 4];
}

constexpr f32 kApproachSnap = 0.001f;

} // namespace

extern "C" {

void BattleAnim_Vec3fSetZero(Vec3f* v) {
    *v = {0.0f, 0.0f, 0.0f};
}

void BattleAnim_Vec3fSetPolarXZ(Vec3f* v, s16 angle, f32 m) {
    v->x = AnimCos(angle) * m;
    v->z = AnimSin(angle) * m;
}

void BattleAnim_Vec3fOffsetByPolarXZ(Vec3f* out, Vec3f* base, s16 angle, f32 m) {
    const Vec3f from = *base;
    // Sine drives x and cosine z, the reverse of BattleAnim_Vec3fSetPolarXZ: angle 0 points along
    // z here and along x there.
    out->x = from.x + AnimSin(angle) * m;
    out->y = from.y;
    out->z = from.z + AnimCos(angle) * m;
}

void BattleAnim_Vec3fCopy(Vec3f* dest, Vec3f* src) {
    *dest = *src;
}

void BattleAnim_Vec3sCopy(Vec3s* dest, Vec3s* src) {
    *dest = *src;
}

void BattleAnim_Vec3fScaleComponents(Vec3f* v, f32 sx, f32 sy, f32 sz) {
    v->x *= sx;
    v->y *= sy;
    v->z *= sz;
}

s16 BattleAnim_Atan2sFromPoints(f32 x0, f32 z0, f32 x1, f32 z1) {
    return MathUtil_Atan2s(x1 - x0, z1 - z0);
}

f32 BattleAnim_Vec3fDistance(Vec3f a, Vec3f b) {
    const f32 dx = a.x - b.x;
    const f32 dy = a.y - b.y;
    const f32 dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

f32 BattleAnim_Distance2D(f32 x0, f32 z0, f32 x1, f32 z1) {
    const f32 sum = (x0 - x1) * (x0 - x1) + (z0 - z1) * (z0 - z1);
    return sum == 0.0f ? 0.0f : sqrtf(sum);
}

s32 BattleAnim_RandomRange(s32 n) {
    const f64 r = static_cast<f64>(MathUtil_Random16());
    // Multiplying in f64 avoids integer overflow, and the cast truncates: for n = 10 a draw of
    // 32768 gives 5.00008, so 5.
    return static_cast<s32>(n * r / 65535.0);
}

s32 BattleAnim_StepToS16(s16* v, s16 target, s16 step) {
    const s32 size = std::abs(static_cast<s32>(step));
    // Taken in s32 so the gap cannot wrap: from 32767 to -32768 it is -65535, and v walks down
    // through 0.
    const s32 difference = static_cast<s32>(target) - *v;
    if (std::abs(difference) <= size) {
        *v = target;
    } else {
        *v = static_cast<s16>(*v + (difference > 0 ? size : -size));
    }
    return *v != target ? 1 : 0;
}

void BattleAnim_ApproachF(f32* v, f32 target, f32 fraction) {
    const f32 next = *v + (target - *v) * fraction;
    *v = next > -kApproachSnap && next < kApproachSnap ? 0.0f : next;
}

void BattleAnim_ApproachS16(s16* v, s16 target, s32 factor) {
    *v = static_cast<s16>(*v + (target - *v) * factor);
}

void BattleAnim_ApproachU16(u16* v, u16 target, s32 factor) {
    *v = static_cast<u16>(*v + (target - *v) * factor);
}

void Battle_ComputeSplineWeightsVariantA(f32 w[4], f32 t) {
    const f32 u = 1.0f - t;
    w[0] = u * u * u / 6.0f;
    w[1] = t * t * t / 2.0f - t * t + 2.0f / 3.0f;
    w[2] = -t * t * t / 2.0f + t * t / 2.0f + t / 2.0f + 1.0f / 6.0f;
    w[3] = t * t * t / 6.0f;
}

// Starts at 1, 0, 0, 0, so the path begins on its first control point, and ends at 0, 1/4, 7/12,
// 1/6, where variant C takes over one point further on.
void Battle_ComputeSplineWeightsVariantB(f32 w[4], f32 t) {
    const f32 u = 1.0f - t;
    w[0] = u * u * u;
    w[1] = 7.0f * t * t * t / 4.0f - 9.0f * t * t / 2.0f + 3.0f * t;
    w[2] = -11.0f * t * t * t / 12.0f + 3.0f * t * t / 2.0f;
    w[3] = t * t * t / 6.0f;
}

void Battle_ComputeSplineWeightsVariantC(f32 w[4], f32 t) {
    const f32 u = 1.0f - t;
    w[0] = u * u * u / 4.0f;
    w[1] = 7.0f * t * t * t / 12.0f - 5.0f * t * t / 4.0f + t / 4.0f + 7.0f / 12.0f;
    w[2] = -t * t * t / 2.0f + t * t / 2.0f + t / 2.0f + 1.0f / 6.0f;
    w[3] = t * t * t / 6.0f;
}

void Battle_ComputeSplineWeightsVariantD(f32 w[4], f32 t) {
    const f32 u = 1.0f - t;
    w[0] = u * u * u / 6.0f;
    w[1] = -u * u * u / 2.0f + u * u / 2.0f + u / 2.0f + 1.0f / 6.0f;
    w[2] = 7.0f * u * u * u / 12.0f - 5.0f * u * u / 4.0f + u / 4.0f + 7.0f / 12.0f;
    w[3] = t * t * t / 4.0f;
}

// Variant B run backwards, with u for t and the weights in reverse order: at t = 1 only w[3] is
// left, so the path stops on its last control point.
void Battle_ComputeSplineWeightsVariantE(f32 w[4], f32 t) {
    const f32 u = 1.0f - t;
    w[0] = u * u * u / 6.0f;
    w[1] = -11.0f * u * u * u / 12.0f + 3.0f * u * u / 2.0f;
    w[2] = 7.0f * u * u * u / 4.0f - 9.0f * u * u / 2.0f + 3.0f * u;
    w[3] = t * t * t;
}

} // extern "C"
