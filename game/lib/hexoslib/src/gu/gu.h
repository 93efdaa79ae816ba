#ifndef HEXOSLIB_GU_GU_H
#define HEXOSLIB_GU_GU_H

/* The console SDK's graphics utilities as the game links them: projection, view, rotation, scale and translation
 * matrices in float and in the console's fixed-point format, conversions between the two, products, point
 * transforms, normalisation and the SDK's pseudo-random sequence. Float matrices use row vectors: a point p
 * becomes p x mf, and row 3 is the translation. Every fixed-point builder is its float twin followed by
 * guMtxF2L. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ---- */

/* The console's s15.16 matrix in host byte order. For the element pair (2k, 2k + 1), counted row by row, word k
 * holds the integer halves and word k + 8 the fraction halves, the even element in the upper 16 bits. The u16
 * views are host-order too, so each word's two halves appear swapped against the console's. */
typedef union {
    s32 m[4][4];
    __extension__ struct {
        u16 intPart[4][4];
        u16 fracPart[4][4];
    };
    long long force_align[8];
} Mtx;
typedef Mtx MtxS;

typedef struct {
    u8 col[3];
    s8 pad1;
    u8 colc[3];
    s8 pad2;
    s8 dir[3];
    s8 pad3;
} Light_t;

typedef struct {
    u8 col[3];
    u8 unk3;
    u8 colc[3];
    u8 unk7;
    s16 pos[3];
    u8 unkE;
} PointLight_t;

typedef union {
    Light_t l;
    PointLight_t p;
    long long force_align[2];
} Light;

/* The two reflection-mapping directions that guLookAtReflect fills. */
typedef struct {
    Light l[2];
} LookAt;

/* ---- Matrices (matrix.cpp) ---- */

void guMtxIdentF(float mf[4][4]);
void guMtxIdent(Mtx* m);
/* Each element x 65536, truncated toward 0; the low 32 bits of the 64-bit result are kept, so values past the
 * 32-bit range wrap. NaN and values past the 64-bit range give 0x80000000. */
void guMtxF2L(float mf[4][4], Mtx* m);
void guMtxL2F(float mf[4][4], Mtx* m);
/* res = mf x nf; res may be mf or nf. */
void guMtxCatF(float mf[4][4], float nf[4][4], float res[4][4]);
void guMtxCatL(Mtx* m, Mtx* n, Mtx* res);
/* (ox, oy, oz) = (x, y, z, 1) x mf, without the division by w. */
void guMtxXFMF(float mf[4][4], float x, float y, float z, float* ox, float* oy, float* oz);
/* No test for length 0. */
void guNormalize(float* x, float* y, float* z);

/* ---- Projections and views (projection.cpp) ---- */

void guOrthoF(float mf[4][4], float l, float r, float b, float t, float n, float f, float scale);
void guOrtho(Mtx* m, float l, float r, float b, float t, float n, float f, float scale);
/* fovy in degrees; perspNorm (may be null) receives the normalisation value of the projection. */
void guPerspectiveF(float mf[4][4], u16* perspNorm, float fovy, float aspect, float near, float far, float scale);
void guPerspective(Mtx* m, u16* perspNorm, float fovy, float aspect, float near, float far, float scale);
void guLookAtReflectF(float mf[4][4], LookAt* l, float xEye, float yEye, float zEye, float xAt, float yAt, float zAt,
                      float xUp, float yUp, float zUp);
void guLookAtReflect(Mtx* m, LookAt* l, float xEye, float yEye, float zEye, float xAt, float yAt, float zAt, float xUp,
                     float yUp, float zUp);

/* ---- Rotation, scale and translation (transform.cpp); angles in degrees ---- */

void guRotateF(float mf[4][4], float a, float x, float y, float z);
void guRotate(Mtx* m, float a, float x, float y, float z);
void guRotateRPYF(float mf[4][4], float r, float p, float h);
void guRotateRPY(Mtx* m, float r, float p, float h);
void guScaleF(float mf[4][4], float x, float y, float z);
void guScale(Mtx* m, float x, float y, float z);
void guTranslateF(float mf[4][4], float x, float y, float z);
void guTranslate(Mtx* m, float x, float y, float z);

/* ---- Random numbers (random.cpp) ---- */

/* The game's one pseudo-random sequence; the same on every run. */
int guRandom(void);
/* Restarts the sequence at seed (the cross-check harness forces sequences with it). */
void Port_GuRandomSeed(u32 seed);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace GuRandom {

// guRandom's sequence from its first seed again, as at program start.
void Reset();

} // namespace GuRandom
#endif

#endif
