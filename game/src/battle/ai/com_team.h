#ifndef GAME_BATTLE_AI_COM_TEAM_H
#define GAME_BATTLE_AI_COM_TEAM_H

/* The computer player's team selection: the model of each side built from its roster, the stat estimates of a
 * creature known only by species and level, the pick scores (matchup, chance, difficulty, the trainers' own
 * bonuses), the level-sum rule of the easiest difficulty and the choice of the lead. */

#include "game/battle/ai/com_ai.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Stat estimates (stat experience 65535, no genes) ---- */

s32 BattleAi_CalcMaxHp(s32 base, s32 level);
s32 BattleAi_CalcAttack(s32 base, s32 level);
s32 BattleAi_CalcDefense(s32 base, s32 level);
s32 BattleAi_CalcSpeed(s32 base, s32 level);
s32 BattleAi_CalcSpecial(s32 base, s32 level);
/* Nothing for species 0 or above 151. */
void BattleAi_LoadBattlerFromSpecies(BattleCrinRuntime* runtime, s32 species, s32 level);
/* The exact copy of a creature of the computer's own roster. */
void BattleAi_LoadBattlerFromPartyCrin(BattleCrinRuntime* runtime, const BattleCrin* crin);

/* ---- Sides ---- */

void BattleAi_InitSide(ComSide* side, TeamRoster* roster, s32 mode);

/* ---- Picks ---- */

/* 0, or -1 at the first pick that finds no candidate. */
s32 BattleAi_PickTeam(s32 n);
/* The battler index picked, or -1. */
s32 BattleAi_PickNextVorplin(ComBattler* foe, s32 wantPicked, s32 addRandom, s32 pickIndex);
void BattleAi_AddMatchupPickScore(ComBattler* mine, const ComBattler* foe);
void BattleAi_AddRandomPickScore(ComBattler* battler);
/* 1 when an unpicked battler `candidate` may be the pick `pickIndex`: always above the easiest difficulty, else
 * under the level sum. */
s32 BattleAi_IsPickAllowed(s32 pickIndex, s32 candidate);
/* 1 when battler `candidate` may be the pick `pickIndex` under the level sum of 150-155. */
s32 BattleAi_LevelSumAllowed(s32 pickIndex, s32 candidate);

/* ---- Trainer bonuses (com_trainer_bonus.cpp) ---- */

void BattleAi_AddTrainerPickScore(ComBattler* battler, s32 pickIndex);
s32 BattleAi_OpponentHasSpecies(s32 species);
s32 BattleAi_CountOpponentWaterOrFlying(void);
s32 BattleAi_CountOpponentGround(void);
s32 BattleAi_CountOpponentFighting(void);
s32 BattleAi_CountOpponentElectricOrPoison(void);
s32 BattleAi_CountOpponentRockOrWater(void);
s32 BattleAi_CountOpponentElectric(void);
s32 BattleAi_OpponentHasLevel55Species128(void);
s32 BattleAi_NoSpecies003Species113Species124Picked(s32 pickIndex);

#ifdef __cplusplus
}
#endif

#endif
