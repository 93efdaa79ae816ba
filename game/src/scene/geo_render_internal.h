#pragma once

// What the renderer's files share: visiting nodes, the matrix stack's pushes and pops, the command words, the
// reports of running short, and the culling lists.

#include "game/scene/geo_render.h"

#include "game/gfx/gfx_buffer.h"

#include <cstdint>

// The culling globals the traversal sets and the layer pass reads.
extern "C" {
extern s32 sPortInPerspective;
extern s32 sPortPartDepth;
#define GEO_CULL_LIST_MAX 1024
extern GeoLayerEntry* sPortCullSkip[GEO_CULL_LIST_MAX];
extern s32 sPortCullSkipCount;
extern GeoLayerEntry* sPortCullPieceEntries[GEO_CULL_LIST_MAX];
extern s32 sPortCullPieceCount;
extern s32 sPortCullPieceSides;
}

namespace GeoWords {

constexpr uintptr_t kPipeSync = 0xE7000000;
constexpr uintptr_t kLoadSync = 0xE6000000;
constexpr uintptr_t kCycleType = 0xE3000A01;
constexpr uintptr_t kCycleOne = 0;
constexpr uintptr_t kCycleTwo = 0x00100000;
constexpr uintptr_t kTextureLut = 0xE3001001;
constexpr uintptr_t kTextFilter = 0xE3001201;
constexpr uintptr_t kFilterBilinear = 0x00002000;
constexpr uintptr_t kRenderMode = 0xE200001C;
constexpr uintptr_t kGeometryMode = 0xD9000000;
constexpr uintptr_t kGeometrySet = 0xD9FFFFFF;
constexpr uintptr_t kTexture = 0xD7000000;
constexpr uintptr_t kTextureOn = 0xD7000002;
constexpr uintptr_t kTextureAll = 0xFFFFFFFF;
constexpr uintptr_t kPrimColor = 0xFA000000;
constexpr uintptr_t kFogColor = 0xF8000000;
constexpr uintptr_t kEnvColor = 0xFB000000;
constexpr uintptr_t kCombine = 0xFC000000;
constexpr uintptr_t kCallList = 0xDE000000;
constexpr uintptr_t kBranchList = 0xDE010000;
constexpr uintptr_t kEndList = 0xDF000000;
constexpr uintptr_t kLoadModelView = 0xDA380003;
constexpr uintptr_t kMultiplyProjection = 0xDA380005;
constexpr uintptr_t kLoadProjection = 0xDA380007;
constexpr uintptr_t kPerspNorm = 0xDB0E0000;
constexpr uintptr_t kFog = 0xDB080000;
constexpr uintptr_t kLightCount = 0xDB020000;
constexpr uintptr_t kViewport = 0xDC080008;
constexpr uintptr_t kLookAtX = 0xDC08000A;
constexpr uintptr_t kLookAtY = 0xDC08030A;
constexpr uintptr_t kLoadLight0 = 0xDC08060A;
constexpr uintptr_t kScissor = 0xED000000;
constexpr uintptr_t kVertex = 0x01000000;
constexpr uintptr_t kTwoTriangles = 0x06000000;
constexpr uintptr_t kSetTextureImage = 0xFD000000;
constexpr uintptr_t kSetTile = 0xF5000000;
constexpr uintptr_t kLoadBlock = 0xF3000000;
constexpr uintptr_t kTileSize = 0xF2000000;
constexpr uintptr_t kClearDepthAndLighting = 0xD9FDFFFE;
constexpr uintptr_t kDepthOff = 0xD9FFFFFE;
constexpr uintptr_t kClearTextureGen = 0xD9FBFFFF;
constexpr uintptr_t kCombineShade = 0xFCFFFFFF;
constexpr uintptr_t kCombineShadeBits = 0xFFFE793C;
constexpr uintptr_t kTranslucentSurface = 0x005041C8;
constexpr uintptr_t kOpaqueSurface = 0x00552048;

} // namespace GeoWords

namespace GeoWalk {

inline void Append(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gDisplayListHead, w0, w1);
}

template <typename T> inline void Append(uintptr_t w0, T* w1) {
    Gfx_Append(&gDisplayListHead, w0, reinterpret_cast<uintptr_t>(w1));
}

// The callback with code 2, the interpolation hook and the kind's handler of one enabled node.
void Visit(GraphNode* node);
// The interpolation hook and the handler, without the callback (the switch's chosen child).
void RunHandler(GraphNode* node);

// Pushes and pops of the matrix stack. A push refused at the stack's last level, or a level whose fixed-point block
// the frame's arena cannot give, is reported and leaves its subtree undrawn.
bool PushLevel(const MtxF& level);
void PopLevel();
MtxF& Current();
MtxF& Parent();
bool HasFixed();

// Reports, once per render, a block the frame's display-list arena could not give.
void ReportArenaShort(const char* what);
// Reports, once per render, an entry the pass's arena could not give.
void ReportEntriesShort();
// Reports, once per render, a display list submitted to a layer past the ninth.
void ReportBadLayer(s32 layer);
// Forgets what this render has reported.
void ResetReports();

// The float view matrix of the current camera, or the identity without one.
MtxF& CurrentCameraView();

// Culling: the test of one submitted entry, the end of a second-level part, and the removal after the walk.
void CullTestEntry(GeoLayerEntry* entry);
void CullEndPiece();
void CullRemoveSkipped(GeoLayerListNode* listNode);
void CullReset();

// Material state back to the pass's start values.
void ResetMaterial();
// Every global of the layer pass as at program start.
void LayersReset();

} // namespace GeoWalk
