#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/Ucode.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Clipping of triangles that leave the guard band: the polygon cut by each of the five planes, then drawn as a fan.
// Only the planes some vertex lies outside of are cut: a pass over a plane no vertex crosses would hand the polygon
// on unchanged. The passes pass vertex indices into one pool rather than copying vertices.
namespace Rastra {

namespace {

constexpr size_t kMaxPoly = 16;
constexpr int kPlanes = 5;
// The three corners and what five passes can add, each at most one vertex per output slot.
constexpr size_t kMaxPool = 3 + kPlanes * kMaxPoly;

// The polygon the first pass makes of the triangle, by which corners lie outside its plane (bit n for corner n): the
// corners kept and the cuts (3 for the cut of the lower edge, 4 for the other), in the order of a pass along the
// edges 0-1, 1-2, 2-0. With none outside (no plane to cut), the triangle itself.
struct FirstPassPolygon {
    uint8_t slots[4];
    uint8_t count;
};
constexpr FirstPassPolygon kFirstPassPolygon[7] = {
    {{0, 1, 2, 0}, 3}, {{3, 1, 2, 4}, 4}, {{0, 3, 4, 2}, 4}, {{3, 2, 4, 0}, 3},
    {{0, 1, 3, 4}, 4}, {{3, 1, 4, 0}, 3}, {{0, 3, 4, 0}, 3},
};

// Signed distances to the five planes in clipping order: left, right, bottom, top (the guard band at twice w) and
// near.
struct PlaneDistances {
    float d[kPlanes];
};

#if defined(__SSE2__)
// The four guard-band distances in one vector, each lane the same sum as alone (w2 - x is w2 + -x exactly); the
// planes a pass cuts the vertex off at are the lanes not at or above 0, so a distance that is no number is outside.
inline uint8_t DistancesOf(__m128 xyzw, PlaneDistances& pd) {
    const __m128 xxyy = _mm_shuffle_ps(xyzw, xyzw, _MM_SHUFFLE(1, 1, 0, 0));
    const __m128 w = _mm_shuffle_ps(xyzw, xyzw, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 band = _mm_add_ps(_mm_add_ps(w, w), _mm_xor_ps(xxyy, _mm_set_ps(-0.0f, 0.0f, -0.0f, 0.0f)));
    _mm_storeu_ps(pd.d, band);
    const float wz = _mm_cvtss_f32(w) + _mm_cvtss_f32(_mm_shuffle_ps(xyzw, xyzw, _MM_SHUFFLE(2, 2, 2, 2)));
    pd.d[4] = wz;
    return static_cast<uint8_t>(static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(band, _mm_setzero_ps()))) |
                                static_cast<unsigned>(!(wz >= 0)) << 4);
}

inline uint8_t DistancesOf(const LoadedVertex& v, PlaneDistances& pd) {
    return DistancesOf(_mm_loadu_ps(&v.x), pd);
}
#else
// The planes a pass cuts the vertex off at: the guard code, with a distance that is no number counted as outside.
inline uint8_t DistancesOf(const LoadedVertex& v, PlaneDistances& pd) {
    const float w2 = 2 * v.w;
    pd = {{w2 + v.x, w2 - v.x, w2 + v.y, w2 - v.y, v.w + v.z}};
    return static_cast<uint8_t>(static_cast<unsigned>(!(pd.d[0] >= 0)) | static_cast<unsigned>(!(pd.d[1] >= 0)) << 1 |
                                static_cast<unsigned>(!(pd.d[2] >= 0)) << 2 |
                                static_cast<unsigned>(!(pd.d[3] >= 0)) << 3 |
                                static_cast<unsigned>(!(pd.d[4] >= 0)) << 4);
}
#endif

// A channel between two channel values, rounded as lround rounds (halves away from zero) and kept to 0-255, without
// the library call. The value lies between the two channels, so below 0 there is only NaN, which the clamp of
// lround's answer made 0.
inline uint8_t LerpChannel(uint8_t a, uint8_t b, float t) {
    const float value = a + (static_cast<float>(b) - a) * t;
    if (!(value >= 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    const int whole = static_cast<int>(value);
    return static_cast<uint8_t>(whole + (value - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// The four channels at once where the vector unit is there: the same sums and the same rounding, lane by lane.
inline RGBA LerpColor(RGBA a, RGBA b, float t) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [&zero](RGBA c) {
        int packed;
        std::memcpy(&packed, &c, sizeof packed);
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero));
    };
    const __m128 fa = widen(a);
    const __m128 value = _mm_add_ps(fa, _mm_mul_ps(_mm_sub_ps(widen(b), fa), _mm_set1_ps(t)));
    const __m128i whole = _mm_cvttps_epi32(value);
    const __m128 half = _mm_cmpge_ps(_mm_sub_ps(value, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
    __m128i rounded = _mm_sub_epi32(whole, _mm_castps_si128(half));
    // No clamp at 255: t is in [0, 1] or no number (a cut's t is dp / (dp - dq) with dp and dq on either side of 0),
    // so each rounded step stays between the two channels, and 255 itself rounds to 255.
    rounded = _mm_and_si128(rounded, _mm_castps_si128(_mm_cmpge_ps(value, _mm_setzero_ps())));
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(rounded, zero), zero));
    RGBA out;
    std::memcpy(&out, &bytes, sizeof out);
    return out;
#else
    return {LerpChannel(a.r, b.r, t), LerpChannel(a.g, b.g, t), LerpChannel(a.b, b.b, t), LerpChannel(a.a, b.a, t)};
#endif
}

// The point at t from p to q, and its plane distances; returns the planes it lies outside of. Position and texture
// coordinates are worked out as vectors (each lane the same three operations as alone) and stored whole, so that
// nothing reads back a vector just written piecewise.
inline uint8_t Intersect(const LoadedVertex& p, const LoadedVertex& q, float t, LoadedVertex& r, PlaneDistances& pd) {
#if defined(__SSE2__)
    const __m128 tt = _mm_set1_ps(t);
    const __m128 pp = _mm_loadu_ps(&p.x);
    const __m128 xyzw = _mm_add_ps(pp, _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(&q.x), pp), tt));
    _mm_storeu_ps(&r.x, xyzw);
    const __m128 puv = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&p.u)));
    const __m128 quv = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&q.u)));
    _mm_store_sd(reinterpret_cast<double*>(&r.u), _mm_castps_pd(_mm_add_ps(puv, _mm_mul_ps(_mm_sub_ps(quv, puv), tt))));
#else
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.z = p.z + (q.z - p.z) * t;
    r.w = p.w + (q.w - p.w) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
#endif
    r.color = LerpColor(p.color, q.color, t);
    // No rejection code: the output works out every vertex's.
    r.ortho = p.ortho;
    r.x_edge = NAN;
#if defined(__SSE2__)
    return DistancesOf(xyzw, pd);
#else
    return DistancesOf(r, pd);
#endif
}

// The rejection code of a vertex in the polygon: x < -w, x > w, y < -w, y > w and, as bit 5, z > w.
inline uint8_t RejectionCode(const LoadedVertex& d) {
#if defined(__SSE2__)
    const __m128 xyzw = _mm_loadu_ps(&d.x);
    const __m128 w = _mm_shuffle_ps(xyzw, xyzw, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 below = _mm_cmplt_ps(xyzw, _mm_xor_ps(w, _mm_set1_ps(-0.0f)));
    const __m128 above = _mm_cmpgt_ps(xyzw, w);
    // Interleaved, the x and y lanes give bits 0 to 3 in order; z above w is lane 1 of the high half.
    const auto xy = static_cast<unsigned>(_mm_movemask_ps(_mm_unpacklo_ps(below, above)));
    const auto z = static_cast<unsigned>(_mm_movemask_ps(_mm_unpackhi_ps(below, above)));
    return static_cast<uint8_t>(xy | (z & 2) << 4);
#else
    return static_cast<uint8_t>(static_cast<unsigned>(d.x < -d.w) | static_cast<unsigned>(d.x > d.w) << 1 |
                                static_cast<unsigned>(d.y < -d.w) << 2 | static_cast<unsigned>(d.y > d.w) << 3 |
                                static_cast<unsigned>(d.z > d.w) << 5);
#endif
}

// Whether the whole triangle is culled before it is cut, with nothing lost that cutting it first would have done.
// Its pieces keep its winding, so each would be culled; drawing them would first have marked the run as showing 3D
// and reset the widescreen clip of the last triangle, so the shortcut is taken only once both are as the pieces
// would leave them. A triangle whose winding is too close to edge-on to call (or with a w of 0) is cut as before.
bool CulledBeforeClipping(const Interpreter& gfx, const LoadedVertex& a, const LoadedVertex& b, const LoadedVertex& c) {
    const uint32_t cull = gfx.mZsp->geometry_mode & get_attr(CULL_BOTH);
    if (cull == 0 || a.ortho || b.ortho || c.ortho || !(gRunFlags.seen3DThisRun || gfx.mTargets.mFbActive) ||
        gRunFlags.lastClip43 || gRunFlags.wideFade || Env::TriangleTraces().triLog) {
        return false;
    }
    if (cull == get_attr(CULL_BOTH)) {
        return true;
    }
    // The winding in clip space: the determinant of (x, y, w) has the sign the culling test gives the pieces.
#if defined(__SSE2__)
    // In floats, a lane per row of the cross product. Its error is below 5 float epsilons of the sum of the
    // products' sizes, which the product of the rows' sums bounds, so a determinant past 1.01e-4 of that product
    // (with every row's sum well inside the float range, so that nothing overflows or is lost below it) is one that
    // in exact numbers lies past 1e-4 of it, with the same sign: a call the same test in doubles makes too.
    const auto xyw = [](const LoadedVertex& v) {
        const __m128 p = _mm_loadu_ps(&v.x);
        return _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 1, 0));
    };
    const __m128 pa = xyw(a);
    const __m128 pb = xyw(b);
    const __m128 pc = xyw(c);
    // b x c: (by cw - bw cy, bw cx - bx cw, bx cy - by cx), and bw cw - bw cw in the last lane.
    const __m128 minors = _mm_sub_ps(
        _mm_mul_ps(_mm_shuffle_ps(pb, pb, _MM_SHUFFLE(3, 0, 2, 1)), _mm_shuffle_ps(pc, pc, _MM_SHUFFLE(3, 1, 0, 2))),
        _mm_mul_ps(_mm_shuffle_ps(pb, pb, _MM_SHUFFLE(3, 1, 0, 2)), _mm_shuffle_ps(pc, pc, _MM_SHUFFLE(3, 0, 2, 1))));
    const __m128 terms = _mm_mul_ps(pa, minors);
    const __m128 pairs = _mm_add_ps(terms, _mm_movehl_ps(terms, terms));
    const float det = _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1))));
    // The rows' sums of sizes in lanes 0 to 2.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 ma = _mm_and_ps(pa, magnitude);
    const __m128 mb = _mm_and_ps(pb, magnitude);
    const __m128 mc = _mm_and_ps(pc, magnitude);
    const __m128 xy = _mm_unpacklo_ps(ma, mb);
    const __m128 ww = _mm_unpackhi_ps(ma, mb);
    const __m128 sums = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(xy, mc), _mm_shuffle_ps(xy, mc, _MM_SHUFFLE(1, 1, 3, 2))),
                                   _mm_shuffle_ps(ww, mc, _MM_SHUFFLE(2, 2, 1, 0)));
    const __m128 w = _mm_shuffle_ps(ww, pc, _MM_SHUFFLE(2, 2, 1, 0));
    // Every sum in [2^-30, 2^30] (no number fails this) and no w of 0.
    const int usable = _mm_movemask_ps(
        _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(sums, _mm_set1_ps(0x1p-30f)), _mm_cmple_ps(sums, _mm_set1_ps(0x1p30f))),
                   _mm_cmpneq_ps(w, _mm_setzero_ps())));
    const float scale = _mm_cvtss_f32(sums) * _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1))) *
                        _mm_cvtss_f32(_mm_movehl_ps(sums, sums));
    if ((usable & 7) != 7 || !(std::fabs(det) > 1.01e-4f * scale)) {
        return false;
    }
#else
    const double ax = a.x, ay = a.y, aw = a.w, bx = b.x, by = b.y, bw = b.w, cx = c.x, cy = c.y, cw = c.w;
    const double det = ax * (by * cw - cy * bw) - ay * (bx * cw - cx * bw) + aw * (bx * cy - cx * by);
    const double scale = (std::fabs(ax) + std::fabs(ay) + std::fabs(aw)) *
                         (std::fabs(bx) + std::fabs(by) + std::fabs(bw)) *
                         (std::fabs(cx) + std::fabs(cy) + std::fabs(cw));
    if (aw == 0.0 || bw == 0.0 || cw == 0.0 || !(std::fabs(det) > 1e-4 * scale)) {
        return false;
    }
#endif
    // The pieces' test: cross = -det / |w1 w2 w3|, negated again by bit 0 of the extra geometry mode.
    const bool crossPositive = (det < 0) != ((gfx.mZsp->extra_geometry_mode & 1) != 0);
    if (cull == get_attr(CULL_FRONT)) {
        return !crossPositive;
    }
    return crossPositive;
}

} // namespace

bool Interpreter::ClipPolygon(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx, bool keptSetupHolds) {
    LoadedVertex* lv = mZsp->loaded_vertices;
    const LoadedVertex* corner[3] = {&lv[vtx1_idx], &lv[vtx2_idx], &lv[vtx3_idx]};
    if (!mDraw.mClip43ThisTri && CulledBeforeClipping(*this, *corner[0], *corner[1], *corner[2])) {
        return true;
    }

    // Vertex pool: the corners first, then each cut's new vertices. A plane is cut when any vertex made so far lies
    // outside it (an over-count only costs a pass that changes nothing). The corners stay where they are loaded,
    // unless they are clip slots themselves, which the result overwrites.
    LoadedVertex made[kMaxPool];
    const LoadedVertex* pool[kMaxPool];
    PlaneDistances dist[kMaxPool];
    uint8_t crossed = 0;
    const bool cornersInClipSlots =
        vtx1_idx >= kClipVertexBase || vtx2_idx >= kClipVertexBase || vtx3_idx >= kClipVertexBase;
    // Unrolled: a loop of three is a counter and a branch per corner.
#pragma GCC unroll 3
    for (int i = 0; i < 3; i++) {
        crossed |= DistancesOf(*corner[i], dist[i]);
    }
    if (cornersInClipSlots) {
        for (int i = 0; i < 3; i++) {
            made[i] = *corner[i];
            pool[i] = &made[i];
        }
    } else {
        for (int i = 0; i < 3; i++) {
            pool[i] = corner[i];
        }
    }
    size_t poolSize = 3;
    // One slot of slack: a kept corner is written before it is known to be kept.
    uint8_t polys[2][kMaxPoly + 1];
    int cur = 0;
    // The crossed planes in order, found from the bits rather than by asking each plane: a plane a cut adds to the
    // crossed set is still visited when it comes after the current one, as in a pass over all five.
    unsigned todo = crossed;
    unsigned outside = 0;
    if (todo != 0) {
        // The first pass cuts the triangle itself: which corners lie outside its plane tells the polygon at once, the
        // same vertices in the same order as the pass below makes, without its bookkeeping.
        const int first = __builtin_ctz(todo);
        outside = static_cast<unsigned>(!(dist[0].d[first] >= 0)) |
                  static_cast<unsigned>(!(dist[1].d[first] >= 0)) << 1 |
                  static_cast<unsigned>(!(dist[2].d[first] >= 0)) << 2;
        if (outside == 7) {
            return true;
        }
        // The cuts take slots 3 and 4 of the pool in the order of their edges (edge e from corner e to the next).
        // Chosen by branches rather than by edge numbers worked out from the distances: a predicted branch lets the
        // cuts' loads start before the distances are known.
        const auto cut = [&](uint8_t p, uint8_t q) {
            const float dp = dist[p].d[first];
            const float dq = dist[q].d[first];
            const size_t added = poolSize++;
            crossed |= Intersect(*pool[p], *pool[q], dp / (dp - dq), made[added], dist[added]);
            pool[added] = &made[added];
        };
        if ((outside & 1) != ((outside >> 1) & 1)) {
            cut(0, 1);
        }
        if (((outside >> 1) & 1) != ((outside >> 2) & 1)) {
            cut(1, 2);
        }
        if (((outside >> 2) & 1) != (outside & 1)) {
            cut(2, 0);
        }
        todo = crossed & (~0u << (first + 1)) & ((1u << kPlanes) - 1);
    }
    std::memcpy(polys[0], kFirstPassPolygon[outside].slots, sizeof kFirstPassPolygon[0].slots);
    size_t count = kFirstPassPolygon[outside].count;
    while (todo != 0) {
        const int plane = __builtin_ctz(todo);
        const uint8_t* in = polys[cur];
        uint8_t* out = polys[cur ^ 1];
        size_t outCount = 0;
        for (size_t i = 0; i < count; i++) {
            const uint8_t p = in[i];
            const uint8_t q = in[i + 1 == count ? 0 : i + 1];
            const float dp = dist[p].d[plane];
            const float dq = dist[q].d[plane];
            // Whether a corner is kept depends on the data: no branch for it.
            out[outCount] = p;
            outCount += static_cast<size_t>(dp >= 0 && outCount < kMaxPoly);
            if ((dp >= 0) != (dq >= 0) && outCount < kMaxPoly) {
                const size_t added = poolSize++;
                crossed |= Intersect(*pool[p], *pool[q], dp / (dp - dq), made[added], dist[added]);
                pool[added] = &made[added];
                out[outCount++] = static_cast<uint8_t>(added);
            }
        }
        count = outCount;
        cur ^= 1;
        if (count <= 2) {
            return true;
        }
        todo = crossed & (~0u << (plane + 1)) & ((1u << kPlanes) - 1);
    }

    // A corner that stays where it is loaded brings its position codes along; the cuts' are worked out.
    const uint8_t cornerSlot[3] = {vtx1_idx, vtx2_idx, vtx3_idx};
    ZSP& zsp = *mZsp;
    for (size_t i = 0; i < count; i++) {
        const uint8_t k = polys[cur][i];
        LoadedVertex& d = lv[kClipVertexBase + i];
        d = *pool[k];
        d.clip_rej = RejectionCode(d);
        if (k < 3 && !cornersInClipSlots) {
            std::memcpy(zsp.screen_places[kClipVertexBase + i], zsp.screen_places[cornerSlot[k]],
                        sizeof zsp.screen_places[0]);
        } else {
            SetPositionCodes(zsp, kClipVertexBase + i);
        }
    }
    return DrawClipFan(count, keptSetupHolds);
}

} // namespace Rastra
