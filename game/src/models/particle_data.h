#ifndef GAME_FRAGMENTS_PARTICLE_DATA_H
#define GAME_FRAGMENTS_PARTICLE_DATA_H

/* The data of the model-callback fragments: the model particles of both effect slots with their per-render
 * counters, the particles' start values and smoke timing, and the textures and lists of the stage's fire effects.
 * The tables are the game's data; the particles and counters start empty whenever the fragment is loaded. */

#include "game/math/vector_math.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MODEL_PARTICLE_SLOTS 2
#define MODEL_PARTICLES_PER_SLOT 10
#define MODEL_SMOKE_FRAME_SETS 18
#define FIRE_FX_FRAMES 8

typedef struct {
    s16 active; /* 1 live */
    Vec3f position;
    Vec3f velocity;
    Vec3f scale;
    s16 age; /* draws since the spawn */
} ModelParticle;

extern ModelParticle sModelParticles[MODEL_PARTICLE_SLOTS][MODEL_PARTICLES_PER_SLOT];
extern s32 sModelParticleDrawCount;     /* particles drawn in the current object's render */
extern s32 sModelParticleCallbackCount; /* particle callbacks run in the current object's render */
extern Vec3f sModelParticleResetPosition;
extern Vec3f sModelParticleResetVelocity;
extern Vec3f sModelParticleResetScale;
extern Vec3f sModelParticleSpawnScale;
extern s16 sModelSmokeSpawnFrames[MODEL_SMOKE_FRAME_SETS][6];
extern s16 sModelSmokeSpawnFrameSets[MODEL_SMOKE_FRAME_SETS];

/* The fire effects' textures and lists, as addresses the way the fragment's data holds them. */
extern u32 sFlameBackdropTextures[FIRE_FX_FRAMES];
extern u32 sFireOverlayTextures[FIRE_FX_FRAMES];
extern uintptr_t sFlameBackdropPreTextureDL;
extern uintptr_t sFlameBackdropPostTextureDL;
extern uintptr_t sFireOverlaySetupDL;

#ifdef __cplusplus
}

namespace ModelParticles {

// Every particle inactive and the counters and scroll offsets at 0, as when the fragment is loaded.
void Reset();

} // namespace ModelParticles
#endif

#endif
