#include "gu/gu.h"

#include "port/os/sdk/sdk_surface.h"

#include <emmintrin.h>

#include <cmath>

namespace {

// The console truncates to 64 bits and keeps the low word. Casting a NaN or a value past the 64-bit range is
// undefined in C++, so those take the host's "integer indefinite" value instead.
inline u32 FixedBits(float f) {
    const float v = f * 65536.0f;
    if (v >= -0x1p63f && v < 0x1p63f) {
        return static_cast<u32>(static_cast<u64>(static_cast<s64>(v)));
    }
    return 0x80000000u;
}

// Words 2i and 2i + 1 hold row i's integer halves, words 2i + 8 and 2i + 9 its fraction halves.
s32* WholeWords(Mtx* m, int row) {
    return &m->m[row >> 1][(row & 1) * 2];
}

s32* FracWords(Mtx* m, int row) {
    return &m->m[2 + (row >> 1)][(row & 1) * 2];
}

void PackRow(Mtx* m, int row, u32 e0, u32 e1, u32 e2, u32 e3) {
    s32* whole = WholeWords(m, row);
    s32* frac = FracWords(m, row);
    whole[0] = static_cast<s32>((e0 & 0xFFFF0000u) | (e1 >> 16));
    whole[1] = static_cast<s32>((e2 & 0xFFFF0000u) | (e3 >> 16));
    frac[0] = static_cast<s32>((e0 << 16) | (e1 & 0xFFFFu));
    frac[1] = static_cast<s32>((e2 << 16) | (e3 & 0xFFFFu));
}

// Four elements at a time while every scaled element fits 32 bits, as in any matrix a scene builds (there the
// 64-bit truncation keeps the same low word). False, with nothing written, for anything else.
bool ConvertInRange(float mf[4][4], Mtx* m) {
    const __m128 scale = _mm_set1_ps(65536.0f);
    const __m128 low = _mm_set1_ps(-0x1p31f);
    const __m128 high = _mm_set1_ps(0x1p31f);
    __m128i rows[4];
    int fits = 0xF;
    for (int i = 0; i < 4; i++) {
        const __m128 v = _mm_mul_ps(_mm_loadu_ps(mf[i]), scale);
        fits &= _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(v, low), _mm_cmplt_ps(v, high)));
        rows[i] = _mm_cvttps_epi32(v);
    }
    if (fits != 0xF) {
        return false;
    }
    for (int i = 0; i < 4; i++) {
        // As 16-bit lanes a row is lo0 hi0 lo1 hi1 lo2 hi2 lo3 hi3; pairing gives lo1 lo0 hi1 hi0 per pair, that
        // is the fraction word and the integer word of each pair, which the last step sorts into integer words
        // first.
        __m128i paired = _mm_shufflelo_epi16(rows[i], _MM_SHUFFLE(1, 3, 0, 2));
        paired = _mm_shufflehi_epi16(paired, _MM_SHUFFLE(1, 3, 0, 2));
        const __m128i sorted = _mm_shuffle_epi32(paired, _MM_SHUFFLE(2, 0, 3, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(WholeWords(m, i)), sorted);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(FracWords(m, i)), _mm_unpackhi_epi64(sorted, sorted));
    }
    return true;
}

} // namespace

extern "C" {

void guMtxIdentF(float mf[4][4]) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            mf[i][j] = i == j ? 1.0f : 0.0f;
        }
    }
}

void guMtxIdent(Mtx* m) {
    float mf[4][4];
    guMtxIdentF(mf);
    guMtxF2L(mf, m);
}

void guMtxF2L(float mf[4][4], Mtx* m) {
    Port_LogF2L(mf, m);
    if (ConvertInRange(mf, m)) {
        return;
    }
    for (int i = 0; i < 4; i++) {
        PackRow(m, i, FixedBits(mf[i][0]), FixedBits(mf[i][1]), FixedBits(mf[i][2]), FixedBits(mf[i][3]));
    }
}

void guMtxL2F(float mf[4][4], Mtx* m) {
    for (int i = 0; i < 4; i++) {
        const s32* whole = WholeWords(m, i);
        const s32* frac = FracWords(m, i);
        for (int pair = 0; pair < 2; pair++) {
            const u32 w = static_cast<u32>(whole[pair]);
            const u32 f = static_cast<u32>(frac[pair]);
            const s32 even = static_cast<s32>((w & 0xFFFF0000u) | (f >> 16));
            const s32 odd = static_cast<s32>((w << 16) | (f & 0xFFFFu));
            mf[i][2 * pair] = static_cast<float>(even) * (1.0f / 65536.0f);
            mf[i][2 * pair + 1] = static_cast<float>(odd) * (1.0f / 65536.0f);
        }
    }
}

void guMtxCatF(float mf[4][4], float nf[4][4], float res[4][4]) {
    float product[4][4];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) {
                sum += mf[i][k] * nf[k][j];
            }
            product[i][j] = sum;
        }
    }
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            res[i][j] = product[i][j];
        }
    }
}

void guMtxCatL(Mtx* m, Mtx* n, Mtx* res) {
    float mf[4][4];
    float nf[4][4];
    float product[4][4];
    guMtxL2F(mf, m);
    guMtxL2F(nf, n);
    guMtxCatF(mf, nf, product);
    guMtxF2L(product, res);
}

void guMtxXFMF(float mf[4][4], float x, float y, float z, float* ox, float* oy, float* oz) {
    *ox = mf[0][0] * x + mf[1][0] * y + mf[2][0] * z + mf[3][0];
    *oy = mf[0][1] * x + mf[1][1] * y + mf[2][1] * z + mf[3][1];
    *oz = mf[0][2] * x + mf[1][2] * y + mf[2][2] * z + mf[3][2];
}

void guNormalize(float* x, float* y, float* z) {
    const float m = 1.0f / sqrtf(*x * *x + *y * *y + *z * *z);
    *x *= m;
    *y *= m;
    *z *= m;
}

} // extern "C"
