#ifndef GAME_TOBIK_SET_NEXT_BUFFER_H
#define GAME_TOBIK_SET_NEXT_BUFFER_H

/* The audio-interface call of the Tobik Player's output: the console's register protocol, with the samples going
 * to the handheld's own host stream. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* -1 while the interface is busy; otherwise records the buffer in the interface registers, submits the bytes to
 * the handheld sound output and returns 0. */
s32 osTobikSetNextBuffer(void* buf, u32 size);

#ifdef __cplusplus
}

namespace TobikSetNextBuffer {
void Reset();
} // namespace TobikSetNextBuffer
#endif

#endif
