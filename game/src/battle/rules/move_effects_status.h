#ifndef GAME_BATTLE_RULES_MOVE_EFFECTS_STATUS_H
#define GAME_BATTLE_RULES_MOVE_EFFECTS_STATUS_H

/* The handlers that put a major status or confusion on the defender, or move a stat stage and recompute the stat:
 * each tests what forbids it, usually makes the hit test, applies the change, tells the presentation through
 * `moveEffectKind`, `statusTookHold` and `showStatChange`, and sends one message. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

void Battle_Effect_Sleep(void);
/* Effects 2 and 33 (side effects of two strengths) and the poison status move 66. */
void Battle_Effect_Poison(void);
void Battle_Effect_Paralyze(void);
/* The burn, freeze and paralysis side effects 4-6 and 34-36. */
void Battle_Effect_FreezeBurnParalyze(void);
void Battle_Effect_Confuse(void);
void Battle_Effect_ConfuseChance(void);
/* Effects 10-17 raise a stat one stage, 50-57 two. */
void Battle_Effect_StatUp(void);
/* The same for the raging creature `gBattleRecords.battleUser` points at. */
void BattleEffect_ApplyStatBoost(void);
/* Effects 18-25 lower one stage, 58-65 two, 68-75 one as a damaging move's side effect. */
void Battle_Effect_LowerStat(void);

#ifdef __cplusplus
}
#endif

#endif
