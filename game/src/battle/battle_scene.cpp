#include "game/battle/battle_scene.h"

BattleScene* sBattleScene = nullptr;

namespace BattleSceneRecord {

void Reset() {
    sBattleScene = nullptr;
}

} // namespace BattleSceneRecord
