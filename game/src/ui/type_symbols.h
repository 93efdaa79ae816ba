#ifndef GAME_TYPE_SYMBOLS_H
#define GAME_TYPE_SYMBOLS_H

/* The small type tag beside a move in the battle command menu. With a translated language the game's lettered tag
 * gives way to a language-neutral badge of the program's own: a 64 x 18 pill in the type's colours with a white
 * pictogram, 16-bit RGBA 5-5-5-1 stored big-endian, drawn at half size. Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TYPE_SYMBOL_COUNT 27
#define TYPE_SYMBOL_WIDTH 64
#define TYPE_SYMBOL_HEIGHT 18
#define TYPE_SYMBOL_BYTES (TYPE_SYMBOL_WIDTH * TYPE_SYMBOL_HEIGHT * 2)

/* The badge of each type number; null for the types without one (6 and 9 to 19). */
extern const u8* const sTypeSymbols[TYPE_SYMBOL_COUNT];

/* Draws the 32 x 9 label of move type `type` at (x, y); `tag` is the game's own 32 x 9 16-bit tag picture. */
void TypeSymbols_DrawMoveTypeLabel(s32 x, s32 y, s32 type, u8* tag);

#ifdef __cplusplus
}
#endif

#endif
