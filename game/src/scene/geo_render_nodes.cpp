// The render handler of each node kind but the material (geo_render_layers.cpp).

#include "game/gfx/gfx_rect.h"
#include "game/math/math_helpers.h"
#include "game/scene/geo_render.h"
#include "game/scene/geo_render_internal.h"
#include "game/text/font.h"
#include "port/gfx/gfx_translate.h"

#include <algorithm>
#include <cstring>

namespace {

// The model node kinds are optional: with none registered this does nothing. Geo_NodeModelRoot
// calls it before resetting the stacks, and Geo_NodeModelPart calls it after each object that
// passed the root id test.
void CloseModelContexts() {
    if (const GeoModelNodeKinds* kinds = GeoRender_GetModelNodeKinds()) {
        kinds->closeContexts();
    }
}

// Anchor id under which Geo_NodeShadow records where an object's shadow node sits.
constexpr s32 kShadowAnchor = 100;
// A prepared display list address below 4 GiB is not taken for a host pointer; Geo_NodeShadow then
// ends its list instead of branching there.
constexpr uintptr_t kShadowHostFloor = uintptr_t{1} << 32;

// Takes room for one T from the display list arena and runs no constructor, so the caller must
// fill every field it relies on. Null means the arena is short, and callers have to check for it.
template <typename T> T* Carve() {
    return static_cast<T*>(Gfx_AllocDisplayList(static_cast<s32>(sizeof(T))));
}

// Pushes `level`, draws the children and pops; a level the stack cannot take leaves the subtree undrawn.
void ChildrenAt(GraphNode* node, const MtxF& level) {
    if (GeoWalk::PushLevel(level)) {
        Geo_ProcessNodeChildren(node);
        GeoWalk::PopLevel();
    }
}

// The local matrix is the left operand, so a point goes through the local transform first and the
// parent's second. `local` is taken by value, which lets callers pass temporaries.
MtxF Times(MtxF local, MtxF& parent) {
    MtxF out;
    MtxF_Multiply(&out, &local, &parent);
    return out;
}

MtxF RowsScaled(MtxF m, Vec3f scale) {
    MtxF out;
    MtxF_ScaleRows(&out, &m, &scale);
    return out;
}

// Address of the fixed-point matrix of the current level. Take it after PushLevel and before
// PopLevel, or the list is drawn with another level's matrix.
uintptr_t FixedTop() {
    return reinterpret_cast<uintptr_t>(gGeoRender.D_800AB460.fixed[gGeoRender.D_800AB460.top]);
}

// A null display list is allowed and submits nothing, so carrier nodes can exist just for their
// children.
void Submit(GraphNode* node, const void* dl, uintptr_t mtx) {
    if (dl != nullptr) {
        GeoRender_SubmitLayerDisplayList(node->renderLayer, reinterpret_cast<uintptr_t>(dl), mtx,
                                         node->renderFlags & GEO_CARRIER_RESTORE);
    }
}

// Fills the five blocks and stores their addresses in the camera node. Only the viewport and
// scissor are written to the display list here; the matrices wait in the node until Geo_NodeOrtho
// or Geo_NodePerspective loads them.
void BuildCamera(CameraNode* camera, Vp* vp, Mtx* ortho, Mtx* persp, Mtx* view, LookAt* lookAt) {
    const CameraViewport& v = camera->viewport;
    // Viewport values are in quarter pixels: the scale is half the size and the translation is the
    // centre. With x = 10 and width = 300 the scale is 600 and the translation 40 + 600 = 640,
    // which is pixel 160.
    vp->vp.vscale[0] = static_cast<s16>(2 * v.width);
    vp->vp.vscale[1] = static_cast<s16>(2 * v.height);
    vp->vp.vscale[2] = 511;
    vp->vp.vscale[3] = 0;
    vp->vp.vtrans[0] = static_cast<s16>(4 * v.x + 2 * v.width);
    vp->vp.vtrans[1] = static_cast<s16>(4 * v.y + 2 * v.height);
    vp->vp.vtrans[2] = 511;
    vp->vp.vtrans[3] = 0;
    camera->viewport.zspViewport = vp;
    GeoWalk::Append(GeoWords::kViewport, vp);
    // Scissor edges are also in quarter pixels, so x is shifted by 12 for its field plus 2 for the
    // fraction: x = 10 gives 40 << 12 = 0x28000. The right edge of a 300-wide viewport there is
    // 310 * 4 = 1240.
    const uintptr_t w0 =
        GeoWords::kScissor | ((static_cast<u32>(v.x) << 14) & 0xFFC000) | ((static_cast<u32>(v.y) & 0x3FF) << 2);
    const auto right = static_cast<s32>((v.x + v.width) * 4.0);
    const auto bottom = static_cast<s32>((v.y + v.height) * 4.0);
    GeoWalk::Append(w0, ((static_cast<u32>(right) << 12) & 0xFFF000) | (static_cast<u32>(bottom) & 0xFFF));

    const CameraOrthographic& o = camera->orthographic;
    guOrtho(ortho, o.left, o.right, o.bottom, o.top, o.near, o.far, o.scale);
    camera->orthographic.projectionMatrix = ortho;
    CameraPerspective& p = camera->perspective;
    // Also writes perspNorm into the node; Geo_NodePerspective has to send that value together
    // with this matrix.
    guPerspective(persp, &p.perspNorm, p.verticalFieldOfView, p.aspect, p.nearPlane, p.farPlane, p.scale);
    p.projectionMatrix = persp;
    CameraView& cv = camera->view;
    guLookAtReflectF(cv.floatMatrix.mf, lookAt, cv.eyePosition.x, cv.eyePosition.y, cv.eyePosition.z,
                     cv.targetPosition.x, cv.targetPosition.y, cv.targetPosition.z, cv.upDirection.x, cv.upDirection.y,
                     cv.upDirection.z);
    cv.lookAt = lookAt;
    // The float view must be built first, as the fixed one is converted from it. Display lists use
    // the fixed copy, while the float one stays in the node.
    MtxF_ToFixed(view, &cv.floatMatrix);
    cv.fixedMatrix = view;
}

// The light format holds its colour twice, and both copies have to agree.
void SetLightColor(Light& light, u8 r, u8 g, u8 b) {
    light.l.col[0] = light.l.colc[0] = r;
    light.l.col[1] = light.l.colc[1] = g;
    light.l.col[2] = light.l.colc[2] = b;
}

// Whatever the far plane, the fog ramp stays finite: a far plane on the near one divides by one unit.
uintptr_t FogWord(s16 near, s16 far) {
    s32 span = static_cast<s32>(far) - near;
    if (span == 0) {
        span = 1;
    }
    // Near 900 and far 1000 give a span of 100, a multiplier of 1280 and an offset of -400 * 256 /
    // 100 = -1024, packed as 0x0500FC00. The offset is masked so that its sign bits do not spill
    // into the multiplier.
    const s32 multiplier = 128000 / span;
    const s32 offset = (500 - near) * 256 / span;
    return (static_cast<u32>(multiplier) << 16) | (static_cast<u32>(offset) & 0xFFFF);
}

} // namespace

extern "C" {

// The target is drawn in place, before the node's own children. A null or disabled target is
// passed over, but the children are still processed.
void Geo_NodeReference(GraphNode* node) {
    auto* ref = reinterpret_cast<GeoReferenceNode*>(node);
    if (ref->target != nullptr && (ref->target->flags & GEO_FLAG_ENABLED) != 0) {
        GeoWalk::Visit(ref->target);
    }
    Geo_ProcessNodeChildren(node);
}

void Geo_NodeCamera(GraphNode* node) {
    auto* camera = reinterpret_cast<CameraNode*>(node);
    auto* vp = Carve<Vp>();
    auto* ortho = Carve<Mtx>();
    auto* persp = Carve<Mtx>();
    auto* view = Carve<Mtx>();
    auto* lookAt = Carve<LookAt>();
    // The camera needs all five blocks. If one is missing the whole subtree is dropped, before the
    // node or the current camera pointer has been touched.
    if (vp == nullptr || ortho == nullptr || persp == nullptr || view == nullptr || lookAt == nullptr) {
        GeoWalk::ReportArenaShort("a camera");
        return;
    }
    BuildCamera(camera, vp, ortho, persp, view, lookAt);
    // Nodes below find their camera through this pointer, so it must be set before the children
    // run and is cleared once the overlay is done.
    gGeoRender.D_80060488 = camera;
    // Mode 1 suppresses the children only; the overlay is drawn either way.
    if (camera->overlay.mode != 1) {
        Geo_ProcessNodeChildren(node);
    }
    GeoOverlay_Draw(&camera->overlay, &camera->orthographic);
    // Comes last, once nothing more under this camera relies on the scissor rectangle that
    // BuildCamera wrote.
    Gfx_ApplyScissorRect(&gGfxBuffer.displayListHead);
    gGeoRender.D_80060488 = nullptr;
}

// Makes the node visible to Geo_NodeModelPart, which reads its type and perObjectHooks to decide
// whether an object gets its hooks. The pointer holds for this subtree only.
void Geo_NodeType3Pass(GraphNode* node) {
    gGeoRender.D_8006048C = reinterpret_cast<GeoType3Node*>(node);
    Geo_ProcessNodeChildren(node);
    gGeoRender.D_8006048C = nullptr;
}

// Prepares lighting, drawing state and the matrix stacks, then draws the children with itself as
// the current root. Fog, light and ambient nodes below write into it through D_80060490.
void Geo_NodeModelRoot(GraphNode* node) {
    auto* root = reinterpret_cast<GeoModelRootNode*>(node);
    if (node->children != nullptr) {
        // Fog and lights are gathered afresh on every draw by the nodes below, so last frame's
        // values must go first.
        root->fogEnabled = 0;
        root->lightCount = 0;
        root->lights = Carve<GeoLightBlock>();
        if (root->lights == nullptr) {
            GeoWalk::ReportArenaShort("a light block");
        } else {
            // Ambient starts black because each light node adds its share to it.
            SetLightColor(root->lights->ambient, 0, 0, 0);
            GeoWalk::Append(GeoWords::kGeometryMode | 0x00C0F9FA, 0);
            GeoWalk::Append(GeoWords::kGeometrySet, 0x00200404);
            GeoWalk::Append(GeoWords::kTexture, 0);
            GeoWalk::Append(GeoWords::kCycleType, GeoWords::kCycleTwo);
            // Contexts are closed before the stacks are reset, so none stays open across the
            // reset.
            CloseModelContexts();
            GeoRender_InitMatrixStack();
            GeoRender_ResetTransformStack();
            // Without a fixed-point matrix at the base there is nothing to load as model view, and
            // the children are skipped.
            if (GeoWalk::HasFixed()) {
                GeoWalk::Append(GeoWords::kLoadModelView, gGeoRender.D_800AB460.fixed[0]);
                gGeoRender.D_80060490 = root;
                Geo_ProcessNodeChildren(node);
                gGeoRender.D_80060490 = nullptr;
            }
        }
    }
    // The frame is stamped on every path, even for a root that has no children or ran out of
    // arena.
    root->lastRenderFrame = gGeoRender.D_80060484;
}

// Does nothing while D_80060494 is set or when there are no children. Without a camera the
// projection load is left out, but the children still go through Geo_NodeModelPartRoot.
void Geo_NodeOrtho(GraphNode* node) {
    if (gGeoRender.D_80060494 != nullptr || node->children == nullptr) {
        return;
    }
    // Replaces the normalisation value that an earlier perspective node may have left behind.
    GeoWalk::Append(GeoWords::kPerspNorm, 0x0000FFFF);
    if (gGeoRender.D_80060488 != nullptr) {
        GeoWalk::Append(GeoWords::kLoadProjection, gGeoRender.D_80060488->orthographic.projectionMatrix);
    }
    Geo_NodeModelPartRoot(reinterpret_cast<GeoLayerListNode*>(node));
}

void Geo_NodePerspective(GraphNode* node) {
    if (gGeoRender.D_80060494 != nullptr || node->children == nullptr) {
        return;
    }
    if (CameraNode* camera = gGeoRender.D_80060488) {
        GeoWalk::Append(GeoWords::kLookAtX, camera->view.lookAt);
        // A LookAt is two 16-byte lights, so the Y direction starts 16 bytes in.
        GeoWalk::Append(GeoWords::kLookAtY, reinterpret_cast<u8*>(camera->view.lookAt) + 16);
        GeoWalk::Append(GeoWords::kPerspNorm, camera->perspective.perspNorm);
        // The load has to come before the multiply: the view is multiplied onto the projection
        // just loaded, and in the other order the load would wipe it out. The view thus lives in
        // the projection matrix, not in the model view stack.
        GeoWalk::Append(GeoWords::kLoadProjection, camera->perspective.projectionMatrix);
        GeoWalk::Append(GeoWords::kMultiplyProjection, camera->view.fixedMatrix);
    }
    // Raised just while the subtree is processed, so other code can tell perspective drawing from
    // orthographic.
    gGeoRender.portInPerspective = 1;
    Geo_NodeModelPartRoot(reinterpret_cast<GeoLayerListNode*>(node));
    gGeoRender.portInPerspective = 0;
}

void Geo_NodeBackground(GraphNode* node) {
    if (CameraNode* camera = gGeoRender.D_80060488) {
        const CameraViewport& v = camera->viewport;
        GfxImage_FillRectangle(&gGfxBuffer.displayListHead, v.x, v.y, v.width, v.height,
                               static_cast<u16>(reinterpret_cast<GeoBackgroundNode*>(node)->fillColor));
    }
    // The sync lets primitives under way finish before the cycle type changes. Both words are
    // written with or without a camera, so later nodes can count on two-cycle mode.
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kCycleType, GeoWords::kCycleTwo);
}

// Clears depth over the camera's viewport only, then returns to two-cycle mode in the same way as
// Geo_NodeBackground.
void Geo_NodeClearDepth(GraphNode* /*node*/) {
    if (CameraNode* camera = gGeoRender.D_80060488) {
        const CameraViewport& v = camera->viewport;
        GfxImage_ClearDepthRectangle(&gGfxBuffer.displayListHead, v.x, v.y, v.width, v.height);
    }
    GeoWalk::Append(GeoWords::kPipeSync, 0);
    GeoWalk::Append(GeoWords::kCycleType, GeoWords::kCycleTwo);
}

// Draws nothing and does not visit its children.
void Geo_NodeType9Empty(GraphNode* /*node*/) {}

// The fog commands are written even outside a model root; only the fogEnabled mark needs one.
// Children are not visited.
void GeoRender_SetFog(GraphNode* node) {
    const GeoFogParams& fog = reinterpret_cast<GeoFogNode*>(node)->fog;
    if (gGeoRender.D_80060490 != nullptr) {
        gGeoRender.D_80060490->fogEnabled = 1;
    }
    GeoWalk::Append(GeoWords::kFog, FogWord(fog.near, fog.far));
    GeoWalk::Append(GeoWords::kGeometrySet, 0x00010000);
    GeoWalk::Append(GeoWords::kFogColor, fog.color);
}

void Geo_NodeLight(GraphNode* node) {
    GeoModelRootNode* root = gGeoRender.D_80060490;
    // A light needs a root with a light block, and at most seven are taken (indices 0 to 6);
    // further ones are ignored.
    if (root == nullptr || root->lights == nullptr || root->lightCount > 6) {
        return;
    }
    auto* light = reinterpret_cast<GeoLightNode*>(node);
    const u32 c = light->color;
    // The colour word holds red, green and blue from the top byte down. The lowest byte is the
    // percentage of that colour to add to the ambient light.
    const u8 rgb[3] = {static_cast<u8>(c >> 24), static_cast<u8>(c >> 16), static_cast<u8>(c >> 8)};
    const u32 a = c & 0xFF;
    Light& l = root->lights->lights[root->lightCount];
    SetLightColor(l, rgb[0], rgb[1], rgb[2]);
    const f32 cx = GameMath::Cos(static_cast<u16>(light->rotationX));
    const f32 sx = GameMath::Sin(static_cast<u16>(light->rotationX));
    const f32 cy = GameMath::Cos(static_cast<u16>(light->rotationY));
    const f32 sy = GameMath::Sin(static_cast<u16>(light->rotationY));
    // The direction is a unit vector scaled to 120 so that it fits in signed bytes. Both angles at
    // zero give (0, 0, 120).
    l.l.dir[0] = static_cast<s8>(static_cast<s32>(cx * 120.0f * sy));
    l.l.dir[1] = static_cast<s8>(static_cast<s32>(sx * 120.0f));
    l.l.dir[2] = static_cast<s8>(static_cast<s32>(cx * cy * 120.0f));
    // Adds only to `col`; Geo_NodeAmbientLight brings `colc` into line. A red of 200 with a
    // percentage of 20 adds 40.
    u8* ambient = root->lights->ambient.l.col;
    for (int i = 0; i < 3; i++) {
        ambient[i] = static_cast<u8>(ambient[i] + a * rgb[i] / 100);
    }
    root->lightCount++;
}

void Geo_NodeType12Empty(GraphNode* /*node*/) {}

// Sends the gathered lights to the display list, so it has to run after the light nodes of the
// same root: lights added later are not loaded.
void Geo_NodeAmbientLight(GraphNode* node) {
    GeoModelRootNode* root = gGeoRender.D_80060490;
    if (root == nullptr || root->lights == nullptr) {
        return;
    }
    auto* ambientNode = reinterpret_cast<GeoAmbientLightNode*>(node);
    Light& ambient = root->lights->ambient;
    // Pure white is a marker meaning "use the sum gathered from the lights". Any other colour
    // replaces that sum.
    if (ambientNode->r == 255 && ambientNode->g == 255 && ambientNode->b == 255) {
        std::memcpy(ambient.l.colc, ambient.l.col, sizeof ambient.l.col);
    } else {
        SetLightColor(ambient, ambientNode->r, ambientNode->g, ambientNode->b);
    }
    GeoWalk::Append(GeoWords::kGeometrySet, 0x00020000);
    // The count is sent as 24 bytes per directional light, so two lights give 48.
    GeoWalk::Append(GeoWords::kLightCount, static_cast<uintptr_t>(root->lightCount * 24));
    for (s32 i = 0; i < root->lightCount; i++) {
        GeoWalk::Append(GeoWords::kLoadLight0 + 0x300 * static_cast<uintptr_t>(i), &root->lights->lights[i]);
    }
    // Ambient takes the slot after the last directional light: with two lights they use slots 0
    // and 1 and ambient slot 2. The block's own address is passed, which relies on `ambient` being
    // its first member.
    GeoWalk::Append(GeoWords::kLoadLight0 + 0x300 * static_cast<uintptr_t>(root->lightCount), root->lights);
}

void Geo_NodeTextureBank(GraphNode* node) {
    DisplayObject* object = gGeoRender.D_8006049C;
    if (object != nullptr && (object->node.renderFlags & GEO_OBJECT_SHADOW_LAYER_6) != 0) {
        const MtxF& current = GeoWalk::Current();
        // The marker lies at height zero under the object and follows its turn about the vertical
        // axis only. Its matrix is pushed as it is, not multiplied by the parent.
        Vec3f at = {current.mf[3][0], 0.0f, current.mf[3][2]};
        Vec3s turn = {0, object->rotation.y, 0};
        MtxF marker;
        MtxF_SetRotationTranslationF(&marker, &at, &turn);
        if (GeoWalk::PushLevel(marker)) {
            GeoRender_SubmitLayerDisplayList(0, GEO_BANK_MARKER_DL_ADDR, FixedTop(), 1);
            GeoWalk::PopLevel();
        }
    }
    // The bank is current for this subtree only.
    gGeoRender.D_800604A0 = reinterpret_cast<GeoTextureBankNode*>(node);
    Geo_ProcessNodeChildren(node);
    gGeoRender.D_800604A0 = nullptr;
}

void Geo_NodeShadow(GraphNode* node) {
    DisplayObject* object = gGeoRender.D_8006049C;
    if (object == nullptr) {
        return;
    }
    auto* shadow = reinterpret_cast<GeoShadowNode*>(node);
    // Recorded at most once per object and draw, since Geo_NodeModelPart empties the anchor list
    // each time. It comes before the shadow flag test, so objects that cast no shadow have the
    // anchor too.
    if (GeoRender_FindAnchorPosition(object, kShadowAnchor, nullptr) == nullptr) {
        GeoRender_RecordAnchorPosition(kShadowAnchor);
    }
    if ((object->node.renderFlags & GEO_OBJECT_SHADOW) == 0) {
        return;
    }
    MtxF& current = GeoWalk::Current();
    Vec3f position = {current.mf[3][0], 0.0f, current.mf[3][2]};
    Vec3f scale;
    MtxF_GetScale(&current, &scale);
    // The shadow shrinks and fades with height: k is 1 at height 0 or below, 0.75 at 250 and 0.5
    // from 500 up. The alpha below is then 150, 112 and 75.
    const f32 k = std::clamp(1.0f + current.mf[3][1] / -1000.0f, 0.5f, 1.0f);
    scale.x *= shadow->scaleXPercent / 100.0f * k;
    scale.z *= shadow->scaleZPercent / 100.0f * k;
    Vec3f up = {0.0f, 1.0f, 0.0f};
    MtxF basis;
    // Builds the matrix from a straight up vector, so the shadow lies flat whatever the object's
    // tilt.
    MtxF_SetOrthonormalBasis(&basis, &up, &position, object->rotation.y);
    if (!GeoWalk::PushLevel(RowsScaled(basis, scale))) {
        return;
    }
    if (auto* list = static_cast<Gfx*>(Gfx_AllocDisplayList(2 * sizeof(Gfx)))) {
        list[0] = {GeoWords::kEnvColor, static_cast<uintptr_t>(static_cast<s32>(k * 150.0f) & 0xFF)};
        const uintptr_t shape = shadow->shape == 0 ? GEO_SHADOW_ROUND_DL_ADDR : GEO_SHADOW_SQUARE_DL_ADDR;
        const auto callee = reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(shape));
        // A branch does not return, so the shape's own end command finishes this list as well.
        // When there is no usable callee the list needs an end command of its own.
        list[1] = callee >= kShadowHostFloor ? Gfx{GeoWords::kBranchList, callee} : Gfx{GeoWords::kEndList, 0};
        const s16 layer = (object->node.renderFlags & GEO_OBJECT_SHADOW_LAYER_6) != 0 ? 6 : 5;
        GeoRender_SubmitLayerDisplayList(layer, reinterpret_cast<uintptr_t>(list), FixedTop(), 1);
    } else {
        // Running out of arena costs only the shadow; the children are still drawn and the level
        // is still popped.
        GeoWalk::ReportArenaShort("a shadow");
    }
    Geo_ProcessNodeChildren(node);
    GeoWalk::PopLevel();
}

// The range includes nearZ and excludes farZ. The depth is cut toward zero first: with a range of
// -1000 to 0, a depth of -1000.7 becomes -1000 and is drawn, while -0.5 becomes 0 and is not.
void Geo_NodeDepthRange(GraphNode* node) {
    auto* range = reinterpret_cast<GeoCullDistanceNode*>(node);
    const auto z = static_cast<s16>(static_cast<s32>(GeoWalk::Current().mf[3][2]));
    if (range->nearZ <= z && z < range->farZ) {
        Geo_ProcessNodeChildren(node);
    }
}

void Geo_NodeSwitchCase(GraphNode* node) {
    // Runs the chosen child's handler alone, so its siblings stay undrawn, and the enabled flag
    // has to be tested here. An index without a child draws nothing.
    GraphNode* chosen = GraphNode_GetChildAtIndex(node, reinterpret_cast<GeoSwitchCaseNode*>(node)->selectedChild);
    if (chosen != nullptr && (chosen->flags & GEO_FLAG_ENABLED) != 0) {
        GeoWalk::RunHandler(chosen);
    }
}

void Geo_NodeTranslateRotate(GraphNode* node) {
    auto* tr = reinterpret_cast<GeoTranslateRotateNode*>(node);
    MtxF local;
    MtxF_SetRotationTranslationF(&local, &tr->translation, &tr->rotation);
    ChildrenAt(node, Times(local, GeoWalk::Parent()));
}

void Geo_NodeTranslate(GraphNode* node) {
    // The node's vector is used as a scale on the rows of the parent matrix.
    ChildrenAt(node, RowsScaled(GeoWalk::Parent(), reinterpret_cast<GeoTranslateNode*>(node)->translation));
}

void Geo_NodeAnimatedPart(GraphNode* node) {
    auto* part = reinterpret_cast<GeoAnimatedPartNode*>(node);
    // Works on copies, so partPose can replace the pose without changing the node's stored values.
    // Without registered kinds the stored pose is used.
    Vec3f t = {static_cast<f32>(part->translation.x), static_cast<f32>(part->translation.y),
               static_cast<f32>(part->translation.z)};
    Vec3s r = part->rotation;
    Vec3f s = part->scale;
    const s32 g = part->channelGroup;
    if (const GeoModelNodeKinds* kinds = GeoRender_GetModelNodeKinds()) {
        kinds->partPose(g, &t, &r, &s);
    }
    GeoMatrixStack& stack = gGeoRender.D_800AB460;
    bool scalePushed = false;
    bool pushed = false;
    if ((part->transformMode & GEO_PART_BILLBOARD) != 0) {
        MtxF level;
        MtxF_ComposeBillboardTransform(&level, &t, &r, &s, &GeoWalk::CurrentCameraView(), &GeoWalk::Parent());
        pushed = GeoWalk::PushLevel(level);
    } else if ((part->transformMode & GEO_PART_SCALE_INSIDE) == 0) {
        // In this mode scale is kept out of the matrix that child parts build on; it travels on
        // its own stack and is applied only to the level used for drawing. The translation uses
        // the scale on top now, so this must come before PushScale.
        MtxF local;
        MtxF_SetRotationAndScaledTranslation(&local, &t, &r, &gGeoRender.D_800AC508.scale[gGeoRender.D_800AC508.top]);
        const s32 parent = stack.top;
        // A parent pushed without an unscaled copy, such as an object's level, is used as it is.
        MtxF& parentUnscaled =
            stack.hasUnscaled[parent] != 0 ? stack.mtx[GEO_MATRIX_LEVELS + parent] : stack.mtx[parent];
        const MtxF unscaled = Times(local, parentUnscaled);
        GeoRender_PushScale(&s);
        scalePushed = true;
        pushed = GeoWalk::PushLevel(RowsScaled(unscaled, gGeoRender.D_800AC508.scale[gGeoRender.D_800AC508.top]));
        if (pushed) {
            // The unscaled copy sits in the upper half of the array at the same level index, so it
            // can be stored only after PushLevel has moved `top`.
            stack.mtx[GEO_MATRIX_LEVELS + stack.top] = unscaled;
            stack.hasUnscaled[stack.top] = 1;
        }
    } else {
        MtxF local;
        MtxF_SetRotationScaleTranslation(&local, &t, &r, &s);
        pushed = GeoWalk::PushLevel(Times(local, GeoWalk::Parent()));
    }
    if (pushed) {
        const bool slotted = part->matrixSlot < GEO_PART_MATRIX_SLOTS;
        if (slotted) {
            // Lets display list parts further down draw with this part's matrix instead of their
            // own level's. The slot is emptied after the children, because the matrix belongs to a
            // level about to be popped.
            gGeoRender.D_800AB248[part->matrixSlot] = stack.fixed[stack.top];
        }
        gGeoRender.portPartDepth++;
        Geo_ProcessNodeChildren(node);
        gGeoRender.portPartDepth--;
        // Depth is back at 1 when a part directly inside the outermost part has finished, so each
        // such part with its whole subtree counts as one piece for culling.
        if (gGeoRender.portPartDepth == 1) {
            GeoWalk::CullEndPiece();
        }
        if (slotted) {
            gGeoRender.D_800AB248[part->matrixSlot] = nullptr;
        }
        GeoWalk::PopLevel();
    }
    // The scale was pushed before the matrix level was tried, so it has to come off even when
    // PushLevel refused.
    if (scalePushed && gGeoRender.D_800AC508.top > 0) {
        gGeoRender.D_800AC508.top--;
    }
}

void Geo_NodeDisplayListPart(GraphNode* node) {
    auto* part = reinterpret_cast<GeoDisplayListPartNode*>(node);
    uintptr_t mtx = FixedTop();
    // A slot that is out of range or empty falls back to the matrix of the current level.
    if (part->matrixSlot >= 0 && part->matrixSlot < GEO_PART_MATRIX_SLOTS &&
        gGeoRender.D_800AB248[part->matrixSlot] != nullptr) {
        mtx = reinterpret_cast<uintptr_t>(gGeoRender.D_800AB248[part->matrixSlot]);
    }
    Submit(node, part->displayList, mtx);
    Geo_ProcessNodeChildren(node);
}

void Geo_NodeModelPart(GraphNode* node) {
    auto* object = reinterpret_cast<DisplayObject*>(node);
    // Under a model root only objects with the same root id are drawn. The others leave before
    // beginObject, so their anchors and animation are left alone.
    if (gGeoRender.D_80060490 != nullptr && gGeoRender.D_80060490->rootId != object->rootId) {
        return;
    }
    const u8 flags = object->node.renderFlags;
    const s32 advance = (flags & GEO_OBJECT_ANIMATE) != 0 ? 1 : 0;
    // Anchors are recorded anew by the nodes below on each draw.
    object->anchorCount = 0;
    const GeoModelNodeKinds* kinds = GeoRender_GetModelNodeKinds();
    if (kinds != nullptr) {
        // Called even for objects flagged to be skipped, so beginObject still receives their
        // `advance` value.
        kinds->beginObject(object, advance);
    }
    if ((flags & GEO_OBJECT_SKIP) == 0) {
        MtxF level;
        // The flags have an order: an own matrix wins over billboard, and billboard over position
        // and rotation. The object's scale is applied afterwards in every case.
        if ((flags & GEO_OBJECT_OWN_MATRIX) != 0) {
            level = Times(object->matrix, GeoWalk::Parent());
        } else if ((flags & GEO_OBJECT_BILLBOARD) != 0) {
            MtxF_SetBillboard(&level, &GeoWalk::CurrentCameraView(), &GeoWalk::Parent(), &object->position);
        } else {
            MtxF local;
            if ((flags & GEO_OBJECT_TRANSFORMED_TRANSLATION) != 0) {
                MtxF_SetRotationAndTransformTranslation(&local, &object->position, &object->rotation);
            } else {
                MtxF_SetRotationTranslationF(&local, &object->position, &object->rotation);
            }
            level = Times(local, GeoWalk::Parent());
        }
        if (GeoWalk::PushLevel(RowsScaled(level, object->scale))) {
            // Shadow and texture bank nodes below read the object from here; it is cleared again
            // before the level is popped.
            gGeoRender.D_8006049C = object;
            gGeoRender.D_800AB44C = object->fogColor;
            GeoType3Node* scene = gGeoRender.D_8006048C;
            // Hooks need registered kinds, a scene root as the current pass node, a negative
            // perObjectHooks and a positive object type. The result is kept so that updateObject
            // and finalizeObject are called as a pair around the children.
            const bool hooks = kinds != nullptr && scene != nullptr && scene->node.type == GEO_NODE_SCENE_ROOT &&
                               scene->perObjectHooks < 0 && object->objectType > 0;
            if (hooks) {
                kinds->updateObject(object->effectSlot);
            }
            Geo_ProcessNodeChildren(node);
            if (hooks) {
                kinds->finalizeObject(object->effectSlot, object->objectType);
            }
            gGeoRender.D_800AB44C = 0xFFFFFF00;
            gGeoRender.D_8006049C = nullptr;
            GeoWalk::PopLevel();
        }
    }
    // Also reached when the object was skipped or its level refused, since beginObject has already
    // run by then.
    CloseModelContexts();
}

void Geo_NodeDisplayListMatrix(GraphNode* node) {
    auto* carrier = reinterpret_cast<GeoDisplayListMatrixNode*>(node);
    if (GeoWalk::PushLevel(Times(carrier->matrix, GeoWalk::Parent()))) {
        // The node's list goes out before the pop because it uses the matrix just pushed. A
        // refused level drops both the list and the children.
        Submit(node, carrier->displayList, FixedTop());
        Geo_ProcessNodeChildren(node);
        GeoWalk::PopLevel();
    }
}

void Geo_NodeBillboard(GraphNode* node) {
    auto* carrier = reinterpret_cast<GeoBillboardNode*>(node);
    MtxF level;
    // Only a position is stored; the orientation comes from the current camera view.
    MtxF_SetBillboard(&level, &GeoWalk::CurrentCameraView(), &GeoWalk::Parent(), &carrier->position);
    if (GeoWalk::PushLevel(level)) {
        Submit(node, carrier->displayList, FixedTop());
        Geo_ProcessNodeChildren(node);
        GeoWalk::PopLevel();
    }
}

// Pushes no level, so the list and the children share the parent's matrix.
void Geo_NodeDisplayList(GraphNode* node) {
    Submit(node, reinterpret_cast<GeoDisplayListNode*>(node)->displayList, FixedTop());
    Geo_ProcessNodeChildren(node);
}

void Geo_NodeAnchor(GraphNode* node) {
    // Records the position of the current level, before any child can push its own.
    GeoRender_RecordAnchorPosition(reinterpret_cast<GeoAnchorNode*>(node)->anchorId);
    Geo_ProcessNodeChildren(node);
}

void Geo_NodeText(GraphNode* node) {
    auto* text = reinterpret_cast<GeoTextNode*>(node);
    if (text->text != nullptr) {
        // The font has to be selected before the text is turned into a display list. A null text
        // skips both steps but not the children.
        Font_SetActive(text->font, text->fontArg);
        Submit(node, Font_PrintfToDisplayList(text->x, text->y, text->w, text->h, text->color, text->text), FixedTop());
    }
    Geo_ProcessNodeChildren(node);
}

} // extern "C"
