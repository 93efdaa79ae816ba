#include "game/battle/battle_records.h"

u8 BattleConstants[BATTLE_CONSTANTS_SIZE] = {};
u8 BattleStatStageRatios[BATTLE_STAT_STAGE_RATIOS_SIZE] = {};
u8 gBattleLearnsets[LEARNSET_BLOCK_SIZE] = {};
u8 gBattleMachineMoveFixes[BATTLE_MACHINE_FIX_COUNT][2] = {};

BattleCrinRuntime* sBattleUser = nullptr;
BattleCrinRuntime* sBattleTarget = nullptr;
u16 sBattleDamage = 0;
u16 gBattleMovePower = 0;
u16 gBattleAttackStat = 0;
u16 gBattleDefenseStat = 0;
u16 gBattleAttackerLevel = 0;
BattleTurnFlags gBattleTurnFlags = {};
u32 sTypeEffectiveness = 0;
BattleRuleState gBattleRuleState = {};
CachedMoveData gBattleEstimateMove = {};

namespace BattleRecords {

void Reset() {
    sBattleUser = nullptr;
    sBattleTarget = nullptr;
    sBattleDamage = 0;
    gBattleMovePower = 0;
    gBattleAttackStat = 0;
    gBattleDefenseStat = 0;
    gBattleAttackerLevel = 0;
    gBattleTurnFlags = {};
    sTypeEffectiveness = 0;
    gBattleRuleState = {};
    gBattleEstimateMove = {};
}

} // namespace BattleRecords
