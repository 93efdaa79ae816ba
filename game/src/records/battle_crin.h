#ifndef GAME_BATTLE_CRIN_H
#define GAME_BATTLE_CRIN_H

/* A creature as rosters, the session record, the handheld link and save data exchange it: 80 bytes, copied as a
 * whole. The fields up to `mp` mirror the handheld box record (in host order); `level` and the stats are computed
 * from them; the two names are console text, with the handheld trainer name's six raw bytes kept beside them so
 * that a creature written back keeps exactly the bytes it was read with. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BattleCrinSpecies {
    u8 id;       /* species number, 1-151 (0: none) */
    u8 isRental; /* not 0 for a creature lent by the game */
} BattleCrinSpecies;

typedef struct BattleCrin {
    BattleCrinSpecies species;
    u16 hp;
    u8 boxLevel; /* the level as the handheld box record holds it */
    u8 statusCondition;
    u8 type1;
    u8 type2;
    u8 catchRate;
    u8 moves[4];
    u8 pad0D;
    u16 otId;
    u32 exp;
    u16 statExp[5]; /* HP, attack, defense, speed, special */
    u16 genes;
    u8 mp[4]; /* bits 0-5 MP left, bits 6-7 Move Boosts used */
    u8 level;
    u8 faintBatch;
    u16 maxHp;
    u16 attack;
    u16 defense;
    u16 speed;
    u16 special;
    u8 nickname[13]; /* console text ended by 0 */
    u8 tobikOtNameHead[3];
    u8 otName[13]; /* console text ended by 0 */
    u8 tobikOtNameTail[3];
} BattleCrin;

#ifdef __cplusplus
}
static_assert(sizeof(BattleCrin) == 80, "a roster creature is 80 bytes");
#endif

#endif
