#ifndef GAME_TEXT_SCREEN_CALLS_H
#define GAME_TEXT_SCREEN_CALLS_H

/* What the language screen and the announcer subtitles call in the 2D text layer, the UI panels and the audio
 * manager, gathered in one table so that tests can record what they draw and play. The game uses its own functions
 * (kTextScreenGameCalls). */

#include "liblumo/libhexos/hexos_types.h"
#include "lumo/config/ColorTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TextScreenCalls {
    s32 (*fontInit)(s32 setMask, s32 side);
    void (*fontSetActive)(s32 mask, s32 spacing);
    void (*beginText)(void);
    void (*endText)(void);
    void (*setEnvColor)(s32 r, s32 g, s32 b, s32 a);
    s32 (*measureUtf8)(const char* utf8);
    void (*printUtf8)(s32 x, s32 y, const char* utf8);
    void (*setHeight)(s32 height);
    void (*gradientPanel)(s32 x, s32 y, s32 w, s32 h, Color_RGB8* top, Color_RGB8* bottom);
    void (*textureMarker)(s32 x, s32 y);
    void (*primColorRect)(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);
    s32 (*playSystemSound)(s32 id);
    s32 (*soundPlaying)(s32 handle);
} TextScreenCalls;

extern const TextScreenCalls kTextScreenGameCalls;

const TextScreenCalls* TextScreen_Calls(void);
/* Null returns to the game's own calls. */
void TextScreen_SetCallsForTesting(const TextScreenCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
