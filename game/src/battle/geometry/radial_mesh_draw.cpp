/*
 * Turns each active mesh into vertices and triangles for the current frame. Radial20_Draw walks
 * the pool and passes the growing list to RadialDrawOne, which takes a frame array, has
 * RadialWriteRings place and colour one ring per node, and then joins each ring to the next, 19
 * segments in all. The kind selects ring size, placement, colours, triangles and the number of
 * passes. No node moves here, though drawing kind 9 uses up random numbers and may spawn sparkles.
 */
#include "game/battle/anim/auxiliary_effect.h"
#include "game/battle/geometry/geometry_gfx.h"
#include "game/battle/geometry/geometry_state.h"
#include "game/battle/geometry/radial_mesh.h"

#include <cstring>

Gfx* sRadial20SetupDisplayList = nullptr;
f32 sRadial20Kind9RadiusFactors[3] = {};
u8 sRadial20Kind9Colors[12] = {};

namespace {

constexpr f32 kRadialDrawPi = 3.1415927f;
constexpr f32 kRadialDrawTwoPi = 6.2831854820251465f;
constexpr s32 kRadialSegments = RADIAL20_NODES - 1;

// Vertices per ring of each kind.
constexpr s32 kRadialRingSize[RADIAL20_KINDS] = {2, 3, 15, 2, 15, 3, 6, 6, 2, 9};

bool RadialHasBackPass(s16 kind) {
    return kind == 1 || kind == 5 || kind == 6 || kind == 7 || kind == 9;
}

// Whether vertex m of a ring computes its own offset; the others take the previous vertex's.
bool RadialRecomputes(s16 kind, s32 m, bool waiting) {
    if (!waiting) {
        return true;
    }
    switch (kind) {
    case 0:
    case 3:
    case 8:
    case 1:
    case 5:
        // The rest of the ring repeats vertex 0, so a waiting ring shrinks to one point and two of
        // them in a row enclose no area.
        return m == 0;
    case 2:
    case 4:
        // The whole waiting ring reuses the last offset computed, that of vertex 14 on the last
        // ring already under way.
        return false;
    default:
        return true;
    }
}

// Ring vertex m of a node: the turn about x and the radius.
void RadialRingPlace(s16 kind, const Radial20Node& node, s32 m, f32* angle, f32* radius) {
    *radius = node.halfWidth;
    switch (kind) {
    case 0:
    case 3:
    case 8:
        *angle = node.angle + (m == 0 ? 0.0f : kRadialDrawPi);
        break;
    case 1:
    case 5:
        *angle = node.angle + (m == 0 ? 0.0f : m == 1 ? 2.0943952f : 4.1887903f);
        break;
    case 2:
    case 4:
        *angle = node.angle + kRadialDrawTwoPi * static_cast<f32>(m) / 15.0f;
        break;
    case 6:
    case 7:
        *angle = node.angle + kRadialDrawTwoPi * static_cast<f32>(m) / 6.0f;
        break;
    default: { // 9: three arms of three steps
        // For example, m = 7 is arm 2, step 1: 240 plus 30 degrees, at the second radius factor.
        const s32 arm = m / 3;
        const s32 step = m % 3;
        *angle = node.angle + kRadialDrawTwoPi * static_cast<f32>(arm) / 3.0f +
                 kRadialDrawTwoPi * static_cast<f32>(step) / 12.0f;
        *radius = sRadial20Kind9RadiusFactors[step] * node.halfWidth;
        break;
    }
    }
}

void RadialRingColor(const Radial20& mesh, const Radial20Node& node, s32 m, u8 rgba[4]) {
    static constexpr u8 kRadialKind1Colors[3][3] = {{255, 64, 64}, {0, 160, 255}, {255, 255, 0}};
    rgba[0] = mesh.color.r;
    rgba[1] = mesh.color.g;
    rgba[2] = mesh.color.b;
    rgba[3] = node.alpha;
    if (mesh.variant == 1) {
        std::memcpy(rgba, kRadialKind1Colors[m], 3);
    } else if (mesh.variant == 6 || mesh.variant == 7) {
        rgba[3] = 100;
    } else if (mesh.variant == 9) {
        const s32 arm = m / 3;
        for (s32 k = 0; k < 3; k++) {
            const s32 t = sRadial20Kind9Colors[4 * k + arm];
            // An opaque node is white and a fully faded one takes the table colour: alpha 100 with
            // t = 55 gives (25500 + 8525) / 255 = 133.
            rgba[k] = static_cast<u8>((node.alpha * 255 + (255 - node.alpha) * t) / 255);
        }
    }
}

void RadialWriteRings(Radial20& mesh, Vtx* vtx, s32 ring) {
    const s16 kind = mesh.variant;
    // Kept outside both loops, because a vertex that does not recompute takes whatever the
    // previous one left here.
    Vec3f offset{0.0f, 0.0f, 0.0f};
    for (s32 j = 0; j < RADIAL20_NODES; j++) {
        const Radial20Node& node = mesh.nodes[j];
        const bool waiting = node.startDelay > 0.0f;
        for (s32 m = 0; m < ring; m++) {
            if (RadialRecomputes(kind, m, waiting)) {
                f32 angle;
                f32 radius;
                RadialRingPlace(kind, node, m, &angle, &radius);
                BattleGeometry::OffsetAboutX(angle, &offset, radius);
            }
            u8 rgba[4];
            RadialRingColor(mesh, node, m, rgba);
            Vtx* v = &vtx[ring * j + m];
            const f32 x = node.position.x + offset.x;
            const f32 y = node.position.y + offset.y;
            const f32 z = node.position.z + offset.z;
            BattleGeometry::SetVertex(v, x, y, z, rgba[0], rgba[1], rgba[2], rgba[3]);
            // Only the first vertex of each arm may spawn, with a chance of 1 in 100 per draw. The
            // number is drawn before the slot is tested, so the random sequence does not depend on
            // having a slot.
            if (kind == 9 && m % 3 == 0 && static_cast<u32>(guRandom()) % 100 == 0 && mesh.auxEffectId >= 0) {
                AuxiliaryEffect_Spawn(mesh.auxEffectId, x, y, z, 10, 0.75f);
            }
        }
    }
}

// Indices count within one segment's load: its first ring starts at 0 and the following ring at
// the ring size.
void RadialSegmentTriangles(Gfx** gfx, s16 kind) {
    switch (kind) {
    case 0:
    case 3:
    case 8:
        BattleGeometry::AppendTwoTriangles(gfx, 0, 2, 1, 2, 3, 1);
        break;
    case 2:
    case 4:
        for (s32 m = 0; m < 14; m++) {
            BattleGeometry::AppendTwoTriangles(gfx, m, m + 15, m + 1, m + 15, m + 16, m + 1);
        }
        // Closes the tube by joining vertex 14 back to 0 and 29 back to 15, a wrap that m + 1 in
        // the loop cannot make.
        BattleGeometry::AppendTwoTriangles(gfx, 14, 29, 0, 29, 15, 0);
        break;
    case 1:
    case 5:
        BattleGeometry::AppendTwoTriangles(gfx, 0, 3, 1, 3, 4, 1);
        BattleGeometry::AppendTwoTriangles(gfx, 1, 4, 2, 4, 5, 2);
        BattleGeometry::AppendTwoTriangles(gfx, 2, 5, 0, 5, 3, 0);
        break;
    case 6:
    case 7:
        for (s32 m = 0; m < 6; m++) {
            const s32 next = (m + 1) % 6;
            BattleGeometry::AppendTwoTriangles(gfx, m, m + 6, next, next, m + 6, next + 6);
        }
        break;
    default:
        // Three separate tubes with three sides each: b = 3 and m = 2 wrap to next = 0 and give 5,
        // 14, 3 and 3, 14, 12.
        for (s32 b = 0; b < 9; b += 3) {
            for (s32 m = 0; m < 3; m++) {
                const s32 next = (m + 1) % 3;
                BattleGeometry::AppendTwoTriangles(gfx, b + m, b + m + 9, b + next, b + next, b + m + 9, b + next + 9);
            }
        }
        break;
    }
}

Gfx* RadialDrawOne(Radial20& mesh, Gfx* gfx) {
    const s16 kind = mesh.variant;
    // Also guards the ring size table, since a start stores its kind unchecked.
    if (kind < 0 || kind >= RADIAL20_KINDS) {
        return gfx; // no ring shape for it
    }
    const s32 ring = kRadialRingSize[kind];
    auto* vtx = BattleGeometry::TakeFrameArray<Vtx>(ring * RADIAL20_NODES, "radial mesh");
    // Leaves before any command is appended, so the list end the caller still holds stays valid.
    if (vtx == nullptr) {
        return nullptr;
    }
    std::memset(vtx, 0, sizeof(Vtx) * ring * RADIAL20_NODES);
    mesh.vtx = vtx;
    RadialWriteRings(mesh, vtx, ring);
    const Vtx* dl = BattleGeometry::PrepareVertices(vtx, ring * RADIAL20_NODES);
    const s32 passes = RadialHasBackPass(kind) ? 2 : 1;
    // In two-pass kinds the first pass culls front faces and draws the far wall from inside, and
    // the second draws the near wall over it, so that a translucent tube blends back to front.
    for (s32 pass = 0; pass < passes; pass++) {
        for (s32 s = 0; s < kRadialSegments; s++) {
            BattleGeometry::AppendDataList(&gfx, sRadial20SetupDisplayList);
            if (RadialHasBackPass(kind)) {
                BattleGeometry::AppendGeometryMode(&gfx, BattleGeometry::kCullFront | BattleGeometry::kCullBack,
                                                   pass == 0 ? BattleGeometry::kCullFront : BattleGeometry::kCullBack);
            }
            // Segment s loads rings s and s + 1: with 15 vertices to a ring, s = 4 starts at
            // vertex 60 and loads 30.
            BattleGeometry::AppendVertices(&gfx, &dl[ring * s], ring * 2, 0);
            RadialSegmentTriangles(&gfx, kind);
        }
    }
    // Caps the three arms at ring 0, the end that leaves first, with culling off so that the caps
    // show from both sides.
    if (kind == 9) {
        BattleGeometry::AppendDataList(&gfx, sRadial20SetupDisplayList);
        BattleGeometry::AppendGeometryMode(&gfx, BattleGeometry::kCullFront | BattleGeometry::kCullBack, 0);
        BattleGeometry::AppendVertices(&gfx, dl, 9, 0);
        BattleGeometry::AppendTwoTriangles(&gfx, 2, 1, 0, 5, 4, 3);
        BattleGeometry::AppendTriangle(&gfx, 8, 7, 6);
    }
    if (mesh.auxEffectId >= 0) {
        gfx = AuxiliaryEffect_Draw(mesh.auxEffectId, gfx);
    }
    return gfx;
}

} // namespace

extern "C" {

Gfx* Radial20_Draw(Gfx* gfx) {
    for (Radial20& mesh : gMoveGeometry.radial20Pool) {
        if (mesh.active != 1) {
            continue;
        }
        Gfx* end = RadialDrawOne(mesh, gfx);
        if (end == nullptr) {
            return gfx; // the frame is full: the rest waits for the next
        }
        gfx = end;
    }
    return gfx;
}

} // extern "C"
