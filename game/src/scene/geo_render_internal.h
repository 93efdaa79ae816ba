#pragma once

// What the renderer's files share: visiting nodes, the matrix stack's pushes and pops, the command words, the
// reports of running short, and the culling lists.

#include "game/scene/geo_render.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"

#include <cstdint>

namespace GeoWords {

using GfxWords::kCycleOne;
using GfxWords::kCycleType;
using GfxWords::kLoadSync;
using GfxWords::kPipeSync;
constexpr uintptr_t kCycleTwo = 0x00100000;
using GfxWords::kAlphaCompare;
using GfxWords::kAlphaDitherPattern;
using GfxWords::kColorDitherMagicSquare;
using GfxWords::kCombineKeyOff;
using GfxWords::kTextureConvert;
using GfxWords::kTextureDetailClamp;
using GfxWords::kTextureLodTile;
using GfxWords::kTextureLut;
using GfxWords::kTexturePersp;
constexpr uintptr_t kTextFilter = GfxWords::kTextureFilter;
constexpr uintptr_t kFilterBilinear = 0x00002000;
using GfxWords::kGeometryMode;
using GfxWords::kGeometrySet;
using GfxWords::kRenderMode;
using GfxWords::kTexture;
using GfxWords::kTextureOn;
constexpr uintptr_t kTextureAll = 0xFFFFFFFF;
using GfxWords::kBranchList;
using GfxWords::kCallList;
using GfxWords::kCombine;
using GfxWords::kEndList;
using GfxWords::kEnvColor;
using GfxWords::kFog;
using GfxWords::kFogColor;
using GfxWords::kLightCount;
using GfxWords::kLoadLight0;
using GfxWords::kLoadModelView;
using GfxWords::kLoadProjection;
using GfxWords::kLookAtX;
using GfxWords::kLookAtY;
using GfxWords::kMultiplyProjection;
using GfxWords::kPerspNorm;
using GfxWords::kPrimColor;
using GfxWords::kScissor;
using GfxWords::kVertex;
using GfxWords::kViewport;
constexpr uintptr_t kTwoTriangles = GfxWords::kTrianglePair;
constexpr uintptr_t kSetTextureImage = GfxWords::kTextureImage;
// Texel formats and sizes in place in an image or tile word.
constexpr uintptr_t kFormatIa = 3u << 21;
constexpr uintptr_t kSize8Bit = 1u << 19;
constexpr uintptr_t kSize16Bit = 2u << 19;
constexpr uintptr_t kSize32Bit = 3u << 19;
using GfxWords::kClearDepthAndLighting;
using GfxWords::kClearTextureGen;
using GfxWords::kClearTextureGenLinear;
using GfxWords::kDepthOff;
using GfxWords::kLoadBlock;
using GfxWords::kSetTile;
using GfxWords::kTileSize;
constexpr uintptr_t kCombineShade = 0xFCFFFFFF;
constexpr uintptr_t kCombineShadeBits = 0xFFFE793C;
constexpr uintptr_t kTranslucentSurface = 0x005041C8;
constexpr uintptr_t kOpaqueSurface = 0x00552048;

} // namespace GeoWords

namespace GeoWalk {

inline void Append(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

template <typename T> inline void Append(uintptr_t w0, T* w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, reinterpret_cast<uintptr_t>(w1));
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

// Material state back to the pass's start values.
void ResetMaterial();

} // namespace GeoWalk
