#ifndef GAME_LANGUAGE_SELECT_H
#define GAME_LANGUAGE_SELECT_H

/* The language screen shown once per run at boot, before the console logo: it lists the game's own text until the
 * player unlocks the eight table languages with C-left, and keeps the choice in "gPort.Language". Game-state thread
 * only. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the screen to its end and sets and stores the language; does nothing when PORT_LANGUAGE forces one. */
void Port_RunLanguageSelect(void);
/* One frame: input, then drawing. Returns 1 once the choice is confirmed. */
s32 LanguageSelect_DrawFrame(u8 fade_mode);

#ifdef __cplusplus
}

namespace LanguageSelect {
/* The screen's state back to program start. */
void Reset();
} // namespace LanguageSelect
#endif

#endif
