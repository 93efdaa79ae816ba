#ifndef GAME_BATTLE_ANIM_AUXILIARY_EFFECT_H
#define GAME_BATTLE_ANIM_AUXILIARY_EFFECT_H

/* A small pool of camera-facing sparkles beside the particles: two effects of 20 sparkles each, taken by the
 * trail effects that drop sparkles along their paths. A sparkle pulses in size over its life and sinks slowly;
 * its owner spawns, updates and draws it. Game-state thread only. */

#include "game/math/matrix.h"

#ifdef __cplusplus
#include "game/math/math_compare.h"
#endif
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

inline bool operator==(const AuxiliaryEffectNode& a, const AuxiliaryEffectNode& b) {
    return a.active == b.active && a.unused == b.unused && a.frame == b.frame && a.duration == b.duration &&
           a.scale == b.scale && a.position == b.position;
}

inline bool operator==(const AuxiliaryEffect& a, const AuxiliaryEffect& b) {
    for (s32 i = 0; i < AUXILIARY_EFFECT_NODES; i++) {
        if (!(a.nodes[i] == b.nodes[i])) {
            return false;
        }
    }
    return a.inUse == b.inUse;
}

// A field added to the records changes their size; the comparisons above must then name it.
static_assert(sizeof(AuxiliaryEffectNode) == 24 && sizeof(AuxiliaryEffect) == 4 + 24 * AUXILIARY_EFFECT_NODES);

/* The pool in one record, so that the game's reset frees the effects an interrupted trail still held. */
struct AuxiliaryEffectsState {
    AuxiliaryEffect auxiliaryEffects[AUXILIARY_EFFECTS] = {};
    bool operator==(const AuxiliaryEffectsState&) const = default;
};
extern AuxiliaryEffectsState gAuxiliaryEffects;

namespace AuxiliaryEffects {
// Both effects free and every sparkle gone, as at program start.
void Reset();
} // namespace AuxiliaryEffects
#endif

#endif
