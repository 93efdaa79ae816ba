#ifndef GAME_BATTLE_GEOMETRY_GEOMETRY_GFX_H
#define GAME_BATTLE_GEOMETRY_GEOMETRY_GFX_H

/* The commands the move geometry appends: frame data taken from the display-list buffer (a full buffer skips the
 * effect's draw for the frame and says so once), vertex loads by slot, triangles, matrices, geometry modes, colours
 * and the texture loads of the trails, sheets and ribbons. Game-state thread only. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <cstdint>

namespace BattleGeometry {

// Cull bits of the geometry mode.
constexpr u32 kCullFront = 0x200;
constexpr u32 kCullBack = 0x400;

// `bytes` of this frame's data for `effect`'s draw; null when the buffer is full (logged once).
void* TakeFrameData(s32 bytes, const char* effect);
template <typename T> T* TakeFrameArray(s32 count, const char* effect) {
    return static_cast<T*>(TakeFrameData(count * static_cast<s32>(sizeof(T)), effect));
}

// A coordinate as a vertex holds it: the whole part, toward zero.
inline s16 Whole(f32 v) {
    return static_cast<s16>(static_cast<s32>(v));
}

// Position and colour of a vertex; its flag and texture words are left as they are.
void SetVertex(Vtx* v, f32 x, f32 y, f32 z, u8 r, u8 g, u8 b, u8 a);

// The frame's vertices as the list refers to them: prepared once per buffer, then indexed.
const Vtx* PrepareVertices(Vtx* v, s32 count);
// Loads `count` prepared vertices into slots first..first + count - 1.
void AppendVertices(Gfx** list, const Vtx* prepared, s32 count, s32 first);
void AppendTriangle(Gfx** list, s32 a, s32 b, s32 c);
void AppendTwoTriangles(Gfx** list, s32 a0, s32 a1, s32 a2, s32 b0, s32 b1, s32 b2);
// A call of a battle-data display list, translated; null calls nothing.
void AppendDataList(Gfx** list, const Gfx* dataList);
void AppendPushedMatrix(Gfx** list, Mtx* m);
void AppendPopMatrix(Gfx** list);
void AppendGeometryMode(Gfx** list, u32 clear, u32 set);
void AppendPrimColor(Gfx** list, u8 lodFraction, u8 r, u8 g, u8 b, u8 a);
void AppendEnvColor(Gfx** list, u8 r, u8 g, u8 b, u8 a);
void AppendBlendColor(Gfx** list, u8 r, u8 g, u8 b, u8 a);
void AppendPipeSync(Gfx** list);
// A 32 x 32 RGBA 16-bit texture on tile 0, wrapping in s and t (the trails' and the sheets' textures).
void AppendRgba16Texture32(Gfx** list, const void* texture);
// A 32 x 32 4-bit intensity texture (loaded as 16-bit words) on `tile` at texture memory word `tmem`, wrapping
// with mask 5 and the given shifts.
void AppendI4Texture32(Gfx** list, const void* texture, u32 tile, u32 tmem, u32 shiftS, u32 shiftT);
// Tile size from (s0, t0) to (s1, t1) in 10.2 units, each kept to 12 bits.
void AppendTileSizeQuarters(Gfx** list, u32 tile, s32 s0, s32 t0, s32 s1, s32 t1);

// out = (0, 0, radius) turned by roll 90 degrees, pitch = heading = the angle (radians).
void OffsetRollPitchHeading(f32 angle, Vec3f* out, f32 radius);
// out = (0, 0, radius) turned about the x axis by the angle (radians).
void OffsetAboutX(f32 angle, Vec3f* out, f32 radius);
// Radians to the degrees the console's matrix routines take, with 2 pi as the single-precision value widened.
inline f32 Degrees(f32 radians) {
    return static_cast<f32>(radians * 360.0 / 6.2831854820251465);
}

// A battle effect asset as a texture address (null when the move loaded none).
const void* Asset(s32 id);

} // namespace BattleGeometry

#endif
