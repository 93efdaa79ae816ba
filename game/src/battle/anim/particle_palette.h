#ifndef GAME_BATTLE_ANIM_PARTICLE_PALETTE_H
#define GAME_BATTLE_ANIM_PARTICLE_PALETTE_H

/* The battle's one particle palette: 64 colours, two index sets, a random set and primitive/environment pairs.
 * Effects never carry colours of their own; they set or ease their primitive and environment colours toward
 * palette entries. Alpha is never touched. Indices come from effect code and emitter bytes: one past its table
 * is bounded to the last entry and logged. Game-state thread only. */

#include "game/battle/anim/particle_pool.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PARTICLE_PALETTE_COLORS 64
#define PARTICLE_PALETTE_SET_SIZE 8
#define PARTICLE_PALETTE_RANDOM_SET_SIZE 5
/* Room for the pairs the lifted data gives; the powder clouds name pair 67. */
#define PARTICLE_PALETTE_PAIRS 128

typedef struct ParticlePalette {
    u8 colors[PARTICLE_PALETTE_COLORS][3];
    u8 setA[PARTICLE_PALETTE_SET_SIZE]; /* the first six: the rainbow and random tint cycles */
    u8 setB[PARTICLE_PALETTE_SET_SIZE];
    u8 randomSet[PARTICLE_PALETTE_RANDOM_SET_SIZE];
    u8 filler[3];
    u8 pairs[PARTICLE_PALETTE_PAIRS][2]; /* primitive colour, environment colour */
} ParticlePalette;

/* Battle-fragment data, filled from its console bytes at the battle's set-up (ParticlePalette_Load). */
extern ParticlePalette gParticlePalette;

/* Console bytes before the pairs: the colours, both sets, the random set and the filler. */
#define PARTICLE_PALETTE_HEAD_BYTES 216

void ParticleGfx_CopyPaletteRgb(u8* out, u16 colour);
void ParticleGfx_CopyPalettePairRgb(u8* prim, u8* env, u16 pair);
void ParticleGfx_RecolorPrim(Particle* p, u16 colour);
void ParticleGfx_RecolorEnv(Particle* p, u16 colour);
void ParticleGfx_RecolorPrimEnvFromPalettePair(Particle* p, u16 pair);
void ParticleGfx_RecolorPrimFromPaletteSetA(Particle* p, s16 i);
void ParticleGfx_RecolorEnvFromPaletteSetA(Particle* p, s16 i);
void ParticleGfx_RecolorPrimFromPaletteSetB(Particle* p, s16 i);
void ParticleGfx_RecolorEnvFromPaletteSetB(Particle* p, s16 i);
void ParticleGfx_RecolorPrimEnvFromPaletteSetA(Particle* p, s16 i);
void ParticleGfx_RecolorPrimEnvFromPaletteSetB(Particle* p, s16 i);
void ParticleGfx_RecolorPrimRandomPalette(Particle* p);
void ParticleGfx_RecolorEnvRandomPalette(Particle* p);
/* One step of every channel toward the colour; 1 when all have arrived. */
s32 ParticleGfx_ApproachPrimPalette(Particle* p, u16 colour, u8 step);
s32 ParticleGfx_ApproachEnvPalette(Particle* p, u16 colour, u8 step);
s32 ParticleGfx_ApproachPrimEnvPalettePair(Particle* p, u16 pair, u8 step);
void ParticlePalette_UnusedNop(void);

#ifdef __cplusplus
}

#include "game/battle/battle_fragment_bytes.h"

namespace ParticlePaletteData {
// Fills the palette from the console bytes at `addr`: the head, then as many whole pairs as the data holds, up to
// the palette's room. False when the head is not there; the palette is then all zero.
bool Load(u32 addr, BattleFragmentBytes::Reader read);
} // namespace ParticlePaletteData
#endif

#endif
