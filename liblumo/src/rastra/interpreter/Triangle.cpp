#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureCacheNode.h"
#include "rastra/interpreter/TriangleDiagnostics.h"
#include "rastra/interpreter/Ucode.h"

#include "lumo/utils/Math.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Rastra {

namespace {
constexpr uint32_t CYCLE_TYPE_2CYC = 1;
constexpr uint32_t CYCLE_TYPE_COPY = 2;

float DistanceToPlane(const LoadedVertex& v, int plane) {
    switch (plane) {
    case 0:
        return 2 * v.w + v.x;
    case 1:
        return 2 * v.w - v.x;
    case 2:
        return 2 * v.w + v.y;
    case 3:
        return 2 * v.w - v.y;
    default:
        return v.w + v.z;
    }
}

uint8_t GuardCode(const LoadedVertex& v) {
    uint8_t code = 0;
    if (v.x + 2 * v.w < 0)
        code |= 1;
    if (2 * v.w - v.x < 0)
        code |= 2;
    if (v.y + 2 * v.w < 0)
        code |= 4;
    if (2 * v.w - v.y < 0)
        code |= 8;
    if (v.w + v.z < 0)
        code |= 16;
    return code;
}

uint8_t LerpChannel(uint8_t a, uint8_t b, float t) {
    const float value = std::lround(a + (static_cast<float>(b) - a) * t);
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

LoadedVertex Intersect(const LoadedVertex& p, const LoadedVertex& q, float t) {
    LoadedVertex r = p;
    r.x = p.x + (q.x - p.x) * t;
    r.y = p.y + (q.y - p.y) * t;
    r.z = p.z + (q.z - p.z) * t;
    r.w = p.w + (q.w - p.w) * t;
    r.u = p.u + (q.u - p.u) * t;
    r.v = p.v + (q.v - p.v) * t;
    r.color = {LerpChannel(p.color.r, q.color.r, t), LerpChannel(p.color.g, q.color.g, t),
               LerpChannel(p.color.b, q.color.b, t), LerpChannel(p.color.a, q.color.a, t)};
    r.x_edge = NAN;
    return r;
}

// Per texture slot: what the vertex writer needs.
struct SlotState {
    float texWidth = 1.0f, texHeight = 1.0f;
    float tileW = 0.0f, tileH = 0.0f;
    float offS = 0.0f, offT = 0.0f;
    float uls = 0.0f, ult = 0.0f;
    uint8_t shifts = 0, shiftt = 0;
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

float ShiftCoord(float c, uint8_t shift) {
    if (shift >= 1 && shift <= 10) {
        return c / static_cast<float>(1 << shift);
    }
    if (shift >= 11 && shift <= 15) {
        return c * static_cast<float>(1 << (16 - shift));
    }
    return c;
}
} // namespace

bool Interpreter::ClipPolygon(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx) {
    constexpr size_t kMaxPoly = 16;
    LoadedVertex* lv = mZsp->loaded_vertices;
    const uint8_t c1 = GuardCode(lv[vtx1_idx]);
    const uint8_t c2 = GuardCode(lv[vtx2_idx]);
    const uint8_t c3 = GuardCode(lv[vtx3_idx]);
    if ((c1 | c2 | c3) == 0) {
        return false;
    }
    if ((c1 & c2 & c3) != 0) {
        return true;
    }

    LoadedVertex polys[2][kMaxPoly];
    size_t count = 3;
    polys[0][0] = lv[vtx1_idx];
    polys[0][1] = lv[vtx2_idx];
    polys[0][2] = lv[vtx3_idx];
    int cur = 0;
    for (int plane = 0; plane < 5; plane++) {
        const LoadedVertex* in = polys[cur];
        LoadedVertex* out = polys[cur ^ 1];
        size_t outCount = 0;
        for (size_t i = 0; i < count; i++) {
            const LoadedVertex& p = in[i];
            const LoadedVertex& q = in[(i + 1) % count];
            const float dp = DistanceToPlane(p, plane);
            const float dq = DistanceToPlane(q, plane);
            if (dp >= 0 && outCount < kMaxPoly) {
                out[outCount++] = p;
            }
            if ((dp >= 0) != (dq >= 0) && outCount < kMaxPoly) {
                out[outCount++] = Intersect(p, q, dp / (dp - dq));
            }
        }
        count = outCount;
        cur ^= 1;
        if (count <= 2) {
            return true;
        }
    }

    for (size_t i = 0; i < count; i++) {
        LoadedVertex& d = lv[kClipVertexBase + i];
        d = polys[cur][i];
        d.clip_rej = 0;
        if (d.x < -d.w)
            d.clip_rej |= 1;
        if (d.x > d.w)
            d.clip_rej |= 2;
        if (d.y < -d.w)
            d.clip_rej |= 4;
        if (d.y > d.w)
            d.clip_rej |= 8;
        if (d.z > d.w)
            d.clip_rej |= 32;
    }
    mInZspClip = true;
    for (size_t i = 2; i < count; i++) {
        GfxSpTri1(static_cast<uint8_t>(kClipVertexBase), static_cast<uint8_t>(kClipVertexBase + i - 1),
                  static_cast<uint8_t>(kClipVertexBase + i), false);
    }
    mInZspClip = false;
    return true;
}

void Interpreter::GfxSpTri1(uint8_t vtx1_idx, uint8_t vtx2_idx, uint8_t vtx3_idx, bool is_rect) {
    if (vtx1_idx >= kLoadedVertexCount || vtx2_idx >= kLoadedVertexCount || vtx3_idx >= kLoadedVertexCount) {
        static OccurrenceLimit sOnce{1};
        if (sOnce.Take()) {
            SPDLOG_ERROR("Triangle names vertex slots {}, {}, {}, outside the vertex table; ignored", vtx1_idx,
                         vtx2_idx, vtx3_idx);
        }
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
        TriangleTrace::CountTriangle(v1, rejected);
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

    const uint32_t cullBoth = get_attr(CULL_BOTH);
    const uint32_t cull = zsp.geometry_mode & cullBoth;
    if (cull != 0) {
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
            if (cross <= 0)
                return;
        } else if (cull == get_attr(CULL_BACK)) {
            if (cross >= 0)
                return;
        } else if (cull == cullBoth) {
            return;
        }
    }

    const uint32_t L = zdp.other_mode_l;
    const bool depthTest = ((L & 4) != 0 || (zsp.geometry_mode & 1) != 0) && (L & 0x10) != 0;
    const bool depthWrite = (L & 0x20) != 0;
    const uint8_t depthState = static_cast<uint8_t>((depthWrite ? 2 : 0) | (depthTest ? 1 : 0));
    if (depthState != mRenderingState.depth_test_and_mask) {
        Flush();
        mRapi->SetDepthTestAndMask(depthTest, depthWrite);
        mRenderingState.depth_test_and_mask = depthState;
    }
    const bool decal = (L & 0xC00) == 0xC00;
    if (decal != mRenderingState.decal_mode) {
        Flush();
        mRapi->SetZmodeDecal(decal);
        mRenderingState.decal_mode = decal;
    }

    ApplyViewportAndScissor(is_rect);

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
    options |= mShaderStack.empty() ? (~uint64_t{0} << SHADER_ID_SHIFT) : (mShaderStack.top() << SHADER_ID_SHIFT);

    ColorCombiner* comb = LookupOrCreateColorCombiner({zdp.combine_mode, options, 0});
    if (Env::Tile1Log()) {
        TriangleTrace::Tile1(zdp);
    }

    const bool linearFilter = ((zdp.other_mode_h >> 12) & 3) != 0;
    SlotState slots[2];
    uint32_t clampBits = 0;
    for (int t = 0; t < 2; t++) {
        if (!comb->usedTextures[t]) {
            continue;
        }
        const uint8_t first = zdp.first_tile_index & 7;
        const uint8_t tileIndex = t == 0 ? first : (first < 2 ? first + 1 : first);
        const TileState& tile = zdp.texture_tile[tileIndex];
        const LoadedTextureState& loaded = zdp.loaded_texture[tile.tmem_index & 1];
        RttHit rtt;
        const bool rttFound = t == 0 && !sInOffscreen && RttLookup(loaded.raw_addr, &rtt);

        if (zdp.textures_changed[t]) {
            Flush();
            if (rttFound) {
                if (Env::TexLog()) {
                    std::fprintf(stderr, "[rtt] bind fb %d (%ux%u) for %p row %.0f\n", rtt.fb, rtt.w, rtt.h,
                                 static_cast<const void*>(loaded.raw_addr), rtt.offT);
                }
                mRapi->SelectTextureFb(rtt.fb);
            } else {
                ImportTexture(t, tileIndex, false);
            }
            if (zdp.loaded_texture[t].masked) {
                ImportTextureMask(t + 2, tileIndex);
            }
            if (zdp.loaded_texture[t].blended) {
                ImportTexture(t + 4, tileIndex, true);
            }
            zdp.textures_changed[t] = false;
        }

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

        const uint32_t W =
            tile.uls < tile.lrs ? static_cast<uint32_t>(std::lround((tile.lrs - tile.uls + 4) * 0.25f)) : 0;
        const uint32_t H =
            tile.ult < tile.lrt ? static_cast<uint32_t>(std::lround((tile.lrt - tile.ult + 4) * 0.25f)) : 0;
        const uint64_t tileArea = uint64_t{W} * H;
        const uint64_t texArea = uint64_t{texWidth} * texHeight;
        const bool ratio = tileArea != 0 && tileArea < texArea && texArea * 8 < tileArea * 13;
        const bool maskCoversS = tile.masks != 0 && (uint32_t{1} << tile.masks) >= W;
        const bool maskCoversT = tile.maskt != 0 && (uint32_t{1} << tile.maskt) >= H;
        if (maskCoversS)
            texWidth = std::min(texWidth, uint32_t{1} << tile.masks);
        if (maskCoversT)
            texHeight = std::min(texHeight, uint32_t{1} << tile.maskt);

        const RawTexMetadata& meta = zdp.loaded_texture[t].raw_tex_metadata;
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

        SlotState& slot = slots[t];
        if (rttFound) {
            texWidth = rtt.w;
            texHeight = rtt.h;
            slot.offT = rtt.offT;
            slot.offS = rtt.offS;
        }

        uint8_t cms = tile.cms;
        uint8_t cmt = tile.cmt;
        if ((cms & 2) != 0 && ((cms & 1) != 0 || texWidth != W)) {
            clampBits |= 1u << (2 * t);
            slot.clampS = true;
            cms &= static_cast<uint8_t>(~2);
        }
        if ((cmt & 2) != 0 && ((cmt & 1) != 0 || texHeight != H)) {
            clampBits |= 1u << (2 * t + 1);
            slot.clampT = true;
            cmt &= static_cast<uint8_t>(~2);
        }

        if (TextureCacheNode* node = mRenderingState.mTextures[t]) {
            if (node->linear_filter != linearFilter || node->cms != cms || node->cmt != cmt) {
                Flush();
                if (zdp.loaded_texture[t].blended) {
                    mRapi->SetSamplerParameters(t + 4, linearFilter, cms, cmt);
                }
                mRapi->SetSamplerParameters(t, linearFilter, cms, cmt);
                node->linear_filter = linearFilter;
                node->cms = cms;
                node->cmt = cmt;
            }
        }

        // A zero size would put infinities into the vertex buffer.
        slot.texWidth = static_cast<float>(std::max<uint32_t>(texWidth, 1));
        slot.texHeight = static_cast<float>(std::max<uint32_t>(texHeight, 1));
        slot.tileW = static_cast<float>(W);
        slot.tileH = static_cast<float>(H);
        slot.uls = tile.uls;
        slot.ult = tile.ult;
        slot.shifts = tile.shifts;
        slot.shiftt = tile.shiftt;
    }

    ShaderProgram*& prg = comb->prg[clampBits];
    if (prg == nullptr) {
        prg = LookupOrCreateShaderProgram(comb->shader_id0, comb->shader_id1 | (uint64_t{clampBits} << 8));
    }
    if (prg != mRenderingState.mShaderProgram) {
        Flush();
        mRapi->UnloadShader(mRenderingState.mShaderProgram);
        mRapi->LoadShader(prg);
        mRenderingState.mShaderProgram = prg;
    }
    if (useAlpha != mRenderingState.alpha_blend) {
        Flush();
        mRapi->SetUseAlpha(useAlpha);
        mRenderingState.alpha_blend = useAlpha;
    }
    uint8_t numInputs = 0;
    bool usedTextures[2] = {false, false};
    mRapi->ShaderGetInfo(prg, &numInputs, usedTextures);
    numInputs = std::min<uint8_t>(numInputs, 7);
    const GfxClipParameters clip = mRapi->GetClipParameters();

    if (gPortDrawLog) {
        TriangleTrace::DrawLog(*this, v, usedTextures[1]);
    }

    const bool grayscale = zdp.grayscale;
    const uint32_t blendP = L >> 30;
    size_t floatsPerVertex = 4 + (fog ? 4 : 0) + (grayscale ? 4 : 0) + numInputs * (useAlpha ? 4u : 3u);
    for (int t = 0; t < 2; t++) {
        if (usedTextures[t]) {
            floatsPerVertex += 2 + (slots[t].clampS ? 1 : 0) + (slots[t].clampT ? 1 : 0);
        }
    }
    // Flushing at 256 triangles only bounds the buffer for vertices of at most 32 floats.
    if (mBufVboLen + 3 * floatsPerVertex > kVboFloats) {
        Flush();
    }

    // Input colours are the same for the three vertices except the vertex colour itself.
    RGBA inputs[7][2] = {};
    bool inputVertex[7][2] = {};
    const bool vertexAlphaIsOne = fog && blendP != 2;
    for (int n = 0; n < numInputs; n++) {
        for (int ch = 0; ch < 2; ch++) {
            RGBA& color = inputs[n][ch];
            switch (comb->shader_input_mapping[ch][n]) {
            case 3:
                color = zdp.prim_color;
                break;
            case 4:
                inputVertex[n][ch] = true;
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
                    const float f = Lumo::Math::clamp((v[0]->w - 3000.0f) / 3000.0f, 0.0f, 1.0f);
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

    const bool pointSampled = ((zdp.other_mode_h >> 12) & 3) == 0;
    float* buf = mBufVbo.get();
    for (const LoadedVertex* vtx : v) {
        float z = vtx->z;
        if (clip.z_is_from_0_to_1) {
            z = (z + vtx->w) * 0.5f;
        }
        buf[mBufVboLen++] = vtx->x;
        buf[mBufVboLen++] = clip.invertY ? -vtx->y : vtx->y;
        buf[mBufVboLen++] = z;
        buf[mBufVboLen++] = vtx->w;

        for (int t = 0; t < 2; t++) {
            if (!usedTextures[t]) {
                continue;
            }
            const SlotState& s = slots[t];
            float u = ShiftCoord(vtx->u / 32.0f, s.shifts) - s.uls / 4.0f + s.offS;
            float vv = ShiftCoord(vtx->v / 32.0f, s.shiftt) - s.ult / 4.0f + s.offT;
            if (!pointSampled && !is_rect) {
                u += 0.5f;
                vv += 0.5f;
            }
            buf[mBufVboLen++] = u / s.texWidth;
            buf[mBufVboLen++] = vv / s.texHeight;
            if (s.clampS) {
                buf[mBufVboLen++] = (s.tileW - 0.5f + s.offS) / s.texWidth;
            }
            if (s.clampT) {
                buf[mBufVboLen++] = (s.tileH - 0.5f + s.offT) / s.texHeight;
            }
        }

        if (fog) {
            RGBA c = zdp.fog_color;
            if (blendP == 2) {
                c.r = zdp.blend_color.r;
                c.g = zdp.blend_color.g;
                c.b = zdp.blend_color.b;
            } else if (blendP == 3 && ((L >> 26) & 3) == 1) {
                // the fog colour's own alpha
            } else {
                c.a = is_rect ? 0 : vtx->color.a;
            }
            buf[mBufVboLen++] = kUnit.v[c.r];
            buf[mBufVboLen++] = kUnit.v[c.g];
            buf[mBufVboLen++] = kUnit.v[c.b];
            buf[mBufVboLen++] = kUnit.v[c.a];
        }

        if (grayscale) {
            const RGBA& c = zdp.grayscale_color;
            buf[mBufVboLen++] = kUnit.v[c.r];
            buf[mBufVboLen++] = kUnit.v[c.g];
            buf[mBufVboLen++] = kUnit.v[c.b];
            buf[mBufVboLen++] = kUnit.v[c.a];
        }

        for (int n = 0; n < numInputs; n++) {
            const RGBA& c = inputVertex[n][0] ? vtx->color : inputs[n][0];
            buf[mBufVboLen++] = kUnit.v[c.r];
            buf[mBufVboLen++] = kUnit.v[c.g];
            buf[mBufVboLen++] = kUnit.v[c.b];
            if (useAlpha) {
                const uint8_t a = inputVertex[n][1] ? (vertexAlphaIsOne ? 255 : vtx->color.a) : inputs[n][1].a;
                buf[mBufVboLen++] = kUnit.v[a];
            }
        }
    }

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
