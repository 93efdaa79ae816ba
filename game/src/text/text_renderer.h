#ifndef GAME_TEXT_RENDERER_H
#define GAME_TEXT_RENDERER_H

/* The queued text printer: short ASCII strings queued at pixel positions by any game code and drawn when the stage
 * closes the frame, in the 6 x 8 glyphs of the game's atlas. A frame string is drawn once; a persistent one until
 * 900 flushes pass without a new persistent string. The queues are plain lists: console threads run one at a
 * time. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QueuedString {
    struct QueuedString* next;
    s16 x;
    s16 y;
    char text[1]; /* the formatted bytes and a 0 */
} QueuedString;

/* ---- Queuing ---- */
/* Queues formatted text at (x, y) for the next flush; the stored length (at most 259 bytes). */
s32 Vyn_Printf(s16 x, s16 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
/* The same into the persistent queue, restarting the 900-flush period of every persistent string. */
s32 TextRenderer_QueuePersistentString(s16 x, s16 y, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void TextRenderer_ClearQueuedStrings(void);

/* ---- Drawing ---- */
/* size 0: small glyphs, 1: large glyphs (coordinates doubled for 640 x 480); any other size draws nothing but still
 * empties the frame queue. */
void TextRenderer_FlushQueuedStrings(Gfx** list, s32 size);
void TextRenderer_SetupGlyphState(Gfx** list);
void TextRenderer_RestoreState(Gfx** list);
void TextRenderer_DrawGlyphSmall(Gfx** list, s32 x, s32 y, s32 k);
void TextRenderer_DrawGlyphLarge(Gfx** list, s32 x, s32 y, s32 k);
void TextRenderer_DrawString(Gfx** list, s32 x, s32 y, const char* text, s32 size);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace TextRenderer {

// Both queues freed and the persistent count at 0, as at program start.
void Reset();

} // namespace TextRenderer
#endif

#endif
