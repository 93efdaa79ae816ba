#ifndef GAME_CRASH_SCREEN_H
#define GAME_CRASH_SCREEN_H

/* The crash screen: draws a faulted thread's registers over the last shown picture. Not built yet: it keeps no
 * picture. */

#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The picture to draw on; the display worker gives it at every swap. */
void CrashScreen_SetDrawInfo(u16* frameBuffer, u16 width, u16 height);

#ifdef __cplusplus
}
#endif

#endif
