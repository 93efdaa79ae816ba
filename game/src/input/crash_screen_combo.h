#ifndef GAME_INPUT_CRASH_SCREEN_COMBO_H
#define GAME_INPUT_CRASH_SCREEN_COMBO_H

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CRASH_SCREEN_UNLOCK_LENGTH 10

/* The button presses that unlock the crash screen, in order; the game's data image may replace them. */
extern u16 gCrashScreenUnlockInputs[CRASH_SCREEN_UNLOCK_LENGTH];

/* Crash-screen thread: reads the first player's pad every 10 ms of console time and returns once the unlock
 * sequence has been pressed. A wrong press starts the sequence over; frames without a new press do not. */
void CrashScreen_WaitForButtonCombo(void);
/* One read of the sequence: the progress after `pressed` (no press keeps it, a wrong one restarts at 0). */
s32 CrashScreen_AdvanceUnlock(s32 progress, u16 pressed);

#ifdef __cplusplus
}
#endif

#endif
