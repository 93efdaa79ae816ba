#ifndef GAME_FRAGMENTS_MODEL_CALLBACKS_H
#define GAME_FRAGMENTS_MODEL_CALLBACKS_H

/* The model-callback fragments: the particles that creature models give off from the part carrying the callback
 * (smoke, embers, sparkles, bubbles), ten per effect slot, and the stage's fire effects. Each callback builds its
 * list in the frame's display-list arena before the node renders. Game threads only. */

#include "game/models/particle_data.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Model particles ---- */
s32 ModelCallback_Particles(s32 code, GraphNode* node);
void ModelParticle_ResetSlot(s32 slot, s32 i);
void ModelParticle_ResetEffectSlot(s32 slot);
void ModelParticle_ResetFrameCounters(void);
/* Starts one particle of the current display object in the first free place of its pool. */
void ModelParticle_Spawn(ModelParticle* particles);
/* The current display object's spawn check. */
void ModelParticle_UpdateSpawn(ModelParticle* particles);
/* Draws one particle and ages it; returns the end of the commands. */
Gfx* ModelParticle_Draw(Gfx* gfx, ModelParticle* particle, const u32* addresses, s32 slot);
Gfx* ModelParticle_DrawAll(Gfx* gfx, ModelParticle* particles, const u32* addresses, s32 slot);

/* ---- Fire effects ---- */
s32 FireFx_FlameBackdropGeoCallback(s32 code, GraphNode* node);
Gfx* FireFx_BuildFlameBackdropDisplayList(Gfx* gfx, s32 frame);
s32 FireFx_FlickerOverlayGeoCallback(s32 code, GraphNode* node);
Gfx* FireFx_BuildFlickerOverlayDisplayList(Gfx* gfx, s32 frame, uintptr_t mesh);
s32 FireFx_ScrollOverlayGeoCallback(s32 code, GraphNode* node);
Gfx* FireFx_BuildScrollOverlayDisplayList(Gfx* gfx, uintptr_t mesh);
s32 FireFx_ScrollMaterialGeoCallback(s32 code, GraphNode* node);
Gfx* FireFx_BuildScrollMaterialDisplayList(Gfx* gfx);

#ifdef __cplusplus
}
#endif

#endif
