// The walk itself: the root's render-state defaults, visiting children, callbacks, the matrix and scale stacks,
// anchors and the reports of running short.

#include "game/scene/geo_render.h"

#include "game/scene/geo_render_internal.h"
#include "lumo/utils/StateRecords.h"
#include "port/interp/interp_record.h"

#include <cstdio>

// Walks the scene graph depth first and keeps the state that node handlers share.
// Geo_RenderRootNode appends the default render state and starts the walk; Geo_ProcessNodeChildren
// hands enabled children to GeoWalk::Visit, which runs the callback and then the handler chosen by
// node type. The matrix stack holds each level as floats for further multiplication and as a
// fixed-point block for the display list. GeoRender_InitMatrixStack and
// GeoRender_ResetTransformStack set the bottom levels that later pushes build on.
GeoRenderState gGeoRender;
// The initialiser runs for its side effect. gGeoRender is defined above it in the same file, so it
// is initialised before it is registered.
[[maybe_unused]] const bool kGeoRenderRegistered = Lumo::StateRecords::Register("scene-graph renderer", gGeoRender);
// Game data, not state: the reset leaves it.
Vec3f D_80060464 = {1.0f, 1.0f, 1.0f};

namespace {

using Handler = void (*)(GraphNode*);

// Indexed by node type, so the order must match GeoNodeType: entry 22, Geo_NodeModelPart, serves
// GEO_NODE_DISPLAY_OBJECT. Leaving out an entry would still compile, but would shift those after
// it and end the table with a null pointer.
const Handler kHandlers[GEO_NODE_TYPE_COUNT] = {
    Geo_ProcessNodeChildren, Geo_NodeReference,    Geo_NodeCamera,
    Geo_NodeType3Pass,       Geo_NodeModelRoot,    Geo_NodeOrtho,
    Geo_NodePerspective,     Geo_NodeBackground,   Geo_NodeClearDepth,
    Geo_NodeType9Empty,      GeoRender_SetFog,     Geo_NodeLight,
    Geo_NodeType12Empty,     Geo_NodeAmbientLight, Geo_NodeTextureBank,
    Geo_NodeShadow,          Geo_NodeDepthRange,   Geo_NodeSwitchCase,
    Geo_NodeTranslateRotate, Geo_NodeTranslate,    Geo_NodeAnimatedPart,
    Geo_NodeDisplayListPart, Geo_NodeModelPart,    Geo_NodeDisplayListMatrix,
    Geo_NodeBillboard,       Geo_NodeDisplayList,  Geo_NodeMaterial,
    Geo_NodeAnchor,          Geo_NodeText,
};

// Converts the top level into a fresh fixed-point block of the frame's arena; false when the arena has none.
bool Commit() {
    GeoMatrixStack& s = gGeoRender.D_800AB460;
    s.hasUnscaled[s.top] = 0;
    auto* fixed = static_cast<Mtx*>(Gfx_AllocDisplayList(sizeof(Mtx)));
    // Stored before the null check, so that a failed allocation leaves null here for HasFixed to
    // see, not the block of an earlier use of this level.
    s.fixed[s.top] = fixed;
    if (fixed == nullptr) {
        GeoWalk::ReportArenaShort("a matrix");
        return false;
    }
    MtxF_ToFixed(fixed, &s.mtx[s.top]);
    return true;
}

bool CanPush() {
    if (gGeoRender.D_800AB460.top + 1 < GEO_MATRIX_LEVELS) {
        return true;
    }
    if (!gGeoRender.reports.deepStack) {
        gGeoRender.reports.deepStack = true;
        std::fprintf(stderr,
                     "[geo] scene graph nests transforms deeper than %d levels; the deeper ones are not drawn\n",
                     GEO_MATRIX_LEVELS);
    }
    return false;
}

// Runs a node's callback before those of its children, then moves on round the sibling ring.
// Unlike the render walk it ignores GEO_FLAG_ENABLED. The next link is read after the callback, so
// a callback must leave its node in the ring, and the first node too, or the loop may never meet
// its end.
void ProcessCallbacksRing(GraphNode* first, s32 code) {
    GraphNode* node = first;
    do {
        if (node->callback != nullptr) {
            node->callback(code, node);
        }
        if (GraphNode* children = node->children) {
            switch (node->type) {
            case GEO_NODE_CAMERA:
                // Set only while the children run, so callbacks beneath can find their camera; the
                // camera's own callback has already run by then. The other cases work alike.
                gGeoRender.D_80060488 = reinterpret_cast<CameraNode*>(node);
                ProcessCallbacksRing(children, code);
                gGeoRender.D_80060488 = nullptr;
                break;
            case GEO_NODE_MODEL_ROOT:
                gGeoRender.D_80060490 = reinterpret_cast<GeoModelRootNode*>(node);
                ProcessCallbacksRing(children, code);
                gGeoRender.D_80060490 = nullptr;
                break;
            case GEO_NODE_PERSPECTIVE:
                gGeoRender.D_80060498 = node;
                ProcessCallbacksRing(children, code);
                gGeoRender.D_80060498 = nullptr;
                break;
            case GEO_NODE_DISPLAY_OBJECT:
                gGeoRender.D_8006049C = reinterpret_cast<DisplayObject*>(node);
                ProcessCallbacksRing(children, code);
                gGeoRender.D_8006049C = nullptr;
                break;
            default:
                ProcessCallbacksRing(children, code);
                break;
            }
        }
        node = node->nextSibling;
    } while (node != first);
}

} // namespace

namespace GeoWalk {

void RunHandler(GraphNode* node) {
    Port_InterpNode(node);
    if (node->type < GEO_NODE_TYPE_COUNT) {
        kHandlers[node->type](node);
    }
}

void Visit(GraphNode* node) {
    // The callback comes first, so its changes to the node count in this same render. Callers test
    // the enabled flag beforehand, so a disabled node cannot enable itself from here.
    if (node->callback != nullptr) {
        node->callback(GEO_CALLBACK_RENDER, node);
    }
    GeoWalk::RunHandler(node);
}

bool PushLevel(const MtxF& level) {
    if (!CanPush()) {
        return false;
    }
    gGeoRender.D_800AB460.top++;
    gGeoRender.D_800AB460.mtx[gGeoRender.D_800AB460.top] = level;
    if (!Commit()) {
        // Undoes the push, so false means the stack is as it was and no PopLevel is due.
        gGeoRender.D_800AB460.top--;
        return false;
    }
    return true;
}

void PopLevel() {
    if (gGeoRender.D_800AB460.top > 0) {
        gGeoRender.D_800AB460.top--;
    }
}

MtxF& Current() {
    return gGeoRender.D_800AB460.mtx[gGeoRender.D_800AB460.top];
}

// Gives the same slot as Current(), so it is the parent only until the new level is pushed.
MtxF& Parent() {
    return gGeoRender.D_800AB460.mtx[gGeoRender.D_800AB460.top];
}

bool HasFixed() {
    return gGeoRender.D_800AB460.fixed[gGeoRender.D_800AB460.top] != nullptr;
}

void ReportArenaShort(const char* what) {
    if (!gGeoRender.reports.arenaShort) {
        gGeoRender.reports.arenaShort = true;
        std::fprintf(stderr, "[geo] the frame's display-list arena has no room for %s; the rest is not drawn\n", what);
    }
}

void ReportEntriesShort() {
    if (!gGeoRender.reports.entriesShort) {
        gGeoRender.reports.entriesShort = true;
        std::fprintf(stderr, "[geo] the main pool has no room for more layer entries; the rest is not drawn\n");
    }
}

void ReportBadLayer(s32 layer) {
    if (!gGeoRender.reports.badLayer) {
        gGeoRender.reports.badLayer = true;
        std::fprintf(stderr, "[geo] display list on layer %d dropped (layers are 0-8)\n", layer);
    }
}

// Geo_RenderRootNode calls this for each enabled root, which limits every kind of message to one
// per root rendered, however many nodes fail.
void ResetReports() {
    gGeoRender.reports = {};
}

// Falls back to a shared identity outside a camera, where GeoRender_GetCurrentViewMatrix gives
// null. Callers must not write through the result, or later callers would get a changed identity.
MtxF& CurrentCameraView() {
    static MtxF identity = [] {
        MtxF m;
        MtxF_Identity(&m);
        return m;
    }();
    return gGeoRender.D_80060488 != nullptr ? gGeoRender.D_80060488->view.floatMatrix : identity;
}

} // namespace GeoWalk

extern "C" {

MtxF* GeoRender_GetCurrentViewMatrix(void) {
    return gGeoRender.D_80060488 != nullptr ? &gGeoRender.D_80060488->view.floatMatrix : nullptr;
}

void Geo_RenderRootNode(GraphNode* root) {
    if (root != nullptr && (root->flags & GEO_FLAG_ENABLED) != 0) {
        GeoWalk::ResetReports();
        GeoWalk::Append(GeoWords::kPipeSync, 0);
        GeoWalk::Append(GeoWords::kTextureLodTile, 0);
        GeoWalk::Append(GeoWords::kTextureLut, 0); // no texture look-up table
        GeoWalk::Append(GeoWords::kTextureDetailClamp, 0);
        GeoWalk::Append(GeoWords::kTexturePersp, 0x00080000); // perspective on
        GeoWalk::Append(GeoWords::kTextFilter, GeoWords::kFilterBilinear);
        GeoWalk::Append(GeoWords::kTextureConvert, 0x00000C00); // filter
        GeoWalk::Append(GeoWords::kCombineKeyOff, 0);
        GeoWalk::Append(GeoWords::kAlphaCompare, 0); // none
        GeoWalk::Append(GeoWords::kColorDitherMagicSquare, 0);
        GeoWalk::Append(GeoWords::kAlphaDitherPattern, 0);
        gGeoRender.D_8006048C = reinterpret_cast<GeoType3Node*>(root);
        // Goes straight to the children, so the root's own callback and handler do not run.
        Geo_ProcessNodeChildren(root);
        gGeoRender.D_8006048C = nullptr;
    }
    // Cleared even for a null or disabled root, so a mode from GeoRender_SetMode lasts for one
    // call at most.
    gGeoRender.D_80060480 = 0;
}

void Geo_ProcessNodeChildren(GraphNode* node) {
    GraphNode* first = node->children;
    if (first == nullptr) {
        return;
    }
    GraphNode* child = first;
    do {
        if ((child->flags & GEO_FLAG_ENABLED) != 0) {
            GeoWalk::Visit(child);
        }
        child = child->nextSibling;
    } while (child != first);
}

void Geo_ProcessCallbacks(GraphNode* node, s32 code) {
    if (node != nullptr) {
        ProcessCallbacksRing(node, code);
    }
}

void GeoRender_SetMode(u32 mode) {
    gGeoRender.D_80060480 = mode;
}

void GeoRender_AdvanceFrameCounter(void) {
    gGeoRender.D_80060484++;
}

s32 GeoRender_IsModelFrameCurrent(void) {
    return gGeoRender.D_80060490 == nullptr || gGeoRender.D_80060490->lastRenderFrame == gGeoRender.D_80060484 ? 1 : 0;
}

// Counts down from the top: with top at 3, 0 gives level 3, -2 gives level 1, and -4 or any
// positive n gives null.
MtxF* GeoRender_GetRelativeMatrix(s32 n) {
    const s32 level = gGeoRender.D_800AB460.top + n;
    if (n > 0 || level < 0) {
        return nullptr;
    }
    return &gGeoRender.D_800AB460.mtx[level];
}

// Appends row 3 of the current matrix, its translation, to the current display object. Anchors
// past the twelfth are dropped, and a repeated id gets a second entry, of which
// GeoRender_FindAnchorPosition returns the first.
void GeoRender_RecordAnchorPosition(s32 id) {
    DisplayObject* object = gGeoRender.D_8006049C;
    if (object == nullptr || object->anchorCount >= MODEL_ANCHOR_MAX) {
        return;
    }
    const MtxF& m = GeoWalk::Current();
    object->anchors[object->anchorCount++] = {static_cast<u16>(id), {m.mf[3][0], m.mf[3][1], m.mf[3][2]}};
}

// The id is cut to 16 bits as it was when recorded, so -1 matches a stored 65535. The result
// points into the object, and dest is left untouched when nothing matches.
Vec3f* GeoRender_FindAnchorPosition(DisplayObject* object, s32 id, Vec3f* dest) {
    const s32 count = object->anchorCount < MODEL_ANCHOR_MAX ? object->anchorCount : MODEL_ANCHOR_MAX;
    for (s32 i = 0; i < count; i++) {
        if (object->anchors[i].id == static_cast<u16>(id)) {
            if (dest != nullptr) {
                *dest = object->anchors[i].position;
            }
            return &object->anchors[i].position;
        }
    }
    return nullptr;
}

void GeoRender_InitMatrixStack(void) {
    gGeoRender.D_800AB460.top = 0;
    MtxF_Identity(&gGeoRender.D_800AB460.mtx[0]);
    Commit();
}

void GeoRender_CommitMatrix(void) {
    Commit();
}

void GeoRender_SetMatrix(MtxF* m) {
    gGeoRender.D_800AB460.mtx[gGeoRender.D_800AB460.top] = *m;
    Commit();
}

// At the depth limit nothing is pushed. When only the arena is short, the new level stays, unlike
// in PushLevel, with usable floats and a null fixed pointer.
void GeoRender_PushMultipliedMatrix(MtxF* m) {
    if (!CanPush()) {
        return;
    }
    GeoMatrixStack& s = gGeoRender.D_800AB460;
    s.top++;
    MtxF_Multiply(&s.mtx[s.top], m, &s.mtx[s.top - 1]);
    Commit();
}

void GeoRender_PushScaledMatrix(Vec3f* v) {
    if (!CanPush()) {
        return;
    }
    GeoMatrixStack& s = gGeoRender.D_800AB460;
    s.top++;
    MtxF_ScaleRows(&s.mtx[s.top], &s.mtx[s.top - 1], v);
    Commit();
}

// Affects only the scale stack; the matrix stack has its own reset in GeoRender_InitMatrixStack.
void GeoRender_ResetTransformStack(void) {
    gGeoRender.D_800AC508.top = 0;
    gGeoRender.D_800AC508.scale[0] = D_80060464;
}

// Each level holds the product of all scales below it: (2, 2, 2) followed by (0.5, 1, 3) stores
// (1, 2, 6). A push onto a full stack is ignored without a report.
void GeoRender_PushScale(Vec3f* v) {
    GeoScaleStack& s = gGeoRender.D_800AC508;
    if (s.top + 1 >= GEO_MATRIX_LEVELS) {
        return;
    }
    const Vec3f& below = s.scale[s.top];
    s.scale[s.top + 1] = {below.x * v->x, below.y * v->y, below.z * v->z};
    s.top++;
}

} // extern "C"

namespace {

// Kept outside gGeoRender, so GeoRender::Reset does not clear it. Only the pointer is stored, so
// the table must outlive its use here.
const GeoModelNodeKinds* sModelNodeKinds = nullptr;

} // namespace

void GeoRender_SetModelNodeKinds(const GeoModelNodeKinds* kinds) {
    sModelNodeKinds = kinds;
}

const GeoModelNodeKinds* GeoRender_GetModelNodeKinds(void) {
    return sModelNodeKinds;
}

namespace GeoRender {

void Reset() {
    Lumo::StateRecords::Reset(gGeoRender);
}

} // namespace GeoRender
