#include "game/battle/battle_records.h"

#include "lumo/utils/StateRecords.h"

// ROM data, filled once by the data lifting; the resets keep it.
u8 BattleConstants[BATTLE_CONSTANTS_SIZE] = {};
u8 BattleStatStageRatios[BATTLE_STAT_STAGE_RATIOS_SIZE] = {};
u8 gBattleLearnsets[LEARNSET_BLOCK_SIZE] = {};
u8 gBattleMachineMoveFixes[BATTLE_MACHINE_FIX_COUNT][2] = {};

BattleRecordsState gBattleRecords;
[[maybe_unused]] const bool kBattleRecordsRegistered =
    Lumo::StateRecords::Register("battle rule state", gBattleRecords);

namespace BattleRecords {

void Reset() {
    gBattleRecords = {};
}

} // namespace BattleRecords
