/*
 * Builds one beam segment as a camera-facing mesh and appends the commands that draw it. The
 * matrix and vertices come from the frame's display-list memory, because the commands refer to
 * them after the call returns. Positions are computed here for all ten vertices, while the colours
 * come from the arguments for the two centre vertices and from the template for the rest.
 */
#include "game/battle/stage/thick_line.h"

#include "game/battle/battle_faults.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "gu/gu.h"
#include "port/gfx/gfx_translate.h"

#include <cmath>
#include <cstring>

const Vtx* sThickLineVertexTemplate = nullptr;
const void* sThickLineSetupDL = nullptr;

namespace {

// The count of ten is fixed in this word, so it has to change together with
// THICK_LINE_VERTEX_COUNT.
constexpr uintptr_t kThickLineLoadTen = 0x0100A014;
constexpr s32 kThickLineMtxBytes = 64;
// Two triangles a command, as (a, b, c) and (d, e, f) vertex pairs.
constexpr u8 kThickLineTriangles[5][6] = {
    {0, 4, 2, 2, 4, 6}, {0, 1, 4, 1, 5, 4}, {1, 3, 5, 3, 7, 5}, {6, 4, 8, 4, 5, 8}, {8, 5, 9, 5, 7, 9},
};

Vec3f ThickLineAxpy(const Vec3f& a, f32 ka, const Vec3f& b, f32 kb, const Vec3f& h, f32 kh) {
    return {ka * a.x + kb * b.x + kh * h.x, ka * a.y + kb * b.y + kh * h.y, ka * a.z + kb * b.z + kh * h.z};
}

// Fractions are cut off, and the coordinates, widened and lengthened ends included, must fit in 16
// bits.
void ThickLinePlace(Vtx& v, const Vec3f& p) {
    v.v.ob[0] = static_cast<s16>(p.x);
    v.v.ob[1] = static_cast<s16>(p.y);
    v.v.ob[2] = static_cast<s16>(p.z);
}

// Vertex numbers are stored doubled in the command: (0, 4, 2) becomes 0x000804.
uintptr_t ThickLineTri(u8 a, u8 b, u8 c) {
    return static_cast<uintptr_t>(a * 2) << 16 | static_cast<uintptr_t>(b * 2) << 8 | static_cast<uintptr_t>(c * 2);
}

} // namespace

extern "C" Gfx* Gfx_DrawThickLine(Gfx* list, Vec3f* p1, Vec3f* p2, Vec3f* viewer, f32 width, u8 r, u8 g, u8 b, u8 a) {
    auto* mtx = static_cast<Mtx*>(Gfx_AllocDisplayList(kThickLineMtxBytes));
    auto* vtx =
        mtx != nullptr ? static_cast<Vtx*>(Gfx_AllocDisplayList(THICK_LINE_VERTEX_COUNT * sizeof(Vtx))) : nullptr;
    // The vertices are requested only once the matrix has its room, so this one test covers both
    // failures.
    if (vtx == nullptr) {
        Battle_ReportFault(BattleFault::DisplayListFull, "thick line: the frame's display list is full, not drawn");
        return list;
    }
    if (sThickLineVertexTemplate != nullptr) {
        std::memcpy(vtx, sThickLineVertexTemplate, THICK_LINE_VERTEX_COUNT * sizeof(Vtx));
    } else {
        std::memset(vtx, 0, THICK_LINE_VERTEX_COUNT * sizeof(Vtx));
    }
    // Vertices 4 and 5 lie on the line itself and carry the beam colour; the others keep the
    // template's.
    for (s32 i = 4; i <= 5; i++) {
        vtx[i].v.cn[0] = r;
        vtx[i].v.cn[1] = g;
        vtx[i].v.cn[2] = b;
        vtx[i].v.cn[3] = a;
    }

    const Vec3f d = {p2->x - p1->x, p2->y - p1->y, p2->z - p1->z};
    const Vec3f e = {p1->x - viewer->x, p1->y - viewer->y, p1->z - viewer->z};
    // The cross product of the line and the sight line to p1 is at right angles to both, so
    // widening along it turns the flat side to the viewer.
    Vec3f n = {d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
    const f32 length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The product is zero when the points coincide or the viewer is in line with them. It is then
    // left at zero, which avoids the division and collapses the mesh onto the line.
    if (length > 0.0f) {
        n = {n.x / length, n.y / length, n.z / length};
    }
    const Vec3f h = {n.x * width, n.y * width, n.z * width};
    const Vec3f& q1 = *p1;
    const Vec3f& q2 = *p2;
    // Offsets of 2, 1, 0, -1 and -2 widths make the beam four widths across at its ends. The pairs
    // at one width also reach past the ends by a fifth of the length: for x from 0 to 100, vertex
    // 2 lies at -20 and vertex 3 at 120, before the sideways offset.
    ThickLinePlace(vtx[0], ThickLineAxpy(q1, 1.0f, q2, 0.0f, h, 2.0f));
    ThickLinePlace(vtx[1], ThickLineAxpy(q2, 1.0f, q1, 0.0f, h, 2.0f));
    ThickLinePlace(vtx[2], ThickLineAxpy(q1, 1.2f, q2, -0.2f, h, 1.0f));
    ThickLinePlace(vtx[3], ThickLineAxpy(q2, 1.2f, q1, -0.2f, h, 1.0f));
    ThickLinePlace(vtx[4], q1);
    ThickLinePlace(vtx[5], q2);
    ThickLinePlace(vtx[6], ThickLineAxpy(q1, 1.2f, q2, -0.2f, h, -1.0f));
    ThickLinePlace(vtx[7], ThickLineAxpy(q2, 1.2f, q1, -0.2f, h, -1.0f));
    ThickLinePlace(vtx[8], ThickLineAxpy(q1, 1.0f, q2, 0.0f, h, -2.0f));
    ThickLinePlace(vtx[9], ThickLineAxpy(q2, 1.0f, q1, 0.0f, h, -2.0f));
    // A zero translation is the identity, so the vertices stay in the space of the matrix already
    // in force; the push here is matched by the pop at the end.
    guTranslate(mtx, 0.0f, 0.0f, 0.0f);

    Gfx* at = list;
    if (sThickLineSetupDL != nullptr) {
        TextureWords::AppendGameListCall(&at, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(sThickLineSetupDL)));
    }
    Gfx_Append(&at, GfxWords::kPipeSync, 0);
    Gfx_Append(&at, GfxWords::kEnvColor, TextureWords::Rgba(r, g, b, a));
    Gfx_Append(&at, GfxWords::kPushAndMultiplyModelView, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(mtx)));
    Gfx_Append(&at, kThickLineLoadTen, reinterpret_cast<uintptr_t>(Port_GfxPrepareVtx(vtx, THICK_LINE_VERTEX_COUNT)));
    for (const u8* t : kThickLineTriangles) {
        Gfx_Append(&at, (TextureWords::kTwoTriangles & 0xFF000000u) | ThickLineTri(t[0], t[1], t[2]),
                   ThickLineTri(t[3], t[4], t[5]));
    }
    Gfx_Append(&at, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
    return at;
}
