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

#ifdef __cplusplus
}
#endif

#endif
