/*
 * Animates a square grid of nodes as rings of waves about its centre. Trail40GridAlt_Init lays the
 * grid flat, each call of Trail40GridAlt_IsComplete ages the sheet and sets heights and then
 * normals, and Trail40GridAlt_Draw passes the sheet with a vertex writer to the shared grid
 * drawing. They all work on the one sheet in gMoveGeometry, so a second start replaces the first.
 */
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheet_build.h"
#include "game/battle/geometry/grid_sheets.h"
#include "port/engine/display_settings.h"

#include <cmath>

Gfx* sRadialWaveSheetSetupDisplayList = nullptr;

namespace {

constexpr s16 kRadialWaveAlphaCap = 80;
constexpr f32 kRadialWaveAmplitudeCap = 0.25f;
constexpr f32 kRadialWaveReach = 101.8224f;

} // namespace

extern "C" {

void Trail40GridAlt_Init(s16 duration) {
    gMoveGeometry.radialWaveSheet.frame = 0;
    gMoveGeometry.radialWaveSheet.duration = duration;
    gMoveGeometry.radialWaveSheet.alpha = 0;
    gMoveGeometry.radialWaveSheet.amplitude = 0.0f;
    for (s32 i = 0; i < GRID_SHEET_SIDE; i++) {
        for (s32 k = 0; k < GRID_SHEET_SIDE; k++) {
            Trail40Node& node = gMoveGeometry.radialWaveSheet.nodes[GRID_SHEET_SIDE * i + k];
            node.position = {Port_WidenEffectGridX(static_cast<f32>(9 * i - 72)), 1.0f, static_cast<f32>(7 * k - 56)};
            node.normal = {0.0f, 1.0f, 0.0f};
            node.texS = static_cast<s16>(512 * i);
            node.texT = static_cast<s16>(512 * k);
        }
    }
}

s32 Trail40GridAlt_IsComplete(void) {
    Trail40Sheet& sheet = gMoveGeometry.radialWaveSheet;
    sheet.frame++;
    if (sheet.frame > sheet.duration) {
        return -1;
    }
    BattleGeometry::GridSheetOpacity(&sheet.alpha, sheet.frame, sheet.duration, kRadialWaveAlphaCap, 30);
    BattleGeometry::GridSheetGrowAmplitude(&sheet.amplitude, kRadialWaveAmplitudeCap);
    // One wave passes every 20 frames; the jump from 0.95 back to 0 completes a whole turn, so it
    // does not show.
    const f32 travel = static_cast<f32>(sheet.frame % 20) / 20.0f;
    for (Trail40Node& node : sheet.nodes) {
        // The rest x is the widened one, so the rings stretch sideways with the grid.
        const f32 x = node.position.x;
        const f32 z = node.position.z;
        // r is 1 at the centre and 0 at kRadialWaveReach, so the waves flatten on the way out, and
        // 3 r fits three of them in between. At the centre on frame 5 the phase is 3.25 turns and
        // the height equals the amplitude.
        const f32 r = 1.0f - std::sqrt(x * x + z * z) / kRadialWaveReach;
        node.position.y = sheet.amplitude * r * std::sin((3.0f * r + travel) * 6.2831854820251465f);
    }
    // Normals get a pass of their own, so that they are worked out from the heights of a single
    // frame.
    for (s32 i = 0; i < GRID_SHEET_SIDE; i++) {
        for (s32 k = 0; k < GRID_SHEET_SIDE; k++) {
            Trail40GridAlt_Start(i, k);
        }
    }
    return 0;
}

void Trail40GridAlt_Start(s32 i, s32 k) {
    BattleGeometry::GridSheetNormal(gMoveGeometry.radialWaveSheet.nodes, i, k);
}

void Trail40GridAlt_FillVertex(Trail40Node* node, Vtx* vtx) {
    BattleGeometry::GridSheetVertex(*node, vtx, gMoveGeometry.radialWaveSheet.alpha);
}

void Trail40GridAlt_Reset(void) {
    if (gMoveGeometry.radialWaveSheet.matrix != nullptr) {
        BattleGeometry::GridSheetPlacement(gMoveGeometry.radialWaveSheet.matrix);
    }
}

Gfx* Trail40GridAlt_Draw(Gfx* gfx) {
    return BattleGeometry::GridSheetDraw(gMoveGeometry.radialWaveSheet, gfx, sRadialWaveSheetSetupDisplayList,
                                         "radial-wave sheet", Trail40GridAlt_FillVertex);
}

} // extern "C"
