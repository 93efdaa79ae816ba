/*
 * Holds the pointer to the current battle's scene record; Reset drops the pointer without freeing
 * the record.
 */
#include "game/battle/battle_scene.h"

#include "lumo/utils/StateRecords.h"

BattleSceneRecordState gBattleSceneRecord;
[[maybe_unused]] const bool kBattleSceneRecordRegistered =
    Lumo::StateRecords::Register("battle scene record", gBattleSceneRecord);

namespace BattleSceneRecord {

void Reset() {
    gBattleSceneRecord = {};
}

} // namespace BattleSceneRecord
