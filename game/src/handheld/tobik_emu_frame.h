#ifndef GAME_TOBIK_EMU_FRAME_H
#define GAME_TOBIK_EMU_FRAME_H

/* The emulator's calls into the handheld core. */

#include "game/handheld/tobik_emu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resets the core on the emulator's buffers, starts at 0x0100, unpauses and sets up the frame picture. */
void TobikCpu_Reset(TobikEmuState* emu);
/* One handheld frame after a step of the frame-picture change-over: 0, or 1 when the core stopped (a trap, a
 * bank that could not be loaded, or a core never reset). */
s32 TobikCpu_Run(TobikEmuState* emu);

#ifdef __cplusplus
}
#endif

#endif
