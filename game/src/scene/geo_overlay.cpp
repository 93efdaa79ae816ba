// Camera overlays: solid colour, fades and rotating wipes over the viewport, one step per draw.

#include "game/math/math_helpers.h"
#include "game/math/matrix.h"
#include "game/scene/geo_render.h"
#include "game/scene/geo_render_internal.h"
#include "port/gfx/gfx_translate.h"

#include <cmath>

namespace {

// Draws a camera's overlay into the frame's display list and carries its animation from one draw
// to the next. GeoOverlay_Draw sets up the matrices and one-cycle drawing, then chooses by mode: 1
// to 3 give one plain quad over the orthographic bounds, higher modes a coloured frame around a
// turning, textured square. Each path builds vertices in the frame's arena, appends commands and,
// unless the mode is 1, has AdvanceOverlay move the index in CameraOverlay and finally change the
// mode.
constexpr s16 kOuterHalf = 2000;

// Alpha climbs with the step, and mode 2 reverses it, since XOR with 0xFF is 255 minus the value:
// step 5 of 20 gives 63, or 192 in mode 2. A zero stepCount returns opaque before it can become a
// divisor.
u8 FadeAlpha(const CameraOverlay* overlay) {
    if (overlay->mode == 1 || overlay->stepCount == 0) {
        return 255;
    }
    const auto step = static_cast<s64>(overlay->stepIndex) * 255 / overlay->stepCount;
    return static_cast<u8>(overlay->mode == 2 ? (step ^ 0xFF) : step);
}

// Colour comes from the top three bytes of the packed value; its low byte is ignored in favour of
// the alpha argument. The cn bytes act as colour, not as a normal, because GeoOverlay_Draw turns
// lighting off.
void SetQuadVertex(Vtx* v, s32 x, s32 y, u32 rgb, u8 alpha) {
    v->v.ob[0] = static_cast<s16>(x);
    v->v.ob[1] = static_cast<s16>(y);
    v->v.ob[2] = -1;
    v->v.flag = 0;
    v->v.tc[0] = 0;
    v->v.tc[1] = 0;
    v->v.cn[0] = static_cast<u8>(rgb >> 24);
    v->v.cn[1] = static_cast<u8>(rgb >> 16);
    v->v.cn[2] = static_cast<u8>(rgb >> 8);
    v->v.cn[3] = alpha;
}

// The overlay's next step; at the last one it ends (end mode) or stays solid.
void AdvanceOverlay(CameraOverlay* overlay, u16 endMode) {
    overlay->stepIndex++;
    // The test follows the increment, so 20 steps draw with indices 0 to 19. A rising fade thus
    // last draws alpha 242 and reaches 255 only through mode 1.
    if (overlay->stepIndex == overlay->stepCount) {
        overlay->mode = endMode;
    }
}

// Multiplying before dividing keeps precision, and the quotient is cut towards zero: from 100 to 0
// at step 3 of 8 gives 100 - 37 = 63.
s32 Lerp(s32 from, s32 to, s32 i, s32 n) {
    return n != 0 ? from + (to - from) * i / n : from;
}

} // namespace

extern "C" {

Vtx* GeoOverlay_BuildFadeQuad(CameraOverlay* overlay, CameraOrthographic* o) {
    auto* quad = static_cast<Vtx*>(Gfx_AllocDisplayList(4 * sizeof(Vtx)));
    if (quad == nullptr) {
        GeoWalk::ReportArenaShort("a fade");
        return nullptr;
    }
    const u8 alpha = FadeAlpha(overlay);
    const auto left = static_cast<s32>(o->left);
    const auto right = static_cast<s32>(o->right);
    const auto top = static_cast<s32>(o->top);
    const auto bottom = static_cast<s32>(o->bottom);
    SetQuadVertex(&quad[0], left, top, overlay->color, alpha);
    SetQuadVertex(&quad[1], left, bottom, overlay->color, alpha);
    SetQuadVertex(&quad[2], right, bottom, overlay->color, alpha);
    SetQuadVertex(&quad[3], right, top, overlay->color, alpha);
    return quad;
}

void GeoOverlay_DrawFadeQuad(CameraOverlay* overlay, CameraOrthographic* orthographic) {
    // A full arena loses this quad but not the step below, so a fade still ends after the same
    // number of draws.
    if (Vtx* quad = GeoOverlay_BuildFadeQuad(overlay, orthographic)) {
        GeoWalk::Append(GeoWords::kCombineShade, GeoWords::kCombineShadeBits);
        GeoWalk::Append(GeoWords::kRenderMode, GeoWords::kTranslucentSurface);
        GeoWalk::Append(GeoWords::kVertex | 0x4008, Port_GfxPrepareVtx(quad, 4));
        // Vertex numbers are doubled in the command: 0, 2, 4 and 0, 4, 6 mean corners 0-1-2 and
        // 0-2-3.
        GeoWalk::Append(GeoWords::kTwoTriangles | 0x000204, 0x00000406);
    }
    if (overlay->mode != 1) {
        AdvanceOverlay(overlay, overlay->mode == 2 ? 0 : 1);
    }
}

// Turns the offset (dx, dy) about the centre; a quarter turn takes (10, 0) to about (0, 10).
// Texture coordinates count 1/32 texels, so texel 63 is stored as 2016.
void GeoOverlay_SetRotatedVertex(Vtx* vertex, CameraOverlay* overlay, s32 cx, s32 cy, s32 dx, s32 dy, s32 s, s32 t) {
    const f32 sinA = GameMath::Sin(static_cast<u16>(overlay->angle));
    const f32 cosA = GameMath::Cos(static_cast<u16>(overlay->angle));
    SetQuadVertex(vertex, cx + static_cast<s32>(dx * cosA - dy * sinA), cy + static_cast<s32>(dx * sinA + dy * cosA),
                  overlay->color, 255);
    vertex->v.tc[0] = static_cast<s16>(s * 32);
    vertex->v.tc[1] = static_cast<s16>(t * 32);
}

Vtx* GeoOverlay_BuildRotatingQuad(CameraOverlay* overlay) {
    auto* ring = static_cast<Vtx*>(Gfx_AllocDisplayList(8 * sizeof(Vtx)));
    if (ring != nullptr) {
        const s32 i = overlay->stepIndex;
        const s32 n = overlay->stepCount;
        const s32 cx = Lerp(overlay->startX, overlay->endX, i, n);
        const s32 cy = Lerp(overlay->startY, overlay->endY, i, n);
        const s32 half = Lerp(overlay->startSize, overlay->endSize, i, n);
        const s32 corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const s32 texels[4][2] = {{0, 63}, {63, 63}, {63, 0}, {0, 0}};
        for (int k = 0; k < 4; k++) {
            GeoOverlay_SetRotatedVertex(&ring[k], overlay, cx, cy, corners[k][0] * half, corners[k][1] * half,
                                        texels[k][0], texels[k][1]);
            // The outer corners need no texels, since the frame is drawn in plain colour. Its
            // edges stay 2000 units from the centre at every angle, so turning does not bring them
            // nearer.
            GeoOverlay_SetRotatedVertex(&ring[4 + k], overlay, cx, cy, corners[k][0] * kOuterHalf,
                                        corners[k][1] * kOuterHalf, 0, 0);
        }
    } else {
        GeoWalk::ReportArenaShort("a wipe");
    }
    // Changed after building, so the first draw shows the starting angle, and changed even when
    // the arena was full.
    overlay->angle = static_cast<s16>(overlay->angle + overlay->angleStep);
    return ring;
}

void GeoOverlay_DrawRotatingQuad(CameraOverlay* overlay) {
    if (Vtx* ring = GeoOverlay_BuildRotatingQuad(overlay)) {
        const void* vertices = Port_GfxPrepareVtx(ring, 8);
        const bool mirrored = overlay->mirroredTexture != 0;
        GeoWalk::Append(GeoWords::kCombineShade, GeoWords::kCombineShadeBits);
        GeoWalk::Append(GeoWords::kRenderMode, GeoWords::kOpaqueSurface);
        GeoWalk::Append(GeoWords::kVertex | 0x8010, vertices);
        // Four pairs of triangles join inner corners 0-3 to outer corners 4-7, one pair a side,
        // leaving a hole that the textured square fills.
        GeoWalk::Append(GeoWords::kTwoTriangles | 0x000802, 0x0002080A);
        GeoWalk::Append(GeoWords::kTwoTriangles | 0x020A04, 0x00040A0C);
        GeoWalk::Append(GeoWords::kTwoTriangles | 0x040C0E, 0x00040E06);
        GeoWalk::Append(GeoWords::kTwoTriangles | 0x060800, 0x00060E08);
        GeoWalk::Append(GeoWords::kPipeSync, 0);
        GeoWalk::Append(GeoWords::kCombine | 0x127E24, 0xFFFFF3F9);
        GeoWalk::Append(GeoWords::kRenderMode, GeoWords::kTranslucentSurface);
        GeoWalk::Append(GeoWords::kTextFilter, GeoWords::kFilterBilinear);
        // The image is loaded as 16-bit texels but sampled as 8-bit ones through a second tile
        // set-up, so 64 x 64 texels are loaded as 2048 and 32 x 64 as 1024.
        GeoWalk::Append(GeoWords::kSetTextureImage | GeoWords::kFormatIa | GeoWords::kSize16Bit, overlay->texture);
        GeoWalk::Append(GeoWords::kSetTile | GeoWords::kFormatIa | GeoWords::kSize16Bit,
                        mirrored ? 0x07058150 : 0x07098260);
        GeoWalk::Append(GeoWords::kLoadSync, 0);
        GeoWalk::Append(GeoWords::kLoadBlock, mirrored ? 0x073FF200 : 0x077FF100);
        GeoWalk::Append(GeoWords::kPipeSync, 0);
        if (mirrored) {
            GeoWalk::Append(GeoWords::kSetTile | GeoWords::kFormatIa | GeoWords::kSize8Bit | 0x0800, 0x00058150);
        } else {
            GeoWalk::Append(GeoWords::kSetTile | GeoWords::kFormatIa | GeoWords::kSize8Bit | 0x1000, 0x00098260);
        }
        GeoWalk::Append(GeoWords::kTileSize, mirrored ? 0x0007C0FC : 0x000FC0FC);
        GeoWalk::Append(GeoWords::kTextureOn, GeoWords::kTextureAll);
        // The inner corners are loaded again because texture scaling is applied as a vertex loads,
        // and the first load came before texturing was turned on.
        GeoWalk::Append(GeoWords::kVertex | 0x4008, vertices);
        GeoWalk::Append(GeoWords::kTwoTriangles | 0x000204, 0x00000406);
        GeoWalk::Append(GeoWords::kTexture, GeoWords::kTextureAll);
        GeoWalk::Append(GeoWords::kTextFilter, GeoWords::kFilterBilinear);
    }
    // Mode 4 ends with no overlay; the others pass to mode 1, whose plain quad covers the square
    // as well.
    AdvanceOverlay(overlay, overlay->mode == 4 ? 0 : 1);
}

void GeoOverlay_Draw(CameraOverlay* overlay, CameraOrthographic* orthographic) {
    if (overlay->mode == 0) {
        return;
    }
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kCycleType, GeoWords::kCycleOne);
    GeoWalk::Append(GeoWords::kClearDepthAndLighting, 0);
    GeoWalk::Append(GeoWords::kPerspNorm, 0x0000FFFF);
    GeoWalk::Append(GeoWords::kLoadProjection, Port_GfxPrepareMtx(orthographic->projectionMatrix));
    GeoWalk::Append(GeoWords::kLoadModelView, Port_GfxPrepareMtx(&gIdentityMtx));
    if (overlay->mode <= 3) {
        GeoOverlay_DrawFadeQuad(overlay, orthographic);
    } else {
        GeoOverlay_DrawRotatingQuad(overlay);
    }
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kCycleType, GeoWords::kCycleTwo);
}

} // extern "C"
