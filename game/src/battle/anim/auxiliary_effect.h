#ifndef GAME_BATTLE_ANIM_AUXILIARY_EFFECT_H
#define GAME_BATTLE_ANIM_AUXILIARY_EFFECT_H

/* A small pool of camera-facing sparkles beside the particles: two effects of 20 sparkles each, taken by the
 * trail effects that drop sparkles along their paths. A sparkle pulses in size over its life and sinks slowly;
 * its owner spawns, updates and draws it. Game-state thread only. */

#include "game/math/matrix.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define AUXILIARY_EFFECTS 2
#define AUXILIARY_EFFECT_NODES 20

typedef struct AuxiliaryEffectNode {
    s16 active;
    s16 unused;
    s16 frame;
    s16 duration; /* the last frame it lives */
    f32 scale;    /* its peak size */
    Vec3f position;
} AuxiliaryEffectNode;

typedef struct AuxiliaryEffect {
    s16 inUse;
    AuxiliaryEffectNode nodes[AUXILIARY_EFFECT_NODES];
} AuxiliaryEffect;

extern AuxiliaryEffect sAuxiliaryEffects[AUXILIARY_EFFECTS];
/* The battle data's display list drawn for every sparkle (null: the sparkle's matrix alone). */
extern Gfx* sAuxiliaryEffectDisplayList;

void AuxiliaryEffect_Init(void);
/* The index of the effect taken, or -1 when both are held. */
s16 AuxiliaryEffect_Alloc(void);
/* Dropped when the effect is free or all its sparkles live. */
void AuxiliaryEffect_Spawn(s16 effect, f32 x, f32 y, f32 z, s16 duration, f32 scale);
void AuxiliaryEffect_Update(s16 effect);
/* Appends every live sparkle facing the camera being drawn; returns the advanced pointer. */
Gfx* AuxiliaryEffect_Draw(s16 effect, Gfx* gfx);
Gfx* AuxiliaryEffect_DrawOne(Gfx* gfx, AuxiliaryEffectNode* node, Mtx* billboard);
s32 AuxEffect_GetId(s32 id);
void AuxiliaryEffect_UnusedNopA(void);
void AuxiliaryEffect_UnusedNopB(void);

#ifdef __cplusplus
}
#endif

#endif
