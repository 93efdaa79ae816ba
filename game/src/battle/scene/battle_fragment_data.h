#ifndef GAME_BATTLE_SCENE_BATTLE_FRAGMENT_DATA_H
#define GAME_BATTLE_SCENE_BATTLE_FRAGMENT_DATA_H

/* The battle fragment's data that the battle turns into host form itself, read at the set-up once the fragment is
 * loaded: the particle descriptor table with its two render-mode lists, the particle palette, the nine particle
 * quads and the camera's constants. Game-state thread only. */

#include "game/battle/anim/particle_textures.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Their console addresses, which come with the lifting tables generated from the game's build; 0 is not given
 * (the tables here are empty): that datum keeps its value as loaded, zero, and draws or eases nothing. */
typedef struct BattleFragmentDataAddresses {
    u32 particleDescriptors; /* the default descriptor, then the 85 of the table */
    u32 particleRenderModeDL0;
    u32 particleRenderModeDL1;
    u32 particlePalette;
    u32 particleQuads[PARTICLE_QUAD_COUNT]; /* in the order of particle_textures.h */
    BattleCameraConstantAddresses camera;
} BattleFragmentDataAddresses;

extern BattleFragmentDataAddresses sBattleFragmentDataAddresses;

/* Reads everything whose address is given; what is not given or not there is said in one log line. */
void BattleScene_LoadFragmentData(void);

#ifdef __cplusplus
}

#include "game/battle/battle_fragment_bytes.h"

namespace BattleFragmentData {
// The same through another reader of console bytes. Returns the number of items not loaded (not given or not there).
s32 Load(const BattleFragmentDataAddresses& addrs, BattleFragmentBytes::Reader read);
} // namespace BattleFragmentData
#endif

#endif
