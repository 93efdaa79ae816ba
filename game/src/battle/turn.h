#ifndef GAME_FRAGMENTS_BATTLE_TURN_H
#define GAME_FRAGMENTS_BATTLE_TURN_H

/* The fighting creature's bookkeeping: whether its moveset is one its species could have learned. */

#include "game/battle/battle_records.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets each `moveSlotIllegality` byte to 1 unless the slot is empty or its move is one the creature's species, or
 * a related species the learnset block names, can learn at the creature's level. Reads only the participant's
 * state and the ROM tables. */
void Battle_CheckMovesetLegality(ActiveVorplin* participant);
/* Clears the illegality of every slot whose move species `speciesIndex` + 1 can learn. */
void Battle_MarkLegalMovesForSpecies(ActiveVorplin* participant, s32 speciesIndex);
/* Index of the first byte of `list` equal to `value`, or -1. */
s32 BattleScene_FindU16InByteArray(u16 value, const u8* list, s32 length);

#ifdef __cplusplus
}
#endif

#endif
