#ifndef GAME_TITLE_SCREEN_H
#define GAME_TITLE_SCREEN_H

/* The title screen: the title picture with a pulsing press-start image and the title music. START or A on the
 * first controller leads on to the main menu; a long silent wait sets up a demo battle; without a controller in
 * port 1 a message scrolls along the bottom. It also steps the disk-boot state machine and shows its errors.
 * Game-state thread only. */

#include "liblumo/libhexos/hexos_types.h"
#include "port/gfx/gfx_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The fragment's data (the game's data, lifted with the fragment) ---- */
#define TITLE_DEMO_SPECIES 40
extern const char* sNoControllerMessage; /* two-byte characters */
extern u8 sDemoBattleSpecies[TITLE_DEMO_SPECIES];
extern const char* sDiskErrorCodeText1;
extern const char* sDiskErrorCodeText2;
extern const char* sDiskErrorCodeText3;
extern const char* sDiskErrorCodeText4;
extern const char* sDiskErrorReadManualText;
extern const char* sDiskErrorAccessLampText1;
extern const char* sDiskErrorAccessLampText2;
extern const char* sDiskErrorReinsertText;
extern const char* sDiskErrorEjectButtonText;
extern const char* sDiskErrorRemoveDiskText;
extern const char* sDiskErrorInsertFirmlyText;
extern const char* sDiskErrorMemoryAddOnText1;
extern const char* sDiskErrorMemoryAddOnText2;
extern const char* sDiskErrorSeeManualText1;
extern const char* sDiskErrorSeeManualText2;
extern const char* sDiskErrorWrongDiskText1;
extern const char* sDiskErrorWrongDiskText2;
extern const char* sDiskErrorPleaseCheckText;
extern Gfx gTitleTextSetupDL[];
extern Gfx gTitleTextRestoreDL[];

/* ---- The screen ---- */
/* fragment002: arguments ignored; 0x8020 (START or A), 0x8010 (a demo battle is set up) or 0xF000 (disk boot). */
s32 TitleScreen_Main(s32 arg, intptr_t session);
/* The frame callback: 0 to stay, else the result. */
s32 TitleScreen_Update(u8 fadeMode);
s32 TitleScreen_CanAcceptInput(s32 bootState);
s32 TitleScreen_ShouldStartDemo(s32 bootState);
void TitleScreen_SetupDemoBattle(void);
void TitleScreen_DrawBackground(void);
void TitleScreen_DrawPushStart(s32 x, s32 y);
void TitleScreen_DrawNoControllerTicker(void);
void TitleScreen_DrawDiskError(s32 status);
/* The press-start alpha of a pulse phase. */
s32 TitleScreen_PushStartAlpha(s32 phase);

#ifdef __cplusplus
}

namespace TitleScreen {
// The screen's statics back to their load values.
void Reset();
} // namespace TitleScreen
#endif

#endif
