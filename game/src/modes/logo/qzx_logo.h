#ifndef GAME_QZX_LOGO_H
#define GAME_QZX_LOGO_H

/* The console logo, the first picture of every start: the QZX logo on a black 320 x 240 screen for at least one
 * second, while the saved sound options are applied, the chime plays and the four controller ports are scanned for
 * cartridges. Game-state thread only. */

#include "liblumo/libhexos/os_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fragment003: arguments ignored; always the title (0x8010). */
s32 QZXLogo_Main(s32 arg, intptr_t session);
/* The stage loop's frame: a black frame with the logo; 0. */
s32 QZXLogo_DrawFrame(u8 fadeMode);
/* The 128 x 112 logo at (96, 64), seven strips of 16 rows from segment 2. */
void QZXLogo_DrawLogoTexture(void);
/* Until one second of console time has passed since `start`, drawing logo frames while the hold switch is on. */
void QZXLogo_HoldForOneSecond(OSTime start);
void QZXLogo_ScanDovels(void);

#ifdef __cplusplus
}
#endif

#endif
