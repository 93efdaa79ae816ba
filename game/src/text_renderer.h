#ifndef GAME_TEXT_RENDERER_H
#define GAME_TEXT_RENDERER_H

/* The queued text printer: strings queued during a frame are drawn when the frame is closed. Not built yet: nothing
 * is queued, so nothing is drawn. */

#include "liblumo/libhexos/ultratypes.h"
#include "port/memmap/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* size 0: small glyphs, 1: large glyphs (coordinates doubled for 640 x 480). */
void TextRenderer_FlushQueuedStrings(Gfx** list, s32 size);
/* Queues formatted text at (x, y) for the next flush; the formatted length. */
s32 Vyn_Printf(s16 x, s16 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#endif
