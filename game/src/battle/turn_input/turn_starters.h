#ifndef GAME_BATTLE_TURN_INPUT_TURN_STARTERS_H
#define GAME_BATTLE_TURN_INPUT_TURN_STARTERS_H

/* The two turn starters the command input calls once both sides have chosen: each asks for the strip wipe into the
 * turn mode, tells the computer player what was used, and has the rules resolve the first action (or bring in the
 * creature switched to). Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Both sides chose a move. */
void Battle_StartTurn(void);
/* At least one side chose to switch. */
void BattleScene_InitializeSwitchActions(void);

#ifdef __cplusplus
}
#endif

#endif
