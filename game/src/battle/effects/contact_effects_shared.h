#ifndef GAME_BATTLE_EFFECTS_CONTACT_EFFECTS_SHARED_H
#define GAME_BATTLE_EFFECTS_CONTACT_EFFECTS_SHARED_H

/* What the contact and electric families' files share: setting both colours from a palette pair. */

#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"

inline void ContactPair(Particle* p, u16 pair) {
    ParticleGfx_RecolorPrimEnvFromPalettePair(p, pair);
}

#endif
