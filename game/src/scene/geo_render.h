#ifndef GAME_GEO_RENDER_H
#define GAME_GEO_RENDER_H

/* The scene-graph renderer: once a frame a scene hands its root to Geo_RenderRootNode, which walks the tree depth
 * first and appends console commands at gGfxBuffer.displayListHead: render-state defaults, cameras with their fades and
 * wipes, lights and fog, a stack of matrices in the console's fixed point, and, through the layer pass, the display
 * lists of every visible part sorted into nine render layers with their materials. In the wide versus scene the
 * pass drops lists wholly outside the console's 4:3 view. Matrices, cameras and light blocks are carved from the
 * frame's display-list arena; layer entries from a main-pool arena that lives for one pass. All state is global;
 * game threads only, one at a time. */

#include "game/math/matrix.h"
#include "game/math/vector_math.h"
#include "game/scene/geo_node.h"
#include "gu/gu.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
#include "game/math/math_compare.h"
#endif

struct MainPoolState;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Render context (each pointer null outside the subtree that sets it) ---- */

#define GEO_MODE_ICON_TRANSLUCENT 0x01 /* the creature icons' translucent render mode on layer 5 */
#define GEO_MODE_NO_SUBMIT 0x02        /* walk the tree but submit no display list */

#define GEO_MATRIX_LEVELS 32

typedef struct GeoMatrixStack {
    MtxF mtx[2 * GEO_MATRIX_LEVELS]; /* levels, then the unscaled form of level n at 32 + n */
    Mtx* fixed[GEO_MATRIX_LEVELS];
    u8 hasUnscaled[GEO_MATRIX_LEVELS];
    s32 top;
#ifdef __cplusplus
    bool operator==(const GeoMatrixStack&) const = default;
#endif
} GeoMatrixStack;

typedef struct GeoScaleStack {
    Vec3f scale[GEO_MATRIX_LEVELS];
    s32 top;
#ifdef __cplusplus
    bool operator==(const GeoScaleStack&) const = default;
#endif
} GeoScaleStack;

/* The scale stack's base, the unit scale (game data). */
extern Vec3f D_80060464;

/* ---- Rendering a tree ---- */
void Geo_RenderRootNode(GraphNode* root);
void Geo_ProcessNodeChildren(GraphNode* node);
void Geo_ProcessCallbacks(GraphNode* node, s32 code);
void GeoRender_SetMode(u32 mode);
void GeoRender_AdvanceFrameCounter(void);
s32 GeoRender_IsModelFrameCurrent(void);
/* The float matrix n levels below the top (n <= 0); null for n > 0. */
MtxF* GeoRender_GetRelativeMatrix(s32 n);
void GeoRender_RecordAnchorPosition(s32 id);
Vec3f* GeoRender_FindAnchorPosition(DisplayObject* object, s32 id, Vec3f* dest);

/* ---- Matrix and scale stacks ---- */
void GeoRender_InitMatrixStack(void);
void GeoRender_CommitMatrix(void);
void GeoRender_SetMatrix(MtxF* m);
void GeoRender_PushMultipliedMatrix(MtxF* m);
void GeoRender_PushScaledMatrix(Vec3f* v);
void GeoRender_ResetTransformStack(void);
void GeoRender_PushScale(Vec3f* v);

/* ---- Handlers by node kind ---- */
void Geo_NodeReference(GraphNode* node);
void Geo_NodeCamera(GraphNode* node);
/* The float view matrix of the camera being drawn; null while no camera is. */
MtxF* GeoRender_GetCurrentViewMatrix(void);
void Geo_NodeType3Pass(GraphNode* node);
void Geo_NodeModelRoot(GraphNode* node);
void Geo_NodeOrtho(GraphNode* node);
void Geo_NodePerspective(GraphNode* node);
void Geo_NodeBackground(GraphNode* node);
void Geo_NodeClearDepth(GraphNode* node);
void Geo_NodeType9Empty(GraphNode* node);
void GeoRender_SetFog(GraphNode* node);
void Geo_NodeLight(GraphNode* node);
void Geo_NodeType12Empty(GraphNode* node);
void Geo_NodeAmbientLight(GraphNode* node);
void Geo_NodeTextureBank(GraphNode* node);
void Geo_NodeShadow(GraphNode* node);
void Geo_NodeDepthRange(GraphNode* node);
void Geo_NodeSwitchCase(GraphNode* node);
void Geo_NodeTranslateRotate(GraphNode* node);
void Geo_NodeTranslate(GraphNode* node);
void Geo_NodeAnimatedPart(GraphNode* node);
void Geo_NodeDisplayListPart(GraphNode* node);
void Geo_NodeModelPart(GraphNode* node);
void Geo_NodeDisplayListMatrix(GraphNode* node);
void Geo_NodeBillboard(GraphNode* node);
void Geo_NodeDisplayList(GraphNode* node);
void Geo_NodeMaterial(GraphNode* node);
void Geo_NodeAnchor(GraphNode* node);
void Geo_NodeText(GraphNode* node);

/* ---- Layers and materials ---- */

typedef struct GeoLayerEntry {
    struct GeoLayerEntry* next;
    u8 restoreAfter;
    u8 textureMode; /* non-zero: environment-mapped */
    u8 combineMode;
    u8 lodFraction;
    uintptr_t dl; /* as game code holds it */
    uintptr_t mtx;
    s32 primColor;
    s32 fogColor; /* alpha 0: no fog of its own */
    uintptr_t texture;
    uintptr_t palette;
    uintptr_t materialDisplayList;
} GeoLayerEntry;

typedef struct {
    uintptr_t lastMatrix;
    u32 primColor;
    u32 fogColor;
    uintptr_t texture;
    uintptr_t palette;
    uintptr_t displayList; /* the material list of the bound texture */
    u8 combineMode;
    u8 primLodFraction;
    u8 textureGenActive;
    u8 layer;
    u8 flags;       /* the list node's render flags & 3 */
    u8 syncPending; /* 1 once a state change has had its pipe sync in this pass */
} GeoLayerRenderState;

#define GEO_COMBINE_MODES 15
#define GEO_SUBMIT_TEXTURE_MODE 0x80 /* layer bit: layer 4 takes the object's texture mode too */

/* Game data. */
extern u32 D_800604A4[4][GEO_LAYER_COUNT]; /* second-cycle render modes by [flags][layer] */
/* Combine-mode arguments by combine mode. */
extern u8 D_80060534[GEO_COMBINE_MODES][16];
extern s16 D_80060624[4]; /* width granules by texel size */

void GeoRender_SubmitLayerDisplayList(s16 layer, uintptr_t dl, uintptr_t mtx, s32 restore);
void Geo_NodeModelPartRoot(GeoLayerListNode* listNode);
void GeoRender_DrawModelLayers(GeoLayerListNode* listNode);
void Gfx_SetCombineMode(Gfx* gfx, s32 a0, s32 b0, s32 c0, s32 d0, s32 Aa0, s32 Ab0, s32 Ac0, s32 Ad0, s32 a1, s32 b1,
                        s32 c1, s32 d1, s32 Aa1, s32 Ab1, s32 Ac1, s32 Ad1);
void GeoRender_SetCombineMode(Gfx* gfx, const u8* record);

/* The steps of the pass; each appends at gGfxBuffer.displayListHead. */
void GeoRender_InitLayerState(GeoLayerRenderState* state, GeoLayerListNode* listNode);
void GeoRender_SetLayerRenderMode(GeoLayerRenderState* state);
void GeoRender_ResetMaterialState(GeoLayerRenderState* state);
void GeoRender_ApplyEntryFog(GeoLayerRenderState* state, const GeoLayerEntry* entry);
void GeoRender_ClearEntryFog(GeoLayerRenderState* state, const GeoLayerEntry* entry);
void GeoRender_ApplyEntryPrimColor(GeoLayerRenderState* state, const GeoLayerEntry* entry);
void GeoRender_ApplyEntryCombineMode(GeoLayerRenderState* state, const GeoLayerEntry* entry);
void GeoRender_DisableTexture(GeoLayerRenderState* state);
void GeoRender_BindTexture(GeoLayerRenderState* state, const GeoLayerEntry* entry);
void GeoRender_EnableTextureGeneration(GeoLayerRenderState* state);
void GeoRender_DrawEntryDisplayList(GeoLayerRenderState* state, const GeoLayerEntry* entry);

/* ---- Screen overlays ---- */
void GeoOverlay_Draw(CameraOverlay* overlay, CameraOrthographic* orthographic);
Vtx* GeoOverlay_BuildFadeQuad(CameraOverlay* overlay, CameraOrthographic* orthographic);
void GeoOverlay_DrawFadeQuad(CameraOverlay* overlay, CameraOrthographic* orthographic);
Vtx* GeoOverlay_BuildRotatingQuad(CameraOverlay* overlay);
void GeoOverlay_DrawRotatingQuad(CameraOverlay* overlay);
void GeoOverlay_SetRotatedVertex(Vtx* vertex, CameraOverlay* overlay, s32 cx, s32 cy, s32 dx, s32 dy, s32 s, s32 t);

/* ---- Culling outside the 4:3 view ---- */

enum {
    GEO_SIDES_LEFT = 1,
    GEO_SIDES_RIGHT = 2,
    GEO_SIDES_INSIDE = 4,
    GEO_SIDES_UNKNOWN = 8,
    GEO_SIDES_NO_VERTICES = 32
};

/* Where the vertices of a native list fall against the view volume of mvp: GEO_SIDES_*. */
s32 Port_DlSides43(const Gfx* dl, const MtxF* mvp, s32 depth);

/* ---- Model node kinds ---- */
/* What the renderer asks of the models' animation for the node kinds that carry it: display objects, animated parts
 * and materials. The models hand this table over when the game is composed; without it those nodes draw their
 * resting pose. */
typedef struct GeoModelNodeKinds {
    /* A display object is entered: its transform curves and event track become the active contexts. */
    void (*beginObject)(DisplayObject* object, s32 advance);
    /* Channel group `group` of the active curves into t, r, s; 0 leaves them when no curve drives the group. */
    s32 (*partPose)(s32 group, Vec3f* t, Vec3s* r, Vec3f* s);
    /* The frame value of event track `track` of the active event track, or < 0. */
    s32 (*eventValue)(s32 track);
    /* Around the children of a display object drawn with per-object hooks. */
    void (*updateObject)(s32 effectSlot);
    void (*finalizeObject)(s32 effectSlot, s32 objectType);
    /* The active contexts closed: at a model root and after each display object. */
    void (*closeContexts)(void);
} GeoModelNodeKinds;
/* Kept across resets, like the other seams the game fills at composition; null: no model animation. */
void GeoRender_SetModelNodeKinds(const GeoModelNodeKinds* kinds);
const GeoModelNodeKinds* GeoRender_GetModelNodeKinds(void);

#ifdef __cplusplus
}

#define GEO_CULL_LIST_MAX 1024

// The module's state, reset whole with the rest of the game's.
struct GeoRenderState {
    // The render context; each pointer null outside the subtree that sets it.
    u32 D_80060480 = 0;                          /* GEO_MODE_* for the next render only */
    u16 D_80060484 = 0;                          /* the render-frame counter */
    CameraNode* D_80060488 = nullptr;            /* the camera being drawn */
    GeoType3Node* D_8006048C = nullptr;          /* the scene root */
    GeoModelRootNode* D_80060490 = nullptr;      /* the model root */
    GeoLayerListNode* D_80060494 = nullptr;      /* the layer list whose pass runs */
    GraphNode* D_80060498 = nullptr;             /* the perspective list, set by Geo_ProcessCallbacks only */
    DisplayObject* D_8006049C = nullptr;         /* the display object */
    GeoTextureBankNode* D_800604A0 = nullptr;    /* the texture bank */
    Mtx* D_800AB248[GEO_PART_MATRIX_SLOTS] = {}; /* each model part slot's fixed matrix while the part draws */
    GeoMatrixStack D_800AB460 = {};              /* the matrix stack of the walk */
    GeoScaleStack D_800AC508 = {};               /* the scale stack of the walk */
    // The current material, set by material nodes and taken by each submission.
    u8 D_800AB448 = 0;                          /* combine mode: a row of D_80060534 */
    u32 D_800AB450 = 0xFFFFFFFF;                /* primitive colour */
    u32 D_800AB44C = 0xFFFFFF00;                /* fog colour */
    GeoTexture* D_800AB454 = nullptr;           /* texture, null for none */
    GeoPalette* D_800AB458 = nullptr;           /* palette, null for none */
    Gfx* D_800AB45C = nullptr;                  /* material list */
    struct MainPoolState* D_800AB240 = nullptr; /* the pool state the layer entries of the pass come from */
    // Set by a scene around its render: drop lists wholly outside the 4:3 view.
    s32 portCullOutside43 = 0;
    // The culling lists the traversal sets and the layer pass reads.
    s32 portInPerspective = 0;
    s32 portPartDepth = 0;
    GeoLayerEntry* portCullSkip[GEO_CULL_LIST_MAX] = {};
    s32 portCullSkipCount = 0;
    GeoLayerEntry* portCullPieceEntries[GEO_CULL_LIST_MAX] = {};
    s32 portCullPieceCount = 0;
    s32 portCullPieceSides = 0;
    // What one render has already reported, so that a scene that runs short says so once a frame, not once a node.
    struct Reports {
        bool arenaShort = false;
        bool entriesShort = false;
        bool badLayer = false;
        bool deepStack = false;
        bool operator==(const Reports&) const = default;
    } reports;
    bool operator==(const GeoRenderState&) const = default;
};
extern GeoRenderState gGeoRender;

namespace GeoRender {

// The render context, the stacks, the material state and the culling lists as at program start.
void Reset();

} // namespace GeoRender
#endif

#endif
