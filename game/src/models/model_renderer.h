#ifndef GAME_MODEL_RENDERER_H
#define GAME_MODEL_RENDERER_H

/* Display objects and the slot models drawn beneath them. A display object is one placed instance of a model,
 * hung under one of two display roots that scenes attach to their scene graphs; a model is shown by making its
 * root the object's child. Slot models are soft-vertex flames (model_vertex.h) that a model's display-list
 * callbacks build and draw while the object renders: two slots, one per battle side, of three models each, whose
 * state advances once per hooked render of the object. Game threads only, one at a time. */

#include "game/math/color.h"
#include "game/math/matrix.h"
#include "game/models/model_vertex.h"
#include "game/scene/geo_compare.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

struct BattleSide;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Display roots and display objects ---- */

extern Vec3s D_8006045C; /* the zero rotation (game data) */

void ModelRenderer_InitDisplayRoots(void);
void ModelRenderer_AttachDisplayObject(DisplayObject* object);
void ModelRenderer_AttachSecondaryDisplayObject(DisplayObject* object);
/* Appends the model; an object keeps its old model too unless it was cleared first. */
void Model_InitDisplayObject(DisplayObject* object, s32 rootId, s32 objectType, GraphNode* model);
void ModelRenderer_ClearDisplayObject(DisplayObject* object);
/* Starts or finishes the load of a side's model; only a side whose load is asked for and not running. */
void BattleSide_RequestModelLoad(struct BattleSide* side);

/* ---- Slot models ---- */

#define SLOT_MODEL_SLOTS 2
#define SLOT_MODELS_PER_SLOT 3

/* The game's lists called around every slot model (console addresses of game data). */
#define SLOT_MODEL_MATERIAL_DL_ADDR 0x800744D8u
#define SLOT_MODEL_BLUE_MATERIAL_DL_ADDR 0x80074540u
#define SLOT_MODEL_END_DL_ADDR 0x800744C0u

typedef struct SlotMatrixBlock {
    MtxF matrix;       /* the slot's placement */
    MtxF parentMatrix; /* the level below the object's own */
    u8 unused[1024 - 2 * sizeof(MtxF)];
#ifdef __cplusplus
    bool operator==(const SlotMatrixBlock&) const = default;
#endif
} SlotMatrixBlock;

/* Slot model templates (game data). */
extern ModelSegment D_80075C10; /* the template for object type 146 */
extern ModelSegment D_80075A68; /* the template for every other object type */

void ModelRenderer_ResetSlot(s32 slot);
void ModelAnim_UpdateDisplayObjectAnimation(s32 effectSlot);
void ModelAnim_FinalizeDisplayObjectAnimation(s32 effectSlot, s32 objectType);
s32 ModelRenderer_GetActiveMode(void);
s32 ModelRenderer_IsSlotModelReady(s32 side);
void ModelRenderer_ClearSlotModels(s32 slot);
void ModelRenderer_UpdateSlotModel(void);
void ModelRenderer_UpdateSlotVertices(void);
/* Returns the command after the ones it writes. */
Gfx* ModelRenderer_DrawSlotModel(Gfx* gfx);
Gfx* ModelRenderer_SetSlotModelColor(Gfx* gfx);
void ModelRenderer_CacheSlotMatrices(s32 slot);
void ModelRenderer_ApplySlotScale(s32 slot);
void ModelRenderer_RebuildSlotMatrix(s32 slot);
void ModelRenderer_UnusedSlotLoop(s32 side);
s32 ModelPhase_IsIdle(void);
void ModelAnim_UpdateFrameChangeState(void);

#ifdef __cplusplus
}

// The module's state, reset whole with the rest of the game's.
struct ModelRendererState {
    GraphNode D_800AD1D0 = {};             /* the primary display root */
    GraphNode D_800AD1E8 = {};             /* the secondary display root */
    u16 D_800AFB30[SLOT_MODEL_SLOTS] = {}; /* 0 reset, 1 models to set up, 2 and 3 running (3: ready) */
    s16 D_800AFB28 = 0;                    /* the next slot model within the current object's render */
    u16 D_800AFB26 = 0;                    /* hooked renders since the last slot reset */
    /* Slot storage. */
    SlotMatrixBlock D_800AFB38[SLOT_MODEL_SLOTS] = {};                       /* each slot's placement matrices */
    TarvelModelSlot D_800B0338[SLOT_MODEL_SLOTS][SLOT_MODELS_PER_SLOT] = {}; /* the slot models */
    Vec3fCounter D_800B3218[TARVEL_SLOT_VERTICES] = {}; /* normal accumulators shared by the slot models' set-ups */
    u16 lastFrame = 0;
    bool frameChanged = false; // noted for nobody: the game keeps it without reading it
    bool reportedFourthModel = false;
    bool reportedLargeTemplate = false;
    bool reportedArenaShort = false;
    bool operator==(const ModelRendererState&) const = default;
};
extern ModelRendererState gModelRenderer;

namespace ModelRenderer {

// Display roots, slot states, slot models and their matrices as at program start.
void Reset();

} // namespace ModelRenderer
#endif

#endif
