// Culling outside the 4:3 view: with the wide aspect some scenes would show models parked just outside the console's
// picture. A perspective pass tests each collected display list against the game's own 4:3 view volume and drops
// those wholly left or right of it; a second-level animated part goes only when all of its lists are outside.

#include "game/scene/geo_render.h"
#include "game/scene/geo_render_internal.h"
#include "gu/gu.h"
#include "port/gfx/gfx_translate.h"

namespace {

// The dividing line at 4 GiB: a pointer below it is still a 32-bit console address that could not
// be resolved, so it must not be read.
constexpr uintptr_t kCullHostFloor = uintptr_t{1} << 32;
// Bounds the walk of a single list, so one without an end command still stops.
constexpr s32 kCullMaxCommands = 4096;
constexpr s32 kCullMaxDepth = 7;

bool IsHost(const void* p) {
    return reinterpret_cast<uintptr_t>(p) >= kCullHostFloor;
}

// Transforms each vertex as a row vector and ORs together where each one falls. A point with w =
// 10 is left at h = -12, right at h = 12 and inside at h = 10, since the edges count as inside.
s32 VertexSides(const Vtx* vertices, u32 count, const MtxF* m) {
    s32 sides = 0;
    for (u32 i = 0; i < count; i++) {
        const f32 x = vertices[i].v.ob[0];
        const f32 y = vertices[i].v.ob[1];
        const f32 z = vertices[i].v.ob[2];
        const f32 w = x * m->mf[0][3] + y * m->mf[1][3] + z * m->mf[2][3] + m->mf[3][3];
        const f32 h = x * m->mf[0][0] + y * m->mf[1][0] + z * m->mf[2][0] + m->mf[3][0];
        // At or behind the eye plane, comparing h with w says nothing about the side, so the point
        // counts as inside and its model stays.
        if (w <= 0.0f) {
            sides |= GEO_SIDES_INSIDE;
        } else if (h < -w) {
            sides |= GEO_SIDES_LEFT;
        } else if (h > w) {
            sides |= GEO_SIDES_RIGHT;
        } else {
            sides |= GEO_SIDES_INSIDE;
        }
    }
    return sides;
}

// The console's s15.16 matrix as floats: word k holds the integer halves of elements 2k and 2k + 1, word k + 8
// their fractions.
MtxF FixedToFloat(const Mtx* fixed) {
    const auto* words = reinterpret_cast<const u32*>(fixed);
    MtxF out;
    f32* elements = &out.mf[0][0];
    for (int i = 0; i < 8; i++) {
        const u32 whole = words[i];
        const u32 fraction = words[i + 8];
        // Both halves are joined before the signed cast, so negative values survive: halves 0xFFFF
        // and 0x8000 make 0xFFFF8000, which is -0.5.
        elements[2 * i] = static_cast<f32>(static_cast<s32>((whole & 0xFFFF0000u) | (fraction >> 16))) / 65536.0f;
        elements[2 * i + 1] = static_cast<f32>(static_cast<s32>((whole << 16) | (fraction & 0xFFFF))) / 65536.0f;
    }
    return out;
}

// When the table is full the entry is simply not listed and so still gets drawn.
void ListSkipped(GeoLayerEntry* entry) {
    if (gGeoRender.portCullSkipCount < GEO_CULL_LIST_MAX) {
        gGeoRender.portCullSkip[gGeoRender.portCullSkipCount++] = entry;
    }
}

bool IsSkipped(const GeoLayerEntry* entry) {
    for (s32 i = 0; i < gGeoRender.portCullSkipCount; i++) {
        if (gGeoRender.portCullSkip[i] == entry) {
            return true;
        }
    }
    return false;
}

} // namespace

namespace GeoWalk {

// Judges one entry as it is collected. Outside a part of the second level or deeper the verdict
// applies to the entry alone; inside one it is only gathered, and CullEndPiece decides for the
// whole part.
void CullTestEntry(GeoLayerEntry* entry) {
    CameraNode* camera = gGeoRender.D_80060488;
    if (gGeoRender.portCullOutside43 == 0 || (gGeoRender.portInPerspective & 1) == 0 || entry->dl == 0 ||
        entry->mtx == 0 || camera == nullptr) {
        return;
    }
    const auto* list = static_cast<const Gfx*>(Port_GfxPrepareDL(entry->dl));
    // Inside stands as the answer for a list that cannot be read, which keeps the whole part it
    // belongs to.
    s32 code = GEO_SIDES_INSIDE;
    if (!IsHost(list)) {
        if (gGeoRender.portPartDepth < 2) {
            return;
        }
    } else {
        const CameraPerspective& p = camera->perspective;
        MtxF projection;
        // The projection is rebuilt from the camera's own aspect rather than taken from the matrix
        // in use.
        guPerspectiveF(projection.mf, nullptr, p.verticalFieldOfView, p.aspect, p.nearPlane, p.farPlane, p.scale);
        MtxF viewProjection;
        MtxF_Multiply(&viewProjection, &camera->view.floatMatrix, &projection);
        MtxF model = FixedToFloat(reinterpret_cast<const Mtx*>(entry->mtx));
        MtxF mvp;
        MtxF_Multiply(&mvp, &model, &viewProjection);
        code = Port_DlSides43(list, &mvp, 0);
    }
    // Left and right together match neither value: such a list may span the picture, so it is
    // kept.
    const bool outside = code == GEO_SIDES_LEFT || code == GEO_SIDES_RIGHT;
    if (gGeoRender.portPartDepth < 2) {
        if (outside) {
            ListSkipped(entry);
        }
        return;
    }
    if (gGeoRender.portCullPieceCount < GEO_CULL_LIST_MAX) {
        gGeoRender.portCullPieceEntries[gGeoRender.portCullPieceCount++] = entry;
    }
    // A list without vertices has no say in the verdict, yet it was recorded above and goes when
    // its part goes.
    if (code != GEO_SIDES_NO_VERTICES) {
        // Anything but a single side, an unknown result included, counts as inside and saves the
        // part.
        gGeoRender.portCullPieceSides |= outside ? code : GEO_SIDES_INSIDE;
    }
}

void CullEndPiece() {
    // Sides of 0 mean that no list had vertices, so nothing is dropped. One list wholly left and
    // another wholly right still drop together, as neither was seen inside.
    if (gGeoRender.portCullPieceSides != 0 && (gGeoRender.portCullPieceSides & GEO_SIDES_INSIDE) == 0) {
        for (s32 i = 0; i < gGeoRender.portCullPieceCount; i++) {
            ListSkipped(gGeoRender.portCullPieceEntries[i]);
        }
    }
    gGeoRender.portCullPieceCount = 0;
    gGeoRender.portCullPieceSides = 0;
}

// Unlinks the dropped entries in place, keeping the order of the rest. It has to run after the
// last CullEndPiece of the pass, because it empties the skip table.
void CullRemoveSkipped(GeoLayerListNode* listNode) {
    if (gGeoRender.portCullSkipCount == 0) {
        return;
    }
    for (int layer = 0; layer < GEO_LAYER_COUNT; layer++) {
        GeoLayerEntry* kept = nullptr;
        GeoLayerEntry** link = &listNode->layerHead[layer];
        for (GeoLayerEntry* entry = listNode->layerHead[layer]; entry != nullptr; entry = entry->next) {
            if (!IsSkipped(entry)) {
                *link = entry;
                // The link now points into the kept entry, so the next kept one is written there
                // and the dropped ones between them fall out.
                link = &entry->next;
                kept = entry;
            }
        }
        *link = nullptr;
        // The tail must follow the last kept entry, or become null with the head when the layer is
        // emptied; otherwise an append would hang on a dropped entry.
        listNode->layerTail[layer] = kept;
    }
    gGeoRender.portCullSkipCount = 0;
}

} // namespace GeoWalk

extern "C" {

// Walks a display list in the F3DEX2 encoding and returns the sides its vertices touch. Only
// vertex loads, list calls and list ends matter here; other commands are stepped over.
s32 Port_DlSides43(const Gfx* dl, const MtxF* mvp, s32 depth) {
    s32 sides = 0;
    const Gfx* command = dl;
    for (s32 n = 0; n < kCullMaxCommands; n++, command++) {
        const u32 op = static_cast<u32>(command->w0 >> 24) & 0xFF;
        if (op == 0x01) {
            const u32 count = static_cast<u32>(command->w0 >> 12) & 0xFF;
            const auto* vertices = static_cast<const Vtx*>(
                Port_GfxPrepareVtx(reinterpret_cast<void*>(command->w1), static_cast<int>(count)));
            if (!IsHost(vertices)) {
                return GEO_SIDES_UNKNOWN;
            }
            sides |= VertexSides(vertices, count, mvp);
            if (sides > 3) {
                return sides;
            }
        } else if (op == 0xDE) {
            // Lists at depths 0 to 8 are walked; a call from depth 8 gives up, which also stops a
            // list that calls itself.
            if (depth > kCullMaxDepth) {
                return GEO_SIDES_UNKNOWN;
            }
            const auto* callee = static_cast<const Gfx*>(Port_GfxPrepareDL(command->w1));
            if (!IsHost(callee)) {
                return GEO_SIDES_UNKNOWN;
            }
            sides |= Port_DlSides43(callee, mvp, depth + 1);
            // A 1 in this byte marks a branch without return, so the commands after it do not
            // belong to the list.
            if (((command->w0 >> 16) & 0xFF) == 1) {
                return sides != 0 ? sides : GEO_SIDES_NO_VERTICES;
            }
            if (sides > 3) {
                return sides;
            }
        } else if (op == 0xDF) {
            return sides != 0 ? sides : GEO_SIDES_NO_VERTICES;
        }
    }
    return GEO_SIDES_UNKNOWN;
}

} // extern "C"
