#ifndef GAME_TOBIK_STANDINS_H
#define GAME_TOBIK_STANDINS_H

/* What the game runtime and the front-end screens call of the handheld player, with the cartridge link's layers
 * (saves and decks) they reach through it. The player's launch is in game/handheld/player. */

#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/decks.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/records/tobik_data.h"
#include "game/save/save_data.h"
#include "liblumo/libhexos/hexos_types.h"
#include "port/dovel/dovel.h"
#include "port/tobik_save_convert/tobik_save_convert.h"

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

/* ---- The handheld player ---- */
void TobikPlayer_Start(TobikPlayerLaunchParams* params);
s32 TobikPlayer_WaitForExit(void);
void TobikPlayer_Stop(TobikPlayerLaunchParams* params);

#ifdef __cplusplus
}
#endif

#endif
