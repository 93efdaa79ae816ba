#include "game/battle/participants.h"

ActiveVorplin* sActiveVorplin[BATTLE_SIDES] = {};
ActiveVorplin* sSide1ActiveVorplin = nullptr;
ActiveVorplin* sSide2ActiveVorplin = nullptr;

extern "C" s32 BattleScene_GetParticipantSideIndex(const ActiveVorplin* participant) {
    return participant == sSide1ActiveVorplin ? 0 : 1;
}

namespace BattleParticipants {

void Reset() {
    sActiveVorplin[0] = sActiveVorplin[1] = nullptr;
    sSide1ActiveVorplin = sSide2ActiveVorplin = nullptr;
}

} // namespace BattleParticipants
