#ifndef GAME_BATTLE_BATTLE_FRAGMENT_BYTES_H
#define GAME_BATTLE_BATTLE_FRAGMENT_BYTES_H

/* The battle fragment's data as the console holds it (big-endian), by console address: for the few records the
 * battle converts into host form itself (particle descriptors, palette, quads, camera constants). Game-state thread
 * only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* `len` console bytes at `addr`: lifted storage kept as console bytes, else the data image; null when neither
 * holds all of them (and for address 0). */
const u8* BattleFragment_ConsoleBytes(u32 addr, u32 len);

#ifdef __cplusplus
}

namespace BattleFragmentBytes {
// A reader of console bytes; tests hand in their own.
using Reader = const u8* (*)(u32 addr, u32 len);
} // namespace BattleFragmentBytes
#endif

#endif
