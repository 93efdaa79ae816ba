#ifndef GAME_VORP_ICON_H
#define GAME_VORP_ICON_H

/* Creature icons and the model preview: a one-model scene graph rendered off-screen into 16-bit images. The icon
 * renderer keeps a row of slots, each with its own image, and renders the pending ones one at a time as the
 * background loader delivers their models; the preview keeps one image that it redraws every frame with the model
 * turning by itself or under the d-pad. Everything lives in the scene's main-pool memory. Game-state thread only. */

#include "game/gfx/gfx_rect.h"
#include "game/math/color.h"
#include "game/math/vector_math.h"
#include "game/models/model_loader.h"
#include "game/records/battle_crin.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ---- */

/* VorpIconRenderer.flags */
#define VORP_ICON_REQUEST_IN_FLIGHT 0x01

/* VorpIconSlot.flags */
#define VORP_SLOT_PENDING 0x0001
#define VORP_SLOT_FROM_CRIN 0x0002
#define VORP_SLOT_RECOLOR_OWED 0x0004

/* VorpModelPreview.flags */
#define VORP_PREVIEW_FROM_CRIN 0x0001
#define VORP_PREVIEW_DPAD 0x0002
#define VORP_PREVIEW_IDLE_SPIN 0x0004

/* Species numbers outside 1-151 show this model (the decoy doll). */
#define VORP_ICON_FALLBACK_MODEL 152

typedef union {
    u16 species;
    BattleCrin* crin;
} VorpIconSource;

typedef struct {
    s16 flags;     /* VORP_SLOT_* */
    u16 fillColor; /* RGBA5551 with the coverage bit clear */
    VorpIconSource source;
    f32 scale;
    GfxImage* image;
    ModelColorVariant colorVariant;
} VorpIconSlot;

typedef struct {
    u8 flags; /* VORP_ICON_* */
    u8 slotCount;
    s8 nextSlot; /* the slot being loaded, or the first to look at */
    s8 lastRenderedSlot;
    ModelLoadContext* loadContext;
    VorpIconSlot* slots;
    GraphNode* rootNode;
    DisplayObject* displayObject;
    GfxImage* depthImage;
} VorpIconRenderer;

typedef struct {
    u16 flags; /* VORP_PREVIEW_* */
    u16 fillColor;
    s16 width, height;
    s16 backgroundWidth, backgroundHeight;
    u16* backgroundImage;
    s16 idleTimer; /* frames before the idle spin resumes */
    s16 spinSpeed;
    VorpIconSource source;
    f32 scale;
    ModelLoadContext* loadContext;
    GraphNode* rootNode;
    DisplayObject* displayObject;
    GfxImage* colorImage;
    GfxImage* depthImage;
} VorpModelPreview;

/* The icon scene's layout, in host words: a camera over one model node that calls VorpIcon_CaptureGeoNode. */
extern const uintptr_t D_80060740[];

/* ---- Icons ---- */

VorpIconRenderer* VorpIcon_CreateRenderList(ModelLoadContext* loadContext, s32 slotCount, s32 width, s32 height);
void VorpIcon_CreateScene(VorpIconRenderer* renderer, s32 width, s32 height);
s32 VorpIcon_CaptureGeoNode(s32 code, GraphNode* node);
void VorpIcon_ResetSlots(VorpIconRenderer* renderer);
void VorpIcon_SetSpeciesSlot(VorpIconRenderer* renderer, s32 slot, s32 species, u16 fillColor);
void VorpIcon_SetCrinSlot(VorpIconRenderer* renderer, s32 slot, BattleCrin* crin, u16 fillColor);
void VorpIcon_RenderSlot(VorpIconRenderer* renderer, s32 slot);
/* Each returns the slot rendered by this call, or -1. */
s32 VorpIcon_ProcessNextSlot(VorpIconRenderer* renderer, s32 block);
s32 VorpIcon_ProcessAllSlots(VorpIconRenderer* renderer);
s32 VorpIcon_RenderNextSlotBlocking(VorpIconRenderer* renderer);
void VorpIcon_RedrawSlot(VorpIconRenderer* renderer, s32 slot);
/* The slot image's pixels; null for a slot at or beyond slotCount. */
u8* VorpIcon_GetImage(VorpIconRenderer* renderer, s32 slot);
s32 VorpIcon_AreSlotsIdle(VorpIconRenderer* renderer);
/* Recolours the image's big-endian pixels in place and tells the renderer that they changed. */
void VorpIcon_AdjustImageColors(GfxImage* image, ModelColorVariant colorVariant);

/* ---- Preview ---- */

VorpModelPreview* VorpIcon_CreateModelPreview(ModelLoadContext* loadContext, s32 width, s32 height, s32 viewX,
                                              s32 viewY, s32 backgroundWidth, s32 backgroundHeight,
                                              u16* backgroundImage);
void VorpIcon_InitPreviewScene(VorpModelPreview* preview, s32 x, s32 y, s32 w, s32 h);
s32 VorpIcon_CapturePreviewGeoNode(s32 code, GraphNode* node);
void VorpIcon_SetPreviewCrin(VorpModelPreview* preview, BattleCrin* crin, u16 fillColor);
void VorpIcon_SetPreviewSpecies(VorpModelPreview* preview, s32 species, u16 fillColor);
/* Update and render; returns the colour image's pixels. */
u8* VorpIcon_RenderPreview(VorpModelPreview* preview);
void VorpIcon_UpdatePreview(VorpModelPreview* preview);
void VorpIcon_DrawPreview(VorpModelPreview* preview);
/* The d-pad of the current controller turns the rotation; returns 1 when a direction was held. */
s32 VorpIcon_HandlePreviewInput(Vec3s* rotation);
void VorpIcon_AdvancePreviewMotion(VorpModelPreview* preview);

#ifdef __cplusplus
}

namespace VorpIcon {

// No scene being built and no node captured, as at program start.
void Reset();

} // namespace VorpIcon
#endif

#endif
