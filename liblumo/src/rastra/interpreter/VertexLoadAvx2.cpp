// The vertex load eight at a time. Built with AVX2 and without fused multiply-add (see the library's CMakeLists.txt:
// a fused product and sum rounds once, not twice, and would give other bits) and called only where the processor has
// AVX2. Each lane takes the same operations in the same order as a lane of VertexTransform::ApplyFour and of the
// four-wide texture-coordinate step in Geometry.cpp, so the loaded vertices are the same bit for bit.

#include "rastra/interpreter/VertexLoad.h"

#include <immintrin.h>

#include <cmath>
#include <cstddef>

namespace Rastra::detail {
namespace {

static_assert(sizeof(RastraVtx) == 16 && offsetof(RastraVtx_t, tc) == 8 && offsetof(RastraVtx_t, cn) == 12,
              "a vertex is read as x, y, z, flag, then tc and cn as two words");
// u, v, the colour and the codes are written as one 16-byte block, the padding byte after guard as 0.
static_assert(offsetof(LoadedVertex, u) == 16 && offsetof(LoadedVertex, v) == 20 &&
                  offsetof(LoadedVertex, color) == 24 && offsetof(LoadedVertex, clip_rej) == 28 &&
                  offsetof(LoadedVertex, ortho) == 29 && offsetof(LoadedVertex, guard) == 30 &&
                  offsetof(LoadedVertex, x_edge) == 32,
              "u to guard are one 16-byte block");

// Eight vertices from v to d. The loads take two vertices each, and the unpacking leaves lanes 0 to 3 with vertices 0,
// 2, 4 and 6 and lanes 4 to 7 with 1, 3, 5 and 7; the stores put each back in its place.
template <bool kPerspective>
inline void LoadEight(const UnlitVertexLoad& load, const __m256 (&spread)[4][4], __m256i scale, __m256i scaleTopBit,
                      const RastraVtx* v, LoadedVertex* d, float (*places)[2]) {
    const __m256i v01 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&v[0]));
    const __m256i v23 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&v[2]));
    const __m256i v45 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&v[4]));
    const __m256i v67 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&v[6]));
    const __m256i p = _mm256_unpacklo_epi16(v01, v23);
    const __m256i q = _mm256_unpacklo_epi16(v45, v67);
    const __m256i xy = _mm256_unpacklo_epi32(p, q);
    const __m256i z = _mm256_unpackhi_epi32(p, q);
    const __m256 fx = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_unpacklo_epi16(xy, xy), 16));
    const __m256 fy = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_unpackhi_epi16(xy, xy), 16));
    const __m256 fz = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_unpacklo_epi16(z, z), 16));
    __m256 out[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; c++) {
        const __m256(&m)[4] = spread[c];
        out[c] = _mm256_add_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(fx, m[0]), _mm256_mul_ps(fy, m[1])), _mm256_mul_ps(fz, m[2])),
            m[3]);
    }
    const __m256 unadjusted = out[0];
    if (load.aspectAdjust) {
        out[0] = _mm256_div_ps(_mm256_mul_ps(out[0], _mm256_set1_ps(4.0f / 3.0f)), _mm256_set1_ps(load.aspectRatio));
    }
    const __m256 w = out[3];
    const __m256 zero = _mm256_setzero_ps();
    const auto bit = [](__m256 mask, int b) {
        return _mm256_and_si256(_mm256_castps_si256(mask), _mm256_set1_epi32(b));
    };
    // The rejection code in the first byte, ortho in the second, the guard code in the third.
    const __m256 minusW = _mm256_xor_ps(w, _mm256_set1_ps(-0.0f));
    const __m256i codes =
        _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(bit(_mm256_cmp_ps(out[0], minusW, _CMP_LT_OS), 1),
                                                        bit(_mm256_cmp_ps(out[0], w, _CMP_GT_OS), 2)),
                                        _mm256_or_si256(bit(_mm256_cmp_ps(out[1], minusW, _CMP_LT_OS), 4),
                                                        bit(_mm256_cmp_ps(out[1], w, _CMP_GT_OS), 8))),
                        bit(_mm256_cmp_ps(out[2], w, _CMP_GT_OS), 32));
    const __m256 w2 = _mm256_add_ps(w, w);
    const __m256i guards = _mm256_or_si256(
        _mm256_or_si256(_mm256_or_si256(bit(_mm256_cmp_ps(_mm256_add_ps(w2, out[0]), zero, _CMP_LT_OS), 0x10000),
                                        bit(_mm256_cmp_ps(_mm256_sub_ps(w2, out[0]), zero, _CMP_LT_OS), 0x20000)),
                        _mm256_or_si256(bit(_mm256_cmp_ps(_mm256_add_ps(w2, out[1]), zero, _CMP_LT_OS), 0x40000),
                                        bit(_mm256_cmp_ps(_mm256_sub_ps(w2, out[1]), zero, _CMP_LT_OS), 0x80000))),
        bit(_mm256_cmp_ps(_mm256_add_ps(w, out[2]), zero, _CMP_LT_OS), 0x100000));
    __m256i words = _mm256_or_si256(codes, guards);
    __m256 edge = _mm256_set1_ps(NAN);
    if constexpr (!kPerspective) {
        // Flat: ortho where w > 0, and the unadjusted x as the edge where it lies within 1 % of w or beyond.
        const __m256 ahead = _mm256_cmp_ps(w, zero, _CMP_GT_OQ);
        words = _mm256_or_si256(words, bit(ahead, 0x100));
        const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), unadjusted);
        const __m256 near = _mm256_cmp_ps(magnitude, _mm256_mul_ps(_mm256_set1_ps(0.99f), w), _CMP_GE_OQ);
        edge = _mm256_blendv_ps(edge, unadjusted, _mm256_and_ps(ahead, near));
    }

    // x / w and y / w; the pairs of lanes 0 to 3 then 4 to 7 are vertices 0, 2, 1, 3, put in order across the halves.
    const __m256 screenX = _mm256_div_ps(out[0], w);
    const __m256 screenY = _mm256_div_ps(out[1], w);
    const __m256 places0213 = _mm256_unpacklo_ps(screenX, screenY);
    const __m256 places4657 = _mm256_unpackhi_ps(screenX, screenY);
    _mm256_storeu_ps(places[0], _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(places0213), 0xD8)));
    _mm256_storeu_ps(places[4], _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(places4657), 0xD8)));

    // x, y, z, w per vertex: a 4 x 4 transpose in each half.
    const __m256 t0 = _mm256_unpacklo_ps(out[0], out[1]);
    const __m256 t1 = _mm256_unpacklo_ps(out[2], out[3]);
    const __m256 t2 = _mm256_unpackhi_ps(out[0], out[1]);
    const __m256 t3 = _mm256_unpackhi_ps(out[2], out[3]);
    const __m256 position[4] = {_mm256_shuffle_ps(t0, t1, 0x44), _mm256_shuffle_ps(t0, t1, 0xEE),
                                _mm256_shuffle_ps(t2, t3, 0x44), _mm256_shuffle_ps(t2, t3, 0xEE)};

    // Texture coordinates as the four-wide step makes them, and the colours beside them.
    const __m256i tail0213 = _mm256_unpackhi_epi32(v01, v23);
    const __m256i tail4657 = _mm256_unpackhi_epi32(v45, v67);
    const __m256i tc = _mm256_unpacklo_epi64(tail0213, tail4657);
    const __m256i colours = _mm256_unpackhi_epi64(tail0213, tail4657);
    const __m256i st = _mm256_add_epi16(_mm256_mulhi_epi16(tc, scale), _mm256_and_si256(tc, scaleTopBit));
    const __m256 stLow = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_unpacklo_epi16(st, st), 16));
    const __m256 stHigh = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_unpackhi_epi16(st, st), 16));
    const __m256i colourWordsLow = _mm256_unpacklo_epi32(colours, words);
    const __m256i colourWordsHigh = _mm256_unpackhi_epi32(colours, words);
    const __m256i blocks[4] = {_mm256_unpacklo_epi64(_mm256_castps_si256(stLow), colourWordsLow),
                               _mm256_unpackhi_epi64(_mm256_castps_si256(stLow), colourWordsLow),
                               _mm256_unpacklo_epi64(_mm256_castps_si256(stHigh), colourWordsHigh),
                               _mm256_unpackhi_epi64(_mm256_castps_si256(stHigh), colourWordsHigh)};

    // Row k of each half is lane k: vertex 2 k in the low half, 2 k + 1 in the high.
#pragma GCC unroll 4
    for (int k = 0; k < 4; k++) {
        LoadedVertex& even = d[2 * k];
        LoadedVertex& odd = d[2 * k + 1];
        _mm_storeu_ps(&even.x, _mm256_castps256_ps128(position[k]));
        _mm_storeu_ps(&odd.x, _mm256_extractf128_ps(position[k], 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&even.u), _mm256_castsi256_si128(blocks[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&odd.u), _mm256_extracti128_si256(blocks[k], 1));
    }
    if constexpr (kPerspective) {
#pragma GCC unroll 8
        for (int k = 0; k < 8; k++) {
            d[k].x_edge = NAN;
        }
    } else {
        alignas(32) float edges[8];
        _mm256_store_ps(edges, edge);
#pragma GCC unroll 4
        for (int k = 0; k < 4; k++) {
            d[2 * k].x_edge = edges[k];
            d[2 * k + 1].x_edge = edges[4 + k];
        }
    }
}

template <bool kPerspective>
size_t LoadAll(const UnlitVertexLoad& load, const RastraVtx* v, size_t n, LoadedVertex* d, float (*places)[2]) {
    // Unrolled: as loops the entries were spread into one array, then copied into another.
    __m256 spread[4][4]; // [coordinate][matrix row]: the matrix entry in every lane
#pragma GCC unroll 4
    for (int r = 0; r < 4; r++) {
#pragma GCC unroll 4
        for (int c = 0; c < 4; c++) {
            spread[c][r] = _mm256_set1_ps(load.mp[r][c]);
        }
    }
    const __m256i scale = _mm256_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(load.scaleT) << 16 | static_cast<uint32_t>(load.scaleS)));
    const __m256i scaleTopBit = _mm256_srai_epi16(scale, 15);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        LoadEight<kPerspective>(load, spread, scale, scaleTopBit, v + i, d + i, places + i);
    }
    return i;
}

} // namespace

size_t LoadUnlitVerticesWide(const UnlitVertexLoad& load, const RastraVtx* v, size_t n, LoadedVertex* d,
                             float (*places)[2]) {
    return load.perspective ? LoadAll<true>(load, v, n, d, places) : LoadAll<false>(load, v, n, d, places);
}

} // namespace Rastra::detail
