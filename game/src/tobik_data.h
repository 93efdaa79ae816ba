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

#define TOBIK_INDEX_TABLE_SIZE 1056

/* Index tables of the handheld game (game data): the move each teaching item teaches (bytes 0-54), the internal
 * species index of each catalogue number 0-151 (from byte 55), the catalogue number of each internal index 0-191
 * (from byte 207), two species orders (from 399 and 551), the healing centres' map numbers (from 716) and the
 * cartridge swap watcher's per-port state (728-731). */
extern u8 D_8006B8C4[TOBIK_INDEX_TABLE_SIZE];

/* Catalogue number of internal species index 0-191, internal index of catalogue number 0-151; 0 for an argument
 * outside its table. */
u8 Species_FromInternalIndex(s32 index);
u8 Species_ToInternalIndex(s32 number);

/* The move that teaching index `index` teaches. The battle's legality check asks for 0 to 63, past the 55
 * teaching items, as the game does; those bytes are the next table's. */
u8 Move_GetIdFromTableIndex(s32 index);

/* The species' name in console text, at most 12 bytes and a 0, katakana look-alikes folded to hiragana; an empty
 * text for a species without a record or name. */
void Text_CopySpeciesName(char* out, s32 species);

#ifdef __cplusplus
}
#endif

#endif
