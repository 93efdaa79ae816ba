#ifndef GAME_BATTLE_RULES_RUNTIME_SETUP_H
#define GAME_BATTLE_RULES_RUNTIME_SETUP_H

/* The fighting creature's in-battle copy: built from its roster creature when it comes in, and kept in step with it
 * while it fights (HP and status flow back, MP is spent in both, the status penalties are re-applied). */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Coming in ---- */

/* Rebuilds the runtime copy from creature `rosterIndex` of the side's roster `menuTeamMemberIndex`; empty move
 * slots after the first are emptied in the roster creature too. Reports the HP to the announcer. */
void Battle_InitVorplinRuntimeState(ActiveVorplin* participant);
/* A new action context for a creature that comes in during the turn sequence. */
void ActiveVorplin_BeginBattle(ActiveVorplin* participant);
/* Clears the volatile state of the creature of side `side` that came in; its foe of side `foeSide` stops trapping. */
void Battle_ResetTransientRuntimeState(s32 side, s32 foeSide);

/* ---- Status penalties ---- */

/* Paralysed: speed / 4, at least 1. */
void Battle_ApplyParalysisSpeedCut(ActiveVorplin* participant);
/* Burned: attack / 2, at least 1. */
void Battle_ApplyBurnAttackCut(ActiveVorplin* participant);

/* ---- Back to the roster ---- */

void ActiveVorplin_CommitPendingStatus(ActiveVorplin* participant);
void Battle_SyncHpToRoster(ActiveVorplin* participant);
/* Moves the roster HP one point toward the runtime HP; 1 once they are equal. */
s32 Battle_StepPartyHpToDisplay(ActiveVorplin* participant);

/* ---- Moves and MP ---- */

/* Spends one MP of the selected move, in the roster creature too unless transformed. */
void Battle_DecrementMp(s32 side);
/* Gives back the MP of the acting side's selected move. */
void Battle_RefundSelectedMoveMp(void);
/* The move record of `usedMove` into the user's move cache. */
void Battle_LoadMoveCache(void);

#ifdef __cplusplus
}
#endif

#endif
