#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureCacheNode.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TriangleDiagnostics.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/utils/Math.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The triangle path: a triangle's modes, textures and program are brought up to date, then its three vertices are
// written into the batch. Runs for every triangle, so the steps below stay small enough to be inlined.
namespace Rastra {

namespace {
constexpr uint32_t CYCLE_TYPE_2CYC = 1;
constexpr uint32_t CYCLE_TYPE_COPY = 2;

// Per texture slot: what the vertex writer needs, worked out once per triangle rather than per vertex.
struct TriangleTexture {
    float texWidth = 1.0f, texHeight = 1.0f;
    // 1 / size when the size is a power of two (then multiplying gives the quotient exactly), else 0: divide.
    float invWidth = 0.0f, invHeight = 0.0f;
    float offS = 0.0f, offT = 0.0f;
    float ulsTexels = 0.0f, ultTexels = 0.0f;
    // What a coordinate's shift does to it: 2^-shift, or 2^(16 - shift) from 11 on (exact either way).
    float shiftS = 1.0f, shiftT = 1.0f;
    // The clamp limits the shader reads, when the slot clamps in the shader.
    float clampLimitS = 0.0f, clampLimitT = 0.0f;
    bool clampS = false, clampT = false;
};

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

// Culling looks at the vertices as loaded, before the widescreen rules move them.
inline bool IsCulled(const ZSP& zsp, const LoadedVertex* v1, const LoadedVertex* v2, const LoadedVertex* v3) {
    const uint32_t cullBoth = get_attr(CULL_BOTH);
    const uint32_t cull = zsp.geometry_mode & cullBoth;
    if (cull == 0) {
        return false;
    }
    const float dx1 = v1->x / v1->w - v2->x / v2->w;
    const float dy1 = v1->y / v1->w - v2->y / v2->w;
    const float dx2 = v3->x / v3->w - v2->x / v2->w;
    const float dy2 = v3->y / v3->w - v2->y / v2->w;
    float cross = dy2 * dx1 - dx2 * dy1;
    if (((v1->w < 0) ^ (v2->w < 0) ^ (v3->w < 0)) != 0) {
        cross = -cross;
    }
    if ((zsp.extra_geometry_mode & 1) != 0) {
        cross = -cross;
    }
    if (cull == get_attr(CULL_FRONT)) {
        return cross <= 0;
    }
    if (cull == get_attr(CULL_BACK)) {
        return cross >= 0;
    }
    return cull == cullBoth;
}

// What the other modes make of a triangle: blending, fog and the shader option bits (the custom shader id aside).
struct TriangleMode {
    bool useAlpha = false;
    bool fog = false;
    uint64_t options = 0;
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

    uint64_t options = 0;
    if (useAlpha)
        options |= OptBit(ALPHA);
    if (fog)
        options |= OptBit(FOG);
    if (textureEdge)
        options |= OptBit(TEXTURE_EDGE);
    if ((L & 3) == 3)
        options |= OptBit(NOISE);
    if (cycleType == CYCLE_TYPE_2CYC)
        options |= OptBit(_2CYC);
    if (alphaThreshold)
        options |= OptBit(ALPHA_THRESHOLD);
    if (invisible)
        options |= OptBit(INVISIBLE);
    if (zdp.grayscale)
        options |= OptBit(GRAYSCALE);
    if ((L & 4) != 0)
        options |= OptBit(PRIM_DEPTH);
    if (zdp.loaded_texture[0].masked)
        options |= OptBit(TEXEL0_MASK);
    if (zdp.loaded_texture[1].masked)
        options |= OptBit(TEXEL1_MASK);
    if (zdp.loaded_texture[0].blended)
        options |= OptBit(TEXEL0_BLEND);
    if (zdp.loaded_texture[1].blended)
        options |= OptBit(TEXEL1_BLEND);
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

// The combiner's numbered inputs: colours that are the same for the three vertices, or the vertex colour.
struct InputColors {
    RGBA color[7][2] = {};
    bool fromVertex[7][2] = {};
};

inline InputColors GatherInputColors(const ColorCombiner& comb, const ZDP& zdp, uint32_t L, uint8_t numInputs,
                                     float firstW) {
    InputColors inputs;
    for (int n = 0; n < numInputs; n++) {
        for (int ch = 0; ch < 2; ch++) {
            RGBA& color = inputs.color[n][ch];
            switch (comb.shader_input_mapping[ch][n]) {
            case 3:
                color = zdp.prim_color;
                break;
            case 4:
                inputs.fromVertex[n][ch] = true;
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
        }
    }
    return inputs;
}

// How the three vertices' floats are laid out and where their colours come from, besides the vertices themselves.
// Left uninitialised where it is made: every field is set once per triangle.
struct VertexLayout {
    bool usedTextures[2];
    uint8_t numInputs;
    bool useAlpha;
    bool fog;
    bool grayscale;
    bool isRect;
    bool pointSampled;
    GfxClipParameters clip;
    bool vertexAlphaIsOne;
};

// Fills in what the modes decide; the program's inputs and textures and the clip conventions come from the API.
inline void SetLayoutFromModes(VertexLayout& layout, const ZDP& zdp, uint32_t L, const TriangleMode& mode,
                               bool isRect) {
    layout.useAlpha = mode.useAlpha;
    layout.fog = mode.fog;
    layout.grayscale = zdp.grayscale;
    layout.isRect = isRect;
    layout.pointSampled = ((zdp.other_mode_h >> 12) & 3) == 0;
    layout.vertexAlphaIsOne = mode.fog && (L >> 30) != 2;
}

// The fog colour a vertex carries: the blend colour's with the blender's second input, and the vertex alpha unless
// the fog colour's own alpha is chosen.
inline RGBA FogColorFor(const ZDP& zdp, uint32_t L, const LoadedVertex& vtx, bool isRect) {
    const uint32_t blendP = L >> 30;
    RGBA c = zdp.fog_color;
    if (blendP == 2) {
        c.r = zdp.blend_color.r;
        c.g = zdp.blend_color.g;
        c.b = zdp.blend_color.b;
    } else if (blendP == 3 && ((L >> 26) & 3) == 1) {
        // the fog colour's own alpha
    } else {
        c.a = isRect ? 0 : vtx.color.a;
    }
    return c;
}

inline size_t FloatsPerVertex(const VertexLayout& layout, const TriangleTexture slots[2]) {
    size_t floats =
        4 + (layout.fog ? 4 : 0) + (layout.grayscale ? 4 : 0) + layout.numInputs * (layout.useAlpha ? 4u : 3u);
    for (int t = 0; t < 2; t++) {
        if (layout.usedTextures[t]) {
            floats += 2 + (slots[t].clampS ? 1 : 0) + (slots[t].clampT ? 1 : 0);
        }
    }
    return floats;
}

inline void WriteColor(float* buf, size_t& len, const RGBA& c) {
    buf[len++] = kUnit.v[c.r];
    buf[len++] = kUnit.v[c.g];
    buf[len++] = kUnit.v[c.b];
    buf[len++] = kUnit.v[c.a];
}

inline void WriteVertices(float* buf, size_t& len, const LoadedVertex* const v[3], const TriangleTexture slots[2],
                          const VertexLayout& layout, const InputColors& inputs, const ZDP& zdp, uint32_t L) {
    size_t at = len;
    for (int k = 0; k < 3; k++) {
        const LoadedVertex* vtx = v[k];
        float z = vtx->z;
        if (layout.clip.z_is_from_0_to_1) {
            z = (z + vtx->w) * 0.5f;
        }
        buf[at++] = vtx->x;
        buf[at++] = layout.clip.invertY ? -vtx->y : vtx->y;
        buf[at++] = z;
        buf[at++] = vtx->w;

        for (int t = 0; t < 2; t++) {
            if (!layout.usedTextures[t]) {
                continue;
            }
            const TriangleTexture& s = slots[t];
            float u = vtx->u / 32.0f * s.shiftS - s.ulsTexels + s.offS;
            float vv = vtx->v / 32.0f * s.shiftT - s.ultTexels + s.offT;
            if (!layout.pointSampled && !layout.isRect) {
                u += 0.5f;
                vv += 0.5f;
            }
            buf[at++] = PerSize(u, s.texWidth, s.invWidth);
            buf[at++] = PerSize(vv, s.texHeight, s.invHeight);
            if (s.clampS) {
                buf[at++] = s.clampLimitS;
            }
            if (s.clampT) {
                buf[at++] = s.clampLimitT;
            }
        }

        if (layout.fog) {
            WriteColor(buf, at, FogColorFor(zdp, L, *vtx, layout.isRect));
        }
        if (layout.grayscale) {
            WriteColor(buf, at, zdp.grayscale_color);
        }

        for (int n = 0; n < layout.numInputs; n++) {
            const RGBA& c = inputs.fromVertex[n][0] ? vtx->color : inputs.color[n][0];
            buf[at++] = kUnit.v[c.r];
            buf[at++] = kUnit.v[c.g];
            buf[at++] = kUnit.v[c.b];
            if (layout.useAlpha) {
                const uint8_t a =
                    inputs.fromVertex[n][1] ? (layout.vertexAlphaIsOne ? 255 : vtx->color.a) : inputs.color[n][1].a;
                buf[at++] = kUnit.v[a];
            }
        }
    }
    len = at;
}

inline void ApplyDepthAndDecal(Interpreter& gfx, uint32_t L) {
    const bool depthTest = ((L & 4) != 0 || (gfx.mZsp->geometry_mode & 1) != 0) && (L & 0x10) != 0;
    const bool depthWrite = (L & 0x20) != 0;
    const uint8_t depthState = static_cast<uint8_t>((depthWrite ? 2 : 0) | (depthTest ? 1 : 0));
    if (depthState != gfx.mRenderingState.depth_test_and_mask) {
        gfx.Flush();
        gfx.mRapi->SetDepthTestAndMask(depthTest, depthWrite);
        gfx.mRenderingState.depth_test_and_mask = depthState;
    }
    const bool decal = (L & 0xC00) == 0xC00;
    if (decal != gfx.mRenderingState.decal_mode) {
        gfx.Flush();
        gfx.mRapi->SetZmodeDecal(decal);
        gfx.mRenderingState.decal_mode = decal;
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

inline void UpdateSlotSampler(Interpreter& gfx, int t, bool linearFilter, uint8_t cms, uint8_t cmt) {
    TextureCacheNode* node = gfx.mRenderingState.mTextures[t];
    if (node == nullptr || (node->linear_filter == linearFilter && node->cms == cms && node->cmt == cmt)) {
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

void PrepareTextureSlot(Interpreter& gfx, int t, bool linearFilter, TriangleTexture& slot, uint32_t& clampBits) {
    ZDP& zdp = *gfx.mZdp;
    const uint8_t first = zdp.first_tile_index & 7;
    const uint8_t tileIndex = t == 0 ? first : (first < 2 ? first + 1 : first);
    const TileState& tile = zdp.texture_tile[tileIndex];
    const LoadedTextureState& loaded = zdp.loaded_texture[tile.tmem_index & 1];
    Interpreter::RttHit rtt;
    const bool rttFound = t == 0 && !sInOffscreen && gfx.RttLookup(loaded.raw_addr, &rtt);
    if (zdp.textures_changed[t]) {
        BindSlotTextures(gfx, t, tileIndex, rttFound ? &rtt : nullptr, loaded);
    }

    // Read after the import, which may have refreshed the slot.
    TexelSize size = SlotTexelSize(tile, loaded, zdp.loaded_texture[t].raw_tex_metadata);
    if (rttFound) {
        size.texWidth = rtt.w;
        size.texHeight = rtt.h;
        slot.offT = rtt.offT;
        slot.offS = rtt.offS;
    }

    uint8_t cms = tile.cms;
    uint8_t cmt = tile.cmt;
    if ((cms & 2) != 0 && ((cms & 1) != 0 || size.texWidth != size.W)) {
        clampBits |= 1u << (2 * t);
        slot.clampS = true;
        cms &= static_cast<uint8_t>(~2);
    }
    if ((cmt & 2) != 0 && ((cmt & 1) != 0 || size.texHeight != size.H)) {
        clampBits |= 1u << (2 * t + 1);
        slot.clampT = true;
        cmt &= static_cast<uint8_t>(~2);
    }
    UpdateSlotSampler(gfx, t, linearFilter, cms, cmt);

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

// Out of line and only for another program: the API's answer comes back through memory.
[[gnu::noinline]] void ReadProgramInfo(Interpreter& gfx, ShaderProgram* prg) {
    uint8_t numInputs = 0;
    bool usedTextures[2] = {false, false};
    gfx.mRapi->ShaderGetInfo(prg, &numInputs, usedTextures);
    gfx.mTriangleProgramInfo.prg = prg;
    gfx.mTriangleProgramInfo.numInputs = std::min<uint8_t>(numInputs, 7);
    gfx.mTriangleProgramInfo.usedTextures[0] = usedTextures[0];
    gfx.mTriangleProgramInfo.usedTextures[1] = usedTextures[1];
}

inline ShaderProgram* UseTriangleProgram(Interpreter& gfx, ColorCombiner& comb, uint32_t clampBits, bool useAlpha) {
    ShaderProgram*& prg = comb.prg[clampBits];
    if (prg == nullptr) {
        prg = gfx.LookupOrCreateShaderProgram(comb.shader_id0, comb.shader_id1 | (uint64_t{clampBits} << 8));
    }
    if (prg != gfx.mRenderingState.mShaderProgram) {
        gfx.Flush();
        gfx.mRapi->UnloadShader(gfx.mRenderingState.mShaderProgram);
        gfx.mRapi->LoadShader(prg);
        gfx.mRenderingState.mShaderProgram = prg;
    }
    if (useAlpha != gfx.mRenderingState.alpha_blend) {
        gfx.Flush();
        gfx.mRapi->SetUseAlpha(useAlpha);
        gfx.mRenderingState.alpha_blend = useAlpha;
    }
    return prg;
}
} // namespace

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

    if (!is_rect && !mInZspClip && (!v1->ortho || !v2->ortho || !v3->ortho)) {
        if (ClipPolygon(vtx1_idx, vtx2_idx, vtx3_idx)) {
            return;
        }
    }

    const bool rejected = (v1->clip_rej & v2->clip_rej & v3->clip_rej) != 0;
    if (Env::TriLog()) {
        TriangleTrace::CountTriangle(mDiagnostics, v1, rejected);
    }
    if (rejected) {
        return;
    }

    if (!is_rect && !mFbActive && !(v1->w == 1.0f && v2->w == 1.0f && v3->w == 1.0f)) {
        sSeen3DThisRun = true;
    }

    const LoadedVertex* v[3] = {v1, v2, v3};
    LoadedVertex copies[3];
    ApplyWidescreenRules(is_rect, v, copies);
    if (IsCulled(zsp, v1, v2, v3)) {
        return;
    }

    // The other modes as they were when the triangle came.
    const uint32_t L = zdp.other_mode_l;
    ApplyDepthAndDecal(*this, L);
    ApplyViewportAndScissor(is_rect);

    const TriangleMode mode = DecodeTriangleMode(zdp, L);
    const uint64_t shaderId =
        mShaderStack.empty() ? (~uint64_t{0} << SHADER_ID_SHIFT) : (mShaderStack.top() << SHADER_ID_SHIFT);
    ColorCombiner* comb = LookupOrCreateColorCombiner({zdp.combine_mode, mode.options | shaderId, 0});
    if (Env::Tile1Log()) {
        TriangleTrace::Tile1(mDiagnostics, zdp);
    }

    const bool linearFilter = ((zdp.other_mode_h >> 12) & 3) != 0;
    TriangleTexture slots[2];
    uint32_t clampBits = 0;
    for (int t = 0; t < 2; t++) {
        if (comb->usedTextures[t]) {
            PrepareTextureSlot(*this, t, linearFilter, slots[t], clampBits);
        }
    }

    ShaderProgram* prg = UseTriangleProgram(*this, *comb, clampBits, mode.useAlpha);
    if (prg != mTriangleProgramInfo.prg || prg == nullptr) {
        ReadProgramInfo(*this, prg);
    }
    VertexLayout layout;
    layout.numInputs = mTriangleProgramInfo.numInputs;
    layout.usedTextures[0] = mTriangleProgramInfo.usedTextures[0];
    layout.usedTextures[1] = mTriangleProgramInfo.usedTextures[1];
    layout.clip = mRapi->GetClipParameters();

    if (gPortDrawLog) {
        TriangleTrace::DrawLog(*this, v, layout.usedTextures[1]);
    }

    SetLayoutFromModes(layout, zdp, L, mode, is_rect);
    // Flushing at 256 triangles only bounds the buffer for vertices of at most 32 floats.
    if (mBufVboLen + 3 * FloatsPerVertex(layout, slots) > kVboFloats) {
        Flush();
    }

    const InputColors inputs = GatherInputColors(*comb, zdp, L, layout.numInputs, v[0]->w);
    WriteVertices(mBufVbo.get(), mBufVboLen, v, slots, layout, inputs, zdp, L);

    if (++mBufVboNumTris == MAX_TRI_BUFFER) {
        Flush();
    }
}

void Interpreter::Flush() {
    if (mBufVboLen > 0 && sReplaySkipTarget) {
        mBufVboLen = 0;
        mBufVboNumTris = 0;
        return;
    }
    if (mBufVboLen == 0) {
        return;
    }
    mRapi->SetCurrentPrimDepth(static_cast<float>(mZdp->prim_depth) / QZX_PRIM_DEPTH_MAX);
    {
        TimeRenderCall timer(sDrawTiming);
        mRapi->DrawTriangles(mBufVbo.get(), mBufVboLen, mBufVboNumTris);
    }
    if (Env::TraceRenderTiming()) {
        sTriangleCount += mBufVboNumTris;
    }
    mBufVboLen = 0;
    mBufVboNumTris = 0;
}

} // namespace Rastra
