/*
 * Does arithmetic on caller-owned vectors and converts between directions and 16-bit angles. The
 * vector functions return their destination, so calls can be nested, while the component functions
 * take values and write through pointers. MathUtil_Atan2s folds a direction into one octant for
 * MathUtil_Atan2Lookup, and Vec3f_CalculateDistanceAngles uses it to turn an offset into a
 * distance and two angles, which Camera_ComputeEyeFromAngles can turn back into a point.
 * gArctanTable starts zeroed, so the angles mean something only once it has been filled.
 */
#include "game/math/vector_math.h"

#include "game/math/math_helpers.h"
#include "gu/gu.h"
#include "port/os/sdk/sdk_surface.h"

#include <algorithm>
#include <cmath>

using GameMath::Cos;
using GameMath::Length;
using GameMath::Sin;

extern "C" {

// The game data's trigonometry tables and debug text (never written here; tests fill the tables): not run state.
f32 gSineTable[5120];
u16 gArctanTable[1036];
char D_8007DB30[64];

// The fields do not hold what their names suggest: y1 takes the larger x and x2 the larger y.
// Bounds (5, 9, 2, 3) are stored as 2, 5, 9, 3.
Rectangle* GfxRect_SetBounds(Rectangle* rect, s16 x1, s16 y1, s16 x2, s16 y2) {
    rect->x1 = std::min(x1, x2);
    rect->y1 = std::max(x1, x2);
    rect->x2 = std::max(y1, y2);
    rect->y2 = std::min(y1, y2);
    return rect;
}

Vec3f* Vec3f_SetComponents(Vec3f* dest, f32 x, f32 y, f32 z) {
    dest->x = x;
    dest->y = y;
    dest->z = z;
    return dest;
}

Vec3f* Vec3f_SetComponentsDuplicate(Vec3f* dest, f32 x, f32 y, f32 z) {
    return Vec3f_SetComponents(dest, x, y, z);
}

Vec3f* Vec3f_AddInPlace(Vec3f* dest, Vec3f* summand) {
    dest->x += summand->x;
    dest->y += summand->y;
    dest->z += summand->z;
    return dest;
}

Vec3f* Vec3f_Add(Vec3f* dest, Vec3f* a, Vec3f* b) {
    dest->x = a->x + b->x;
    dest->y = a->y + b->y;
    dest->z = a->z + b->z;
    return dest;
}

Vec3f* Vec3f_SubtractInPlace(Vec3f* dest, Vec3f* subtrahend) {
    dest->x -= subtrahend->x;
    dest->y -= subtrahend->y;
    dest->z -= subtrahend->z;
    return dest;
}

Vec3f* Vec3f_Subtract(Vec3f* out, Vec3f* a, Vec3f* subtrahend) {
    out->x = a->x - subtrahend->x;
    out->y = a->y - subtrahend->y;
    out->z = a->z - subtrahend->z;
    return out;
}

Vec3f* Vec3f_FromVec3s(Vec3f* float_vector, Vec3s* int_vector) {
    float_vector->x = int_vector->x;
    float_vector->y = int_vector->y;
    float_vector->z = int_vector->z;
    return float_vector;
}

// The edge differences are passed by value before anything is written, so dest may be a, b or c.
Vec3f* Vec3f_TriangleNormal(Vec3f* dest, Vec3f* a, Vec3f* b, Vec3f* c) {
    Vec3f_CrossProductComponents(b->x - a->x, b->y - a->y, b->z - a->z, c->x - b->x, c->y - b->y, c->z - b->z, &dest->x,
                                 &dest->y, &dest->z);
    return dest;
}

Vec3f* Vec3f_CrossProduct(Vec3f* dest, Vec3f* a, Vec3f* b) {
    dest->x = a->y * b->z - a->z * b->y;
    // dest->x is already overwritten here, and this line and the next still read the x of both
    // inputs.
    dest->y = a->z * b->x - a->x * b->z;
    dest->z = a->x * b->y - a->y * b->x;
    return dest;
}

Vec3f* Vec3f_Normalize(Vec3f* vector) {
    // The length must not be 0: the inverse would be infinite, and 0 times infinity is NaN.
    const f32 inverse = 1.0f / Length(vector->x, vector->y, vector->z);
    vector->x *= inverse;
    vector->y *= inverse;
    vector->z *= inverse;
    return vector;
}

Vec3s* Vec3s_SetComponents(Vec3s* dest, s16 a, s16 b, s16 c) {
    dest->x = a;
    dest->y = b;
    dest->z = c;
    return dest;
}

// The sums are formed as int and cut to 16 bits, so angles wrap around the turn: 0x7000 + 0x2000
// becomes -0x7000.
Vec3s* Vec3s_AddInPlace(Vec3s* dest, Vec3s* summand) {
    dest->x = static_cast<s16>(dest->x + summand->x);
    dest->y = static_cast<s16>(dest->y + summand->y);
    dest->z = static_cast<s16>(dest->z + summand->z);
    return dest;
}

Vec3s* Vec3s_Add(Vec3s* dest, Vec3s* a, Vec3s* b) {
    dest->x = static_cast<s16>(a->x + b->x);
    dest->y = static_cast<s16>(a->y + b->y);
    dest->z = static_cast<s16>(a->z + b->z);
    return dest;
}

Vec3s* Vec3s_SubtractInPlace(Vec3s* dest, Vec3s* subtrahend) {
    dest->x = static_cast<s16>(dest->x - subtrahend->x);
    dest->y = static_cast<s16>(dest->y - subtrahend->y);
    dest->z = static_cast<s16>(dest->z - subtrahend->z);
    return dest;
}

Vec3s* Vec3s_Subtract(Vec3s* out, Vec3s* a, Vec3s* subtrahend) {
    out->x = static_cast<s16>(a->x - subtrahend->x);
    out->y = static_cast<s16>(a->y - subtrahend->y);
    out->z = static_cast<s16>(a->z - subtrahend->z);
    return out;
}

} // extern "C"

namespace {

s16 RoundToS16(f32 value) {
    // The half carries the value's sign because truncation goes toward 0: 2.5 gives 3 and -2.5
    // gives -3. A value of 40000 wraps to -25536.
    return static_cast<s16>(GameMath::TruncS32(value > 0.0f ? value + 0.5f : value - 0.5f));
}

} // namespace

extern "C" {

Vec3s* Vec3s_FromVec3f(Vec3s* dest, Vec3f* float_vector) {
    dest->x = RoundToS16(float_vector->x);
    dest->y = RoundToS16(float_vector->y);
    dest->z = RoundToS16(float_vector->z);
    return dest;
}

f32 Math_AbsF32(f32 x) {
    return std::fabs(x);
}

void Vec3f_CrossProductComponents(f32 a0, f32 a1, f32 a2, f32 b0, f32 b1, f32 b2, f32* out0, f32* out1, f32* out2) {
    *out0 = a1 * b2 - a2 * b1;
    *out1 = a2 * b0 - a0 * b2;
    *out2 = a0 * b1 - a1 * b0;
}

// out may be a or b, since the six inputs are copied into parameters before the first store.
void Vec3f_CrossProductArrays(const f32 a[3], const f32 b[3], f32 out[3]) {
    Vec3f_CrossProductComponents(a[0], a[1], a[2], b[0], b[1], b[2], &out[0], &out[1], &out[2]);
}

void Vec3f_NormalizeComponents(f32* x, f32* y, f32* z) {
    f32 length = Length(*x, *y, *z);
    // Written as a negated test so that a NaN length is caught too; dividing by 1 then leaves the
    // components unchanged.
    if (!(length > 0.0f)) {
        length = 1.0f;
    }
    *x /= length;
    *y /= length;
    *z /= length;
}

void Vec3f_NormalizeSafe(Vec3f* vec) {
    const f32 length = Length(vec->x, vec->y, vec->z);
    if (length > 0.0f) {
        vec->x /= length;
        vec->y /= length;
        vec->z /= length;
        return;
    }
    // Bounded: the lifted text need not end inside its storage.
    rmonPrintf("%.*s", static_cast<int>(sizeof D_8007DB30), D_8007DB30);
}

void Math_ProjectPointOntoLine(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32* out_x,
                               f32* out_y, f32* out_z) {
    const f32 dx = bx - ax;
    const f32 dy = by - ay;
    const f32 dz = bz - az;
    const f32 lengthSquared = dx * dx + dy * dy + dz * dz;
    if (lengthSquared == 0.0f) {
        *out_x = ax;
        *out_y = ay;
        *out_z = az;
        return;
    }
    // t is the position along the line, 0 at a and 1 at b. With a = (0, 0, 0), b = (2, 0, 0) and p
    // = (3, 4, 0), t is 6 / 4 = 1.5 and the result is (3, 0, 0), beyond b.
    const f32 t = ((px - ax) * dx + (py - ay) * dy + (pz - az) * dz) / lengthSquared;
    *out_x = ax + t * dx;
    *out_y = ay + t * dy;
    *out_z = az + t * dz;
}

u16 MathUtil_Atan2Lookup(f32 a, f32 b) {
    if (b == 0.0f) {
        return gArctanTable[0];
    }
    // Callers keep a / b within 0..1; NaN and infinities are kept off the table's ends.
    const s32 index = GameMath::TruncS32(a / b * 1024.0f + 0.5f);
    return gArctanTable[std::clamp(index, 0, 1024)];
}

// Each branch divides the smaller magnitude by the larger, which keeps the ratio within 0..1 for
// the table, then adds the angle to an axis angle or subtracts it from one. For y = 1, x = -1 the
// ratio is 1, entry 1024 is 0x2000, and 0 - 0x2000 gives -0x2000. When both are 0 the result is
// entry 0.
s16 MathUtil_Atan2s(f32 y, f32 x) {
    u32 angle;
    if (x >= 0.0f) {
        if (y >= 0.0f) {
            angle = y < x ? 0x4000u - MathUtil_Atan2Lookup(y, x) : MathUtil_Atan2Lookup(x, y);
        } else {
            const f32 ny = -y;
            angle = ny < x ? MathUtil_Atan2Lookup(ny, x) + 0x4000u : 0x8000u - MathUtil_Atan2Lookup(x, ny);
        }
    } else {
        const f32 nx = -x;
        if (y >= 0.0f) {
            angle = y < nx ? MathUtil_Atan2Lookup(y, nx) + 0xC000u : 0u - MathUtil_Atan2Lookup(nx, y);
        } else {
            // Both values are negative here, so their signs cancel in the quotient, and x < y
            // means that x has the larger magnitude.
            angle = x < y ? 0xC000u - MathUtil_Atan2Lookup(y, x) : MathUtil_Atan2Lookup(x, y) + 0x8000u;
        }
    }
    return static_cast<s16>(angle);
}

void Vec3f_CalculateDistanceAngles(Vec3f* to, Vec3f* from, f32* euclidean, s16* angle_x, s16* angle_y) {
    // The offset runs from `to` to `from`. Passing the horizontal length first makes a level
    // offset give elevation 0, and passing dz first makes +z give heading 0.
    const f32 dx = from->x - to->x;
    const f32 dy = from->y - to->y;
    const f32 dz = from->z - to->z;
    *euclidean = Length(dx, dy, dz);
    *angle_x = MathUtil_Atan2s(sqrtf(dx * dx + dz * dz), dy);
    *angle_y = MathUtil_Atan2s(dz, dx);
}

void Camera_ComputeEyeFromAngles(Vec3f* from, Vec3f* to, f32 dist, s16 rotation_x, s16 rotation_y) {
    const u16 rx = static_cast<u16>(rotation_x);
    const u16 ry = static_cast<u16>(rotation_y);
    to->x = from->x + dist * Cos(rx) * Sin(ry);
    to->y = from->y + dist * Sin(rx);
    to->z = from->z + dist * Cos(rx) * Cos(ry);
}

s32 MathUtil_Random16(void) {
    return guRandom() & 0xFFFF;
}

f32 MathUtil_Random_ZeroOne(void) {
    // The largest value is 65535 / 65536, so 1 is not reached; each call advances the same
    // sequence as MathUtil_Random16.
    return static_cast<f32>(guRandom() & 0xFFFF) * (1.0f / 65536.0f);
}

s16 Math_StepToS(s16 current, s16 target, s16 delta) {
    // Wrapping the difference picks the direction: from 0x7000 to -0x7000 it is 0x2000, so a delta
    // of 0x1000 steps up to -0x8000. Values exactly half a turn apart step downward.
    const s16 difference = static_cast<s16>(target - current);
    if (difference > 0) {
        return difference > delta ? static_cast<s16>(current + delta) : target;
    }
    if (difference < 0) {
        return -difference > delta ? static_cast<s16>(current - delta) : target;
    }
    return target;
}

s32 Math_StepToS32(s32 current, s32 target, s32 increase, s32 decrease) {
    // In 64 bits: a step past the 32-bit range still stops at the target.
    if (current < target) {
        return static_cast<s32>(std::min<s64>(s64{current} + increase, target));
    }
    // decrease is a magnitude that is subtracted: from 10 toward 0 by 3 gives 7. Equal values also
    // come here and stay at the target as long as decrease is not negative.
    return static_cast<s32>(std::max<s64>(s64{current} - decrease, target));
}

f32 Math_StepToF(f32 current, f32 target, f32 increase, f32 decrease) {
    if (target > current) {
        return std::min(current + increase, target);
    }
    return std::max(current - decrease, target);
}

s16 PackedBits_ReadSigned(s16* packed, s32 offset, s32 length) {
    const s32 bit = offset * length;
    const s32 word = bit / 16;
    // Joining two words lets a field cross a word boundary. Offset 3 with length 5 starts at bit
    // 15, so shifting left by 15 brings the last bit of word 0 and the first four of word 1 to the
    // top; shifting right by 27 then copies the sign bit down, and 10011 reads as -13.
    const u32 pair = (u32{static_cast<u16>(packed[word])} << 16) | static_cast<u16>(packed[word + 1]);
    return static_cast<s16>(static_cast<s32>(pair << (bit % 16)) >> (32 - length));
}

} // extern "C"
