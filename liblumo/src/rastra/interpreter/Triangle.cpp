#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureCacheNode.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TriangleDiagnostics.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/utils/Math.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The triangle path: a triangle's modes, textures and program are brought up to date, then its three vertices are
// written into the batch. Runs for every triangle, so the steps below stay small enough to be inlined.
namespace Rastra {

namespace {
constexpr uint32_t CYCLE_TYPE_2CYC = 1;
constexpr uint32_t CYCLE_TYPE_COPY = 2;

// Per texture slot: what the vertex writer needs, worked out once per triangle rather than per vertex. Left
// uninitialised where it is made: PrepareTextureSlot sets every field of a slot the combiner reads.
struct TriangleTexture {
    float texWidth, texHeight;
    // 1 / size when the size is a power of two (then multiplying gives the quotient exactly), else 0: divide.
    float invWidth, invHeight;
    float offS, offT;
    float ulsTexels, ultTexels;
    // What a coordinate's shift does to it: 2^-shift, or 2^(16 - shift) from 11 on (exact either way).
    float shiftS, shiftT;
    // The clamp limits the shader reads, when the slot clamps in the shader.
    float clampLimitS, clampLimitT;
    bool clampS, clampT;
    bool operator==(const TriangleTexture&) const = default;
};

// A slot the program reads although the combiner named no texture for it.
constexpr TriangleTexture kUnpreparedSlot{1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f,  0.0f,
                                          0.0f, 1.0f, 1.0f, 0.0f, 0.0f, false, false};

// c / 255 for every channel value, without a division per float written.
struct UnitTable {
    float v[256];
    constexpr UnitTable() : v() {
        for (int i = 0; i < 256; i++) {
            v[i] = static_cast<float>(i) / 255.0f;
        }
    }
};
constexpr UnitTable kUnit;

float ShiftFactor(uint8_t shift) {
    if (shift >= 1 && shift <= 10) {
        return 1.0f / static_cast<float>(1 << shift);
    }
    if (shift >= 11 && shift <= 15) {
        return static_cast<float>(1 << (16 - shift));
    }
    return 1.0f;
}

float InversePowerOfTwo(float size) {
    const auto whole = static_cast<uint32_t>(size);
    return whole != 0 && (whole & (whole - 1)) == 0 ? 1.0f / size : 0.0f;
}

// x / size, as a multiplication when that is exact.
inline float PerSize(float x, float size, float inverse) {
    return inverse != 0.0f ? x * inverse : x / size;
}

[[gnu::cold, gnu::noinline]] void ReportBadVertexSlots(InterpreterDiagnostics& diagnostics, uint8_t vtx1_idx,
                                                       uint8_t vtx2_idx, uint8_t vtx3_idx) {
    if (diagnostics.triangleSlots.Take()) {
        SPDLOG_ERROR("Triangle names vertex slots {}, {}, {}, outside the vertex table; ignored", vtx1_idx, vtx2_idx,
                     vtx3_idx);
    }
}

// Which sign of a triangle's screen cross product culls it, with the front face's flip folded in: -x <= 0 is x >= 0
// for every float, NaN and zeros included.
enum class CullTest : uint8_t { None, NotPositive, NotNegative, All };

inline CullTest CullTestOf(const ZSP& zsp) {
    const uint32_t cullBoth = get_attr(CULL_BOTH);
    const uint32_t cull = zsp.geometry_mode & cullBoth;
    if (cull == 0) {
        return CullTest::None;
    }
    const bool flipped = (zsp.extra_geometry_mode & 1) != 0;
    if (cull == get_attr(CULL_FRONT)) {
        return flipped ? CullTest::NotNegative : CullTest::NotPositive;
    }
    if (cull == get_attr(CULL_BACK)) {
        return flipped ? CullTest::NotPositive : CullTest::NotNegative;
    }
    return cull == cullBoth ? CullTest::All : CullTest::None;
}

// The cross product of a triangle's places on the screen, which culling takes the sign of.
inline float ScreenCross(const ZSP& zsp, uint8_t i1, uint8_t i2, uint8_t i3) {
    const float* p1 = zsp.screen_places[i1];
    const float* p2 = zsp.screen_places[i2];
    const float* p3 = zsp.screen_places[i3];
#if defined(__SSE2__)
    const auto place = [](const float* p) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))); };
    const __m128 mid = place(p2);
    alignas(16) float d[4];
    _mm_store_ps(d, _mm_sub_ps(_mm_movelh_ps(place(p1), place(p3)), _mm_movelh_ps(mid, mid)));
    const float dx1 = d[0];
    const float dy1 = d[1];
    const float dx2 = d[2];
    const float dy2 = d[3];
#else
    const float dx1 = p1[0] - p2[0];
    const float dy1 = p1[1] - p2[1];
    const float dx2 = p3[0] - p2[0];
    const float dy2 = p3[1] - p2[1];
#endif
    return dy2 * dx1 - dx2 * dy1;
}

inline bool CulledByCross(CullTest test, float cross) {
    return test == CullTest::NotPositive ? cross <= 0 : cross >= 0;
}

// Culling looks at the vertices as loaded, before the widescreen rules move them: the slots' places on the screen,
// divided out when they were written.
inline bool IsCulledBy(CullTest test, const ZSP& zsp, uint8_t i1, uint8_t i2, uint8_t i3) {
    if (test == CullTest::None || test == CullTest::All) {
        return test == CullTest::All;
    }
    float cross = ScreenCross(zsp, i1, i2, i3);
    const LoadedVertex* v1 = &zsp.loaded_vertices[i1];
    const LoadedVertex* v2 = &zsp.loaded_vertices[i2];
    const LoadedVertex* v3 = &zsp.loaded_vertices[i3];
    if (((v1->w < 0) ^ (v2->w < 0) ^ (v3->w < 0)) != 0) {
        cross = -cross;
    }
    return CulledByCross(test, cross);
}

// The same for a piece of a clipped polygon, whose every vertex lies inside the guard band: 2 w + x and 2 w - x both
// at or above 0, so no w below 0 turns the sign.
inline bool IsPieceCulledBy(CullTest test, const ZSP& zsp, uint8_t i1, uint8_t i2, uint8_t i3) {
    if (test == CullTest::None || test == CullTest::All) {
        return test == CullTest::All;
    }
    return CulledByCross(test, ScreenCross(zsp, i1, i2, i3));
}

inline bool IsCulled(const ZSP& zsp, uint8_t i1, uint8_t i2, uint8_t i3) {
    return IsCulledBy(CullTestOf(zsp), zsp, i1, i2, i3);
}

// What the other modes make of a triangle: blending, fog and the shader option bits (the custom shader id aside).
struct TriangleMode {
    bool useAlpha = false;
    bool fog = false;
    uint64_t options = 0;
    bool operator==(const TriangleMode&) const = default;
};

inline TriangleMode DecodeTriangleMode(const ZDP& zdp, uint32_t L) {
    const uint32_t cycleType = (zdp.other_mode_h >> 20) & 3;
    bool useAlpha = (L & 0x330000) == 0x100000 || ((L & 0xC00000) == 0x400000 && (L & 0xC0000) == 0);
    const bool threshold = (L & 3) == 1;
    if (threshold && cycleType == CYCLE_TYPE_COPY) {
        useAlpha = true;
    }
    const bool invisible = (L & 0x3300000) == 0x3100000;
    useAlpha = useAlpha || invisible;
    bool textureEdge = false;
    bool alphaThreshold = threshold;
    if ((L & 0x1000) != 0) {
        alphaThreshold = threshold || useAlpha;
        textureEdge = !useAlpha;
        useAlpha = true;
    }
    const bool fog = (L >> 31) != 0;

    // Without a branch per bit: every triangle decodes its modes.
    const auto bit = [](bool on, ShaderOpts opt) { return static_cast<uint64_t>(on) << opt; };
    const uint64_t options =
        bit(useAlpha, ALPHA) | bit(fog, FOG) | bit(textureEdge, TEXTURE_EDGE) | bit((L & 3) == 3, NOISE) |
        bit(cycleType == CYCLE_TYPE_2CYC, _2CYC) | bit(alphaThreshold, ALPHA_THRESHOLD) | bit(invisible, INVISIBLE) |
        bit(zdp.grayscale, GRAYSCALE) | bit((L & 4) != 0, PRIM_DEPTH) | bit(zdp.loaded_texture[0].masked, TEXEL0_MASK) |
        bit(zdp.loaded_texture[1].masked, TEXEL1_MASK) | bit(zdp.loaded_texture[0].blended, TEXEL0_BLEND) |
        bit(zdp.loaded_texture[1].blended, TEXEL1_BLEND);
    return {useAlpha, fog, options};
}

// The texels a slot's tile covers (W x H) and the size of the texture it samples.
struct TexelSize {
    uint32_t texWidth = 0;
    uint32_t texHeight = 0;
    uint32_t W = 0;
    uint32_t H = 0;
};

inline TexelSize SlotTexelSize(const TileState& tile, const LoadedTextureState& loaded, const RawTexMetadata& meta) {
    uint32_t line;
    uint32_t bytes;
    if (loaded.line_size_bytes == loaded.size_bytes && loaded.line_size_bytes != 0 &&
        loaded.line_size_bytes != loaded.full_image_line_size_bytes) {
        line = bytes = loaded.line_size_bytes;
    } else if (loaded.line_size_bytes != loaded.size_bytes && loaded.line_size_bytes != 0) {
        line = loaded.line_size_bytes;
        bytes = loaded.size_bytes;
    } else {
        line = tile.siz == 3 ? tile.line_size_bytes * 2 : tile.line_size_bytes;
        bytes = loaded.orig_size_bytes;
    }
    line = std::max<uint32_t>(line, 1);
    uint32_t texHeight = bytes / line;
    uint32_t texWidth = tile.siz == 3 ? line / 4 : tile.siz == 2 ? line / 2 : tile.siz == 1 ? line : line * 2;

    const uint32_t W = TileExtent(tile.uls, tile.lrs);
    const uint32_t H = TileExtent(tile.ult, tile.lrt);
    const uint64_t tileArea = uint64_t{W} * H;
    const uint64_t texArea = uint64_t{texWidth} * texHeight;
    const bool ratio = tileArea != 0 && tileArea < texArea && texArea * 8 < tileArea * 13;
    const bool maskCoversS = tile.masks != 0 && (uint32_t{1} << tile.masks) >= W;
    const bool maskCoversT = tile.maskt != 0 && (uint32_t{1} << tile.maskt) >= H;
    if (maskCoversS)
        texWidth = std::min(texWidth, uint32_t{1} << tile.masks);
    if (maskCoversT)
        texHeight = std::min(texHeight, uint32_t{1} << tile.maskt);

    if (meta.h_byte_scale != 1.0f || meta.v_pixel_scale != 1.0f) {
        if (W != 0)
            texWidth = std::min(texWidth, W);
        if (H != 0)
            texHeight = std::min(texHeight, H);
    } else {
        if (W != 0 && ((tile.cms & 2) != 0 || (ratio && !maskCoversS)))
            texWidth = std::min(texWidth, W);
        if (H != 0 && ((tile.cmt & 2) != 0 || (ratio && !maskCoversT)))
            texHeight = std::min(texHeight, H);
    }
    return {texWidth, texHeight, W, H};
}

// One of the combiner's numbered inputs as the vertex writer takes it: channels that are the same for the three
// vertices, already as floats, or the vertex colour's. rgb and a are read as one vector.
struct InputSource {
    float rgb[3];
    float a;
    bool rgbFromVertex;
    bool aFromVertex;
    bool operator==(const InputSource&) const = default;
};
static_assert(offsetof(InputSource, a) == 3 * sizeof(float), "rgb and a are read as one vector");

// The colour an input source code stands for, when it is not the vertex colour.
inline RGBA SourceColor(uint8_t code, const ZDP& zdp, uint32_t L, float firstW) {
    RGBA color{};
    switch (code) {
    case 3:
        color = zdp.prim_color;
        break;
    case 5:
        color = zdp.env_color;
        break;
    case 6:
        color.a = zdp.prim_lod_fraction;
        break;
    case 10:
        color.r = color.g = color.b = zdp.prim_color.a;
        break;
    case 12:
        color.r = color.g = color.b = zdp.env_color.a;
        break;
    case 13: {
        uint8_t lod = 255;
        if ((L & 0x10000) != 0) {
            const float f = Lumo::Math::clamp((firstW - 3000.0f) / 3000.0f, 0.0f, 1.0f);
            lod = static_cast<uint8_t>(std::isnan(f) ? 0.0f : std::trunc(f * 255.0f));
        }
        color = {lod, lod, lod, lod};
        break;
    }
    case 14:
        color.r = color.g = color.b = zdp.prim_lod_fraction;
        break;
    case 20:
        color = zdp.key_center;
        break;
    case 21:
        color = zdp.key_scale;
        break;
    case 22:
        color.r = color.g = color.b = static_cast<uint8_t>(zdp.convert_k[4] & 0xFF);
        break;
    case 23:
        color.r = color.g = color.b = static_cast<uint8_t>(zdp.convert_k[5] & 0xFF);
        break;
    default:
        break;
    }
    return color;
}

#if defined(__SSE2__)
// A slot's texture coordinate factors with s and t in two lanes, worked out with the set-up rather than per triangle.
struct TexCoordLanes {
    __m128 shift, tile, offset, half, inverse, size, byInverse;
    // The clamp limits the slot writes after its coordinates, packed into the low lanes in the order written.
    __m128 limits;
    // 2, plus one per clamped coordinate.
    int floats;
    // Both sizes are powers of two, as most are: no division.
    bool onlyByInverse;
    // And neither coordinate is clamped: two floats, always at the same place.
    bool plain;
    bool operator==(const TexCoordLanes& other) const {
        // Bit for bit: a lane mask is a NaN as a float.
        const auto same = [](const __m128& a, const __m128& b) { return std::memcmp(&a, &b, sizeof(__m128)) == 0; };
        return same(shift, other.shift) && same(tile, other.tile) && same(offset, other.offset) &&
               same(half, other.half) && same(inverse, other.inverse) && same(size, other.size) &&
               same(byInverse, other.byInverse) && same(limits, other.limits) && floats == other.floats &&
               onlyByInverse == other.onlyByInverse && plain == other.plain;
    }
};

inline void SetTexCoordLanes(TexCoordLanes& l, const TriangleTexture& s, bool addHalfTexel) {
    l.shift = _mm_setr_ps(s.shiftS, s.shiftT, 0.0f, 0.0f);
    l.tile = _mm_setr_ps(s.ulsTexels, s.ultTexels, 0.0f, 0.0f);
    l.offset = _mm_setr_ps(s.offS, s.offT, 0.0f, 0.0f);
    // x + -0 is x for every x, zeros and NaNs included: added whether or not the half texel is.
    l.half = _mm_set1_ps(addHalfTexel ? 0.5f : -0.0f);
    l.inverse = _mm_setr_ps(s.invWidth, s.invHeight, 0.0f, 0.0f);
    l.size = _mm_setr_ps(s.texWidth, s.texHeight, 1.0f, 1.0f);
    l.byInverse = _mm_cmpneq_ps(l.inverse, _mm_setzero_ps());
    const float first = s.clampS ? s.clampLimitS : s.clampLimitT;
    const float second = s.clampS && s.clampT ? s.clampLimitT : 0.0f;
    l.limits = _mm_setr_ps(first, second, 0.0f, 0.0f);
    l.floats = 2 + (s.clampS ? 1 : 0) + (s.clampT ? 1 : 0);
    l.onlyByInverse = s.invWidth != 0.0f && s.invHeight != 0.0f;
    l.plain = l.onlyByInverse && l.floats == 2;
}
#endif

// Everything of a triangle's vertex floats that is not the vertex's own: worked out once per triangle. Left
// uninitialised where it is made: every field the writer reads is set.
struct VertexConstants {
    bool invertY;
    bool zFrom0To1;
    bool addHalfTexel; // filtered, not a rectangle: texture coordinates sample texel centres
    float fogRgb[3];
    float fogA;
    bool fogAFromVertex;
    float gray[4];
    uint8_t numInputs;
    bool vertexAlphaIsOne;
    InputSource inputs[7];
#if defined(__SSE2__)
    // The same sources as lanes, so that the writer blends instead of branching per input: per input, all bits set
    // where a lane is the vertex colour's, and the constant lanes (0 where the vertex's, so that the two are or-ed).
    alignas(16) uint32_t inputFromVertex[7][4];
    alignas(16) uint32_t fogAFromVertexLane[4];
    alignas(16) float fogConst[4];
    // The slots the program reads, as the writer takes them.
    TexCoordLanes tex[2];
#endif
    bool operator==(const VertexConstants&) const = default;
};

inline void SetInputSources(VertexConstants& c, const ColorCombiner& comb, const ZDP& zdp, uint32_t L, float firstW) {
    for (int n = 0; n < c.numInputs; n++) {
        InputSource& in = c.inputs[n];
        const uint8_t rgbCode = comb.shader_input_mapping[0][n];
        const uint8_t aCode = comb.shader_input_mapping[1][n];
        in.rgbFromVertex = rgbCode == 4;
        in.aFromVertex = aCode == 4;
        const RGBA rgb = in.rgbFromVertex ? RGBA{} : SourceColor(rgbCode, zdp, L, firstW);
        in.rgb[0] = kUnit.v[rgb.r];
        in.rgb[1] = kUnit.v[rgb.g];
        in.rgb[2] = kUnit.v[rgb.b];
        in.a = in.aFromVertex ? 0.0f : kUnit.v[SourceColor(aCode, zdp, L, firstW).a];
#if defined(__SSE2__)
        // rgb and a are the constant lanes (0 where the vertex's). Alpha from the vertex is 1 where the fog takes
        // the vertex's alpha: a constant lane then.
        const bool aLane = in.aFromVertex && !c.vertexAlphaIsOne;
        if (in.aFromVertex && c.vertexAlphaIsOne) {
            in.a = 1.0f;
        }
        const uint32_t rgbLane = 0u - static_cast<uint32_t>(in.rgbFromVertex);
        c.inputFromVertex[n][0] = c.inputFromVertex[n][1] = c.inputFromVertex[n][2] = rgbLane;
        c.inputFromVertex[n][3] = 0u - static_cast<uint32_t>(aLane);
#endif
    }
}

// The fog colour the vertices carry: the blend colour's with the blender's second input, and the vertex alpha
// unless the fog colour's own alpha is chosen (0 for rectangles).
inline void SetFogColor(VertexConstants& c, const ZDP& zdp, uint32_t L, bool isRect) {
    const uint32_t blendP = L >> 30;
    RGBA color = zdp.fog_color;
    c.fogAFromVertex = false;
    if (blendP == 2) {
        color.r = zdp.blend_color.r;
        color.g = zdp.blend_color.g;
        color.b = zdp.blend_color.b;
    } else if (blendP == 3 && ((L >> 26) & 3) == 1) {
        // the fog colour's own alpha
    } else if (isRect) {
        color.a = 0;
    } else {
        c.fogAFromVertex = true;
    }
    c.fogRgb[0] = kUnit.v[color.r];
    c.fogRgb[1] = kUnit.v[color.g];
    c.fogRgb[2] = kUnit.v[color.b];
    c.fogA = kUnit.v[color.a];
#if defined(__SSE2__)
    for (int k = 0; k < 3; k++) {
        c.fogAFromVertexLane[k] = 0;
        c.fogConst[k] = c.fogRgb[k];
    }
    c.fogAFromVertexLane[3] = c.fogAFromVertex ? ~0u : 0u;
    c.fogConst[3] = c.fogAFromVertex ? 0.0f : c.fogA;
#endif
}

inline float* WriteTexCoords(float* out, const LoadedVertex& vtx, const TriangleTexture& s, bool addHalfTexel) {
    float u = vtx.u / 32.0f * s.shiftS - s.ulsTexels + s.offS;
    float v = vtx.v / 32.0f * s.shiftT - s.ultTexels + s.offT;
    if (addHalfTexel) {
        u += 0.5f;
        v += 0.5f;
    }
    *out++ = PerSize(u, s.texWidth, s.invWidth);
    *out++ = PerSize(v, s.texHeight, s.invHeight);
    if (s.clampS) {
        *out++ = s.clampLimitS;
    }
    if (s.clampT) {
        *out++ = s.clampLimitT;
    }
    return out;
}

// Writes the three vertices in the batch layout; one instance per combination of the optional groups, so that the
// vertex loop tests none of them.
#if defined(__SSE2__)
// The vertex colour's four channels as c / 255 in one vector division: the same correctly rounded quotients as the
// table's, in fewer instructions than four loads from it.
inline __m128 UnitColor(RGBA color) {
    int packed;
    std::memcpy(&packed, &color, sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
    return _mm_div_ps(_mm_cvtepi32_ps(wide), _mm_set1_ps(255.0f));
}

// A slot's coordinates with s and t in two lanes, each lane the same operations as WriteTexCoords makes, then its
// clamp limits: one store of four floats, of which those past the slot's are overwritten by what follows (the batch
// has room past the last vertex). kPlain: the slot is plain, and its two floats are all it stores.
template <bool kPlain>
[[gnu::always_inline]] inline float* WriteTexCoordLanes(float* out, const TexCoordLanes& l, const LoadedVertex& vtx) {
    const __m128 uv = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&vtx.u)));
    // x / 32 and x * (1 / 32) are the same number: the power of two makes both exact.
    __m128 st =
        _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(uv, _mm_set1_ps(1.0f / 32.0f)), l.shift), l.tile), l.offset);
    st = _mm_add_ps(st, l.half);
    if constexpr (kPlain) {
        _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_mul_ps(st, l.inverse));
        return out + 2;
    }
    const __m128 q = l.onlyByInverse ? _mm_mul_ps(st, l.inverse)
                                     : _mm_or_ps(_mm_and_ps(l.byInverse, _mm_mul_ps(st, l.inverse)),
                                                 _mm_andnot_ps(l.byInverse, _mm_div_ps(st, l.size)));
    _mm_storeu_ps(out, _mm_movelh_ps(q, l.limits));
    return out + l.floats;
}

// Four lanes at a time: the position, then each group as a blend of its constant lanes and the vertex colour's. An
// input of three floats stores four, the fourth overwritten by what follows (the batch has room for the last one).
// The slots are read as the constants' lanes, prepared with them. kZHalf: the API takes z from 0 to 1 and z is moved
// to (z + w) / 2; otherwise the position is stored as loaded, y's sign aside (no blend per vertex). kPlainTex: every
// slot the writer writes is plain, so that no vertex tests for the division or the clamp limits. kInvertY: y is
// negated.
template <bool kTex0, bool kTex1, bool kFog, bool kGray, bool kAlpha, int kInputs, bool kZHalf, bool kPlainTex,
          bool kInvertY>
[[gnu::always_inline]] inline float* WriteThreeVertices(float* out, const LoadedVertex* const v[3],
                                                        const VertexConstants& c) {
    // A count fixed by the writer unrolls the inputs.
    const int numInputs = kInputs >= 0 ? kInputs : c.numInputs;
    constexpr int kInputFloats = kAlpha ? 4 : 3;
    // Copied, so that they stay in registers: the batch's stores might alias the constants for all the compiler knows.
    TexCoordLanes tex0;
    TexCoordLanes tex1;
    if constexpr (kTex0) {
        tex0 = c.tex[0];
    }
    if constexpr (kTex1) {
        tex1 = c.tex[1];
    }
    // Unrolled: a loop of three is one more branch per triangle to predict.
#pragma GCC unroll 3
    for (int k = 0; k < 3; k++) {
        const LoadedVertex& vtx = *v[k];
        __m128 pos = _mm_loadu_ps(&vtx.x);
        if constexpr (kZHalf) {
            const __m128 zLane = _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, 0));
            const __m128 w = _mm_shuffle_ps(pos, pos, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 zHalf = _mm_mul_ps(_mm_add_ps(pos, w), _mm_set1_ps(0.5f));
            pos = _mm_or_ps(_mm_andnot_ps(zLane, pos), _mm_and_ps(zLane, zHalf));
        }
        if constexpr (kInvertY) {
            pos = _mm_xor_ps(pos, _mm_castsi128_ps(_mm_set_epi32(0, 0, INT32_MIN, 0)));
        }
        _mm_storeu_ps(out, pos);
        out += 4;
        if constexpr (kTex0) {
            out = WriteTexCoordLanes<kPlainTex>(out, tex0, vtx);
        }
        if constexpr (kTex1) {
            out = WriteTexCoordLanes<kPlainTex>(out, tex1, vtx);
        }
        const __m128 color = UnitColor(vtx.color);
        if constexpr (kFog) {
            const __m128 fromVertex = _mm_load_ps(reinterpret_cast<const float*>(c.fogAFromVertexLane));
            _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(fromVertex, color), _mm_load_ps(c.fogConst)));
            out += 4;
        }
        if constexpr (kGray) {
            _mm_storeu_ps(out, _mm_loadu_ps(c.gray));
            out += 4;
        }
        for (int n = 0; n < numInputs; n++) {
            const __m128 fromVertex = _mm_load_ps(reinterpret_cast<const float*>(c.inputFromVertex[n]));
            _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(fromVertex, color), _mm_loadu_ps(c.inputs[n].rgb)));
            out += kInputFloats;
        }
    }
    return out;
}

template <bool kTex0, bool kTex1, bool kFog, bool kGray, bool kAlpha, int kInputs>
float* WriteVerticesAs(float* out, const LoadedVertex* const v[3], const TriangleTexture* /*slots*/,
                       const VertexConstants& c) {
    if (c.zFrom0To1) {
        return c.invertY
                   ? WriteThreeVertices<kTex0, kTex1, kFog, kGray, kAlpha, kInputs, true, false, true>(out, v, c)
                   : WriteThreeVertices<kTex0, kTex1, kFog, kGray, kAlpha, kInputs, true, false, false>(out, v, c);
    }
    if constexpr (kTex0 || kTex1) {
        if ((!kTex0 || c.tex[0].plain) && (!kTex1 || c.tex[1].plain)) {
            return c.invertY
                       ? WriteThreeVertices<kTex0, kTex1, kFog, kGray, kAlpha, kInputs, false, true, true>(out, v, c)
                       : WriteThreeVertices<kTex0, kTex1, kFog, kGray, kAlpha, kInputs, false, true, false>(out, v, c);
        }
    }
    return c.invertY ? WriteThreeVertices<kTex0, kTex1, kFog, kGray, kAlpha, kInputs, false, false, true>(out, v, c)
                     : WriteThreeVertices<kTex0, kTex1, kFog, kGray, kAlpha, kInputs, false, false, false>(out, v, c);
}
#else
template <bool kTex0, bool kTex1, bool kFog, bool kGray, bool kAlpha, int kInputs>
float* WriteVerticesAs(float* out, const LoadedVertex* const v[3], const TriangleTexture slots[2],
                       const VertexConstants& c) {
    for (int k = 0; k < 3; k++) {
        const LoadedVertex& vtx = *v[k];
        out[0] = vtx.x;
        out[1] = c.invertY ? -vtx.y : vtx.y;
        out[2] = c.zFrom0To1 ? (vtx.z + vtx.w) * 0.5f : vtx.z;
        out[3] = vtx.w;
        out += 4;
        if constexpr (kTex0) {
            out = WriteTexCoords(out, vtx, slots[0], c.addHalfTexel);
        }
        if constexpr (kTex1) {
            out = WriteTexCoords(out, vtx, slots[1], c.addHalfTexel);
        }
        if constexpr (kFog) {
            out[0] = c.fogRgb[0];
            out[1] = c.fogRgb[1];
            out[2] = c.fogRgb[2];
            out[3] = c.fogAFromVertex ? kUnit.v[vtx.color.a] : c.fogA;
            out += 4;
        }
        if constexpr (kGray) {
            out[0] = c.gray[0];
            out[1] = c.gray[1];
            out[2] = c.gray[2];
            out[3] = c.gray[3];
            out += 4;
        }
        for (int n = 0; n < c.numInputs; n++) {
            const InputSource& in = c.inputs[n];
            if (in.rgbFromVertex) {
                out[0] = kUnit.v[vtx.color.r];
                out[1] = kUnit.v[vtx.color.g];
                out[2] = kUnit.v[vtx.color.b];
            } else {
                out[0] = in.rgb[0];
                out[1] = in.rgb[1];
                out[2] = in.rgb[2];
            }
            if constexpr (kAlpha) {
                out[3] = !in.aFromVertex ? in.a : c.vertexAlphaIsOne ? 1.0f : kUnit.v[vtx.color.a];
                out += 4;
            } else {
                out += 3;
            }
        }
    }
    return out;
}
#endif

using VertexWriter = float* (*)(float*, const LoadedVertex* const[3], const TriangleTexture[2], const VertexConstants&);

template <int kIndex> constexpr VertexWriter WriterFor() {
    return WriteVerticesAs < (kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0, (kIndex & 8) != 0,
           (kIndex & 16) != 0, (kIndex >> 5) == 0 ? -1 : (kIndex >> 5) > ;
}

template <int... kIndex>
constexpr std::array<VertexWriter, sizeof...(kIndex)> WriterTable(std::integer_sequence<int, kIndex...>) {
    return {WriterFor<kIndex>()...};
}

// By texel 0, texel 1, fog, grayscale and alpha, one bit each, then by the number of inputs: any, one, two or three
// (most combiners have one to three).
constexpr std::array<VertexWriter, 128> kVertexWriters = WriterTable(std::make_integer_sequence<int, 128>{});

// Appends a triangle of `floats` floats a vertex to the batch, flushing it first when the triangle would not fit and
// after when the batch is full.
[[gnu::always_inline]] inline void AppendTriangle(Interpreter& gfx, const LoadedVertex* const v[3],
                                                  const TriangleTexture slots[2], const VertexConstants& c,
                                                  size_t floats, int writer) {
    if (gfx.mDraw.mBufVboLen + 3 * floats > kVboFloats) {
        gfx.Flush();
    }
    float* const batch = gfx.mDraw.mBufVbo.get();
    gfx.mDraw.mBufVboLen = static_cast<size_t>(
        kVertexWriters[static_cast<size_t>(writer)](batch + gfx.mDraw.mBufVboLen, v, slots, c) - batch);
    if (++gfx.mDraw.mBufVboNumTris == MAX_TRI_BUFFER) {
        gfx.Flush();
    }
}

inline int WriterIndex(bool tex0, bool tex1, bool fog, bool gray, bool alpha, int numInputs) {
    const int inputs = numInputs >= 1 && numInputs <= 3 ? numInputs : 0;
    return (tex0 ? 1 : 0) | (tex1 ? 2 : 0) | (fog ? 4 : 0) | (gray ? 8 : 0) | (alpha ? 16 : 0) | inputs << 5;
}

inline void ApplyDepthAndDecal(Interpreter& gfx, uint32_t L) {
    const bool depthTest = ((L & 4) != 0 || (gfx.mZsp->geometry_mode & 1) != 0) && (L & 0x10) != 0;
    const bool depthWrite = (L & 0x20) != 0;
    const uint8_t depthState = static_cast<uint8_t>((depthWrite ? 2 : 0) | (depthTest ? 1 : 0));
    if (depthState != gfx.mDraw.mRenderingState.depth_test_and_mask) {
        gfx.Flush();
        gfx.mRapi->SetDepthTestAndMask(depthTest, depthWrite);
        gfx.mDraw.mRenderingState.depth_test_and_mask = depthState;
    }
    const bool decal = (L & 0xC00) == 0xC00;
    if (decal != gfx.mDraw.mRenderingState.decal_mode) {
        gfx.Flush();
        gfx.mRapi->SetZmodeDecal(decal);
        gfx.mDraw.mRenderingState.decal_mode = decal;
    }
}

// Out of line: it runs only when a texture changed.
[[gnu::noinline]] void BindSlotTextures(Interpreter& gfx, int t, uint8_t tileIndex, const Interpreter::RttHit* rtt,
                                        const LoadedTextureState& loaded) {
    ZDP& zdp = *gfx.mZdp;
    gfx.Flush();
    if (rtt != nullptr) {
        if (Env::TexLog()) {
            std::fprintf(stderr, "[rtt] bind fb %d (%ux%u) for %p row %.0f\n", rtt->fb, rtt->w, rtt->h,
                         static_cast<const void*>(loaded.raw_addr), rtt->offT);
        }
        gfx.mRapi->SelectTextureFb(rtt->fb);
    } else {
        gfx.ImportTexture(t, tileIndex, false);
    }
    if (zdp.loaded_texture[t].masked) {
        gfx.ImportTextureMask(t + 2, tileIndex);
    }
    if (zdp.loaded_texture[t].blended) {
        gfx.ImportTexture(t + 4, tileIndex, true);
    }
    zdp.textures_changed[t] = false;
}

// The modes as a rectangle's triangles decode them, out of line so that the triangle path alone inlines the decoding.
[[gnu::noinline]] TriangleMode RectangleTriangleMode(const ZDP& zdp) {
    return DecodeTriangleMode(zdp, zdp.other_mode_l);
}

// Whether a slot's sampler needs no call to be as asked: nothing bound, or bound with these parameters.
inline bool SlotSamplerIsSet(const TextureCacheNode* node, bool linearFilter, uint8_t cms, uint8_t cmt) {
    return node == nullptr || (node->linear_filter == linearFilter && node->cms == cms && node->cmt == cmt);
}

inline void UpdateSlotSampler(Interpreter& gfx, int t, bool linearFilter, uint8_t cms, uint8_t cmt) {
    TextureCacheNode* node = gfx.mDraw.mRenderingState.mTextures[t];
    if (SlotSamplerIsSet(node, linearFilter, cms, cmt)) {
        return;
    }
    gfx.Flush();
    if (gfx.mZdp->loaded_texture[t].blended) {
        gfx.mRapi->SetSamplerParameters(t + 4, linearFilter, cms, cmt);
    }
    gfx.mRapi->SetSamplerParameters(t, linearFilter, cms, cmt);
    node->linear_filter = linearFilter;
    node->cms = cms;
    node->cmt = cmt;
}

// Everything a slot's sizes, offsets and clamping are worked out from, packed without gaps so that two are compared
// bit for bit.
struct SlotKey {
    float uls, ult, lrs, lrt;
    uint32_t tileLine;
    uint32_t line, size, fullLine, origSize;
    float hScale, vScale;
    uint32_t rttW, rttH;
    float rttOffS, rttOffT;
    uint8_t siz, cms, cmt, masks, maskt, shifts, shiftt, rttFound;
    bool operator==(const SlotKey&) const = default;
};
static_assert(sizeof(SlotKey) == 68, "no padding in the key");

// A slot worked out, with the key it was worked out from: consecutive triangles mostly sample the same tile.
struct PreparedSlot {
    SlotKey key;
    bool valid;
    TriangleTexture slot;
    uint8_t cms, cmt; // what the sampler is given
    bool operator==(const PreparedSlot&) const = default;
};

// What a triangle's set-up makes of the state alone, kept while no command changes that state: the combiner, the
// slots and the vertex constants. The binding of textures, samplers and the program is still checked per triangle,
// as other drawing may have changed what the API holds.
struct TriangleSetup {
    // The generation of the interpreter that worked it out: never an address, which a later interpreter may take.
    uint64_t owner = 0;
    ColorCombiner* comb = nullptr;
    TriangleMode mode;
    bool linearFilter = false;
    bool rttFound = false;
    Interpreter::RttHit rtt;
    uint32_t clampBits = 0;
    uint8_t cms[2] = {};
    uint8_t cmt[2] = {};
    TriangleTexture slots[2] = {kUnpreparedSlot, kUnpreparedSlot};
    VertexConstants c{};
    // The geometry modes' culling, which only commands that mark the set-up change.
    CullTest cull = CullTest::None;
    // An input is the level of detail, which follows the first vertex's w.
    bool inputsFollowW = false;
    size_t floats = 0;
    int writer = 0;
    // The last triangle took the whole path with nothing that path does per triangle left to do for the next one
    // of the same state: no trace, no draw log, no widescreen rule, no import, the viewport sent.
    bool drawsAlone = false;
    // A triangle of the kept set-up found the samplers and the program bound: until the whole path runs again only
    // vertex, matrix and triangle commands come between, none of which binds anything.
    bool bindingsChecked = false;
    bool operator==(const TriangleSetup&) const = default;
};

// What a rectangle's first triangle on the whole path made of the modes alone, for the next rectangle of the same
// modes: the combiner, its program and the vertex layout. Kept only for a combiner and a program that sample no
// texture and a triangle that imported nothing; the colours the constants carry are read again per rectangle.
struct RectangleSetup {
    // The generation of the interpreter that worked it out; 0 while none is kept.
    uint64_t owner = 0;
    // What the modes were decoded and the combiner looked up from.
    uint32_t otherL = 0;
    uint32_t otherH = 0;
    uint64_t combine = 0;
    uint64_t shaderId = 0;
    uint8_t modeFlags = 0;
    ColorCombiner* comb = nullptr;
    ShaderProgram* prg = nullptr;
    TriangleMode mode;
    size_t floats = 0;
    int writer = 0;
    bool operator==(const RectangleSetup&) const = default;
};

// The triangle path's state. Main thread only, as the whole triangle path.
struct TrianglePathState {
    // Owned by the interpreter that last worked it out.
    TriangleSetup setup;
    // Whether the triangle just drawn was written with the kept set-up and every per-triangle check passed: then the
    // next piece of the same clipped polygon finds the same state and needs none of those checks again.
    bool wroteWithKeptSetup = false;
    // A pure function of its key, so any interpreter may use it.
    PreparedSlot preparedSlots[2] = {};
    // What the set-up of a triangle outside the dispatch loop's kept one makes of the state: kept where the kept
    // set-up is, rather than on the stack, so that a rectangle's second triangle can draw with its first one's; a
    // clipped triangle's pieces use it only after the triangle itself is done with it.
    VertexConstants looseConstants{};
    TriangleTexture looseSlots[2] = {};
    // The modes a rectangle's first triangle decoded, before any import it made: its second one draws with the same
    // set-up only while they still decode so.
    uint64_t rectangleOptions = 0;
    // The writer a rectangle's first triangle drew with, or -1 when it imported a texture: without an import the
    // modes it decoded still hold for its second one, which need not decode them again.
    int rectangleWriter = -1;
    // Set up by the last triangle that worked out the loose constants, when that was a rectangle's.
    RectangleSetup rectangle;
    bool operator==(const TrianglePathState&) const = default;
};
TrianglePathState sTrianglePath;
[[maybe_unused]] const bool kTrianglePathRegistered =
    Lumo::StateRecords::Register("renderer triangle set-up", sTrianglePath);

SlotKey SlotKeyOf(const TileState& tile, const LoadedTextureState& loaded, const RawTexMetadata& meta, bool rttFound,
                  const Interpreter::RttHit& rtt) {
    SlotKey k;
    k.uls = tile.uls;
    k.ult = tile.ult;
    k.lrs = tile.lrs;
    k.lrt = tile.lrt;
    k.tileLine = tile.line_size_bytes;
    k.line = loaded.line_size_bytes;
    k.size = loaded.size_bytes;
    k.fullLine = loaded.full_image_line_size_bytes;
    k.origSize = loaded.orig_size_bytes;
    k.hScale = meta.h_byte_scale;
    k.vScale = meta.v_pixel_scale;
    k.rttW = rttFound ? rtt.w : 0;
    k.rttH = rttFound ? rtt.h : 0;
    k.rttOffS = rttFound ? rtt.offS : 0.0f;
    k.rttOffT = rttFound ? rtt.offT : 0.0f;
    k.siz = tile.siz;
    k.cms = tile.cms;
    k.cmt = tile.cmt;
    k.masks = tile.masks;
    k.maskt = tile.maskt;
    k.shifts = tile.shifts;
    k.shiftt = tile.shiftt;
    k.rttFound = rttFound ? 1 : 0;
    return k;
}

void WorkOutSlot(PreparedSlot& out, const TileState& tile, const LoadedTextureState& loaded, const RawTexMetadata& meta,
                 bool rttFound, const Interpreter::RttHit& rtt) {
    TriangleTexture& slot = out.slot;
    TexelSize size = SlotTexelSize(tile, loaded, meta);
    slot.offS = 0.0f;
    slot.offT = 0.0f;
    if (rttFound) {
        size.texWidth = rtt.w;
        size.texHeight = rtt.h;
        slot.offT = rtt.offT;
        slot.offS = rtt.offS;
    }

    out.cms = tile.cms;
    out.cmt = tile.cmt;
    slot.clampS = (out.cms & 2) != 0 && ((out.cms & 1) != 0 || size.texWidth != size.W);
    slot.clampT = (out.cmt & 2) != 0 && ((out.cmt & 1) != 0 || size.texHeight != size.H);
    if (slot.clampS) {
        out.cms &= static_cast<uint8_t>(~2);
    }
    if (slot.clampT) {
        out.cmt &= static_cast<uint8_t>(~2);
    }

    // A zero size would put infinities into the vertex buffer.
    slot.texWidth = static_cast<float>(std::max<uint32_t>(size.texWidth, 1));
    slot.texHeight = static_cast<float>(std::max<uint32_t>(size.texHeight, 1));
    slot.invWidth = InversePowerOfTwo(slot.texWidth);
    slot.invHeight = InversePowerOfTwo(slot.texHeight);
    slot.ulsTexels = tile.uls / 4.0f;
    slot.ultTexels = tile.ult / 4.0f;
    slot.shiftS = ShiftFactor(tile.shifts);
    slot.shiftT = ShiftFactor(tile.shiftt);
    slot.clampLimitS = (static_cast<float>(size.W) - 0.5f + slot.offS) / slot.texWidth;
    slot.clampLimitT = (static_cast<float>(size.H) - 0.5f + slot.offT) / slot.texHeight;
}

// The tile and loaded texture a combiner slot samples.
inline uint8_t SlotTileIndex(const ZDP& zdp, int t) {
    const uint8_t first = zdp.first_tile_index & 7;
    return t == 0 ? first : (first < 2 ? first + 1 : first);
}

inline const LoadedTextureState& SlotLoadedTexture(const ZDP& zdp, int t) {
    return zdp.loaded_texture[zdp.texture_tile[SlotTileIndex(zdp, t)].tmem_index & 1];
}

// Slot 0 may sample a render target, which can come or go without a command: looked up for every triangle.
inline bool LookUpSlotTarget(Interpreter& gfx, Interpreter::RttHit& rtt) {
    return !gRunFlags.inOffscreen && gfx.RttLookup(SlotLoadedTexture(*gfx.mZdp, 0).raw_addr, &rtt);
}

inline bool SameTarget(bool foundA, const Interpreter::RttHit& a, bool foundB, const Interpreter::RttHit& b) {
    return foundA == foundB &&
           (!foundA || (a.fb == b.fb && a.w == b.w && a.h == b.h && std::memcmp(&a.offS, &b.offS, sizeof a.offS) == 0 &&
                        std::memcmp(&a.offT, &b.offT, sizeof a.offT) == 0));
}

// Returns whether the slot's textures were imported, which may change the state the triangle read before.
bool PrepareTextureSlot(Interpreter& gfx, int t, bool linearFilter, bool rttFound, const Interpreter::RttHit& rtt,
                        TriangleTexture& slot, uint32_t& clampBits, uint8_t& cms, uint8_t& cmt) {
    ZDP& zdp = *gfx.mZdp;
    const uint8_t tileIndex = SlotTileIndex(zdp, t);
    const TileState& tile = zdp.texture_tile[tileIndex];
    const LoadedTextureState& loaded = zdp.loaded_texture[tile.tmem_index & 1];
    const bool imported = zdp.textures_changed[t];
    if (imported) {
        BindSlotTextures(gfx, t, tileIndex, rttFound ? &rtt : nullptr, loaded);
    }

    // Read after the import, which may have refreshed the slot.
    const RawTexMetadata& meta = zdp.loaded_texture[t].raw_tex_metadata;
    const SlotKey key = SlotKeyOf(tile, loaded, meta, rttFound, rtt);
    PreparedSlot& prepared = sTrianglePath.preparedSlots[t];
    if (!prepared.valid || std::memcmp(&prepared.key, &key, sizeof key) != 0) {
        WorkOutSlot(prepared, tile, loaded, meta, rttFound, rtt);
        prepared.key = key;
        prepared.valid = true;
    }
    slot = prepared.slot;
    if (slot.clampS) {
        clampBits |= 1u << (2 * t);
    }
    if (slot.clampT) {
        clampBits |= 1u << (2 * t + 1);
    }
    cms = prepared.cms;
    cmt = prepared.cmt;
    UpdateSlotSampler(gfx, t, linearFilter, cms, cmt);
    return imported;
}

// Out of line and only for another program: the API's answer comes back through memory.
[[gnu::noinline]] void ReadProgramInfo(Interpreter& gfx, ShaderProgram* prg) {
    uint8_t numInputs = 0;
    bool usedTextures[2] = {false, false};
    gfx.mRapi->ShaderGetInfo(prg, &numInputs, usedTextures);
    gfx.mDraw.mTriangleProgramInfo.prg = prg;
    gfx.mDraw.mTriangleProgramInfo.numInputs = std::min<uint8_t>(numInputs, 7);
    gfx.mDraw.mTriangleProgramInfo.usedTextures[0] = usedTextures[0];
    gfx.mDraw.mTriangleProgramInfo.usedTextures[1] = usedTextures[1];
}

inline ShaderProgram* UseTriangleProgram(Interpreter& gfx, ColorCombiner& comb, uint32_t clampBits, bool useAlpha) {
    ShaderProgram*& prg = comb.prg[clampBits];
    if (prg == nullptr) {
        prg = gfx.LookupOrCreateShaderProgram(comb.shader_id0, comb.shader_id1 | (uint64_t{clampBits} << 8));
    }
    if (prg != gfx.mDraw.mRenderingState.mShaderProgram) {
        gfx.Flush();
        gfx.mRapi->UnloadShader(gfx.mDraw.mRenderingState.mShaderProgram);
        gfx.mRapi->LoadShader(prg);
        gfx.mDraw.mRenderingState.mShaderProgram = prg;
    }
    if (useAlpha != gfx.mDraw.mRenderingState.alpha_blend) {
        gfx.Flush();
        gfx.mRapi->SetUseAlpha(useAlpha);
        gfx.mDraw.mRenderingState.alpha_blend = useAlpha;
    }
    return prg;
}

inline bool InputsFollowW(const VertexConstants& c, const ColorCombiner& comb, uint32_t L) {
    if ((L & 0x10000) == 0) {
        return false;
    }
    for (int n = 0; n < c.numInputs; n++) {
        if (comb.shader_input_mapping[0][n] == 13 || comb.shader_input_mapping[1][n] == 13) {
            return true;
        }
    }
    return false;
}

// Writes a triangle with the kept set-up, once every check for it has passed: the API's clip conventions and the
// level of detail that follows w are the only inputs that may differ from the last triangle's.
[[gnu::always_inline]] inline void WriteWithKeptSetup(Interpreter& gfx, const LoadedVertex* const v[3]) {
    const TriangleSetup& setup = sTrianglePath.setup;
    const GfxClipParameters clip = gfx.ClipParameters();
    VertexConstants& c = sTrianglePath.setup.c;
    if (setup.inputsFollowW) {
        SetInputSources(c, *setup.comb, *gfx.mZdp, gfx.mZdp->other_mode_l, v[0]->w);
    }
    c.invertY = clip.invertY;
    c.zFrom0To1 = clip.z_is_from_0_to_1;
    AppendTriangle(gfx, v, sTrianglePath.setup.slots, c, setup.floats, setup.writer);
    sTrianglePath.wroteWithKeptSetup = true;
}

// Draws a triangle of the state the last one worked out, taking only the steps that may differ between two triangles
// with nothing but vertex, matrix and triangle commands between them: the 3D mark, culling, the render target that
// slot 0 may sample (it can come or go without a command), the program and samplers bound, the API's clip
// conventions and the level of detail that follows w. False, with nothing written, when the triangle needs the whole
// path.
inline bool DrawWithKeptSetup(Interpreter& gfx, const LoadedVertex* const v[3], const uint8_t slots[3]) {
    const TriangleSetup& setup = sTrianglePath.setup;
    ZDP& zdp = *gfx.mZdp;
    const Env::TriangleTraceSwitches& traces = Env::TriangleTraces();
    if (gRunFlags.lastClip43 || gRunFlags.wideFade || traces.triLog || traces.tile1Log || gPortServices.drawLog ||
        ViewportAndScissorMayBeDue(zdp.viewport_or_scissor_changed, false)) {
        return false;
    }
    if (!gfx.mTargets.mFbActive && !(v[0]->w == 1.0f && v[1]->w == 1.0f && v[2]->w == 1.0f)) {
        gRunFlags.seen3DThisRun = true;
    }
    if (IsCulledBy(setup.cull, *gfx.mZsp, slots[0], slots[1], slots[2])) {
        return true;
    }
    ColorCombiner& comb = *setup.comb;
    if ((comb.usedTextures[0] && zdp.textures_changed[0]) || (comb.usedTextures[1] && zdp.textures_changed[1])) {
        return false;
    }
    // A texture that lay in no target still lies in none while no target or read-back has come or gone.
    if (comb.usedTextures[0] && (setup.rttFound || !RttKnownMiss(SlotLoadedTexture(zdp, 0).raw_addr))) {
        Interpreter::RttHit rtt;
        const bool rttFound = LookUpSlotTarget(gfx, rtt);
        if (!SameTarget(rttFound, rtt, setup.rttFound, setup.rtt)) {
            return false;
        }
    }
    if (!setup.bindingsChecked) {
        for (int t = 0; t < 2; t++) {
            if (comb.usedTextures[t]) {
                UpdateSlotSampler(gfx, t, setup.linearFilter, setup.cms[t], setup.cmt[t]);
            }
        }
        const ShaderProgram* prg = UseTriangleProgram(gfx, comb, setup.clampBits, setup.mode.useAlpha);
        if (prg == nullptr || prg != gfx.mDraw.mTriangleProgramInfo.prg) {
            return false;
        }
        sTrianglePath.setup.bindingsChecked = true;
    }
    WriteWithKeptSetup(gfx, v);
    return true;
}

// Whether the binding check of DrawWithKeptSetup would find the kept set-up's samplers and program bound as they are,
// making no call: the whole path leaves them so, unless one slot's sampler was set again for the other sharing its
// texture.
inline bool KeptBindingsHold(const Interpreter& gfx, const TriangleSetup& setup) {
    const ColorCombiner& comb = *setup.comb;
    const RenderingState& bound = gfx.mDraw.mRenderingState;
    for (int t = 0; t < 2; t++) {
        if (comb.usedTextures[t] &&
            !SlotSamplerIsSet(bound.mTextures[t], setup.linearFilter, setup.cms[t], setup.cmt[t])) {
            return false;
        }
    }
    const ShaderProgram* prg = comb.prg[setup.clampBits];
    return prg != nullptr && prg == bound.mShaderProgram && setup.mode.useAlpha == bound.alpha_blend &&
           prg == gfx.mDraw.mTriangleProgramInfo.prg;
}

// Whether both triangles of a two-triangle command may be drawn with the kept set-up while the checks that the two
// share are made once: those of DrawWithKeptSetup that drawing a triangle cannot change. Slot 0's known render-target
// miss is among them (a check that changes nothing, so making it before culling is as making it after); a target the
// kept set-up samples is looked up per triangle, on the whole path.
inline bool KeptSetupHoldsForPair(const Interpreter& gfx) {
    const TriangleSetup& setup = sTrianglePath.setup;
    if (!setup.drawsAlone || !setup.bindingsChecked || setup.owner != gfx.mGeneration ||
        gfx.mDraw.mTriangleSetupChanged || !gfx.mRun.mDispatching || gfx.mDraw.mInZspClip) {
        return false;
    }
    const ZDP& zdp = *gfx.mZdp;
    const Env::TriangleTraceSwitches& traces = Env::TriangleTraces();
    if (gRunFlags.lastClip43 || gRunFlags.wideFade || traces.triLog || traces.tile1Log || gPortServices.drawLog ||
        ViewportAndScissorMayBeDue(zdp.viewport_or_scissor_changed, false)) {
        return false;
    }
    const ColorCombiner& comb = *setup.comb;
    return !(comb.usedTextures[0] &&
             (zdp.textures_changed[0] || setup.rttFound || !RttKnownMiss(SlotLoadedTexture(zdp, 0).raw_addr))) &&
           !(comb.usedTextures[1] && zdp.textures_changed[1]);
}

// A corner's rejection bits, whether it is flat and its guard bits, in the low three bytes of a word read whole (the
// fourth is the padding after them).
constexpr uint32_t kCodesClipRej = 0xFF;
constexpr uint32_t kCodesOrtho = 0xFF00;
constexpr uint32_t kCodesGuard = 0xFF0000;
static_assert(offsetof(LoadedVertex, ortho) == offsetof(LoadedVertex, clip_rej) + 1 &&
                  offsetof(LoadedVertex, guard) == offsetof(LoadedVertex, clip_rej) + 2 &&
                  offsetof(LoadedVertex, x_edge) >= offsetof(LoadedVertex, clip_rej) + 4,
              "the codes lie in one word");

inline uint32_t CornerCodes(const LoadedVertex& v) {
    uint32_t word;
    std::memcpy(&word, &v.clip_rej, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap32(word);
    }
    return word;
}

// Crosses: the triangle crosses a plane of its guard codes, and is to be clipped.
enum class PairTriangle : uint8_t { NeedsWholePath, Rejected, Done, Crosses };

// One triangle of such a pair: the steps GfxSpTri1 and DrawWithKeptSetup take for it that the pair's checks left.
// NeedsWholePath, with nothing written, for a slot outside the table, all corners flat on the screen or, for the
// second triangle, a forget that a game thread queued since the pair's render-target check. A triangle that crosses
// a plane is left to the clipper, which draws its pieces without the checks the pair made.
inline PairTriangle DrawPairTriangle(Interpreter& gfx, const uint8_t slots[3], bool recheckTarget) {
    if (slots[0] >= kLoadedVertexCount || slots[1] >= kLoadedVertexCount || slots[2] >= kLoadedVertexCount) {
        return PairTriangle::NeedsWholePath;
    }
    ZSP& zsp = *gfx.mZsp;
    const LoadedVertex* const v[3] = {&zsp.loaded_vertices[slots[0]], &zsp.loaded_vertices[slots[1]],
                                      &zsp.loaded_vertices[slots[2]]};
    // The three corners' codes combined a word at a time: of all corners, the rejection bits and whether flat; of any,
    // the guard bits.
    const uint32_t all = CornerCodes(*v[0]) & CornerCodes(*v[1]) & CornerCodes(*v[2]);
    const uint32_t any = CornerCodes(*v[0]) | CornerCodes(*v[1]) | CornerCodes(*v[2]);
    const uint32_t ortho = all & kCodesOrtho;
    if ((ortho | (any & kCodesGuard)) != 0) {
        if (ortho != 0 || (recheckTarget && RttForgetsQueued())) {
            return PairTriangle::NeedsWholePath;
        }
        return (all & kCodesGuard) != 0 ? PairTriangle::Rejected : PairTriangle::Crosses;
    }
    if ((all & kCodesClipRej) != 0) {
        return PairTriangle::Rejected;
    }
    // Once a triangle of the run was found 3D, no other needs to be.
    if (!gRunFlags.seen3DThisRun && !gfx.mTargets.mFbActive &&
        !(v[0]->w == 1.0f && v[1]->w == 1.0f && v[2]->w == 1.0f)) {
        gRunFlags.seen3DThisRun = true;
    }
    const TriangleSetup& setup = sTrianglePath.setup;
    if (IsCulledBy(setup.cull, zsp, slots[0], slots[1], slots[2])) {
        return PairTriangle::Done;
    }
    if (recheckTarget && RttForgetsQueued()) {
        return PairTriangle::NeedsWholePath;
    }
    WriteWithKeptSetup(gfx, v);
    return PairTriangle::Done;
}

enum class FirstPiece : uint8_t { NeedsWholePath, Skipped, Written };

// A piece of a clipped polygon of a pair whose checks were made, before any piece was written: the steps GfxSpTri1
// and DrawWithKeptSetup take for it that the pair's checks left, and the render-target forgets a game thread may
// have queued since. NeedsWholePath, with nothing written, when it must take GfxSpTri1's.
inline FirstPiece DrawFirstPiece(Interpreter& gfx, const LoadedVertex* const v[3], const uint8_t slots[3]) {
    if (!gfx.mTargets.mFbActive && v[0]->ortho && v[1]->ortho && v[2]->ortho) {
        return FirstPiece::NeedsWholePath;
    }
    if ((v[0]->clip_rej & v[1]->clip_rej & v[2]->clip_rej) != 0) {
        return FirstPiece::Skipped;
    }
    // As the quick form of the widescreen rules leaves it, which the kept set-up implies.
    gfx.mDraw.mClip43ThisTri = false;
    // Once marked, the mark stays for the run: pieces after the first mostly find it made.
    if (!gRunFlags.seen3DThisRun && !gfx.mTargets.mFbActive &&
        !(v[0]->w == 1.0f && v[1]->w == 1.0f && v[2]->w == 1.0f)) {
        gRunFlags.seen3DThisRun = true;
    }
    const TriangleSetup& setup = sTrianglePath.setup;
    if (IsPieceCulledBy(setup.cull, *gfx.mZsp, slots[0], slots[1], slots[2])) {
        return FirstPiece::Skipped;
    }
    if (setup.comb->usedTextures[0] && RttForgetsQueued()) {
        return FirstPiece::NeedsWholePath;
    }
    WriteWithKeptSetup(gfx, v);
    return FirstPiece::Written;
}

// A later piece of a clipped polygon after one written with the kept set-up: nothing but the pieces' vertices has
// changed since, so of the per-triangle steps only the rejection, the 3D mark and culling remain. False, with nothing
// done, when the piece needs the whole path (all its corners flat on the screen, where the widescreen rules apply).
inline bool DrawNextPiece(Interpreter& gfx, const LoadedVertex* const v[3], const uint8_t slots[3]) {
    if (!gfx.mTargets.mFbActive && v[0]->ortho && v[1]->ortho && v[2]->ortho) {
        return false;
    }
    if ((v[0]->clip_rej & v[1]->clip_rej & v[2]->clip_rej) != 0) {
        return true;
    }
    // Once marked, the mark stays for the run: pieces after the first mostly find it made.
    if (!gRunFlags.seen3DThisRun && !gfx.mTargets.mFbActive &&
        !(v[0]->w == 1.0f && v[1]->w == 1.0f && v[2]->w == 1.0f)) {
        gRunFlags.seen3DThisRun = true;
    }
    // The piece before was written with the kept set-up, whose culling is the geometry mode's until a command marks
    // the set-up changed.
    const TriangleSetup& setup = sTrianglePath.setup;
    if (IsPieceCulledBy(setup.cull, *gfx.mZsp, slots[0], slots[1], slots[2])) {
        return true;
    }
    AppendTriangle(gfx, v, setup.slots, setup.c, setup.floats, setup.writer);
    return true;
}

// What a triangle on the whole path is drawn with, as its steps work it out.
struct TrianglePlan {
    // The set-up is kept for the triangles after this one (a triangle of the dispatch loop), and it still holds for
    // this one.
    bool keep;
    bool reuse;
    ColorCombiner* comb;
    TriangleMode mode;
    bool rttFound;
    Interpreter::RttHit rtt;
    VertexConstants* c;
    TriangleTexture* slots;
    uint32_t clampBits;
    // A texture was imported, which may change what the modes were decoded from.
    bool imported;
};

// The custom shader's part of a combiner's key.
inline uint64_t ShaderIdBits(const Interpreter& gfx) {
    return gfx.mShading.mShaderStack.empty() ? (~uint64_t{0} << SHADER_ID_SHIFT)
                                             : (gfx.mShading.mShaderStack.top() << SHADER_ID_SHIFT);
}

// The state besides the other modes that DecodeTriangleMode reads.
inline uint8_t ModeFlagsOf(const ZDP& zdp) {
    return static_cast<uint8_t>(static_cast<unsigned>(zdp.grayscale) | zdp.loaded_texture[0].masked << 1 |
                                zdp.loaded_texture[1].masked << 2 | zdp.loaded_texture[0].blended << 3 |
                                zdp.loaded_texture[1].blended << 4);
}

// The combiner and modes of a triangle on the whole path: the kept ones while nothing marked the set-up changed, and
// whether the kept set-up holds for its textures and render target.
inline TrianglePlan PlanTriangle(Interpreter& gfx, uint32_t L, bool is_rect) {
    const ZDP& zdp = *gfx.mZdp;
    TriangleSetup& setup = sTrianglePath.setup;
    TrianglePlan plan{};
    plan.keep = gfx.mRun.mDispatching && !is_rect;
    plan.reuse = plan.keep && !gfx.mDraw.mTriangleSetupChanged && setup.owner == gfx.mGeneration;
    plan.comb = setup.comb;
    plan.mode = setup.mode;
    if (!plan.reuse) {
        plan.mode = DecodeTriangleMode(zdp, L);
        if (is_rect) {
            sTrianglePath.rectangleOptions = plan.mode.options;
        }
        plan.comb = gfx.LookupOrCreateColorCombiner({zdp.combine_mode, plan.mode.options | ShaderIdBits(gfx), 0});
    }
    if (Env::TriangleTraces().tile1Log) {
        TriangleTrace::Tile1(gfx.mDiagnostics, zdp);
    }
    const ColorCombiner& comb = *plan.comb;
    plan.rttFound = comb.usedTextures[0] && LookUpSlotTarget(gfx, plan.rtt);
    plan.reuse = plan.reuse && !(comb.usedTextures[0] && zdp.textures_changed[0]) &&
                 !(comb.usedTextures[1] && zdp.textures_changed[1]) &&
                 SameTarget(plan.rttFound, plan.rtt, setup.rttFound, setup.rtt);
    plan.c = plan.keep ? &setup.c : &sTrianglePath.looseConstants;
    plan.slots = plan.keep ? setup.slots : sTrianglePath.looseSlots;
    return plan;
}

// The samplers of the combiner's textures: the kept ones bound again, or each slot prepared (imported when due).
inline void PrepareTriangleTextures(Interpreter& gfx, TrianglePlan& plan) {
    const ZDP& zdp = *gfx.mZdp;
    TriangleSetup& setup = sTrianglePath.setup;
    const ColorCombiner& comb = *plan.comb;
    plan.clampBits = 0;
    plan.imported = false;
    if (plan.reuse) {
        plan.clampBits = setup.clampBits;
        for (int t = 0; t < 2; t++) {
            if (comb.usedTextures[t]) {
                UpdateSlotSampler(gfx, t, setup.linearFilter, setup.cms[t], setup.cmt[t]);
            }
        }
        return;
    }
    const bool linearFilter = ((zdp.other_mode_h >> 12) & 3) != 0;
    uint8_t cms[2] = {};
    uint8_t cmt[2] = {};
    for (int t = 0; t < 2; t++) {
        if (comb.usedTextures[t]) {
            plan.imported |= PrepareTextureSlot(gfx, t, linearFilter, t == 0 && plan.rttFound, plan.rtt, plan.slots[t],
                                                plan.clampBits, cms[t], cmt[t]);
        }
    }
    if (plan.keep) {
        setup.linearFilter = linearFilter;
        for (int t = 0; t < 2; t++) {
            setup.cms[t] = cms[t];
            setup.cmt[t] = cmt[t];
        }
    }
}

// The constants that carry colours of the state (fog, grey and the combiner's inputs), of the number of inputs set.
inline void SetColourConstants(VertexConstants& c, const ColorCombiner& comb, const TriangleMode& mode, const ZDP& zdp,
                               uint32_t L, bool isRect, float firstW) {
    c.vertexAlphaIsOne = mode.fog && (L >> 30) != 2;
    if (mode.fog) {
        SetFogColor(c, zdp, L, isRect);
    }
    if (zdp.grayscale) {
        const RGBA& g = zdp.grayscale_color;
        c.gray[0] = kUnit.v[g.r];
        c.gray[1] = kUnit.v[g.g];
        c.gray[2] = kUnit.v[g.b];
        c.gray[3] = kUnit.v[g.a];
    }
    SetInputSources(c, comb, zdp, L, firstW);
}

// The per-vertex constants of a set-up not reused, and the vertex size and writer they give; a kept set-up takes
// them and notes what it was worked out from.
inline void WorkOutVertexConstants(Interpreter& gfx, const TrianglePlan& plan, const LoadedVertex* const v[3],
                                   uint32_t L, bool is_rect, size_t& floats, int& writer) {
    const ZDP& zdp = *gfx.mZdp;
    const DrawState::ProgramInfo& info = gfx.mDraw.mTriangleProgramInfo;
    const ColorCombiner& comb = *plan.comb;
    const TriangleMode& mode = plan.mode;
    VertexConstants& c = *plan.c;
    TriangleTexture* const slots = plan.slots;
    for (int t = 0; t < 2; t++) {
        if (info.usedTextures[t] && !comb.usedTextures[t]) {
            slots[t] = kUnpreparedSlot;
        }
    }
    c.numInputs = info.numInputs;
    // Flushing at 256 triangles only bounds the buffer for vertices of at most 32 floats.
    floats = 4 + (mode.fog ? 4 : 0) + (zdp.grayscale ? 4 : 0) + c.numInputs * (mode.useAlpha ? 4u : 3u);
    for (int t = 0; t < 2; t++) {
        if (info.usedTextures[t]) {
            floats += 2 + (slots[t].clampS ? 1 : 0) + (slots[t].clampT ? 1 : 0);
        }
    }
    c.addHalfTexel = ((zdp.other_mode_h >> 12) & 3) != 0 && !is_rect;
#if defined(__SSE2__)
    for (int t = 0; t < 2; t++) {
        if (info.usedTextures[t]) {
            SetTexCoordLanes(c.tex[t], slots[t], c.addHalfTexel);
        }
    }
#endif
    SetColourConstants(c, comb, mode, zdp, L, is_rect, v[0]->w);
    writer =
        WriterIndex(info.usedTextures[0], info.usedTextures[1], mode.fog, zdp.grayscale, mode.useAlpha, c.numInputs);
    if (plan.keep) {
        TriangleSetup& setup = sTrianglePath.setup;
        setup.owner = gfx.mGeneration;
        setup.comb = plan.comb;
        setup.mode = mode;
        setup.rttFound = plan.rttFound;
        setup.rtt = plan.rtt;
        setup.clampBits = plan.clampBits;
        setup.inputsFollowW = InputsFollowW(c, comb, L);
        setup.floats = floats;
        setup.writer = writer;
        setup.cull = CullTestOf(*gfx.mZsp);
        // An import may have changed what the modes were decoded from: the next triangle works them out again.
        gfx.mDraw.mTriangleSetupChanged = plan.imported;
    }
}

// Writes the triangle's vertices into the batch, flushing it first when they would not fit and after when it is full.
inline void WriteTriangleToBatch(Interpreter& gfx, const TrianglePlan& plan, const LoadedVertex* const v[3],
                                 size_t floats, int writer, const GfxClipParameters& clip) {
    VertexConstants& c = *plan.c;
    c.invertY = clip.invertY;
    c.zFrom0To1 = clip.z_is_from_0_to_1;
    AppendTriangle(gfx, v, plan.slots, c, floats, writer);
}

} // namespace

void Interpreter::ForgetTriangleSetup() {
    sTrianglePath = {};
}

void Interpreter::GfxSpTri1(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx, bool is_rect) {
    if (vtx1_idx >= kLoadedVertexCount || vtx2_idx >= kLoadedVertexCount || vtx3_idx >= kLoadedVertexCount) {
        ReportBadVertexSlots(mDiagnostics, vtx1_idx, vtx2_idx, vtx3_idx);
        return;
    }
    ZSP& zsp = *mZsp;
    ZDP& zdp = *mZdp;
    const LoadedVertex* v1 = &zsp.loaded_vertices[vtx1_idx];
    const LoadedVertex* v2 = &zsp.loaded_vertices[vtx2_idx];
    const LoadedVertex* v3 = &zsp.loaded_vertices[vtx3_idx];

    // The corners' flags are combined without a branch each: which of them are flat depends on the data.
    const bool allOrtho =
        (static_cast<unsigned>(v1->ortho) & static_cast<unsigned>(v2->ortho) & static_cast<unsigned>(v3->ortho)) != 0;
    if (!is_rect && !mDraw.mInZspClip && !allOrtho) {
        const uint8_t c1 = v1->guard;
        const uint8_t c2 = v2->guard;
        const uint8_t c3 = v3->guard;
        if ((c1 | c2 | c3) != 0) {
            if ((c1 & c2 & c3) == 0) {
                ClipPolygon(vtx1_idx, vtx2_idx, vtx3_idx);
            }
            return;
        }
    }

    const bool rejected = (v1->clip_rej & v2->clip_rej & v3->clip_rej) != 0;
    const Env::TriangleTraceSwitches& traces = Env::TriangleTraces();
    if (traces.triLog) {
        TriangleTrace::CountTriangle(mDiagnostics, v1, rejected);
    }
    if (rejected) {
        return;
    }

    const LoadedVertex* v[3] = {v1, v2, v3};
    const bool widescreenRules = !is_rect && !mTargets.mFbActive && allOrtho;
    if (!is_rect && !widescreenRules && sTrianglePath.setup.drawsAlone && sTrianglePath.setup.owner == mGeneration &&
        !mDraw.mTriangleSetupChanged && mRun.mDispatching) {
        // As the quick form of the widescreen rules leaves it, which the kept set-up implies.
        mDraw.mClip43ThisTri = false;
        const uint8_t slotsOfV[3] = {vtx1_idx, vtx2_idx, vtx3_idx};
        if (DrawWithKeptSetup(*this, v, slotsOfV)) {
            return;
        }
    }
    sTrianglePath.setup.drawsAlone = false;
    sTrianglePath.setup.bindingsChecked = false;

    if (!is_rect && !mTargets.mFbActive && !(v1->w == 1.0f && v2->w == 1.0f && v3->w == 1.0f)) {
        gRunFlags.seen3DThisRun = true;
    }

    LoadedVertex copies[3];
    if (!widescreenRules) {
        // None of the widescreen rules applies (the quick form of ApplyWidescreenRules for such triangles).
        if (NoteWidescreenClip(false, false)) {
            zdp.viewport_or_scissor_changed = true;
        }
        mDraw.mClip43ThisTri = false;
    } else {
        ApplyWidescreenRules(is_rect, v, copies);
    }
    if (IsCulled(zsp, vtx1_idx, vtx2_idx, vtx3_idx)) {
        return;
    }

    // The other modes as they were when the triangle came.
    const uint32_t L = zdp.other_mode_l;
    ApplyDepthAndDecal(*this, L);
    if (ViewportAndScissorMayBeDue(zdp.viewport_or_scissor_changed, is_rect)) {
        ApplyViewportAndScissor(is_rect);
    }

    TrianglePlan plan = PlanTriangle(*this, L, is_rect);
    PrepareTriangleTextures(*this, plan);
    ShaderProgram* prg = UseTriangleProgram(*this, *plan.comb, plan.clampBits, plan.mode.useAlpha);
    if (prg != mDraw.mTriangleProgramInfo.prg || prg == nullptr) {
        ReadProgramInfo(*this, prg);
    }
    const GfxClipParameters clip = ClipParameters();
    if (gPortServices.drawLog) {
        TriangleTrace::DrawLog(*this, v, mDraw.mTriangleProgramInfo.usedTextures[1]);
    }

    TriangleSetup& setup = sTrianglePath.setup;
    size_t floats = setup.floats;
    int writer = setup.writer;
    if (!plan.reuse) {
        WorkOutVertexConstants(*this, plan, v, L, is_rect, floats, writer);
    } else if (setup.inputsFollowW) {
        SetInputSources(*plan.c, *plan.comb, zdp, L, v[0]->w);
    }
    if (is_rect) {
        sTrianglePath.rectangleWriter = plan.imported ? -1 : writer;
    }
    if (!plan.keep) {
        RectangleSetup& kept = sTrianglePath.rectangle;
        kept.owner = 0;
        const bool* used = mDraw.mTriangleProgramInfo.usedTextures;
        if (is_rect && !plan.imported && prg != nullptr && !plan.comb->usedTextures[0] && !plan.comb->usedTextures[1] &&
            !used[0] && !used[1]) {
            kept = {mGeneration,
                    L,
                    zdp.other_mode_h,
                    zdp.combine_mode,
                    ShaderIdBits(*this),
                    ModeFlagsOf(zdp),
                    plan.comb,
                    prg,
                    plan.mode,
                    floats,
                    writer};
        }
    }
    WriteTriangleToBatch(*this, plan, v, floats, writer, clip);
    setup.drawsAlone = plan.keep && !widescreenRules && !mDraw.mTriangleSetupChanged && setup.owner == mGeneration &&
                       !traces.triLog && !traces.tile1Log && !gPortServices.drawLog &&
                       !ViewportAndScissorMayBeDue(zdp.viewport_or_scissor_changed, false);
    sTrianglePath.wroteWithKeptSetup = setup.drawsAlone && prg != nullptr;
    // Checked now rather than by the next triangle, which the pair path then takes even when it is culled or cut.
    setup.bindingsChecked = sTrianglePath.wroteWithKeptSetup && KeptBindingsHold(*this, setup);
}

void Interpreter::GfxSpTri2(const uint8_t first[3], const uint8_t second[3]) {
    if (!KeptSetupHoldsForPair(*this)) {
        GfxSpTri1(first[0], first[1], first[2], false);
        GfxSpTri1(second[0], second[1], second[2], false);
        return;
    }
    // Drawing changes nothing the render-target check read, but a game thread may queue a forget meanwhile.
    const bool textured = sTrianglePath.setup.comb->usedTextures[0];
    // Unrolled: each triangle then knows which of the two it is without a test.
#pragma GCC unroll 2
    for (const uint8_t* slots : {first, second}) {
        const PairTriangle drawn = DrawPairTriangle(*this, slots, textured && slots == second);
        if (drawn == PairTriangle::Done) {
            // As the quick form of the widescreen rules leaves it, which the kept set-up implies.
            mDraw.mClip43ThisTri = false;
            continue;
        }
        if (drawn == PairTriangle::Rejected ||
            (drawn == PairTriangle::Crosses && ClipPolygon(slots[0], slots[1], slots[2], true))) {
            continue;
        }
        // The whole path may change what the pair's checks found: the rest of the pair takes it too.
        if (drawn == PairTriangle::NeedsWholePath) {
            GfxSpTri1(slots[0], slots[1], slots[2], false);
        }
        if (slots == first) {
            GfxSpTri1(second[0], second[1], second[2], false);
        }
        return;
    }
}

Interpreter::RectangleStart Interpreter::StartRectangle() const {
    // What the first triangle decodes is noted by the triangle itself: no triangle that adds to the batch skips that.
    return {mDraw.mBufVboNumTris, mDraw.mBufVboLen};
}

bool Interpreter::DrawRectangleWithKeptSetup() {
    // The whole path's steps for both triangles, but those that work out what the kept set-up holds: it holds while
    // the modes, the combiner key and the program are those it was worked out from and no other triangle has since
    // set up the loose constants. A rectangle is never rejected or culled.
    const RectangleSetup& kept = sTrianglePath.rectangle;
    ZDP& zdp = *mZdp;
    const Env::TriangleTraceSwitches& traces = Env::TriangleTraces();
    if (kept.owner != mGeneration || zdp.other_mode_l != kept.otherL || zdp.other_mode_h != kept.otherH ||
        zdp.combine_mode != kept.combine || ModeFlagsOf(zdp) != kept.modeFlags ||
        ShaderIdBits(*this) != kept.shaderId || mShading.mPrevCombiner == mShading.mColorCombinerPool.end() ||
        &mShading.mPrevCombiner->second != kept.comb || kept.comb->prg[0] != kept.prg ||
        mDraw.mTriangleProgramInfo.prg != kept.prg || traces.triLog || traces.tile1Log || gPortServices.drawLog) {
        return false;
    }
    sTrianglePath.setup.drawsAlone = false;
    sTrianglePath.setup.bindingsChecked = false;
    if (NoteWidescreenClip(false, false)) {
        zdp.viewport_or_scissor_changed = true;
    }
    mDraw.mClip43ThisTri = false;
    const uint32_t L = kept.otherL;
    ApplyDepthAndDecal(*this, L);
    if (ViewportAndScissorMayBeDue(zdp.viewport_or_scissor_changed, true)) {
        ApplyViewportAndScissor(true);
    }
    UseTriangleProgram(*this, *kept.comb, 0, kept.mode.useAlpha);
    const GfxClipParameters clip = ClipParameters();
    const LoadedVertex* lv = &mZsp->loaded_vertices[kRectVertexBase];
    VertexConstants& c = sTrianglePath.looseConstants;
    SetColourConstants(c, *kept.comb, kept.mode, zdp, L, true, lv[0].w);
    c.invertY = clip.invertY;
    c.zFrom0To1 = clip.z_is_from_0_to_1;
    const LoadedVertex* const first[3] = {&lv[0], &lv[1], &lv[3]};
    const LoadedVertex* const second[3] = {&lv[1], &lv[2], &lv[3]};
    AppendTriangle(*this, first, sTrianglePath.looseSlots, c, kept.floats, kept.writer);
    AppendTriangle(*this, second, sTrianglePath.looseSlots, c, kept.floats, kept.writer);
    sTrianglePath.rectangleWriter = kept.writer;
    sTrianglePath.wroteWithKeptSetup = false;
    return true;
}

bool Interpreter::DrawRectangleSecondHalf(const RectangleStart& start) {
    // A rectangle's triangles are never rejected or culled, and nothing flushes before a triangle is past those
    // tests: a batch as it was means the first was not drawn. What the first added tells its size, unless the batch
    // was flushed after it. Then, or when the first imported a texture that changed what the modes decode to, or when
    // a trace wants each triangle, the second takes the whole path.
    const Env::TriangleTraceSwitches& traces = Env::TriangleTraces();
    if ((mDraw.mBufVboNumTris == start.triangles && mDraw.mBufVboLen == start.floats) ||
        mDraw.mTriangleProgramInfo.prg == nullptr || traces.triLog || traces.tile1Log || gPortServices.drawLog) {
        return false;
    }
    size_t written;
    if (mDraw.mBufVboNumTris == start.triangles + 1) {
        written = mDraw.mBufVboLen - start.floats;
    } else if (mDraw.mBufVboNumTris == 1) {
        written = mDraw.mBufVboLen; // flushed before the first was written
    } else {
        return false;
    }
    const VertexConstants& c = sTrianglePath.looseConstants;
    int writer = sTrianglePath.rectangleWriter;
    if (writer < 0) {
        const ZDP& zdp = *mZdp;
        const TriangleMode mode = RectangleTriangleMode(zdp);
        if (mode.options != sTrianglePath.rectangleOptions) {
            return false;
        }
        const bool* used = mDraw.mTriangleProgramInfo.usedTextures;
        writer = WriterIndex(used[0], used[1], mode.fog, zdp.grayscale, mode.useAlpha, c.numInputs);
    }
    // Otherwise the same combiner, slots, program and constants: the first one left them where it keeps them.
    const size_t floats = written / 3;
    const LoadedVertex* lv = &mZsp->loaded_vertices[kRectVertexBase];
    const LoadedVertex* const v[3] = {&lv[1], &lv[2], &lv[3]};
    AppendTriangle(*this, v, sTrianglePath.looseSlots, c, floats, writer);
    return true;
}

bool Interpreter::DrawClipFan(size_t count, bool keptSetupHolds) {
    const LoadedVertex* lv = mZsp->loaded_vertices;
    mDraw.mInZspClip = true;
    bool kept = false;
    // Until a piece takes the whole path, the pair's checks hold for every piece.
    bool checked = keptSetupHolds;
    for (size_t i = 2; i < count; i++) {
        const LoadedVertex* v[3] = {&lv[kClipVertexBase], &lv[kClipVertexBase + i - 1], &lv[kClipVertexBase + i]};
        const uint8_t slots[3] = {static_cast<uint8_t>(kClipVertexBase), static_cast<uint8_t>(kClipVertexBase + i - 1),
                                  static_cast<uint8_t>(kClipVertexBase + i)};
        if (kept && DrawNextPiece(*this, v, slots)) {
            continue;
        }
        if (checked) {
            const FirstPiece drawn = DrawFirstPiece(*this, v, slots);
            if (drawn != FirstPiece::NeedsWholePath) {
                kept = drawn == FirstPiece::Written;
                continue;
            }
            checked = false;
        }
        sTrianglePath.wroteWithKeptSetup = false;
        GfxSpTri1(static_cast<uint8_t>(kClipVertexBase), static_cast<uint8_t>(kClipVertexBase + i - 1),
                  static_cast<uint8_t>(kClipVertexBase + i), false);
        kept = sTrianglePath.wroteWithKeptSetup;
    }
    mDraw.mInZspClip = false;
    return checked;
}

void Interpreter::Flush() {
    if (mDraw.mBufVboLen > 0 && gRunFlags.replaySkipTarget) {
        mDraw.mBufVboLen = 0;
        mDraw.mBufVboNumTris = 0;
        return;
    }
    if (mDraw.mBufVboLen == 0) {
        return;
    }
    mRapi->SetCurrentPrimDepth(static_cast<float>(mZdp->prim_depth) / QZX_PRIM_DEPTH_MAX);
    {
        TimeRenderCall timer(gRunFlags.drawTiming);
        mRapi->DrawTriangles(mDraw.mBufVbo.get(), mDraw.mBufVboLen, mDraw.mBufVboNumTris);
    }
    if (Env::TraceRenderTiming()) {
        gRunFlags.triangleCount += mDraw.mBufVboNumTris;
    }
    mDraw.mBufVboLen = 0;
    mDraw.mBufVboNumTris = 0;
}

} // namespace Rastra
