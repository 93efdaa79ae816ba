#ifndef GAME_BATTLE_ANIM_PARTICLE_DESCRIPTOR_TABLE_H
#define GAME_BATTLE_ANIM_PARTICLE_DESCRIPTOR_TABLE_H

/* Filling the particle descriptors (the default one and the 85 of the table), their child records and the two
 * render-mode lists from the battle fragment's console data. Callbacks are named there by console address and
 * resolve through the lifted function table; one the table does not map is left out, so its set-up or draw is
 * skipped, never made through a wild pointer (logged once). Game-state thread only. */

#include "game/battle/battle_fragment_bytes.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Console sizes: a descriptor is {s16 kind, s16 chained, u32 payload}; a child record is {s16 drawMode,
 * s16 renderSetup, u32 setupCallback, u32 drawCallback, u32 setupArg}. */
#define PARTICLE_DESCRIPTOR_CONSOLE_BYTES 8
#define PARTICLE_DESCRIPTOR_CHILD_CONSOLE_BYTES 16
#define PARTICLE_DESCRIPTOR_TABLE_ENTRIES 86

/* Reads the table at console address `table` (the default descriptor first) from the lifted images. Returns the
 * number of descriptors filled: 0 when the data is not there, which leaves every descriptor drawing nothing. */
s32 BattleAnim_LoadParticleDescriptors(u32 table, u32 renderModeDL0, u32 renderModeDL1);

#ifdef __cplusplus
}

namespace ParticleDescriptorTable {
// `len` console bytes at a console address, or null when they are not there.
using ConsoleBytes = BattleFragmentBytes::Reader;
// The same load through another reader of console bytes.
s32 Load(u32 table, u32 renderModeDL0, u32 renderModeDL1, ConsoleBytes read);
// Every descriptor, child record and render-mode list forgotten.
void Reset();
} // namespace ParticleDescriptorTable
#endif

#endif
