#ifndef GAME_MODES_BATTLE_BOOT_BATTLE_BOOT_H
#define GAME_MODES_BATTLE_BOOT_BATTLE_BOOT_H

/* A battle booted straight from a case file (PORT_BATTLE): the game-state loop skips its screens, builds the
 * session the case describes, runs the battle overlay and hands the end to the harness. Case values are outside
 * input: a species outside 1-151 leaves its slot empty, a level outside 1-100 becomes 50, a name longer than 12
 * bytes gives way to the default one, an arena outside -1 to 3 keeps the entry's own choice, a mode outside 0 to 2
 * plays mode 0 and a computer player outside 0 to 3 plays at 0; each is logged. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define BATTLE_BOOT_SLOTS 6
/* The longest name a case may give a creature or a trainer. */
#define BATTLE_BOOT_NAME_BYTES 12
#define BATTLE_BOOT_MAX_LEVEL 100
#define BATTLE_BOOT_ARENAS 4
#define BATTLE_BOOT_SESSION_MODES 3
#define BATTLE_BOOT_DIFFICULTIES 4

/* 1 while a case-file battle boot runs. */
s32 BattleBoot_IsActive(void);
/* The arena the case names (0-3), or -1 when the battle entry keeps its own choice (no boot, no arena named, or
 * one outside -1 to 3). */
s32 BattleBoot_Arena(void);
/* The computer player's difficulty the case names (0-3; 0 for a value outside). */
s32 BattleBoot_Difficulty(void);
/* The session of the case: two trainers, per side the creatures of slots 0-5 at their levels with their names and
 * the case's field overrides, trainer names, side 0 a human on pad 0 and side 1 the computer unless scripted, the
 * session mode. */
void BattleBoot_BuildSession(void);
/* The loop's whole boot: the session, the battle overlay, then the harness's end of the run. */
void BattleBoot_Run(void);

#ifdef __cplusplus
}
#endif

#endif
