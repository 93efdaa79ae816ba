#ifndef GAME_TOBIK_EMU_RUN_H
#define GAME_TOBIK_EMU_RUN_H

/* The emulator thread's set-up and frames and the output thread's frame: the memory, the I/O thread and the
 * cartridge load around the frame loop, the picture each retrace and the exit that hands the code back. */

#include "game/handheld/player/tobik_emu_loop.h"
#include "game/handheld/player/tobik_player_launch.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_DELAY_UNIT_TICKS (64000 / 3)

/* Set-up: images, arena, sound unit, I/O thread, unlock tier, cartridge load, frame loop. Without the memory the
 * player exits at once with code 3. */
void TobikEmu_Init(TobikPlayerEmuBlock* block);
/* One console frame: the screens, then the picture; on exit the I/O thread stops, the sound fades, the button
 * choices go back into the block's parameters and the exit code is posted. */
void TobikEmu_RunFrame(TobikPlayerEmuBlock* block);
/* The output thread's frame: the handheld's sound unless paused, black video during a console reset. */
void TobikEmu_UpdateAudioOrBlankVideo(TobikPlayerEmuBlock* block);
/* Waits n x TOBIK_DELAY_UNIT_TICKS console ticks. */
void TobikEmu_Delay(s32 n);

/* The running frame loop (tests look at its screen state). */
TobikEmuLoop* TobikEmu_Loop(void);

#ifdef __cplusplus
}

namespace TobikEmuRun {
// Forgets the frame loop, the screen, the art and the images of the last session.
void Reset();
} // namespace TobikEmuRun
#endif

#endif
