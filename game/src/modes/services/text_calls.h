#ifndef GAME_MODES_SERVICES_TEXT_CALLS_H
#define GAME_MODES_SERVICES_TEXT_CALLS_H

/* The text calls of the screens: the font and its printing, the text renderer's queue, the text layer's
 * language, lookups and settings, and the language screen.
 * Gathered in one table so that tests can script and record them; the game uses its own (kTextServiceGameCalls). */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TextServiceCalls {
    void (*languageSelect)(void);
    s32 (*fontInit)(s32 sizeBits, s32 side);
    void (*fontFree)(void);
    void (*fontSetActive)(s32 mask, s32 spacing);
    void (*fontSetLineHeight)(s32 pixels);
    void (*beginText)(void);
    void (*endText)(void);
    void (*print)(s32 x, s32 y, const char* text);
    void (*queueText)(s16 x, s16 y, const char* text);
    void (*twoCycleTextOn)(void);
    void (*twoCycleTextOff)(void);
    void (*drawChar)(s32 x, s32 y, s32 code);
    void (*printUtf8)(s32 x, s32 y, const char* utf8);
    s32 (*fitNextText)(s32 left, s32 right, s32 align);
    int (*textLanguage)(void);
    const char* (*lookupTextId)(const char* id);
    const char* (*utf8Of)(const char* text);
    int (*subtitlesEnabled)(void);
    void (*setSubtitles)(int on);
    int (*nameStyle)(void);
    void (*setNameStyle)(int style);
} TextServiceCalls;

extern const TextServiceCalls kTextServiceGameCalls;

const TextServiceCalls* TextService_Calls(void);
/* Null returns to the game's own calls. */
void TextService_SetCallsForTesting(const TextServiceCalls* calls);

#ifdef __cplusplus
}
#endif

#endif
