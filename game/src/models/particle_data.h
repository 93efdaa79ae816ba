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

typedef struct ModelParticle {
    s16 active; /* 1 live */
    Vec3f position;
    Vec3f velocity;
    Vec3f scale;
    s16 age; /* draws since the spawn */
    // Field by field: Vec3f has no comparison of its own.
    bool operator==(const ModelParticle& o) const {
        const auto same = [](const Vec3f& a, const Vec3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
        return active == o.active && same(position, o.position) && same(velocity, o.velocity) && same(scale, o.scale) &&
               age == o.age;
    }
} ModelParticle;

/* The fire effects' offsets into the current list and material. */
typedef struct ModelFireEffect {
    s32 overlayOffset = 0;
    s32 materialOffset = 0;
    bool operator==(const ModelFireEffect&) const = default;
} ModelFireEffect;

struct ModelParticlesState {
    ModelParticle modelParticles[MODEL_PARTICLE_SLOTS][MODEL_PARTICLES_PER_SLOT] = {};
    s32 modelParticleDrawCount = 0;     /* particles drawn in the current object's render */
    s32 modelParticleCallbackCount = 0; /* particle callbacks run in the current object's render */
    ModelFireEffect fireEffect{};
    bool operator==(const ModelParticlesState&) const = default;
};
extern ModelParticlesState gModelParticles;

/* The game's data, kept across resets. */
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
