#ifndef GAME_TOBIK_DATA_H
#define GAME_TOBIK_DATA_H

/* Creature tables of the battle image that the handheld link and the model code share, and the species names
 * taken from them. */

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SPECIES_RECORD_SIZE 48
#define SPECIES_RECORD_COUNT 151

/* Per-species records (game data), species 1 first: the address of the species' name (console text) in the 8
 * bytes at 8, the hue range of nickname colour variants as s16 at 28 (low) and 30 (high). */
extern u8 D_80064C5C[SPECIES_RECORD_COUNT][SPECIES_RECORD_SIZE];

/* The species' name in console text, at most 12 bytes and a 0, katakana look-alikes folded to hiragana; an empty
 * text for a species without a record or name. */
void Text_CopySpeciesName(char* out, s32 species);

#ifdef __cplusplus
}
#endif

#endif
