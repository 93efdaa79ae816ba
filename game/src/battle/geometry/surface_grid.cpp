/*
 * Animates one sheet of nodes in gMoveGeometry.waterSurface as ripples running out from its
 * centre. Init lays the nodes flat and restarts the counters; each step then adjusts the alpha,
 * raises the amplitude, rewrites the heights from a radial sine and finally rebuilds the normals.
 * A step leaves x and z alone, so Init has to run first. Drawing goes through the shared
 * grid-sheet code, with a vertex callback that reads the sheet's current alpha.
 */
#include "game/battle/geometry/surface_grid.h"

#include "game/battle/battle_faults.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheet_build.h"
#include "port/engine/display_settings.h"

#include <algorithm>
#include <cmath>

Gfx* sWaterSurfaceMaterialDL = nullptr;

namespace {

constexpr s16 kSurfaceGridAlphaCap = 128;
constexpr s16 kSurfaceGridFadeFrames = 30;
constexpr f32 kSurfaceGridAmplitudeCap = 1.0f;
constexpr f64 kSurfaceGridReach = 101.8224;
constexpr f64 kSurfaceGridTwoPi = 6.283185307179586;
constexpr s32 kSurfaceGridTexture = 168;

// Rising by 10 a step from 0, alpha reaches the cap of 128 on the 13th step; with a duration of
// 1800 it falls from frame 1771 and is 0 by frame 1783.
void SurfaceGridOpacity(Trail40Sheet& sheet) {
    if (sheet.frame < kSurfaceGridFadeFrames) {
        sheet.alpha = static_cast<s16>(std::min<s32>(sheet.alpha + 10, kSurfaceGridAlphaCap));
    } else if (sheet.frame > sheet.duration - kSurfaceGridFadeFrames) {
        sheet.alpha = static_cast<s16>(std::max<s32>(sheet.alpha - 10, 0));
    }
}

} // namespace

extern "C" {

void Move095Move103Trail_Init(s16 duration) {
    gMoveGeometry.waterSurface.frame = 0;
    gMoveGeometry.waterSurface.duration = duration;
    gMoveGeometry.waterSurface.alpha = 0;
    gMoveGeometry.waterSurface.amplitude = 0.01f;
    for (s32 i = 0; i < GRID_SHEET_SIDE; i++) {
        for (s32 j = 0; j < GRID_SHEET_SIDE; j++) {
            Trail40Node& node = gMoveGeometry.waterSurface.nodes[GRID_SHEET_SIDE * i + j];
            node.position = {Port_WidenEffectGridX(static_cast<f32>(9 * i - 72)), 1.0f, static_cast<f32>(7 * j - 56)};
            node.texS = static_cast<s16>(512 * i);
            node.texT = static_cast<s16>(512 * j);
        }
    }
}

s32 Move095Move103Trail_IsComplete(void) {
    Trail40Sheet& sheet = gMoveGeometry.waterSurface;
    sheet.frame++;
    if (sheet.duration < sheet.frame) {
        return -1;
    }
    SurfaceGridOpacity(sheet);
    // Tested before adding: from 0.01, the 20th step goes from 0.96 to about 1.01, and growth
    // stops there.
    if (sheet.amplitude < kSurfaceGridAmplitudeCap) {
        sheet.amplitude += 0.05f;
    }
    const f64 travel = static_cast<f64>(sheet.frame % 20) / 20.0;
    for (Trail40Node& node : sheet.nodes) {
        const f64 x = node.position.x;
        const f64 z = node.position.z;
        // k is 1 at the centre and shrinks with distance, so crests move outward as travel grows.
        // At the centre on frame 5, travel is 0.25 and the sine is 1, so the height equals the
        // amplitude, 0.26.
        const f64 k = 1.0 - std::sqrt(x * x + z * z) / kSurfaceGridReach;
        node.position.y = static_cast<f32>(sheet.amplitude * k * std::sin((3.0 * k + travel) * kSurfaceGridTwoPi));
    }
    // A second pass, because a normal is worked out from the node array, whose heights must by
    // then all belong to this step.
    for (s32 i = 0; i < GRID_SHEET_SIDE; i++) {
        for (s32 j = 0; j < GRID_SHEET_SIDE; j++) {
            Move095Move103Trail_Start(i, j);
        }
    }
    return 0;
}

void Move095Move103Trail_Start(s32 i, s32 j) {
    BattleGeometry::GridSheetNormal(gMoveGeometry.waterSurface.nodes, i, j);
}

void Move095Move103TrailNode_FillVertex(Trail40Node* node, Vtx* vtx) {
    BattleGeometry::GridSheetVertex(*node, vtx, gMoveGeometry.waterSurface.alpha);
}

void Trail40_Reset(void) {
    if (gMoveGeometry.waterSurface.matrix != nullptr) {
        BattleGeometry::GridSheetPlacement(gMoveGeometry.waterSurface.matrix);
    }
}

Gfx* Move095Move103Trail_Draw(Gfx* gfx) {
    // Without its texture (the move's assets not loaded) the sheet would sample from nowhere.
    if (BattleGeometry::Asset(kSurfaceGridTexture) == nullptr) {
        Battle_ReportFault(BattleFault::MissingAsset, "battle effects: rippling surface without texture asset {}",
                           kSurfaceGridTexture);
        return gfx;
    }
    return BattleGeometry::GridSheetDraw(gMoveGeometry.waterSurface, gfx, sWaterSurfaceMaterialDL, "rippling surface",
                                         Move095Move103TrailNode_FillVertex, kSurfaceGridTexture);
}

} // extern "C"
