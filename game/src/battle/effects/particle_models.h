#ifndef GAME_BATTLE_EFFECTS_PARTICLE_MODELS_H
#define GAME_BATTLE_EFFECTS_PARTICLE_MODELS_H

/* Particles that show a small effect model instead of a textured quad: the shared set-up by variant (a borrowed
 * owner display context, a model and an optional animation), the behaviours that only play a model, the node
 * callbacks that colour a model from its particle or draw two scrolling textures, the two-tile builders the effect
 * materials use, and four small effects on the same pattern: the move 86 sparks, the sleep marker, a per-species
 * offset and the embers of species 6. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"
#include "game/scene/geo_node.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Texture pairs of model nodes ---- */

/* A node argument naming two textures; its console form is 12 big-endian bytes (u32 A, u32 B, 2 unused, s16). */
typedef struct EffectTexturePair {
    const void* textureA;
    const void* textureB;
    u8 reserved[2];
    s16 variant;
#ifdef __cplusplus
    bool operator==(const EffectTexturePair&) const = default;
#endif
} EffectTexturePair;

#define EFFECT_TEXTURE_PAIR_RING 8
/* Converted console pairs, used in turn: a record stays valid for the next seven conversions. */
typedef struct EffectTexturePairRing {
    EffectTexturePair records[EFFECT_TEXTURE_PAIR_RING];
    u32 counter;
#ifdef __cplusplus
    bool operator==(const EffectTexturePairRing&) const = default;
#endif
} EffectTexturePairRing;

/* A node argument as a pair: a console address the lifting, the blob or the fragment maps know is read into the
 * ring's next record; an address in the console's ranges that none knows gives null (logged once); anything else
 * is a host pointer and used as it is. Null for 0. */
const EffectTexturePair* BattleAnim_ResolveTexturePair(EffectTexturePairRing* ring, uintptr_t arg);

/* ---- Model set-up and model behaviours ---- */

/* Mode 0 binds the model with its animation, 1 with the animation reversed, 2 without; other modes bind nothing.
 * Without a free owner display context the particle ends here. */
void BattleAnim_SelectParticleModelFrames(Particle* p, s32 mode);
void BattleAnim_InitializeParticleModel(Particle* p);
void BattleAnim_CallbackInitModelAnimMode2(Particle* p);
void BattleAnim_CallbackInitModelAnimWait(Particle* p);
void BattleAnim_RunMove138UseEffect(Particle* p);
void BattleAnim_RunScaryEyes(Particle* p);
void BattleAnim_RunFillScreenOverlay(Particle* p);

/* ---- Node callbacks and builders: callbacks act in phase 2 only ---- */

/* Returns the slot after the G_ENDDL. */
Gfx* Gfx_SetParticlePrimEnvColors(Gfx* list);
/* Node callbacks in the scene graph's shape (the node is a display-list node); they answer 0. */
s32 ParticleEffect_AllocateGfxIfNeeded(s32 phase, GraphNode* node);
s32 ParticleEffect_AllocateGfxAndDraw(s32 phase, GraphNode* node);
/* `variant` is not read: the owning particle's byteParam2 picks the row. Returns the slot after the G_ENDDL. */
Gfx* Gfx_DrawParticleTextureWithParams(Gfx* list, uintptr_t pair, u16 variant);
/* 16 commands, no G_ENDDL; returns the slot after them. `size` in 4-bit texels, square. */
Gfx* BattleAnim_BuildAnimatedTileDisplayList(Gfx* list, const void* texture, s16 size, s32 mask, s32 s0, s32 t0,
                                             s32 shiftS0, s32 shiftT0, s32 s1, s32 t1, s32 shiftS1, s32 shiftT1);
/* The same with textureA on tile 0 and textureB on tile 1; a pair that does not resolve writes nothing. */
Gfx* BattleAnim_BuildAnimatedTileDisplayListFromStruct(Gfx* list, uintptr_t pair, s16 size, s32 mask, s32 s0, s32 t0,
                                                       s32 shiftS0, s32 shiftT0, s32 s1, s32 t1, s32 shiftS1,
                                                       s32 shiftT1);
void BattleAnim_SetupReflectiveCamera(void);

/* ---- Move 86 sparks ---- */

void BattleAnim_InitializeMove086Use(void);
void BattleAnim_InitializeMove086Hit(void);
void BattleAnim_SetupMove86StartDescriptor24(Particle* p);
void BattleAnim_CallbackMove86StartDescriptor24(Particle* p);
void BattleAnim_SetupMove86EndDescriptor24(Particle* p);
void BattleAnim_RunMove086HitEffect(Particle* p);

/* ---- Sleep marker ---- */

/* Battle-fragment data: the marker's scale for species 130 and 131. */
extern f32 sSleepEffectScale130;
extern f32 sSleepEffectScale131;
void BattleAnim_StartEffect1Sleep(void);
void BattleAnim_ApplyEffect1SpeciesMotion(Particle* p);
void BattleAnim_SetupSleepMovePhaseFadeOut(Particle* p);
void BattleAnim_SleepMovePhaseFadeOut(Particle* p);

/* ---- Species offset and the embers of species 6 ---- */

void BattleAnim_ApplyModelSpeciesOffset(Particle* p);
/* Only while the next game state is 0x8080 (back to the title) and only for species 6. */
void BattleAnim_SpawnSpecies006BoneDriftEmbers(s32 side);
void BattleAnim_InitBoneDriftMove052(Particle* p);
void BattleAnim_CallbackBoneDriftMove052(Particle* p);

#ifdef __cplusplus
}

namespace ParticleModelGfx {
// Every converted pair forgotten, as at program start.
void Reset();
} // namespace ParticleModelGfx
#endif

#endif
