/*
 * Builds the records of the scene graph, links them into trees and sets up the camera record. Each
 * creation function draws on a pool or on storage the caller hands in, zeroes the record, writes a
 * default header and then fills in what is particular to its kind, returning null when there is no
 * storage. Siblings form a circular doubly linked ring, and a parent holds only the first child,
 * whose previous link is the last one. A callback is best attached once the node's fields are
 * filled, because installing it also runs it. The camera functions write into an existing record,
 * and the perspective setup reads the viewport, so the viewport has to be set first.
 */
#include "game/scene/geo_node.h"

#include "game/math/math_helpers.h"
#include "game/runtime/memory/memory_main.h"
#include "port/gfx/memmap.h"
#include "port/lift/frist_lift.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Starting projection of a new camera; GeoCamera_SetPerspective replaces all three. The field of
// view is in degrees.
constexpr f32 kDefaultFov = 30.0f;
constexpr f32 kDefaultNear = 100.0f;
constexpr f32 kDefaultFar = 12800.0f;

// The record from the pool, or the caller's storage; null when neither gives one.
template <typename T> T* Take(MainPoolState* pool, T* node) {
    // A pool takes precedence: node is then ignored, and a failed pool allocation yields null
    // rather than falling back to it.
    if (pool != nullptr) {
        return static_cast<T*>(MainPool_AllocAligned(pool, static_cast<s32>(sizeof(T)), 4));
    }
    return node;
}

// A fresh record: zeroed fields after the header, the default header, and the given kind.
template <typename T> T* Make(MainPoolState* pool, T* node, s32 type) {
    T* made = Take(pool, node);
    if (made != nullptr) {
        // The whole record is cleared before the header is written, so creators only need to set
        // fields that differ from zero, and storage being reused loses its old links and contents.
        // T has to begin with the GraphNode header, since the cast below treats its address as
        // one.
        std::memset(static_cast<void*>(made), 0, sizeof(T));
        GeoNode_Init(reinterpret_cast<GraphNode*>(made), type);
    }
    return made;
}

// Display-list carriers draw on the layer they are given, with no render flags.
template <typename T> T* MakeCarrier(MainPoolState* pool, T* node, s32 type, s32 layer) {
    T* made = Make(pool, node, type);
    if (made != nullptr) {
        // Has to follow Make, which resets the layer to 0. The layer is narrowed to a byte, so
        // only 0 to 255 survive unchanged.
        made->node.renderLayer = static_cast<u8>(layer);
    }
    return made;
}

// Packs red into the top byte and alpha into the lowest: 0x11, 0x22, 0x33, 0x44 gives 0x11223344.
// The casts come before the shifts because a u8 would otherwise be promoted to a signed int, which
// a red of 128 or more would overflow.
Color_RGBA8_u32 Rgba(u8 r, u8 g, u8 b, u8 a) {
    return static_cast<u32>(r) << 24 | static_cast<u32>(g) << 16 | static_cast<u32>(b) << 8 | a;
}

// Centres the box on the origin, so 320 by 240 gives -160 to 160 across and -120 to 120 up. The
// division is done in floating point, so an odd width of 321 keeps its half: -160.5 to 160.5.
void SetOrthoBounds(CameraNode* camera, s16 width, s16 height) {
    CameraOrthographic& o = camera->orthographic;
    o.left = -width / 2.0f;
    o.right = width / 2.0f;
    o.bottom = -height / 2.0f;
    o.top = height / 2.0f;
    o.near = -2.0f;
    o.far = 2.0f;
    o.scale = 1.0f;
}

} // namespace

extern "C" {

// Leaves the node as a ring of one, linked to itself both ways, with no children and no callback.
// It does not touch any neighbours, so a node that is still in a parent's ring has to be removed
// before it is initialised again.
void GeoNode_Init(GraphNode* node, s32 type) {
    if (node == nullptr) {
        return;
    }
    node->type = static_cast<u8>(type);
    node->flags = GEO_FLAGS_DEFAULT;
    node->renderFlags = 0;
    node->renderLayer = 0;
    node->prevSibling = node;
    node->nextSibling = node;
    node->children = nullptr;
    node->callback = nullptr;
    node->callbackArg = nullptr;
}

GraphNode* GeoNode_CreateContainer(MainPoolState* pool, GraphNode* node) {
    return Make(pool, node, GEO_NODE_CONTAINER);
}

// The target is only pointed to, not appended as a child, so its own sibling links stay as they
// are and it has to outlive this node.
GeoReferenceNode* GeoNode_CreateWithReference(MainPoolState* pool, GeoReferenceNode* node, GraphNode* target) {
    GeoReferenceNode* made = Make(pool, node, GEO_NODE_REFERENCE);
    if (made != nullptr) {
        made->target = target;
    }
    return made;
}

CameraNode* GeoNode_CreateCamera(MainPoolState* pool, CameraNode* node, s16 x, s16 y, s16 width, s16 height) {
    CameraNode* made = Make(pool, node, GEO_NODE_CAMERA);
    if (made == nullptr) {
        return nullptr;
    }
    // Sets the orthographic bounds as well as the viewport. The aspect below is worked out from
    // the same size, 320 by 240 giving about 1.333, so height has to be non-zero.
    GeoCamera_SetViewport(made, x, y, width, height);
    CameraPerspective& p = made->perspective;
    p.verticalFieldOfView = kDefaultFov;
    p.aspect = static_cast<f32>(width) / static_cast<f32>(height);
    p.nearPlane = kDefaultNear;
    p.farPlane = kDefaultFar;
    p.scale = 1.0f;
    // The eye starts above and in front of the origin on positive Z and looks at it, with no roll.
    GeoCamera_SetEyeAtUp(made, 0.0f, 512.0f, 4096.0f, 0.0f, 0.0f, 0.0f, 0);
    made->overlay.mode = 0;
    return made;
}

GeoType3Node* GeoNode_CreateType3(MainPoolState* pool, GeoType3Node* node, s16 value) {
    GeoType3Node* made = Make(pool, node, GEO_NODE_SCENE_ROOT);
    if (made != nullptr) {
        made->perObjectHooks = value;
    }
    return made;
}

GeoModelRootNode* GeoNode_CreateType4(MainPoolState* pool, GeoModelRootNode* node, s16 rootId) {
    GeoModelRootNode* made = Make(pool, node, GEO_NODE_MODEL_ROOT);
    if (made != nullptr) {
        made->rootId = rootId;
        made->lastRenderFrame = 0;
    }
    return made;
}

GeoOrthoNode* GeoNode_CreateOrtho(MainPoolState* pool, GeoOrthoNode* node, s16 flags) {
    GeoOrthoNode* made = Make(pool, node, GEO_NODE_ORTHO);
    if (made != nullptr) {
        // Only the low two bits are kept, so 7 is stored as 3. Make has cleared the flags already,
        // so this has to come after it.
        made->node.renderFlags = static_cast<u8>(flags & 3);
    }
    return made;
}

GeoPerspectiveNode* GeoNode_CreatePerspective(MainPoolState* pool, GeoPerspectiveNode* node, s16 flags) {
    GeoPerspectiveNode* made = Make(pool, node, GEO_NODE_PERSPECTIVE);
    if (made != nullptr) {
        made->node.renderFlags = static_cast<u8>(flags & 3);
    }
    return made;
}

GeoBackgroundNode* GeoNode_CreateBackground(MainPoolState* pool, GeoBackgroundNode* node, u8 r, u8 g, u8 b) {
    GeoBackgroundNode* made = Make(pool, node, GEO_NODE_BACKGROUND);
    if (made != nullptr) {
        // Packs the colour as 5 bits each of red, green and blue plus a set alpha bit, dropping
        // the low 3 bits of each channel. For 255, 128, 0 the parts are 31 << 11, 16 << 6 and 0,
        // which with the alpha bit make 0xFC01.
        const u32 p =
            static_cast<u32>(r >> 3) << 11 | static_cast<u32>(g >> 3) << 6 | static_cast<u32>(b >> 3) << 1 | 1;
        // The 16-bit pixel is repeated in both halves, 0xFC01 becoming 0xFC01FC01, because a
        // 32-bit fill value covers two 16-bit pixels.
        made->fillColor = p | p << 16;
    }
    return made;
}

GraphNode* GeoNode_CreateClearDepth(MainPoolState* pool, GraphNode* node) {
    return Make(pool, node, GEO_NODE_CLEAR_DEPTH);
}

GeoFogNode* GeoNode_CreateFog(MainPoolState* pool, GeoFogNode* node, s16 near, s16 far, u8 r, u8 g, u8 b, u8 a) {
    GeoFogNode* made = Make(pool, node, GEO_NODE_FOG);
    if (made != nullptr) {
        made->fog = {near, far, Rgba(r, g, b, a)};
    }
    return made;
}

GeoLightNode* GeoNode_CreateLight(MainPoolState* pool, GeoLightNode* node, s16 rotationX, s16 rotationY, u8 r, u8 g,
                                  u8 b, u8 a) {
    GeoLightNode* made = Make(pool, node, GEO_NODE_LIGHT);
    if (made != nullptr) {
        made->color = Rgba(r, g, b, a);
        made->rotationX = rotationX;
        made->rotationY = rotationY;
    }
    return made;
}

GeoAmbientLightNode* GeoNode_CreateAmbientLight(MainPoolState* pool, GeoAmbientLightNode* node, u8 r, u8 g, u8 b) {
    GeoAmbientLightNode* made = Make(pool, node, GEO_NODE_AMBIENT_LIGHT);
    if (made != nullptr) {
        // Kept as three separate bytes, unlike the packed colour of GeoNode_CreateLight; there is
        // no alpha.
        made->r = r;
        made->g = g;
        made->b = b;
    }
    return made;
}

GeoTextureBankNode* GeoNode_CreateTextureBank(MainPoolState* pool, GeoTextureBankNode* node, s32 textureCount,
                                              GeoTexture* textures, s32 paletteCount, GeoPalette* palettes,
                                              s32 vertexCount, Vtx* vertices) {
    GeoTextureBankNode* made = Make(pool, node, GEO_NODE_TEXTURE_BANK);
    if (made != nullptr) {
        // The three tables are referenced, not copied, so they have to live as long as the node.
        // The counts are narrowed: up to 255 textures and 255 palettes fit, and up to 32767
        // vertices.
        made->textures = textures;
        made->palettes = palettes;
        made->vertices = vertices;
        made->textureCount = static_cast<u8>(textureCount);
        made->paletteCount = static_cast<u8>(paletteCount);
        made->vertexCount = static_cast<s16>(vertexCount);
        made->modelFragment = nullptr;
    }
    return made;
}

GeoShadowNode* GeoNode_CreateShadow(MainPoolState* pool, GeoShadowNode* node, s16 shape, s16 scaleXPercent,
                                    s16 scaleZPercent, s16 heightOffset) {
    GeoShadowNode* made = Make(pool, node, GEO_NODE_SHADOW);
    if (made != nullptr) {
        made->shape = shape;
        made->scaleXPercent = scaleXPercent;
        made->scaleZPercent = scaleZPercent;
        made->heightOffset = heightOffset;
    }
    return made;
}

GeoCullDistanceNode* GeoNode_CreateCullDistance(MainPoolState* pool, GeoCullDistanceNode* node, s16 nearZ, s16 farZ) {
    GeoCullDistanceNode* made = Make(pool, node, GEO_NODE_CULL_DISTANCE);
    if (made != nullptr) {
        made->nearZ = nearZ;
        made->farZ = farZ;
    }
    return made;
}

GeoSwitchCaseNode* GeoNode_CreateSwitchCase(MainPoolState* pool, GeoSwitchCaseNode* node, s16 caseParam,
                                            s16 selectedChild) {
    GeoSwitchCaseNode* made = Make(pool, node, GEO_NODE_SWITCH_CASE);
    if (made != nullptr) {
        made->caseParam = caseParam;
        made->selectedChild = selectedChild;
    }
    return made;
}

GeoTranslateRotateNode* GeoNode_CreateTranslateRotate(MainPoolState* pool, GeoTranslateRotateNode* node,
                                                      Vec3f* translation, Vec3s* rotation) {
    GeoTranslateRotateNode* made = Make(pool, node, GEO_NODE_TRANSLATE_ROTATE);
    if (made != nullptr) {
        // Both vectors are copied, so the caller may pass temporaries. They have to be non-null
        // whenever a node is made; when allocation fails they are not read.
        made->translation = *translation;
        made->rotation = *rotation;
    }
    return made;
}

GeoTranslateNode* GeoNode_CreateTranslate(MainPoolState* pool, GeoTranslateNode* node, Vec3f* translation) {
    GeoTranslateNode* made = Make(pool, node, GEO_NODE_TRANSLATE);
    if (made != nullptr) {
        made->translation = *translation;
    }
    return made;
}

GeoAnimatedPartNode* GeoNode_CreateAnimatedPart(MainPoolState* pool, GeoAnimatedPartNode* node, s16 matrixSlot,
                                                s16 transformMode, s16 channelGroup, Vec3s* translation,
                                                Vec3s* rotation, Vec3f* scale) {
    GeoAnimatedPartNode* made = Make(pool, node, GEO_NODE_ANIMATED_PART);
    if (made != nullptr) {
        made->translation = *translation;
        made->rotation = *rotation;
        made->scale = *scale;
        // The slot and the mode are cut to a byte, so a matrixSlot of -1 is stored as 255. Code
        // that tests for it has to compare with the byte value.
        made->matrixSlot = static_cast<u8>(matrixSlot);
        made->transformMode = static_cast<u8>(transformMode);
        made->channelGroup = channelGroup;
    }
    return made;
}

GeoDisplayListPartNode* GeoNode_CreateDisplayListPart(MainPoolState* pool, GeoDisplayListPartNode* node, s32 layer,
                                                      Gfx* displayList, s16 matrixSlot) {
    GeoDisplayListPartNode* made = MakeCarrier(pool, node, GEO_NODE_DISPLAY_LIST_PART, layer);
    if (made != nullptr) {
        made->displayList = displayList;
        made->matrixSlot = matrixSlot;
    }
    return made;
}

DisplayObject* GeoNode_CreateModelPart(MainPoolState* pool, DisplayObject* node, s16 objectType, Vec3f* position,
                                       Vec3s* rotation, Vec3f* scale) {
    DisplayObject* made = Make(pool, node, GEO_NODE_DISPLAY_OBJECT);
    if (made == nullptr) {
        return nullptr;
    }
    // Written after Make, whose header setup clears the render flags. Fields not named in this
    // function stay zero.
    made->node.renderFlags = GEO_OBJECT_ANIMATE | GEO_OBJECT_SHADOW;
    made->objectType = objectType;
    made->position = *position;
    made->rotation = *rotation;
    made->scale = *scale;
    made->alpha = 255;
    made->textureTint = 0xFFFFFF00;
    made->fogColor = 0xFFFFFF00;
    // Make left both ids at 0, so -1 has to be written explicitly to keep a new object distinct
    // from one that uses id 0.
    made->transformAnim.animationId = -1;
    made->eventTrack.trackId = -1;
    // The zeroed matrix would collapse everything it transforms to a point, so it is replaced by
    // the identity.
    MtxF_Identity(&made->matrix);
    return made;
}

GeoDisplayListMatrixNode* GeoNode_CreateDisplayListMatrix(MainPoolState* pool, GeoDisplayListMatrixNode* node,
                                                          s32 layer, Gfx* displayList, MtxF* matrix) {
    GeoDisplayListMatrixNode* made = MakeCarrier(pool, node, GEO_NODE_DISPLAY_LIST_MATRIX, layer);
    if (made == nullptr) {
        return nullptr;
    }
    made->displayList = displayList;
    // A null matrix is allowed and means no transform. The identity has to be written out, as the
    // record's zeroed matrix would flatten the display list to nothing.
    if (matrix != nullptr) {
        made->matrix = *matrix;
    } else {
        MtxF_Identity(&made->matrix);
    }
    return made;
}

GeoDisplayListMatrixNode* GeoNode_CreateDisplayListMatrixFromTransform(MainPoolState* pool,
                                                                       GeoDisplayListMatrixNode* node, s32 layer,
                                                                       Gfx* displayList, Vec3f* translation,
                                                                       Vec3s* rotation) {
    GeoDisplayListMatrixNode* made = MakeCarrier(pool, node, GEO_NODE_DISPLAY_LIST_MATRIX, layer);
    if (made != nullptr) {
        made->displayList = displayList;
        // Gives the same kind of node as GeoNode_CreateDisplayListMatrix, with the matrix computed
        // once here; later changes to the caller's translation or rotation do not reach it.
        MtxF_SetRotationTranslationF(&made->matrix, translation, rotation);
    }
    return made;
}

GeoBillboardNode* GeoNode_CreateBillboard(MainPoolState* pool, GeoBillboardNode* node, s32 layer, Gfx* displayList,
                                          Vec3f* position, f32 param) {
    GeoBillboardNode* made = MakeCarrier(pool, node, GEO_NODE_BILLBOARD, layer);
    if (made != nullptr) {
        made->displayList = displayList;
        made->position = *position;
        made->param = param;
    }
    return made;
}

GeoDisplayListNode* GeoNode_CreateDisplayList(MainPoolState* pool, GeoDisplayListNode* node, s32 layer,
                                              Gfx* displayList) {
    GeoDisplayListNode* made = MakeCarrier(pool, node, GEO_NODE_DISPLAY_LIST, layer);
    if (made != nullptr) {
        made->displayList = displayList;
    }
    return made;
}

GeoMaterialNode* GeoNode_CreateMaterial(MainPoolState* pool, GeoMaterialNode* node, s16 mode, s16 eventIndex,
                                        Gfx* displayList, s16 textureIndex, s16 paletteIndex, u8 r, u8 g, u8 b, u8 a) {
    // Uses Make rather than MakeCarrier although it holds a display list: a material takes no
    // layer, and its renderLayer stays 0.
    GeoMaterialNode* made = Make(pool, node, GEO_NODE_MATERIAL);
    if (made != nullptr) {
        made->displayList = displayList;
        made->textureIndex = textureIndex;
        made->paletteIndex = paletteIndex;
        made->eventIndex = eventIndex;
        made->mode = static_cast<u8>(mode);
        made->color = Rgba(r, g, b, a);
    }
    return made;
}

GeoAnchorNode* GeoNode_CreateAnchor(MainPoolState* pool, GeoAnchorNode* node, s16 anchorId) {
    GeoAnchorNode* made = Make(pool, node, GEO_NODE_ANCHOR);
    if (made != nullptr) {
        made->anchorId = anchorId;
    }
    return made;
}

// Makes a text node, whatever the name says. The string is kept by pointer, so it has to stay
// valid and in place for as long as the node is used.
GeoTextNode* GeoNode_CreateGroup(MainPoolState* pool, GeoTextNode* node, s32 layer, s16 x, s16 y, s16 w, s16 h,
                                 s16 font, s16 fontArg, const char* text, u8 r, u8 g, u8 b, u8 a) {
    GeoTextNode* made = MakeCarrier(pool, node, GEO_NODE_TEXT, layer);
    if (made != nullptr) {
        made->font = font;
        made->fontArg = fontArg;
        made->x = x;
        made->y = y;
        made->w = w;
        made->h = h;
        made->text = text;
        made->color = Rgba(r, g, b, a);
    }
    return made;
}

void GeoNode_SetCallback(GraphNode* node, uintptr_t callback, void* arg) {
    GraphNodeCallback fn = nullptr;
    // Tells two kinds of address apart by size. A non-zero value below 4 GiB, such as 0x80001000,
    // is a console address and is looked up for its host function; a larger one is taken as a host
    // function pointer as it stands. Zero also takes the second path and becomes null, which
    // removes the callback. The test relies on a 64-bit uintptr_t and on host functions lying
    // above 4 GiB.
    if (callback != 0 && callback < (uintptr_t{1} << 32)) {
        fn = reinterpret_cast<GraphNodeCallback>(FLift_ResolveCode(static_cast<u32>(callback)));
        if (fn == nullptr) {
            std::fprintf(stderr, "[geo] callback 0x%08X has no host function; dropped\n",
                         static_cast<unsigned>(callback));
        }
    } else {
        fn = reinterpret_cast<GraphNodeCallback>(callback);
    }
    // Checked only after the lookup, so an unresolved address is reported even when there is no
    // node to attach it to.
    if (node == nullptr) {
        return;
    }
    // The argument is stored before the function runs so that the callback can read it from the
    // node during its first call. When the lookup failed, the argument is still stored and any
    // earlier callback is replaced by null.
    node->callbackArg = arg;
    node->callback = fn;
    if (fn != nullptr) {
        fn(GEO_CALLBACK_INSTALLED, node);
    }
}

// Adds the child at the end of the ring, so children keep the order in which they were appended.
// The child's old links are overwritten without telling its former neighbours: a node that already
// has a parent has to go through GraphNode_RemoveChild first.
void GraphNode_AppendChild(GraphNode* parent, GraphNode* child) {
    if (parent == nullptr || child == nullptr) {
        return;
    }
    GraphNode* first = parent->children;
    if (first == nullptr) {
        parent->children = child;
        child->prevSibling = child;
        child->nextSibling = child;
        return;
    }
    // The last child is found through the first one's previous link, without a walk, and has to be
    // read before that link is changed. Appending C to A, B gives last = B, then C points on to A
    // and back to B, A points back to C and B points on to C. With a single child, first and last
    // are the same node and the same four writes still hold.
    GraphNode* last = first->prevSibling;
    child->nextSibling = first;
    child->prevSibling = last;
    first->prevSibling = child;
    last->nextSibling = child;
}

// The child has to be in this parent's ring; that is not checked. Its own links are left pointing
// at its old siblings until GraphNode_AppendChild or GeoNode_Init rewrites them.
void GraphNode_RemoveChild(GraphNode* parent, GraphNode* child) {
    if (parent == nullptr || child == nullptr) {
        return;
    }
    GraphNode* next = child->nextSibling;
    GraphNode* prev = child->prevSibling;
    prev->nextSibling = next;
    next->prevSibling = prev;
    // Removing the first child moves the head to the next one: A, B, C without A starts at B. An
    // only child is its own next, and then the list becomes empty instead of still pointing at it.
    if (parent->children == child) {
        parent->children = next != child ? next : nullptr;
    }
}

GraphNode* GraphNode_GetChildAtIndex(GraphNode* parent, s32 index) {
    if (parent == nullptr || parent->children == nullptr) {
        return nullptr;
    }
    // The ring has no end, so an index past the last child wraps round: with three children, index
    // 4 gives the second one. Zero or a negative index gives the first.
    GraphNode* child = parent->children;
    for (s32 i = 0; i < index; i++) {
        child = child->nextSibling;
    }
    return child;
}

CameraNode* GeoNode_RootCamera(GraphNode* root) {
    if (root == nullptr) {
        return nullptr;
    }
    // Looks only at the root and its first child, so a camera has to be one of these two to be
    // found; one placed later among the children or deeper gives null.
    if (root->type == GEO_NODE_CAMERA) {
        return reinterpret_cast<CameraNode*>(root);
    }
    GraphNode* child = root->children;
    return child != nullptr && child->type == GEO_NODE_CAMERA ? reinterpret_cast<CameraNode*>(child) : nullptr;
}

// Keeps the orthographic bounds in step with the size but leaves the perspective aspect alone, so
// after a change of shape GeoCamera_SetPerspective has to be called again.
void GeoCamera_SetViewport(CameraNode* camera, s16 x, s16 y, s16 width, s16 height) {
    camera->viewport.x = x;
    camera->viewport.y = y;
    camera->viewport.width = width;
    camera->viewport.height = height;
    SetOrthoBounds(camera, width, height);
}

void GeoCamera_SetPerspective(CameraNode* camera, f32 fovDegrees, f32 near, f32 far) {
    CameraPerspective& p = camera->perspective;
    // Taken from the stored viewport, so GeoCamera_SetViewport has to come first and its height
    // has to be non-zero.
    p.aspect = static_cast<f32>(camera->viewport.width) / static_cast<f32>(camera->viewport.height);
    p.verticalFieldOfView = fovDegrees;
    p.nearPlane = near;
    p.farPlane = far;
    p.scale = 1.0f;
}

void GeoCamera_SetEyeAtUp(CameraNode* camera, f32 eyeX, f32 eyeY, f32 eyeZ, f32 atX, f32 atY, f32 atZ, s16 roll) {
    CameraView& v = camera->view;
    v.eyePosition = {eyeX, eyeY, eyeZ};
    v.targetPosition = {atX, atY, atZ};
    // Only the horizontal part of the view direction is used; (-dz, dx) / d is the unit vector at
    // right angles to it. The up vector leans along that by the sine of the roll and keeps its
    // cosine upright. From an eye at (0, 512, 4096) towards the origin, dx is 0, dz is -4096 and d
    // is 4096, so up becomes (sinR, cosR, 0).
    const f32 dx = atX - eyeX;
    const f32 dz = atZ - eyeZ;
    const f32 d = sqrtf(dx * dx + dz * dz);
    // The cast wraps a negative roll into the unsigned angle range, -1 becoming 65535.
    const f32 sinR = GameMath::Sin(static_cast<u16>(roll));
    const f32 cosR = GameMath::Cos(static_cast<u16>(roll));
    // Looking straight down leaves no horizontal direction to roll about: the roll then tilts nothing.
    const f32 sideX = d != 0.0f ? -dz / d * sinR : 0.0f;
    const f32 sideZ = d != 0.0f ? dx / d * sinR : 0.0f;
    v.upDirection = {sideX, cosR, sideZ};
}

// More than one step starts a gradual change, counted from step 1. With one step or fewer,
// including zero and negative counts, only the mode is set, at once: 2 and 4 become 0 and any
// other mode becomes 1, while the colour and step fields keep their old values.
void GeoCamera_SetBackground(CameraNode* camera, s32 mode, s32 steps, u8 r, u8 g, u8 b) {
    CameraOverlay& o = camera->overlay;
    if (steps > 1) {
        o.mode = static_cast<u16>(mode);
        o.stepCount = static_cast<u16>(steps);
        o.stepIndex = 1;
        // Replaces red, green and blue but keeps the low byte already stored: 0x000000FF with 16,
        // 32, 48 becomes 0x102030FF.
        o.color = (o.color & 0xFF) | static_cast<u32>(r) << 24 | static_cast<u32>(g) << 16 | static_cast<u32>(b) << 8;
        return;
    }
    o.mode = mode == 2 || mode == 4 ? 0 : 1;
}

// Sets the sizes and the texture and puts positions, angle and mirroring back to zero, so any
// other placement has to be written after this call. The mode, steps and colour belong to
// GeoCamera_SetBackground and are left alone.
void GeoCamera_SetBackgroundTexture(CameraNode* camera, s16 startSize, s16 endSize) {
    CameraOverlay& o = camera->overlay;
    o.startSize = startSize;
    o.endSize = endSize;
    o.startX = 0;
    o.startY = 0;
    o.endX = 0;
    o.endY = 0;
    o.angle = 0;
    o.angleStep = 0;
    o.mirroredTexture = 0;
    // The address is turned into a pointer now and the result is kept, so a later change of the
    // mapping is not followed.
    o.texture = reinterpret_cast<u8*>(Memmap_GetSegmentVaddr(GEO_WIPE_TEXTURE_ADDR));
}

} // extern "C"
