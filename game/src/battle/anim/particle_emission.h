#ifndef GAME_BATTLE_ANIM_PARTICLE_EMISSION_H
#define GAME_BATTLE_ANIM_PARTICLE_EMISSION_H

/* What a firing emitter slot does, chosen by its anchor mode: particles around the owner (standard, a staggered
 * batch, or one), a screen particle, or no particle but the effect state or a queued effect list 9. Bursts copy a
 * running particle's placement into new particles with a new behaviour. Every failed allocation is skipped.
 * Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Anchor modes that choose an emission other than the standard one. */
#define PARTICLE_ANCHOR_BATCHED 18
#define PARTICLE_ANCHOR_SCREEN_CENTRE 22
#define PARTICLE_ANCHOR_EFFECT_STATE 23
#define PARTICLE_ANCHOR_SCREEN_ORIGIN 24
#define PARTICLE_ANCHOR_EFFECT_LIST9 25
#define PARTICLE_ANCHOR_SINGLE 26
/* Given to burst children: no anchor rule moves them. */
#define PARTICLE_ANCHOR_NONE 28

void BattleAnim_DispatchParticleEmission(BattleAnimEffectSlot* slot);
void BattleAnim_SpawnStandardParticles(BattleAnimEffectSlot* slot);
/* param0 / param1 particles at param0 = step, 2 x step, ...; the slot's param0 becomes the step. A step below 1
 * emits nothing. */
void BattleAnim_SpawnBatchedParticles(BattleAnimEffectSlot* slot);
void BattleAnim_SpawnSingleParticle(BattleAnimEffectSlot* slot);
/* Every particle of the chain from the slot, spawn indices counting up from `index`. */
void BattleAnim_InitializeParticleFromEffect(Particle* chain, ActiveVorplin* owner, BattleAnimEffectSlot* slot,
                                             s16 index);
/* A screen particle at (x, y) in 320x240 coordinates, or the failure marker. */
Particle* BattleAnim_CreateProceduralParticle(s16 x, s16 y, s32 rotation, f32 scale);

/* Stops at the first failed allocation. */
void BattleAnim_EmitParticleBurst(Particle* source, ParticleCallback callback, ParticleDescriptor* descriptor,
                                  s16 count);
void BattleAnim_EmitParticleBurstWithMetadata(Particle* source, ParticleCallback callback,
                                              ParticleDescriptor* descriptor, s16 count, s16 byteParam1,
                                              s16 byteParam2);
/* Children of a status effect (list 4) become list 0: cleanups and owner stops leave them alone. */
void BattleAnim_CloneParticleState(Particle* dst, Particle* src, ParticleCallback callback,
                                   ParticleDescriptor* descriptor, s32 spawnIndex);

#ifdef __cplusplus
}
#endif

#endif
