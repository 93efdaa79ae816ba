#ifndef GAME_VECTOR_MATH_H
#define GAME_VECTOR_MATH_H

/* The game's vector math: 3D float and 16-bit vectors, small records, table-driven arctangents over 16-bit angles
 * (65536 units to a turn, 0x4000 = 90 degrees), the game's random numbers, step-toward functions and the packed
 * bit-field reader. Plain functions on caller storage; none allocates, locks or fails. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    f32 x, y, z;
} Vec3f;

typedef struct {
    s16 x, y, z;
} Vec3s;

typedef struct {
    s16 x1, y1, x2, y2;
} Rectangle;

/* ---- Lifted tables (the data lifting fills them from the ROM image) ---- */

/* Entry i is the sine of i/4096 of a turn; 1024 entries more let the cosine table start a quarter turn in. */
extern f32 gSineTable[5120];
#define gCosineTable (gSineTable + 1024)
/* Entry i is the angle of the arctangent of i/1024 (0 to 0x2000); entries 0 to 1024 are used. */
extern u16 gArctanTable[1036];
/* Printed through the debug monitor when a vector of length 0 is normalised safely. */
extern char D_8007DB30[64];

/* ---- Vectors and small records (each returns its first argument) ---- */

/* Stores min(x1, x2), max(x1, x2), max(y1, y2), min(y1, y2) in field order. */
Rectangle* GfxRect_SetBounds(Rectangle* rect, s16 x1, s16 y1, s16 x2, s16 y2);
Vec3f* Vec3f_SetComponents(Vec3f* dest, f32 x, f32 y, f32 z);
Vec3f* Vec3f_SetComponentsDuplicate(Vec3f* dest, f32 x, f32 y, f32 z);
Vec3f* Vec3f_AddInPlace(Vec3f* dest, Vec3f* summand);
Vec3f* Vec3f_Add(Vec3f* dest, Vec3f* a, Vec3f* b);
Vec3f* Vec3f_SubtractInPlace(Vec3f* dest, Vec3f* subtrahend);
Vec3f* Vec3f_Subtract(Vec3f* out, Vec3f* a, Vec3f* subtrahend);
Vec3f* Vec3f_FromVec3s(Vec3f* float_vector, Vec3s* int_vector);
/* (b - a) x (c - b), not normalised. */
Vec3f* Vec3f_TriangleNormal(Vec3f* dest, Vec3f* a, Vec3f* b, Vec3f* c);
/* dest must not be a or b. */
Vec3f* Vec3f_CrossProduct(Vec3f* dest, Vec3f* a, Vec3f* b);
/* No test for length 0. */
Vec3f* Vec3f_Normalize(Vec3f* vector);
Vec3s* Vec3s_SetComponents(Vec3s* dest, s16 a, s16 b, s16 c);
Vec3s* Vec3s_AddInPlace(Vec3s* dest, Vec3s* summand);
Vec3s* Vec3s_Add(Vec3s* dest, Vec3s* a, Vec3s* b);
Vec3s* Vec3s_SubtractInPlace(Vec3s* dest, Vec3s* subtrahend);
Vec3s* Vec3s_Subtract(Vec3s* out, Vec3s* a, Vec3s* subtrahend);
/* Rounds half away from zero, keeping the low 16 bits. */
Vec3s* Vec3s_FromVec3f(Vec3s* dest, Vec3f* float_vector);

/* ---- Vector math on separate components ---- */

f32 Math_AbsF32(f32 x);
void Vec3f_CrossProductComponents(f32 a0, f32 a1, f32 a2, f32 b0, f32 b1, f32 b2, f32* out0, f32* out1, f32* out2);
void Vec3f_CrossProductArrays(const f32 a[3], const f32 b[3], f32 out[3]);
/* A length that is not above 0 counts as 1. */
void Vec3f_NormalizeComponents(f32* x, f32* y, f32* z);
/* A vector of length 0 is left as it is and D_8007DB30 goes to the debug monitor. */
void Vec3f_NormalizeSafe(Vec3f* vec);
/* The point of the line through a and b nearest to p (not limited to the segment); a when a and b coincide. */
void Math_ProjectPointOntoLine(f32 px, f32 py, f32 pz, f32 ax, f32 ay, f32 az, f32 bx, f32 by, f32 bz, f32* out_x,
                               f32* out_y, f32* out_z);

/* ---- Angles, random numbers and steps ---- */

/* gArctanTable at a / b (both at least 0, a at most b); entry 0 when b is 0. */
u16 MathUtil_Atan2Lookup(f32 a, f32 b);
/* The direction (x, y) measured from +y toward +x: (1, 0) gives 0, (0, 1) 0x4000, (-1, 0) 0x8000. */
s16 MathUtil_Atan2s(f32 y, f32 x);
/* From `to` toward `from`: the distance, the elevation (positive upward) and the heading from +z toward +x. */
void Vec3f_CalculateDistanceAngles(Vec3f* to, Vec3f* from, f32* euclidean, s16* angle_x, s16* angle_y);
/* to = from + dist x (cos(rx) sin(ry), sin(rx), cos(rx) cos(ry)). */
void Camera_ComputeEyeFromAngles(Vec3f* from, Vec3f* to, f32 dist, s16 rotation_x, s16 rotation_y);
/* 0 to 65535 from the graphics-utility sequence. */
s32 MathUtil_Random16(void);
/* [0, 1) from the graphics-utility sequence. */
f32 MathUtil_Random_ZeroOne(void);
/* At most delta toward target, the difference taken in 16 bits (for angles, the shorter way). */
s16 Math_StepToS(s16 current, s16 target, s16 delta);
s32 Math_StepToS32(s32 current, s32 target, s32 increase, s32 decrease);
f32 Math_StepToF(f32 current, f32 target, f32 increase, f32 decrease);
/* Field `offset` of `length` bits (1 to 16), most significant bit first, sign-extended; always reads the two
 * 16-bit words that hold the field's first bit. */
s16 PackedBits_ReadSigned(s16* packed, s32 offset, s32 length);

#ifdef __cplusplus
}
#endif

#endif
