/*
 * Defines the storage for model particles, their start values and the fire effects' addresses, all
 * zero at first; only gModelParticles is registered as a state record.
 */
#include "game/models/particle_data.h"

#include "lumo/utils/StateRecords.h"

ModelParticlesState gModelParticles;
// The bool exists for its initializer, which performs the registration during static
// initialization.
[[maybe_unused]] const bool kModelParticlesRegistered =
    Lumo::StateRecords::Register("model particles", gModelParticles);

Vec3f sModelParticleResetPosition = {0, 0, 0};
Vec3f sModelParticleResetVelocity = {0, 0, 0};
Vec3f sModelParticleResetScale = {0, 0, 0};
Vec3f sModelParticleSpawnScale = {0, 0, 0};
s16 sModelSmokeSpawnFrames[MODEL_SMOKE_FRAME_SETS][6] = {};
s16 sModelSmokeSpawnFrameSets[MODEL_SMOKE_FRAME_SETS] = {};

u32 sFlameBackdropTextures[FIRE_FX_FRAMES] = {};
u32 sFireOverlayTextures[FIRE_FX_FRAMES] = {};
uintptr_t sFlameBackdropPreTextureDL = 0;
uintptr_t sFlameBackdropPostTextureDL = 0;
uintptr_t sFireOverlaySetupDL = 0;
