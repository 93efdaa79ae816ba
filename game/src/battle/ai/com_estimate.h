#ifndef GAME_BATTLE_AI_COM_ESTIMATE_H
#define GAME_BATTLE_AI_COM_ESTIMATE_H

/* How the computer player judges moves without running the rules: damage estimates (which write the rules'
 * shared damage terms, so only while no action is being resolved), the best damage one creature can do to
 * another, what an opponent's species may know, whether a move is of use now, and small tests on creatures. */

#include "game/battle/ai/com_ai.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Damage ---- */

/* The damage steps without critical hit, random factor or hit test. */
u16 BattleCalc_EstimateDamage(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender, s32 move);
/* Its steps in order. The terms: the move's record, power, attack, defense (doubled under its screen) and level;
 * a move without power leaves attack, defense and level as they were. */
void BattleAi_PrepareDamageCalcState(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender, s32 move);
/* The base from the terms (defense halved for the exploding effect, at least 1), capped at 996, plus 2. */
void BattleCalc_AddBaseDamage(void);
/* Half again for the same type, then every matching type-chart row. */
void BattleCalc_ApplyTypeEffectAndSameTypeBonus(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender);
/* The fixed-damage and halving effects replace the damage. */
void BattleAi_ApplyMoveEffectDamageOverride(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender,
                                            s32 move);
/* The estimate adjusted by move; may draw from the random source against an evasive defender. */
s32 BattleAi_EstimateDamage(const BattleCrinRuntime* attacker, const BattleCrinRuntime* defender, s32 move);
/* The largest estimate over the moves the attacker has, or may have when not all of them are known. */
s32 BattleAi_GetBestDamage(const ComBattler* attacker, const ComBattler* defender, s32 allowBoom);
/* Effectiveness in percent, same-type bonus included; 0: no effect. */
s32 BattleAi_GetTypeMultiplier(const ComBattler* attacker, const ComBattler* defender, s32 move);

/* ---- What a creature knows ---- */

/* The move id, or 0. */
s32 BattleAi_SpeciesCanLearnMove(const ComBattler* battler, s32 move);
s32 BattleAi_MayKnowMove(const ComBattler* battler, s32 move);
s32 BattleAi_SpeciesHasLearnsetBit(s32 species, s32 bit);
s32 BattleAi_CanUseMove(const ComBattler* battler, s32 move);
s32 BattleAi_FindUsableHealingMove(const ComBattler* battler);
s32 BattleAi_MayHaveSleepMove(const ComBattler* battler);

/* ---- Small tests ---- */

s32 BattleAi_HasType(const ComBattler* battler, s32 type);
/* The first of `count` bytes `stride` apart that equals `value`, or null. */
const u8* BattleAi_FindByte(const u8* bytes, s32 stride, s32 count, s32 value);
s32 BattleAi_CountUnfainted(const ComSide* side);
s32 BattleAi_MovesFirst(const ComBattler* a, const ComBattler* b);
s32 BattleAi_OpponentCannotAct(const ComBattler* a, const ComBattler* b);
s32 BattleAi_IsFoeWithoutSubstitute(void);
s32 BattleAi_SleepLimitAllows(const ComSide* side);

/* ---- Usefulness ---- */

/* The move id when it is of use to `gBattleAi.comSelfBattler` against `gBattleAi.comFoeBattler`, else 0. */
s32 BattleAi_IsMoveUseful(s32 move);

#ifdef __cplusplus
}
#endif

#endif
