#ifndef GAME_BATTLE_RULES_DAMAGE_H
#define GAME_BATTLE_RULES_DAMAGE_H

/* One hit of an action in its fixed order of steps: the damage terms, the base damage, the critical-hit roll, the
 * same-type bonus and the type chart, the random factor, the hit test, and the damage applied to the target or its
 * substitute, with the messages that report each outcome; and the rage that a hit can build. All integer; the
 * damage lives in `gBattleRecords.battleDamage`. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The damage ---- */

void Battle_InitParameters(void);
/* 1 with the base damage in `gBattleRecords.battleDamage`, or 0 for a move without power; one-hit knock-outs go to
 * `Battle_CheckMoveSuccess`. */
s32 Battle_CalcDamage(void);
/* Runs the move's effect handler; 1 unless the move failed. */
s32 Battle_CheckMoveSuccess(void);
/* 1 and `criticalResult` 1 on a critical hit. */
s32 Battle_CheckCriticalHit(void);
void Battle_ApplyTypeEffectAndSameTypeBonus(void);
void Battle_RandomizeDamage(void);

/* ---- The hit test ---- */

/* 1 when the move hits (it has not failed); a miss sets the damage to 0. */
s32 Battle_MoveHitTest(void);
/* The move's accuracy after both stages, into the user's move cache. */
void Battle_CalcHitChance(void);
void Battle_MoveMissed(void);

/* ---- Applying it ---- */

void Battle_ApplyAttackToTarget(void);
void Battle_ApplyDamage(void);
void Battle_HandleBuildingRage(void);

/* ---- Messages ---- */

void BattleMessage_PrintUsedMove(void);
void Battle_PrintCriticalOHKOText(void);
void Battle_DisplayEffectiveness(void);
void Battle_PrintMoveFailureText(void);

#ifdef __cplusplus
}
#endif

#endif
