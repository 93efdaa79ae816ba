#ifndef GAME_BATTLE_AI_COM_TURN_H
#define GAME_BATTLE_AI_COM_TURN_H

/* The computer player's turn decision: the model brought up to date with what the battle shows, the switch scan,
 * the chain of move pickers, the chance-driven choice of the hardest difficulty, and what it learns from the moves
 * used. The entries are in com_ai.h. */

#include "game/battle/ai/com_ai.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Model upkeep ---- */

void BattleAi_CopyVisibleBattleState(BattleCrinRuntime* model, const BattleCrinRuntime* real);
/* Back to the roster's stats and neutral stages, without the volatile state. */
void BattleAi_ResetBattleStats(BattleCrinRuntime* runtime, const BattleCrin* record);
/* Moves in order with the empty entries dropped. */
void BattleAi_CopyMoveList(const u8* source, u8* destination);

/* ---- Switching ---- */

/* The battler to bring in, or -1 to stay. */
s32 BattleAi_ChooseSwitch(void);

/* ---- Moves ---- */

s32 BattleAi_ChooseMove(void);
/* The hardest difficulty's choice; slot 0 after 100 tries. */
s32 BattleAi_ChooseRandomMove(void);
s32 BattleAi_FindSlotWithMp(s32 slot);
s32 BattleAi_ReplaceMove063(s32 slot);

/* ---- Pickers: a slot 0-3, or -1 ---- */

s32 BattleAi_PickStrongestMove(s32 threshold);
s32 BattleAi_PickSetupMove(const ComBattler* self);
s32 BattleAi_PickStatBoostMove(const ComBattler* self);
s32 BattleAi_PickHealingMove(const ComBattler* self);
s32 BattleAi_PickMove092OrMove073(const ComBattler* self);
s32 BattleAi_PickStatLowerMove(const ComBattler* self);
s32 BattleAi_PickParalysisMove(const ComBattler* self, const ComBattler* foe);
s32 BattleAi_PickSleepMove(const ComBattler* self, const ComBattler* foe);
s32 BattleAi_PickBoomMove(const ComBattler* self, const ComBattler* foe);

#ifdef __cplusplus
}
#endif

#endif
