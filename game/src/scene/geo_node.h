#ifndef GAME_GEO_NODE_H
#define GAME_GEO_NODE_H

/* The scene graph's nodes: the header every node starts with, the record of each of the 29 kinds, their
 * constructors, the sibling rings that hold children, the node callback and the camera setters. Layouts build trees
 * of them (geo_layout.h) and the renderer walks them once a frame (geo_render.h). Nodes come from a main-pool arena
 * or the caller's storage and are never freed one by one. Game threads only, one at a time. */

#include "game/math/color.h"
#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "gu/gu.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/gfx_types.h"

struct MainPoolState;
struct GeoLayerEntry;
struct TransformAnimData;
struct EventTrackData;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Header ---- */

enum GeoNodeType {
    GEO_NODE_CONTAINER = 0,
    GEO_NODE_REFERENCE = 1,
    GEO_NODE_CAMERA = 2,
    GEO_NODE_SCENE_ROOT = 3,
    GEO_NODE_MODEL_ROOT = 4,
    GEO_NODE_ORTHO = 5,
    GEO_NODE_PERSPECTIVE = 6,
    GEO_NODE_BACKGROUND = 7,
    GEO_NODE_CLEAR_DEPTH = 8,
    GEO_NODE_EMPTY_9 = 9,
    GEO_NODE_FOG = 10,
    GEO_NODE_LIGHT = 11,
    GEO_NODE_EMPTY_12 = 12,
    GEO_NODE_AMBIENT_LIGHT = 13,
    GEO_NODE_TEXTURE_BANK = 14,
    GEO_NODE_SHADOW = 15,
    GEO_NODE_CULL_DISTANCE = 16,
    GEO_NODE_SWITCH_CASE = 17,
    GEO_NODE_TRANSLATE_ROTATE = 18,
    GEO_NODE_TRANSLATE = 19,
    GEO_NODE_ANIMATED_PART = 20,
    GEO_NODE_DISPLAY_LIST_PART = 21,
    GEO_NODE_DISPLAY_OBJECT = 22,
    GEO_NODE_DISPLAY_LIST_MATRIX = 23,
    GEO_NODE_BILLBOARD = 24,
    GEO_NODE_DISPLAY_LIST = 25,
    GEO_NODE_MATERIAL = 26,
    GEO_NODE_ANCHOR = 27,
    GEO_NODE_TEXT = 28,
    GEO_NODE_TYPE_COUNT = 29
};

#define GEO_FLAG_ENABLED 0x01
#define GEO_FLAG_CONSTRUCTED 0x10
#define GEO_FLAGS_DEFAULT 0x11

/* Render flags of the layer lists (kinds 5 and 6): depth buffering, and with bit 1 the render-mode table's row. */
#define GEO_LIST_DEPTH 0x01
/* Render flag of the display-list carriers (kinds 21, 23, 24, 25, 28): restore the material state afterwards. */
#define GEO_CARRIER_RESTORE 0x04

/* Render flags of a display object (kind 22). */
#define GEO_OBJECT_SHADOW_LAYER_6 0x02
#define GEO_OBJECT_SKIP 0x04
#define GEO_OBJECT_BILLBOARD 0x08
#define GEO_OBJECT_OWN_MATRIX 0x10
#define GEO_OBJECT_ANIMATE 0x20
#define GEO_OBJECT_SHADOW 0x40
#define GEO_OBJECT_TRANSFORMED_TRANSLATION 0x80

#define GEO_LAYER_COUNT 9

typedef struct GraphNode GraphNode;

/* Codes: 0 once when installed, 2 before every render of the node, any other that Geo_ProcessCallbacks passes. */
typedef s32 (*GraphNodeCallback)(s32 code, GraphNode* node);

enum { GEO_CALLBACK_INSTALLED = 0, GEO_CALLBACK_RENDER = 2 };

struct GraphNode {
    u8 type;
    u8 flags;
    u8 renderFlags;
    u8 renderLayer; /* 0-8 */
    GraphNode* prevSibling;
    GraphNode* nextSibling;
    GraphNode* children; /* the first child; the last is its prevSibling */
    GraphNodeCallback callback;
    void* callbackArg;
};
typedef GraphNode DisplayNodeHeader;

/* ---- Node records ---- */

typedef struct {
    GraphNode node;
    GraphNode* target;
} GeoReferenceNode;

typedef struct {
    Vp* zspViewport; /* filled each render */
    s16 x, y, width, height;
} CameraViewport;

typedef struct {
    Mtx* projectionMatrix;
    u16 perspNorm;
    f32 verticalFieldOfView; /* degrees */
    f32 aspect;
    f32 nearPlane;
    f32 farPlane;
    f32 scale;
} CameraPerspective;

typedef struct {
    Mtx* projectionMatrix;
    f32 left, right, bottom, top, near, far, scale;
} CameraOrthographic;

typedef struct {
    Mtx* fixedMatrix; /* filled each render */
    MtxF floatMatrix;
    LookAt* lookAt;
    Vec3f eyePosition;
    Vec3f targetPosition;
    Vec3f upDirection;
} CameraView;

/* Fades and wipes over the viewport, drawn after the camera's children (geo_render.h). */
typedef struct {
    u16 mode;
    u16 mirroredTexture; /* 0: a 64 x 64 wipe texture; else 32 x 64 mirrored across its right edge */
    Color_RGBA8_u32 color;
    u16 stepCount;
    u16 stepIndex;
    s16 startSize, endSize;
    s16 startX, startY, endX, endY;
    s16 angle; /* binary angle */
    s16 angleStep;
    u8* texture;
} CameraOverlay;

typedef struct {
    GraphNode node;
    CameraViewport viewport;
    CameraPerspective perspective;
    CameraOrthographic orthographic;
    CameraView view;
    CameraOverlay overlay;
} CameraNode;

typedef struct {
    GraphNode node;
    s16 perObjectHooks; /* negative: the slot-model hooks of display objects beneath */
} GeoType3Node;

/* The ambient light first, then the directional ones, as the light loads address them. */
typedef struct {
    Light ambient;
    Light lights[7];
} GeoLightBlock;

typedef struct {
    GraphNode node;
    s16 rootId;
    u16 lastRenderFrame;
    s8 lightCount;
    s8 fogEnabled;
    GeoLightBlock* lights;
} GeoModelRootNode;

typedef struct {
    GraphNode node;
    struct GeoLayerEntry* layerHead[GEO_LAYER_COUNT];
    struct GeoLayerEntry* layerTail[GEO_LAYER_COUNT];
} GeoLayerListNode;
typedef GeoLayerListNode GeoOrthoNode;
typedef GeoLayerListNode GeoPerspectiveNode;

typedef struct {
    GraphNode node;
    u32 fillColor; /* the same RGBA5551 pixel in both halves */
} GeoBackgroundNode;

typedef struct {
    s16 near;
    s16 far;
    Color_RGBA8_u32 color;
} GeoFogParams;

typedef struct {
    GraphNode node;
    GeoFogParams fog;
} GeoFogNode;

typedef struct {
    GraphNode node;
    Color_RGBA8_u32 color; /* alpha: the percentage added to the ambient light */
    s16 rotationX;
    s16 rotationY;
} GeoLightNode;

typedef struct {
    GraphNode node;
    u8 r, g, b;
} GeoAmbientLightNode;

typedef struct {
    GraphNode node;
    GeoTexture* textures;
    GeoPalette* palettes;
    Vtx* vertices;
    u8 textureCount;
    u8 paletteCount;
    s16 vertexCount;
    void* modelFragment; /* set by the model loader */
} GeoTextureBankNode;

typedef struct {
    GraphNode node;
    s16 shape; /* 0: the list at 0x01002480; else the one at 0x01002500 */
    s16 scaleXPercent;
    s16 scaleZPercent;
    s16 heightOffset;
} GeoShadowNode;

typedef struct {
    GraphNode node;
    s16 nearZ;
    s16 farZ;
} GeoCullDistanceNode;

typedef struct {
    GraphNode node;
    s16 caseParam;
    s16 selectedChild;
} GeoSwitchCaseNode;

typedef struct {
    GraphNode node;
    Vec3f translation;
    Vec3s rotation;
} GeoTranslateRotateNode;

/* The vector scales the parent matrix's first three rows. */
typedef struct {
    GraphNode node;
    Vec3f translation;
} GeoTranslateNode;

#define GEO_PART_MATRIX_SLOTS 128
#define GEO_PART_BILLBOARD 0x02
#define GEO_PART_SCALE_INSIDE 0x01

typedef struct {
    GraphNode node;
    Vec3s translation;
    Vec3s rotation;
    Vec3f scale;
    u8 matrixSlot;    /* 0-127 */
    u8 transformMode; /* GEO_PART_* */
    s16 channelGroup; /* first animation channel / 3; negative: not animated */
} GeoAnimatedPartNode;

typedef struct {
    GraphNode node;
    Gfx* displayList;
    s16 matrixSlot;
} GeoDisplayListPartNode;

typedef struct {
    s16 animationId; /* -1: none */
    struct TransformAnimData* data;
    s32 frameFixed; /* 16.16 */
    s32 speedFixed; /* 16.16; negative plays backwards */
    u16 lastRenderFrame;
} TransformAnimState;

typedef struct {
    s16 trackId; /* -1: none */
    struct EventTrackData* data;
    s16 frame;
    u16 lastRenderFrame;
} EventTrackState;

#define MODEL_ANCHOR_MAX 12

typedef struct {
    u16 id;
    Vec3f position; /* world position at the last render */
} ModelAnchor;

/* One placed model (kind 22); its child is the model's root. */
typedef struct DisplayObject {
    DisplayNodeHeader node;
    s16 rootId;
    s16 objectType;
    u8 textureMode;
    u8 alpha; /* 255 opaque, 1-254 translucent, 0 not drawn */
    Vec3s rotation;
    Vec3f position;
    Vec3f scale;
    Color_RGBA8_u32 textureTint;
    TransformAnimState transformAnim;
    EventTrackState eventTrack;
    MtxF matrix;
    Color_RGBA8_u32 fogColor; /* alpha 0: no fog */
    u8 effectSlot;
    u8 anchorCount;
    ModelAnchor anchors[MODEL_ANCHOR_MAX];
} DisplayObject;

typedef struct {
    GraphNode node;
    Gfx* displayList;
    MtxF matrix;
} GeoDisplayListMatrixNode;

typedef struct {
    GraphNode node;
    Gfx* displayList;
    Vec3f position;
    f32 param;
} GeoBillboardNode;

typedef struct {
    GraphNode node;
    Gfx* displayList;
} GeoDisplayListNode;

typedef struct {
    GraphNode node;
    Gfx* displayList; /* the material set-up list */
    s16 textureIndex;
    s16 paletteIndex;
    s16 eventIndex; /* negative: none */
    u8 mode;        /* combine-mode index; 1 also forces a white primitive colour */
    Color_RGBA8_u32 color;
} GeoMaterialNode;

typedef struct {
    GraphNode node;
    s16 anchorId;
} GeoAnchorNode;

typedef struct {
    GraphNode node;
    s16 font;
    s16 fontArg;
    s16 x, y, w, h;
    const char* text;
    Color_RGBA8_u32 color;
} GeoTextNode;
typedef GeoTextNode GeoGroupNode;

/* ---- Constructors: from the pool when it is given, else at node; null when the pool is exhausted ---- */

GraphNode* GeoNode_CreateContainer(struct MainPoolState* pool, GraphNode* node);
GeoReferenceNode* GeoNode_CreateWithReference(struct MainPoolState* pool, GeoReferenceNode* node, GraphNode* target);
CameraNode* GeoNode_CreateCamera(struct MainPoolState* pool, CameraNode* node, s16 x, s16 y, s16 width, s16 height);
GeoType3Node* GeoNode_CreateType3(struct MainPoolState* pool, GeoType3Node* node, s16 value);
GeoModelRootNode* GeoNode_CreateType4(struct MainPoolState* pool, GeoModelRootNode* node, s16 rootId);
GeoOrthoNode* GeoNode_CreateOrtho(struct MainPoolState* pool, GeoOrthoNode* node, s16 flags);
GeoPerspectiveNode* GeoNode_CreatePerspective(struct MainPoolState* pool, GeoPerspectiveNode* node, s16 flags);
GeoBackgroundNode* GeoNode_CreateBackground(struct MainPoolState* pool, GeoBackgroundNode* node, u8 r, u8 g, u8 b);
GraphNode* GeoNode_CreateClearDepth(struct MainPoolState* pool, GraphNode* node);
GeoFogNode* GeoNode_CreateFog(struct MainPoolState* pool, GeoFogNode* node, s16 near, s16 far, u8 r, u8 g, u8 b, u8 a);
GeoLightNode* GeoNode_CreateLight(struct MainPoolState* pool, GeoLightNode* node, s16 rotationX, s16 rotationY, u8 r,
                                  u8 g, u8 b, u8 a);
GeoAmbientLightNode* GeoNode_CreateAmbientLight(struct MainPoolState* pool, GeoAmbientLightNode* node, u8 r, u8 g,
                                                u8 b);
GeoTextureBankNode* GeoNode_CreateTextureBank(struct MainPoolState* pool, GeoTextureBankNode* node, s32 textureCount,
                                              GeoTexture* textures, s32 paletteCount, GeoPalette* palettes,
                                              s32 vertexCount, Vtx* vertices);
GeoShadowNode* GeoNode_CreateShadow(struct MainPoolState* pool, GeoShadowNode* node, s16 shape, s16 scaleXPercent,
                                    s16 scaleZPercent, s16 heightOffset);
GeoCullDistanceNode* GeoNode_CreateCullDistance(struct MainPoolState* pool, GeoCullDistanceNode* node, s16 nearZ,
                                                s16 farZ);
GeoSwitchCaseNode* GeoNode_CreateSwitchCase(struct MainPoolState* pool, GeoSwitchCaseNode* node, s16 caseParam,
                                            s16 selectedChild);
GeoTranslateRotateNode* GeoNode_CreateTranslateRotate(struct MainPoolState* pool, GeoTranslateRotateNode* node,
                                                      Vec3f* translation, Vec3s* rotation);
GeoTranslateNode* GeoNode_CreateTranslate(struct MainPoolState* pool, GeoTranslateNode* node, Vec3f* translation);
GeoAnimatedPartNode* GeoNode_CreateAnimatedPart(struct MainPoolState* pool, GeoAnimatedPartNode* node, s16 matrixSlot,
                                                s16 transformMode, s16 channelGroup, Vec3s* translation,
                                                Vec3s* rotation, Vec3f* scale);
GeoDisplayListPartNode* GeoNode_CreateDisplayListPart(struct MainPoolState* pool, GeoDisplayListPartNode* node,
                                                      s32 layer, Gfx* displayList, s16 matrixSlot);
DisplayObject* GeoNode_CreateModelPart(struct MainPoolState* pool, DisplayObject* node, s16 objectType, Vec3f* position,
                                       Vec3s* rotation, Vec3f* scale);
/* A null matrix gives the identity. */
GeoDisplayListMatrixNode* GeoNode_CreateDisplayListMatrix(struct MainPoolState* pool, GeoDisplayListMatrixNode* node,
                                                          s32 layer, Gfx* displayList, MtxF* matrix);
GeoDisplayListMatrixNode* GeoNode_CreateDisplayListMatrixFromTransform(struct MainPoolState* pool,
                                                                       GeoDisplayListMatrixNode* node, s32 layer,
                                                                       Gfx* displayList, Vec3f* translation,
                                                                       Vec3s* rotation);
GeoBillboardNode* GeoNode_CreateBillboard(struct MainPoolState* pool, GeoBillboardNode* node, s32 layer,
                                          Gfx* displayList, Vec3f* position, f32 param);
GeoDisplayListNode* GeoNode_CreateDisplayList(struct MainPoolState* pool, GeoDisplayListNode* node, s32 layer,
                                              Gfx* displayList);
GeoMaterialNode* GeoNode_CreateMaterial(struct MainPoolState* pool, GeoMaterialNode* node, s16 mode, s16 eventIndex,
                                        Gfx* displayList, s16 textureIndex, s16 paletteIndex, u8 r, u8 g, u8 b, u8 a);
GeoAnchorNode* GeoNode_CreateAnchor(struct MainPoolState* pool, GeoAnchorNode* node, s16 anchorId);
GeoTextNode* GeoNode_CreateGroup(struct MainPoolState* pool, GeoTextNode* node, s32 layer, s16 x, s16 y, s16 w, s16 h,
                                 s16 font, s16 fontArg, const char* text, u8 r, u8 g, u8 b, u8 a);

/* ---- Other operations ---- */

void GeoNode_Init(GraphNode* node, s32 type);
/* A non-zero callback below 2^32 is a console code address and is resolved to its native function first. */
void GeoNode_SetCallback(GraphNode* node, uintptr_t callback, void* arg);
void GraphNode_AppendChild(GraphNode* parent, GraphNode* child);
void GraphNode_RemoveChild(GraphNode* parent, GraphNode* child);
/* Indices past the last child wrap around the ring; 0 or less gives the first. */
GraphNode* GraphNode_GetChildAtIndex(GraphNode* parent, s32 index);

/* ---- Cameras ---- */

/* The camera of a scene layout: its root, or the root's first child; null for neither. */
CameraNode* GeoNode_RootCamera(GraphNode* root);
void GeoCamera_SetViewport(CameraNode* camera, s16 x, s16 y, s16 width, s16 height);
void GeoCamera_SetPerspective(CameraNode* camera, f32 fovDegrees, f32 near, f32 far);
/* roll is a binary angle. */
void GeoCamera_SetEyeAtUp(CameraNode* camera, f32 eyeX, f32 eyeY, f32 eyeZ, f32 atX, f32 atY, f32 atZ, s16 roll);
void GeoCamera_SetBackground(CameraNode* camera, s32 mode, s32 steps, u8 r, u8 g, u8 b);
void GeoCamera_SetBackgroundTexture(CameraNode* camera, s16 startSize, s16 endSize);

/* The segment addresses of the game's built-in lists and images that the scene graph draws. */
#define GEO_WIPE_TEXTURE_ADDR 0x01000800u
#define GEO_REFLECTION_TEXTURE_ADDR 0x01001800u
#define GEO_SHADOW_ROUND_DL_ADDR 0x01002480u
#define GEO_SHADOW_SQUARE_DL_ADDR 0x01002500u
#define GEO_BANK_MARKER_DL_ADDR 0x01002580u

#ifdef __cplusplus
}
#endif

#endif
