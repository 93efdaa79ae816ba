/*
 * Builds orthographic, perspective and look-at matrices for row vectors. Each float builder starts
 * from the identity and overwrites the elements that differ; the two projections then multiply the
 * whole matrix by scale. The fixed-point twins run the float builder on a local matrix and hand
 * that to guMtxF2L. Two results leave beside the matrix: the perspective normalisation value, and
 * the look-at's right and up axes packed into signed bytes.
 */
#include "gu/gu.h"

#include <cmath>

namespace {

void ScaleAll(float mf[4][4], float scale) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            mf[i][j] *= scale;
        }
    }
}

// 131072 / (near + far) in 16 bits, never 0; a sum of 2 or less would not fit and takes the largest value.
u16 PerspectiveNorm(float near, float far) {
    // near 10 and far 12800 give 131072 / 12810 = 10.23, stored as 10.
    const float sum = near + far;
    if (sum <= 2.0f) {
        return 65535;
    }
    const double norm = 131072.0 / static_cast<double>(sum);
    // The range is tested before the cast because converting an out-of-range double to u32 is
    // undefined. A sum above 131072 gives a norm below 1, which becomes 0 here and 1 on return.
    const u16 value = norm >= 1.0 && norm < 65536.0 ? static_cast<u16>(static_cast<u32>(norm)) : 0;
    return value == 0 ? 1 : value;
}

// A unit direction in the look-at record's s8 form: x 128, at most 127 (1.0 would not fit), truncated to a word
// whose low byte is kept. A NaN (eye and target in one place) takes the host's "integer indefinite" word.
s8 ReflectDir(float component) {
    // 0.5 gives 64 and -1.0 gives -128, which s8 can hold, so only the positive end needs the
    // clamp. A NaN fails both comparisons and ends as 0, the low byte of INT32_MIN.
    float v = component * 128.0f;
    if (v > 127.0f) {
        v = 127.0f;
    }
    const s32 word = v >= -0x1p31f ? static_cast<s32>(v) : INT32_MIN;
    return static_cast<s8>(word);
}

void SetReflectLight(Light* light, u8 colour, float x, float y, float z) {
    for (int i = 0; i < 3; i++) {
        // Only the component at index 1 carries the colour, in both copies; the other two are
        // cleared.
        light->l.col[i] = i == 1 ? colour : 0;
        light->l.colc[i] = i == 1 ? colour : 0;
    }
    light->l.pad1 = 0;
    light->l.pad2 = 0;
    light->l.dir[0] = ReflectDir(x);
    light->l.dir[1] = ReflectDir(y);
    light->l.dir[2] = ReflectDir(z);
}

} // namespace

extern "C" {

// Maps l..r and b..t to -1..1, and z from -n to -f to -1..1. With l = 0 and r = 320, x is
// multiplied by 0.00625 and moved by -1, so 0 gives -1 and 320 gives 1. Each pair of bounds must
// differ, since the differences are divisors.
void guOrthoF(float mf[4][4], float l, float r, float b, float t, float n, float f, float scale) {
    guMtxIdentF(mf);
    mf[0][0] = 2.0f / (r - l);
    mf[1][1] = 2.0f / (t - b);
    mf[2][2] = -2.0f / (f - n);
    mf[3][0] = -(l + r) / (r - l);
    mf[3][1] = -(t + b) / (t - b);
    mf[3][2] = -(f + n) / (f - n);
    mf[3][3] = 1.0f;
    // mf[3][3] is scaled as well, so w grows by the same factor and x / w stays as it was.
    ScaleAll(mf, scale);
}

void guOrtho(Mtx* m, float l, float r, float b, float t, float n, float f, float scale) {
    float mf[4][4];
    guOrthoF(mf, l, r, b, t, n, f, scale);
    guMtxF2L(mf, m);
}

void guPerspectiveF(float mf[4][4], u16* perspNorm, float fovy, float aspect, float near, float far, float scale) {
    guMtxIdentF(mf);
    // 3.1415926 / 180, as the SDK has it, not the exact factor.
    const float half = static_cast<float>(static_cast<double>(fovy) * 0.017453292222222222) * 0.5f;
    // Cotangent of half the field of view: 90 degrees gives a half angle of 45 and a factor of
    // about 1.
    const float cot = cosf(half) / sinf(half);
    mf[0][0] = cot / aspect;
    mf[1][1] = cot;
    mf[2][2] = (near + far) / (near - far);
    // Makes w = -z, so the later division by w shrinks distant points. With the two z terms, z =
    // -near ends at -1 and z = -far at 1.
    mf[2][3] = -1.0f;
    mf[3][2] = 2.0f * near * far / (near - far);
    // The identity left 1 here, which would add a constant to w.
    mf[3][3] = 0.0f;
    ScaleAll(mf, scale);
    if (perspNorm != nullptr) {
        *perspNorm = PerspectiveNorm(near, far);
    }
}

void guPerspective(Mtx* m, u16* perspNorm, float fovy, float aspect, float near, float far, float scale) {
    float mf[4][4];
    guPerspectiveF(mf, perspNorm, fovy, aspect, near, far, scale);
    guMtxF2L(mf, m);
}

void guLookAtReflectF(float mf[4][4], LookAt* l, float xEye, float yEye, float zEye, float xAt, float yAt, float zAt,
                      float xUp, float yUp, float zUp) {
    guMtxIdentF(mf);

    float xLook = xAt - xEye;
    float yLook = yAt - yEye;
    float zLook = zAt - zEye;
    // The negative sign turns the vector round to point from the target back to the eye, so the
    // view looks along -z. An eye at (0, 0, 10) looking at the origin gives (0, 0, 1).
    const float toward = -1.0f / sqrtf(xLook * xLook + yLook * yLook + zLook * zLook);
    xLook *= toward;
    yLook *= toward;
    zLook *= toward;

    // Right is up x look. An up vector parallel to the line of sight gives a zero vector here,
    // which guNormalize turns into NaN.
    float xRight = yUp * zLook - zUp * yLook;
    float yRight = zUp * xLook - xUp * zLook;
    float zRight = xUp * yLook - yUp * xLook;
    guNormalize(&xRight, &yRight, &zRight);

    // Up is rebuilt as look x right, so the caller's up need not be perpendicular to the line of
    // sight. This needs the finished right axis and overwrites the up parameters.
    xUp = yLook * zRight - zLook * yRight;
    yUp = zLook * xRight - xLook * zRight;
    zUp = xLook * yRight - yLook * xRight;
    guNormalize(&xUp, &yUp, &zUp);

    SetReflectLight(&l->l[0], 0x00, xRight, yRight, zRight);
    SetReflectLight(&l->l[1], 0x80, xUp, yUp, zUp);

    mf[0][0] = xRight;
    mf[1][0] = yRight;
    mf[2][0] = zRight;
    // Minus the eye's projection on the axis, so that the eye itself lands on the origin.
    mf[3][0] = -(xEye * xRight + yEye * yRight + zEye * zRight);
    mf[0][1] = xUp;
    mf[1][1] = yUp;
    mf[2][1] = zUp;
    mf[3][1] = -(xEye * xUp + yEye * yUp + zEye * zUp);
    mf[0][2] = xLook;
    mf[1][2] = yLook;
    mf[2][2] = zLook;
    mf[3][2] = -(xEye * xLook + yEye * yLook + zEye * zLook);
    mf[0][3] = 0.0f;
    mf[1][3] = 0.0f;
    mf[2][3] = 0.0f;
    mf[3][3] = 1.0f;
}

void guLookAtReflect(Mtx* m, LookAt* l, float xEye, float yEye, float zEye, float xAt, float yAt, float zAt, float xUp,
                     float yUp, float zUp) {
    float mf[4][4];
    guLookAtReflectF(mf, l, xEye, yEye, zEye, xAt, yAt, zAt, xUp, yUp, zUp);
    guMtxF2L(mf, m);
}

} // extern "C"
