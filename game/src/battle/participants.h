#ifndef GAME_FRAGMENTS_BATTLE_PARTICIPANTS_H
#define GAME_FRAGMENTS_BATTLE_PARTICIPANTS_H

/* The battle's two participants, one per side, made when the battle stage starts and null outside a battle. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

extern ActiveVorplin* sActiveVorplin[BATTLE_SIDES];
/* The same pointers as entries 0 and 1: side 0 is the participant that is `sSide1ActiveVorplin`. */
extern ActiveVorplin* sSide1ActiveVorplin;
extern ActiveVorplin* sSide2ActiveVorplin;

/* 0 for side 0's participant, else 1: sides are told apart by that comparison alone. */
s32 BattleScene_GetParticipantSideIndex(const ActiveVorplin* participant);

#ifdef __cplusplus
}

namespace BattleParticipants {
// No participants, as outside a battle.
void Reset();
} // namespace BattleParticipants
#endif

#endif
