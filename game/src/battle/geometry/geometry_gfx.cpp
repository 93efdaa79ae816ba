/*
 * Packs the graphics commands of the move geometry into two-word entries and appends them to the
 * caller's list, advancing it through the pointer passed in. A draw takes frame memory, fills it
 * with SetVertex, has it translated by PrepareVertices and then loads slots and emits triangles
 * that name them. The remaining helpers set matrices, colours, modes and textures, or turn an
 * angle and radius into an offset for a ribbon edge.
 */
#include "game/battle/geometry/geometry_gfx.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_faults.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "port/gfx/gfx_translate.h"

#include <cmath>
#include <cstring>

namespace {

constexpr uintptr_t kGeoVertex = 0x01000000;
constexpr uintptr_t kGeoTriangle = 0x05000000;
constexpr uintptr_t kGeoTwoTriangles = 0x06000000;
constexpr uintptr_t kGeoMode = GfxWords::kGeometryMode;
constexpr uintptr_t kGeoBlendColor = GfxWords::kBlendColor;
// A mask of 5 repeats the coordinate every 2^5 = 32 texels.
constexpr uintptr_t kGeoWrapMask5 = 5u << 14 | 5u << 4; // wrap (0) in s and t, 32 texels
// As the console's matrix routines turn degrees into radians.
constexpr f32 kGeoDegreesToRadians = 0.01745329238474369f;

// The command holds slot numbers doubled, one per byte: slots 0, 2, 1 become 0x000402.
uintptr_t GeoTriangleWord(s32 a, s32 b, s32 c) {
    return static_cast<uintptr_t>(a * 2 & 0xFF) << 16 | static_cast<uintptr_t>(b * 2 & 0xFF) << 8 |
           static_cast<uintptr_t>(c * 2 & 0xFF);
}

} // namespace

namespace BattleGeometry {

// The result can be null, so callers have to test it before writing; the fault report does not
// stop the draw by itself.
void* TakeFrameData(s32 bytes, const char* effect) {
    void* data = Gfx_AllocDisplayList(bytes);
    if (data == nullptr) {
        Battle_ReportFault(
            BattleFault::DisplayListFull,
            "battle effects: no room in the frame's display list for {} ({} bytes); not drawn this frame", effect,
            bytes);
    }
    return data;
}

// Coordinates lose their fraction, -2.7 becoming -2, and must fit in 16 bits.
void SetVertex(Vtx* v, f32 x, f32 y, f32 z, u8 r, u8 g, u8 b, u8 a) {
    v->v.ob[0] = Whole(x);
    v->v.ob[1] = Whole(y);
    v->v.ob[2] = Whole(z);
    v->v.cn[0] = r;
    v->v.cn[1] = g;
    v->v.cn[2] = b;
    v->v.cn[3] = a;
}

const Vtx* PrepareVertices(Vtx* v, s32 count) {
    return static_cast<const Vtx*>(Port_GfxPrepareVtx(v, count));
}

// The low bits carry the end slot doubled, not the first: four vertices from slot 0 give
// 0x01004008.
void AppendVertices(Gfx** list, const Vtx* prepared, s32 count, s32 first) {
    Gfx_Append(list,
               kGeoVertex | static_cast<uintptr_t>(count & 0xFF) << 12 | static_cast<uintptr_t>((first + count) * 2),
               reinterpret_cast<uintptr_t>(prepared));
}

void AppendTriangle(Gfx** list, s32 a, s32 b, s32 c) {
    Gfx_Append(list, kGeoTriangle | GeoTriangleWord(a, b, c), 0);
}

// One triangle sits in each word: 0, 2, 1 and 2, 3, 1 give 0x06000402 and 0x00040602.
void AppendTwoTriangles(Gfx** list, s32 a0, s32 a1, s32 a2, s32 b0, s32 b1, s32 b2) {
    Gfx_Append(list, kGeoTwoTriangles | GeoTriangleWord(a0, a1, a2), GeoTriangleWord(b0, b1, b2));
}

void AppendDataList(Gfx** list, const Gfx* dataList) {
    if (dataList != nullptr) {
        TextureWords::AppendGameListCall(list, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(dataList)));
    }
}

// Each push needs an AppendPopMatrix after its geometry, or later draws inherit the matrix.
void AppendPushedMatrix(Gfx** list, Mtx* m) {
    Gfx_Append(list, GfxWords::kPushAndMultiplyModelView, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(m)));
}

void AppendPopMatrix(Gfx** list) {
    Gfx_Append(list, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
}

// The first word holds the bits to keep, so `clear` goes in inverted: kCullBack gives 0xFFFBFF,
// and 0 keeps the whole mode.
void AppendGeometryMode(Gfx** list, u32 clear, u32 set) {
    Gfx_Append(list, kGeoMode | (~static_cast<uintptr_t>(clear) & 0xFFFFFF), set);
}

void AppendPrimColor(Gfx** list, u8 lodFraction, u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(list, TextureWords::kPrimColor | lodFraction, TextureWords::Rgba(r, g, b, a));
}

void AppendEnvColor(Gfx** list, u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(list, GfxWords::kEnvColor, TextureWords::Rgba(r, g, b, a));
}

void AppendBlendColor(Gfx** list, u8 r, u8 g, u8 b, u8 a) {
    Gfx_Append(list, kGeoBlendColor, TextureWords::Rgba(r, g, b, a));
}

void AppendPipeSync(Gfx** list) {
    Gfx_Append(list, GfxWords::kPipeSync, 0);
}

void AppendRgba16Texture32(Gfx** list, const void* texture) {
    using namespace TextureWords;
    Gfx_Append(list, TextureImage(kRgba, k16Bit), reinterpret_cast<uintptr_t>(texture));
    Gfx_Append(list, SetTile(kRgba, k16Bit, 0, 0), kLoadTile << 24 | kGeoWrapMask5);
    Gfx_Append(list, kLoadSync, 0);
    // The count is texels less one, 32 x 32 - 1 = 1023. A row is 64 bytes, or 8 words of texture
    // memory, hence the line of 8 below and the step 2048 / 8 = 256.
    Gfx_Append(list, kLoadBlock, kLoadTile << 24 | 1023u << 12 | 256u);
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, SetTile(kRgba, k16Bit, 8, 0), kGeoWrapMask5);
    AppendTileSize(list, 0, 32, 32);
}

// Loading as 16-bit texels packs four 4-bit ones into each: 1024 / 4 - 1 = 255. A row is 16 bytes,
// or 2 words, giving the line of 2 and the step 2048 / 2 = 1024. The texture fills 64 words from
// `tmem`, so a second one has to start at least that far away.
void AppendI4Texture32(Gfx** list, const void* texture, u32 tile, u32 tmem, u32 shiftS, u32 shiftT) {
    using namespace TextureWords;
    const uintptr_t shifts = (static_cast<uintptr_t>(shiftT) & 0xF) << 10 | (static_cast<uintptr_t>(shiftS) & 0xF);
    Gfx_Append(list, TextureImage(kI, k16Bit), reinterpret_cast<uintptr_t>(texture));
    Gfx_Append(list, SetTile(kI, k16Bit, 0, tmem), kLoadTile << 24 | kGeoWrapMask5 | shifts);
    Gfx_Append(list, kLoadSync, 0);
    Gfx_Append(list, kLoadBlock, kLoadTile << 24 | 255u << 12 | 1024u);
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, SetTile(kI, k4Bit, 2, tmem), static_cast<uintptr_t>(tile & 7) << 24 | kGeoWrapMask5 | shifts);
    AppendTileSize(list, tile, 32, 32);
}

// Quarter texels: 31 texels are 124. A negative corner wraps within its 12 bits, -4 becoming
// 0xFFC.
void AppendTileSizeQuarters(Gfx** list, u32 tile, s32 s0, s32 t0, s32 s1, s32 t1) {
    Gfx_Append(list,
               TextureWords::kTileSize | (static_cast<uintptr_t>(s0) & 0xFFF) << 12 |
                   (static_cast<uintptr_t>(t0) & 0xFFF),
               static_cast<uintptr_t>(tile & 7) << 24 | (static_cast<uintptr_t>(s1) & 0xFFF) << 12 |
                   (static_cast<uintptr_t>(t1) & 0xFFF));
}

// Only the image of the z axis is needed: the third row of the console's rotation matrices, computed as they
// compute it (the same products in the same order), at a third of the trigonometry.
void OffsetRollPitchHeading(f32 angle, Vec3f* out, f32 radius) {
    // The single-precision cosine of 90 degrees is tiny but not zero, so its products are kept
    // below. Angle 0 with radius 10 gives about (0, -10, 0).
    static const f32 sRollSin = sinf(90.0f * kGeoDegreesToRadians);
    static const f32 sRollCos = cosf(90.0f * kGeoDegreesToRadians);
    const f32 a = Degrees(angle) * kGeoDegreesToRadians;
    const f32 s = sinf(a);
    const f32 c = cosf(a);
    out->x = (sRollCos * s * c + sRollSin * s) * radius;
    out->y = (sRollCos * s * s - sRollSin * c) * radius;
    out->z = (sRollCos * c) * radius;
}

// Angle 0 with radius 10 gives (0, 0, 10), a quarter turn about (0, -10, 0). Going through degrees
// and back keeps the rounding of the matrix routines.
void OffsetAboutX(f32 angle, Vec3f* out, f32 radius) {
    const f32 a = Degrees(angle) * kGeoDegreesToRadians;
    const f32 s = sinf(a);
    const f32 c = cosf(a);
    out->x = 0.0f * radius;
    out->y = (0.0f - s) * radius;
    out->z = c * radius;
}

// An id outside the table gives null instead of reading past it.
const void* Asset(s32 id) {
    return id >= 0 && id < BATTLE_ANIM_ASSETS ? gBattleAnimAssets.battleAnimAssetPointers[id] : nullptr;
}

} // namespace BattleGeometry
