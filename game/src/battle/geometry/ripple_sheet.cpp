/*
 * Animates a square grid whose nodes all bob at one rate, each with its own phase.
 * Move047Trail_InitPool clears the phases and has Move047Trail_ApplyRippleAtPoint add to them,
 * once for the centre and ten times for random points. Move047Trail_AdvanceTimer then steps the
 * single sheet in gMoveGeometry each frame, turning phases into heights and heights into normals,
 * and Move047Trail_BuildGfx hands it to the shared grid drawing.
 */
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/grid_sheet_build.h"
#include "game/battle/geometry/grid_sheets.h"
#include "port/engine/display_settings.h"

#include <cmath>

Gfx* sRippleSheetSetupDisplayList = nullptr;

namespace {

constexpr f32 kRippleHalfPi = 1.5707964f;
constexpr s32 kRippleRandomCount = 10;
constexpr s16 kRippleAlphaCap = 128;
constexpr f32 kRippleAmplitudeCap = 0.5f;

void RippleSetHeights() {
    for (Trail40VariantNode& node : gMoveGeometry.rippleSheet.nodes) {
        // The sine keeps heights between 0.5 and 1.5.
        node.position.y = std::sin(node.wavePhase) * 0.5f + 1.0f;
    }
}

} // namespace

extern "C" {

void Move047Trail_InitPool(s16 duration) {
    gMoveGeometry.rippleSheet.frame = 0;
    gMoveGeometry.rippleSheet.duration = duration;
    gMoveGeometry.rippleSheet.alpha = 0;
    gMoveGeometry.rippleSheet.amplitude = 0.01f;
    for (s32 i = 0; i < GRID_SHEET_SIDE; i++) {
        for (s32 k = 0; k < GRID_SHEET_SIDE; k++) {
            Trail40VariantNode& node = gMoveGeometry.rippleSheet.nodes[GRID_SHEET_SIDE * i + k];
            node.position = {Port_WidenEffectGridX(static_cast<f32>(9 * i - 72)), 1.0f, static_cast<f32>(7 * k - 56)};
            node.normal = {0.0f, 1.0f, 0.0f};
            node.texS = static_cast<s16>(512 * i);
            node.texT = static_cast<s16>(512 * k);
            node.wavePhase = 0.0f;
        }
    }
    // Needs the phases zeroed by the loop above, as it adds to them. It takes k before i, the
    // reverse of Move047Trail_UpdateNodes.
    Move047Trail_ApplyRippleAtPoint(8, 8);
    for (s32 n = 0; n < kRippleRandomCount; n++) {
        // The same point may come up more than once; its phases then add up.
        const auto k0 = static_cast<s16>(static_cast<u32>(guRandom()) % GRID_SHEET_SIDE);
        const auto i0 = static_cast<s16>(static_cast<u32>(guRandom()) % GRID_SHEET_SIDE);
        Move047Trail_ApplyRippleAtPoint(k0, i0);
    }
    // Sets the heights now, so that a draw before the first step already shows the ripples.
    RippleSetHeights();
}

void Move047Trail_ApplyRippleAtPoint(s16 k, s16 i) {
    for (s32 ii = 0; ii < GRID_SHEET_SIDE; ii++) {
        for (s32 kk = 0; kk < GRID_SHEET_SIDE; kk++) {
            Trail40VariantNode& node = gMoveGeometry.rippleSheet.nodes[GRID_SHEET_SIDE * ii + kk];
            // The point itself is at distance 0 and would divide by zero, so it takes the full
            // quarter turn, as do its direct neighbours at distance 1. A node 3 and 4 steps away
            // is at distance 5 and gets about 0.314.
            if (ii == i && kk == k) {
                node.wavePhase += kRippleHalfPi;
                continue;
            }
            const auto dk = static_cast<f32>(k - kk);
            const auto di = static_cast<f32>(i - ii);
            node.wavePhase += kRippleHalfPi / std::sqrt(dk * dk + di * di);
        }
    }
}

s32 Move047Trail_AdvanceTimer(void) {
    gMoveGeometry.rippleSheet.frame++;
    if (gMoveGeometry.rippleSheet.frame > gMoveGeometry.rippleSheet.duration) {
        return -1;
    }
    BattleGeometry::GridSheetOpacity(&gMoveGeometry.rippleSheet.alpha, gMoveGeometry.rippleSheet.frame,
                                     gMoveGeometry.rippleSheet.duration, kRippleAlphaCap, 30);
    // Nothing reads this factor (the height comes from the wave phase), but it grows as the radial sheet's does.
    BattleGeometry::GridSheetGrowAmplitude(&gMoveGeometry.rippleSheet.amplitude, kRippleAmplitudeCap);
    for (Trail40VariantNode& node : gMoveGeometry.rippleSheet.nodes) {
        node.position.y = std::sin(node.wavePhase) * 0.5f + 1.0f;
        // Raised after the height is taken, so the first step repeats the heights of the set-up. A
        // full cycle takes about 63 frames.
        node.wavePhase += 0.1f;
    }
    for (s32 i = 0; i < GRID_SHEET_SIDE; i++) {
        for (s32 k = 0; k < GRID_SHEET_SIDE; k++) {
            Move047Trail_UpdateNodes(i, k);
        }
    }
    return 0;
}

void Move047Trail_UpdateNodes(s32 i, s32 k) {
    BattleGeometry::GridSheetNormal(gMoveGeometry.rippleSheet.nodes, i, k);
}

void Move047Trail_WriteVertex(Trail40VariantNode* node, Vtx* vtx) {
    BattleGeometry::GridSheetVertex(*node, vtx, gMoveGeometry.rippleSheet.alpha);
}

void Trail40Variant_SetupCameraTransform(void) {
    // Without a matrix there is nothing to place, and the call does nothing.
    if (gMoveGeometry.rippleSheet.matrix != nullptr) {
        BattleGeometry::GridSheetPlacement(gMoveGeometry.rippleSheet.matrix);
    }
}

Gfx* Move047Trail_BuildGfx(Gfx* gfx) {
    return BattleGeometry::GridSheetDraw(gMoveGeometry.rippleSheet, gfx, sRippleSheetSetupDisplayList,
                                         "move 47 ripple sheet", Move047Trail_WriteVertex);
}

} // extern "C"
