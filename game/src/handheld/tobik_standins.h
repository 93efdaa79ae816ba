#ifndef GAME_TOBIK_STANDINS_H
#define GAME_TOBIK_STANDINS_H

/* What the game runtime calls of the handheld player and the cartridge link. Not built yet: no cartridge is ever
 * present and the player ends at once with code 0. */

#include "game/records/tobik_data.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/ultratypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_ICON_PIXELS 1600
#define TOBIK_ICON_COUNT 6

typedef struct TobikPlayerLaunchParams {
    s16 buttonConfig;
    u8 framesUnlocked;
    u8 partyCount;
    u16* partyIcons; /* six icons of 1,600 16-bit pixels */
} TobikPlayerLaunchParams;

enum { TOBIK_SAVE_LOADED = 0, TOBIK_SAVE_NO_CARTRIDGE = 1, TOBIK_SAVE_UNKNOWN_GAME = 2, TOBIK_SAVE_UNREADABLE = 3 };

enum { TOBIK_CART_STILL_IN = 0, TOBIK_CART_PULLED = 1, TOBIK_CART_SAME_BACK = 2, TOBIK_CART_OTHER = 3 };

/* ---- Cartridge saves ---- */
u8 TobikSave_GetSaveState(s32 port);
s32 TobikSave_LoadPort(s32 port);
s32 TobikSave_GetBoxCount(s32 port);
void TobikSave_ValidateBeforeWrite(s32 port);
s32 TobikSave_InitializeBoxesAndWrite(s32 port);
void TobikSave_RequireBrelPresent(s32 port);
void TobikSave_ForceReloadPort(s32 port);
s32 TobikSave_PollCartRemoval(s32 port);
s32 TobikSave_CopyPortSnapshot(s32 port, TobikSavePortSnapshot* snapshot);
s32 TobikSave_GetTrainerId(s32 port);
s32 TobikSave_GetPlayerName(s32 port, char* out);

/* ---- The handheld player ---- */
void TobikPlayer_Start(TobikPlayerLaunchParams* params);
s32 TobikPlayer_WaitForExit(void);
void TobikPlayer_Stop(TobikPlayerLaunchParams* params);
void TobikPlayer_PowerOffAllBrels(void);
void Port_DovelSetRawMode(int on);

#ifdef __cplusplus
}
#endif

#endif
