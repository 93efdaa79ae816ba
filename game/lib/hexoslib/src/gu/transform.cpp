/*
 * Builds rotation, scale and translation matrices for row vectors. Each float builder starts from
 * the identity and fills in only its own elements, so the fourth column stays 0, 0, 0, 1. The
 * fixed-point twins build in a local float matrix and convert it with guMtxF2L.
 */
#include "gu/gu.h"

#include <cmath>

namespace {

// The SDK's degree-to-radian factor in single precision.
constexpr float kDegreesToRadians = 0.01745329238474369f;

} // namespace

extern "C" {

// Rotates by a about the axis (x, y, z), as c + xx * (1 - c) on the diagonal and a symmetric part
// plus or minus s times an axis component elsewhere. 90 degrees about z puts about 1 in mf[0][1],
// so (1, 0, 0) goes to (0, 1, 0).
void guRotateF(float mf[4][4], float a, float x, float y, float z) {
    // Works on the by-value parameters, so any axis length will do except 0, which gives NaN
    // throughout the 3 x 3 part.
    guNormalize(&x, &y, &z);
    const float angle = a * kDegreesToRadians;
    const float s = sinf(angle);
    const float c = cosf(angle);
    const float t = 1.0f - c;
    const float ab = x * y * t;
    const float bc = y * z * t;
    const float ca = z * x * t;

    guMtxIdentF(mf);
    const float xx = x * x;
    const float yy = y * y;
    const float zz = z * z;
    mf[0][0] = (1.0f - xx) * c + xx;
    mf[1][1] = (1.0f - yy) * c + yy;
    mf[2][2] = (1.0f - zz) * c + zz;
    mf[0][1] = ab + s * z;
    mf[1][0] = ab - s * z;
    mf[1][2] = bc + s * x;
    mf[2][1] = bc - s * x;
    mf[2][0] = ca + s * y;
    mf[0][2] = ca - s * y;
}

void guRotate(Mtx* m, float a, float x, float y, float z) {
    float mf[4][4];
    guRotateF(mf, a, x, y, z);
    guMtxF2L(mf, m);
}

// The product of a turn by r about x, then p about y, then h about z, written out so that no
// matrix multiplication is needed.
void guRotateRPYF(float mf[4][4], float r, float p, float h) {
    r *= kDegreesToRadians;
    p *= kDegreesToRadians;
    h *= kDegreesToRadians;
    const float sr = sinf(r);
    const float cr = cosf(r);
    const float sp = sinf(p);
    const float cp = cosf(p);
    const float sh = sinf(h);
    const float ch = cosf(h);

    guMtxIdentF(mf);
    mf[0][0] = cp * ch;
    mf[0][1] = cp * sh;
    mf[0][2] = -sp;
    mf[1][0] = sr * sp * ch - cr * sh;
    mf[1][1] = sr * sp * sh + cr * ch;
    mf[1][2] = sr * cp;
    mf[2][0] = cr * sp * ch + sr * sh;
    mf[2][1] = cr * sp * sh - sr * ch;
    mf[2][2] = cr * cp;
}

void guRotateRPY(Mtx* m, float r, float p, float h) {
    float mf[4][4];
    guRotateRPYF(mf, r, p, h);
    guMtxF2L(mf, m);
}

void guScaleF(float mf[4][4], float x, float y, float z) {
    guMtxIdentF(mf);
    mf[0][0] = x;
    mf[1][1] = y;
    mf[2][2] = z;
}

void guScale(Mtx* m, float x, float y, float z) {
    float mf[4][4];
    guScaleF(mf, x, y, z);
    guMtxF2L(mf, m);
}

void guTranslateF(float mf[4][4], float x, float y, float z) {
    guMtxIdentF(mf);
    mf[3][0] = x;
    mf[3][1] = y;
    mf[3][2] = z;
}

void guTranslate(Mtx* m, float x, float y, float z) {
    float mf[4][4];
    guTranslateF(mf, x, y, z);
    guMtxF2L(mf, m);
}

} // extern "C"
