#ifndef GAME_BATTLE_GEOMETRY_GRID_SHEET_BUILD_H
#define GAME_BATTLE_GEOMETRY_GRID_SHEET_BUILD_H

/* What the two grid sheets share: their rest layout, the per-node normal, the opacity ramp, the placement in front
 * of the camera and the quads with alternating diagonals. */

#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/grid_sheets.h"

#include <cmath>

namespace BattleGeometry {

// The normal of node (i, k) from the faces around it, (0, 1, 0) when they cancel.
template <typename Node> void GridSheetNormal(Node* nodes, s32 i, s32 k) {
    const Vec3f p = nodes[GRID_SHEET_SIDE * i + k].position;
    auto toward = [&](s32 ni, s32 nk) {
        const Vec3f q = nodes[GRID_SHEET_SIDE * ni + nk].position;
        Vec3f d{q.x - p.x, q.y - p.y, q.z - p.z};
        const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len > 0.0f) {
            d = {d.x / len, d.y / len, d.z / len};
        }
        return d;
    };
    auto faceNormal = [](const Vec3f& a, const Vec3f& b) {
        Vec3f n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const f32 len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (len > 0.0f) {
            n = {n.x / len, n.y / len, n.z / len};
        }
        return n;
    };
    Vec3f sum{0.0f, 0.0f, 0.0f};
    auto add = [&sum](const Vec3f& n, f32 sign) {
        sum.x += sign * n.x;
        sum.y += sign * n.y;
        sum.z += sign * n.z;
    };
    constexpr s32 last = GRID_SHEET_SIDE - 2;
    if (i > 0 && k > 0) {
        add(faceNormal(toward(i - 1, k), toward(i, k - 1)), 1.0f);
    }
    if (i > 0 && k <= last) {
        add(faceNormal(toward(i - 1, k), toward(i, k + 1)), 1.0f);
    }
    if (i <= last && k > 0) {
        add(faceNormal(toward(i + 1, k), toward(i, k - 1)), 1.0f);
    }
    if (i <= last && k <= last) {
        add(faceNormal(toward(i + 1, k), toward(i, k + 1)), -1.0f);
    }
    Vec3f& out = nodes[GRID_SHEET_SIDE * i + k].normal;
    if (sum.x == 0.0f && sum.y == 0.0f && sum.z == 0.0f) {
        out = {0.0f, 1.0f, 0.0f};
        return;
    }
    const f32 len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
    out = {sum.x / len, sum.y / len, sum.z / len};
}

// Opacity: up by 10 while frame < riseUntil (capped), down by 10 over the last 30 frames, 0 from 10 or less.
inline void GridSheetOpacity(s16* alpha, s16 frame, s16 duration, s16 cap, s16 riseUntil) {
    if (frame < riseUntil) {
        *alpha = static_cast<s16>(*alpha + 10 > cap ? cap : *alpha + 10);
    }
    if (frame > duration - 30) {
        *alpha = static_cast<s16>(*alpha <= 10 ? 0 : *alpha - 10);
    }
}

// The wave height factor grows by 0.05 a frame while it is below its cap.
inline void GridSheetGrowAmplitude(f32* amplitude, f32 cap) {
    if (*amplitude < cap) {
        *amplitude += 0.05f;
    }
}

// 140 units in front of the eye at a 30-degree view, further as the view narrows.
void GridSheetPlacement(Mtx* matrix);

// A vertex from a node: position truncated, texture coordinates, the normal x 120 and the sheet's alpha.
template <typename Node> void GridSheetVertex(const Node& node, Vtx* vtx, s16 alpha) {
    vtx->n.ob[0] = Whole(node.position.x);
    vtx->n.ob[1] = Whole(node.position.y);
    vtx->n.ob[2] = Whole(node.position.z);
    vtx->n.tc[0] = node.texS;
    vtx->n.tc[1] = node.texT;
    vtx->n.n[0] = static_cast<s8>(static_cast<s32>(node.normal.x * 120.0f));
    vtx->n.n[1] = static_cast<s8>(static_cast<s32>(node.normal.y * 120.0f));
    vtx->n.n[2] = static_cast<s8>(static_cast<s32>(node.normal.z * 120.0f));
    vtx->n.a = static_cast<u8>(alpha & 0xFF);
}

// The sheet's whole draw with its 32 x 32 RGBA 16-bit texture asset; the effect's draw is skipped when the frame has
// no room for it.
template <typename Sheet, typename FillVertex>
Gfx* GridSheetDraw(Sheet& sheet, Gfx* gfx, const Gfx* setupList, const char* name, FillVertex fill,
                   s32 textureAsset = 72) {
    auto* vtx = TakeFrameArray<Vtx>(GRID_SHEET_NODES, name);
    auto* matrix = vtx != nullptr ? TakeFrameArray<Mtx>(1, name) : nullptr;
    if (vtx == nullptr || matrix == nullptr) {
        return gfx;
    }
    sheet.vertices = vtx;
    for (s32 n = 0; n < GRID_SHEET_NODES; n++) {
        vtx[n].n.flag = 0;
        fill(&sheet.nodes[n], &vtx[n]);
    }
    sheet.matrix = matrix;
    GridSheetPlacement(matrix);
    const Vtx* dl = PrepareVertices(vtx, GRID_SHEET_NODES);
    AppendRgba16Texture32(&gfx, Asset(textureAsset));
    AppendDataList(&gfx, setupList);
    AppendPrimColor(&gfx, 0, 255, 255, 255, static_cast<u8>(sheet.alpha & 0xFF));
    AppendPushedMatrix(&gfx, matrix);
    u8 quad = 0;
    for (s32 i = 0; i < GRID_SHEET_SIDE - 1; i++) {
        for (s32 k = 0; k < GRID_SHEET_SIDE - 1; k++) {
            const Vtx* row = &dl[GRID_SHEET_SIDE * i + k];
            AppendVertices(&gfx, row, 1, 0);
            AppendVertices(&gfx, row + 1, 1, 1);
            AppendVertices(&gfx, row + GRID_SHEET_SIDE, 1, 2);
            AppendVertices(&gfx, row + GRID_SHEET_SIDE + 1, 1, 3);
            if ((quad & 1) == 0) {
                AppendTwoTriangles(&gfx, 1, 2, 0, 1, 3, 2);
            } else {
                AppendTwoTriangles(&gfx, 3, 2, 0, 1, 3, 0);
            }
            quad++;
        }
    }
    AppendPopMatrix(&gfx);
    return gfx;
}

} // namespace BattleGeometry

#endif
