/*
 * Appends particle geometry to the frame's display list. The transformed and model variants push a
 * matrix and then share DrawParticleGeometry, which loads the vertices and calls the quad or
 * triangle list. The atlas variants share DrawParticleAtlas, which loads a texture and draws a
 * quad for each tile, and differ only in loader and texel size. All of them write at
 * gGfxBuffer.displayListHead, so the order of calls is the order of drawing.
 */
#include "game/battle/anim/particle_draw.h"

#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_texture.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/texture_words.h"
#include "port/gfx/gfx_translate.h"

namespace {

constexpr uintptr_t kDrawVertex4 = 0x01004008;
constexpr uintptr_t kDrawVertex3 = 0x01003006;
constexpr uintptr_t kDrawOneTriangle = 0x05000204;

// Stand-ins for the battle data's two lists: any list drawing slots 0-3 as a quad and 0-2 as a triangle serves.
constexpr Gfx kDrawQuadList[] = {{TextureWords::kTwoTriangles, TextureWords::kTwoTrianglesSecond},
                                 {GfxWords::kEndList, 0}};
constexpr Gfx kDrawTriangleList[] = {{kDrawOneTriangle, 0}, {GfxWords::kEndList, 0}};

// `v` must hold four vertices for a quad and three for a triangle. The count goes into both the
// command word and the vertex preparation, and the two must agree.
void DrawParticleGeometry(Vtx* v, bool quad) {
    Gfx_Append(&gGfxBuffer.displayListHead, quad ? kDrawVertex4 : kDrawVertex3,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareVtx(v, quad ? 4 : 3)));
    // Read on every draw, so a list assigned to either pointer is used from the next draw on.
    const Gfx* list = quad ? sParticleQuadDisplayList : sParticleTriangleDisplayList;
    // Our own stand-ins are native lists: only the battle data's lists need the translator.
    if (list == kDrawQuadList || list == kDrawTriangleList) {
        Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCallList, reinterpret_cast<uintptr_t>(list));
        return;
    }
    ParticleGfx_CallList(list);
}

using ParticleAtlasLoad = void (*)(const void*, s32, s32);

// Bytes per texel are passed doubled so that 4-bit texels stay whole numbers: 1 for I4, 2 for the
// 8-bit formats, 4 for IA16. `vtx` must hold rows * columns * 4 vertices.
void DrawParticleAtlas(ParticleAtlasLoad load, s32 tileBytesTimes2, const void* tex, Vtx* vtx, s32 totalW, s32 totalH,
                       s32 w, s32 h) {
    // A tile size of 0 holds no tile (and would divide by 0).
    const s32 rows = h > 0 ? totalH / h : 0;
    // Division drops a partial tile: a width of 100 with 32-texel tiles gives 3 columns and leaves
    // 4 texels undrawn.
    const s32 columns = w > 0 ? totalW / w : 0;
    const auto* texels = static_cast<const u8*>(tex);
    // Multiplied before halving, so I4 loses nothing: a 32 x 32 tile is 512 bytes in I4, 1024 in
    // I8 and 2048 in IA16.
    const size_t tileBytes = static_cast<size_t>(w) * static_cast<size_t>(h) * tileBytesTimes2 / 2;
    for (s32 i = 0; i < rows; i++) {
        for (s32 j = 0; j < columns; j++) {
            load(texels, w, h);
            // With 3 columns, the tile at row 1, column 2 is number 5 and uses vertices 20 to 23.
            DrawParticleGeometry(vtx + (i * columns + j) * 4, true);
            // Steps over one whole tile, not one row of the full picture.
            texels += tileBytes;
        }
    }
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexture, PARTICLE_GFX_TEXTURE_OFF_W1);
}

} // namespace

// Both pointers start on the built-in lists, so a draw has a list to call before any other is
// assigned.
const Gfx* sParticleQuadDisplayList = kDrawQuadList;
const Gfx* sParticleTriangleDisplayList = kDrawTriangleList;

extern "C" {

void ParticleGfx_DrawQuadVertices(Vtx* quad) {
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawTransformedQuad(Vec3f* p, Vec3s* r, f32 k, Vtx* quad) {
    // The matrix has to go in before the vertices, since they are transformed when loaded and not
    // when the triangle is drawn.
    ParticleGfx_PushTransformMatrix(p, r, k);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawTransformedQuadYScaled(Vec3f* p, Vec3s* r, f32 ky, Vtx* quad) {
    ParticleGfx_PushTransformMatrixYScaled(p, r, ky);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawTransformedQuadXYScaled(Vec3f* p, Vec3s* r, f32 kx, f32 ky, Vtx* quad) {
    ParticleGfx_PushTransformMatrixXYScaled(p, r, kx, ky);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawTransformedTriangle(Vec3f* p, Vec3s* r, f32 k, Vtx* triangle) {
    ParticleGfx_PushTransformMatrix(p, r, k);
    DrawParticleGeometry(triangle, false);
}

// Takes the camera in place of a rotation, as the billboard matrix sets the facing.
void ParticleGfx_DrawModelQuad(CameraNode* cam, Vec3f* p, f32 k, Vtx* quad) {
    ParticleGfx_PushBillboardMatrix(cam, p, k);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawModelQuadYScaled(CameraNode* cam, Vec3f* p, f32 ky, Vtx* quad) {
    ParticleGfx_PushBillboardMatrixYScaled(cam, p, ky);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawModelQuadRotated(CameraNode* cam, Vec3f* p, f32 k, Vtx* quad, s16 a) {
    ParticleGfx_PushBillboardRotatedMatrix(cam, p, k, a);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawModelQuadRotatedYScaled(CameraNode* cam, Vec3f* p, f32 ky, Vtx* quad, s16 a) {
    ParticleGfx_PushBillboardRotatedMatrixYScaled(cam, p, ky, a);
    DrawParticleGeometry(quad, true);
}

void ParticleGfx_DrawModelTriangle(CameraNode* cam, Vec3f* p, f32 k, Vtx* triangle) {
    ParticleGfx_PushBillboardMatrix(cam, p, k);
    DrawParticleGeometry(triangle, false);
}

void ParticleGfx_DrawModelTriangleRotated(CameraNode* cam, Vec3f* p, f32 k, Vtx* triangle, s16 a) {
    ParticleGfx_PushBillboardRotatedMatrix(cam, p, k, a);
    DrawParticleGeometry(triangle, false);
}

void ParticleGfx_DrawI8TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h) {
    DrawParticleAtlas(&ParticleGfx_LoadTextureI8, 2, tex, vtx, totalW, totalH, w, h);
}

void ParticleGfx_DrawIa16TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h) {
    DrawParticleAtlas(&ParticleGfx_LoadTextureIa16, 4, tex, vtx, totalW, totalH, w, h);
}

void ParticleGfx_DrawIa8TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h) {
    DrawParticleAtlas(&ParticleGfx_LoadTextureIa8, 2, tex, vtx, totalW, totalH, w, h);
}

void ParticleGfx_DrawI4TextureAtlas(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h) {
    DrawParticleAtlas(&ParticleGfx_LoadTextureI4, 1, tex, vtx, totalW, totalH, w, h);
}

// Same tile size in bytes as the other I4 variant; only the loader differs.
void ParticleGfx_DrawI4TextureAtlasTiled(const void* tex, Vtx* vtx, s32 totalW, s32 totalH, s32 w, s32 h) {
    DrawParticleAtlas(&ParticleGfx_LoadTextureTileI4, 1, tex, vtx, totalW, totalH, w, h);
}

} // extern "C"
