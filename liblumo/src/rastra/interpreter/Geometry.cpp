/*
 * Runs the geometry commands of display lists: matrices, vertices, lights, segment and fog words,
 * and texture scale, with the results kept in mZsp, mZdp and mRun. Matrix commands mark the
 * combined matrix stale, and SettleCombinedMatrix works it out before vertices are loaded or the
 * stack is emptied. GfxSpVertex fills loaded_vertices through a batch path for unlit, unfogged
 * vertices and a per-vertex path for the others. Light directions are recomputed at the first lit
 * vertex after lights_changed was set. The vector and scalar versions of a step are meant to give
 * the same bits, so a change to one belongs in the others too.
 */
#include "rastra/interpreter/Interpreter.h"

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDiagnostics.h"
#include "rastra/interpreter/Ucode.h"
#include "rastra/interpreter/VertexLoad.h"

#include "lumo/utils/Math.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Rastra {

namespace {
// Operands come from the list. Null and small values mean "none"; anything else that is not a host address (a
// console address nothing resolved, a stray segment base) is dropped with one log line, never read.
bool ReadableOperand(InterpreterDiagnostics& diagnostics, const void* p, const char* what) {
    if (reinterpret_cast<uintptr_t>(p) < 0x10000) {
        return false;
    }
    if (!IsHostAddress(p)) {
        if (diagnostics.consoleAddress.Take()) {
            SPDLOG_ERROR("{} operand {} is not a host address (a console address nothing resolved?); the command is "
                         "skipped",
                         what, p);
        }
        return false;
    }
    // This accepts the address alone; how many bytes can be read behind it is not checked here.
    return true;
}

constexpr float kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// The model-view top, or the identity while a pop has emptied the stack.
const float (*TopOf(const ZSP& zsp))[4] {
    // The size counts the entries in use, so the top is at size - 1; with size 0 that index would
    // lie before the array.
    return zsp.modelview_matrix_stack_size == 0 ? kIdentity
                                                : zsp.modelview_matrix_stack[zsp.modelview_matrix_stack_size - 1];
}

// Decodes a fixed-point matrix: words 0 to 7 hold the whole parts, two to a word, and words 8 to
// 15 the fractions in the same order, the first entry of a pair in the upper half. Whole word
// 0x0001FFFF with fraction word 0x80004000 gives 0x00018000, which is 1.5, and 0xFFFF4000, which
// is -0.75.
void ConvertMtx(const int32_t* mtx, float out[4][4]) {
#if defined(__SSE2__)
    // Four words of whole parts and four of fractions make eight entries; the division by 2^16 is exact either way.
    for (int half = 0; half < 2; half++) {
        const __m128i ints = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mtx + 4 * half));
        const __m128i fracs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mtx + 8 + 4 * half));
        const __m128i hi = _mm_or_si128(_mm_and_si128(ints, _mm_set1_epi32(static_cast<int32_t>(0xFFFF0000u))),
                                        _mm_srli_epi32(fracs, 16));
        const __m128i lo = _mm_or_si128(_mm_slli_epi32(ints, 16), _mm_and_si128(fracs, _mm_set1_epi32(0xFFFF)));
        const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
        // hi holds the even entries and lo the odd ones; interleaving them restores the matrix
        // order, so each half of the input fills two rows.
        _mm_storeu_ps(out[2 * half], _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi32(hi, lo)), scale));
        _mm_storeu_ps(out[2 * half + 1], _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi32(hi, lo)), scale));
    }
#else
    const uint32_t* words = reinterpret_cast<const uint32_t*>(mtx);
    for (int i = 0; i < 8; i++) {
        const uint32_t ints = words[i];
        const uint32_t fracs = words[8 + i];
        const auto hi = static_cast<int32_t>((ints & 0xFFFF0000u) | (fracs >> 16));
        const auto lo = static_cast<int32_t>((ints << 16) | (fracs & 0xFFFFu));
        // Word i holds entries 2i and 2i + 1: word 5 gives entries 10 and 11, which are row 2,
        // columns 2 and 3.
        out[(2 * i) / 4][(2 * i) % 4] = static_cast<float>(hi) / 65536.0f;
        out[(2 * i + 1) / 4][(2 * i + 1) % 4] = static_cast<float>(lo) / 65536.0f;
    }
#endif
}

// Texture coordinates wrap like the console's 16-bit arithmetic; NaN reads as 0.
int16_t ToS16(float value) {
    // Written as a negated comparison so that NaN, which fails every comparison, takes this branch
    // too. Values of 2^31 and more would not fit the int32_t cast below.
    if (!(std::fabs(value) < 2147483648.0f)) {
        return 0;
    }
    // The fraction is dropped first and then the low 16 bits are kept: 40000.7 becomes 40000,
    // which wraps to -25536.
    return static_cast<int16_t>(static_cast<uint32_t>(static_cast<int32_t>(std::trunc(value))));
}

// A vertex's clip position through the model-view-projection matrix, x adjusted for the aspect ratio, and its
// rejection code (bits: x < -w, x > w, y < -w, y > w and, as bit 5, z > w). The four coordinates are worked out at
// once where the vector unit is there: each lane takes the same products and sums in the same order as alone, and
// multiplying or dividing the other lanes by 1 changes nothing, so the result is the same bit for bit.
class VertexTransform {
public:
    VertexTransform(const float (*mp)[4], const Interpreter::XAspect& aspect) : mMp(mp), mAspect(aspect) {
#if defined(__SSE2__)
        for (int r = 0; r < 4; r++) {
            mRows[r] = _mm_loadu_ps(mp[r]);
        }
        // Only the x lane is adjusted: with a ratio of 16/9, x is multiplied by 4/3 and divided by
        // 16/9, which is 0.75 in all. The two steps stay separate, as in ApplyFour, because a
        // single factor could round differently.
        mAspectMul = _mm_setr_ps(aspect.adjust ? 4.0f / 3.0f : 1.0f, 1.0f, 1.0f, 1.0f);
        mAspectDiv = _mm_setr_ps(aspect.adjust ? aspect.ratio : 1.0f, 1.0f, 1.0f, 1.0f);
        // ApplyFour works on one coordinate of four vertices at a time, so it needs each matrix
        // entry repeated in every lane; Apply uses the rows as they are.
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                mSpread[c][r] = _mm_set1_ps(mp[r][c]);
            }
        }
#endif
    }

#if defined(__SSE2__)
    // Four vertices at once, one in each lane: per vertex the same products and sums in the same order as Apply, and
    // the aspect's product and quotient only where Apply takes them (by 1 they change nothing), so the same bits. One
    // division then serves four vertices. Writes x, y, z, w, clip_rej and the position codes of d[0..3] and their x
    // before the aspect.
    void ApplyFour(const RastraVtx* v, LoadedVertex* d, float (*places)[2], float unadjusted[4]) const {
        // The four positions as 32-bit lanes: each vertex's 16-bit x, y and z interleaved, then widened with sign.
        const __m128i v01 = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[0])),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[1])));
        const __m128i v23 = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[2])),
                                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v[3])));
        // v01 and v23 hold their vertices' x, then y, then z, so this gathers four x and four y in
        // one register and four z in the low half of the other.
        const __m128i xy = _mm_unpacklo_epi32(v01, v23);
        const __m128i z = _mm_unpackhi_epi32(v01, v23);
        // Pairing a 16-bit value with itself puts it in the upper half of a 32-bit lane, and the
        // arithmetic shift brings it down with its sign: 0xFFFE becomes 0xFFFEFFFE and then
        // 0xFFFFFFFE, still -2.
        const __m128 fx = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(xy, xy), 16));
        const __m128 fy = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(xy, xy), 16));
        const __m128 fz = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(z, z), 16));
        __m128 out[4];
        // Unrolled, as the stores below: the loops would otherwise stay, a branch and a counter per vertex.
#pragma GCC unroll 4
        for (int c = 0; c < 4; c++) {
            const __m128(&m)[4] = mSpread[c];
            out[c] = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, m[0]), _mm_mul_ps(fy, m[1])), _mm_mul_ps(fz, m[2])), m[3]);
        }
        // Saved before the aspect step, because x_edge is decided on the unadjusted x.
        _mm_storeu_ps(unadjusted, out[0]);
        if (mAspect.adjust) {
            out[0] = _mm_div_ps(_mm_mul_ps(out[0], _mm_set1_ps(4.0f / 3.0f)), _mm_set1_ps(mAspect.ratio));
        }
        // Each lane's code from the comparisons' all-ones masks, one bit taken from each.
        const __m128 w = out[3];
        // Flips only the sign bit, which negates w exactly.
        const __m128 minusW = _mm_xor_ps(w, _mm_set1_ps(-0.0f));
        const auto bit = [](__m128 mask, int b) { return _mm_and_si128(_mm_castps_si128(mask), _mm_set1_epi32(b)); };
        const __m128i codes = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(bit(_mm_cmplt_ps(out[0], minusW), 1), bit(_mm_cmpgt_ps(out[0], w), 2)),
                         _mm_or_si128(bit(_mm_cmplt_ps(out[1], minusW), 4), bit(_mm_cmpgt_ps(out[1], w), 8))),
            bit(_mm_cmpgt_ps(out[2], w), 32));
        // The guard codes as GuardCode makes them (2 w is w + w, and w2 - x is w2 + -x, exactly), in the next byte.
        const __m128 w2 = _mm_add_ps(w, w);
        const __m128 zero = _mm_setzero_ps();
        // The guard limit for x and y is twice as wide as the rejection limit. With w = 1 and x =
        // 1.5, the rejection code gets bit 2 for x > w, but 2 - 1.5 is not below 0, so no guard
        // bit is set. Bit 0x1000 marks z < -w, which the rejection code leaves out.
        const __m128i guards =
            _mm_or_si128(_mm_or_si128(_mm_or_si128(bit(_mm_cmplt_ps(_mm_add_ps(w2, out[0]), zero), 0x100),
                                                   bit(_mm_cmplt_ps(_mm_sub_ps(w2, out[0]), zero), 0x200)),
                                      _mm_or_si128(bit(_mm_cmplt_ps(_mm_add_ps(w2, out[1]), zero), 0x400),
                                                   bit(_mm_cmplt_ps(_mm_sub_ps(w2, out[1]), zero), 0x800))),
                         bit(_mm_cmplt_ps(_mm_add_ps(w, out[2]), zero), 0x1000));
        alignas(16) int32_t code[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(code), _mm_or_si128(codes, guards));
        // x / w and y / w of vertices 0 and 1, then of 2 and 3, each pair stored whole.
        const __m128 screenX = _mm_div_ps(out[0], w);
        const __m128 screenY = _mm_div_ps(out[1], w);
        const __m128 places01 = _mm_unpacklo_ps(screenX, screenY);
        const __m128 places23 = _mm_unpackhi_ps(screenX, screenY);
        _mm_storeu_ps(places[0], places01);
        _mm_storeu_ps(places[2], places23);
        // Turns one register per coordinate into one per vertex. The store below then writes x, y,
        // z and w together, so these four fields must stay adjacent and in this order.
        _MM_TRANSPOSE4_PS(out[0], out[1], out[2], out[3]);
#pragma GCC unroll 4
        for (int i = 0; i < 4; i++) {
            _mm_storeu_ps(&d[i].x, out[i]);
            d[i].clip_rej = static_cast<uint8_t>(code[i]);
            // The guard bits were placed one byte up so that both codes fit in one lane; the shift
            // moves 0x100 to 0x1000 down to 1 to 16.
            d[i].guard = static_cast<uint8_t>(code[i] >> 8);
        }
    }
#endif

    // Writes x, y, z, w, clip_rej and the position codes of a slot; returns x before the aspect adjustment.
    float Apply(float x, float y, float z, ZSP& zsp, size_t slot) const {
        LoadedVertex& d = zsp.loaded_vertices[slot];
#if defined(__SSE2__)
        const __m128 clip = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), mRows[0]), _mm_mul_ps(_mm_set1_ps(y), mRows[1])),
                       _mm_mul_ps(_mm_set1_ps(z), mRows[2])),
            mRows[3]);
        const __m128 adjusted = _mm_div_ps(_mm_mul_ps(clip, mAspectMul), mAspectDiv);
        _mm_storeu_ps(&d.x, adjusted);
        const __m128 w = _mm_shuffle_ps(adjusted, adjusted, _MM_SHUFFLE(3, 3, 3, 3));
        const auto below =
            static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(adjusted, _mm_xor_ps(w, _mm_set1_ps(-0.0f)))));
        const auto above = static_cast<unsigned>(_mm_movemask_ps(_mm_cmpgt_ps(adjusted, w)));
        // Mask bit 0 is x, bit 1 is y and bit 2 is z; the other lane results are ignored. With x >
        // w and y < -w, above has bit 1 and below has bit 2, which gives 2 | 4 = 6. Bit 4 stays
        // clear.
        d.clip_rej = static_cast<uint8_t>((below & 1) | (above & 1) << 1 | (below & 2) << 1 | (above & 2) << 2 |
                                          (above & 4) << 3);
        // Must follow the store of the position: it is given only the slot and has to find the
        // coordinates there.
        SetPositionCodes(zsp, slot);
        return _mm_cvtss_f32(clip);
#else
        const float(*mp)[4] = mMp;
        const float cx = x * mp[0][0] + y * mp[1][0] + z * mp[2][0] + mp[3][0];
        const float cy = x * mp[0][1] + y * mp[1][1] + z * mp[2][1] + mp[3][1];
        const float cz = x * mp[0][2] + y * mp[1][2] + z * mp[2][2] + mp[3][2];
        const float w = x * mp[0][3] + y * mp[1][3] + z * mp[2][3] + mp[3][3];
        const float ax = mAspect.Apply(cx);
        d.clip_rej = static_cast<uint8_t>(static_cast<unsigned>(ax < -w) | static_cast<unsigned>(ax > w) << 1 |
                                          static_cast<unsigned>(cy < -w) << 2 | static_cast<unsigned>(cy > w) << 3 |
                                          static_cast<unsigned>(cz > w) << 5);
        d.x = ax;
        d.y = cy;
        d.z = cz;
        d.w = w;
        SetPositionCodes(zsp, slot);
        return cx;
#endif
    }

private:
    [[maybe_unused]] const float (*mMp)[4];
    [[maybe_unused]] Interpreter::XAspect mAspect;
#if defined(__SSE2__)
    __m128 mRows[4];
    __m128 mAspectMul;
    __m128 mAspectDiv;
    __m128 mSpread[4][4]; // [coordinate][matrix row]: the matrix entry in every lane
#endif
};

// Whether the eight-wide step may run, asked of the processor once.
bool WideVertexLoad() {
    static const bool sWide = detail::WideVertexLoadAvailable();
    return sWide;
}

// w depends on the vertex only if one of these three entries is not 0; otherwise it is mp[3][3]
// for every vertex.
bool IsPerspective(const float (*mp)[4]) {
    return mp[0][3] != 0.0f || mp[1][3] != 0.0f || mp[2][3] != 0.0f;
}

// Positions and rejection codes of vertices first to n, four at a time where the vector unit is there; the unadjusted
// x only decides the edge.
void LoadPositions(const VertexTransform& transform, const RastraVtx* vertices, size_t first, size_t n, ZSP& zsp,
                   size_t dest, float* unadjustedX) {
#if defined(__SSE2__)
    // Full groups of four go first, and the loop below takes the one to three left over: 30
    // vertices from 0 make seven groups and two single ones. dest is added on the output side
    // only; vertices and unadjustedX count from the start of the load.
    for (; first + 4 <= n; first += 4) {
        transform.ApplyFour(vertices + first, &zsp.loaded_vertices[dest + first], &zsp.screen_places[dest + first],
                            unadjustedX + first);
    }
#endif
    for (size_t i = first; i < n; i++) {
        const RastraVtx_t& v = vertices[i].v;
        unadjustedX[i] = transform.Apply(v.ob[0], v.ob[1], v.ob[2], zsp, dest + i);
    }
}

// Unlit, unfogged vertices: the colour comes as loaded and the modes are read once, not per vertex (the vertex writes
// could alias them for all the compiler knows). Eight at a time first where wide (the processor has AVX2), then the
// rest as on any processor.
void LoadUnlitVerticesWith(ZSP& zsp, const Interpreter::XAspect& aspect, const RastraVtx* vertices, size_t n_vertices,
                           size_t dest_index, bool wide) {
    const float(*mp)[4] = zsp.MP_matrix;
    const bool perspective = IsPerspective(mp);
    // Widened to 32 bits so that the product with a texture coordinate fits: 32768 * 65535 is
    // 2147450880, just below 2^31.
    const int32_t scaleS = zsp.texture_scaling_factor.s;
    const int32_t scaleT = zsp.texture_scaling_factor.t;
    LoadedVertex* const out = &zsp.loaded_vertices[dest_index];
    size_t first = 0;
    if (wide) {
        const detail::UnlitVertexLoad load{
            mp, aspect.adjust, aspect.ratio, perspective, zsp.texture_scaling_factor.s, zsp.texture_scaling_factor.t};
        // Returns how many leading vertices it has finished in full, so only those from first on
        // go through the steps below.
        first = detail::LoadUnlitVerticesWide(load, vertices, n_vertices, out, &zsp.screen_places[dest_index]);
        if (first == n_vertices) {
            return;
        }
    }
    const VertexTransform transform(mp, aspect);
    // Entries before first are never filled and must not be read. The fixed size is also why
    // n_vertices may not exceed kConsoleVertexCount.
    float unadjustedX[kConsoleVertexCount];
    LoadPositions(transform, vertices, first, n_vertices, zsp, dest_index, unadjustedX);
    if (perspective) {
        // Unrolled: the loop's own test and count would cost twice its two stores.
#pragma GCC unroll 4
        for (size_t i = first; i < n_vertices; i++) {
            out[i].ortho = false;
            out[i].x_edge = NAN;
        }
    }
    for (size_t i = first; i < n_vertices && !perspective; i++) {
        LoadedVertex& d = out[i];
        const float cx = unadjustedX[i];
        const float w = d.w;
        d.ortho = w > 0.0f;
        // Keeps the unadjusted x of a vertex that lies at or beyond 99% of the half-width, and NaN
        // for any other. With w = 1, an x of -1 is kept while 0.5 gives NaN.
        d.x_edge = (w > 0.0f && std::fabs(cx) >= 0.99f * w) ? cx : NAN;
    }
    size_t i = first;
#if defined(__SSE2__)
    // Four vertices at once. (tc * scale) >> 16 kept to 16 bits is the high half of the 16-bit product plus tc where
    // the scale's top bit is set (the product takes the scale as signed), all modulo 2^16: the same numbers.
    const __m128i scale =
        _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(scaleT) << 16 | static_cast<uint32_t>(scaleS)));
    // All ones where the scale is 0x8000 or more, which the signed product reads as 65536 too
    // small. For tc 100 and scale 0x8000 the high half is -50; adding tc gives 50, the same as
    // (100 * 32768) >> 16.
    const __m128i scaleTopBit = _mm_srai_epi16(scale, 15);
    static_assert(offsetof(RastraVtx_t, tc) == 8 && offsetof(RastraVtx_t, cn) == 12, "tc and cn end a vertex");
    static_assert(offsetof(LoadedVertex, v) == offsetof(LoadedVertex, u) + 4, "u and v are stored as a pair");
    for (; i + 4 <= n_vertices; i += 4) {
        const auto load = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&vertices[i + k])); };
        // tc and cn of vertices 0 and 1, then of 2 and 3.
        const __m128i tail01 = _mm_unpackhi_epi32(load(0), load(1));
        const __m128i tail23 = _mm_unpackhi_epi32(load(2), load(3));
        // Each tail holds two coordinate pairs followed by two colours. The low halves joined give
        // the pairs of all four vertices; the colours are copied from the source further down.
        const __m128i tc = _mm_unpacklo_epi64(tail01, tail23);
        const __m128i st = _mm_add_epi16(_mm_mulhi_epi16(tc, scale), _mm_and_si128(tc, scaleTopBit));
        const __m128 st01 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(st, st), 16));
        const __m128 st23 = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(st, st), 16));
        // Each store writes two floats, u and v of one vertex, which is why the assertion above
        // requires them to be neighbours.
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[i].u), st01);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&out[i + 1].u), st01);
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[i + 2].u), st23);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&out[i + 3].u), st23);
#pragma GCC unroll 4
        for (size_t k = 0; k < 4; k++) {
            std::memcpy(&out[i + k].color, vertices[i + k].v.cn, sizeof out[i + k].color);
        }
    }
#endif
    for (; i < n_vertices; i++) {
        const RastraVtx_t& vtx = vertices[i].v;
        LoadedVertex& d = out[i];
        // The scale is a fraction of 65536, and the shift rounds down: 1024 with scale 0x8000
        // gives 512, with 0xFFFF it gives 1023, and -1 with 0x8000 gives -1.
        d.u = static_cast<int16_t>((static_cast<int32_t>(vtx.tc[0]) * scaleS) >> 16);
        d.v = static_cast<int16_t>((static_cast<int32_t>(vtx.tc[1]) * scaleT) >> 16);
        static_assert(sizeof d.color == sizeof vtx.cn, "the colour is copied whole");
        std::memcpy(&d.color, vtx.cn, sizeof d.color);
    }
}
} // namespace

// res may be the same array as a or b, and GfxSpMatrix relies on this when it multiplies into its
// own operand. Both versions therefore finish all products before they write to res.
void Interpreter::MatrixMul(float res[4][4], const float a[4][4], const float b[4][4]) {
#if defined(__SSE2__)
    // A row at a time: each lane sums its four products in the same order as alone, so the result is the same bits.
    const __m128 b0 = _mm_loadu_ps(b[0]);
    const __m128 b1 = _mm_loadu_ps(b[1]);
    const __m128 b2 = _mm_loadu_ps(b[2]);
    const __m128 b3 = _mm_loadu_ps(b[3]);
    __m128 rows[4];
    for (int i = 0; i < 4; i++) {
        rows[i] = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[i][0]), b0), _mm_mul_ps(_mm_set1_ps(a[i][1]), b1)),
                       _mm_mul_ps(_mm_set1_ps(a[i][2]), b2)),
            _mm_mul_ps(_mm_set1_ps(a[i][3]), b3));
    }
    for (int i = 0; i < 4; i++) {
        _mm_storeu_ps(res[i], rows[i]);
    }
#else
    float tmp[4][4];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            tmp[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
        }
    }
    std::memcpy(res, tmp, sizeof(tmp));
#endif
}

// Each result is the dot product of a with one row of b, which multiplies by the transpose of the
// upper 3 x 3 part. For a pure rotation this is the inverse, so it takes a direction back into the
// model's space, where the vertex normals are. Reading a first lets res be the same array.
void Interpreter::TransposedMatrixMul(float res[3], const float a[3], const float b[4][4]) {
    const float x = a[0], y = a[1], z = a[2];
    res[0] = x * b[0][0] + y * b[0][1] + z * b[0][2];
    res[1] = x * b[1][0] + y * b[1][1] + z * b[1][2];
    res[2] = x * b[2][0] + y * b[2][1] + z * b[2][2];
}

// A zero vector divides 0 by 0 and becomes NaN. RecomputeLightCoeffs replaces that for the look-at
// vectors, and in LightVertex a NaN intensity fails the test for being above 0 and adds nothing.
void Interpreter::NormalizeVector(float v[3]) {
    const float s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    v[0] /= s;
    v[1] /= s;
    v[2] /= s;
}

void Interpreter::CalculateNormalDir(const RastraLight_t* light, float coeffs[3]) {
    const float dir[3] = {light->dir[0] / 127.0f, light->dir[1] / 127.0f, light->dir[2] / 127.0f};
    TransposedMatrixMul(coeffs, dir, TopOf(*mZsp));
    NormalizeVector(coeffs);
}

// Takes the matrix from the list, or its replacement, and loads it or multiplies it into the
// projection or the model-view top. The new matrix goes on the left of a product, so vertices pass
// through it first.
void Interpreter::GfxSpMatrix(uint8_t params, const int32_t* mtx) {
    if (!ReadableOperand(mDiagnostics, mtx, "Matrix")) {
        return;
    }
    ZSP& zsp = *mZsp;
    float m[4][4];
    const MtxF* replacement = nullptr;
    if (!gRunFlags.inOffscreen && mRun.mCurMtxReplacements != nullptr) {
        // Replacements are found by the address the list names, not by content, and are left out
        // while drawing off screen.
        const auto it = mRun.mCurMtxReplacements->find(reinterpret_cast<MtxS*>(const_cast<int32_t*>(mtx)));
        if (it != mRun.mCurMtxReplacements->end()) {
            replacement = &it->second;
        }
    }
    if (replacement != nullptr) {
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                // Cuts the replacement to steps of 1/65536, the precision of a decoded list
                // matrix: 0.1 becomes 6553 / 65536.
                m[r][c] = std::trunc(replacement->mf[r][c] * 65536.0f) / 65536.0f;
            }
        }
    } else {
        ConvertMtx(mtx, m);
    }

    // The raw words are those of the list, while the values on the second line come from m and so
    // show a replacement if one was used.
    if (Env::MtxLog()) {
        std::fprintf(stderr, "[mtxraw]");
        for (int i = 0; i < 16; i++) {
            std::fprintf(stderr, " %08x", static_cast<uint32_t>(mtx[i]));
        }
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "[mtx] p=%x addr=%p diag=%.3g %.3g %.3g %.3g t=%.3g %.3g %.3g %.3g r0=%.3g %.3g %.3g\n",
                     params, static_cast<const void*>(mtx), m[0][0], m[1][1], m[2][2], m[3][3], m[3][0], m[3][1],
                     m[3][2], m[3][3], m[0][0], m[0][1], m[0][2]);
    }
    if (gPortServices.drawLog && (std::fabs(m[3][0]) > 100000.0f || std::fabs(m[3][1]) > 100000.0f ||
                                  std::fabs(m[0][0]) > 1000.0f || std::fabs(m[1][1]) > 1000.0f)) {
        std::fprintf(stderr, "[badmtx] addr=%p p=%x raw:", static_cast<const void*>(mtx), params);
        for (int i = 0; i < 16; i++) {
            std::fprintf(stderr, " %08x", static_cast<uint32_t>(mtx[i]));
        }
        std::fprintf(stderr, " diag=%.3g %.3g %.3g t=%.3g %.3g %.3g\n", m[0][0], m[1][1], m[2][2], m[3][0], m[3][1],
                     m[3][2]);
    }

    if ((params & get_attr(MTX_PROJECTION)) != 0) {
        if ((params & get_attr(MTX_LOAD)) != 0) {
            std::memcpy(zsp.P_matrix, m, sizeof(m));
        } else {
            MatrixMul(zsp.P_matrix, m, zsp.P_matrix);
        }
    } else {
        uint8_t& size = zsp.modelview_matrix_stack_size;
        // A push copies the top, so that the matrix below survives for the later pop. When the
        // stack is full nothing is pushed, and the command changes the current top instead. The
        // projection has no stack, so it ignores the push bit.
        if ((params & get_attr(MTX_PUSH)) != 0 && size < kModelviewStackMax) {
            if (size > 0) {
                std::memcpy(zsp.modelview_matrix_stack[size], zsp.modelview_matrix_stack[size - 1], sizeof(m));
            }
            size++;
        }
        if ((params & get_attr(MTX_LOAD)) != 0 || size == 0) {
            // A multiply with nothing on the stack has nothing to multiply into: it loads.
            if (size == 0) {
                size = 1;
            }
            std::memcpy(zsp.modelview_matrix_stack[size - 1], m, sizeof(m));
        } else {
            MatrixMul(zsp.modelview_matrix_stack[size - 1], m, zsp.modelview_matrix_stack[size - 1]);
        }
        // Light and look-at coefficients are directions in the model's space, so they go out of
        // date with the model-view matrix.
        zsp.lights_changed = true;
    }
    zsp.MP_matrix_stale = true;
}

// Multiplies the model-view top by the projection only when something changed, so a run of matrix
// commands costs one product. It must be called before MP_matrix is read.
void Interpreter::SettleCombinedMatrix() {
    ZSP& zsp = *mZsp;
    if (zsp.MP_matrix_stale) {
        MatrixMul(zsp.MP_matrix, TopOf(zsp), zsp.P_matrix);
        zsp.MP_matrix_stale = false;
    }
}

void Interpreter::GfxSpPopMatrix(uint32_t count) {
    ZSP& zsp = *mZsp;
    // Limits the count to what is there: asking for 5 pops with 3 matrices on the stack removes 3.
    const uint32_t pops = std::min<uint32_t>(count, zsp.modelview_matrix_stack_size);
    for (uint32_t i = 0; i < pops; i++) {
        // The pop that empties the stack keeps the combined matrix of the top it leaves, not the identity's.
        if (zsp.modelview_matrix_stack_size == 1) {
            // This has to come before the size drops, since TopOf would then return the identity.
            // The stale flag stays clear after the last pop, so vertices keep using this matrix
            // until another matrix command.
            SettleCombinedMatrix();
        }
        zsp.modelview_matrix_stack_size--;
        if (zsp.modelview_matrix_stack_size > 0) {
            zsp.MP_matrix_stale = true;
        }
    }
    zsp.lights_changed = true;
}

void Interpreter::RecomputeLightCoeffs(const float top[4][4]) {
    ZSP& zsp = *mZsp;
    // The last light is the ambient one and has no direction. A count of 0 gives -1 here, and the
    // loop does nothing.
    const int lights = zsp.current_num_lights - 1;
    for (int j = 0; j < lights; j++) {
        CalculateNormalDir(&zsp.current_lights[j].l, zsp.current_lights_coeffs[j]);
    }
    for (int i = 0; i < 2; i++) {
        CalculateNormalDir(&zsp.lookat[i], zsp.current_lookat_coeffs[i]);
        for (float& c : zsp.current_lookat_coeffs[i]) {
            // Rounds down to steps of 1/128 and stops at 127/128: 1.0 becomes 0.9921875 and 0.5
            // stays 0.5. NaN, from a zero look-at vector, takes the top value.
            c = std::isnan(c) ? 127.0f / 128.0f : std::min(std::floor(c * 128.0f), 127.0f) / 128.0f;
        }
    }
    zsp.lights_changed = false;
}

// Adds up the ambient colour and each light's share, and writes red, green and blue; alpha is left
// to GfxSpVertex. With texture generation on, it also replaces the u and v already stored in out.
void Interpreter::LightVertex(const RastraVtx& vtx, const float top[4][4], const float eye[3], LoadedVertex& out) {
    ZSP& zsp = *mZsp;
    if (zsp.lights_changed) {
        RecomputeLightCoeffs(top);
    }
    const int n = zsp.current_num_lights;
    int rgb[3] = {0, 0, 0};
    if (n >= 1) {
        // The ambient colour sits after the directional lights, at index n - 1. With a count of 0
        // the sum starts from black.
        const uint8_t* ambient = zsp.current_lights[n - 1].l.col;
        rgb[0] = ambient[0];
        rgb[1] = ambient[1];
        rgb[2] = ambient[2];
    }
    const int8_t* nrm = vtx.n.n;
    const bool pointLighting = (zsp.geometry_mode & 0x400000) != 0;
    for (int j = 0; j < n - 1; j++) {
        const RastraLight& light = zsp.current_lights[j];
        float intensity;
        if (pointLighting && light.p.unk3 != 0) {
            const float d[3] = {light.p.pos[0] - eye[0], light.p.pos[1] - eye[1], light.p.pos[2] - eye[2]};
            // The z distance is counted twice: an offset of (3, 4, 0) gives 25, but (0, 0, 5)
            // gives 50.
            const float d2 = d[0] * d[0] + d[1] * d[1] + 2.0f * d[2] * d[2];
            const float dist = std::sqrt(d2);
            float l[3];
            // The offset to the light is in the space that the model-view matrix leads to, while
            // the normal is still the model's, so the offset is brought back before the two are
            // multiplied.
            TransposedMatrixMul(l, d, top);
            for (float& c : l) {
                c = Lumo::Math::clamp(4.0f * c / d2, -1.0f, 1.0f);
            }
            intensity = Lumo::Math::clamp(nrm[0] * l[0] + nrm[1] * l[1] + nrm[2] * l[2], -1.0f, 1.0f);
            const float f = std::floor(dist);
            // The light fades with the whole-number distance, through a linear and a squared term.
            // With unk7 at 0, unkE at 128 and a distance of 64, the squared term is 65536, so the
            // divisor is about 2 and the light is halved.
            intensity /= (light.p.unk7 * f * 2.0f + f * f * light.p.unkE * 0.125f) / 65535.0f + 1.0f;
        } else {
            const float* coeffs = zsp.current_lights_coeffs[j];
            intensity = (nrm[0] * coeffs[0] + nrm[1] * coeffs[1] + nrm[2] * coeffs[2]) / 127.0f;
        }
        // A light behind the surface adds nothing instead of darkening it, so the sum never falls.
        // It is truncated after each light, not once at the end.
        if (intensity > 0.0f) {
            for (int c = 0; c < 3; c++) {
                rgb[c] = static_cast<int>(std::trunc(static_cast<float>(rgb[c]) + light.l.col[c] * intensity));
            }
        }
    }
    // Several lights can add up past a byte, so the cast needs the limit: 200 + 100 is stored as
    // 255, not as 44.
    out.color.r = static_cast<uint8_t>(std::min(rgb[0], 255));
    out.color.g = static_cast<uint8_t>(std::min(rgb[1], 255));
    out.color.b = static_cast<uint8_t>(std::min(rgb[2], 255));

    if ((zsp.geometry_mode & 0x40000) != 0) {
        const float* la0 = zsp.current_lookat_coeffs[0];
        const float* la1 = zsp.current_lookat_coeffs[1];
        // The clamp also keeps the values inside the range acos accepts.
        float gx = Lumo::Math::clamp((nrm[0] * la0[0] + nrm[1] * la0[1] + nrm[2] * la0[2]) / 127.0f, -1.0f, 1.0f);
        float gy = Lumo::Math::clamp((nrm[0] * la1[0] + nrm[1] * la1[1] + nrm[2] * la1[2]) / 127.0f, -1.0f, 1.0f);
        if ((zsp.geometry_mode & 0x80000) != 0) {
            // 0.159155 is 1 / (2 pi), so -1, 0 and 1 map to 0, 0.25 and 0.5. The linear form below
            // meets the same three points and differs in between.
            gx = std::acos(-gx) * 0.159155f;
            gy = std::acos(-gy) * 0.159155f;
        } else {
            gx = (gx + 1.0f) * 0.25f;
            gy = (gy + 1.0f) * 0.25f;
        }
        // The factor reaches about 0.5 at most, so even a scale of 65535 gives 32767, which still
        // fits in 16 bits.
        out.u = ToS16(static_cast<float>(zsp.texture_scaling_factor.s) * gx);
        out.v = ToS16(static_cast<float>(zsp.texture_scaling_factor.t) * gy);
    }
}

void Interpreter::GfxSpVertex(size_t n_vertices, size_t dest_index, const RastraVtx* vertices) {
    if (!ReadableOperand(mDiagnostics, vertices, "Vertex")) {
        return;
    }
    // The count is tested first, so the subtraction cannot wrap. With 64 slots, 32 vertices into
    // slot 40 are refused because 40 is above 64 - 32.
    if (n_vertices > kConsoleVertexCount || dest_index > kConsoleVertexCount - n_vertices) {
        if (mDiagnostics.vertexLoadPastTable.Take()) {
            SPDLOG_ERROR("Vertex load of {} vertices into slot {} reaches past slot 63; ignored", n_vertices,
                         dest_index);
        }
        return;
    }
    ZSP& zsp = *mZsp;
    if (Env::TexLog()) {
        std::fprintf(stderr, "[tex] vtx n=%zu:", n_vertices);
        for (size_t i = 0; i < std::min<size_t>(n_vertices, 4); i++) {
            const RastraVtx_t& v = vertices[i].v;
            std::fprintf(stderr, " (%d,%d,%d st=%d,%d)", v.ob[0], v.ob[1], v.ob[2], v.tc[0], v.tc[1]);
        }
        std::fprintf(stderr, "\n");
    }

    // Both paths below read MP_matrix, so it must be brought up to date first.
    SettleCombinedMatrix();
    const XAspect aspect = XAspectForDraw();
    // Unlit, unfogged vertices, as most are: eight at a time where the processor has AVX2.
    if ((zsp.geometry_mode & (0x400000 | 0x20000 | 0x10000)) == 0) {
        // Texture generation needs no test of its own here: it happens inside LightVertex, which
        // runs only when 0x20000 is set.
        LoadUnlitVerticesWith(zsp, aspect, vertices, n_vertices, dest_index, WideVertexLoad());
        return;
    }
    const float(*top)[4] = TopOf(zsp);
    const float(*mp)[4] = zsp.MP_matrix;
    const bool perspective = IsPerspective(mp);
    const VertexTransform transform(mp, aspect);
    float unadjustedX[kConsoleVertexCount];
    LoadPositions(transform, vertices, 0, n_vertices, zsp, dest_index, unadjustedX);
    for (size_t i = 0; i < n_vertices; i++) {
        const RastraVtx& vtx = vertices[i];
        LoadedVertex& d = zsp.loaded_vertices[dest_index + i];
        const float x = vtx.v.ob[0];
        const float y = vtx.v.ob[1];
        const float z = vtx.v.ob[2];

        float eye[3] = {0, 0, 0};
        // Only point lighting needs the vertex position before projection; without it LightVertex
        // does not read eye.
        if ((zsp.geometry_mode & 0x400000) != 0) {
            for (int c = 0; c < 3; c++) {
                eye[c] = x * top[0][c] + y * top[1][c] + z * top[2][c] + top[3][c];
            }
        }

        const float cx = unadjustedX[i];
        const float w = d.w;
        if (!perspective) {
            d.ortho = w > 0.0f;
            d.x_edge = (w > 0.0f && std::fabs(cx) >= 0.99f * w) ? cx : NAN;
        } else {
            d.ortho = false;
            d.x_edge = NAN;
        }

        // Stored before lighting, because LightVertex may overwrite both with generated
        // coordinates.
        d.u = static_cast<int16_t>((static_cast<int32_t>(vtx.v.tc[0]) * zsp.texture_scaling_factor.s) >> 16);
        d.v = static_cast<int16_t>((static_cast<int32_t>(vtx.v.tc[1]) * zsp.texture_scaling_factor.t) >> 16);

        if ((zsp.geometry_mode & 0x20000) != 0) {
            LightVertex(vtx, top, eye, d);
        } else {
            d.color.r = vtx.v.cn[0];
            d.color.g = vtx.v.cn[1];
            d.color.b = vtx.v.cn[2];
        }

        if ((zsp.geometry_mode & 0x10000) != 0) {
            // A w close to 0 takes a fixed large reciprocal instead of a division that could
            // overflow, and a negative one, behind the viewer, is replaced by a still larger
            // positive value.
            float q = std::fabs(w) < 0.001f ? 999.99994f : 1.0f / w;
            if (q < 0.0f) {
                q = 32767.0f;
            }
            // Fog is a linear function of z / w and takes the place of the vertex's alpha. With
            // fog_mul 256, fog_offset -28 and z / w of 0.5, the result is 128 - 28 = 100.
            const float f = static_cast<float>(zsp.fog_offset) + q * d.z * static_cast<float>(zsp.fog_mul);
            // NaN would pass through the clamp, and casting it to a byte is undefined, so it is
            // turned into 0 first.
            d.color.a = std::isnan(f) ? 0 : static_cast<uint8_t>(std::clamp(f, 0.0f, 255.0f));
        } else {
            d.color.a = vtx.v.cn[3];
        }
    }
}

// Here rather than beside the eight-wide step: nothing built for AVX2 runs before the answer is known.
bool detail::WideVertexLoadAvailable() {
    return __builtin_cpu_supports("avx2") != 0;
}

// Runs the batch path without an interpreter, with the aspect given directly. It uses MP_matrix as
// it stands, and the caller must keep n and dest within the vertex table.
void detail::LoadUnlitVertices(ZSP& zsp, bool aspectAdjust, float aspectRatio, const RastraVtx* v, size_t n,
                               size_t dest) {
    LoadUnlitVerticesWith(zsp, Interpreter::XAspect{aspectAdjust, aspectRatio}, v, n, dest, WideVertexLoad());
}

// Leaves out the eight-wide step whatever the processor offers, so that every vertex takes the
// path used without AVX2.
void detail::LoadUnlitVerticesPortable(ZSP& zsp, bool aspectAdjust, float aspectRatio, const RastraVtx* v, size_t n,
                                       size_t dest) {
    LoadUnlitVerticesWith(zsp, Interpreter::XAspect{aspectAdjust, aspectRatio}, v, n, dest, false);
}

void Interpreter::GfxSpModifyVertex(uint16_t vtx_idx, uint8_t where, uint32_t val) {
    if (vtx_idx >= kLoadedVertexCount) {
        if (mDiagnostics.modifiedVertexSlot.Take()) {
            SPDLOG_ERROR("G_MODIFYVTX names vertex slot {}, outside the vertex table; ignored", vtx_idx);
        }
        return;
    }
    LoadedVertex& v = mZsp->loaded_vertices[vtx_idx];
    // The upper half is u and the lower half v, both signed and stored without the texture scale:
    // 0x0020FFF0 gives u = 32 and v = -16.
    v.u = static_cast<int16_t>(val >> 16);
    v.v = static_cast<int16_t>(val & 0xFFFF);
}

void Interpreter::GfxSpMovememRastraex2(uint8_t index, uint8_t offset, const void* data) {
    if (!ReadableOperand(mDiagnostics, data, "Move-memory")) {
        return;
    }
    if (index == 8) {
        CalcAndSetViewport(static_cast<const RastraVp_t*>(data));
    } else if (index == 10) {
        // Lights and look-at vectors may come straight from console data, which may end sooner.
        const size_t bytes = offset < 48 ? 12 : 16;
        // A block that is too short is skipped whole, so an entry is never half overwritten.
        if (PortReadableBytes(data, bytes) < bytes) {
            return;
        }
        // Entries are 24 bytes apart, with the two look-at vectors before the lights: offset 24 is
        // the second look-at vector, and offset 72 gives i = 3, which is light 1.
        const int i = offset / 24;
        if (offset < 48) {
            std::memcpy(&mZsp->lookat[i], data, 12);
        } else {
            std::memcpy(&mZsp->current_lights[i - 2], data, 16);
        }
    }
}

void Interpreter::GfxSpMovememRastra(uint8_t index, uint8_t offset, const void* data) {
    // An unresolved operand has no data to copy.
    if (!ReadableOperand(mDiagnostics, data, "Move-memory")) {
        return;
    }
    if (index == 0x80) {
        CalcAndSetViewport(static_cast<const RastraVp_t*>(data));
    } else if (index == 0x82 || index == 0x84) {
        std::memcpy(&mZsp->lookat[(index - 0x82) / 2], data, 12);
    } else if (index >= 0x86 && index <= 0x94 && (index & 1) == 0) {
        // Even indexes from 0x86 to 0x94 name lights 0 to 7. Only the first 12 bytes of the light
        // are replaced; the rest keeps its old values.
        std::memcpy(&mZsp->current_lights[(index - 0x86) / 2], data, 12);
    }
}

namespace {
uint8_t ClampLightCount(InterpreterDiagnostics& diagnostics, uintptr_t count) {
    // Compared at full width, before the cast: a count of 257 would otherwise shrink to 1 and look
    // valid.
    if (count > kMaxLights) {
        if (diagnostics.lightCount.Take()) {
            SPDLOG_ERROR("Light count {} is above {}; clamped", count, kMaxLights);
        }
        return static_cast<uint8_t>(kMaxLights);
    }
    return static_cast<uint8_t>(count);
}

bool SegmentInTable(InterpreterDiagnostics& diagnostics, uint32_t segment) {
    if (segment < RunState::MAX_SEGMENT_POINTERS) {
        return true;
    }
    if (diagnostics.moveWordSegment.Take()) {
        SPDLOG_ERROR("Move word names segment {}, outside the segment table; ignored", segment);
    }
    return false;
}
} // namespace

void Interpreter::GfxSpMovewordRastraex2(uint8_t index, uint16_t offset, uintptr_t data) {
    ZSP& zsp = *mZsp;
    switch (index) {
    case 2:
        // The data holds 24 bytes for each directional light, and the 1 adds the ambient one: 48
        // gives 3.
        zsp.current_num_lights = ClampLightCount(mDiagnostics, data / 24 + 1);
        zsp.lights_changed = true;
        break;
    case 6:
        if (SegmentInTable(mDiagnostics, offset / 4u)) {
            // The offset counts bytes in a table of 4-byte entries, so offset 24 sets segment 6.
            mRun.mSegmentPointers[offset / 4] = data;
            if (offset / 4 == 15 && Env::TexLog()) {
                std::fprintf(stderr, "[seg] 15 = 0x%lx\n", static_cast<unsigned long>(data));
            }
        }
        break;
    case 7:
        // The offset carries an interpolation index above its low four bits, and the segment in
        // them. Offset 0x26 sets segment 6, but only while picture 2 is being drawn; for other
        // pictures the command does nothing.
        if ((offset >> 4) == mCycle.mInterpolationIndex) {
            mRun.mSegmentPointers[offset & 15] = data;
        }
        break;
    case 8:
        // Both halves are signed: 0x0100FFE4 gives a multiplier of 256 and an offset of -28.
        zsp.fog_mul = static_cast<int16_t>(data >> 16);
        zsp.fog_offset = static_cast<int16_t>(data & 0xFFFF);
        break;
    default:
        break;
    }
}

void Interpreter::GfxSpMovewordRastra(uint8_t index, uint16_t offset, uintptr_t data) {
    ZSP& zsp = *mZsp;
    switch (index) {
    case 2:
        // Here the count already includes the ambient light, so nothing is added: 0x80000040
        // shifted right by 5 and cut to 8 bits gives 2, one directional light and the ambient one.
        zsp.current_num_lights = ClampLightCount(mDiagnostics, (data >> 5) & 0xFF);
        zsp.lights_changed = true;
        break;
    case 6:
        if (SegmentInTable(mDiagnostics, offset / 4u)) {
            mRun.mSegmentPointers[offset / 4] = data;
        }
        break;
    case 7:
        if ((offset >> 4) == mCycle.mInterpolationIndex) {
            mRun.mSegmentPointers[offset & 15] = data;
        }
        break;
    case 8:
        zsp.fog_mul = static_cast<int16_t>(data >> 16);
        zsp.fog_offset = static_cast<int16_t>(data & 0xFFFF);
        break;
    default:
        break;
    }
}

void Interpreter::GfxSpTexture(uint16_t sc, uint16_t tc, uint8_t level, uint8_t tile, uint8_t on) {
    if (Env::TexLog()) {
        std::fprintf(stderr, "[tex] texture sc=%x tc=%x tile=%u on=%u\n", sc, tc, tile, on);
    }
    // The scale is applied when vertices are loaded, so a change affects later loads and not the
    // vertices already in the table.
    mZsp->texture_scaling_factor.s = sc;
    mZsp->texture_scaling_factor.t = tc;
    // Both textures are chosen relative to the first tile, so another tile makes both out of date.
    // Repeating the same tile leaves the flags as they are and avoids needless work.
    if (mZdp->first_tile_index != tile) {
        mZdp->textures_changed[0] = true;
        mZdp->textures_changed[1] = true;
    }
    mZdp->first_tile_index = tile;
}

} // namespace Rastra
