#ifndef GAME_BATTLE_DATA_H
#define GAME_BATTLE_DATA_H

/* The species and move tables of the battle data image. The data lifting fills them from the user's ROM before any
 * game code reads them; the game only reads them. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPECIES_COUNT 151
#define MOVE_COUNT 165

/* Species n at n - 1. */
typedef struct SpeciesData {
    u8 speciesId;
    u8 baseHitPoints;
    u8 baseAttack;
    u8 baseDefense;
    u8 baseSpeed;
    u8 baseSpecial;
    u8 type1;
    u8 type2;
    u8 catchRate;
    u8 baseExperience;
    u8 startingMoves[4];
    u8 growthRate;
    u8 discLearnset[7]; /* bit i of the string: machine move i */
    u8 padding;         /* the string's eighth byte */
} SpeciesData;

/* Move m at m - 1. */
typedef struct MoveData {
    u8 moveId;
    u8 effect; /* 0: none */
    u8 power;
    u8 type; /* 20 and above: special */
    u8 accuracy;
    u8 mp;
} MoveData;

extern SpeciesData gSpeciesData[SPECIES_COUNT];
extern MoveData gMoveData[MOVE_COUNT];

#ifdef __cplusplus
}
static_assert(sizeof(SpeciesData) == 23, "a species record is 23 bytes");
static_assert(sizeof(MoveData) == 6, "a move record is 6 bytes");
#endif

#endif
